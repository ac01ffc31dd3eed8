"""The running fake appliance with one manager module, for the self-tests of
the timing, beacon and graphics managers: a struct-only client that logs in
and reads the manager's frames, and checks of each frame's version word and
source service."""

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

OPEN = (1 << 63) - 1
NONE = 0xFFFFFFFF
SESSION = 0x10001


class ManagerCase(unittest.TestCase):
    MODULE = None
    SERVICE = None
    VERSION = None
    ADDRESS = None
    KINDS = None

    def setUp(self):
        self.fake = FakeProcess("--module", self.MODULE)
        self.fake.ok("configure", settings={"accounts": [{"user": "race", "password": "control", "level": 50}]})
        self.client = Client(self.fake.port)
        self.assertEqual(self.client.read_frame()[0][3], 0x25000A)

    def tearDown(self):
        self.client.close()
        self.fake.close()

    def mid(self, number):
        return self.SERVICE << 16 | number

    def login(self, announce=True):
        body = wire.BodyWriter().string("race").string("control").string("a").string("b").string("c").u32(1).bytes()
        self.client.send(0x25000B, scramble.scramble_login(scramble.pad_login_body(body), TEST_KEY), session=SESSION)
        fields, body, _ = self.client.read_frame()
        self.assertEqual((fields[3], body[0]), (0x25000B, 1))
        if announce:
            fields, body = self.read(self.mid(1))
            self.assertEqual(fields[9], self.ADDRESS)  # source address: the manager's
            r = wire.BodyReader(body)
            return r.string(), r.u32(), r.remaining()
        return None

    def send(self, message_id, body=b"", request_id=0, event_data_id=0):
        self.client.send(message_id, body, session=SESSION, version=self.VERSION, request=request_id,
                         event_data=event_data_id, dest_service=self.SERVICE)

    def read(self, message_id):
        """The next frame, which must have this id; its fields and body
        (inflated with zlib itself when it came compressed)."""
        fields, body, _ = self.client.read_frame()
        self.assertEqual(fields[3], message_id, "got 0x%X" % fields[3])
        self.assertEqual((fields[0], fields[11]), (self.VERSION, self.SERVICE))
        if fields[12] & 1:
            self.assertEqual(struct.unpack_from("<I", body)[0], len(zlib.decompress(body[4:], -15)))
            body = zlib.decompress(body[4:], -15)
        return fields, body

    def request(self, base, setup_id=1, on=1, event_data_id=0, request_id=0, start=OPEN, end=OPEN, option=NONE):
        self.send(base, struct.pack("<IqqIB", setup_id, start, end, option, on), request_id=request_id,
                  event_data_id=event_data_id)

    def sync(self):
        """Frames of one connection are handled in order: once the answer to
        this connect request is read, everything sent before it is handled."""
        self.send(self.mid(1))
        self.read(self.mid(1))

    def list_of(self, kind, body):
        return self.KINDS[kind].parse_list(body)

    def decoded(self, message_id, count=1):
        return [f["decoded"] for f in self.fake.ok("wait_frames", id=message_id, count=count)["frames"]]


class RecordTables:
    """Mixin for a TestCase: the records of KINDS against their tables.
    RECORDS: (kind, record size, field values, [(offset, bytes as hex)]);
    DEFAULTS: (kind, [(offset, bytes as hex)]) of a new object."""

    KINDS = None
    RECORDS = ()
    DEFAULTS = ()

    def test_record_offsets_are_the_tables(self):
        for kind, size, values, expected in self.RECORDS:
            with self.subTest(kind=kind):
                k = self.KINDS[kind]
                record = k.layout.pack(k.make(**values))
                self.assertEqual(len(record), size)
                for offset, data in expected:
                    self.assertEqual(record[offset:offset + len(data) // 2].hex(), data, "%s at %d" % (kind, offset))
                back = k.layout.parse(record)
                self.assertEqual({n: back[n] for n in values}, values)
        for kind, expected in self.DEFAULTS:
            record = self.KINDS[kind].layout.pack(self.KINDS.make(kind))
            for offset, data in expected:
                self.assertEqual(record[offset:offset + len(data) // 2].hex(), data, "%s default at %d" % (kind, offset))
