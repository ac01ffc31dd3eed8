#!/usr/bin/env python3
"""The demo on a terminal of its own (a pseudo-terminal), against the demo
appliance serving the sample installation on a loopback address (as
scripts/demo.sh runs it): a key press and Ctrl-C each end it with a clean
disconnect, the count of passings shown and exit status 0; the key is not
echoed; -v shows the library's trace lines.

    demo_test.py --demo build/tools/kestro_demo --cache build/CMakeCache.txt
"""

import argparse
import os
import pty
import re
import select
import signal
import subprocess
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ARGS = None


def login_key(cache):
    """The login key the build was made with (the appliance must hold it)."""
    with open(cache) as f:
        for line in f:
            if line.startswith("KESTRO_LOGIN_KEY:STRING="):
                return line.split("=", 1)[1].strip()
    raise RuntimeError("no KESTRO_LOGIN_KEY in " + cache)


def loopback_host():
    # 127.0.x.y: the C++ tests take 127.1.0.1 and above.
    pid = os.getpid()
    return "127.0.%d.%d" % ((pid >> 8) % 256, 2 + pid % 250)


class Demo:
    """The demo running on a pseudo-terminal; its output is collected."""

    def __init__(self, argv):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execv(argv[0], argv)
        self.output = b""
        self.status = None

    def read_until(self, pattern, seconds):
        deadline = time.monotonic() + seconds
        while not re.search(pattern, self.output) and time.monotonic() < deadline:
            ready, _, _ = select.select([self.fd], [], [], 0.1)
            if ready:
                try:
                    data = os.read(self.fd, 4096)
                except OSError:
                    break
                if not data:
                    break
                self.output += data
        return re.search(pattern, self.output) is not None

    def wait(self, seconds):
        self.read_until(rb"\Z\A", seconds)  # reads until the terminal closes or the time is up
        deadline = time.monotonic() + seconds
        while self.status is None and time.monotonic() < deadline:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.status = os.waitstatus_to_exitcode(status)
            else:
                time.sleep(0.05)
        if self.status is None:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        os.close(self.fd)
        return self.status

    def text(self):
        return self.output.decode(errors="replace")


class DemoTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.host = loopback_host()
        env = dict(os.environ, KESTRO_LOGIN_KEY=login_key(ARGS.cache), PYTHONDONTWRITEBYTECODE="1")
        cls.appliance = subprocess.Popen(
            [sys.executable, os.path.join(HERE, "demo_appliance.py"), "--sample", "--host", cls.host, "--rate", "20"],
            env=env, stdout=subprocess.PIPE, text=True)
        ready = cls.appliance.stdout.readline()
        if "listening" not in ready:
            cls.appliance.kill()
            raise RuntimeError("the demo appliance did not start: " + ready)

    @classmethod
    def tearDownClass(cls):
        cls.appliance.terminate()
        try:
            cls.appliance.wait(timeout=10)
        except subprocess.TimeoutExpired:
            cls.appliance.kill()
            cls.appliance.wait()

    def run_until_passings(self, *options):
        demo = Demo([ARGS.demo, *options, self.host, "demo", "demo", "100000"])
        self.assertTrue(demo.read_until(rb"passing +2 ", 30), demo.text())
        return demo

    def check_ended_cleanly(self, demo, status):
        text = demo.text()
        self.assertEqual(status, 0, text)
        self.assertRegex(text, r"\n(\d+) passing\(s\) shown")
        # Disconnected: forced by the application, then back to the initial state.
        after = text.split("passing(s) shown", 1)[1]
        self.assertIn("connection state 8: disconnect forced", after)
        self.assertIn("connection state 0: initial", after)

    def test_a_key_press_ends_it_without_echo(self):
        demo = self.run_until_passings()
        os.write(demo.fd, b"q")
        status = demo.wait(20)
        self.check_ended_cleanly(demo, status)
        self.assertNotIn("q", demo.text().split("to stop):", 1)[1], "the key is not echoed")
        self.assertNotIn("[SDK]", demo.text())

    def test_ctrl_c_ends_it_and_v_shows_the_trace_lines(self):
        demo = self.run_until_passings("-v")
        os.kill(demo.pid, signal.SIGINT)
        status = demo.wait(20)
        self.check_ended_cleanly(demo, status)
        self.assertIn("[SDK] Disconnect() called.", demo.text())


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--demo", required=True)
    parser.add_argument("--cache", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)
