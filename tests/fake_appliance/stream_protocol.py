"""Service 37, the stream protocol, as the appliance speaks it.

On every new connection the appliance sends the hello (0x25000A: string host
name, u64 MAC in the low 48 bits), whose header carries the connection's
session id. It then answers:

  0x25000B login            u8 accepted; when 1: u32 word, 1360-byte login record
  0x25000C verify           u64 appliance key, 288-byte appliance record, string versions text
  0x25000E clock request    u64 echoed t, u64 the request's estimate, u64 appliance time, u32 time source
  0x25000F leap request     i64 change time, i64 leap before, i64 leap after (microseconds)
  0x250018 appliance info   u64 appliance key, 288-byte appliance record

The status report 0x25000D is recorded and not answered; so is any other id.
The appliance may send the forced close 0x250014 (u32 code, string text).

The login body is scrambled under the build's login key (environment
KESTRO_LOGIN_KEY); this responder undoes it, reads user name, password,
application name, computer name, operating-system description and package
number, and checks the padding and the account.
"""

import os
import time

import core
import records
import scramble
import wire

HELLO = 0x25000A
LOGIN = 0x25000B
VERIFY = 0x25000C
STATUS = 0x25000D
CLOCK = 0x25000E
LEAP = 0x25000F
FORCED_CLOSE = 0x250014
APPLIANCE_INFO = 0x250018

# UTC microseconds since 1970 at internal time 0, before the leap correction.
TIME_EPOCH_OFFSET_US = 315964781000000

KEY_ENVIRONMENT = "KESTRO_LOGIN_KEY"


def parse_login(plain):
    """Fields of an unscrambled login body; ValueError when it is malformed."""
    reader = wire.BodyReader(plain)
    try:
        fields = {
            "user": reader.string(),
            "password": reader.string(),
            "application": reader.string(),
            "computer": reader.string(),
            "os": reader.string(),
            "package": reader.u32(),
        }
    except wire.BodyShort as error:
        raise ValueError("login body too short: %s" % error)
    padding = reader.rest()
    length = len(plain) - len(padding)
    if len(plain) != 8 * (length // 8) + 8:
        raise ValueError("%d body bytes padded to %d, not %d" % (length, len(plain), 8 * (length // 8) + 8))
    if any(padding):
        raise ValueError("padding is not zero")
    fields["padding"] = len(padding)
    return fields


class StreamProtocol(core.Responder):
    name = "stream"
    services = (wire.SERVICE_STREAM_PROTOCOL,)
    summary = "service 37: hello, login, verify, clock and leap requests, status"
    setting_help = {
        "accounts": "the accounts: [{user, password, level, record (hex)}]; none by default",
        "login_key": "the login key, four u32 words (replaces $KESTRO_LOGIN_KEY; never shown)",
        "hello_on_connect": "send the hello on every new connection (true)",
        "host_name": "the host name of the hello",
        "mac": "the MAC address of the hello (low 48 bits)",
        "appliance": "appliance-record fields to change (key address model build flags port ...)",
        "versions_text": "the versions text of the verify reply",
        "clock_mode": "a clock reply's appliance time: system, echo (the request's t) or fixed",
        "clock_offset_us": "added to a clock reply's appliance time in every mode",
        "clock_fixed_us": "the appliance time of clock_mode fixed",
        "time_source": "the time source of a clock reply",
        "answer_clock": "answer clock requests (true)",
        "leap": "the leap-second data: change_time, before, after (microseconds)",
        "login_reply_word": "the u32 of an accepted login's reply",
        "close_after_refused_login": "close the connection after a refused login (true)",
        "login_cycles": "the cycle count of the login scrambling",
    }

    def __init__(self, appliance):
        super().__init__(appliance)
        self.values = {
            # [{"user", "password", "level", "record": hex of the login record}]
            "accounts": [],
            "hello_on_connect": True,
            "host_name": "fake-appliance",
            "mac": 0x001A2B3C4D5E,
            # Appliance-record fields (records.APPLIANCE_DEFAULTS) to change.
            "appliance": {},
            "versions_text": records.VERSIONS_TEXT,
            # Appliance time of a clock reply: "system" (the appliance's own
            # clock on the internal scale), "echo" (the echoed t), or "fixed";
            # clock_offset_us is added in every mode.
            "clock_mode": "system",
            "clock_offset_us": 0,
            "clock_fixed_us": 0,
            "time_source": 1,
            "answer_clock": True,
            # Leap-second data; internal time of 2017-01-01 00:00:00 UTC.
            "leap": {"change_time": 1167264037000000, "before": 17000000, "after": 18000000},
            "login_reply_word": 0,
            "close_after_refused_login": True,
            "login_cycles": scramble.LOGIN_CYCLES,
        }
        self.key = None
        key_text = os.environ.get(KEY_ENVIRONMENT)
        if key_text:
            self.key = scramble.parse_key(key_text)

    # Settings.

    def settings(self):
        out = dict(self.values)
        out["login_key_set"] = self.key is not None
        return out

    def configure(self, key, value):
        if key == "login_key":
            try:
                self.key = scramble.parse_key(value)
            except ValueError as error:
                raise core.CommandError(str(error))
            return True
        if key not in self.values:
            return False
        if key == "accounts":
            self.values[key] = [self._account(a) for a in value]
        elif key == "appliance":
            try:
                records.appliance_record(**value)
            except (TypeError, ValueError) as error:
                raise core.CommandError("appliance: %s" % error)
            self.values[key] = dict(value)
        elif key == "leap":
            leap = dict(self.values["leap"])
            unknown = set(value) - set(leap)
            if unknown:
                raise core.CommandError("leap has change_time, before and after")
            leap.update({k: int(v) for k, v in value.items()})
            self.values[key] = leap
        elif key == "clock_mode":
            if value not in ("system", "echo", "fixed"):
                raise core.CommandError("clock_mode is system, echo or fixed")
            self.values[key] = value
        else:
            self.values[key] = value
        return True

    @staticmethod
    def _account(account):
        if not isinstance(account, dict) or "user" not in account:
            raise core.CommandError("an account is {user, password, level, record}")
        unknown = set(account) - {"user", "password", "level", "record"}
        if unknown:
            raise core.CommandError("unknown account keys: %s" % ", ".join(sorted(unknown)))
        try:
            record = bytes.fromhex(account.get("record", ""))
        except ValueError:
            raise core.CommandError("an account's record is hexadecimal")
        if len(record) > records.LOGIN_RECORD_SIZE:
            raise core.CommandError("a login record has at most 1360 bytes")
        return {
            "user": str(account["user"]), "password": str(account.get("password", "")),
            "level": int(account.get("level", 10)), "record": record.hex(),
        }

    def commands(self):
        return {"force_close": self.cmd_force_close, "send_hello": self.cmd_send_hello}

    def command_keys(self):
        return {"force_close": core.Keys("conn code text close"), "send_hello": core.Keys("conn")}

    # Frames.

    def frame(self, conn, message_id, body):
        return wire.encode_frame(message_id, body, session_id=conn.session_id)

    def appliance_record(self):
        return records.appliance_record(**self.values["appliance"])

    def appliance_key(self):
        return self.values["appliance"].get("key", records.APPLIANCE_DEFAULTS["key"])

    def hello(self, conn):
        body = wire.BodyWriter().string(self.values["host_name"]).u64(int(self.values["mac"]) & 0xFFFFFFFFFFFF)
        return self.frame(conn, HELLO, body.bytes())

    def appliance_time(self, echoed_t):
        mode = self.values["clock_mode"]
        if mode == "echo":
            base = echoed_t
        elif mode == "fixed":
            base = int(self.values["clock_fixed_us"])
        else:
            base = time.time_ns() // 1000 - TIME_EPOCH_OFFSET_US + self.values["leap"]["after"]
        return (base + int(self.values["clock_offset_us"])) & 0xFFFFFFFFFFFFFFFF

    def unscramble(self, body):
        if self.key is None:
            raise ValueError("no login key: set %s" % KEY_ENVIRONMENT)
        return scramble.unscramble_login(body, self.key, int(self.values["login_cycles"]))

    def decode(self, conn, frame):
        reader = wire.BodyReader(frame.body)
        if frame.id == LOGIN:
            try:
                return parse_login(self.unscramble(frame.body))
            except ValueError as error:
                return {"error": str(error)}
        if frame.id == STATUS:
            return {"queued": reader.u64(), "max_queued": reader.u64(), "cpu": reader.u32(), "memory": reader.u32()}
        if frame.id == CLOCK:
            return {"t": reader.u64(), "estimate": reader.u64(), "round_trip": reader.u64()}
        return None

    def on_connect(self, conn):
        conn.state[self.name] = {"user": None}
        if self.values["hello_on_connect"]:
            conn.send(self.hello(conn))

    def on_frame(self, conn, frame):
        handler = {
            LOGIN: self.on_login, VERIFY: self.on_verify, CLOCK: self.on_clock,
            LEAP: self.on_leap, APPLIANCE_INFO: self.on_appliance_info,
        }.get(frame.id)
        if handler:
            handler(conn, frame)

    def on_login(self, conn, frame):
        try:
            login = parse_login(self.unscramble(frame.body))
        except ValueError as error:
            self.refuse_login(conn, None, str(error))
            return
        account = next((a for a in self.values["accounts"]
                        if a["user"] == login["user"] and a["password"] == login["password"]), None)
        if account is None:
            self.refuse_login(conn, login["user"], "unknown user or wrong password")
            return
        record = records.login_record(account["level"], bytes.fromhex(account["record"]))
        body = wire.BodyWriter().u8(1).u32(int(self.values["login_reply_word"])).raw(record).bytes()
        conn.state.setdefault(self.name, {})["user"] = login["user"]
        conn.send(self.frame(conn, LOGIN, body))
        self.appliance.add_event("login", conn.number, user=login["user"], ok=True)
        self.appliance.logged_in(conn)

    def refuse_login(self, conn, user, reason):
        conn.send(self.frame(conn, LOGIN, b"\x00"))
        self.appliance.add_event("login", conn.number, user=user, ok=False, reason=reason)
        if self.values["close_after_refused_login"]:
            conn.request_close()

    def on_verify(self, conn, frame):
        body = (wire.BodyWriter().u64(self.appliance_key()).raw(self.appliance_record())
                .string(self.values["versions_text"]).bytes())
        conn.send(self.frame(conn, VERIFY, body))

    def on_clock(self, conn, frame):
        if not self.values["answer_clock"]:
            return
        reader = wire.BodyReader(frame.body)
        try:
            t, estimate = reader.u64(), reader.u64()
        except wire.BodyShort:
            self.appliance.add_event("protocol_error", conn.number, reason="short clock request")
            return
        body = (wire.BodyWriter().u64(t).u64(estimate).u64(self.appliance_time(t))
                .u32(int(self.values["time_source"])).bytes())
        conn.send(self.frame(conn, CLOCK, body))

    def on_leap(self, conn, frame):
        leap = self.values["leap"]
        body = wire.BodyWriter().i64(leap["change_time"]).i64(leap["before"]).i64(leap["after"]).bytes()
        conn.send(self.frame(conn, LEAP, body))

    def on_appliance_info(self, conn, frame):
        body = wire.BodyWriter().u64(self.appliance_key()).raw(self.appliance_record()).bytes()
        conn.send(self.frame(conn, APPLIANCE_INFO, body))

    # Commands.

    def cmd_force_close(self, args):
        conns = self.appliance.find_connections(args.get("conn"))
        body = wire.BodyWriter().u32(int(args.get("code", 0))).string(str(args.get("text", ""))).bytes()
        for conn in conns:
            try:
                conn.send(self.frame(conn, FORCED_CLOSE, body))
            except core.SendError as error:
                raise core.CommandError(str(error))
            if args.get("close", False):
                conn.request_close()
        return {"conns": [c.number for c in conns]}

    def cmd_send_hello(self, args):
        conns = self.appliance.find_connections(args.get("conn"))
        for conn in conns:
            try:
                conn.send(self.hello(conn))
            except core.SendError as error:
                raise core.CommandError(str(error))
        return {"conns": [c.number for c in conns]}


def install(appliance):
    appliance.register(StreamProtocol(appliance))
