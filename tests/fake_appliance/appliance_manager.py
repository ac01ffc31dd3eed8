"""Service 16, the appliance manager, as the appliance speaks it: written
from the wire tables alone, independently of the library's C++ objects.

After a successful login it announces itself (0x100001: string text, u32
value; header source address = the manager's address). It then answers:

  0x100004 time zones    u32 count, per zone: char[64] name, u32 n, n x (i32 start, i32 offset)
  0x100009 system setups the counted list of every system setup (all data)
  0x100007 subscribe     u32 id: the setup now subscribed
  0x100005 picture       u32 setup id, then the picture when there is one
  0x10000A-C commits     applied to its own store (ids all ones get new ids) and
                         answered with the inserted, updated or deleted list
  0x100006 picture edit  stored and answered with the picture (0x100006)

Answers echo the request id of their request. Every list body is a u32 count
and per object u32 system-setup id, u32 key, then the object.

System-setup entry (after setup id and key): the 352-byte record, u32
database id, i64 utcbegintime, i64 utcendtime, the user data as a parameter
set (u32 n, n x (string key, string value); u32 m, m x (string key, u32 len,
bytes); keys in byte order), u32 thumbnail length, the thumbnail bytes.

Record (little-endian):
    0 i64 replayerutcstarttime    8 u32 replayerutcbegintime  12 u32 replayerutcendtime
   16 u32 id                     20 u32 flags (bit 0 in use)  24 u32 statusflags
   28 u8 syncpulseinput          29 u8 mode                   30 u8 masterconnectionstate
   31 char[64] description       95 char[64] kestroguid      159 char[64] timezoneid
  223 char[64] masterhostname   287 char[32] masterusername  319 char[32] masterpassword
  351 reserved

Picture (after the u32 setup id of its message): u32 systemsetupid, u32
format, u32 database id, i64 utcbegintime, i64 utcendtime, u32 length, bytes.
"""

import struct

import core
import wire

SERVICE = wire.SERVICE_APPLIANCE_MANAGER
CONNECTED = 0x100001
DISCONNECTED = 0x100002
ADDRESS_CHANGED = 0x100003
TIMEZONES = 0x100004
PICTURE_SUBSCRIBE = 0x100005
PICTURE = 0x100006
SUBSCRIBE = 0x100007
SETUPS = 0x100009
SETUPS_INSERTED = 0x10000A
SETUPS_UPDATED = 0x10000B
SETUPS_DELETED = 0x10000C

RECORD_SIZE = 352
NONE = 0xFFFFFFFF
OPEN = (1 << 63) - 1

# name, offset, struct format or text size
_NUMBERS = (
    ("replayerutcstarttime", 0, "<q"), ("replayerutcbegintime", 8, "<I"), ("replayerutcendtime", 12, "<I"),
    ("id", 16, "<I"), ("flags", 20, "<I"), ("statusflags", 24, "<I"),
    ("syncpulseinput", 28, "<B"), ("mode", 29, "<B"), ("masterconnectionstate", 30, "<B"),
)
_TEXTS = (
    ("description", 31, 64), ("kestroguid", 95, 64), ("timezoneid", 159, 64),
    ("masterhostname", 223, 64), ("masterusername", 287, 32), ("masterpassword", 319, 32),
)

SETUP_DEFAULTS = {
    "replayerutcstarttime": OPEN, "replayerutcbegintime": NONE, "replayerutcendtime": NONE,
    "id": 1, "flags": 0, "statusflags": 0, "syncpulseinput": 2, "mode": 0, "masterconnectionstate": 0,
    "description": "Default", "kestroguid": "", "timezoneid": "Europe/Amsterdam",
    "masterhostname": "", "masterusername": "", "masterpassword": "",
    "databaseid": 0, "utcbegintime": 0, "utcendtime": OPEN, "userdata": {}, "thumbnail": "",
}


def _text(value, size):
    data = value.encode("latin-1") if isinstance(value, str) else bytes(value)
    if len(data) >= size:
        raise ValueError("text %r does not fit a %d-byte field" % (value, size))
    return data + bytes(size - len(data))


def _field_text(data):
    end = data.find(b"\x00")
    return (data if end < 0 else data[:end]).decode("latin-1")


def setup(**fields):
    """A system setup as a dict, the defaults for what is not given."""
    unknown = set(fields) - set(SETUP_DEFAULTS)
    if unknown:
        raise ValueError("unknown system-setup fields: %s" % ", ".join(sorted(unknown)))
    out = dict(SETUP_DEFAULTS)
    out.update(fields)
    return out


def setup_record(s):
    record = bytearray(RECORD_SIZE)
    for name, offset, fmt in _NUMBERS:
        struct.pack_into(fmt, record, offset, int(s[name]))
    for name, offset, size in _TEXTS:
        record[offset:offset + size] = _text(s[name], size)
    return bytes(record)


def parse_setup_record(record):
    if len(record) != RECORD_SIZE:
        raise ValueError("a system-setup record has %d bytes" % RECORD_SIZE)
    out = {}
    for name, offset, fmt in _NUMBERS:
        out[name] = struct.unpack_from(fmt, record, offset)[0]
    for name, offset, size in _TEXTS:
        out[name] = _field_text(record[offset:offset + size])
    out["reserved"] = record[351]
    return out


def parameters_body(text_values, binary_values=None):
    """The binary form of a parameter set: text entries, then binary ones,
    each list in byte order of the keys."""
    w = wire.BodyWriter()
    texts = sorted((k.encode("latin-1"), v.encode("latin-1")) for k, v in text_values.items())
    w.u32(len(texts))
    for k, v in texts:
        w.string(k).string(v)
    binaries = sorted((k.encode("latin-1"), bytes(v)) for k, v in (binary_values or {}).items())
    w.u32(len(binaries))
    for k, v in binaries:
        w.string(k).string(v)
    return w.bytes()


def parse_parameters(reader):
    texts, binaries = {}, {}
    for _ in range(reader.u32()):
        k = reader.string()
        texts[k] = reader.string()
    for _ in range(reader.u32()):
        k = reader.string()
        binaries[k] = reader.string_bytes().hex()
    return texts, binaries


def setup_entry(s):
    """u32 id, u32 id, then the object: one list entry or commit entry."""
    w = wire.BodyWriter().u32(s["id"]).u32(s["id"]).raw(setup_record(s))
    w.u32(s["databaseid"]).i64(s["utcbegintime"]).i64(s["utcendtime"])
    w.raw(parameters_body(s["userdata"]))
    thumbnail = bytes.fromhex(s["thumbnail"])
    w.u32(len(thumbnail)).raw(thumbnail)
    return w.bytes()


def parse_setup_entry(reader):
    """One entry of a system-setup list: the setup as a dict, with the list's
    system-setup id and key beside the record's own id."""
    list_setup_id, key = reader.u32(), reader.u32()
    out = parse_setup_record(reader.raw(RECORD_SIZE))
    out["list_systemsetupid"], out["key"] = list_setup_id, key
    out["databaseid"], out["utcbegintime"], out["utcendtime"] = reader.u32(), reader.i64(), reader.i64()
    texts, binaries = parse_parameters(reader)
    out["userdata"] = texts
    out["userdata_binary"] = binaries
    out["thumbnail"] = reader.raw(reader.u32()).hex()
    return out


def setup_list(setups):
    return struct.pack("<I", len(setups)) + b"".join(setup_entry(s) for s in setups)


def parse_setup_list(body):
    reader = wire.BodyReader(body)
    out = [parse_setup_entry(reader) for _ in range(reader.u32())]
    if reader.remaining():
        raise ValueError("%d bytes after the list" % reader.remaining())
    return out


def picture_body(p):
    """The picture object after the message's setup id."""
    data = bytes.fromhex(p.get("data", ""))
    return (wire.BodyWriter().u32(p["systemsetupid"]).u32(p.get("format", 0)).u32(p.get("databaseid", 0))
            .i64(p.get("utcbegintime", OPEN)).i64(p.get("utcendtime", OPEN)).u32(len(data)).raw(data).bytes())


def parse_picture(reader):
    out = {"systemsetupid": reader.u32(), "format": reader.u32(), "databaseid": reader.u32(),
           "utcbegintime": reader.i64(), "utcendtime": reader.i64()}
    out["data"] = reader.raw(reader.u32()).hex()
    return out


def timezones_body(zones):
    """zones: [{"name": text, "entries": [[start, offset], ...]}]"""
    w = wire.BodyWriter().u32(len(zones))
    for zone in zones:
        w.raw(_text(zone["name"], 64))
        entries = zone.get("entries", [])
        w.u32(len(entries))
        for start, offset in entries:
            w.i32(int(start)).i32(int(offset))
    return w.bytes()


def parse_timezones(body):
    reader = wire.BodyReader(body)
    zones = []
    for _ in range(reader.u32()):
        name = _field_text(reader.raw(64))
        entries = [[reader.i32(), reader.i32()] for _ in range(reader.u32())]
        zones.append({"name": name, "entries": entries})
    return zones


def parse_subscribe(body):
    """A list or picture subscription: u32 setup id, i64 from, i64 to, u32
    option, u8 on."""
    r = wire.BodyReader(body)
    return {"systemsetupid": r.u32(), "from": r.i64(), "to": r.i64(), "option": r.u32(), "on": r.u8()}


class ApplianceManager(core.Responder):
    name = "appliance_manager"
    services = (SERVICE,)
    summary = "service 16: system setups, their pictures and user data, time zones"
    setting_help = {
        "am_announce": "send the announcement 0x100001 after each login (true)",
        "am_text": "the announcement's text",
        "am_value": "the announcement's u32",
        "am_address": "the manager's address (the header's source address)",
        "am_setups": "the system setups: record fields, databaseid, utcbegintime, utcendtime, userdata, thumbnail",
        "am_timezones": "the time zones: [{name, entries: [[start, offset], ...]}]",
        "am_pictures": "the pictures, by system-setup id as text: {format, data (hex)}",
        "am_answer_subscribe": "answer a subscription to the system setups (true)",
        "am_apply_commits": "commits change the setups and are answered with the manager's lists (true)",
        "am_next_id": "the id of the next insert whose id is all ones",
    }

    def __init__(self, appliance):
        super().__init__(appliance)
        self.values = {
            "am_announce": True,            # send 0x100001 after each login
            "am_text": "appliance-manager",
            "am_value": 1,
            "am_address": 0x10,             # the manager's address (header source address)
            "am_setups": [setup(id=1, description="Practice", flags=1), setup(id=2, description="Race")],
            "am_timezones": [{"name": "Europe/Amsterdam", "entries": [[0, 3600]]}],
            "am_pictures": {},              # setup id (text) -> {format, data hex, ...}
            "am_answer_subscribe": True,    # reply to 0x100007
            "am_apply_commits": True,       # apply and answer 0x10000A-C and 0x100006
            "am_next_id": 100,              # next id for inserts with id all ones
        }

    def settings(self):
        out = dict(self.values)
        # Master passwords stay inside the fake.
        out["am_setups"] = [dict(s, masterpassword="*" if s["masterpassword"] else "") for s in self.values["am_setups"]]
        return out

    def configure(self, key, value):
        if key not in self.values:
            return False
        if key == "am_setups":
            try:
                value = [setup(**s) for s in value]
                for s in value:
                    setup_entry(s)
            except (TypeError, ValueError) as error:
                raise core.CommandError("am_setups: %s" % error)
        elif key == "am_timezones":
            try:
                timezones_body(value)
            except (TypeError, ValueError, KeyError, struct.error) as error:
                raise core.CommandError("am_timezones: %s" % error)
        self.values[key] = value
        return True

    def commands(self):
        return {"am_send": self.cmd_send}

    def command_keys(self):
        setups = dict.fromkeys(("setups", "inserted", "updated", "deleted"), "setups")
        return {"am_send": core.Keys("conn request_id address", announce="", disconnected="", address_changed="",
                                     timezones="zones", **setups)}

    # Frames.

    def frame(self, conn, message_id, body=b"", request=None, **header):
        header.setdefault("source_address", int(self.values["am_address"]))
        if request is not None:
            header.setdefault("request_id", request.header["request_id"])
            header.setdefault("event_data_id", request.header["event_data_id"])
        return wire.encode_frame(message_id, body, session_id=conn.session_id, **header)

    def announce(self, conn):
        body = wire.BodyWriter().string(self.values["am_text"]).u32(int(self.values["am_value"])).bytes()
        conn.send(self.frame(conn, CONNECTED, body))

    def find_setup(self, setup_id):
        return next((s for s in self.values["am_setups"] if s["id"] == setup_id), None)

    def on_logged_in(self, conn):
        conn.state[self.name] = {"subscribed": None}
        if self.values["am_announce"]:
            self.announce(conn)

    def decode(self, conn, frame):
        body = frame.body
        if frame.id in (SETUPS, PICTURE_SUBSCRIBE):
            return parse_subscribe(body)
        if frame.id == SUBSCRIBE:
            r = wire.BodyReader(body)
            return {"systemsetupid": r.u32(), "from": r.i64(), "to": r.i64()}
        if frame.id == TIMEZONES:
            return {"which": wire.BodyReader(body).u32()}
        if frame.id in (SETUPS_INSERTED, SETUPS_UPDATED, SETUPS_DELETED):
            return {"setups": parse_setup_list(body)}
        if frame.id == PICTURE:
            r = wire.BodyReader(body)
            out = {"systemsetupid_before": r.u32()}
            out.update(parse_picture(r))
            return out
        return None

    def on_frame(self, conn, frame):
        handler = {
            TIMEZONES: self.on_timezones, SETUPS: self.on_setups, SUBSCRIBE: self.on_subscribe,
            PICTURE_SUBSCRIBE: self.on_picture_subscribe, PICTURE: self.on_picture,
            SETUPS_INSERTED: self.on_commit, SETUPS_UPDATED: self.on_commit, SETUPS_DELETED: self.on_commit,
        }.get(frame.id)
        if handler:
            handler(conn, frame)

    def on_timezones(self, conn, frame):
        conn.send(self.frame(conn, TIMEZONES, timezones_body(self.values["am_timezones"]), frame))

    def on_setups(self, conn, frame):
        if parse_subscribe(frame.body)["on"]:
            conn.send(self.frame(conn, SETUPS, setup_list(self.values["am_setups"]), frame))

    def on_subscribe(self, conn, frame):
        setup_id = wire.BodyReader(frame.body).u32()
        conn.state.setdefault(self.name, {})["subscribed"] = setup_id
        if self.values["am_answer_subscribe"]:
            conn.send(self.frame(conn, SUBSCRIBE, struct.pack("<I", setup_id), frame))

    def on_picture_subscribe(self, conn, frame):
        request = parse_subscribe(frame.body)
        picture = self.values["am_pictures"].get(str(request["systemsetupid"]))
        if request["on"] and picture is not None:
            p = dict(picture, systemsetupid=request["systemsetupid"])
            body = struct.pack("<I", request["systemsetupid"]) + picture_body(p)
            conn.send(self.frame(conn, PICTURE_SUBSCRIBE, body, frame))

    def on_picture(self, conn, frame):
        if not self.values["am_apply_commits"]:
            return
        r = wire.BodyReader(frame.body)
        setup_id = r.u32()
        picture = parse_picture(r)
        self.values["am_pictures"][str(setup_id)] = picture
        conn.send(self.frame(conn, PICTURE, struct.pack("<I", setup_id) + picture_body(picture), frame))

    def on_commit(self, conn, frame):
        if not self.values["am_apply_commits"]:
            return
        answered = []
        for entry in parse_setup_list(frame.body):
            s = setup(**{k: entry[k] for k in SETUP_DEFAULTS if k in entry and k != "userdata"},
                      userdata=entry["userdata"])
            if frame.id == SETUPS_INSERTED:
                if s["id"] == NONE:
                    s["id"] = int(self.values["am_next_id"])
                    self.values["am_next_id"] = s["id"] + 1
                self.values["am_setups"] = [x for x in self.values["am_setups"] if x["id"] != s["id"]] + [s]
            elif frame.id == SETUPS_UPDATED:
                self.values["am_setups"] = [s if x["id"] == s["id"] else x for x in self.values["am_setups"]]
            else:
                self.values["am_setups"] = [x for x in self.values["am_setups"] if x["id"] != s["id"]]
            answered.append(s)
        conn.send(self.frame(conn, frame.id, setup_list(answered), frame))

    # Commands.

    def cmd_send(self, args):
        """{"what": "announce" | "disconnected" | "address_changed" | "setups" |
        "inserted" | "updated" | "deleted" | "timezones", "setups": [...],
        "request_id", "address", "conn"}: sends that message unasked."""
        what = args.get("what")
        conns = self.appliance.find_connections(args.get("conn"))
        header = {}
        if "request_id" in args:
            header["request_id"] = int(args["request_id"])
        if "address" in args:
            header["source_address"] = int(args["address"])
        ids = {"setups": SETUPS, "inserted": SETUPS_INSERTED, "updated": SETUPS_UPDATED, "deleted": SETUPS_DELETED}
        for conn in conns:
            try:
                if what == "announce":
                    self.announce(conn)
                elif what in ("disconnected", "address_changed"):
                    conn.send(self.frame(conn, DISCONNECTED if what == "disconnected" else ADDRESS_CHANGED, b"",
                                         **header))
                elif what in ids:
                    setups = [setup(**s) for s in args.get("setups", self.values["am_setups"])]
                    conn.send(self.frame(conn, ids[what], setup_list(setups), **header))
                elif what == "timezones":
                    conn.send(self.frame(conn, TIMEZONES, timezones_body(args.get("zones", self.values["am_timezones"])),
                                         **header))
                else:
                    raise core.CommandError("am_send: unknown message %r" % what)
            except (TypeError, ValueError) as error:
                raise core.CommandError("am_send: %s" % error)
            except core.SendError as error:
                raise core.CommandError(str(error))
        return {"conns": [c.number for c in conns]}


def install(appliance):
    appliance.register(ApplianceManager(appliance))
