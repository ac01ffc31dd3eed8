"""The sample installation of the demo appliance (tools/demo/
sample_installation.py): every id it holds names an object of the sample,
each sector's entry and exit loops lie on a chain of sequence segments,
each segment's bitmask holds its own points and the fake takes all of it;
demo_appliance.py --sample starts, serves it and stops on SIGTERM.

Run: python3 -m unittest discover -s tests/fake_appliance -p '*_test.py'
"""

import json
import os
import subprocess
import sys
import time
import unittest

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
DEMO = os.path.join(HERE, "..", "..", "tools", "demo")
sys.path.insert(0, HERE)
sys.path.insert(0, DEMO)

import fake_appliance_test  # noqa: E402
import sample_installation  # noqa: E402
import track_manager  # noqa: E402

NOW = 1700000000000000


def by_id(objects):
    return {o["id"]: o for o in objects}


class Sample(unittest.TestCase):
    def setUp(self):
        self.settings = sample_installation.settings(NOW)
        self.setup = self.settings["dm_setup"]
        self.track = self.settings["tm_objects"]
        self.beacon = self.settings["bm_objects"]
        self.loops = by_id(self.setup["loop"])
        self.transponders = by_id(self.setup["transponder"])

    def test_what_it_holds(self):
        counts = {kind: len(objects) for part in (self.setup, self.track, self.beacon)
                  for kind, objects in part.items()}
        self.assertEqual(counts, {
            "decoder": 3, "loop": 3, "ioterminal": 3, "transponder": 8, "transpondergroup": 2,
            "tracksolutiongroup": 1, "tracksolution": 1, "sequence": 1, "sequencesegment": 3, "sector": 3,
            "segment": 3, "segmentdiagsettings": 3, "config": 3, "trigger": 3, "status": 3, "log": 1})
        (setup,) = self.settings["am_setups"]
        self.assertEqual(setup["flags"] & 1, 1, "in use")
        groups = {t["groupid"] for t in self.setup["transponder"]}
        self.assertEqual(groups, set(by_id(self.setup["transpondergroup"])))
        everything = [o for part in (self.setup, self.track, self.beacon) for objects in part.values()
                      for o in objects] + self.settings["dm_passings"]
        self.assertEqual({o.get("systemsetupid", 1) for o in everything}, {setup["id"]})

    def test_every_id_names_an_object_of_the_sample(self):
        ioterminals = by_id(self.setup["ioterminal"])
        groups = by_id(self.setup["transpondergroup"])
        segments = by_id(self.track["segment"])
        sequences = by_id(self.track["sequence"])
        solutions = by_id(self.track["tracksolution"])
        triggers = by_id(self.beacon["trigger"])
        references = (
            [(d["loopid"], self.loops) for d in self.setup["decoder"]]
            + [(d["ioterminalid"], ioterminals) for d in self.setup["decoder"]]
            + [(t["groupid"], groups) for t in self.setup["transponder"]]
            + [(s["groupid"], by_id(self.track["tracksolutiongroup"])) for s in self.track["tracksolution"]]
            + [(s["tracksolutionid"], solutions) for s in self.track["sequence"] + self.track["sequencesegment"]
               + self.track["sector"]]
            + [(s["sequenceid"], sequences) for s in self.track["sequencesegment"]]
            + [(s["segmentid"], segments) for s in self.track["sequencesegment"] + self.track["segmentdiagsettings"]]
            + [(d["transpondergroupid"], groups) for d in self.track["segmentdiagsettings"]]
            + [(o[k], self.loops) for o in self.track["sequencesegment"] + self.track["sector"]
               for k in ("entryloopid", "exitloopid")]
            + [(s[k], self.loops) for s in self.track["segment"] for k in ("loopid1", "loopid2")]
            + [(o["loopid"], self.loops) for kind in ("config", "trigger", "status") for o in self.beacon[kind]]
            + [(o["transponderid"], self.transponders) for kind in self.beacon for o in self.beacon[kind]]
            + [(o["triggerid"], triggers) for o in self.beacon["status"] + self.beacon["log"]]
            + [(p["loopid"], self.loops) for p in self.settings["dm_passings"]]
            + [(p["transponderid"], self.transponders) for p in self.settings["dm_passings"]])
        for number, (ref, objects) in enumerate(references):
            with self.subTest(number=number):
                self.assertIn(ref, objects)
        for s in self.track["sequencesegment"]:
            segment = segments[s["segmentid"]]
            self.assertEqual((segment["loopid1"], segment["loopid2"]), (s["entryloopid"], s["exitloopid"]))
        self.assertEqual(solutions[1]["length"], sum(s["length"] for s in self.track["segment"]))

    def test_each_sector_lies_on_a_chain_of_sequence_segments(self):
        # From the entry loop, sequence segments in order of their sequence's
        # weight and their own order, one after the other, to the exit loop.
        weights = {s["id"]: s["weight"] for s in self.track["sequence"]}
        chain = sorted(self.track["sequencesegment"], key=lambda s: (weights[s["sequenceid"]], s["order"]))
        after = {s["entryloopid"]: s for s in chain}
        self.assertEqual(len(after), len(chain), "one branch: every loop enters one sequence segment")
        lengths = {s["id"]: s["length"] for s in self.track["segment"]}
        for sector in self.track["sector"]:
            with self.subTest(sector=sector["name"]):
                loop, path = sector["entryloopid"], []
                while loop != sector["exitloopid"] and len(path) < len(chain):
                    path.append(after[loop])
                    loop = after[loop]["exitloopid"]
                self.assertEqual(loop, sector["exitloopid"])
                self.assertGreater(sum(lengths[s["segmentid"]] for s in path), 0)
        # The sectors together are the whole lap.
        self.assertEqual(sorted(s["entryloopid"] for s in self.track["sector"]), sorted(self.loops))

    def test_each_bitmask_holds_its_points_and_the_loops(self):
        for segment in self.track["segment"]:
            with self.subTest(segment=segment["id"]):
                width, height = segment["bitmaskwidth"], segment["bitmaskheight"]
                self.assertEqual(width % 8, 0)
                points = [(x, y) for x in range(width) for y in range(height)
                          if track_manager.bitmask_bit(segment, x, y)]
                self.assertGreater(len(points), 10)
        # Each loop's place is a point of a segment it bounds (absolute
        # place, relative bit).
        segments = self.track["segment"]
        for loop in self.setup["loop"]:
            with self.subTest(loop=loop["name"]):
                at = (loop["xpos"], loop["ypos"])
                self.assertTrue(any(
                    loop["id"] in (s["loopid1"], s["loopid2"])
                    and track_manager.bitmask_bit(s, at[0] - s["bitmaskx"], at[1] - s["bitmasky"])
                    for s in segments))

    def test_passings_follow_the_transponders_around_the_loops(self):
        passings = [sample_installation.passing(n, NOW) for n in range(1, 25)]
        self.assertEqual([p["id"] for p in passings], list(range(1, 25)))
        first = [p["loopid"] for p in passings if p["transponderid"] == 1001]
        self.assertEqual(first, [1, 2, 3])
        stored = self.settings["dm_passings"]
        self.assertEqual(len(stored), sample_installation.STORED_PASSINGS)
        self.assertTrue(all(NOW - 60000000 <= p["utctime"] < NOW for p in stored))

    def test_the_fake_takes_it(self):
        fake = fake_appliance_test.FakeProcess(
            "--config", json.dumps(self.settings),
            *[a for m in sample_installation.MODULES for a in ("--module", m)])
        try:
            self.assertEqual(fake.ready["event"], "ready", fake.ready)
            stored = fake.ok("get_config")["settings"]
            self.assertEqual(len(stored["dm_setup"]["transponder"]), 8)
            self.assertEqual(stored["tm_objects"]["segment"][0]["bitmask"], self.track["segment"][0]["bitmask"])
            self.assertEqual(len(stored["bm_objects"]["log"][0]["samples"]), 5)
        finally:
            fake.close()


class DemoApplianceSample(unittest.TestCase):
    def test_starts_serves_the_sample_and_stops_on_sigterm(self):
        env = dict(os.environ, KESTRO_LOGIN_KEY=fake_appliance_test.TEST_KEY_TEXT, PYTHONDONTWRITEBYTECODE="1")
        pid = os.getpid()
        host = "127.0.%d.%d" % ((pid >> 8) % 256, 2 + pid % 250)
        appliance = subprocess.Popen([sys.executable, os.path.join(DEMO, "demo_appliance.py"), "--sample",
                                      "--host", host, "--port", "0"], env=env, stdout=subprocess.PIPE, text=True)
        try:
            self.assertIn("listening on %s:" % host, appliance.stdout.readline())
        finally:
            appliance.terminate()
            start = time.monotonic()
            self.assertEqual(appliance.wait(timeout=10), 0)
            self.assertLess(time.monotonic() - start, 10)
            appliance.stdout.close()
        help_text = subprocess.run([sys.executable, os.path.join(DEMO, "demo_appliance.py"), "--help"],
                                   capture_output=True, text=True, timeout=30).stdout
        self.assertIn("--sample", help_text)


if __name__ == "__main__":
    unittest.main()
