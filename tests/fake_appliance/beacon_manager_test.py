"""Self-test of the fake appliance's beacon-manager responder: its record,
list and log encoders against bytes written out here by hand from the record
tables, then the running program over loopback: configurations per system
setup and their commits, status and trigger lists per event-data id, log
answers echoing their request, logs pushed on command, the download bodies,
and hostile lists.

Run: python3 -m unittest discover -s tests/fake_appliance -p '*_test.py'
"""

import struct
import unittest

from manager_testing import NONE, OPEN, ManagerCase, RecordTables
import beacon_manager as bm

BM_VERSION = 0x01000006


class Encoders(RecordTables, unittest.TestCase):
    KINDS = bm.KINDS
    # kind, record size, field values, (offset, expected bytes) written out by hand.
    RECORDS = [
        ("config", 48, dict(id=2, systemsetupid=3, loopid=4, ioterminalid=5, type=6, transponderid=7,
                            transpondershortid=8, resolution=9, timeout=10, offset=11, duration=12, input=13,
                            padding="a1a2a3"),
         [(0, "020000000300000004000000050000000600000007000000"), (24, "08000000090000000a0000000b0000000c000000"),
          (44, "0da1a2a3")]),
        ("status", 72, dict(createdtime=1, queuedtime=2, senttime=3, acknowledgedtime=-4, id=5, transponderid=6,
                            transpondershortid=7, systemsetupid=8, loopid=9, reserved=10, triggerid=11, status=12,
                            requestnr=13, beaconcount=14, beaconindex=15, packetcount=16, packetindex=17),
         [(0, "01000000000000000200000000000000" "0300000000000000fcffffffffffffff"),
          (32, "05000000060000000700000008000000090000000a0000000b000000"), (60, "0c0d0e0f1011"), (66, "00" * 6)]),
        ("trigger", 56, dict(utctime=1, timeofday=2, id=3, sourceid=4, systemsetupid=5, loopid=6, ioterminalid=7,
                             transponderid=8, transpondershortid=9, type=10, input=11, padding="01020304050607"),
         [(0, "01000000000000000200000000000000"), (16, "030000000400000005000000060000000700000008000000"),
          (40, "090000000a0000000b01020304050607")]),
        ("log", 64, dict(utcbegintime=1, utcendtime=2, begintimeofday=3, endtimeofday=4, id=5, beaconid=6,
                         systemsetupid=7, triggerid=8, transponderid=9, transpondershortid=10, resolution=11),
         [(0, "0100000000000000020000000000000003000000000000000400000000000000"),
          (32, "05000000060000000700000008000000090000000a0000000b00000000000000")]),
    ]
    DEFAULTS = [
        ("config", [(8, "ffffffffffffffffff000000"), (44, "ff000000")]),
        ("status", [(0, "ffffffffffffff7f"), (52, "00000000ffffffff00ffffffffff")]),
        ("trigger", [(20, "ffffffff"), (44, "ff000000ff")]),
        ("log", [(36, "00000000"), (44, "ffffffff"), (56, "00000000")]),
    ]

    def test_list_and_log_entries(self):
        c = bm.KINDS.make("config", id=4, systemsetupid=2)
        self.assertEqual(bm.KINDS["config"].list_body([c]), struct.pack("<III", 1, 2, 4) + bm.KINDS["config"].layout.pack(c))
        log = bm.KINDS.make("log", id=5, systemsetupid=2, triggerid=9, samples=[{"utcoffset": 7, "rssi": 200}, {"rssi": 0}])
        body = bm.KINDS["log"].list_body([log])
        self.assertEqual(body[:16], struct.pack("<IIII", 1, 2, 9, 5))
        self.assertEqual(body[16 + 64:], struct.pack("<I", 2) + bytes.fromhex("07000000c8000000" "ffffffff00000000"))
        (back,) = bm.KINDS["log"].parse_list(body)
        self.assertEqual((back["list_triggerid"], back["key"], [s["rssi"] for s in back["samples"]]), (9, 5, [200, 0]))
        # Knobs: another trigger in the prefix, a sample count past the end.
        lying = bm.KINDS["log"].entry(dict(log, list_triggerid=3, sample_count=1000))
        self.assertEqual((lying[4:8], lying[12 + 64:16 + 64]), (struct.pack("<I", 3), struct.pack("<I", 1000)))
        with self.assertRaises(ValueError):
            bm.KINDS["log"].parse_list(struct.pack("<I", 1) + lying)
        with self.assertRaises(ValueError):
            bm.KINDS["log"].entry(bm.KINDS.make("log", samples=[{"colour": 1}]))


class Responder(ManagerCase):
    MODULE = "beacon_manager"
    SERVICE = 41
    VERSION = BM_VERSION
    ADDRESS = 0x50

    KINDS = bm.KINDS

    def test_configurations_per_setup_and_commits(self):
        self.fake.ok("configure", settings={"bm_objects": {"config": [{"id": 1, "systemsetupid": 1},
                                                                      {"id": 2, "systemsetupid": 2, "loopid": 5}]}})
        self.assertEqual(self.login(), ("beacon-manager", 1, 0))
        self.send(0x290004, struct.pack("<I", 2), request_id=4)
        fields, body = self.read(0x290004)
        self.assertEqual((fields[5], body), (4, struct.pack("<I", 2)))
        self.request(0x290006, setup_id=2)
        self.assertEqual([(c["id"], c["loopid"]) for c in self.list_of("config", self.read(0x290006)[1])], [(2, 5)])
        k = bm.KINDS["config"]
        self.send(0x290007, k.list_body([bm.KINDS.make("config", id=NONE, systemsetupid=2, timeout=30)]), request_id=6)
        fields, body = self.read(0x290007)
        self.assertEqual((fields[5], self.list_of("config", body)[0]["key"]), (6, 3000))
        self.send(0x290008, k.list_body([bm.KINDS.make("config", id=2, systemsetupid=2, padding="010203")]))
        self.assertEqual(self.list_of("config", self.read(0x290008)[1])[0]["padding"], "010203")
        self.send(0x290009, k.list_body([bm.KINDS.make("config", id=1)]))
        self.read(0x290009)
        stored = self.fake.ok("get_config")["settings"]["bm_objects"]["config"]
        self.assertEqual(sorted((c["id"], c["padding"]) for c in stored), [(2, "010203"), (3000, "000000")])

    def test_statuses_and_triggers_per_event_data(self):
        self.fake.ok("configure", settings={"bm_objects": {
            "status": [{"id": 1, "triggerid": 7}, {"id": 2, "systemsetupid": 2}],
            "trigger": [{"id": 7, "utctime": 100}]}})
        self.login()
        self.request(0x29000A, event_data_id=4, request_id=2, start=0)
        fields, body = self.read(0x29000A)
        self.assertEqual((fields[4], fields[5], [s["id"] for s in self.list_of("status", body)]), (4, 2, [1]))
        self.request(0x29000E, event_data_id=5)
        fields, body = self.read(0x29000E)
        self.assertEqual((fields[4], [t["id"] for t in self.list_of("trigger", body)]), (5, [7]))
        self.assertEqual(self.decoded(0x29000A)[0]["from"], 0)
        # Lists by command go to the event datas subscribed to the kind.
        self.assertEqual(self.fake.ok("bm_send", what="list", kind="status", change=2,
                                      objects=[{"id": 1, "status": 3}])["sent"], 1)
        fields, body = self.read(0x29000C)
        self.assertEqual((fields[4], self.list_of("status", body)[0]["status"]), (4, 3))
        self.fake.ok("bm_send", what="list", kind="trigger", change=2, objects=[{"id": 7}])
        self.assertEqual(self.read(0x290010)[0][4], 5)
        # An unsubscribed event data gets nothing more.
        self.request(0x29000A, event_data_id=4, on=0)
        self.sync()
        self.assertEqual(self.fake.ok("bm_send", what="list", kind="status", objects=[])["sent"], 0)

    def test_logs_requested_and_pushed(self):
        logs = [{"id": 1, "triggerid": 7, "samples": [{"rssi": 10}] * 3}, {"id": 2, "triggerid": 7},
                {"id": 3, "triggerid": 8}]
        self.fake.ok("configure", settings={"bm_objects": {"log": logs}})
        self.login()
        self.request(0x290006)  # the comm's configurations, at event data 0
        self.read(0x290006)
        self.send(0x290012, struct.pack("<II", 1, 7), request_id=9, event_data_id=4)
        fields, body = self.read(0x290012)
        answered = self.list_of("log", body)
        self.assertEqual((fields[4], fields[5], [x["id"] for x in answered], len(answered[0]["samples"])),
                         (4, 9, [1, 2], 3))
        self.assertEqual(self.decoded(0x290012), [{"systemsetupid": 1, "triggerid": 7}])
        # Pushed as new logs to the event datas that asked; a list that runs
        # short after a held log.
        self.assertEqual(self.fake.ok("bm_send", what="logs", logs=logs[:2], truncate=5)["sent"], 1)
        fields, body = self.read(0x290013)
        self.assertEqual(fields[4], 4)
        whole = bm.KINDS["log"].list_body([bm.KINDS.make("log", **x) for x in logs[:2]])
        self.assertEqual(body, whole[:-5])
        self.fake.ok("bm_send", what="logs", message="requested", logs=[], count=2, event_data_id=6)
        fields, body = self.read(0x290012)
        self.assertEqual((fields[4], body), (6, struct.pack("<I", 2)))

    def test_download_bodies_are_recorded(self):
        self.login()
        self.send(0x290013)
        self.send(0x290014, struct.pack("<Iq", 5, -6))
        self.assertEqual(self.decoded(0x290013), [{"cancel": True, "extra": ""}])
        self.assertEqual(self.decoded(0x290014), [{"first": 5, "second": -6}])

    def test_hostile_list_count(self):
        self.login()
        self.fake.ok("bm_send", what="list", kind="trigger", objects=[{"id": 1}], count=0x10000000, event_data_id=3)
        fields, body = self.read(0x29000E)
        self.assertEqual((fields[4], len(body), struct.unpack_from("<I", body)[0]), (3, 4 + 64, 0x10000000))


if __name__ == "__main__":
    unittest.main()
