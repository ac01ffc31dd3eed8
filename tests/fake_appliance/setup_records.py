"""The shape that the managers' editable setup objects share, as the
appliance encodes them: written from the wire tables alone, independently of
the library's C++ objects. decoder_setup.py and track_manager.py give the
kinds; this module packs and cuts their lists, keeps them per system setup,
answers subscriptions and applies commits.

A kind is a fixed record block (fields at byte offsets, little-endian; texts
zero-terminated inside their width) and what follows it in a list entry:

  list body      u32 count, then per object: u32 system-setup id, the key
                 (u32 id; for decoders i64), the record block (its own id and
                 system-setup id a second time), then the tail of the kind
  common tail    u32 databaseid, i64 utcbegintime, i64 utcendtime, the user
                 data as a parameter set: u32 n, n x (string key, string
                 value); u32 m, m x (string key, u32 length, bytes); keys in
                 byte order (a string is a u32 length and the bytes)
  segment        the common tail, then u32 bitmask length n and n bytes
  decoder        its own 96 bytes of extended fields, no user data

The same form travels both ways: the manager's lists (all data B, inserted
B+1, updated B+2, deleted B+3) and the library's commits (B+1 to B+3). A
subscription request is 25 bytes on B: u32 system-setup id, i64 from, i64 to,
u32 option word, u8 on.

An object is a dict of its record and tail fields under their JSON keys, with
"userdata" (text values) and "userdata_binary" (key -> hex) for the kinds that
carry user data and "bitmask" (hex) for segments; unnamed record bytes are
"reservedN" (hex, N the offset). A parsed entry adds "list_systemsetupid" and
"key", the two leading words, beside the record's own copies.

Lies, for bodies that break the rules on purpose ("lie": {...} of the send
and encode commands): "count" (the list's count word), "cut" (bytes dropped
from the end of the body), "unterminated" (every text field filled to its
whole width with "#" after its text, no zero byte), "userdata_count" (the
text-entry count of every entry's user data), "userdata_length" (the length
word of the first user-data text value of every entry that has one),
"bitmask_length" (the length word of every segment's bitmask).
"""

import socket
import struct

import core
import wire
from appliance_manager import parameters_body, parse_parameters as parse_userdata

NONE = 0xFFFFFFFF
OPEN = (1 << 63) - 1
REQUEST = struct.Struct("<IqqIB")
assert REQUEST.size == 25

LIES = ("count", "cut", "unterminated", "userdata_count", "userdata_length", "bitmask_length")
IP_FIELDS = ("connectionip", "ipaddress", "networkmask", "ntpserver", "gateway", "dnsserver")


def ip_word(value):
    """A u32 address with the first octet in the lowest byte, from a number
    or dotted text."""
    if isinstance(value, str):
        return struct.unpack("<I", socket.inet_aton(value))[0]
    return int(value) & 0xFFFFFFFF


def ip_text(word):
    return socket.inet_ntoa(struct.pack("<I", word & 0xFFFFFFFF))


class Field:
    """One record field: its key, offset, and either a struct code ("I", "q",
    ...), a text width ("text", n) or a count of raw bytes ("raw", n)."""

    def __init__(self, name, offset, code, default=0):
        self.name = name
        self.offset = offset
        self.code = code
        self.default = default
        if isinstance(code, tuple):
            self.kind, self.size = code
        else:
            self.kind, self.size = "number", struct.calcsize("<" + code)

    def pack_into(self, record, value, unterminated=False):
        if self.kind == "number":
            value = ip_word(value) if self.name in IP_FIELDS else int(value)
            struct.pack_into("<" + self.code, record, self.offset, value)
        elif self.kind == "text":
            data = value.encode("latin-1") if isinstance(value, str) else bytes(value)
            if len(data) > self.size or (len(data) == self.size and not unterminated):
                raise ValueError("text %r does not fit the %d-byte field %s" % (value, self.size, self.name))
            fill = b"#" if unterminated else b"\x00"
            record[self.offset:self.offset + self.size] = data + fill * (self.size - len(data))
        else:
            data = bytes.fromhex(value)
            if len(data) != self.size:
                raise ValueError("%s holds %d bytes, not %d" % (self.name, self.size, len(data)))
            record[self.offset:self.offset + self.size] = data

    def unpack_from(self, record):
        if self.kind == "number":
            return struct.unpack_from("<" + self.code, record, self.offset)[0]
        data = bytes(record[self.offset:self.offset + self.size])
        if self.kind == "text":
            return data.split(b"\x00", 1)[0].decode("latin-1")
        return data.hex()


def reserved(offset, size):
    return Field("reserved%d" % offset, offset, ("raw", size), "00" * size)


class Kind:
    """One kind of setup object: its name (the object type name), base id,
    record fields, record size, key width, tail fields after the record,
    whether user data and a bitmask follow, and whether commits of it are
    taken (decoders change only by the manager's own lists)."""

    def __init__(self, name, base, size, fields, key="I", tail=None, userdata=True, bitmask=False, defaults=None,
                 editable=True):
        self.name = name
        self.editable = editable
        self.base = base
        self.size = size
        self.fields = tuple(fields)
        self.key_code = key
        self.tail = tuple(tail if tail is not None else COMMON_TAIL)
        self.userdata = userdata
        self.bitmask = bitmask
        self.computed = defaults or {}  # name -> function(object) for defaults that depend on others
        at = 0
        for f in sorted(self.fields, key=lambda f: f.offset):
            if f.offset != at:
                raise AssertionError("%s: %s at %d, expected %d" % (name, f.name, f.offset, at))
            at += f.size
        if at != size:
            raise AssertionError("%s: the fields end at %d, the record has %d bytes" % (name, at, size))
        self.tail_struct = struct.Struct("<" + "".join(code for _, code, _ in self.tail))
        self.defaults = {f.name: f.default for f in self.fields}
        self.defaults.update({n: d for n, _, d in self.tail})
        if userdata:
            self.defaults.update(userdata={}, userdata_binary={})
        if bitmask:
            self.defaults["bitmask"] = ""

    def make(self, **values):
        """An object with the defaults for what is not given."""
        values = {k: v for k, v in values.items() if k not in ("list_systemsetupid", "key")}
        unknown = set(values) - set(self.defaults)
        if unknown:
            raise ValueError("unknown %s fields: %s" % (self.name, ", ".join(sorted(unknown))))
        out = dict(self.defaults)
        out.update(values)
        for name, compute in self.computed.items():
            if name not in values:
                out[name] = compute(out)
        for name in IP_FIELDS:
            if name in out:
                out[name] = ip_word(out[name])
        return out

    def record_bytes(self, obj, lie=None):
        record = bytearray(self.size)
        unterminated = bool((lie or {}).get("unterminated"))
        for f in self.fields:
            f.pack_into(record, obj[f.name], unterminated)
        return bytes(record)

    def parse_record(self, record):
        return {f.name: f.unpack_from(record) for f in self.fields}

    def entry(self, obj, lie=None):
        """One list or commit entry: system-setup id, key, record, tail."""
        lie = lie or {}
        w = wire.BodyWriter().u32(obj["systemsetupid"])
        w.raw(struct.pack("<" + self.key_code, int(obj["id"])))
        w.raw(self.record_bytes(obj, lie))
        w.raw(self.tail_struct.pack(*(int(obj[n]) for n, _, _ in self.tail)))
        if self.userdata:
            w.raw(userdata_bytes(obj["userdata"], obj.get("userdata_binary") or {}, lie))
        if self.bitmask:
            bits = bytes.fromhex(obj["bitmask"])
            w.u32(int(lie.get("bitmask_length", len(bits)))).raw(bits)
        return w.bytes()

    def list_body(self, objects, lie=None):
        lie = lie or {}
        body = struct.pack("<I", len(objects)) + b"".join(self.entry(o, lie) for o in objects)
        return apply_lie(body, lie)

    def parse_entry(self, reader):
        list_setup_id = reader.u32()
        key = struct.unpack("<" + self.key_code, reader.raw(struct.calcsize("<" + self.key_code)))[0]
        out = self.parse_record(reader.raw(self.size))
        out.update(zip((n for n, _, _ in self.tail), self.tail_struct.unpack(reader.raw(self.tail_struct.size))))
        if self.userdata:
            out["userdata"], out["userdata_binary"] = parse_userdata(reader)
        if self.bitmask:
            out["bitmask"] = reader.string_bytes().hex()
        out["list_systemsetupid"], out["key"] = list_setup_id, key
        return out

    def parse_list(self, body):
        """The objects of a list body; wire.BodyShort when the body is short,
        ValueError when bytes follow its last entry."""
        reader = wire.BodyReader(body)
        out = [self.parse_entry(reader) for _ in range(reader.u32())]
        if reader.remaining():
            raise ValueError("%d bytes after the %s list" % (reader.remaining(), self.name))
        return out


COMMON_TAIL = (("databaseid", "I", 0), ("utcbegintime", "q", OPEN), ("utcendtime", "q", OPEN))


def userdata_bytes(texts, binaries=None, lie=None):
    """The binary form of a parameter set (appliance_manager.py), with the
    user-data lies written over its count and first length word."""
    lie = lie or {}
    data = bytearray(parameters_body(texts, {k: bytes.fromhex(v) for k, v in (binaries or {}).items()}))
    if "userdata_count" in lie:
        struct.pack_into("<I", data, 0, int(lie["userdata_count"]) & NONE)
    if "userdata_length" in lie and texts:
        first_key = min(k.encode("latin-1") for k in texts)
        struct.pack_into("<I", data, 8 + len(first_key), int(lie["userdata_length"]) & NONE)
    return bytes(data)


def apply_lie(body, lie):
    """The list-level lies: the count word, bytes cut from the end."""
    unknown = set(lie or {}) - set(LIES)
    if unknown:
        raise ValueError("unknown lies: %s" % ", ".join(sorted(unknown)))
    if lie and "count" in lie and len(body) >= 4:
        body = struct.pack("<I", int(lie["count"]) & NONE) + body[4:]
    if lie and lie.get("cut"):
        body = body[:max(0, len(body) - int(lie["cut"]))]
    return body


def kind_functions(kinds):
    """make, list_body and parse_list over a table of kinds, by kind name."""
    def make(kind, **values):
        return kinds[kind].make(**values)

    def list_body(kind, objects, lie=None):
        return kinds[kind].list_body([kinds[kind].make(**o) for o in objects], lie)

    def parse_list(kind, body):
        return kinds[kind].parse_list(body)
    return make, list_body, parse_list


def manager_frame(conn, message_id, body, address, request=None, **header):
    """A manager's frame on a connection: from its address, echoing the
    request id and event-data id of the request it answers."""
    header.setdefault("source_address", int(address))
    if request is not None:
        header.setdefault("request_id", request.header["request_id"])
        header.setdefault("event_data_id", request.header["event_data_id"])
    return wire.encode_frame(message_id, body, session_id=conn.session_id, **header)


def parse_request(body):
    setup_id, start, end, option, on = REQUEST.unpack(body)
    return {"systemsetupid": setup_id, "from": start, "to": end, "option": option, "on": on}


class ObjectData:
    """The setup kinds of one manager on behalf of its responder: the stored
    objects (a list per kind, each object naming its system setup), the
    answers to subscriptions and commits, unasked lists, and the encode and
    decode commands. The responder gives frame(conn, id, body, request,
    **header) and its values dict; the keys name the settings used."""

    def __init__(self, responder, kinds, objects_key, apply_key, next_id_key, command_prefix):
        self.responder = responder
        self.kinds = kinds
        self.objects_key = objects_key
        self.apply_key = apply_key
        self.next_id_key = next_id_key
        self.prefix = command_prefix
        self.by_id = {}
        for kind in kinds.values():
            for change in range(4):
                self.by_id[kind.base + change] = (kind, change)

    def empty(self):
        return {name: [] for name in self.kinds}

    @property
    def values(self):
        return self.responder.values

    def objects(self, value):
        """A settings value (kind -> list of objects) checked and completed."""
        try:
            unknown = set(value) - set(self.kinds)
            if unknown:
                raise ValueError("unknown kinds: %s" % ", ".join(sorted(unknown)))
            stored = self.empty()
            for name, items in value.items():
                stored[name] = [self.kinds[name].make(**o) for o in items]
                self.kinds[name].list_body(stored[name])
            return stored
        except (AttributeError, TypeError, ValueError, KeyError, struct.error) as error:
            raise core.CommandError("%s: %s" % (self.objects_key, error))

    def decode(self, frame):
        hit = self.by_id.get(frame.id)
        if hit is None:
            return None
        kind, change = hit
        if change == 0:
            return dict(parse_request(frame.body), kind=kind.name)
        return {"kind": kind.name, "change": change, "objects": kind.parse_list(frame.body)}

    def handler(self, message_id):
        hit = self.by_id.get(message_id)
        if hit is None:
            return None
        return self.on_request if hit[1] == 0 else self.on_commit

    def on_request(self, conn, frame):
        kind, _ = self.by_id[frame.id]
        request = parse_request(frame.body)
        if not request["on"]:
            return
        stored = [o for o in self.values[self.objects_key][kind.name] if o["systemsetupid"] == request["systemsetupid"]]
        conn.send(self.responder.frame(conn, frame.id, kind.list_body(stored), frame))

    def new_id(self):
        value = int(self.values[self.next_id_key])
        self.values[self.next_id_key] = value + 1
        return value

    def apply(self, kind, change, objects):
        """Applies a list to the store: inserted objects are added (an id of
        all ones takes the next id), updated ones replace the stored object
        of the same setup and id, deleted ones are taken out. The manager's
        answer: the objects as now stored (deleted: as they were stored);
        updates and deletes of objects it does not hold are left out."""
        stored = self.values[self.objects_key][kind.name]
        answered = []
        for obj in objects:
            ident = (obj["systemsetupid"], obj["id"])
            held = next((o for o in stored if (o["systemsetupid"], o["id"]) == ident), None)
            if change == 1:
                if obj["id"] == (NONE if kind.key_code == "I" else -1):
                    obj = dict(obj, id=self.new_id())
                    ident = (obj["systemsetupid"], obj["id"])
                stored = [o for o in stored if (o["systemsetupid"], o["id"]) != ident] + [obj]
                answered.append(obj)
            elif held is None:
                continue
            elif change == 2:
                stored = [obj if o is held else o for o in stored]
                answered.append(obj)
            else:
                stored = [o for o in stored if o is not held]
                answered.append(held)
        self.values[self.objects_key][kind.name] = stored
        return answered

    def on_commit(self, conn, frame):
        kind, change = self.by_id[frame.id]
        if not self.values[self.apply_key] or not kind.editable:
            return
        received = []
        for entry in kind.parse_list(frame.body):
            # The entry's leading words name the object, as the library's
            # reader takes them; the record's copies follow them.
            fields = {n: entry[n] for n in kind.defaults}
            fields["systemsetupid"], fields["id"] = entry["list_systemsetupid"], entry["key"]
            received.append(kind.make(**fields))
        answered = self.apply(kind, change, received)
        if answered:
            conn.send(self.responder.frame(conn, frame.id, kind.list_body(answered), frame))

    # Commands.

    def kind(self, args):
        name = args.get("kind")
        if name not in self.kinds:
            raise core.CommandError("kind is one of %s" % ", ".join(sorted(self.kinds)))
        return self.kinds[name]

    def list_message(self, args):
        """(message id, body) of an unasked list: "kind", "change" (0 all
        data, 1 inserted, 2 updated, 3 deleted), "objects", "lie"; the store
        follows the list unless "store" is false."""
        kind = self.kind(args)
        change = int(args.get("change", 0))
        if not 0 <= change <= 3:
            raise core.CommandError("change is 0 to 3")
        try:
            objects = [kind.make(**o) for o in args.get("objects", [])]
            body = kind.list_body(objects, args.get("lie"))
        except (TypeError, ValueError, KeyError, struct.error) as error:
            raise core.CommandError("%s: %s" % (kind.name, error))
        if args.get("store", True):
            if change == 0:
                setups = {o["systemsetupid"] for o in objects}
                kept = [o for o in self.values[self.objects_key][kind.name] if o["systemsetupid"] not in setups]
                self.values[self.objects_key][kind.name] = kept + objects
            else:
                self.apply(kind, change, [dict(o) for o in objects])
        return kind.base + change, body

    def cmd_encode(self, args):
        """{"kind", "objects", "lie"} -> the list body and each object's
        record block, as hex."""
        kind = self.kind(args)
        try:
            objects = [kind.make(**o) for o in args.get("objects", [])]
            lie = args.get("lie")
            return {"body": kind.list_body(objects, lie).hex(),
                    "records": [kind.record_bytes(o, lie).hex() for o in objects]}
        except (TypeError, ValueError, KeyError, struct.error) as error:
            raise core.CommandError("%s: %s" % (kind.name, error))

    def cmd_decode(self, args):
        """{"kind", "body": hex} -> the objects of the list body."""
        kind = self.kind(args)
        try:
            return {"objects": kind.parse_list(bytes.fromhex(args["body"]))}
        except (ValueError, wire.BodyShort, struct.error) as error:
            raise core.CommandError("%s: %s" % (kind.name, error))

    def send(self, args, message_id, body):
        """Sends one unasked message to each connection that args name
        ("conn"), with the header fields args give ("request_id",
        "event_data_id", "address", "compress")."""
        conns = self.responder.appliance.find_connections(args.get("conn"))
        header = {"compress": bool(args.get("compress", False))}
        for name in ("request_id", "event_data_id"):
            if name in args:
                header[name] = int(args[name])
        if "address" in args:
            header["source_address"] = int(args["address"])
        for conn in conns:
            try:
                conn.send(self.responder.frame(conn, message_id, body, **header))
            except core.SendError as error:
                raise core.CommandError(str(error))
        return {"conns": [c.number for c in conns], "id": message_id, "bytes": len(body)}

    def commands(self):
        return {self.prefix + "encode": self.cmd_encode, self.prefix + "decode": self.cmd_decode}

    def command_keys(self):
        return {self.prefix + "encode": core.Keys("kind objects lie"), self.prefix + "decode": core.Keys("kind body")}
