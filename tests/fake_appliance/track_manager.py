"""Service 19, the track manager, as the appliance speaks it: written from
the wire tables alone, independently of the library's C++ objects.

After a successful login it announces itself (0x130001: string text, u32
word; header source address = the manager's address). It then answers:

  0x130004 subscribe     u32 id: the system setup now subscribed
  B        subscriptions a 25-byte request (u32 setup id, i64 from, i64 to,
                         u32 option word, u8 on); when on, the all-data list
                         of the stored objects of that system setup
  B+1..B+3 commits       applied to its own store (ids all ones get new ids)
                         and answered with the inserted, updated or deleted
                         list as stored

Answers echo the request id and event-data id of their request. Lists have
the form of setup_records.py: u32 count, per object u32 system-setup id, u32
id, the record block, u32 databaseid, i64 utcbegintime, i64 utcendtime, the
user data as a parameter set; a segment then u32 bitmask length and the
bytes.

  kind                B         record
  tracksolution       0x130006  184: i64 length, u32 id, systemsetupid,
                                flags (bit 0: the flagged track solution),
                                groupid, char[32] name, char[124]
                                description, 4 reserved
  sequence            0x13000A   96: u32 id, systemsetupid, tracksolutionid,
                                4 reserved, u32 weight, char[16] name,
                                char[56] description, 4 reserved
  sequencesegment     0x13000E   40: u32 id, systemsetupid, tracksolutionid,
                                sequenceid, 4 reserved, u32 segmentid, order,
                                entryloopid, exitloopid, u8 status, 3 reserved
  sector              0x130012   96: u32 id, systemsetupid, tracksolutionid,
                                flags, order, entryloopid, exitloopid,
                                char[16] name, char[48] description, 4
                                reserved
  tracksolutiongroup  0x130016   80: u32 id, systemsetupid, flags, char[16]
                                name, char[48] description, 4 reserved
  segment             0x13001A  104: i64 length, u32 id, systemsetupid,
                                loopid1, loopid2, flags, u16 bitmaskx,
                                bitmasky, bitmaskwidth, bitmaskheight,
                                char[16] name, char[50] description, 2
                                reserved; after the user data u32 n, n bytes
  segmentdiagsettings 0x13001E   40: i64 minimumduration, i64
                                maximumduration, u32 id, systemsetupid,
                                segmentid, transpondergroupid, flags, 4
                                reserved

The bitmask of a segment: rows of bitmaskwidth / 8 bytes, the bit of point
(x, y) in byte y * (bitmaskwidth / 8) + x / 8 under 0x80 >> (x % 8).
"""

import struct

import core
import setup_records as sr
import wire
from setup_records import NONE, Field, Kind, reserved

SERVICE = wire.SERVICE_TRACK_MANAGER
VERSION = wire.SERVICE_VERSIONS[SERVICE]
CONNECTED = 0x130001
DISCONNECTED = 0x130002
ADDRESS_CHANGED = 0x130003
SUBSCRIBE = 0x130004


def _ids(at=0):
    return [Field("id", at, "I", 1), Field("systemsetupid", at + 4, "I", 1)]


def _texts(at, name_size, description_size):
    return [Field("name", at, ("text", name_size), ""),
            Field("description", at + name_size, ("text", description_size), "")]


KINDS = {
    "tracksolution": Kind("tracksolution", 0x130006, 184, [Field("length", 0, "q")] + _ids(8) + [
        Field("flags", 16, "I"), Field("groupid", 20, "I")] + _texts(24, 32, 124) + [reserved(180, 4)]),
    "sequence": Kind("sequence", 0x13000A, 96, _ids() + [
        Field("tracksolutionid", 8, "I"), reserved(12, 4), Field("weight", 16, "I", NONE)] + _texts(20, 16, 56) + [
        reserved(92, 4)]),
    "sequencesegment": Kind("sequencesegment", 0x13000E, 40, _ids() + [
        Field("tracksolutionid", 8, "I"), Field("sequenceid", 12, "I", NONE), reserved(16, 4),
        Field("segmentid", 20, "I", NONE), Field("order", 24, "I"), Field("entryloopid", 28, "I", NONE),
        Field("exitloopid", 32, "I", NONE), Field("status", 36, "B"), reserved(37, 3)]),
    "sector": Kind("sector", 0x130012, 96, _ids() + [
        Field("tracksolutionid", 8, "I"), Field("flags", 12, "I"), Field("order", 16, "I", NONE),
        Field("entryloopid", 20, "I", NONE), Field("exitloopid", 24, "I", NONE)] + _texts(28, 16, 48) + [
        reserved(92, 4)]),
    "tracksolutiongroup": Kind("tracksolutiongroup", 0x130016, 80, _ids() + [
        Field("flags", 8, "I")] + _texts(12, 16, 48) + [reserved(76, 4)]),
    "segment": Kind("segment", 0x13001A, 104, [Field("length", 0, "q")] + _ids(8) + [
        Field("loopid1", 16, "I", NONE), Field("loopid2", 20, "I", NONE), Field("flags", 24, "I"),
        Field("bitmaskx", 28, "H"), Field("bitmasky", 30, "H"), Field("bitmaskwidth", 32, "H"),
        Field("bitmaskheight", 34, "H")] + _texts(36, 16, 50) + [reserved(102, 2)], bitmask=True),
    "segmentdiagsettings": Kind("segmentdiagsettings", 0x13001E, 40, [
        Field("minimumduration", 0, "q"), Field("maximumduration", 8, "q")] + _ids(16) + [
        Field("segmentid", 24, "I"), Field("transpondergroupid", 28, "I"), Field("flags", 32, "I"),
        reserved(36, 4)]),
}


make, list_body, parse_list = sr.kind_functions(KINDS)


def bitmask_bit(segment, x, y):
    """Whether the bitmask of a segment (an object dict) has the point set;
    false outside the rectangle and beyond the bytes it holds."""
    width, height = segment["bitmaskwidth"], segment["bitmaskheight"]
    bits = bytes.fromhex(segment["bitmask"])
    index = y * (width // 8) + x // 8
    if not bits or x >= width or y >= height or index >= len(bits):
        return False
    return bool(bits[index] & (0x80 >> (x % 8)))


def bitmask_hex(width, height, points):
    """The bytes of a bitmask of width (a multiple of 8) and height with the
    given points set, and the spare last row, as hex."""
    bits = bytearray((height + 1) * (width // 8))
    for x, y in points:
        bits[y * (width // 8) + x // 8] |= 0x80 >> (x % 8)
    return bits.hex()


class TrackManager(core.Responder):
    name = "track_manager"
    summary = "service 19: track solutions and their groups, sequences, segments, sectors"
    setting_help = {
        "tm_announce": "send the announcement 0x130001 after each login (true)",
        "tm_text": "the announcement's text",
        "tm_word": "the announcement's u32",
        "tm_address": "the manager's address (the header's source address)",
        "tm_objects": "the stored objects, by kind: tracksolution, sequence, sequencesegment, sector, "
                      "tracksolutiongroup, segment, segmentdiagsettings",
        "tm_answer_subscribe": "answer a system-setup subscription (true)",
        "tm_apply_commits": "commits change the store and are answered (true)",
        "tm_next_id": "the id of the next insert whose id is all ones",
    }
    services = (SERVICE,)

    def __init__(self, appliance):
        super().__init__(appliance)
        self.data = sr.ObjectData(self, KINDS, "tm_objects", "tm_apply_commits", "tm_next_id", "tm_")
        self.values = {
            "tm_announce": True,            # send 0x130001 after each login
            "tm_text": "track-manager",
            "tm_word": 1,
            "tm_address": 0x30,             # the manager's address (header source address)
            "tm_objects": self.data.empty(),  # the stored objects, by kind
            "tm_answer_subscribe": True,    # reply to 0x130004
            "tm_apply_commits": True,       # apply and answer commits
            "tm_next_id": 2000,             # next id for inserts with id all ones
        }

    def settings(self):
        return dict(self.values)

    def configure(self, key, value):
        if key not in self.values:
            return False
        self.values[key] = self.data.objects(value) if key == "tm_objects" else value
        return True

    def commands(self):
        return dict(self.data.commands(), tm_send=self.cmd_send)

    def command_keys(self):
        return dict(self.data.command_keys(), tm_send=core.Keys(
            "conn compress request_id event_data_id address lie", announce="", disconnected="", address_changed="",
            subscribed="systemsetupid", list="kind change objects store"))

    # Frames.

    def frame(self, conn, message_id, body=b"", request=None, **header):
        return sr.manager_frame(conn, message_id, body, self.values["tm_address"], request, **header)

    def announce_body(self):
        return wire.BodyWriter().string(self.values["tm_text"]).u32(int(self.values["tm_word"])).bytes()

    def on_logged_in(self, conn):
        conn.state[self.name] = {"subscribed": None}
        if self.values["tm_announce"]:
            conn.send(self.frame(conn, CONNECTED, self.announce_body()))

    def decode(self, conn, frame):
        if frame.id == SUBSCRIBE:
            return {"systemsetupid": wire.BodyReader(frame.body).u32()}
        return self.data.decode(frame)

    def on_frame(self, conn, frame):
        if frame.id == SUBSCRIBE:
            self.on_subscribe(conn, frame)
            return
        handler = self.data.handler(frame.id)
        if handler:
            handler(conn, frame)

    def on_subscribe(self, conn, frame):
        setup_id = wire.BodyReader(frame.body).u32()
        conn.state.setdefault(self.name, {})["subscribed"] = setup_id
        if self.values["tm_answer_subscribe"]:
            conn.send(self.frame(conn, SUBSCRIBE, struct.pack("<I", setup_id), frame))

    # Commands.

    def cmd_send(self, args):
        """{"what": "announce" | "disconnected" | "address_changed" |
        "subscribed" (systemsetupid) | "list" (kind, change, objects, store,
        lie), "lie" (a "cut" also shortens the other messages),
        "request_id", "event_data_id", "address", "compress", "conn"}: sends
        that message unasked on each chosen connection."""
        what = args.get("what")
        try:
            if what == "list":
                message_id, body = self.data.list_message(args)
            elif what == "announce":
                message_id, body = CONNECTED, sr.apply_lie(self.announce_body(), args.get("lie"))
            elif what in ("disconnected", "address_changed"):
                message_id, body = DISCONNECTED if what == "disconnected" else ADDRESS_CHANGED, b""
            elif what == "subscribed":
                message_id = SUBSCRIBE
                body = sr.apply_lie(struct.pack("<I", int(args["systemsetupid"]) & NONE), args.get("lie"))
            else:
                raise core.CommandError("tm_send: unknown message %r" % what)
        except (TypeError, ValueError, KeyError, struct.error) as error:
            raise core.CommandError("tm_send: %s" % error)
        return self.data.send(args, message_id, body)


def install(appliance):
    appliance.register(TrackManager(appliance))
