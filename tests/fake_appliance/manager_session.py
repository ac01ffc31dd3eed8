"""A logged-in session with the running fake for the self-tests of a
manager's responder: the fake as a child process with one module loaded, a
plain client that frames with struct only, login, and frames of one service
sent and read with their header checked."""

import os
import struct
import sys
import unittest
import zlib

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import scramble  # noqa: E402
import wire  # noqa: E402
from fake_appliance_test import TEST_KEY, Client, FakeProcess  # noqa: E402

SESSION = 0x10001


class ManagerSession(unittest.TestCase):
    """Subclasses name MODULE, SERVICE and ANNOUNCE (the announce id)."""

    MODULE = None
    SERVICE = None
    ANNOUNCE = None

    def setUp(self):
        self.fake = FakeProcess("--module", self.MODULE)
        self.fake.ok("configure", settings={"accounts": [{"user": "race", "password": "control", "level": 50}]})
        self.client = Client(self.fake.port)
        fields, _, _ = self.client.read_frame()
        self.assertEqual(fields[3], 0x25000A)
        self.version = wire.SERVICE_VERSIONS[self.SERVICE]

    def tearDown(self):
        self.client.close()
        self.fake.close()

    def login(self, read_announce=True):
        body = (wire.BodyWriter().string("race").string("control").string("app").string("pc").string("os")
                .u32(1).bytes())
        self.client.send(0x25000B, scramble.scramble_login(scramble.pad_login_body(body), TEST_KEY), session=SESSION)
        fields, body, _ = self.client.read_frame()
        self.assertEqual((fields[3], body[0]), (0x25000B, 1))
        if read_announce:
            return self.read(self.ANNOUNCE)
        return None

    def send(self, message_id, body, request_id=0, event_data_id=0):
        self.client.send(message_id, body, session=SESSION, version=self.version, request=request_id,
                         event_data=event_data_id, dest_service=self.SERVICE)

    def read(self, message_id):
        """The next frame, which must be message_id of this service; its
        header fields and its body (inflated when it came compressed)."""
        fields, body, _ = self.client.read_frame()
        self.assertEqual(fields[3], message_id, "got 0x%X" % fields[3])
        self.assertEqual(fields[0], self.version)
        self.assertEqual(fields[11], self.SERVICE)  # source service
        if fields[12] & 1:
            self.assertEqual(struct.unpack_from("<I", body)[0], len(zlib.decompress(body[4:], -15)))
            body = zlib.decompress(body[4:], -15)
        return fields, body

    def request(self, base, setup_id, on=1, request_id=0, event_data_id=0):
        """A container's subscription request: u32 setup id, i64 from and to
        open, u32 option all ones, u8 on."""
        open_end = (1 << 63) - 1
        self.send(base, struct.pack("<IqqIB", setup_id, open_end, open_end, 0xFFFFFFFF, on), request_id=request_id,
                  event_data_id=event_data_id)
