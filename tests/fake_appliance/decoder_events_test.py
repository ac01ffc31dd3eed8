"""Self-test of the decoder manager's other event data in the fake
appliance: the record, list and information encoders against bytes written
out here by hand, then the running responder over loopback: list
subscriptions (statuses whole, events by window), current requests, lists
and information by command, hit groups and activities on request, and the
commits of manual events and 2-way messages.

Run: python3 -m unittest discover -s tests/fake_appliance -p '*_test.py'
"""

import os
import struct
import sys
import unittest

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import decoder_events as de  # noqa: E402
import decoder_manager as dm  # noqa: E402
import decoder_manager_test  # noqa: E402

OPEN = de.OPEN


class Encoders(unittest.TestCase):
    def test_record_offsets_are_the_tables(self):
        # Each kind: a few fields at their offsets, written by hand.
        s = de.KINDS["aux_status"].record_bytes(de.make(
            "aux_status", decoderid=-2, utctime=3, timeofday=4, id=5, systemsetupid=6, ioterminalid=7,
            flags=0x00FE0001, analog_in=0x04030201, analog_out=9, output=0x87654321, input=0xA5, reserved="010203"))
        self.assertEqual(len(s), 56)
        self.assertEqual(s[0:8], (-2).to_bytes(8, "little", signed=True))
        self.assertEqual(s[32:44], bytes([7, 0, 0, 0, 1, 0, 0xFE, 0, 1, 2, 3, 4]))
        self.assertEqual(s[48:56], bytes([0x21, 0x43, 0x65, 0x87, 0xA5, 1, 2, 3]))
        t = de.KINDS["transponder_status"].record_bytes(de.make(
            "transponder_status", loopid=1, transponderid=2, flags=0xFC000000, batteryinfo=0x0014,
            batteryvoltage=30, noise=40, strength=50, temperature=60, voltage=70, version=24))
        self.assertEqual(t[24:40], bytes([1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFC]))
        self.assertEqual(t[40:48], bytes([0x14, 0, 30, 40, 50, 60, 70, 24]))
        d = de.make("decoder_status", decoderid=9, flags=0x0403, temperature=-10, gps=0x0A, voltage=120)
        e = de.KINDS["decoder_status"].entry(d)
        self.assertEqual(len(e), 8 + 48 + 52)
        self.assertEqual(e[8 + 40:8 + 48], bytes([3, 4, 0xF6, 0x0A, 120, 255, 255, 0]))
        self.assertEqual(e[8 + 48:8 + 52], bytes(4))  # sync record id
        self.assertEqual(e[-4:], b"\xff\xff\xff\xff")  # NTP accuracy
        loop = de.KINDS["loop_status"].record_bytes(de.make("loop_status", loopid=3, trigger_temperature=-100,
                                                            flags=0x0200))
        self.assertEqual(loop[24:36], bytes([3, 0, 0, 0, 0xFF, 0xFF, 0x9C, 0xFF, 0, 2, 255, 255]))
        w = de.KINDS["two_way_message"].record_bytes(de.make("two_way_message", frame=de.can_frame(2043, 0, [1])))
        self.assertEqual(w[36:52], bytes([0, 7, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 120, 0, 0xFF, 0x61]))
        self.assertEqual(w[52], 1)

    def test_time_of_day_per_kind(self):
        self.assertEqual(de.make("manual_event", utctime=10, flags=0x080000)["timeofday"], 10 + 7200 * 10 ** 6)
        self.assertEqual(de.make("two_way_message", utctime=10, flags=0xFC000000)["timeofday"], 10 - 3600 * 10 ** 6)
        self.assertEqual(de.make("loop_status", utctime=10, flags=0xFF00)["timeofday"], 10 - 900 * 10 ** 6)
        self.assertEqual(de.make("decoder_status", utctime=OPEN, flags=0x0100)["timeofday"],
                         -(1 << 63) + 900 * 10 ** 6 - 1)
        self.assertNotIn("timeofday", de.make("driver_info"))

    def test_list_entries_and_back(self):
        k = de.KINDS["loop_trigger"]
        body = k.list_body([de.make("loop_trigger", id=4, systemsetupid=2, loopid=8, strength=-5)])
        self.assertEqual(body[:12], bytes([1, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0]))
        self.assertEqual(len(body), 4 + 48)
        (back,) = k.parse_list(body)
        self.assertEqual((back["key"], back["loopid"], back["strength"]), (4, 8, -5))
        with self.assertRaises(ValueError):
            k.parse_list(body + b"\0")
        with self.assertRaises(ValueError):
            de.make("loop_trigger", colour=1)

    def test_can_frames(self):
        self.assertEqual(de.can_frame(2043, 0, [1])[:6], "ff6101")
        self.assertEqual(de.can_frame(160, 1, [])[:4], "1410")
        self.assertEqual(de.parse_can(de.can_frame(0x900, 1, range(8))),
                         {"id": 0x100, "rtr": 1, "length": 8, "data": "0001020304050607"})
        self.assertEqual(de.parse_can("ff6f" + "00" * 10)["data"], "00" * 8)  # length 15 reads 8

    def test_decoder_information(self):
        self.assertEqual(de.info_body("firmware_update", [dict(decoder_id=-1, word1=2, word2=3)]),
                         b"\xff" * 8 + bytes([2, 0, 0, 0, 3, 0, 0, 0]))
        gps = de.info_body("gps", [dict(decoder_id=7, rest="aa"), dict(decoder_id=8, block_id=9)])
        self.assertEqual(len(gps), 4 + 2 * (8 + 96))
        self.assertEqual(gps[4:21], struct.pack("<qq", 7, 7) + b"\xaa")
        self.assertEqual(gps[4 + 104 + 8:4 + 104 + 16], struct.pack("<q", 9))
        system = de.info_body("system", [dict(decoder_id=1, values=list(range(14)))])
        self.assertEqual(len(system), 4 + 8 + 62)
        version = de.info_body("version", [dict(decoder_id=1, text1="ab")])
        self.assertEqual(version[4 + 8:4 + 8 + 11], bytes([0, 0, 0, 0, 0, 2, 0, 0, 0]) + b"ab")
        self.assertEqual(version[-1], 48)
        log = de.info_body("log", [dict(decoder_id=1, items=[dict(id=3, label="x", message="yz", level=2)])])
        self.assertEqual(len(log), 8 + 20 + 31 + 3)
        fpga = de.info_body("fpga", [dict(decoder_id=1, byte=5, values=[1, 0x0203])])
        self.assertEqual(fpga[-8:], bytes([2, 0, 0, 0, 1, 0, 3, 2]))
        with self.assertRaises(ValueError):
            de.info_body("log", [])

    def test_hit_groups_and_activities(self):
        group = de.hit_group({"leading": 1, "hits": [{"first": 2, "second": -200, "raw": "0102030405a6"}] * 3})
        self.assertEqual(len(group), 66)
        self.assertEqual(group[36:46], bytes([2, 0, 0x38, 0xFF, 1, 2, 3, 4, 5, 0xA6]))
        body = de.activities_body([de.activity(id=2, day=3)])
        self.assertEqual(body[:20], bytes([1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF]))
        self.assertEqual(len(body), 4 + 48)


class Responder(decoder_manager_test.Responder):
    """The running program, with the login and framing helpers of the
    passing responder's test (whose own tests are not run again here)."""

    def request(self, message_id, on=1, start=OPEN, end=OPEN, event_data_id=1, request_id=0, setup_id=1):
        self.send(message_id, struct.pack("<IqqIB", setup_id, start, end, 0, on), request_id=request_id,
                  event_data_id=event_data_id)

    def test_status_subscriptions_answer_everything_stored(self):
        self.fake.ok("configure", settings={"dm_events": {
            "transponder_status": [{"id": 1, "transponderid": 5, "utctime": 100},
                                   {"id": 2, "transponderid": 5, "utctime": 200, "systemsetupid": 2}],
            "manual_event": [{"id": 3, "utctime": 50}, {"id": 4, "utctime": 150}]}})
        self.login()
        self.request(de.KINDS["transponder_status"].base, event_data_id=4, request_id=6)
        fields, body = self.read(0x30046)
        self.assertEqual((fields[4], fields[5]), (4, 6))
        self.assertEqual([o["key"] for o in de.KINDS["transponder_status"].parse_list(body)], [1])
        # Events: the window, as for passings.
        self.request(0x3002E, start=100, event_data_id=4)
        _, body = self.read(0x3002E)
        self.assertEqual([o["key"] for o in de.KINDS["manual_event"].parse_list(body)], [4])
        # Current requests: all data under their ids; loop statuses under the base id.
        for request_id, answer_id in ((0x30062, 0x30062), (0x30063, 0x30063), (0x3005E, 0x3005E),
                                      (0x30068, 0x30064)):
            self.request(request_id, event_data_id=4)
            _, body = self.read(answer_id)
        frames = self.fake.ok("wait_frames", id=0x30068)["frames"]
        self.assertEqual(frames[0]["decoded"]["on"], 1)

    def test_lists_and_information_by_command(self):
        self.login()
        self.request(0x3000A, event_data_id=2)
        self.read(0x3000A)
        self.request(0x30057, event_data_id=3)
        self.request(0x30063, event_data_id=5)
        self.read(0x30063)
        self.sync()
        answer = self.fake.ok("dm_send", what="list", kind="aux_event", change=1,
                              objects=[{"id": 9, "decoderid": 16, "flags": 0x101}])
        self.assertEqual(answer["sent"], 1)
        fields, body = self.read(0x3000B)
        self.assertEqual(fields[4], 2)
        self.assertEqual(de.KINDS["aux_event"].parse_list(body)[0]["decoderid"], 16)
        self.fake.ok("dm_send", what="list", kind="aux_status", objects=[{"id": 1}], as_current=True)
        fields, _ = self.read(0x30063)
        self.assertEqual(fields[4], 5)
        self.fake.ok("dm_send", what="decoder_info", kind="gps", entries=[{"decoder_id": 7}])
        fields, body = self.read(0x30057)
        self.assertEqual((fields[4], len(body)), (3, 4 + 104))
        self.fake.ok("dm_send", what="decoder_info", kind="log", entries=[{"decoder_id": 7}], event_data_id=8)
        fields, _ = self.read(0x30058)
        self.assertEqual(fields[4], 8)
        self.fake.ok("dm_send", what="hit_group", groups=[{"hits": [{}]}], event_data_id=2)
        _, body = self.read(0x3001F)
        self.assertEqual(len(body), 46)
        self.assertFalse(self.fake.call("dm_send", what="list", kind="nonsense")["ok"])
        self.assertFalse(self.fake.call("dm_send", what="list", kind="loop_trigger", as_current=True)["ok"])

    def test_hit_groups_and_activities_on_request(self):
        self.fake.ok("configure", settings={"dm_hit_groups": [{"leading": 4}], "dm_activities": [{"id": 3}]})
        self.login()
        self.send(0x3001E, struct.pack("<IqqIBI", 1, 0, OPEN, 0xFFFFFFFF, 1, 7), request_id=2, event_data_id=6)
        fields, body = self.read(0x3001E)
        self.assertEqual((fields[4], fields[5], body[:8]), (6, 2, bytes([1, 0, 0, 0, 4, 0, 0, 0])))
        self.send(0x30006, struct.pack("<IqqIBI", 1, OPEN, OPEN, 0xFFFFFFFF, 1, 0xFFFFFFFF), event_data_id=6)
        _, body = self.read(0x30006)
        self.assertEqual(struct.unpack_from("<III", body), (1, 1, 3))
        decoded = self.fake.ok("wait_frames", id=0x3001E)["frames"][0]["decoded"]
        self.assertEqual(decoded, {"systemsetupid": 1, "from": 0, "to": OPEN, "word": 0xFFFFFFFF, "on": 1, "value": 7})

    def test_commits_of_manual_events_and_two_way_messages(self):
        self.fake.ok("configure", settings={"dm_events": {"manual_event": [{"id": 1, "utctime": 10}]}})
        self.login()
        for base in (0x3002E, 0x3004A):
            self.request(base, start=0, event_data_id=2)
            self.read(base)
        k = de.KINDS["manual_event"]
        self.send(0x3002F, k.list_body([de.make("manual_event", id=dm.NONE, utctime=20, userdata=-5)]), request_id=3)
        fields, body = self.read(0x3002F)
        (inserted,) = k.parse_list(body)
        self.assertEqual((fields[4], fields[5], inserted["key"], inserted["userdata"]), (2, 3, 1000, -5))
        self.send(0x30030, k.list_body([de.make("manual_event", id=1, utctime=30)]))
        _, body = self.read(0x30030)
        self.assertEqual(k.parse_list(body)[0]["utctime"], 30)
        w = de.KINDS["two_way_message"]
        self.send(0x3004B, w.list_body([de.make("two_way_message", id=dm.NONE, transponderid=77,
                                                frame=de.can_frame(160, 1, []))]))
        _, body = self.read(0x3004B)
        (message,) = w.parse_list(body)
        self.assertEqual((message["key"], message["transponderid"], de.parse_can(message["frame"])["id"]),
                         (1001, 77, 160))
        stored = self.fake.ok("get_config")["settings"]["dm_events"]
        self.assertEqual(sorted((e["id"], e["utctime"]) for e in stored["manual_event"]), [(1, 30), (1000, 20)])


# The passing responder's own tests run from their module.
for name in [n for n in vars(decoder_manager_test.Responder) if n.startswith("test_")]:
    setattr(Responder, name, None)


if __name__ == "__main__":
    unittest.main()
