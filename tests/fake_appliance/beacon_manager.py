"""Service 41, the beacon manager, as the appliance speaks it: written from
the wire tables alone, independently of the library's C++ objects. The
announcement and the system-setup subscription (0x290004) are those of
manager.py. Kinds and base ids: config 0x290006 (editable: commits
0x290007-09 applied and answered), status 0x29000A and trigger 0x29000E
(subscribed per event data: answered with every stored object of the kind
and setup under the request's event-data id; lists by command go to every
event data subscribed to the kind; triggers have no update list, 0x290010,
but the fake sends one when told). Besides:

  0x290012 log request   u32 system-setup id, u32 trigger id: answered with
                         the log list of the stored logs of that trigger
  0x290013 (from the library, empty)  cancel the beacon download: recorded
  0x290014 manual download  u32 first, i64 second: recorded

A list entry: u32 system-setup id, u32 id, the record. A log entry: u32
system-setup id, u32 trigger id, u32 log id, the 64-byte log record, u32
sample count, then the 8-byte samples. Logs go out as 0x290012 (the logs
of a requested trigger) or 0x290013 (new logs).

Records (little-endian; u32 unless said):
  config 48      0 id, 4 systemsetupid, 8 loopid, 12 ioterminalid, 16 type,
                 20 transponderid, 24 transpondershortid, 28 resolution,
                 32 timeout, 36 offset, 40 duration, 44 u8 input, 45 padding[3]
  status 72      0 i64 createdtime, 8 i64 queuedtime, 16 i64 senttime,
                 24 i64 acknowledgedtime, 32 id, 36 transponderid,
                 40 transpondershortid, 44 systemsetupid, 48 loopid,
                 52 reserved, 56 triggerid, 60 u8 status, 61 u8 requestnr,
                 62 u8 beaconcount, 63 u8 beaconindex, 64 u8 packetcount,
                 65 u8 packetindex, 66 padding[6]
  trigger 56     0 i64 utctime, 8 i64 timeofday, 16 id, 20 sourceid,
                 24 systemsetupid, 28 loopid, 32 ioterminalid, 36 transponderid,
                 40 transpondershortid, 44 type, 48 u8 input, 49 padding[7]
  log 64         0 i64 utcbegintime, 8 i64 utcendtime, 16 i64 begintimeofday,
                 24 i64 endtimeofday, 32 id, 36 beaconid, 40 systemsetupid,
                 44 triggerid, 48 transponderid, 52 transpondershortid,
                 56 resolution, 60 padding[4]
  sample 8       0 utcoffset, 4 u8 rssi, 5 padding[3]
"""

import manager
from manager import NONE, OPEN, Kind, Kinds, Layout, Records, raw
import wire

LOGS = 0x290012
NEW_LOGS = 0x290013
CANCEL = 0x290013
MANUAL = 0x290014

SAMPLE = Layout("sample", 8, (("utcoffset", 0, "I", NONE), ("rssi", 4, "B", 0), ("padding", 5, raw(3), "000000")))

KINDS = Kinds(
    Kind("config", Layout("config", 48, (
        ("id", 0, "I", 1), ("systemsetupid", 4, "I", 1), ("loopid", 8, "I", NONE), ("ioterminalid", 12, "I", NONE),
        ("type", 16, "I", 255), ("transponderid", 20, "I", NONE), ("transpondershortid", 24, "I", NONE),
        ("resolution", 28, "I", NONE), ("timeout", 32, "I", NONE), ("offset", 36, "I", NONE),
        ("duration", 40, "I", NONE), ("input", 44, "B", 255), ("padding", 45, raw(3), "000000"))), 0x290006),
    Kind("status", Layout("status", 72, (
        ("createdtime", 0, "q", OPEN), ("queuedtime", 8, "q", OPEN), ("senttime", 16, "q", OPEN),
        ("acknowledgedtime", 24, "q", OPEN), ("id", 32, "I", 1), ("transponderid", 36, "I", NONE),
        ("transpondershortid", 40, "I", NONE), ("systemsetupid", 44, "I", 1), ("loopid", 48, "I", NONE),
        ("reserved", 52, "I", 0), ("triggerid", 56, "I", NONE), ("status", 60, "B", 0), ("requestnr", 61, "B", 255),
        ("beaconcount", 62, "B", 255), ("beaconindex", 63, "B", 255), ("packetcount", 64, "B", 255),
        ("packetindex", 65, "B", 255), ("padding", 66, raw(6), "00" * 6))), 0x29000A),
    Kind("trigger", Layout("trigger", 56, (
        ("utctime", 0, "q", OPEN), ("timeofday", 8, "q", OPEN), ("id", 16, "I", 1), ("sourceid", 20, "I", NONE),
        ("systemsetupid", 24, "I", 1), ("loopid", 28, "I", NONE), ("ioterminalid", 32, "I", NONE),
        ("transponderid", 36, "I", NONE), ("transpondershortid", 40, "I", NONE), ("type", 44, "I", 255),
        ("input", 48, "B", 255), ("padding", 49, raw(7), "00" * 7))), 0x29000E),
    Kind("log", Layout("log", 64, (
        ("utcbegintime", 0, "q", OPEN), ("utcendtime", 8, "q", OPEN), ("begintimeofday", 16, "q", OPEN),
        ("endtimeofday", 24, "q", OPEN), ("id", 32, "I", 1), ("beaconid", 36, "I", 0), ("systemsetupid", 40, "I", 1),
        ("triggerid", 44, "I", NONE), ("transponderid", 48, "I", NONE), ("transpondershortid", 52, "I", NONE),
        ("resolution", 56, "I", 0), ("padding", 60, raw(4), "00000000"))),
        prefix=(("list_systemsetupid", "systemsetupid"), ("list_triggerid", "triggerid"), ("key", "id")),
        tail=(Records("samples", SAMPLE, "sample_count"),), identity=("systemsetupid", "triggerid", "id")),
)


class BeaconManager(manager.ManagerResponder):
    name = "beacon_manager"
    service = wire.SERVICE_BEACON_MANAGER
    prefix = "bm"
    other_messages = {"logs": "logs message count store"}
    own_help = {"answer_log_requests": "answer a log request with the stored logs of its trigger (true)"}
    summary = "service 41: beacon-download configurations, statuses, triggers and logs"
    manager_text = "beacon-manager"
    manager_address = 0x50
    first_id = 3000
    kinds = KINDS
    editable = ("config",)
    event_data_kinds = ("status", "trigger")

    def own_values(self):
        return {"answer_log_requests": True}

    def decode_other(self, conn, frame):
        r = wire.BodyReader(frame.body)
        if frame.id == LOGS:
            return {"systemsetupid": r.u32(), "triggerid": r.u32()}
        if frame.id == CANCEL:
            return {"cancel": True, "extra": r.rest().hex()}
        if frame.id == MANUAL:
            return {"first": r.u32(), "second": r.i64()}
        return None

    def on_other(self, conn, frame):
        if frame.id != LOGS:
            return
        request = self.decode_other(conn, frame)
        self.state(conn)["event_datas"].add(frame.header["event_data_id"])
        if self.setting("answer_log_requests"):
            logs = [x for x in self.setting("objects")["log"]
                    if (x["systemsetupid"], x["triggerid"]) == (request["systemsetupid"], request["triggerid"])]
            conn.send(self.frame(conn, LOGS, KINDS["log"].list_body(logs), frame))

    def unasked_other(self, conn, what, args):
        if what != "logs":
            return super().unasked_other(conn, what, args)
        message = {"new": NEW_LOGS, "requested": LOGS}[args.get("message", "new")]
        kind = KINDS["log"]
        logs = [kind.make(**x) for x in args.get("logs", [])]
        body = kind.list_body(logs, args.get("count"))
        if args.get("store", False):
            self.apply(kind, 1, logs)
        return [(message, body, t) for t in self.targets(conn, args, self.state(conn)["event_datas"])]


def install(appliance):
    appliance.register(BeaconManager(appliance))
