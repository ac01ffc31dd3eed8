"""Self-test of the fake appliance's track-manager responder: its record and
list encoders against bytes written out here by hand from the record tables,
the segment bitmask, the lies, then the running program over loopback:
announce after login, the system-setup reply, the seven subscriptions,
commits applied and answered, unasked and lying messages.

Run: python3 -m unittest discover -s tests/fake_appliance -p '*_test.py'
"""

import os
import struct
import sys
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import track_manager as tm  # noqa: E402
import wire  # noqa: E402
from manager_session import ManagerSession  # noqa: E402

NONE = 0xFFFFFFFF
OPEN = (1 << 63) - 1
EMPTY_USERDATA = bytes(8)


def text(value, size):
    return value + bytes(size - len(value))


class Records(unittest.TestCase):
    def test_each_record_by_hand(self):
        cases = {  # kind: (fields, the record written out)
            "sector": ({"id": 9, "systemsetupid": 2, "tracksolutionid": 3, "flags": 1, "order": 4, "entryloopid": 5,
                        "exitloopid": 6, "name": "S1", "description": "first", "reserved92": "01020304"},
                       struct.pack("<7I", 9, 2, 3, 1, 4, 5, 6) + text(b"S1", 16) + text(b"first", 48) + b"\1\2\3\4"),
            "segment": ({"length": -7, "id": 9, "systemsetupid": 2, "loopid1": 3, "loopid2": 4, "flags": 5,
                         "bitmaskx": 10, "bitmasky": 20, "bitmaskwidth": 16, "bitmaskheight": 3, "name": "Seg",
                         "description": "d" * 49},
                        struct.pack("<q5I4H", -7, 9, 2, 3, 4, 5, 10, 20, 16, 3) + text(b"Seg", 16) + b"d" * 49
                        + bytes(3)),
            "segmentdiagsettings": ({"minimumduration": 100, "maximumduration": -1, "id": 9, "systemsetupid": 2,
                                     "segmentid": 3, "transpondergroupid": 4, "flags": 5, "reserved36": "aabbccdd"},
                                    struct.pack("<qq5I", 100, -1, 9, 2, 3, 4, 5) + bytes.fromhex("aabbccdd")),
            "sequence": ({"id": 9, "systemsetupid": 2, "tracksolutionid": 3, "weight": 4, "name": "Q",
                          "description": "long"},
                         struct.pack("<3I", 9, 2, 3) + bytes(4) + struct.pack("<I", 4) + text(b"Q", 16)
                         + text(b"long", 56) + bytes(4)),
            "sequencesegment": ({"id": 9, "systemsetupid": 2, "tracksolutionid": 3, "sequenceid": 4, "segmentid": 5,
                                 "order": 6, "entryloopid": 7, "exitloopid": 8, "status": 200},
                                struct.pack("<4I", 9, 2, 3, 4) + bytes(4) + struct.pack("<4IB", 5, 6, 7, 8, 200)
                                + bytes(3)),
            "tracksolution": ({"length": 1 << 40, "id": 9, "systemsetupid": 2, "flags": 3, "groupid": 4,
                               "name": "n" * 31, "description": "e" * 123},
                              struct.pack("<q4I", 1 << 40, 9, 2, 3, 4) + b"n" * 31 + b"\0" + b"e" * 123 + bytes(5)),
            "tracksolutiongroup": ({"id": 9, "systemsetupid": 2, "flags": 3, "name": "G", "description": "grp"},
                                   struct.pack("<3I", 9, 2, 3) + text(b"G", 16) + text(b"grp", 48) + bytes(4)),
        }
        sizes = {"sector": 96, "segment": 104, "segmentdiagsettings": 40, "sequence": 96, "sequencesegment": 40,
                 "tracksolution": 184, "tracksolutiongroup": 80}
        for kind, (fields, expected) in cases.items():
            with self.subTest(kind=kind):
                obj = tm.make(kind, **fields)
                record = tm.KINDS[kind].record_bytes(obj)
                self.assertEqual(len(record), sizes[kind])
                self.assertEqual(record, expected)
                (back,) = tm.parse_list(kind, tm.list_body(kind, [obj]))
                self.assertEqual({k: back[k] for k in fields}, fields)

    def test_defaults_are_the_tables(self):
        cases = {
            "sector": struct.pack("<7I", 5, 1, 0, 0, NONE, NONE, NONE) + bytes(68),
            "segment": struct.pack("<q4I", 0, 5, 1, NONE, NONE) + bytes(80),
            "segmentdiagsettings": bytes(16) + struct.pack("<II", 5, 1) + bytes(16),
            "sequence": struct.pack("<4I", 5, 1, 0, 0) + struct.pack("<I", NONE) + bytes(76),
            "sequencesegment": struct.pack("<9I", 5, 1, 0, NONE, 0, NONE, 0, NONE, NONE) + bytes(4),
            "tracksolution": struct.pack("<q", 0) + struct.pack("<II", 5, 1) + bytes(168),
            "tracksolutiongroup": struct.pack("<II", 5, 1) + bytes(72),
        }
        for kind, expected in cases.items():
            with self.subTest(kind=kind):
                self.assertEqual(tm.KINDS[kind].record_bytes(tm.make(kind, id=5)), expected)

    def test_entries_with_the_common_tail(self):
        # The segment diagnostic settings' table: 0 setup id, 4 id, 8 the
        # record, 48 databaseid, 52 and 60 the times, 68 the user data.
        d = tm.make("segmentdiagsettings", id=3, systemsetupid=2, databaseid=0x11, utcbegintime=100, utcendtime=200,
                    userdata={"a": "b"})
        entry = tm.KINDS["segmentdiagsettings"].entry(d)
        self.assertEqual(entry[:8], struct.pack("<II", 2, 3))
        self.assertEqual(entry[24:32], struct.pack("<II", 3, 2))
        self.assertEqual(entry[48:68], struct.pack("<Iqq", 0x11, 100, 200))
        self.assertEqual(entry[68:], struct.pack("<II", 1, 1) + b"a" + struct.pack("<I", 1) + b"b" + bytes(4))
        # A sector is 8 + 96 + 4 + 8 + 8 bytes and its user data.
        self.assertEqual(len(tm.KINDS["sector"].entry(tm.make("sector"))), 124 + len(EMPTY_USERDATA))
        # A segment adds the bitmask length and bytes.
        s = tm.make("segment", bitmaskwidth=16, bitmaskheight=1, bitmask="c001ffff")
        entry = tm.KINDS["segment"].entry(s)
        self.assertEqual(len(entry), 8 + 104 + 20 + 8 + 4 + 4)
        self.assertEqual(entry[-8:], struct.pack("<I", 4) + bytes.fromhex("c001ffff"))
        (back,) = tm.parse_list("segment", tm.list_body("segment", [s]))
        self.assertEqual(back["bitmask"], "c001ffff")

    def test_bitmask(self):
        # A 12 x 3 rectangle takes rows of 2 bytes and a spare one: 8 bytes;
        # point (9, 2) is bit 0x40 of byte 5.
        bits = tm.bitmask_hex(16, 3, [(9, 2)])
        self.assertEqual(bits, "0000000000400000")
        segment = tm.make("segment", bitmaskwidth=16, bitmaskheight=3, bitmask=bits)
        self.assertTrue(tm.bitmask_bit(segment, 9, 2))
        for x, y in ((8, 2), (9, 1), (16, 0), (0, 3)):
            self.assertFalse(tm.bitmask_bit(segment, x, y), (x, y))
        short = dict(segment, bitmaskheight=4, bitmask="ffff")
        self.assertTrue(tm.bitmask_bit(short, 15, 0))
        self.assertFalse(any(tm.bitmask_bit(short, x, y) for x in range(16) for y in (1, 2, 3)))

    def test_lies(self):
        s = tm.make("segment", name="abc", bitmask="ff00", userdata={"k": "v"})
        good = tm.list_body("segment", [s])
        lied = tm.list_body("segment", [s], {"bitmask_length": 100})
        self.assertEqual(lied, good[:-6] + struct.pack("<I", 100) + good[-2:])
        with self.assertRaises(wire.BodyShort):
            tm.parse_list("segment", lied)
        lied = tm.list_body("segment", [s], {"unterminated": True})
        self.assertEqual(lied[4 + 8 + 36:4 + 8 + 52], b"abc" + b"#" * 13)
        self.assertEqual(lied[4 + 8 + 52:4 + 8 + 102], b"#" * 50)
        with self.assertRaises(wire.BodyShort):
            tm.parse_list("segment", tm.list_body("segment", [s], {"count": 2}))


class Responder(ManagerSession):
    MODULE = "track_manager"
    SERVICE = 19
    ANNOUNCE = tm.CONNECTED

    OBJECTS = {
        "tracksolution": [{"id": 4, "flags": 1, "name": "Short"}, {"id": 9, "flags": 3}, {"id": 5, "systemsetupid": 2}],
        "sequence": [{"id": 1, "tracksolutionid": 4, "weight": 10}],
        "sequencesegment": [{"id": 1, "tracksolutionid": 4, "sequenceid": 1, "segmentid": 7, "status": 2}],
        "sector": [{"id": 3, "tracksolutionid": 4, "entryloopid": 1, "exitloopid": 2}],
        "tracksolutiongroup": [{"id": 2, "name": "All"}],
        "segment": [{"id": 7, "loopid1": 1, "loopid2": 2, "length": 12000, "bitmaskwidth": 8, "bitmaskheight": 1,
                     "bitmask": "8000", "userdata": {"colour": "red"}}],
        "segmentdiagsettings": [{"id": 1, "segmentid": 7, "transpondergroupid": 5, "minimumduration": 1000000}],
    }

    def sync(self):
        self.send(tm.SUBSCRIBE, struct.pack("<I", 1))
        self.read(tm.SUBSCRIBE)

    def test_announces_itself_after_login(self):
        fields, body = self.login()
        self.assertEqual(fields[9], 0x30)  # source address: the manager's
        r = wire.BodyReader(body)
        self.assertEqual((r.string(), r.u32(), r.remaining()), ("track-manager", 1, 0))

    def test_system_setup_and_the_seven_subscriptions(self):
        self.fake.ok("configure", settings={"tm_objects": self.OBJECTS})
        self.login()
        self.send(tm.SUBSCRIBE, struct.pack("<I", 1), request_id=6)
        fields, body = self.read(tm.SUBSCRIBE)
        self.assertEqual((fields[5], body), (6, struct.pack("<I", 1)))
        for index, (kind, stored) in enumerate(self.OBJECTS.items()):
            with self.subTest(kind=kind):
                base = tm.KINDS[kind].base
                self.request(base, 1, request_id=20 + index)
                fields, body = self.read(base)
                self.assertEqual((fields[4], fields[5]), (0, 20 + index))
                got = tm.parse_list(kind, body)
                expected = [o for o in stored if o.get("systemsetupid", 1) == 1]
                self.assertEqual([{k: g[k] for k in o} for g, o in zip(got, expected)], expected)
                self.assertEqual(len(got), len(expected))
        decoded = self.fake.ok("wait_frames", id=0x13001A)["frames"][0]["decoded"]
        self.assertEqual(decoded, {"kind": "segment", "systemsetupid": 1, "from": OPEN, "to": OPEN, "option": NONE,
                                   "on": 1})

    def test_commits_are_applied_answered_and_recorded(self):
        self.fake.ok("configure", settings={"tm_objects": self.OBJECTS})
        self.login()
        inserts = [tm.make("segment", id=NONE, name="New", bitmaskwidth=8, bitmask="ff00", userdata={"a": "1"}),
                   tm.make("segment", id=NONE, name="Next")]
        self.send(0x13001B, tm.list_body("segment", inserts), request_id=8)
        fields, body = self.read(0x13001B)
        self.assertEqual(fields[5], 8)
        self.assertEqual([(o["key"], o["id"], o["name"]) for o in tm.parse_list("segment", body)],
                         [(2000, 2000, "New"), (2001, 2001, "Next")])
        self.send(0x130008, tm.list_body("tracksolution", [{"id": 9, "flags": 2, "description": "changed"}]))
        _, body = self.read(0x130008)
        self.assertEqual(tm.parse_list("tracksolution", body)[0]["description"], "changed")
        self.send(0x130015, tm.list_body("sector", [{"id": 3}]))
        self.read(0x130015)
        decoded = self.fake.ok("wait_frames", id=0x13001B)["frames"][0]["decoded"]
        self.assertEqual((decoded["kind"], decoded["change"], len(decoded["objects"])), ("segment", 1, 2))
        first = decoded["objects"][0]
        self.assertEqual({k: first[k] for k in ("key", "list_systemsetupid", "id", "name", "bitmaskwidth", "bitmask",
                                                "userdata", "utcbegintime")},
                         {"key": NONE, "list_systemsetupid": 1, "id": NONE, "name": "New", "bitmaskwidth": 8,
                          "bitmask": "ff00", "userdata": {"a": "1"}, "utcbegintime": OPEN})
        stored = self.fake.ok("get_config")["settings"]["tm_objects"]
        self.assertEqual(sorted(o["id"] for o in stored["segment"]), [7, 2000, 2001])
        self.assertEqual([o["flags"] for o in stored["tracksolution"] if o["id"] == 9], [2])
        self.assertEqual(stored["sector"], [])

    def test_unasked_and_lying_messages(self):
        self.login()
        self.fake.ok("tm_send", what="list", kind="sequence", change=3, objects=[{"id": 4}], request_id=2,
                     lie={"count": 7})
        fields, body = self.read(0x13000D)
        self.assertEqual((fields[5], struct.unpack_from("<I", body)[0], len(body)), (2, 7, 4 + 8 + 96 + 28))
        self.fake.ok("tm_send", what="announce", lie={"cut": 3})
        _, body = self.read(tm.CONNECTED)
        self.assertEqual(len(body), 4 + len("track-manager") + 4 - 3)
        self.fake.ok("tm_send", what="address_changed", address=0x31)
        fields, body = self.read(tm.ADDRESS_CHANGED)
        self.assertEqual((fields[9], body), (0x31, b""))
        self.fake.ok("tm_send", what="subscribed", systemsetupid=4)
        _, body = self.read(tm.SUBSCRIBE)
        self.assertEqual(body, struct.pack("<I", 4))
        self.assertFalse(self.fake.call("tm_send", what="nonsense")["ok"])
        self.assertFalse(self.fake.call("tm_send", what="list", kind="segment", lie={"truth": 1})["ok"])

    def test_encode_and_decode_commands(self):
        answer = self.fake.ok("tm_encode", kind="sequencesegment", objects=[{"id": 2, "status": 300 & 0xFF}])
        self.assertEqual(answer["records"][0][72:74], "2c")
        back = self.fake.ok("tm_decode", kind="sequencesegment", body=answer["body"])["objects"]
        self.assertEqual((back[0]["key"], back[0]["status"]), (2, 44))


if __name__ == "__main__":
    unittest.main()
