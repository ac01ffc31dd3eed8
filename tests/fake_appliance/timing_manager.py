"""Service 20, the timing manager, as the appliance speaks it: written from
the wire tables alone, independently of the library's C++ objects. The
announcement, the system-setup subscription (0x140004), list subscriptions
and commits of every kind are those of manager.py; besides, 0x14001E (run
start) and 0x14001F (run stop), u32 systemsetupid and u32 run id, are
recorded and not answered.

Kinds and base ids B: event 0x140006, run_group 0x14000A, run_range
0x14000E, run 0x140012, competitor_group 0x140016, competitor 0x14001A,
timing_configuration 0x140100.

A list entry: u32 system-setup id, u32 key (the id; a timing
configuration's track-solution id), the record, then u32 databaseid and,
but for run ranges, i64 utcbegintime, i64 utcendtime and the user data as a
parameter set (u32 n, n x (string key, string value); u32 m, m x (string
key, u32 length, bytes)); a timing configuration adds u32 count and the
lap-counter loop ids, u32 count and the pit sequence ids.

Records (little-endian, texts zero-terminated inside their field):
  event 144                 0 i64 utcbegindate, 8 i64 utcenddate, 16 id,
                            20 systemsetupid, 24 flags, 28 name[32],
                            60 shortname[16], 76 description[64], 140 reserved[4]
  run_group 136             0 id, 4 flags, 8 systemsetupid, 12 eventid,
                            16 competitorgroupid, 20 name[32], 52 shortname[16],
                            68 description[64], 132 reserved[4]
  run_range 32              0 i64 utcbegintime, 8 i64 utcendtime, 16 id,
                            20 systemsetupid, 24 runid, 28 reserved[4]
  run 152                   0 i64 utctime, 8 id, 12 systemsetupid, 16 rungroupid,
                            20 tracksolutionid, 24 flags, 28 competitorgroupid,
                            32 u8 type, 33 name[32], 65 shortname[16],
                            81 description[64], 145 reserved[7]
  competitor_group 96       0 id, 4 systemsetupid, 8 flags, 12 name[32],
                            44 description[48], 92 reserved[4]
  competitor 160            0 id, 4 systemsetupid, 8 competitorgroupid,
                            12 transponderid, 16 flags, 20 number[8],
                            28 registration[32], 60 firstname[32], 92 lastname[32],
                            124 classname[32], 156 reserved[4]
  timing_configuration 16   0 systemsetupid, 4 tracksolutionid, 8 flags,
                            12 u16 sessiontimeout, 14 u16 sessionholdoff
"""

import struct

import appliance_manager
import manager
from manager import NONE, OPEN, Kind, Kinds, Layout, Numbers, UserData, IdSet, raw, text
import wire

RUN_START = 0x14001E
RUN_STOP = 0x14001F


def _kind(name, base, size, fields, key="id", tail=None):
    tail = tail or (Numbers(("databaseid", "I", 0), ("utcbegintime", "q", OPEN), ("utcendtime", "q", OPEN)),
                    UserData())
    return Kind(name, Layout(name, size, fields), base, key=key, tail=tail)


KINDS = Kinds(
    _kind("event", 0x140006, 144, (
        ("utcbegindate", 0, "q", 0), ("utcenddate", 8, "q", 0), ("id", 16, "I", 1), ("systemsetupid", 20, "I", 1),
        ("flags", 24, "I", 0), ("name", 28, text(32), ""), ("shortname", 60, text(16), ""),
        ("description", 76, text(64), ""), ("reserved", 140, raw(4), "00000000"))),
    _kind("run_group", 0x14000A, 136, (
        ("id", 0, "I", 1), ("flags", 4, "I", 0), ("systemsetupid", 8, "I", 1), ("eventid", 12, "I", NONE),
        ("competitorgroupid", 16, "I", NONE), ("name", 20, text(32), ""), ("shortname", 52, text(16), ""),
        ("description", 68, text(64), ""), ("reserved", 132, raw(4), "00000000"))),
    _kind("run_range", 0x14000E, 32, (
        ("utcbegintime", 0, "q", OPEN), ("utcendtime", 8, "q", OPEN), ("id", 16, "I", 1),
        ("systemsetupid", 20, "I", 1), ("runid", 24, "I", NONE), ("reserved", 28, raw(4), "00000000")),
        tail=(Numbers(("databaseid", "I", 0)),)),
    _kind("run", 0x140012, 152, (
        ("utctime", 0, "q", 0), ("id", 8, "I", 1), ("systemsetupid", 12, "I", 1), ("rungroupid", 16, "I", NONE),
        ("tracksolutionid", 20, "I", 0), ("flags", 24, "I", 0), ("competitorgroupid", 28, "I", NONE),
        ("type", 32, "B", 0), ("name", 33, text(32), ""), ("shortname", 65, text(16), ""),
        ("description", 81, text(64), ""), ("reserved", 145, raw(7), "00" * 7))),
    _kind("competitor_group", 0x140016, 96, (
        ("id", 0, "I", 1), ("systemsetupid", 4, "I", 1), ("flags", 8, "I", 0), ("name", 12, text(32), ""),
        ("description", 44, text(48), ""), ("reserved", 92, raw(4), "00000000"))),
    _kind("competitor", 0x14001A, 160, (
        ("id", 0, "I", 1), ("systemsetupid", 4, "I", 1), ("competitorgroupid", 8, "I", NONE),
        ("transponderid", 12, "I", NONE), ("flags", 16, "I", 0), ("number", 20, text(8), ""),
        ("registration", 28, text(32), ""), ("firstname", 60, text(32), ""), ("lastname", 92, text(32), ""),
        ("classname", 124, text(32), ""), ("reserved", 156, raw(4), "00000000"))),
    _kind("timing_configuration", 0x140100, 16, (
        ("systemsetupid", 0, "I", 1), ("tracksolutionid", 4, "I", 1), ("flags", 8, "I", 3),
        ("sessiontimeout", 12, "H", 300), ("sessionholdoff", 14, "H", 120)), key="tracksolutionid",
        tail=(Numbers(("databaseid", "I", NONE), ("utcbegintime", "q", OPEN), ("utcendtime", "q", OPEN)),
              UserData(), IdSet("lapcounterloopids"), IdSet("pitsequenceids"))),
)

HOSTILE_CASES = ("idset_count", "cut_userdata", "unterminated")


class TimingManager(manager.ManagerResponder):
    name = "timing_manager"
    service = wire.SERVICE_TIMING_MANAGER
    prefix = "ti"
    other_messages = {"hostile": "case kind objects claimed change"}
    summary = "service 20: events, run groups, run ranges, runs, competitors, timing configurations"
    manager_text = "timing-manager"
    manager_address = 0x40
    first_id = 2000
    kinds = KINDS
    editable = tuple(KINDS)

    def decode_other(self, conn, frame):
        if frame.id in (RUN_START, RUN_STOP):
            r = wire.BodyReader(frame.body)
            out = {"systemsetupid": r.u32(), "id": r.u32()}
            if r.remaining():
                out["extra"] = r.rest().hex()
            return out
        return None

    def unasked_other(self, conn, what, args):
        if what != "hostile":
            return super().unasked_other(conn, what, args)
        case = args["case"]
        if case not in HOSTILE_CASES:
            raise ValueError("case is one of %s" % ", ".join(HOSTILE_CASES))
        name = "timing_configuration" if case == "idset_count" else args.get("kind", "event")
        kind = KINDS[name]
        items = [kind.make(**o) for o in args.get("objects", [{}])]
        if case == "idset_count":
            # More lap-counter ids claimed than the bytes left hold.
            for item in items:
                item.setdefault("lapcounterloopids_count", int(args.get("claimed", 0x40000000)))
            body = kind.list_body(items)
        elif case == "cut_userdata":
            # The body ends inside the last text value of the first
            # object's user data: its last two bytes and all after are cut.
            item = items[0]
            if not item["userdata"]:
                item["userdata"] = {"note": "cut"}
            entry = kind.entry(item, upto="userdata")
            binary = {k: bytes.fromhex(v) for k, v in item["userdata_binary"].items()}
            after = len(appliance_manager.parameters_body({}, binary)) - 4 + 2
            body = struct.pack("<I", 1) + entry[:len(entry) - after]
        else:
            # Every text field full, no zero byte.
            if not kind.layout.texts:
                raise ValueError("a %s has no text field" % name)
            for item in items:
                item.update({field: {"hex": "41" * size} for field, size in kind.layout.texts.items()})
            body = kind.list_body(items)
        return [(kind.base + int(args.get("change", 0)), body, t) for t in self.targets(conn, args, [0])]


def install(appliance):
    appliance.register(TimingManager(appliance))
