"""Self-test of the decoder manager's setup data and decoder commands in the
fake: the record, entry and command encoders against bytes written out here
by hand from the wire tables, the lies, then the running program over
loopback: subscriptions per system setup, commits applied and answered,
decoder commands recorded, unasked lists and diagnostic settings.

Run: python3 -m unittest discover -s tests/fake_appliance -p '*_test.py'
"""

import os
import struct
import sys
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import decoder_setup as ds  # noqa: E402
import setup_records as sr  # noqa: E402
import wire  # noqa: E402
from manager_session import ManagerSession  # noqa: E402

NONE = 0xFFFFFFFF
OPEN = (1 << 63) - 1


def text(value, size):
    return value + bytes(size - len(value))


def tail(databaseid=0, begin=OPEN, end=OPEN, userdata=b"\x00\x00\x00\x00\x00\x00\x00\x00"):
    return struct.pack("<Iqq", databaseid, begin, end) + userdata


class Records(unittest.TestCase):
    def test_ioterminal_and_loop_offsets(self):
        t = ds.make("ioterminal", id=0x01020304, systemsetupid=5, order=6, flags=7, statusflags=8, xpos=9, ypos=10,
                    latitude=-11, longitude=12, syncmethod=13, name="N", description="D", reserved109="a1a2a3")
        record = ds.KINDS["ioterminal"].record_bytes(t)
        self.assertEqual(record[0:4], bytes([4, 3, 2, 1]))
        self.assertEqual(record[4:36], struct.pack("<IIIIIIii", 5, 6, 7, 8, 9, 10, -11, 12))
        self.assertEqual(record[36:37], b"\x0d")
        self.assertEqual(record[37:53], text(b"N", 16))
        self.assertEqual(record[53:109], text(b"D", 56))
        self.assertEqual(record[109:], bytes.fromhex("a1a2a3"))
        loop = ds.make("loop", id=1, systemsetupid=2, twowayid=63, order=4, flags=5, statusflags=6, xpos=7, ypos=8,
                       latitude0=-9, latitude1=10, longitude0=-11, longitude1=12, syncmethod=3, name="L" * 15,
                       description="d" * 51)
        record = ds.KINDS["loop"].record_bytes(loop)
        self.assertEqual(len(record), 120)
        self.assertEqual(record[:48], struct.pack("<IIIIIIIIiiii", 1, 2, 63, 4, 5, 6, 7, 8, -9, 10, -11, 12))
        self.assertEqual(record[48:65], b"\x03" + b"L" * 15 + b"\x00")
        self.assertEqual(record[65:120], b"d" * 51 + bytes(4))

    def test_defaults_are_the_tables(self):
        cases = {  # kind: the record of a new object with id 12345 in setup 1
            "ioterminal": struct.pack("<III", 12345, 1, NONE) + struct.pack("<I", 4) + bytes(20) + b"\x01" + bytes(75),
            "loop": struct.pack("<IIII", 12345, 1, 0, NONE) + struct.pack("<I", 8) + bytes(28) + b"\x01" + bytes(71),
            "transponder": struct.pack("<IIIIII", 12345, 1, NONE, NONE, 0, NONE) + text(b"12345", 16),
            "transpondergroup": struct.pack("<II", 12345, 1) + bytes(72),
        }
        for kind, expected in cases.items():
            with self.subTest(kind=kind):
                obj = ds.make(kind, id=12345)
                self.assertEqual(ds.KINDS[kind].record_bytes(obj), expected)
                self.assertEqual((obj["databaseid"], obj["utcbegintime"], obj["utcendtime"], obj["userdata"]),
                                 (0, OPEN, OPEN, {}))

    def test_transponder_entry_with_user_data(self):
        t = ds.make("transponder", id=7, systemsetupid=2, label="Car 7", databaseid=9, utcbegintime=-1, utcendtime=5,
                    userdata={"b": "2", "a": "xy"})
        body = ds.list_body("transponder", [t])
        userdata = (struct.pack("<I", 2) + struct.pack("<I", 1) + b"a" + struct.pack("<I", 2) + b"xy"
                    + struct.pack("<I", 1) + b"b" + struct.pack("<I", 1) + b"2" + struct.pack("<I", 0))
        expected = (struct.pack("<III", 1, 2, 7) + struct.pack("<IIIIII", 7, 2, NONE, NONE, 0, NONE)
                    + text(b"Car 7", 16) + tail(9, -1, 5, userdata))
        self.assertEqual(body, expected)
        (back,) = ds.parse_list("transponder", body)
        self.assertEqual((back["key"], back["list_systemsetupid"], back["label"], back["userdata"]),
                         (7, 2, "Car 7", {"a": "xy", "b": "2"}))

    def test_decoder_entry_is_236_bytes(self):
        d = ds.make("decoder", id=-5, systemsetupid=3, connectionip="192.168.1.20", connectionport=3097, flags=2,
                    name="Start", input3holdoff=7, io7flags=0x21, nibbles126=0x9A, gateway="10.0.0.1",
                    rtcoffset=-2, receivertype3=4, extra64_3=-9)
        body = ds.list_body("decoder", [d])
        self.assertEqual(len(body), 4 + 236)
        entry = body[4:]
        self.assertEqual(entry[:12], struct.pack("<Iq", 3, -5))
        record = entry[12:140]
        self.assertEqual(record[0:12], struct.pack("<qI", -5, 3))
        self.assertEqual(record[12:20], b"\xff" * 8)                  # loop, I/O terminal: none
        self.assertEqual(record[28:32], bytes([192, 168, 1, 20]))     # octets in order
        self.assertEqual(record[44:48], bytes([2, 0, 0, 0]))
        self.assertEqual(record[56:66], struct.pack("<HHHHH", 0, 240, 3097, 500, 500))
        self.assertEqual(record[66:82], struct.pack("<8H", 40, 40, 40, 7, 40, 40, 40, 40))
        self.assertEqual(record[82:84], bytes([0, 1]))
        self.assertEqual(record[91], 0x21)
        self.assertEqual(record[93:125], text(b"Start", 32))
        self.assertEqual(record[125:128], bytes([0, 0x9A, 0]))
        extended = entry[140:]
        self.assertEqual(extended, struct.pack("<IqqII4IqqBBBB4q", 0, OPEN, OPEN, 0x0100000A, 0, 0, 0, 0, 0, -2, 0,
                                               0, 0, 0, 4, 0, 0, 0, -9))
        (back,) = ds.parse_list("decoder", body)
        self.assertEqual((back["key"], back["connectionip"], sr.ip_text(back["connectionip"])),
                         (-5, 0x1401A8C0, "192.168.1.20"))

    def test_bad_values_are_refused(self):
        for kind, fields in (("loop", {"colour": 1}), ("loop", {"name": "x" * 16}), ("decoder", {"name": "n" * 32}),
                             ("ioterminal", {"reserved109": "00"})):
            with self.subTest(kind=kind, fields=fields), self.assertRaises(ValueError):
                ds.KINDS[kind].record_bytes(ds.make(kind, **fields))


class Lies(unittest.TestCase):
    def test_each_lie_breaks_what_it_says(self):
        objects = [{"id": 1, "name": "abc", "userdata": {"k": "value"}}]
        good = ds.list_body("loop", objects)
        entry_userdata = 4 + 8 + 120 + 20
        cases = {
            "count": ({"count": 3}, struct.pack("<I", 3) + good[4:]),
            "cut": ({"cut": 2}, good[:-2]),
            "userdata_count": ({"userdata_count": 9},
                               good[:entry_userdata] + struct.pack("<I", 9) + good[entry_userdata + 4:]),
            "userdata_length": ({"userdata_length": 1000},
                                good[:entry_userdata + 9] + struct.pack("<I", 1000) + good[entry_userdata + 13:]),
        }
        for name, (lie, expected) in cases.items():
            with self.subTest(lie=name):
                body = ds.list_body("loop", objects, lie)
                self.assertEqual(body, expected)
                with self.assertRaises(wire.BodyShort):
                    ds.parse_list("loop", body)
        body = ds.list_body("loop", objects, {"unterminated": True})
        self.assertEqual(body[4 + 8 + 49:4 + 8 + 65], b"abc" + b"#" * 13)
        self.assertEqual(body[4 + 8 + 65:4 + 8 + 117], b"#" * 52)
        with self.assertRaises(ValueError):
            ds.list_body("loop", objects, {"nonsense": 1})


class Commands(unittest.TestCase):
    def test_command_bodies_from_the_table(self):
        cases = [  # id, body by hand, fields
            (0x3004E, struct.pack("<III", 2, 3, 4) + bytes([10, 0, 0, 7]) + struct.pack("<H", 3097),
             {"command": "connect", "systemsetupid": 2, "loopid": 3, "ioterminalid": 4, "ip_text": "10.0.0.7",
              "port": 3097}),
            (0x30050, struct.pack("<Iq", 2, 5), {"command": "disconnect", "systemsetupid": 2, "decoderid": 5}),
            (0x30051, struct.pack("<IqII", 2, -5, 6, NONE),
             {"command": "connect_by_id", "decoderid": -5, "loopid": 6, "ioterminalid": NONE}),
            (0x30053, bytes.fromhex("02000000" "0500000000000000" "2a000000" "0000000000000000"),
             {"command": "identify", "systemsetupid": 2, "decoderid": 5, "value1": 42, "value2": 0}),
            (0x30060, struct.pack("<IIBB", 1, 9, 3, 1), {"command": "output_state", "output": 3, "state": 1}),
            (0x30061, struct.pack("<IIBB", 1, 9, 0, 44), {"command": "analog_output", "output": 0, "value": 44}),
            (0x3004F, struct.pack("<Iq", 1, 8), {"command": "decoder_request", "decoderid": 8}),
            (0x30052, struct.pack("<IqBIIII", 1, 8, 1, 2, 3, 4, 5), {"command": "decoder_settings", "b": 1, "f": 5}),
        ]
        for message_id, body, fields in cases:
            with self.subTest(id=hex(message_id)):
                decoded = ds.parse_command(message_id, body)
                self.assertEqual({k: decoded[k] for k in fields}, fields)
                self.assertEqual(decoded["size"], len(body))
                self.assertNotIn("size_error", decoded)
                self.assertEqual(ds.command_body(message_id, **{k: v for k, v in decoded.items()
                                                                if k not in ("command", "size", "ip_text")}), body)
                for wrong in (body[:-1], body + b"\x00"):
                    self.assertIn("size_error", ds.parse_command(message_id, wrong))

    def test_diagnostic_settings_body(self):
        body = ds.diagnostic_settings_body([1, 2], key=7)
        self.assertEqual(len(body), 4 + 112)
        self.assertEqual(body[:16], struct.pack("<Iii", 7, 1, 2) + struct.pack("<i", 60))
        self.assertEqual(ds.diagnostic_settings_body([0xFFFFFFFF])[4:8], b"\xff" * 4)
        self.assertEqual(body[4 + 4 * 20:4 + 4 * 24], struct.pack("<iiii", 600000, 550000, 10, -65))
        self.assertEqual(body[-16:], bytes(16))
        self.assertEqual(len(ds.diagnostic_settings_body(lie={"cut": 5})), 111)
        with self.assertRaises(ValueError):
            ds.diagnostic_settings_body([0] * 29)


class Responder(ManagerSession):
    MODULE = "decoder_manager"
    SERVICE = 3
    ANNOUNCE = 0x30001

    SETUP = {
        "decoder": [{"id": 11, "systemsetupid": 1, "flags": 2}, {"id": 12, "systemsetupid": 2}],
        "ioterminal": [{"id": 21, "systemsetupid": 1, "name": "Out"}],
        "loop": [{"id": 1, "systemsetupid": 1, "name": "Start"}, {"id": 2, "systemsetupid": 1},
                 {"id": 1, "systemsetupid": 2, "name": "Other"}],
        "transponder": [{"id": 100, "systemsetupid": 1, "userdata": {"driver": "Ann"}}],
        "transpondergroup": [{"id": 5, "systemsetupid": 1, "name": "Pros"}],
    }

    def sync(self):
        """Frames of one connection are handled in order: once this reply is
        read, everything sent before has been handled."""
        self.send(0x30005, struct.pack("<I", 1))
        self.read(0x30005)

    def test_subscriptions_answer_the_objects_of_their_setup(self):
        self.fake.ok("configure", settings={"dm_setup": self.SETUP})
        self.login()
        for index, (kind, stored) in enumerate(sorted(self.SETUP.items())):
            with self.subTest(kind=kind):
                base = ds.KINDS[kind].base
                self.request(base, 1, request_id=10 + index)
                fields, body = self.read(base)
                self.assertEqual((fields[4], fields[5], fields[9]), (0, 10 + index, 0x20))
                got = [(o["key"], o["systemsetupid"]) for o in ds.parse_list(kind, body)]
                self.assertEqual(got, [(o["id"], 1) for o in stored if o["systemsetupid"] == 1])
        decoded = self.fake.ok("wait_frames", id=0x30026)["frames"][0]["decoded"]
        self.assertEqual(decoded, {"kind": "loop", "systemsetupid": 1, "from": OPEN, "to": OPEN, "option": NONE,
                                   "on": 1})
        self.request(0x30026, 2, on=0)  # unsubscribed: no answer
        self.sync()

    def test_commits_are_applied_and_answered(self):
        self.fake.ok("configure", settings={"dm_setup": self.SETUP})
        self.login()
        new = ds.make("loop", id=NONE, systemsetupid=1, name="Finish", userdata={"k": "v"})
        self.send(0x30027, ds.list_body("loop", [new]), request_id=3)
        fields, body = self.read(0x30027)
        self.assertEqual(fields[5], 3)
        (inserted,) = ds.parse_list("loop", body)
        self.assertEqual((inserted["key"], inserted["id"], inserted["name"], inserted["userdata"]),
                         (1000, 1000, "Finish", {"k": "v"}))
        # An update carries the entry's ids; the record's own copies may differ.
        changed = ds.make("loop", id=2, systemsetupid=1, name="Split", twowayid=63)
        entry = bytearray(ds.list_body("loop", [changed]))
        struct.pack_into("<I", entry, 12, 77)  # the record's id
        self.send(0x30028, bytes(entry))
        _, body = self.read(0x30028)
        self.assertEqual([(o["key"], o["id"], o["name"]) for o in ds.parse_list("loop", body)], [(2, 2, "Split")])
        self.send(0x30029, ds.list_body("loop", [{"id": 1, "systemsetupid": 2}]))
        _, body = self.read(0x30029)
        self.assertEqual(ds.parse_list("loop", body)[0]["name"], "Other")  # as it was stored
        # An update of an object the manager does not hold is not answered.
        self.send(0x30024, ds.list_body("ioterminal", [{"id": 99}]))
        self.sync()
        loops = self.fake.ok("get_config")["settings"]["dm_setup"]["loop"]
        self.assertEqual(sorted((o["systemsetupid"], o["id"], o["name"]) for o in loops),
                         [(1, 1, "Start"), (1, 2, "Split"), (1, 1000, "Finish")])
        decoded = self.fake.ok("wait_frames", id=0x30028)["frames"][0]["decoded"]
        self.assertEqual((decoded["kind"], decoded["change"]), ("loop", 2))
        self.assertEqual({k: decoded["objects"][0][k] for k in ("key", "id", "twowayid", "name")},
                         {"key": 2, "id": 77, "twowayid": 63, "name": "Split"})

    def test_decoder_commands_are_recorded(self):
        self.login()
        identify = bytes.fromhex("02000000" "0500000000000000" "2a000000" "0000000000000000")
        self.send(0x30053, identify)
        self.send(0x3004E, struct.pack("<III", 1, 2, 3) + bytes([127, 0, 0, 9]) + b"\x19\x0c\x00")  # one byte long
        frames = self.fake.ok("wait_frames", id=[0x30053, 0x3004E], count=2)["frames"]
        self.assertEqual(frames[0]["decoded"], {"command": "identify", "size": 24, "systemsetupid": 2, "decoderid": 5,
                                                "value1": 42, "value2": 0})
        self.assertEqual(frames[1]["decoded"]["size_error"], "19 bytes, the command has 18")

    def test_unasked_lists_and_diagnostic_settings(self):
        self.fake.ok("configure", settings={"dm_setup": self.SETUP})
        self.login()
        answer = self.fake.ok("dm_setup_send", what="list", kind="transponder", change=1, request_id=4,
                              objects=[{"id": 101, "label": "A"}], compress=True)
        self.assertEqual(answer["id"], 0x30043)
        fields, body = self.read(0x30043)
        self.assertEqual((fields[5], fields[12] & 1), (4, 1))
        self.assertEqual([o["label"] for o in ds.parse_list("transponder", body)], ["A"])
        self.fake.ok("dm_setup_send", what="list", kind="decoder", change=2, objects=[{"id": 11, "flags": 0}],
                     lie={"cut": 1})
        _, body = self.read(0x30014)
        self.assertEqual(len(body), 4 + 236 - 1)
        self.fake.ok("dm_setup_send", what="diagnostic_settings", words=[5], key=3)
        _, body = self.read(ds.DIAGNOSTIC_SETTINGS)
        self.assertEqual(body, ds.diagnostic_settings_body([5], 3))
        stored = self.fake.ok("get_config")["settings"]["dm_setup"]
        self.assertEqual(sorted(o["id"] for o in stored["transponder"]), [100, 101])
        self.assertEqual([o["flags"] for o in stored["decoder"] if o["id"] == 11], [0])
        self.assertFalse(self.fake.call("dm_setup_send", what="list", kind="nonsense")["ok"])

    def test_encode_and_decode_commands(self):
        answer = self.fake.ok("dm_setup_encode", kind="transpondergroup", objects=[{"id": 3, "name": "G"}])
        self.assertEqual(answer["records"], [(struct.pack("<III", 3, 1, 0) + text(b"G", 16) + bytes(52)).hex()])
        back = self.fake.ok("dm_setup_decode", kind="transpondergroup", body=answer["body"])["objects"]
        self.assertEqual((back[0]["id"], back[0]["name"]), (3, "G"))
        self.assertFalse(self.fake.call("dm_setup_decode", kind="loop", body="01000000")["ok"])
        self.assertFalse(self.fake.call("configure", settings={"dm_setup": {"loop": [{"nam": "x"}]}})["ok"])


if __name__ == "__main__":
    unittest.main()
