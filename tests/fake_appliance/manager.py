"""What the timing, beacon and graphics managers of the fake appliance share,
written from the wire tables alone: fixed records, keyed list kinds with
the fields that follow their record, and a responder base.

A manager with service S announces itself after every successful login
(S<<16 | 1: string text, u32 word; the header's source address is the
manager's address) and answers a message with that id from the library the
same way. S<<16 | 2 (disconnected) and S<<16 | 3 (address changed) go out
by command only. A manager with a system-setup subscription answers
S<<16 | 4 (u32 id) with the id asked, another id, or not until released by
command. Answers echo the request id and event-data id of their request.

A kind with base id B: B all data, B+1 inserted, B+2 updated, B+3 deleted.
A list body is a u32 count, then per object its prefix (u32 system-setup id
and u32 key for most kinds), the fixed record, then the kind's tail. A list
subscription (on B, 25 bytes: u32 system-setup id, i64 from, i64 to, u32
option word, u8 on) is answered with the all-data list of the stored
objects of the kind and that system setup; the commits of an editable kind
(B+1 to B+3) are applied to the store (keys all ones get new ids) and
answered with the same list.
"""

import copy
import struct

import appliance_manager
import core
import wire

NONE = 0xFFFFFFFF
OPEN = (1 << 63) - 1
REQUEST = struct.Struct("<IqqIB")
assert REQUEST.size == 25


def text(size):
    return ("text", size)


def raw(size):
    return ("raw", size)


def _field_bytes(value, kind):
    """A text or raw field's bytes: a text must leave room for its zero
    byte; {"hex": ...} fills a text field with any bytes, terminated or not
    (hostile records); a raw field is hexadecimal text."""
    what, size = kind
    if what == "raw" or isinstance(value, dict):
        data = bytes.fromhex(value if what == "raw" else value["hex"])
        if len(data) > size:
            raise ValueError("%d bytes do not fit a %d-byte field" % (len(data), size))
    else:
        data = value.encode("latin-1")
        if len(data) >= size:
            raise ValueError("text %r does not fit a %d-byte field" % (value, size))
    return data + bytes(size - len(data))


class Layout:
    """A fixed little-endian record: fields (name, offset, kind, default),
    kind a struct code, text(size) or raw(size). The fields must cover the
    record without gap or overlap, so that a slip in a table fails at once."""

    def __init__(self, name, size, fields):
        self.name = name
        self.size = size
        self.fields = tuple(fields)
        at = 0
        for field_name, offset, kind, _ in sorted(self.fields, key=lambda f: f[1]):
            if offset != at:
                raise AssertionError("%s: %s at %d, expected %d" % (name, field_name, offset, at))
            at += kind[1] if isinstance(kind, tuple) else struct.calcsize("<" + kind)
        if at != size:
            raise AssertionError("%s: fields end at %d of %d" % (name, at, size))
        self.defaults = {f[0]: f[3] for f in self.fields}
        self.texts = {f[0]: f[2][1] for f in self.fields if isinstance(f[2], tuple) and f[2][0] == "text"}

    def pack(self, item):
        record = bytearray(self.size)
        for name, offset, kind, _ in self.fields:
            if isinstance(kind, tuple):
                record[offset:offset + kind[1]] = _field_bytes(item[name], kind)
            else:
                struct.pack_into("<" + kind, record, offset, int(item[name]))
        return bytes(record)

    def parse(self, data):
        if len(data) != self.size:
            raise ValueError("a %s record has %d bytes, got %d" % (self.name, self.size, len(data)))
        out = {}
        for name, offset, kind, _ in self.fields:
            if isinstance(kind, tuple):
                field = data[offset:offset + kind[1]]
                out[name] = field.split(b"\0", 1)[0].decode("latin-1") if kind[0] == "text" else field.hex()
            else:
                out[name] = struct.unpack_from("<" + kind, data, offset)[0]
        return out


# The pieces that follow a record in its list entry. Each has a name, its
# defaults, the knobs it takes (written instead of the true value, never
# stored), write(writer, item) and read(reader, out).

class Numbers:
    name = "numbers"
    knobs = ()

    def __init__(self, *fields):
        self.fields = fields
        self.defaults = {n: d for n, _, d in fields}

    def write(self, w, item):
        for n, code, _ in self.fields:
            w.raw(struct.pack("<" + code, int(item[n])))

    def read(self, r, out):
        for n, code, _ in self.fields:
            out[n] = struct.unpack("<" + code, r.raw(struct.calcsize("<" + code)))[0]


class UserData:
    """The user data as a parameter set: text values ("userdata") and binary
    values ("userdata_binary", hexadecimal)."""

    name = "userdata"
    knobs = ()
    defaults = {"userdata": {}, "userdata_binary": {}}

    def write(self, w, item):
        binary = {k: bytes.fromhex(v) for k, v in item["userdata_binary"].items()}
        w.raw(appliance_manager.parameters_body(item["userdata"], binary))

    def read(self, r, out):
        out["userdata"], out["userdata_binary"] = appliance_manager.parse_parameters(r)


class IdSet:
    """A u32 count and that many u32 ids, written as given (duplicates and
    order included); the knob NAME_count writes another count."""

    def __init__(self, name):
        self.name = name
        self.knobs = (name + "_count",)
        self.defaults = {name: []}

    def write(self, w, item):
        ids = item[self.name]
        w.u32(int(item.get(self.knobs[0], len(ids))))
        for i in ids:
            w.u32(int(i))

    def read(self, r, out):
        count = r.u32()
        if count * 4 > r.remaining():
            raise ValueError("%s: %d ids in %d bytes" % (self.name, count, r.remaining()))
        out[self.name] = [r.u32() for _ in range(count)]


class Records:
    """A u32 count and that many fixed records of a layout (the samples of a
    beacon log), each a dict of its fields; the knob COUNTNAME writes
    another count."""

    def __init__(self, name, layout, count_knob):
        self.name = name
        self.layout = layout
        self.knobs = (count_knob,)
        self.defaults = {name: []}

    def make(self, values):
        unknown = set(values) - set(self.layout.defaults)
        if unknown:
            raise ValueError("unknown %s fields: %s" % (self.layout.name, ", ".join(sorted(unknown))))
        return dict(self.layout.defaults, **values)

    def write(self, w, item):
        records = [self.make(v) for v in item[self.name]]
        w.u32(int(item.get(self.knobs[0], len(records))))
        for record in records:
            w.raw(self.layout.pack(record))

    def read(self, r, out):
        count = r.u32()
        if count * self.layout.size > r.remaining():
            raise ValueError("%s: %d records in %d bytes" % (self.name, count, r.remaining()))
        out[self.name] = [self.layout.parse(r.raw(self.layout.size)) for _ in range(count)]


class Kind:
    """A keyed list kind: its record layout, base id (B all data, B+1
    inserted, B+2 updated, B+3 deleted; None for a kind with messages of its
    own), the key field, the prefix words of a list entry (knob name, field
    name: the knob writes another value, the parser puts the value read
    under the knob name), the tail pieces after the record, and the fields
    that tell two stored objects apart (system-setup id and key)."""

    def __init__(self, name, layout, base=None, key="id", prefix=None, tail=(), identity=None):
        self.name = name
        self.identity = identity or ("systemsetupid", key)
        self.layout = layout
        self.base = base
        self.key = key
        self.prefix = prefix or (("list_systemsetupid", "systemsetupid"), ("key", key))
        self.tail = tuple(tail)
        self.defaults = dict(layout.defaults)
        self.knobs = {knob for knob, _ in self.prefix}
        for piece in self.tail:
            if set(piece.defaults) & set(self.defaults):
                raise AssertionError("%s: a tail field repeats a record field" % name)
            self.defaults.update(piece.defaults)
            self.knobs.update(piece.knobs)

    def make(self, **values):
        """An object as a dict: the defaults for what is not given."""
        unknown = set(values) - set(self.defaults) - self.knobs
        if unknown:
            raise ValueError("unknown %s fields: %s" % (self.name, ", ".join(sorted(unknown))))
        out = copy.deepcopy(self.defaults)
        out.update(values)
        return out

    def clean(self, item):
        """The object without its knobs: what a store keeps."""
        return {k: v for k, v in item.items() if k not in self.knobs}

    def entry(self, item, upto=None):
        """One list or commit entry; upto names the last tail piece written."""
        w = wire.BodyWriter()
        for knob, field in self.prefix:
            w.u32(int(item.get(knob, item[field])))
        w.raw(self.layout.pack(item))
        for piece in self.tail:
            piece.write(w, item)
            if piece.name == upto:
                return w.bytes()
        if upto is not None:
            raise ValueError("a %s has no %s" % (self.name, upto))
        return w.bytes()

    def list_body(self, items, count=None):
        body = b"".join(self.entry(i) for i in items)
        return struct.pack("<I", len(items) if count is None else int(count)) + body

    def parse_entry(self, reader):
        prefix = {knob: reader.u32() for knob, _ in self.prefix}
        out = self.layout.parse(reader.raw(self.layout.size))
        out.update(prefix)
        for piece in self.tail:
            piece.read(reader, out)
        return out

    def parse_list(self, body):
        reader = wire.BodyReader(body)
        out = [self.parse_entry(reader) for _ in range(reader.u32())]
        if reader.remaining():
            raise ValueError("%d bytes after the %s list" % (reader.remaining(), self.name))
        return out

    def same(self, a, b):
        return all(a[f] == b[f] for f in self.identity)


class Kinds(dict):
    """The kinds of a manager by name."""

    def __init__(self, *kinds):
        super().__init__((k.name, k) for k in kinds)

    def make(self, kind, **values):
        return self[kind].make(**values)


def parse_request(body):
    setup_id, start, end, option, on = REQUEST.unpack(body)
    return {"systemsetupid": setup_id, "from": start, "to": end, "option": option, "on": on}


# What the managers' shared settings do (the key without its prefix).
SETTING_HELP = {
    "announce": "send the announcement after each login (true)",
    "text": "the announcement's text",
    "word": "the announcement's u32",
    "address": "the manager's address (the header's source address)",
    "answer_subscribe": "answer a system-setup subscription (true)",
    "subscribe_reply_id": "the id a system-setup subscription is answered with (null: the id asked)",
    "hold_subscribe": "hold the system-setup replies, per connection, until released (false)",
    "answer_requests": "answer a list subscription with the stored objects of its kind and system setup (true)",
    "apply_commits": "commits change the store and are answered with the same list (true)",
    "next_id": "the id of the next insert whose key is all ones",
}


class ManagerResponder(core.Responder):
    """Base of a manager's responder. Message numbers (the low 16 bits): 1
    the announcement (and the library's connect request, answered with it),
    2 disconnected, 3 address changed, 4 the system-setup subscription when
    the manager has one; each kind with a base id has its four list ids."""

    service = 0
    prefix = ""
    manager_text = ""
    manager_address = 0
    first_id = 1000
    subscribes_setup = True
    kinds = {}              # name -> Kind
    editable = ()           # kinds whose commits the manager applies
    event_data_kinds = ()   # kinds subscribed per event data
    other_messages = {}     # what -> the keys of the messages of unasked_other
    own_help = {}           # own_values key -> one line for --help

    def __init__(self, appliance):
        super().__init__(appliance)
        self.services = (self.service,)
        values = {"announce": True, "text": self.manager_text, "word": 1, "address": self.manager_address}
        if self.subscribes_setup:
            values.update(answer_subscribe=True, subscribe_reply_id=None, hold_subscribe=False)
        if self.kinds:
            values.update(objects={k: [] for k in self.kinds}, answer_requests=True, apply_commits=True,
                          next_id=self.first_id)
        values.update(self.own_values())
        self.values = {"%s_%s" % (self.prefix, k): v for k, v in values.items()}
        lines = dict(SETTING_HELP, objects="the stored objects, by kind (%s)" % ", ".join(self.kinds), **self.own_help)
        self.setting_help = {"%s_%s" % (self.prefix, k): lines[k] for k in values}

    def own_values(self):
        return {}

    def id(self, number):
        return self.service << 16 | number

    def setting(self, name):
        return self.values["%s_%s" % (self.prefix, name)]

    def settings(self):
        return copy.deepcopy(self.values)

    def configure(self, key, value):
        if key not in self.values:
            return False
        try:
            if key == self.prefix + "_objects":
                stored = {k: [] for k in self.kinds}
                for name, items in value.items():
                    if name not in self.kinds:
                        raise ValueError("no kind %r" % (name,))
                    kind = self.kinds[name]
                    stored[name] = [kind.make(**i) for i in items]
                    kind.list_body(stored[name])
                value = stored
            else:
                value = self.check_setting(key, value)
        except (AttributeError, TypeError, ValueError, KeyError, struct.error) as error:
            raise core.CommandError("%s: %s" % (key, error))
        self.values[key] = value
        return True

    def check_setting(self, key, value):
        """A setting as stored; raises ValueError for a bad one."""
        return value

    def commands(self):
        return {self.prefix + "_send": self.cmd_send}

    def command_keys(self):
        messages = dict(announce="", disconnected="", address_changed="")
        if self.subscribes_setup:
            messages.update(subscribed="systemsetupid", release="")
        if self.kinds:
            messages.update(list="kind change objects count")
        keys = core.Keys("conn compress request_id address declared_length truncate event_data_id", **messages)
        return {self.prefix + "_send": keys.with_messages(**self.other_messages)}

    # Frames.

    def frame(self, conn, message_id, body=b"", request=None, **header):
        header.setdefault("source_address", int(self.setting("address")))
        if request is not None:
            for name in ("request_id", "event_data_id"):
                header.setdefault(name, request.header[name])
        return wire.encode_frame(message_id, body, session_id=conn.session_id, **header)

    def announce_body(self):
        return wire.BodyWriter().string(self.setting("text")).u32(int(self.setting("word"))).bytes()

    def state(self, conn):
        return conn.state.setdefault(self.name, {"held": [], "event_datas": set(),
                                                 "lists": {k: {} for k in self.kinds}})

    def on_logged_in(self, conn):
        conn.state.pop(self.name, None)
        if self.setting("announce"):
            conn.send(self.frame(conn, self.id(1), self.announce_body()))

    def kind_of(self, message_id):
        return next((k for k in self.kinds.values() if k.base is not None and k.base <= message_id <= k.base + 3),
                    None)

    def decode(self, conn, frame):
        if self.subscribes_setup and frame.id == self.id(4):
            return {"systemsetupid": wire.BodyReader(frame.body).u32()}
        kind = self.kind_of(frame.id)
        if kind and frame.id == kind.base:
            return dict(parse_request(frame.body), kind=kind.name)
        if kind:
            return {"kind": kind.name, "change": frame.id - kind.base, "objects": kind.parse_list(frame.body)}
        return self.decode_other(conn, frame)

    def decode_other(self, conn, frame):
        return None

    def on_frame(self, conn, frame):
        kind = self.kind_of(frame.id)
        if frame.id == self.id(1):
            conn.send(self.frame(conn, self.id(1), self.announce_body(), frame))
        elif self.subscribes_setup and frame.id == self.id(4):
            self.on_subscribe(conn, frame)
        elif kind and frame.id == kind.base:
            self.on_list_request(conn, frame, kind)
        elif kind and kind.name in self.editable:
            self.on_commit(conn, frame, kind)
        else:
            self.on_other(conn, frame)

    def on_other(self, conn, frame):
        pass

    def subscribe_reply(self, request):
        reply_id = self.setting("subscribe_reply_id")
        asked = wire.BodyReader(request.body).u32()
        return struct.pack("<I", asked if reply_id is None else int(reply_id))

    def on_subscribe(self, conn, frame):
        if not self.setting("answer_subscribe"):
            return
        if self.setting("hold_subscribe"):
            self.state(conn)["held"].append(frame)
            return
        conn.send(self.frame(conn, self.id(4), self.subscribe_reply(frame), frame))

    def on_list_request(self, conn, frame, kind):
        request = parse_request(frame.body)
        state = self.state(conn)
        event_data_id = frame.header["event_data_id"]
        if not request["on"]:
            state["lists"][kind.name].pop(event_data_id, None)
            return
        state["lists"][kind.name][event_data_id] = request
        if kind.name in self.event_data_kinds:
            state["event_datas"].add(event_data_id)
        if self.setting("answer_requests"):
            stored = [o for o in self.setting("objects")[kind.name] if o["systemsetupid"] == request["systemsetupid"]]
            conn.send(self.frame(conn, kind.base, kind.list_body(stored), frame))

    def apply(self, kind, change, items, assign=False):
        """Applies inserted (1), updated (2) or deleted (3) objects to the
        store; with assign, an insert whose key is all ones gets the next id."""
        objects = self.setting("objects")
        stored = list(objects[kind.name])
        out = []
        for item in items:
            item = kind.clean(item)
            if change == 1:
                if assign and item[kind.key] == NONE:
                    item[kind.key] = int(self.setting("next_id"))
                    self.values[self.prefix + "_next_id"] = item[kind.key] + 1
                stored = [x for x in stored if not kind.same(x, item)] + [item]
            elif change == 2:
                stored = [item if kind.same(x, item) else x for x in stored]
            elif change == 3:
                stored = [x for x in stored if not kind.same(x, item)]
            out.append(item)
        objects[kind.name] = stored
        return out

    def on_commit(self, conn, frame, kind):
        if not self.setting("apply_commits"):
            return
        entries = kind.parse_list(frame.body)
        items = [kind.make(**{k: e[k] for k in kind.defaults}) for e in entries]
        applied = self.apply(kind, frame.id - kind.base, items, assign=True)
        conn.send(self.frame(conn, frame.id, kind.list_body(applied), frame))

    # Messages by command.

    def cmd_send(self, args):
        """{"what": ..., "conn", "request_id", "address", "compress",
        "declared_length", "truncate"}: sends a message unasked (README)."""
        what = args.get("what")
        conns = self.appliance.find_connections(args.get("conn"))
        header = {"compress": bool(args.get("compress", False))}
        for name, field in (("request_id", "request_id"), ("address", "source_address"),
                            ("declared_length", "declared_length")):
            if name in args:
                header[field] = int(args[name])
        sent = 0
        for conn in conns:
            try:
                for message_id, body, extra in self.unasked(conn, what, args):
                    cut = int(args.get("truncate", 0))
                    if not 0 <= cut <= len(body):
                        raise ValueError("truncate %d of a %d-byte body" % (cut, len(body)))
                    conn.send(self.frame(conn, message_id, body[:len(body) - cut], **dict(header, **extra)))
                    self.sent(conn, message_id, body, dict(header, **extra))
                    sent += 1
            except (TypeError, ValueError, KeyError, AttributeError, struct.error) as error:
                raise core.CommandError("%s_send: %s" % (self.prefix, error))
            except core.SendError as error:
                raise core.CommandError(str(error))
        return {"conns": [c.number for c in conns], "sent": sent}

    def sent(self, conn, message_id, body, header):
        """Called after each message sent by command."""

    def targets(self, conn, args, subscribed):
        if "event_data_id" in args:
            return [{"event_data_id": int(args["event_data_id"])}]
        return [{"event_data_id": e} for e in sorted(subscribed)]

    def unasked(self, conn, what, args):
        """The messages of a command: (message id, body, header fields)."""
        if what == "announce":
            return [(self.id(1), self.announce_body(), {})]
        if what in ("disconnected", "address_changed"):
            return [(self.id(2 if what == "disconnected" else 3), b"", {})]
        if self.subscribes_setup and what == "subscribed":
            return [(self.id(4), struct.pack("<I", int(args["systemsetupid"])), {})]
        if self.subscribes_setup and what == "release":
            held, self.state(conn)["held"] = self.state(conn)["held"], []
            return [(self.id(4), self.subscribe_reply(f), {"request_id": f.header["request_id"]}) for f in held]
        if self.kinds and what == "list":
            kind = self.kinds[args["kind"]]
            change = int(args.get("change", 0))
            if kind.base is None or not 0 <= change <= 3:
                raise ValueError("no list %s of %s" % (change, kind.name))
            items = [kind.make(**o) for o in args.get("objects", [])]
            body = kind.list_body(items, args.get("count"))
            if change:
                self.apply(kind, change, items)
            subscribed = self.state(conn)["lists"][kind.name] if kind.name in self.event_data_kinds else [0]
            return [(kind.base + change, body, t) for t in self.targets(conn, args, subscribed)]
        return self.unasked_other(conn, what, args)

    def unasked_other(self, conn, what, args):
        raise ValueError("unknown message %r" % (what,))
