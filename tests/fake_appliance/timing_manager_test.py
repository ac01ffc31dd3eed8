"""Self-test of the fake appliance's timing-manager responder: its record,
list and commit encoders against bytes written out here by hand from the
record tables, then the running program over loopback: announce, the
system-setup reply (echoed, with another id, held back), list subscriptions
per kind and setup, commits, run start and stop, hostile bodies and the
messages sent on command.

Run: python3 -m unittest discover -s tests/fake_appliance -p '*_test.py'
"""

import struct
import unittest

from manager_testing import NONE, OPEN, ManagerCase, RecordTables
import manager
import timing_manager as tm

TI_VERSION = 0x01000002


class Encoders(RecordTables, unittest.TestCase):
    KINDS = tm.KINDS
    # kind, record size, field values, (offset, expected bytes) written out by hand.
    RECORDS = [
        ("event", 144, dict(utcbegindate=-2, utcenddate=5, id=0x01020304, systemsetupid=7, flags=0x11, name="N",
                            shortname="S", description="D", reserved="a1a2a3a4"),
         [(0, "feffffffffffffff"), (8, "0500000000000000"), (16, "04030201"), (20, "07000000"), (24, "11000000"),
          (28, "4e00"), (60, "5300"), (76, "4400"), (140, "a1a2a3a4")]),
        ("run_group", 136, dict(id=2, flags=3, systemsetupid=4, eventid=5, competitorgroupid=6, name="N",
                                shortname="S", description="D"),
         [(0, "02000000030000000400000005000000" "06000000"), (20, "4e00"), (52, "5300"), (68, "4400"),
          (132, "00000000")]),
        ("run_range", 32, dict(utcbegintime=100, utcendtime=200, id=3, systemsetupid=4, runid=5, reserved="01020304"),
         [(0, "6400000000000000c800000000000000"), (16, "03000000040000000500000001020304")]),
        ("run", 152, dict(utctime=-1, id=2, systemsetupid=3, rungroupid=4, tracksolutionid=5, flags=6,
                          competitorgroupid=7, type=200, name="N", shortname="S", description="D",
                          reserved="01020304050607"),
         [(0, "ffffffffffffffff"), (8, "0200000003000000040000000500000006000000" "07000000" "c8"), (33, "4e00"),
          (65, "5300"), (81, "4400"), (145, "01020304050607")]),
        ("competitor_group", 96, dict(id=2, systemsetupid=3, flags=4, name="N", description="D"),
         [(0, "020000000300000004000000"), (12, "4e00"), (44, "4400"), (92, "00000000")]),
        ("competitor", 160, dict(id=2, systemsetupid=3, competitorgroupid=4, transponderid=5, flags=6, number="7",
                                 registration="R", firstname="F", lastname="L", classname="C"),
         [(0, "0200000003000000040000000500000006000000"), (20, "3700"), (28, "5200"), (60, "4600"), (92, "4c00"),
          (124, "4300"), (156, "00000000")]),
        ("timing_configuration", 16, dict(systemsetupid=2, tracksolutionid=3, flags=0xF8, sessiontimeout=60,
                                          sessionholdoff=0x1234),
         [(0, "0200000003000000f80000003c003412")]),
    ]
    # Defaults of a new object of each kind, as the constructors give them.
    DEFAULTS = [
        ("run_group", [(12, "ffffffffffffffff")]),
        ("run_range", [(0, "ffffffffffffff7fffffffffffffff7f"), (24, "ffffffff")]),
        ("run", [(16, "ffffffff"), (28, "ffffffff00")]),
        ("competitor", [(8, "ffffffffffffffff")]),
        ("timing_configuration", [(8, "030000002c017800")]),
    ]

    def test_list_entries(self):
        e = tm.KINDS.make("event", id=9, systemsetupid=2, databaseid=5, utcbegintime=6, utcendtime=7,
                    userdata={"b": "2", "a": "1"}, userdata_binary={"z": "ff"})
        body = tm.KINDS["event"].list_body([e])
        expected = (struct.pack("<III", 1, 2, 9) + tm.KINDS["event"].layout.pack(e) + struct.pack("<Iqq", 5, 6, 7)
                    + bytes.fromhex("02000000" "0100000061" "0100000031" "0100000062" "0100000032"
                                    "01000000" "010000007a" "01000000ff"))
        self.assertEqual(body, expected)
        (back,) = tm.KINDS["event"].parse_list(body)
        self.assertEqual((back["key"], back["list_systemsetupid"], back["userdata"], back["userdata_binary"]),
                         (9, 2, {"a": "1", "b": "2"}, {"z": "ff"}))
        # A run range carries its database id alone: 44 bytes.
        self.assertEqual(len(tm.KINDS["run_range"].entry(tm.KINDS.make("run_range", databaseid=3))), 44)
        self.assertEqual(tm.KINDS["run_range"].entry(tm.KINDS.make("run_range", databaseid=3))[-4:], b"\x03\0\0\0")
        # A timing configuration is keyed by its track solution; its id sets follow the user data as given.
        c = tm.KINDS.make("timing_configuration", systemsetupid=4, tracksolutionid=8, lapcounterloopids=[7, 3, 7])
        entry = tm.KINDS["timing_configuration"].entry(c)
        self.assertEqual(entry[:8], struct.pack("<II", 4, 8))
        self.assertEqual(entry[24:44], struct.pack("<Iqq", NONE, OPEN, OPEN))
        self.assertEqual(entry[44:], bytes(8) + struct.pack("<IIII", 3, 7, 3, 7) + bytes(4))

    def test_knobs_write_what_they_are_told(self):
        k = tm.KINDS["timing_configuration"]
        c = tm.KINDS.make("timing_configuration", tracksolutionid=8, key=9, list_systemsetupid=5, pitsequenceids=[1],
                    pitsequenceids_count=1000)
        entry = k.entry(c)
        self.assertEqual((entry[:8], entry[-8:]), (struct.pack("<II", 5, 9), struct.pack("<II", 1000, 1)))
        self.assertNotIn("pitsequenceids_count", k.clean(c))
        self.assertEqual(k.list_body([], count=3), struct.pack("<I", 3))
        e = tm.KINDS.make("event", name={"hex": "41" * 32})
        self.assertEqual(tm.KINDS["event"].layout.pack(e)[28:60], b"A" * 32)
        with self.assertRaises(ValueError):
            tm.KINDS.make("event", colour=1)
        for bad in (dict(name="x" * 32), dict(reserved="0000000000")):
            with self.assertRaises(ValueError):
                tm.KINDS["event"].layout.pack(tm.KINDS.make("event", **bad))

    def test_a_table_with_a_gap_is_refused(self):
        with self.assertRaises(AssertionError):
            manager.Layout("bad", 8, (("a", 0, "I", 0), ("b", 5, "B", 0)))


class Responder(ManagerCase):
    MODULE = "timing_manager"
    SERVICE = 20
    VERSION = TI_VERSION
    ADDRESS = 0x40

    KINDS = tm.KINDS

    def test_announce_and_connect_request(self):
        self.assertEqual(self.login(), ("timing-manager", 1, 0))
        self.send(0x140001, request_id=3)
        fields, _ = self.read(0x140001)
        self.assertEqual(fields[5], 3)
        self.fake.ok("ti_send", what="announce", address=0x41)
        fields, _ = self.read(0x140001)
        self.assertEqual(fields[9], 0x41)
        for what, message_id in (("disconnected", 0x140002), ("address_changed", 0x140003)):
            self.fake.ok("ti_send", what=what, address=0x42)
            fields, body = self.read(message_id)
            self.assertEqual((fields[9], body), (0x42, b""))
        self.assertFalse(self.fake.call("ti_send", what="nonsense")["ok"])

    def test_system_setup_replies(self):
        self.login()
        self.send(0x140004, struct.pack("<I", 2), request_id=5)
        fields, body = self.read(0x140004)
        self.assertEqual((fields[5], body), (5, struct.pack("<I", 2)))
        self.assertEqual(self.decoded(0x140004), [{"systemsetupid": 2}])
        # Answered with another id.
        self.fake.ok("configure", settings={"ti_subscribe_reply_id": 7})
        self.send(0x140004, struct.pack("<I", 3))
        self.assertEqual(self.read(0x140004)[1], struct.pack("<I", 7))
        # Held back until released, then answered with the request's id.
        self.fake.ok("configure", settings={"ti_subscribe_reply_id": None, "ti_hold_subscribe": True})
        self.send(0x140004, struct.pack("<I", 4), request_id=8)
        self.send(0x140006, struct.pack("<IqqIB", 4, OPEN, OPEN, NONE, 1))
        self.assertEqual(self.list_of("event", self.read(0x140006)[1]), [])  # the reply is not in between
        self.assertEqual(self.fake.ok("ti_send", what="release")["sent"], 1)
        fields, body = self.read(0x140004)
        self.assertEqual((fields[5], body), (8, struct.pack("<I", 4)))
        self.fake.ok("ti_send", what="subscribed", systemsetupid=9)
        self.assertEqual(self.read(0x140004)[1], struct.pack("<I", 9))

    def test_lists_per_kind_and_setup(self):
        objects = {kind: [{tm.KINDS[kind].key: 11, "systemsetupid": 1}, {tm.KINDS[kind].key: 12, "systemsetupid": 2}]
                   for kind in tm.KINDS}
        objects["competitor"][1].update(lastname="Lauda", userdata={"club": "x"})
        self.fake.ok("configure", settings={"ti_objects": objects})
        self.login()
        for kind, k in tm.KINDS.items():
            with self.subTest(kind=kind):
                self.request(k.base, setup_id=2)
                fields, body = self.read(k.base)
                (item,) = self.list_of(kind, body)
                self.assertEqual((item["key"], item[k.key], item["list_systemsetupid"]), (12, 12, 2))
        decoded = self.decoded(0x14001A)[0]
        self.assertEqual(decoded, {"kind": "competitor", "systemsetupid": 2, "from": OPEN, "to": OPEN,
                                   "option": NONE, "on": 1})
        self.request(0x14001A, setup_id=2)
        (competitor,) = self.list_of("competitor", self.read(0x14001A)[1])
        self.assertEqual((competitor["lastname"], competitor["userdata"]), ("Lauda", {"club": "x"}))

    def test_commits_are_applied_and_answered(self):
        self.fake.ok("configure", settings={"ti_objects": {"event": [{"id": 1, "name": "Heat"}]}})
        self.login()
        k = tm.KINDS["event"]
        self.send(0x140007, k.list_body([tm.KINDS.make("event", id=NONE, name="Final", userdata={"a": "b"})]), request_id=3)
        fields, body = self.read(0x140007)
        (inserted,) = k.parse_list(body)
        self.assertEqual((fields[5], inserted["key"], inserted["id"], inserted["userdata"]), (3, 2000, 2000, {"a": "b"}))
        self.send(0x140008, k.list_body([tm.KINDS.make("event", id=1, name="Heat 1")]))
        self.assertEqual(k.parse_list(self.read(0x140008)[1])[0]["name"], "Heat 1")
        c = tm.KINDS["timing_configuration"]
        self.send(0x140101, c.list_body([tm.KINDS.make("timing_configuration", tracksolutionid=5, pitsequenceids=[2, 1])]))
        (config,) = c.parse_list(self.read(0x140101)[1])
        self.assertEqual((config["key"], config["pitsequenceids"]), (5, [2, 1]))
        self.send(0x140009, k.list_body([tm.KINDS.make("event", id=2000)]))
        self.read(0x140009)
        stored = self.fake.ok("get_config")["settings"]["ti_objects"]
        self.assertEqual([(e["id"], e["name"]) for e in stored["event"]], [(1, "Heat 1")])
        self.assertEqual([x["tracksolutionid"] for x in stored["timing_configuration"]], [5])
        decoded = self.decoded(0x140101)[0]
        self.assertEqual((decoded["kind"], decoded["change"], decoded["objects"][0]["pitsequenceids"]),
                         ("timing_configuration", 1, [2, 1]))

    def test_run_start_and_stop_are_recorded(self):
        self.login()
        self.send(0x14001E, struct.pack("<II", 3, 44))
        self.send(0x14001F, struct.pack("<II", 3, 45) + b"\x01")
        self.assertEqual(self.decoded(0x14001E), [{"systemsetupid": 3, "id": 44}])
        self.assertEqual(self.decoded(0x14001F), [{"systemsetupid": 3, "id": 45, "extra": "01"}])

    def test_hostile_bodies(self):
        self.login()
        self.fake.ok("ti_send", what="hostile", case="idset_count",
                     objects=[{"tracksolutionid": 4, "lapcounterloopids": [1, 2]}])
        fields, body = self.read(0x140100)
        self.assertEqual(fields[4], 0)
        self.assertEqual(body[4 + 8 + 16 + 20 + 8:], struct.pack("<IIII", 0x40000000, 1, 2, 0))
        with self.assertRaises(ValueError):
            self.list_of("timing_configuration", body)
        self.fake.ok("ti_send", what="hostile", case="cut_userdata", kind="competitor",
                     objects=[{"userdata": {"k": "value"}}])
        _, body = self.read(0x14001A)
        whole = tm.KINDS["competitor"].list_body([tm.KINDS.make("competitor", userdata={"k": "value"})])
        self.assertEqual(body, whole[:-6])  # ends inside "value"; the binary count is gone too
        self.fake.ok("ti_send", what="hostile", case="unterminated", kind="run", change=2)
        _, body = self.read(0x140014)
        self.assertEqual(body[4 + 8 + 33:4 + 8 + 145], b"A" * 112)
        self.assertFalse(self.fake.call("ti_send", what="hostile", case="unterminated", kind="run_range")["ok"])
        # Knobs of stored objects go into the answers of subscriptions too.
        self.fake.ok("configure", settings={"ti_objects": {"timing_configuration": [
            {"tracksolutionid": 4, "lapcounterloopids": [1], "lapcounterloopids_count": 9}]}})
        self.request(0x140100)
        self.assertEqual(self.read(0x140100)[1][-12:], struct.pack("<III", 9, 1, 0))

    def test_lists_by_command(self):
        self.login()
        self.fake.ok("ti_send", what="list", kind="run", change=1, objects=[{"id": 5, "name": "Q1"}], request_id=6,
                     count=2, compress=True)
        fields, body = self.read(0x140013)
        self.assertEqual((fields[4], fields[5], struct.unpack_from("<I", body)[0]), (0, 6, 2))
        self.request(0x140012)
        self.assertEqual([r["name"] for r in self.list_of("run", self.read(0x140012)[1])], ["Q1"])
        self.fake.ok("ti_send", what="list", kind="run", change=3, objects=[{"id": 5}], truncate=1)
        self.assertEqual(len(self.read(0x140015)[1]), 4 + 188 - 1)
        self.assertEqual(self.fake.ok("get_config")["settings"]["ti_objects"]["run"], [])


if __name__ == "__main__":
    unittest.main()
