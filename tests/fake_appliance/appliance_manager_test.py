"""Self-test of the fake appliance's appliance-manager responder: its record
and list encoders against bytes written out here by hand, then the running
program over loopback: announce after login, the system-setup list, time
zones, subscription replies, pictures and commits.

Run: python3 -m unittest discover -s tests/fake_appliance -p '*_test.py'
"""

import os
import struct
import sys
import unittest

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import appliance_manager as am  # noqa: E402
import scramble  # noqa: E402
import wire  # noqa: E402
from fake_appliance_test import TEST_KEY, Client, FakeProcess  # noqa: E402

AM_VERSION = 0x0100000A


class Encoders(unittest.TestCase):
    def test_record_offsets_are_the_table(self):
        s = am.setup(id=0x01020304, flags=0x11, statusflags=0x22, syncpulseinput=7, mode=1, masterconnectionstate=5,
                     replayerutcstarttime=-2, replayerutcbegintime=3, replayerutcendtime=4, description="d",
                     kestroguid="g", timezoneid="t", masterhostname="h", masterusername="u", masterpassword="p")
        record = am.setup_record(s)
        self.assertEqual(len(record), 352)
        self.assertEqual(record[0:8], struct.pack("<q", -2))
        self.assertEqual(record[8:16], struct.pack("<II", 3, 4))
        self.assertEqual(record[16:28], struct.pack("<III", 0x01020304, 0x11, 0x22))
        self.assertEqual(record[28:31], bytes([7, 1, 5]))
        for offset, text in ((31, b"d"), (95, b"g"), (159, b"t"), (223, b"h"), (287, b"u"), (319, b"p")):
            self.assertEqual(record[offset:offset + 2], text + b"\x00", offset)
        self.assertEqual(record[351], 0)
        back = am.parse_setup_record(record)
        self.assertEqual({k: back[k] for k in s if k in back}, {k: s[k] for k in back if k in s})

    def test_list_entry_form(self):
        s = am.setup(id=9, databaseid=5, utcbegintime=6, utcendtime=7, userdata={"b": "2", "a": "1"},
                     thumbnail="aabb")
        body = am.setup_list([s])
        expected = (struct.pack("<III", 1, 9, 9) + am.setup_record(s) + struct.pack("<Iqq", 5, 6, 7)
                    + struct.pack("<I", 2) + struct.pack("<I", 1) + b"a" + struct.pack("<I", 1) + b"1"
                    + struct.pack("<I", 1) + b"b" + struct.pack("<I", 1) + b"2" + struct.pack("<I", 0)
                    + struct.pack("<I", 2) + b"\xaa\xbb")
        self.assertEqual(body, expected)
        (back,) = am.parse_setup_list(body)
        self.assertEqual((back["key"], back["id"], back["userdata"], back["thumbnail"]), (9, 9, {"a": "1", "b": "2"}, "aabb"))

    def test_timezones_and_picture_forms(self):
        zones = [{"name": "Europe/Amsterdam", "entries": [[-10, 3600], [100, 7200]]}]
        body = am.timezones_body(zones)
        self.assertEqual(body, struct.pack("<I", 1) + b"Europe/Amsterdam" + bytes(48) + struct.pack("<Iiiii", 2, -10, 3600, 100, 7200))
        self.assertEqual(am.parse_timezones(body), zones)
        picture = am.picture_body({"systemsetupid": 3, "format": 2, "data": "0102"})
        self.assertEqual(picture, struct.pack("<IIIqqI", 3, 2, 0, am.OPEN, am.OPEN, 2) + b"\x01\x02")

    def test_bad_values_are_refused(self):
        with self.assertRaises(ValueError):
            am.setup(colour=1)
        with self.assertRaises(ValueError):
            am.setup_record(am.setup(description="x" * 64))


class Responder(unittest.TestCase):
    def setUp(self):
        self.fake = FakeProcess("--module", "appliance_manager")
        self.fake.ok("configure", settings={"accounts": [{"user": "race", "password": "control", "level": 50}]})
        self.client = Client(self.fake.port)
        fields, _, _ = self.client.read_frame()
        self.assertEqual(fields[3], 0x25000A)

    def tearDown(self):
        self.client.close()
        self.fake.close()

    def login(self):
        body = (wire.BodyWriter().string("race").string("control").string("app").string("pc").string("os")
                .u32(1).bytes())
        self.client.send(0x25000B, scramble.scramble_login(scramble.pad_login_body(body), TEST_KEY), session=0x10001)
        fields, body, _ = self.client.read_frame()
        self.assertEqual((fields[3], body[0]), (0x25000B, 1))

    def send(self, message_id, body, request_id=0):
        self.client.send(message_id, body, session=0x10001, version=AM_VERSION, request=request_id, dest_service=16)

    def read(self, message_id):
        fields, body, _ = self.client.read_frame()
        self.assertEqual(fields[3], message_id)
        self.assertEqual(fields[0], AM_VERSION)
        self.assertEqual(fields[11], 16)  # source service
        return fields, body

    def test_announces_itself_after_login(self):
        self.login()
        fields, body = self.read(am.CONNECTED)
        self.assertEqual(fields[9], 0x10)  # source address: the manager's
        r = wire.BodyReader(body)
        self.assertEqual((r.string(), r.u32(), r.remaining()), ("appliance-manager", 1, 0))

    def test_answers_lists_subscriptions_and_time_zones(self):
        self.login()
        self.read(am.CONNECTED)
        self.send(am.TIMEZONES, struct.pack("<I", 0xFFFFFFFF), request_id=4)
        fields, body = self.read(am.TIMEZONES)
        self.assertEqual(fields[5], 4)
        self.assertEqual(am.parse_timezones(body), [{"name": "Europe/Amsterdam", "entries": [[0, 3600]]}])
        self.send(am.SETUPS, struct.pack("<IqqIB", 0, am.OPEN, am.OPEN, 0xFFFFFFFF, 1), request_id=6)
        fields, body = self.read(am.SETUPS)
        self.assertEqual(fields[5], 6)
        setups = am.parse_setup_list(body)
        self.assertEqual([(s["id"], s["description"], s["flags"]) for s in setups], [(1, "Practice", 1), (2, "Race", 0)])
        self.send(am.SUBSCRIBE, struct.pack("<Iqq", 2, am.OPEN, am.OPEN))
        _, body = self.read(am.SUBSCRIBE)
        self.assertEqual(body, struct.pack("<I", 2))
        frames = self.fake.ok("wait_frames", id=am.SUBSCRIBE)["frames"]
        self.assertEqual(frames[0]["decoded"], {"systemsetupid": 2, "from": am.OPEN, "to": am.OPEN})

    def test_pictures(self):
        self.fake.ok("configure", settings={"am_pictures": {"2": {"format": 3, "data": "c0ffee"}}})
        self.login()
        self.read(am.CONNECTED)
        self.send(am.PICTURE_SUBSCRIBE, struct.pack("<IqqIB", 2, am.OPEN, am.OPEN, 0, 1), request_id=9)
        fields, body = self.read(am.PICTURE_SUBSCRIBE)
        self.assertEqual(fields[5], 9)
        r = wire.BodyReader(body)
        self.assertEqual(r.u32(), 2)
        picture = am.parse_picture(r)
        self.assertEqual((picture["systemsetupid"], picture["format"], picture["data"]), (2, 3, "c0ffee"))
        # An edited picture is stored and sent back.
        edited = dict(picture, format=4, data="00")
        self.send(am.PICTURE, struct.pack("<I", 2) + am.picture_body(edited))
        _, body = self.read(am.PICTURE)
        r = wire.BodyReader(body)
        r.u32()
        self.assertEqual(am.parse_picture(r)["format"], 4)

    def test_commits_are_applied_and_answered(self):
        self.login()
        self.read(am.CONNECTED)
        new = am.setup(id=0xFFFFFFFF, description="Qualifying")
        self.send(am.SETUPS_INSERTED, am.setup_list([new]), request_id=3)
        fields, body = self.read(am.SETUPS_INSERTED)
        self.assertEqual(fields[5], 3)
        (inserted,) = am.parse_setup_list(body)
        self.assertEqual((inserted["id"], inserted["key"], inserted["description"]), (100, 100, "Qualifying"))
        self.send(am.SETUPS_UPDATED, am.setup_list([am.setup(id=2, description="Final")]))
        _, body = self.read(am.SETUPS_UPDATED)
        self.assertEqual(am.parse_setup_list(body)[0]["description"], "Final")
        self.send(am.SETUPS_DELETED, am.setup_list([am.setup(id=1)]))
        self.read(am.SETUPS_DELETED)
        settings = self.fake.ok("get_config")["settings"]
        self.assertEqual(sorted(s["id"] for s in settings["am_setups"]), [2, 100])

    def test_unasked_messages_by_command(self):
        self.login()
        self.read(am.CONNECTED)
        self.fake.ok("am_send", what="updated", setups=[{"id": 1, "flags": 1}], request_id=12)
        fields, body = self.read(am.SETUPS_UPDATED)
        self.assertEqual(fields[5], 12)
        self.assertEqual(am.parse_setup_list(body)[0]["flags"], 1)
        self.fake.ok("am_send", what="address_changed", address=0x20)
        fields, _ = self.read(am.ADDRESS_CHANGED)
        self.assertEqual(fields[9], 0x20)
        self.assertFalse(self.fake.call("am_send", what="nonsense")["ok"])

    def test_password_stays_inside(self):
        self.fake.ok("configure", settings={"am_setups": [{"id": 1, "masterpassword": "secret"}]})
        self.assertNotIn("secret", str(self.fake.ok("get_config")))


if __name__ == "__main__":
    unittest.main()
