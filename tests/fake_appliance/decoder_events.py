"""The decoder manager's event data beside the passings, as the appliance
encodes it: written from the wire tables alone, independently of the
library's C++ objects.

Keyed lists (base id B: all data, B+1 inserted, B+2 updated, B+3 deleted;
commits use B+1 to B+3). A list body is a u32 count and per object u32
system-setup id, u32 key (the record's id), then the record, and for a
decoder status its synchronisation block. Records are little-endian; a
"timeofday" is utctime plus the signed quarter hours of the UTC-offset
byte, which sits at a bit of "flags" that each kind names.

  kind                 B        record                                      offset byte
  manual_event         0x3002E  40: i64 utctime, i64 timeofday, i64           flags 16-23
                                userdata, u32 id, systemsetupid, flags,
                                userflags
  two_way_message      0x3004A  64: i64 utctime, timeofday, u32 id,           flags 24-31
                                systemsetupid, requestid, transponderid,
                                transpondershortid, flags, loopid, i16
                                value, 2 reserved, u16 timetoexpire, 12
                                bytes frame (CAN word big-endian: id << 5 |
                                rtr << 4 | length, then data), 2 reserved
  aux_event            0x3000A  40: i64 decoderid, utctime, timeofday, u32    flags 16-23
                                id, systemsetupid, ioterminalid, flags
  aux_status           0x3000E  56: i64 decoderid, utctime, timeofday, u32    flags 16-23
                                id, systemsetupid, ioterminalid, flags,
                                analog_in, analog_out, output, u8 input, 3
                                reserved
  driver_info          0x3001A  40: i64 utcbegintime, utcendtime, u32 id,     none
                                systemsetupid, flags, transponderid,
                                driverid, 4 reserved
  loop_status          0x30064  40: i64 utctime, timeofday, u32 id,           flags (u16) 8-15
                                systemsetupid, loopid, i16
                                trigger_strength, trigger_temperature, u16
                                flags, u8 noise_twoway, noise_orbin, 4
                                reserved
  loop_trigger         0x3002A  40: i64 utctime, timeofday, u32 id,           flags (u16) 8-15
                                systemsetupid, triggerid, loopid, i16
                                strength, temperature, u16 flags, 2 reserved
  transponder_status   0x30046  48: i64 utctime, timeofday, u32 id,           flags 24-31
                                systemsetupid, loopid, transponderid,
                                transpondershortid, flags, u16 batteryinfo,
                                u8 batteryvoltage, noise, strength,
                                temperature, voltage, version
  decoder_status       0x30016  48: i64 decoderid, utctime, timeofday, u32    flags (u16) 8-15
                                id, systemsetupid, loopid, ioterminalid, u16
                                flags, i8 temperature, u8 gps, voltage,
                                noise_twoway, noise_orbin, reserved; then 52:
                                u32 syncrecordid, i64 sync_fpga_time,
                                sync_gps_offset, sync_gps_drift, u32
                                sync_gps_accuracy, i64 sync_ntp_offset,
                                sync_ntp_drift, u32 sync_ntp_accuracy

The current entries of transponder, aux, decoder and loop statuses are asked
for with 0x30062, 0x30063, 0x3005E and 0x30068; the first three are answered
as all data under their own ids, the loop statuses under their base id.

Decoder information, each entry the i64 decoder id and a body; single
entries (firmware update 0x30055, log 0x30058, resend data 0x3005C) or a u32
count and entries (FPGA 0x30056, GPS 0x30057, NTP 0x30059, system 0x3005D,
version 0x3005F):

  firmware_update, resend_data  u32 word1, u32 word2
  gps, ntp                      a 96- or 48-byte block that starts with the id
  system                        a 24-byte block that starts with the id, then
                                u32 u32 u8 u8 u8 u8 u32 u8 u8 u32 u32 u32 u32 u32
  version                       u32, u8, text, text, u32, u16, u16, u32, u8, u8
                                (a text: u32 length and the bytes)
  log                           i64, i64, u32 count, log items (u32 id, u16
                                module, i64 utctime, text label, text
                                message, u8 level, u64 user field)
  fpga                          u8, i64, u32 count, count u16 values

Hit groups (0x3001E: u32 count and groups; 0x3001F: one group): u32 leading
word, u32, u32, i64, i64, u16, u16, u32 hit count, hits of 10 bytes (u16,
i16 hundredths, 6 raw bytes). Transponder activities (0x30006): u32 count,
then u32 systemsetupid, id, day, transponderid, i64 utcbegintime,
utcendtime, begintimeofday, endtimeofday.

Requests of hit groups and transponder activities (29 bytes): u32 setup id,
i64 from, i64 to, u32 all ones, u8 1, u32 value.
"""

import struct

NONE = 0xFFFFFFFF
OPEN = (1 << 63) - 1


def signed_byte(b):
    return b - 256 if b & 0x80 else b


def wrap64(v):
    v &= (1 << 64) - 1
    return v - (1 << 64) if v >> 63 else v


def time_of_day(utctime, flags, shift):
    return wrap64(utctime + signed_byte((flags >> shift) & 0xFF) * 900 * 1000000)


class Kind:
    """A keyed list kind: its base id, record fields (name, struct code,
    default), the bit of flags that holds the UTC-offset byte (None: no time
    of day) and an optional tail after the record."""

    def __init__(self, name, base, fields, shift, tail=()):
        self.name = name
        self.base = base
        self.fields = fields
        self.shift = shift
        self.tail = tail
        self.record = struct.Struct("<" + "".join(code for _, code, _ in fields))
        self.tail_struct = struct.Struct("<" + "".join(code for _, code, _ in tail))
        self.defaults = {n: d for n, _, d in fields + tuple(tail)}

    def make(self, **values):
        unknown = set(values) - set(self.defaults)
        if unknown:
            raise ValueError("unknown %s fields: %s" % (self.name, ", ".join(sorted(unknown))))
        out = dict(self.defaults)
        out.update(values)
        if self.shift is not None and "timeofday" not in values:
            out["timeofday"] = time_of_day(out["utctime"], out["flags"], self.shift)
        return out

    @staticmethod
    def _pack_values(layout, item):
        values = []
        for name, code, _ in layout:
            v = item[name]
            values.append(bytes.fromhex(v) if code.endswith("s") else int(v))
        return values

    def record_bytes(self, item):
        return self.record.pack(*self._pack_values(self.fields, item))

    def entry(self, item):
        body = struct.pack("<II", item["systemsetupid"], item["id"]) + self.record_bytes(item)
        if self.tail:
            body += self.tail_struct.pack(*self._pack_values(self.tail, item))
        return body

    def list_body(self, items):
        return struct.pack("<I", len(items)) + b"".join(self.entry(i) for i in items)

    def parse_record(self, data):
        out = {}
        for (name, code, _), v in zip(self.fields, self.record.unpack(data)):
            out[name] = v.hex() if code.endswith("s") else v
        return out

    def parse_list(self, body):
        count = struct.unpack_from("<I", body)[0]
        at, out = 4, []
        for _ in range(count):
            setup_id, key = struct.unpack_from("<II", body, at)
            at += 8
            item = self.parse_record(body[at:at + self.record.size])
            at += self.record.size
            if self.tail:
                for (name, code, _), v in zip(self.tail, self.tail_struct.unpack_from(body, at)):
                    item[name] = v
                at += self.tail_struct.size
            item["list_systemsetupid"], item["key"] = setup_id, key
            out.append(item)
        if at != len(body):
            raise ValueError("%d bytes after the %s list" % (len(body) - at, self.name))
        return out


def _ids(id_default=1):
    return (("id", "I", id_default), ("systemsetupid", "I", 1))


KINDS = {
    "manual_event": Kind("manual_event", 0x3002E, (
        ("utctime", "q", OPEN), ("timeofday", "q", 0), ("userdata", "q", 0)) + _ids() + (
        ("flags", "I", 0), ("userflags", "I", 0)), 16),
    "two_way_message": Kind("two_way_message", 0x3004A, (
        ("utctime", "q", 0), ("timeofday", "q", 0)) + _ids() + (
        ("requestid", "I", 0), ("transponderid", "I", 0), ("transpondershortid", "I", 0),
        ("flags", "I", 0x700), ("loopid", "I", NONE), ("value", "h", 0), ("reserved46", "2s", "0000"),
        ("timetoexpire", "H", 120), ("frame", "12s", "00" * 12), ("reserved62", "2s", "0000")), 24),
    "aux_event": Kind("aux_event", 0x3000A, (
        ("decoderid", "q", OPEN), ("utctime", "q", 0), ("timeofday", "q", 0)) + _ids() + (
        ("ioterminalid", "I", 0), ("flags", "I", 0)), 16),
    "aux_status": Kind("aux_status", 0x3000E, (
        ("decoderid", "q", OPEN), ("utctime", "q", 0), ("timeofday", "q", 0)) + _ids() + (
        ("ioterminalid", "I", 0), ("flags", "I", 0), ("analog_in", "I", 0), ("analog_out", "I", 0),
        ("output", "I", 0), ("input", "B", 0), ("reserved", "3s", "000000")), 16),
    "driver_info": Kind("driver_info", 0x3001A, (
        ("utcbegintime", "q", OPEN), ("utcendtime", "q", OPEN)) + _ids() + (
        ("flags", "I", 0), ("transponderid", "I", NONE), ("driverid", "I", NONE),
        ("reserved", "4s", "00000000")), None),
    "loop_status": Kind("loop_status", 0x30064, (
        ("utctime", "q", 0), ("timeofday", "q", 0)) + _ids() + (
        ("loopid", "I", NONE), ("trigger_strength", "h", -1), ("trigger_temperature", "h", -1),
        ("flags", "H", 0), ("noise_twoway", "B", 255), ("noise_orbin", "B", 255),
        ("reserved", "4s", "00000000")), 8),
    "loop_trigger": Kind("loop_trigger", 0x3002A, (
        ("utctime", "q", 0), ("timeofday", "q", 0)) + _ids() + (
        ("triggerid", "I", 0), ("loopid", "I", 0), ("strength", "h", 0), ("temperature", "h", -1),
        ("flags", "H", 0), ("reserved", "2s", "0000")), 8),
    "transponder_status": Kind("transponder_status", 0x30046, (
        ("utctime", "q", 0), ("timeofday", "q", 0)) + _ids() + (
        ("loopid", "I", 0), ("transponderid", "I", 0), ("transpondershortid", "I", 0), ("flags", "I", 0),
        ("batteryinfo", "H", 0), ("batteryvoltage", "B", 0), ("noise", "B", 0), ("strength", "B", 0),
        ("temperature", "B", 0), ("voltage", "B", 0), ("version", "B", 0)), 24),
    "decoder_status": Kind("decoder_status", 0x30016, (
        ("decoderid", "q", OPEN), ("utctime", "q", 0), ("timeofday", "q", 0)) + _ids() + (
        ("loopid", "I", 0), ("ioterminalid", "I", 0), ("flags", "H", 0), ("temperature", "b", 20),
        ("gps", "B", 0), ("voltage", "B", 0), ("noise_twoway", "B", 255), ("noise_orbin", "B", 255),
        ("reserved", "B", 0)), 8, tail=(
        ("syncrecordid", "I", 0), ("sync_fpga_time", "q", 0), ("sync_gps_offset", "q", OPEN),
        ("sync_gps_drift", "q", OPEN), ("sync_gps_accuracy", "I", NONE), ("sync_ntp_offset", "q", OPEN),
        ("sync_ntp_drift", "q", OPEN), ("sync_ntp_accuracy", "I", NONE))),
}
assert [KINDS[k].record.size for k in ("manual_event", "two_way_message", "aux_event", "aux_status", "driver_info",
                                       "loop_status", "loop_trigger", "transponder_status", "decoder_status")] == \
    [40, 64, 40, 56, 40, 40, 40, 48, 48]
assert KINDS["decoder_status"].tail_struct.size == 52

# The current requests and the ids their answers come with.
CURRENT_REQUESTS = {
    0x30062: ("transponder_status", 0x30062),
    0x30063: ("aux_status", 0x30063),
    0x3005E: ("decoder_status", 0x3005E),
    0x30068: ("loop_status", 0x30064),
}
# Status kinds answer a subscription with everything stored; event kinds
# with the stored events inside the window.
STATUS_KINDS = ("aux_status", "driver_info", "loop_status", "loop_trigger", "transponder_status", "decoder_status")


def make(kind, **values):
    return KINDS[kind].make(**values)


def can_frame(can_id, rtr, data):
    """The 12-byte frame area of a CAN frame, as hexadecimal text."""
    data = bytes(data)[:8]
    word = (can_id & 0x7FF) << 5 | (rtr & 1) << 4 | len(data)
    return (struct.pack(">H", word) + data + bytes(10 - len(data))).hex()


def parse_can(frame_hex):
    frame = bytes.fromhex(frame_hex)
    word = struct.unpack(">H", frame[:2])[0]
    length = word & 15
    return {"id": word >> 5, "rtr": (word >> 4) & 1, "length": length, "data": frame[2:2 + min(length, 8)].hex()}


# Decoder information.

def _text(t):
    data = t.encode("latin-1")
    return struct.pack("<I", len(data)) + data


def id_block(decoder_id, size, rest="", block_id=None):
    """A block of the given size that starts with a decoder id (the entry's
    unless block_id is given), then the rest, zero-padded."""
    data = struct.pack("<q", decoder_id if block_id is None else block_id) + bytes.fromhex(rest)
    if len(data) > size:
        raise ValueError("a %d-byte block holds %d" % (size, len(data)))
    return data + bytes(size - len(data))


SYSTEM_FIELDS = struct.Struct("<IIBBBBIBBIIIII")
assert 24 + SYSTEM_FIELDS.size == 62
VERSION_HEAD = struct.Struct("<IB")
VERSION_TAIL = struct.Struct("<IHHIBB")


def info_entry(kind, decoder_id, **v):
    """One decoder-information entry: the id, then the body of the kind."""
    head = struct.pack("<q", decoder_id)
    if kind in ("firmware_update", "resend_data"):
        return head + struct.pack("<II", v.get("word1", 0), v.get("word2", 0))
    if kind in ("gps", "ntp"):
        return head + id_block(decoder_id, 96 if kind == "gps" else 48, v.get("rest", ""), v.get("block_id"))
    if kind == "system":
        values = v.get("values", [0] * 14)
        return head + id_block(decoder_id, 24, v.get("rest", ""), v.get("block_id")) + SYSTEM_FIELDS.pack(*values)
    if kind == "version":
        a = v.get("values", [0, 0, 0, 0, 0, 0, 0, 48])
        return (head + VERSION_HEAD.pack(a[0], a[1]) + _text(v.get("text1", "")) + _text(v.get("text2", ""))
                + VERSION_TAIL.pack(*a[2:]))
    if kind == "log":
        items = b""
        for item in v.get("items", []):
            items += (struct.pack("<IHq", item.get("id", 0), item.get("module", 0), item.get("utctime", 0))
                      + _text(item.get("label", "")) + _text(item.get("message", ""))
                      + struct.pack("<BQ", item.get("level", 0), item.get("user", 0)))
        return (head + struct.pack("<qqI", v.get("value1", OPEN), v.get("value2", OPEN), len(v.get("items", [])))
                + items)
    if kind == "fpga":
        values = v.get("values", [])
        return (head + struct.pack("<BqI", v.get("byte", 0), v.get("value", OPEN), len(values))
                + struct.pack("<%dH" % len(values), *values))
    raise ValueError("unknown decoder information %r" % kind)


INFO_IDS = {"firmware_update": 0x30055, "fpga": 0x30056, "gps": 0x30057, "log": 0x30058, "ntp": 0x30059,
            "resend_data": 0x3005C, "system": 0x3005D, "version": 0x3005F}
SINGLE_INFO = ("firmware_update", "log", "resend_data")
# The live requests of decoder information (the current decoder statuses
# have theirs among the current requests).
INFO_REQUESTS = {0x30055: "firmware_update", 0x30057: "gps", 0x30059: "ntp", 0x3005C: "resend_data",
                 0x3005D: "system", 0x3005F: "version"}


def info_body(kind, entries):
    """The body of a decoder-information message: one entry, or a u32 count
    and the entries, as the kind is sent."""
    data = [info_entry(kind, **e) for e in entries]
    if kind in SINGLE_INFO:
        if len(data) != 1:
            raise ValueError("%s takes one entry" % kind)
        return data[0]
    return struct.pack("<I", len(data)) + b"".join(data)


# Hit groups and transponder activities.

HIT_GROUP_HEAD = struct.Struct("<IIIqqHHI")
HIT = struct.Struct("<Hh6s")
assert HIT_GROUP_HEAD.size == 36 and HIT.size == 10
ACTIVITY = struct.Struct("<IIIIqqqq")
assert ACTIVITY.size == 48
ACTIVITY_DEFAULTS = {"systemsetupid": 1, "id": 1, "day": NONE, "transponderid": NONE, "utcbegintime": OPEN,
                     "utcendtime": OPEN, "begintimeofday": OPEN, "endtimeofday": OPEN}
EXTRA_REQUEST = struct.Struct("<IqqIBI")
assert EXTRA_REQUEST.size == 29


def hit_group(g):
    hits = g.get("hits", [])
    return (HIT_GROUP_HEAD.pack(g.get("leading", 0), g.get("word1", 0), g.get("word2", 0), g.get("value1", 0),
                                g.get("value2", OPEN), g.get("half1", 0), g.get("half2", 0), len(hits))
            + b"".join(HIT.pack(h.get("first", 0), h.get("second", 0), bytes.fromhex(h.get("raw", "00" * 6)))
                       for h in hits))


def hit_groups_body(groups):
    return struct.pack("<I", len(groups)) + b"".join(hit_group(g) for g in groups)


def activity(**values):
    unknown = set(values) - set(ACTIVITY_DEFAULTS)
    if unknown:
        raise ValueError("unknown activity fields: %s" % ", ".join(sorted(unknown)))
    out = dict(ACTIVITY_DEFAULTS)
    out.update(values)
    return out


def activities_body(items):
    return struct.pack("<I", len(items)) + b"".join(
        ACTIVITY.pack(*(int(a[n]) for n in ("systemsetupid", "id", "day", "transponderid", "utcbegintime",
                                             "utcendtime", "begintimeofday", "endtimeofday"))) for a in items)


def parse_extra_request(body):
    setup_id, start, end, word, on, value = EXTRA_REQUEST.unpack(body)
    return {"systemsetupid": setup_id, "from": start, "to": end, "word": word, "on": on, "value": value}
