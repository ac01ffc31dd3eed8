"""The decoder manager's setup data and decoder commands (service 3), as the
appliance speaks them: written from the wire tables alone, independently of
the library's C++ objects. The decoder-manager responder (decoder_manager.py)
holds one SetupData and hands it these messages.

Setup kinds (setup_records.py has the list and entry forms):

  kind              B        key  record  after the record
  decoder           0x30012  i64  128     96 bytes of extended fields
  ioterminal        0x30022  u32  112     common tail and user data
  loop              0x30026  u32  120     common tail and user data
  transpondergroup  0x3003E  u32   80     common tail and user data
  transponder       0x30042  u32   40     common tail and user data

A subscription on B (25 bytes, event data 0) is answered, when on, with the
all-data list of the stored objects of its system setup, echoing the
request id and event-data id. Commits of the four editable kinds (B+1 to
B+3) are applied to the store and answered with the manager's list of the
same id (an insert with id all ones takes the next id, "dm_next_id"); the
library never commits decoders, so such a list is only recorded.

Records (offset type key; u32 unless named; texts zero-terminated):

  decoder     0 i64 id, 8 systemsetupid, 12 loopid, 16 ioterminalid, 20
              type, 24 version, 28 connectionip, 32 ipaddress, 36
              networkmask, 40 ntpserver, 44 flags (bits 0-2 the connection
              state, 2 or more online), 48 i32 latitude, 52 i32 longitude,
              56 u16 squelch, 58 u16 gatetime, 60 u16 connectionport, 62 u16
              toggle1period, 64 u16 toggle2period, 66 8 x u16
              input0holdoff..input7holdoff, 82 u8 startofsecond, 83 u8
              syncmethod, 84 8 x u8 io0flags..io7flags, 92 u8 bits92, 93
              char[32] name, 125 u8 nibbles125, 126 u8 nibbles126, 127 pad
              extended (after it): databaseid, i64 utcbegintime, i64
              utcendtime, gateway, dnsserver, extra0..extra3, i64 rtcoffset,
              i64 rtcuseroffset, u8 receivertype0..3, i64 extra64_0..3
  ioterminal  0 id, 4 systemsetupid, 8 order, 12 flags, 16 statusflags, 20
              xpos, 24 ypos, 28 i32 latitude, 32 i32 longitude, 36 u8
              syncmethod, 37 char[16] name, 53 char[56] description, 109 pad
  loop        0 id, 4 systemsetupid, 8 twowayid, 12 order, 16 flags, 20
              statusflags, 24 xpos, 28 ypos, 32 i32 latitude0, 36 latitude1,
              40 longitude0, 44 longitude1, 48 u8 syncmethod, 49 char[16]
              name, 65 char[52] description, 117 pad
  transponder 0 id, 4 systemsetupid, 8 shortid, 12 groupid, 16 flags, 20
              lastactivitydate, 24 char[16] label (default: the id in decimal)
  transpondergroup  0 id, 4 systemsetupid, 8 flags, 12 char[16] name, 28
              char[48] description, 76 u32 reserved76 (carried as it is)

Decoder commands, recorded with their fields when the body has exactly its
size ("size_error" otherwise); u64 ids are read as the signed decoder id:

  0x3004E connect         u32 systemsetupid, loopid, ioterminalid, 4 bytes
                          IP (octets in order), u16 port            18 bytes
  0x3004F decoder_request u32 systemsetupid, i64 decoderid           12
  0x30050 disconnect      u32 systemsetupid, i64 decoderid           12
  0x30051 connect_by_id   u32 systemsetupid, i64 decoderid, u32
                          loopid, u32 ioterminalid                   20
  0x30052 decoder_settings u32 systemsetupid, i64 decoderid, u8 b,
                          u32 c, d, e, f                             29
  0x30053 identify        u32 systemsetupid, i64 decoderid, u32
                          value1, i64 value2                         24
  0x30060 output_state    u32 systemsetupid, ioterminalid, u8
                          output, u8 state                           10
  0x30061 analog_output   u32 systemsetupid, ioterminalid, u8
                          output, u8 value                           10

Diagnostic settings, 0x30069, sent by command: u32 key, then 28 32-bit words
(the defaults: 0, 0, 60, 120, 150, 60, 59, -60, -65, -70, -69, 60, 300, 150,
300, 210, 600, 140, 300, 280, 600000, 550000, 10, -65, 0, 0, 0, 0).
"""

import struct

import core
import setup_records as sr
from setup_records import NONE, OPEN, Field, Kind, reserved

DIAGNOSTIC_SETTINGS = 0x30069
DIAGNOSTIC_DEFAULTS = (0, 0, 60, 120, 150, 60, 59, -60, -65, -70, -69, 60, 300, 150, 300, 210, 600, 140, 300, 280,
                       600000, 550000, 10, -65, 0, 0, 0, 0)
assert len(DIAGNOSTIC_DEFAULTS) == 28


def _ids(key="I"):
    return [Field("id", 0, key, 1), Field("systemsetupid", 8 if key == "q" else 4, "I", 1)]


DECODER_TAIL = (
    ("databaseid", "I", 0), ("utcbegintime", "q", OPEN), ("utcendtime", "q", OPEN), ("gateway", "I", 0),
    ("dnsserver", "I", 0), ("extra0", "I", 0), ("extra1", "I", 0), ("extra2", "I", 0), ("extra3", "I", 0),
    ("rtcoffset", "q", OPEN), ("rtcuseroffset", "q", 0), ("receivertype0", "B", 0), ("receivertype1", "B", 0),
    ("receivertype2", "B", 0), ("receivertype3", "B", 0), ("extra64_0", "q", 0), ("extra64_1", "q", 0),
    ("extra64_2", "q", 0), ("extra64_3", "q", 0))

KINDS = {
    "decoder": Kind("decoder", 0x30012, 128, _ids("q") + [
        Field("loopid", 12, "I", NONE), Field("ioterminalid", 16, "I", NONE), Field("type", 20, "I"),
        Field("version", 24, "I"), Field("connectionip", 28, "I"), Field("ipaddress", 32, "I"),
        Field("networkmask", 36, "I"), Field("ntpserver", 40, "I"), Field("flags", 44, "I"),
        Field("latitude", 48, "i"), Field("longitude", 52, "i"), Field("squelch", 56, "H"),
        Field("gatetime", 58, "H", 240), Field("connectionport", 60, "H"), Field("toggle1period", 62, "H", 500),
        Field("toggle2period", 64, "H", 500)] + [Field("input%dholdoff" % i, 66 + 2 * i, "H", 40) for i in range(8)] + [
        Field("startofsecond", 82, "B"), Field("syncmethod", 83, "B", 1)] + [
        Field("io%dflags" % i, 84 + i, "B") for i in range(8)] + [
        Field("bits92", 92, "B"), Field("name", 93, ("text", 32), ""), Field("nibbles125", 125, "B"),
        Field("nibbles126", 126, "B"), reserved(127, 1)],
        key="q", tail=DECODER_TAIL, userdata=False, editable=False),
    "ioterminal": Kind("ioterminal", 0x30022, 112, _ids() + [
        Field("order", 8, "I", NONE), Field("flags", 12, "I", 4), Field("statusflags", 16, "I"), Field("xpos", 20, "I"),
        Field("ypos", 24, "I"), Field("latitude", 28, "i"), Field("longitude", 32, "i"), Field("syncmethod", 36, "B", 1),
        Field("name", 37, ("text", 16), ""), Field("description", 53, ("text", 56), ""), reserved(109, 3)]),
    "loop": Kind("loop", 0x30026, 120, _ids() + [
        Field("twowayid", 8, "I"), Field("order", 12, "I", NONE), Field("flags", 16, "I", 8),
        Field("statusflags", 20, "I"), Field("xpos", 24, "I"), Field("ypos", 28, "I"), Field("latitude0", 32, "i"),
        Field("latitude1", 36, "i"), Field("longitude0", 40, "i"), Field("longitude1", 44, "i"),
        Field("syncmethod", 48, "B", 1), Field("name", 49, ("text", 16), ""), Field("description", 65, ("text", 52), ""),
        reserved(117, 3)]),
    "transponder": Kind("transponder", 0x30042, 40, _ids() + [
        Field("shortid", 8, "I", NONE), Field("groupid", 12, "I", NONE), Field("flags", 16, "I"),
        Field("lastactivitydate", 20, "I", NONE), Field("label", 24, ("text", 16), "")],
        defaults={"label": lambda o: "%u" % (int(o["id"]) & NONE)}),
    "transpondergroup": Kind("transpondergroup", 0x3003E, 80, _ids() + [
        Field("flags", 8, "I"), Field("name", 12, ("text", 16), ""), Field("description", 28, ("text", 48), ""),
        Field("reserved76", 76, "I")]),
}

# Decoder commands: id -> (name, fields (name, struct code)).
COMMANDS = {
    0x3004E: ("connect", (("systemsetupid", "I"), ("loopid", "I"), ("ioterminalid", "I"), ("ip", "4s"),
                          ("port", "H"))),
    0x3004F: ("decoder_request", (("systemsetupid", "I"), ("decoderid", "q"))),
    0x30050: ("disconnect", (("systemsetupid", "I"), ("decoderid", "q"))),
    0x30051: ("connect_by_id", (("systemsetupid", "I"), ("decoderid", "q"), ("loopid", "I"), ("ioterminalid", "I"))),
    0x30052: ("decoder_settings", (("systemsetupid", "I"), ("decoderid", "q"), ("b", "B"), ("c", "I"), ("d", "I"),
                                   ("e", "I"), ("f", "I"))),
    0x30053: ("identify", (("systemsetupid", "I"), ("decoderid", "q"), ("value1", "I"), ("value2", "q"))),
    0x30060: ("output_state", (("systemsetupid", "I"), ("ioterminalid", "I"), ("output", "B"), ("state", "B"))),
    0x30061: ("analog_output", (("systemsetupid", "I"), ("ioterminalid", "I"), ("output", "B"), ("value", "B"))),
}
COMMAND_STRUCTS = {i: struct.Struct("<" + "".join(c for _, c in fields)) for i, (_, fields) in COMMANDS.items()}
assert [COMMAND_STRUCTS[i].size for i in sorted(COMMANDS)] == [18, 12, 12, 20, 29, 24, 10, 10]


make, list_body, parse_list = sr.kind_functions(KINDS)


def parse_command(message_id, body):
    """The fields of a decoder command, or its size error."""
    name, fields = COMMANDS[message_id]
    layout = COMMAND_STRUCTS[message_id]
    if len(body) != layout.size:
        return {"command": name, "size": len(body),
                "size_error": "%d bytes, the command has %d" % (len(body), layout.size)}
    out = {"command": name, "size": len(body)}
    for (field, _), value in zip(fields, layout.unpack(body)):
        if field == "ip":
            out["ip"], out["ip_text"] = struct.unpack("<I", value)[0], sr.ip_text(struct.unpack("<I", value)[0])
        else:
            out[field] = value
    return out


def command_body(message_id, **values):
    """A decoder command's body as the library should send it (for tests)."""
    _, fields = COMMANDS[message_id]
    packed = []
    for field, _ in fields:
        v = values.get(field, 0)
        packed.append(struct.pack("<I", sr.ip_word(v)) if field == "ip" else int(v))
    return COMMAND_STRUCTS[message_id].pack(*packed)


def diagnostic_settings_body(words=(), key=0, lie=None):
    """u32 key, then the 28 words: those given, the defaults after them
    (signed or unsigned, written as their low 32 bits)."""
    words = list(words)
    if len(words) > 28:
        raise ValueError("the diagnostic settings have 28 words, not %d" % len(words))
    words += DIAGNOSTIC_DEFAULTS[len(words):]
    return sr.apply_lie(struct.pack("<29I", key & NONE, *(int(w) & NONE for w in words)), lie or {})


class SetupData(sr.ObjectData):
    """The setup data and the decoder commands of one decoder-manager
    responder, which holds the settings ("dm_setup") and frames."""

    def __init__(self, responder):
        super().__init__(responder, KINDS, "dm_setup", "dm_apply_commits", "dm_next_id", "dm_setup_")

    def decode(self, frame):
        if frame.id in COMMANDS:
            return parse_command(frame.id, frame.body)
        return super().decode(frame)

    def commands(self):
        out = super().commands()
        out["dm_setup_send"] = self.cmd_send
        return out

    def command_keys(self):
        out = super().command_keys()
        out["dm_setup_send"] = core.Keys("conn compress request_id event_data_id address",
                                         list="kind change objects store lie", diagnostic_settings="words key lie")
        return out

    def cmd_send(self, args):
        """{"what": "list" (kind, change, objects, store, lie) |
        "diagnostic_settings" (words, key, lie), "request_id", "event_data_id"
        (default 0), "address", "compress", "conn"}: sends that message
        unasked on each chosen connection."""
        what = args.get("what")
        if what == "list":
            message_id, body = self.list_message(args)
        elif what == "diagnostic_settings":
            try:
                message_id = DIAGNOSTIC_SETTINGS
                body = diagnostic_settings_body(args.get("words", []), int(args.get("key", 0)), args.get("lie"))
            except (TypeError, ValueError, struct.error) as error:
                raise core.CommandError("dm_setup_send: %s" % error)
        else:
            raise core.CommandError("dm_setup_send: unknown message %r" % what)
        return self.send(args, message_id, body)
