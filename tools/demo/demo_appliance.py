#!/usr/bin/env python3
"""Runs the fake appliance for the demo: it listens on 127.0.0.1:30709 with
the appliance and decoder managers, accepts the demo account (demo/demo,
user level 50), and once the demo has subscribed passings, sends passings
of a few transponders crossing three loops, a few per second, until it is
stopped (SIGTERM or Ctrl-C).

With --sample it serves the sample installation of sample_installation.py
instead: a system setup in use with three decoders, their loops and I/O
terminals, transponders in two groups, a track, beacon configurations with
statuses, triggers and logs, stored passings, and live passings of those
transponders on those loops (the track and beacon managers loaded too).

    demo_appliance.py [--sample] [--host 127.0.0.1] [--port 30709] [--rate 4]
"""

import argparse
import json
import os
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
FAKE = os.path.join(HERE, "..", "..", "tests", "fake_appliance", "fake_appliance.py")
sys.dont_write_bytecode = True
sys.path.insert(0, HERE)

import sample_installation  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description="the fake appliance for the demo and the README's examples")
    parser.add_argument("--sample", action="store_true",
                        help="serve the sample installation (decoders, loops, transponders, track, beacons)")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=30709)
    parser.add_argument("--rate", type=float, default=4.0, help="passings per second")
    args = parser.parse_args()

    if args.rate <= 0:
        parser.error("--rate is a number of passings per second above 0")
    config = {"accounts": [{"user": "demo", "password": "demo", "level": 50}]}
    modules = ["appliance_manager", "decoder_manager"]
    if args.sample:
        config.update(sample_installation.settings(int(time.time() * 1000000)))
        modules = sample_installation.MODULES
    fake = subprocess.Popen(
        [sys.executable, FAKE, "--host", args.host, "--port", str(args.port), "--config", json.dumps(config)]
        + [a for m in modules for a in ("--module", m)],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    running = [True]

    def stop(*_):
        running[0] = False

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)

    def command(cmd, **fields):
        fields["cmd"] = cmd
        fake.stdin.write(json.dumps(fields) + "\n")
        fake.stdin.flush()
        return json.loads(fake.stdout.readline() or "{}")

    ready = json.loads(fake.stdout.readline() or "{}")
    if ready.get("event") != "ready":
        print("demo appliance: %s" % ready.get("error", "did not start"), file=sys.stderr)
        return 1
    print("demo appliance listening on %s:%d" % (args.host, ready["port"]), flush=True)

    transponders = [(1, 1001), (1, 1002), (6, 0x6000000 + 1234 * 100000 + 42), (1, 1004)]
    number = 0
    try:
        while running[0]:
            # Passings go out once someone has subscribed them.
            if not command("frames", id=[0x30032], limit=1, bodies=False).get("frames"):
                time.sleep(0.2)
                continue
            utc = int(time.time() * 1000000)
            if args.sample:
                passing = sample_installation.passing(sample_installation.STORED_PASSINGS + 1 + number, utc)
            else:
                kind, code = transponders[number % len(transponders)]
                passing = {"id": 1 + number, "loopid": 1 + number % 3, "transponderid": code, "utctime": utc,
                           "flags": (kind << 24) | (4 << 16), "hits": 12, "strength": 850}
            command("dm_send", what="inserted", passings=[passing])
            number += 1
            time.sleep(1.0 / args.rate)
    except (OSError, ValueError):
        pass
    finally:
        try:
            fake.stdin.close()
        except OSError:
            pass
        try:
            fake.wait(timeout=5)
        except subprocess.TimeoutExpired:
            fake.kill()
    return 0


if __name__ == "__main__":
    sys.exit(main())
