"""Service 3, the decoder manager, as the appliance speaks it: written from
the wire tables alone, independently of the library's C++ objects.

After a successful login it announces itself (0x30001: string text, u32
word; header source address = the manager's address). It then answers:

  0x30005 subscribe      u32 id: the system setup now subscribed
  0x30032 passings       a subscription request (below); when on, the all-data
                         list of the stored passings inside the window, then
                         every passing sent by command
  0x3005A first contacts, 0x3005B passing info
                         subscription requests; recorded, records by command
  0x30033-35 commits     applied to its own store (ids all ones get new ids)
                         and answered with the inserted, updated or deleted
                         list to every event data subscribed to passings

Answers echo the request id of their request and carry the event-data id of
the subscription they belong to. A subscription request (25 bytes): u32
system-setup id, i64 from, i64 to, u32 option word, u8 on. A window end of
the largest i64 is open: a live subscription (from open) has no history, a
resend window (from T) starts at T, a closed one ends at its to.

Every list body is a u32 count and per object u32 system-setup id, u32 key,
then the object. A passing entry after its ids: the 48-byte record, then a
u32 algorithm word.

Passing record (little-endian):
    0 i64 utctime             8 i64 timeofday (utctime + UTC offset)
   16 u32 id                 20 u32 systemsetupid       24 u32 loopid
   28 u32 transponderid      32 u32 transpondershortid  36 u32 flags
   40 u32 userflags          44 i16 strength (1/100)    46 u16 hits
  flags: bits 16-23 a signed count of quarter hours (the UTC offset), bits
  24-27 the transponder type.

First contact (the whole 0x3005A body, 40 bytes):
    0 i64 utctime             8 i64 timeofday           16 u32 systemsetupid
   20 u32 loopid             24 u32 transponderid       28 u32 transpondershortid
   32 u32 flags (bits 0-3 type, 16-23 UTC offset)      36 4 bytes reserved

Passing info (the whole 0x3005B body, 233 bytes): u64 id, u32 key, u32 word,
u8 byte, i64 value, then blocks of 16, 16, 24, 24, 32, 32, 24, 24 and 16 bytes.

The other event data (decoder_events.py has their forms):

  keyed lists    a subscription request on a kind's base id is recorded and,
                 when on, answered with the all-data list of the stored
                 objects of the kind ("dm_events"): every stored status, the
                 stored events inside the window; then lists by command
  current        0x30062, 0x30063, 0x3005E and 0x30068 are recorded and, when
                 on, answered with every stored status of the kind as all
                 data (0x30068 under the loop statuses' base id)
  commits        manual events (0x3002F-31) and 2-way messages (0x3004B-4D)
                 are applied to the store (ids all ones get new ids) and
                 answered with the same list to every event data subscribed
                 to the kind
  information    the live requests of decoder information are recorded;
                 information by command
  hit groups     0x3001E is answered with the stored hit groups
  activities     0x30006 is answered with the stored transponder activities

The setup data (decoders, I/O terminals, loops, transponders, transponder
groups), the decoder commands and the diagnostic settings: decoder_setup.py.
"""

import struct

import core
import decoder_events as events
import decoder_setup
import wire

SERVICE = wire.SERVICE_DECODER_MANAGER
VERSION = wire.SERVICE_VERSIONS[SERVICE]
CONNECTED = 0x30001
DISCONNECTED = 0x30002
ADDRESS_CHANGED = 0x30003
SUBSCRIBE = 0x30005
PASSINGS = 0x30032
PASSINGS_INSERTED = 0x30033
PASSINGS_UPDATED = 0x30034
PASSINGS_DELETED = 0x30035
FIRST_CONTACTS = 0x3005A
PASSING_INFO = 0x3005B
HIT_GROUPS = 0x3001E
HIT_GROUP = 0x3001F
ACTIVITIES = 0x30006

NONE = 0xFFFFFFFF
OPEN = (1 << 63) - 1
PASSING_RECORD = struct.Struct("<qqIIIIIIIhH")
FIRST_CONTACT_RECORD = struct.Struct("<qqIIIII4s")
PASSING_INFO_HEAD = struct.Struct("<QIIBq")
PASSING_INFO_BLOCKS = (16, 16, 24, 24, 32, 32, 24, 24, 16)
REQUEST = struct.Struct("<IqqIB")
assert PASSING_RECORD.size == 48 and FIRST_CONTACT_RECORD.size == 40 and REQUEST.size == 25
assert PASSING_INFO_HEAD.size + sum(PASSING_INFO_BLOCKS) == 233

PASSING_DEFAULTS = {
    "utctime": 0, "timeofday": 0, "id": 1, "systemsetupid": 1, "loopid": 1, "transponderid": 0,
    "transpondershortid": NONE, "flags": 0, "userflags": 0, "strength": 0, "hits": 0, "algorithm": 0,
}
PASSING_FIELDS = ("utctime", "timeofday", "id", "systemsetupid", "loopid", "transponderid", "transpondershortid",
                  "flags", "userflags", "strength", "hits")
FIRST_CONTACT_DEFAULTS = {
    "utctime": 0, "timeofday": 0, "systemsetupid": 1, "loopid": 1, "transponderid": 0, "transpondershortid": NONE,
    "flags": 0, "reserved": "00000000",
}
PASSING_INFO_DEFAULTS = {"id": 0, "key": 0, "word": 0, "byte": 0, "value": OPEN, "blocks": [""] * 9}


def _with_defaults(defaults, fields, what):
    unknown = set(fields) - set(defaults)
    if unknown:
        raise ValueError("unknown %s fields: %s" % (what, ", ".join(sorted(unknown))))
    out = dict(defaults)
    out.update(fields)
    return out


def passing(**fields):
    """A passing as a dict, the defaults for what is not given; timeofday
    follows utctime and the flags' UTC offset unless given."""
    out = _with_defaults(PASSING_DEFAULTS, fields, "passing")
    if "timeofday" not in fields:
        out["timeofday"] = time_of_day(out["utctime"], out["flags"])
    return out


def first_contact(**fields):
    out = _with_defaults(FIRST_CONTACT_DEFAULTS, fields, "first-contact")
    if "timeofday" not in fields:
        out["timeofday"] = time_of_day(out["utctime"], out["flags"])
    return out


def passing_info(**fields):
    return _with_defaults(PASSING_INFO_DEFAULTS, fields, "passing-info")


def signed_byte(b):
    return b - 256 if b & 0x80 else b


def wrap64(v):
    """Two's complement in 64 bits, as the appliance's arithmetic wraps."""
    v &= (1 << 64) - 1
    return v - (1 << 64) if v >> 63 else v


def time_of_day(utctime, flags):
    """utctime plus the signed quarter hours of flags bits 16-23, in us."""
    return wrap64(utctime + signed_byte((flags >> 16) & 0xFF) * 900 * 1000000)


def passing_record(p):
    return PASSING_RECORD.pack(*(int(p[name]) for name in PASSING_FIELDS))


def parse_passing_record(record):
    return dict(zip(PASSING_FIELDS, PASSING_RECORD.unpack(record)))


def passing_entry(p):
    """u32 system-setup id, u32 id, record, u32 algorithm: one list entry or
    commit entry."""
    return struct.pack("<II", p["systemsetupid"], p["id"]) + passing_record(p) + struct.pack("<I", p["algorithm"])


def passing_list(passings):
    return struct.pack("<I", len(passings)) + b"".join(passing_entry(p) for p in passings)


def parse_passing_list(body):
    """The passings of a list body, with the entry's ids beside the record's."""
    reader = wire.BodyReader(body)
    out = []
    for _ in range(reader.u32()):
        list_setup_id, key = reader.u32(), reader.u32()
        p = parse_passing_record(reader.raw(PASSING_RECORD.size))
        p["algorithm"] = reader.u32()
        p["list_systemsetupid"], p["key"] = list_setup_id, key
        out.append(p)
    if reader.remaining():
        raise ValueError("%d bytes after the list" % reader.remaining())
    return out


def first_contact_record(c):
    return FIRST_CONTACT_RECORD.pack(int(c["utctime"]), int(c["timeofday"]), c["systemsetupid"], c["loopid"],
                                     c["transponderid"], c["transpondershortid"], c["flags"],
                                     bytes.fromhex(c["reserved"]))


def passing_info_body(i):
    blocks = b""
    for size, block in zip(PASSING_INFO_BLOCKS, i["blocks"]):
        data = bytes.fromhex(block)
        if len(data) > size:
            raise ValueError("a passing-info block of %d bytes holds %d" % (size, len(data)))
        blocks += data + bytes(size - len(data))
    return PASSING_INFO_HEAD.pack(i["id"], i["key"], i["word"], i["byte"], int(i["value"])) + blocks


def parse_request(body):
    setup_id, start, end, option, on = REQUEST.unpack(body)
    return {"systemsetupid": setup_id, "from": start, "to": end, "option": option, "on": on}


def in_window(p, start, end):
    """A live subscription (start open) has no history."""
    if start == OPEN:
        return False
    return start <= p["utctime"] and (end == OPEN or p["utctime"] <= end)


class DecoderManager(core.Responder):
    name = "decoder_manager"
    summary = "service 3: passings, the other event data and statuses, decoders, loops, transponders"
    setting_help = {
        "dm_announce": "send the announcement 0x30001 after each login (true)",
        "dm_text": "the announcement's text",
        "dm_word": "the announcement's u32",
        "dm_address": "the manager's address (the header's source address)",
        "dm_passings": "the stored passings: record fields and algorithm",
        "dm_answer_subscribe": "answer a system-setup subscription (true)",
        "dm_apply_commits": "commits of passings and setup objects change the store and are answered (true)",
        "dm_next_id": "the id of the next insert whose id is all ones",
        "dm_events": "the stored objects of the other event data, by kind (decoder_events.KINDS)",
        "dm_hit_groups": "the hit groups answered to 0x3001E",
        "dm_activities": "the transponder activities answered to 0x30006",
        "dm_setup": "the setup objects, by kind: decoder, ioterminal, loop, transponder, transpondergroup",
    }
    services = (SERVICE,)

    def __init__(self, appliance):
        super().__init__(appliance)
        self.values = {
            "dm_announce": True,            # send 0x30001 after each login
            "dm_text": "decoder-manager",
            "dm_word": 1,
            "dm_address": 0x20,             # the manager's address (header source address)
            "dm_passings": [],              # the stored passings
            "dm_answer_subscribe": True,    # reply to 0x30005
            "dm_apply_commits": True,       # apply and answer 0x30033-35
            "dm_next_id": 1000,             # next id for inserts with id all ones
            "dm_events": {kind: [] for kind in events.KINDS},  # the stored objects of the other kinds
            "dm_hit_groups": [],            # answered to 0x3001E
            "dm_activities": [],            # answered to 0x30006
        }
        self.setup = decoder_setup.SetupData(self)
        self.values["dm_setup"] = self.setup.empty()  # the stored setup objects, by kind

    def settings(self):
        return dict(self.values)

    def configure(self, key, value):
        if key not in self.values:
            return False
        if key == "dm_events":
            try:
                stored = {kind: [] for kind in events.KINDS}
                for kind, items in value.items():
                    stored[kind] = [events.make(kind, **i) for i in items]
                    events.KINDS[kind].list_body(stored[kind])
                value = stored
            except (AttributeError, TypeError, ValueError, KeyError, struct.error) as error:
                raise core.CommandError("dm_events: %s" % error)
        if key == "dm_setup":
            value = self.setup.objects(value)
        if key == "dm_passings":
            try:
                value = [passing(**p) for p in value]
                passing_list(value)
            except (TypeError, ValueError, struct.error) as error:
                raise core.CommandError("dm_passings: %s" % error)
        self.values[key] = value
        return True

    def commands(self):
        return dict(self.setup.commands(), dm_send=self.cmd_send)

    def command_keys(self):
        passings = dict.fromkeys(("passings", "inserted", "updated", "deleted"), "passings")
        return dict(self.setup.command_keys(), dm_send=core.Keys(
            "conn compress request_id address event_data_id", announce="", disconnected="", address_changed="",
            subscribed="systemsetupid", first_contact="contact", passing_info="info",
            list="kind change objects as_current", decoder_info="kind entries", hit_groups="groups",
            hit_group="groups", activities="activities", **passings))

    # Frames.

    def frame(self, conn, message_id, body=b"", request=None, **header):
        header.setdefault("source_address", int(self.values["dm_address"]))
        if request is not None:
            header.setdefault("request_id", request.header["request_id"])
            header.setdefault("event_data_id", request.header["event_data_id"])
        return wire.encode_frame(message_id, body, session_id=conn.session_id, **header)

    def announce(self, conn):
        body = wire.BodyWriter().string(self.values["dm_text"]).u32(int(self.values["dm_word"])).bytes()
        conn.send(self.frame(conn, CONNECTED, body))

    def state(self, conn):
        return conn.state.setdefault(self.name, {"subscribed": None, "passings": {}, "first_contacts": {},
                                                 "passing_info": {}})

    def events_state(self, conn):
        return conn.state.setdefault("decoder_events", {"lists": {kind: {} for kind in events.KINDS},
                                                         "current": {}, "info": {}})

    def on_logged_in(self, conn):
        conn.state[self.name] = {"subscribed": None, "passings": {}, "first_contacts": {}, "passing_info": {}}
        conn.state.pop("decoder_events", None)
        if self.values["dm_announce"]:
            self.announce(conn)

    def decode(self, conn, frame):
        setup = self.setup.decode(frame)
        if setup is not None:
            return setup
        if frame.id in (PASSINGS, FIRST_CONTACTS, PASSING_INFO) and len(frame.body) == REQUEST.size:
            return parse_request(frame.body)
        if frame.id == SUBSCRIBE:
            return {"systemsetupid": wire.BodyReader(frame.body).u32()}
        if frame.id in (PASSINGS_INSERTED, PASSINGS_UPDATED, PASSINGS_DELETED):
            return {"passings": parse_passing_list(frame.body)}
        kind = self.list_kind(frame.id)
        if kind and frame.id == events.KINDS[kind].base and len(frame.body) == REQUEST.size:
            return parse_request(frame.body)
        if kind:
            return {"objects": events.KINDS[kind].parse_list(frame.body)}
        extra = frame.id in events.CURRENT_REQUESTS or frame.id in events.INFO_REQUESTS
        if extra and len(frame.body) == REQUEST.size:
            return parse_request(frame.body)
        if frame.id in (HIT_GROUPS, ACTIVITIES) and len(frame.body) == events.EXTRA_REQUEST.size:
            return events.parse_extra_request(frame.body)
        return None

    @staticmethod
    def list_kind(message_id):
        """The kind whose list ids (base to base + 3) hold the id, or None."""
        for kind, k in events.KINDS.items():
            if k.base <= message_id <= k.base + 3:
                return kind
        return None

    def on_frame(self, conn, frame):
        handler = {
            SUBSCRIBE: self.on_subscribe, PASSINGS: self.on_passings, FIRST_CONTACTS: self.on_extra,
            PASSING_INFO: self.on_extra, PASSINGS_INSERTED: self.on_commit, PASSINGS_UPDATED: self.on_commit,
            PASSINGS_DELETED: self.on_commit,
        }.get(frame.id) or self.events_handler(frame.id) or self.setup.handler(frame.id)
        if handler:
            handler(conn, frame)

    def events_handler(self, message_id):
        kind = self.list_kind(message_id)
        if kind and message_id == events.KINDS[kind].base:
            return self.on_list_request
        if kind in ("manual_event", "two_way_message"):
            return self.on_events_commit
        if message_id in events.CURRENT_REQUESTS:
            return self.on_current
        if message_id in events.INFO_REQUESTS:
            return self.on_info_request
        if message_id == HIT_GROUPS:
            return lambda conn, frame: conn.send(self.frame(
                conn, HIT_GROUPS, events.hit_groups_body(self.values["dm_hit_groups"]), frame))
        if message_id == ACTIVITIES:
            return lambda conn, frame: conn.send(self.frame(
                conn, ACTIVITIES, events.activities_body([events.activity(**a) for a in self.values["dm_activities"]]),
                frame))
        return None

    def on_list_request(self, conn, frame):
        kind = self.list_kind(frame.id)
        request = parse_request(frame.body)
        subscriptions = self.events_state(conn)["lists"][kind]
        event_data_id = frame.header["event_data_id"]
        if not request["on"]:
            subscriptions.pop(event_data_id, None)
            return
        subscriptions[event_data_id] = request
        stored = [o for o in self.values["dm_events"][kind] if o["systemsetupid"] == request["systemsetupid"]]
        if kind not in events.STATUS_KINDS:
            stored = [o for o in stored if in_window(o, request["from"], request["to"])]
        conn.send(self.frame(conn, frame.id, events.KINDS[kind].list_body(stored), frame))

    def on_current(self, conn, frame):
        kind, answer_id = events.CURRENT_REQUESTS[frame.id]
        request = parse_request(frame.body)
        current = self.events_state(conn)["current"].setdefault(frame.id, {})
        if not request["on"]:
            current.pop(frame.header["event_data_id"], None)
            return
        current[frame.header["event_data_id"]] = request
        stored = [o for o in self.values["dm_events"][kind] if o["systemsetupid"] == request["systemsetupid"]]
        conn.send(self.frame(conn, answer_id, events.KINDS[kind].list_body(stored), frame))

    def on_info_request(self, conn, frame):
        request = parse_request(frame.body)
        subscriptions = self.events_state(conn)["info"].setdefault(events.INFO_REQUESTS[frame.id], {})
        if request["on"]:
            subscriptions[frame.header["event_data_id"]] = request
        else:
            subscriptions.pop(frame.header["event_data_id"], None)

    def on_events_commit(self, conn, frame):
        if not self.values["dm_apply_commits"]:
            return
        kind = self.list_kind(frame.id)
        k = events.KINDS[kind]
        change = frame.id - k.base
        answered = []
        for entry in k.parse_list(frame.body):
            item = k.make(**{n: entry[n] for n in k.defaults})
            stored = self.values["dm_events"][kind]
            if change == 1:
                if item["id"] == NONE:
                    item["id"] = int(self.values["dm_next_id"])
                    self.values["dm_next_id"] = item["id"] + 1
                stored = [x for x in stored if x["id"] != item["id"]] + [item]
            elif change == 2:
                stored = [item if x["id"] == item["id"] else x for x in stored]
            else:
                stored = [x for x in stored if x["id"] != item["id"]]
            self.values["dm_events"][kind] = stored
            answered.append(item)
        for event_data_id in sorted(self.events_state(conn)["lists"][kind]):
            conn.send(self.frame(conn, frame.id, k.list_body(answered), request_id=frame.header["request_id"],
                                 event_data_id=event_data_id))

    def on_subscribe(self, conn, frame):
        setup_id = wire.BodyReader(frame.body).u32()
        self.state(conn)["subscribed"] = setup_id
        if self.values["dm_answer_subscribe"]:
            conn.send(self.frame(conn, SUBSCRIBE, struct.pack("<I", setup_id), frame))

    def on_passings(self, conn, frame):
        request = parse_request(frame.body)
        subscriptions = self.state(conn)["passings"]
        event_data_id = frame.header["event_data_id"]
        if not request["on"]:
            subscriptions.pop(event_data_id, None)
            return
        subscriptions[event_data_id] = request
        history = [p for p in self.values["dm_passings"]
                   if p["systemsetupid"] == request["systemsetupid"] and in_window(p, request["from"], request["to"])]
        conn.send(self.frame(conn, PASSINGS, passing_list(history), frame))

    def on_extra(self, conn, frame):
        request = parse_request(frame.body)
        kind = "first_contacts" if frame.id == FIRST_CONTACTS else "passing_info"
        subscriptions = self.state(conn)[kind]
        if request["on"]:
            subscriptions[frame.header["event_data_id"]] = request
        else:
            subscriptions.pop(frame.header["event_data_id"], None)

    def on_commit(self, conn, frame):
        if not self.values["dm_apply_commits"]:
            return
        answered = []
        for entry in parse_passing_list(frame.body):
            p = passing(**{k: entry[k] for k in PASSING_DEFAULTS})
            stored = self.values["dm_passings"]
            if frame.id == PASSINGS_INSERTED:
                if p["id"] == NONE:
                    p["id"] = int(self.values["dm_next_id"])
                    self.values["dm_next_id"] = p["id"] + 1
                self.values["dm_passings"] = [x for x in stored if x["id"] != p["id"]] + [p]
            elif frame.id == PASSINGS_UPDATED:
                self.values["dm_passings"] = [p if x["id"] == p["id"] else x for x in stored]
            else:
                self.values["dm_passings"] = [x for x in stored if x["id"] != p["id"]]
            answered.append(p)
        for event_data_id in sorted(self.state(conn)["passings"]):
            conn.send(self.frame(conn, frame.id, passing_list(answered), request_id=frame.header["request_id"],
                                 event_data_id=event_data_id))

    # Commands.

    def cmd_send(self, args):
        """{"what": "announce" | "disconnected" | "address_changed" | "subscribed"
        | "passings" | "inserted" | "updated" | "deleted" | "first_contact" |
        "passing_info", "passings": [...], "contact": {...}, "info": {...},
        "systemsetupid", "event_data_id" (default: every event data subscribed
        to that data on the connection), "request_id", "address", "compress",
        "conn"}: sends that message unasked.

        The other event data: {"what": "list", "kind": a decoder_events kind,
        "change": 0 all data | 1 inserted | 2 updated | 3 deleted, "objects":
        [...], "as_current": true (all data under the kind's current id)};
        {"what": "decoder_info", "kind": "gps" ..., "entries": [{"decoder_id":
        ..., ...}]}; {"what": "hit_groups" | "hit_group", "groups": [...]};
        {"what": "activities", "activities": [...]}. Without "event_data_id"
        a list goes to the event datas subscribed to the kind (or its current
        request), decoder information to those that asked for its kind, hit
        groups and activities to event data 0."""
        what = args.get("what")
        conns = self.appliance.find_connections(args.get("conn"))
        header = {"compress": bool(args.get("compress", False))}
        for name in ("request_id", "address"):
            if name in args:
                header["source_address" if name == "address" else name] = int(args[name])
        lists = {"passings": PASSINGS, "inserted": PASSINGS_INSERTED, "updated": PASSINGS_UPDATED,
                 "deleted": PASSINGS_DELETED}
        sent = 0
        for conn in conns:
            state = self.state(conn)
            try:
                if what == "announce":
                    self.announce(conn)
                    sent += 1
                    continue
                if what in ("disconnected", "address_changed"):
                    conn.send(self.frame(conn, DISCONNECTED if what == "disconnected" else ADDRESS_CHANGED, b"",
                                         **header))
                    sent += 1
                    continue
                if what == "subscribed":
                    conn.send(self.frame(conn, SUBSCRIBE, struct.pack("<I", int(args["systemsetupid"])), **header))
                    sent += 1
                    continue
                if what in lists:
                    message_id, kind = lists[what], "passings"
                    passings = [passing(**p) for p in args.get("passings", [])]
                    if what == "inserted":
                        self.values["dm_passings"] = self.values["dm_passings"] + passings
                    body = passing_list(passings)
                elif what == "first_contact":
                    message_id, kind = FIRST_CONTACTS, "first_contacts"
                    body = first_contact_record(first_contact(**args.get("contact", {})))
                elif what == "passing_info":
                    message_id, kind = PASSING_INFO, "passing_info"
                    body = passing_info_body(passing_info(**args.get("info", {})))
                elif what in ("list", "decoder_info", "hit_groups", "hit_group", "activities"):
                    message_id, body, subscribed = self.events_message(conn, what, args)
                    targets = [int(args["event_data_id"])] if "event_data_id" in args else subscribed
                    for event_data_id in targets:
                        conn.send(self.frame(conn, message_id, body, event_data_id=event_data_id, **header))
                        sent += 1
                    continue
                else:
                    raise core.CommandError("dm_send: unknown message %r" % what)
                targets = [int(args["event_data_id"])] if "event_data_id" in args else sorted(state[kind])
                for event_data_id in targets:
                    conn.send(self.frame(conn, message_id, body, event_data_id=event_data_id, **header))
                    sent += 1
            except (TypeError, ValueError, KeyError, StopIteration, struct.error) as error:
                raise core.CommandError("dm_send: %s" % error)
            except core.SendError as error:
                raise core.CommandError(str(error))
        return {"conns": [c.number for c in conns], "sent": sent}


    def events_message(self, conn, what, args):
        """(message id, body, event datas that asked) of an unasked message
        of the other event data."""
        state = self.events_state(conn)
        if what == "list":
            kind = args["kind"]
            k = events.KINDS[kind]
            change = int(args.get("change", 0))
            if not 0 <= change <= 3:
                raise ValueError("change %d" % change)
            objects = [k.make(**o) for o in args.get("objects", [])]
            if change == 1:
                self.values["dm_events"][kind] = self.values["dm_events"][kind] + objects
            if args.get("as_current"):
                request_id = next(r for r, (n, _) in events.CURRENT_REQUESTS.items() if n == kind)
                answer_id = events.CURRENT_REQUESTS[request_id][1]
                return answer_id, k.list_body(objects), sorted(state["current"].get(request_id, {}))
            return k.base + change, k.list_body(objects), sorted(state["lists"][kind])
        if what == "decoder_info":
            kind = args["kind"]
            body = events.info_body(kind, args.get("entries", []))
            return events.INFO_IDS[kind], body, sorted(state["info"].get(kind, {}))
        if what == "hit_groups":
            return HIT_GROUPS, events.hit_groups_body(args.get("groups", [])), [0]
        if what == "hit_group":
            (group,) = args.get("groups", [{}])
            return HIT_GROUP, events.hit_group(group), [0]
        return ACTIVITIES, events.activities_body([events.activity(**a) for a in args.get("activities", [])]), [0]


def install(appliance):
    appliance.register(DecoderManager(appliance))
