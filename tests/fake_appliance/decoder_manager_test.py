"""Self-test of the fake appliance's decoder-manager responder: its record
and list encoders against bytes written out here by hand, then the running
program over loopback: announce after login, the system-setup reply,
passing subscriptions (live, resend from a time, closed window), first
contacts and passing info by command, and commits.

Run: python3 -m unittest discover -s tests/fake_appliance -p '*_test.py'
"""

import os
import struct
import sys
import unittest
import zlib

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import decoder_manager as dm  # noqa: E402
import scramble  # noqa: E402
import wire  # noqa: E402
from fake_appliance_test import TEST_KEY, Client, FakeProcess  # noqa: E402

DM_VERSION = 0x01000042
OPEN_BYTES = b"\xff\xff\xff\xff\xff\xff\xff\x7f"


class Encoders(unittest.TestCase):
    def test_passing_record_offsets_are_the_table(self):
        p = dm.passing(utctime=-2, timeofday=-3, id=0x01020304, systemsetupid=5, loopid=6, transponderid=7,
                       transpondershortid=8, flags=0x0A0B0C0D, userflags=0x11223344, strength=-500, hits=0xBEEF)
        record = dm.passing_record(p)
        self.assertEqual(len(record), 48)
        self.assertEqual(record[0:16], struct.pack("<qq", -2, -3))
        self.assertEqual(record[16:20], bytes([4, 3, 2, 1]))
        self.assertEqual(record[20:36], bytes([5, 0, 0, 0, 6, 0, 0, 0, 7, 0, 0, 0, 8, 0, 0, 0]))
        self.assertEqual(record[36:40], bytes([0x0D, 0x0C, 0x0B, 0x0A]))
        self.assertEqual(record[40:44], bytes([0x44, 0x33, 0x22, 0x11]))
        self.assertEqual(record[44:46], bytes([0x0C, 0xFE]))  # -500
        self.assertEqual(record[46:48], bytes([0xEF, 0xBE]))
        self.assertEqual(dm.parse_passing_record(record)["strength"], -500)

    def test_list_entry_form(self):
        p = dm.passing(id=9, systemsetupid=2, algorithm=0x77)
        body = dm.passing_list([p])
        self.assertEqual(body[:12], bytes([1, 0, 0, 0, 2, 0, 0, 0, 9, 0, 0, 0]))
        self.assertEqual(body[12:60], dm.passing_record(p))
        self.assertEqual(body[60:], bytes([0x77, 0, 0, 0]))
        (back,) = dm.parse_passing_list(body)
        self.assertEqual((back["key"], back["list_systemsetupid"], back["algorithm"]), (9, 2, 0x77))

    def test_time_of_day_takes_signed_quarter_hours_and_wraps(self):
        self.assertEqual(dm.time_of_day(10 ** 15, 0xF8 << 16), 10 ** 15 - 7200 * 10 ** 6)
        self.assertEqual(dm.time_of_day(5, 0x04 << 16), 5 + 3600 * 10 ** 6)
        self.assertEqual(dm.time_of_day(dm.OPEN, 0x01 << 16), -(1 << 63) + 900 * 10 ** 6 - 1)
        self.assertEqual(dm.passing(utctime=100, flags=0x02 << 16)["timeofday"], 100 + 1800 * 10 ** 6)

    def test_first_contact_and_passing_info_forms(self):
        c = dm.first_contact(utctime=1, timeofday=2, systemsetupid=3, loopid=4, transponderid=5,
                             transpondershortid=6, flags=0x00F80006, reserved="a1a2a3a4")
        self.assertEqual(dm.first_contact_record(c),
                         struct.pack("<qqIIIII", 1, 2, 3, 4, 5, 6, 0x00F80006) + bytes.fromhex("a1a2a3a4"))
        info = dm.passing_info(id=0x0102030405060708, key=9, word=10, byte=11, value=-12,
                               blocks=["ff"] + [""] * 7 + ["0102"])
        body = dm.passing_info_body(info)
        self.assertEqual(len(body), 233)
        self.assertEqual(body[:25], bytes([8, 7, 6, 5, 4, 3, 2, 1, 9, 0, 0, 0, 10, 0, 0, 0, 11])
                         + (-12).to_bytes(8, "little", signed=True))
        self.assertEqual(body[25:41], b"\xff" + bytes(15))
        self.assertEqual(body[217:], b"\x01\x02" + bytes(14))

    def test_bad_values_are_refused(self):
        with self.assertRaises(ValueError):
            dm.passing(colour=1)
        with self.assertRaises(ValueError):
            dm.passing_info_body(dm.passing_info(blocks=["00" * 17] + [""] * 8))

    def test_windows(self):
        p = dm.passing(utctime=50)
        self.assertFalse(dm.in_window(p, dm.OPEN, dm.OPEN))
        self.assertTrue(dm.in_window(p, 50, dm.OPEN))
        self.assertFalse(dm.in_window(p, 51, dm.OPEN))
        self.assertTrue(dm.in_window(p, 0, 50))
        self.assertFalse(dm.in_window(p, 0, 49))


class Responder(unittest.TestCase):
    def setUp(self):
        self.fake = FakeProcess("--module", "decoder_manager")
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
        self.read(dm.CONNECTED)

    def send(self, message_id, body, request_id=0, event_data_id=0):
        self.client.send(message_id, body, session=0x10001, version=DM_VERSION, request=request_id,
                         event_data=event_data_id, dest_service=3)

    def read(self, message_id):
        fields, body, _ = self.client.read_frame()
        self.assertEqual(fields[3], message_id)
        self.assertEqual(fields[0], DM_VERSION)
        self.assertEqual(fields[11], 3)  # source service
        if fields[12] & 1:
            self.assertEqual(struct.unpack_from("<I", body)[0], len(zlib.decompress(body[4:], -15)))
            body = zlib.decompress(body[4:], -15)
        return fields, body

    def sync(self):
        """Frames of one connection are handled in order: once the reply to
        this one is read, everything sent before it has been handled."""
        self.send(dm.SUBSCRIBE, struct.pack("<I", 1))
        self.read(dm.SUBSCRIBE)

    def subscribe_passings(self, start, end, event_data_id, request_id=0, on=1, setup_id=1):
        self.send(dm.PASSINGS, struct.pack("<IqqIB", setup_id, start, end, 0xFFFFFFFF, on), request_id=request_id,
                  event_data_id=event_data_id)

    def test_announces_itself_after_login(self):
        body = (wire.BodyWriter().string("race").string("control").string("app").string("pc").string("os")
                .u32(1).bytes())
        self.client.send(0x25000B, scramble.scramble_login(scramble.pad_login_body(body), TEST_KEY), session=0x10001)
        self.client.read_frame()
        fields, body = self.read(dm.CONNECTED)
        self.assertEqual(fields[9], 0x20)  # source address: the manager's
        r = wire.BodyReader(body)
        self.assertEqual((r.string(), r.u32(), r.remaining()), ("decoder-manager", 1, 0))

    def test_system_setup_reply_echoes_the_request(self):
        self.login()
        self.send(dm.SUBSCRIBE, struct.pack("<I", 4), request_id=3)
        fields, body = self.read(dm.SUBSCRIBE)
        self.assertEqual((fields[5], body), (3, struct.pack("<I", 4)))
        frames = self.fake.ok("wait_frames", id=dm.SUBSCRIBE)["frames"]
        self.assertEqual(frames[0]["decoded"], {"systemsetupid": 4})

    def test_passing_subscriptions_by_window(self):
        stored = [dm.passing(id=i, utctime=t) for i, t in ((1, 100), (2, 200), (3, 300))]
        self.fake.ok("configure", settings={"dm_passings": [{"id": p["id"], "utctime": p["utctime"]} for p in stored]})
        self.login()
        # Live: no history.
        self.subscribe_passings(dm.OPEN, dm.OPEN, event_data_id=5, request_id=8)
        fields, body = self.read(dm.PASSINGS)
        self.assertEqual((fields[4], fields[5], body), (5, 8, struct.pack("<I", 0)))
        # Resend from 200, and a closed window.
        self.subscribe_passings(200, dm.OPEN, event_data_id=6)
        _, body = self.read(dm.PASSINGS)
        self.assertEqual([p["id"] for p in dm.parse_passing_list(body)], [2, 3])
        self.subscribe_passings(100, 200, event_data_id=7)
        fields, body = self.read(dm.PASSINGS)
        self.assertEqual((fields[4], [p["id"] for p in dm.parse_passing_list(body)]), (7, [1, 2]))
        decoded = self.fake.ok("wait_frames", id=dm.PASSINGS, count=3)["frames"][2]["decoded"]
        self.assertEqual(decoded, {"systemsetupid": 1, "from": 100, "to": 200, "option": 0xFFFFFFFF, "on": 1})
        # Live passings go to every event data subscribed, compressed when asked.
        self.subscribe_passings(200, dm.OPEN, event_data_id=6, on=0)
        self.subscribe_passings(100, 200, event_data_id=7, on=0)
        self.sync()
        answer = self.fake.ok("dm_send", what="inserted", passings=[{"id": 4, "utctime": 400}], compress=True,
                              request_id=2)
        self.assertEqual(answer["sent"], 1)
        fields, body = self.read(dm.PASSINGS_INSERTED)
        self.assertEqual((fields[4], fields[5], fields[12] & 1), (5, 2, 1))
        self.assertEqual([(p["id"], p["utctime"]) for p in dm.parse_passing_list(body)], [(4, 400)])

    def test_first_contacts_and_passing_info_by_command(self):
        self.login()
        self.send(dm.FIRST_CONTACTS, struct.pack("<IqqIB", 1, dm.OPEN, dm.OPEN, 0, 1), event_data_id=3)
        self.sync()
        self.fake.ok("dm_send", what="first_contact", contact={"transponderid": 77, "flags": 6})
        fields, body = self.read(dm.FIRST_CONTACTS)
        self.assertEqual((fields[4], len(body), struct.unpack_from("<I", body, 24)[0]), (3, 40, 77))
        self.fake.ok("dm_send", what="passing_info", info={"id": 5, "key": 6}, event_data_id=9)
        fields, body = self.read(dm.PASSING_INFO)
        self.assertEqual((fields[4], len(body), struct.unpack_from("<QI", body)), (9, 233, (5, 6)))

    def test_commits_are_applied_and_answered(self):
        self.fake.ok("configure", settings={"dm_passings": [{"id": 1, "utctime": 10, "userflags": 0}]})
        self.login()
        self.subscribe_passings(0, dm.OPEN, event_data_id=2)
        self.read(dm.PASSINGS)
        self.send(dm.PASSINGS_UPDATED, dm.passing_list([dm.passing(id=1, utctime=10, userflags=0x55)]), request_id=4)
        fields, body = self.read(dm.PASSINGS_UPDATED)
        self.assertEqual((fields[4], fields[5]), (2, 4))
        self.assertEqual(dm.parse_passing_list(body)[0]["userflags"], 0x55)
        self.send(dm.PASSINGS_INSERTED, dm.passing_list([dm.passing(id=dm.NONE, utctime=20)]))
        _, body = self.read(dm.PASSINGS_INSERTED)
        (inserted,) = dm.parse_passing_list(body)
        self.assertEqual((inserted["id"], inserted["key"]), (1000, 1000))
        settings = self.fake.ok("get_config")["settings"]
        self.assertEqual(sorted((p["id"], p["userflags"]) for p in settings["dm_passings"]), [(1, 0x55), (1000, 0)])

    def test_unasked_messages_by_command(self):
        self.login()
        self.fake.ok("dm_send", what="address_changed", address=0x30)
        fields, _ = self.read(dm.ADDRESS_CHANGED)
        self.assertEqual(fields[9], 0x30)
        self.fake.ok("dm_send", what="subscribed", systemsetupid=7)
        _, body = self.read(dm.SUBSCRIBE)
        self.assertEqual(body, struct.pack("<I", 7))
        self.assertFalse(self.fake.call("dm_send", what="nonsense")["ok"])


if __name__ == "__main__":
    unittest.main()
