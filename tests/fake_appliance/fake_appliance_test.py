"""Self-test of the fake appliance: its framing, compression, login
unscrambling and records directly, then the running program over loopback
with a small client of its own that reads frames with struct alone, so the
fake's framing is checked against bytes written out here by hand.

Run: python3 -m unittest discover -s tests/fake_appliance -p '*_test.py'
"""

import json
import os
import queue
import socket
import struct
import subprocess
import sys
import threading
import time
import unittest
import zlib

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import fake_appliance  # noqa: E402
import records  # noqa: E402
import scramble  # noqa: E402
import stream_protocol  # noqa: E402
import wire  # noqa: E402

TEST_KEY_TEXT = "0x01234567,0x89ABCDEF,0xFEDCBA98,0x76543210"
TEST_KEY = (0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210)
HEADER = struct.Struct("<10I4H")
STREAM_VERSION = 0x0100000A


def header_bytes(version, session, length, message_id, event_data=0, request=0, inner=0, connection=0,
                 dest_addr=0, source_addr=0, dest_service=0, source_service=0, flags=0, mask=0):
    return HEADER.pack(version, session, length, message_id, event_data, request, inner, connection,
                       dest_addr, source_addr, dest_service, source_service, flags, mask)


class Framing(unittest.TestCase):
    def test_header_layout_is_the_wire_table(self):
        frame = wire.encode_frame(0x30005, b"\x01\x02\x03", session_id=0x11223344, event_data_id=5,
                                  request_id=6, inner_id=7, connection_id=8, dest_address=9,
                                  source_address=10, dest_service=3, mask=0xBEEF)
        expected = bytes.fromhex(
            "42000001" "44332211" "03000000" "05000300" "05000000" "06000000" "07000000" "08000000"
            "09000000" "0a000000" "0300" "0300" "0000" "efbe" "010203")
        self.assertEqual(frame, expected)

    def test_defaults_of_each_service(self):
        cases = [  # message id, version word the appliance writes
            (0x25000A, 0x0100000A), (0x30001, 0x01000042), (0x100001, 0x0100000A),
            (0x130001, 0x01000008), (0x140001, 0x01000002), (0x290001, 0x01000006),
            (0x2A0001, 0x01000004), (0x630001, 0x0100000A),
        ]
        for message_id, version in cases:
            with self.subTest(id=hex(message_id)):
                fields = HEADER.unpack(wire.encode_frame(message_id)[:48])
                self.assertEqual(fields[0], version)
                self.assertEqual(fields[3], message_id)
                self.assertEqual(fields[11], message_id >> 16)
                self.assertEqual(fields[2], 0)

    def test_any_split_gives_the_same_frames(self):
        stream = (wire.encode_frame(0x25000A, b"abc", session_id=1)
                  + wire.encode_frame(0x30001, b"", request_id=2)
                  + wire.encode_frame(0x100002, bytes(range(200)), compress=True))
        whole = wire.FrameParser().feed(stream)
        self.assertEqual([f.id for f in whole], [0x25000A, 0x30001, 0x100002])
        self.assertEqual(whole[2].body, bytes(range(200)))
        self.assertTrue(whole[2].compressed)
        expected = [(f.header, f.body) for f in whole]
        for cut in range(1, len(stream)):
            parser = wire.FrameParser()
            got = parser.feed(stream[:cut]) + parser.feed(stream[cut:])
            self.assertEqual([(f.header, f.body) for f in got], expected, "cut at %d" % cut)
            self.assertEqual(parser.pending(), 0)
        parser = wire.FrameParser()
        got = []
        for i in range(len(stream)):
            got += parser.feed(stream[i:i + 1])
        self.assertEqual([(f.header, f.body) for f in got], expected)

    def test_empty_body_completes_at_the_48th_byte(self):
        parser = wire.FrameParser()
        frame = wire.encode_frame(0x30001)
        self.assertEqual(parser.feed(frame[:47]), [])
        self.assertEqual(len(parser.feed(frame[47:] + frame[:10])), 1)
        self.assertEqual(parser.pending(), 10)

    def test_oversized_body_is_refused(self):
        parser = wire.FrameParser(max_body=100)
        with self.assertRaises(wire.FrameTooLarge):
            parser.feed(header_bytes(STREAM_VERSION, 0, 101, 0x30001))

    def test_body_fields(self):
        body = wire.body_from_fields([["u8", 1], ["bool", True], ["u16", 0x1234], ["u32", 5], ["u64", 2 ** 63],
                                      ["i64", -2], ["string", "ab"], ["hex", "ff00"], ["zeros", 2],
                                      ["string_hex", "00"]])
        self.assertEqual(body, bytes.fromhex("01" "01" "3412" "05000000" "0000000000000080"
                                             "feffffffffffffff" "020000006162" "ff00" "0000" "0100000000"))
        with self.assertRaises(ValueError):
            wire.body_from_fields([["u24", 1]])


class Compression(unittest.TestCase):
    def test_compressed_body_is_length_then_raw_deflate(self):
        body = b"passing " * 300
        packed = wire.compress_body(body)
        self.assertEqual(struct.unpack_from("<I", packed)[0], len(body))
        self.assertEqual(zlib.decompress(packed[4:], -15), body)  # zlib itself, no wrapper
        self.assertEqual(wire.inflate_body(packed, 1 << 20), body)

    def test_bad_compressed_bodies(self):
        good = wire.compress_body(b"x" * 100)
        cases = {
            "shorter than the length word": b"\x01\x00",
            "declared length too small": wire.compress_body(b"x" * 100, declared_length=99),
            "declared length too large": wire.compress_body(b"x" * 100, declared_length=101),
            "stream cut short": good[:-2],
            "bytes after the stream": good + b"\x00",
            "declared above the limit": wire.compress_body(b"x", declared_length=1 << 30),
            "not deflate": b"\x05\x00\x00\x00\xff\xff\xff\xff",
        }
        for name, data in cases.items():
            with self.subTest(name):
                with self.assertRaises(wire.InflateError):
                    wire.inflate_body(data, 1 << 20)

    def test_parser_keeps_an_uninflatable_body_with_the_reason(self):
        frame = header_bytes(0x01000042, 0, 6, 0x30001, flags=1) + b"\x04\x00\x00\x00\xff\xff"
        (got,) = wire.FrameParser().feed(frame)
        self.assertTrue(got.inflate_error)
        self.assertEqual(got.body, got.wire_body)


class Scrambling(unittest.TestCase):
    # Published 32-cycle TEA test vectors, from the cipher self-test table of
    # a widely used operating-system kernel (key and data as little-endian words).
    VECTORS_32 = [  # key, plain text, cipher text
        ("00000000000000000000000000000000", "0000000000000000", "0a3aea4140a9ba94"),
        ("0965431166443925513a16100a08126e", "6c6f6e6765725f746573745f76656374",
         "be7abb81952d1f1edd89a1250421df95"),
        ("4d763217053f752c5d0416361572632f",
         "54656120697320676f6f6420666f7220796f75212121207265616c6c79212121",
         "e04d5d3cb78c364794189591a9fc49f844d12dc299b8082a078973c24592c690"),
    ]

    def test_published_vectors_with_32_cycles(self):
        for key_hex, plain_hex, cipher_hex in self.VECTORS_32:
            key = struct.unpack("<4I", bytes.fromhex(key_hex))
            plain, cipher = bytes.fromhex(plain_hex), bytes.fromhex(cipher_hex)
            with self.subTest(key=key_hex):
                self.assertEqual(scramble.encipher_bytes(plain, key, 32), cipher)
                self.assertEqual(scramble.decipher_bytes(cipher, key, 32), plain)

    def test_the_login_routine_is_8_cycles(self):
        y, z = scramble.encipher(1, 2, TEST_KEY, 8)
        self.assertNotEqual((y, z), scramble.encipher(1, 2, TEST_KEY, 32))
        self.assertEqual(scramble.decipher(y, z, TEST_KEY, 8), (1, 2))

    def test_padding(self):
        cases = [(0, 8), (1, 8), (7, 8), (8, 16), (40, 48), (41, 48), (47, 48), (48, 56)]
        for n, padded in cases:
            with self.subTest(n=n):
                out = scramble.pad_login_body(b"\x01" * n)
                self.assertEqual(len(out), padded)
                self.assertEqual(out[n:], bytes(padded - n))

    def test_only_the_first_half_of_the_blocks_is_scrambled(self):
        cases = [(8, 1), (16, 1), (24, 2), (32, 2), (48, 3), (64, 4)]  # padded length, blocks scrambled
        plain = bytes(range(64))
        for length, blocks in cases:
            with self.subTest(length=length):
                out = scramble.scramble_login(plain[:length], TEST_KEY)
                cut = 8 * blocks
                self.assertEqual(out[cut:], plain[cut:length])
                for b in range(blocks):
                    self.assertNotEqual(out[8 * b:8 * b + 8], plain[8 * b:8 * b + 8])
                expected = b"".join(struct.pack("<2I", *scramble.encipher(
                    *struct.unpack_from("<2I", plain, 8 * b), TEST_KEY, 8)) for b in range(blocks))
                self.assertEqual(out[:cut], expected)
                self.assertEqual(scramble.unscramble_login(out, TEST_KEY), plain[:length])

    def test_key_text(self):
        self.assertEqual(scramble.parse_key(TEST_KEY_TEXT), TEST_KEY)
        self.assertEqual(scramble.parse_key(" 0x1, 0x2 ,0x3,0xffffffff"), (1, 2, 3, 0xFFFFFFFF))
        for bad in ["", "0x1,0x2,0x3", "1,2,3,4", "0x1,0x2,0x3,0x123456789", "0x1,0x2,0x3,0x4,0x5"]:
            with self.subTest(bad=bad):
                with self.assertRaises(ValueError):
                    scramble.parse_key(bad)

    def test_login_body_parsing(self):
        body = wire.BodyWriter().string("user").string("pw").string("app").string("pc").string("os").u32(9).bytes()
        self.assertEqual(len(body), 4 * 5 + 13 + 4)  # 37: padded to 40
        fields = stream_protocol.parse_login(scramble.pad_login_body(body))
        self.assertEqual(fields, {"user": "user", "password": "pw", "application": "app", "computer": "pc",
                                  "os": "os", "package": 9, "padding": 3})
        bad = {
            "padding not zero": body + b"\x00\x01\x00",
            "padding too long": body + bytes(11),
            "no padding": body + bytes(0),
            "truncated": body[:20] + bytes(4),
        }
        for name, plain in bad.items():
            with self.subTest(name):
                with self.assertRaises(ValueError):
                    stream_protocol.parse_login(plain)


class Records(unittest.TestCase):
    def test_appliance_record_layout(self):
        record = records.appliance_record(key=-2, address="10.1.2.3", model=7, build=31, flags=1, port=30709,
                                          full_host_name="a.local", host_name="a", release="r", system="s",
                                          time="t")
        self.assertEqual(len(record), 288)
        self.assertEqual(record[0:8], b"\xfe" + b"\xff" * 7)
        self.assertEqual(record[8:12], bytes([10, 1, 2, 3]))
        self.assertEqual(struct.unpack_from("<IIIH", record, 12), (7, 31, 1, 30709))
        for offset, size, text in [(26, 64, b"a.local"), (90, 32, b"a"), (122, 32, b"r"), (154, 64, b"s"),
                                   (218, 64, b"t")]:
            self.assertEqual(record[offset:offset + size], text + bytes(size - len(text)))
        self.assertEqual(record[282:], bytes(6))
        self.assertEqual(records.parse_appliance_record(record)["address"], "10.1.2.3")
        with self.assertRaises(ValueError):
            records.appliance_record(host_name="x" * 32)

    def test_login_record_level(self):
        record = records.login_record(50)
        self.assertEqual(len(record), 1360)
        self.assertEqual(record[4:6], b"\x32\x00")
        self.assertEqual(records.login_record(None, b"\x09" * 2000), b"\x09" * 1360)

    def test_versions_text(self):
        self.assertEqual(records.VERSIONS_TEXT, "000A00060042000400020008")


# The running program.

class FakeProcess:
    """The fake appliance as a child process, driven over its pipes."""

    def __init__(self, *args, env_key=TEST_KEY_TEXT):
        env = dict(os.environ, PYTHONDONTWRITEBYTECODE="1")
        env.pop("KESTRO_LOGIN_KEY", None)
        if env_key:
            env["KESTRO_LOGIN_KEY"] = env_key
        self.proc = subprocess.Popen([sys.executable, os.path.join(HERE, "fake_appliance.py")] + list(args),
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, env=env)
        self.lines = queue.Queue()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.ready = self.next_line(10)
        self.port = self.ready.get("port")
        self.tag = 0

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line)
        self.lines.put(None)

    def next_line(self, timeout):
        line = self.lines.get(timeout=timeout)
        if line is None:
            raise EOFError("the fake appliance ended")
        return json.loads(line)

    def call(self, cmd, timeout=15, **args):
        self.tag += 1
        request = dict(args, cmd=cmd, req=self.tag)
        self.proc.stdin.write(json.dumps(request) + "\n")
        self.proc.stdin.flush()
        answer = self.next_line(timeout)
        assert answer["req"] == self.tag, answer
        return answer

    def ok(self, cmd, **args):
        answer = self.call(cmd, **args)
        assert answer["ok"], answer
        return answer

    def close(self):
        try:
            self.proc.stdin.close()
        except OSError:
            pass
        if self.proc.poll() is None:
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(5)
        self.proc.stdout.close()


class Client:
    """A plain client that frames with struct only."""

    def __init__(self, port, address="127.0.0.1"):
        self.sock = socket.create_connection((address, port), timeout=5)
        self.sock.settimeout(5)

    def read_exact(self, n):
        data = b""
        while len(data) < n:
            part = self.sock.recv(n - len(data))
            if not part:
                raise EOFError("closed after %d of %d bytes" % (len(data), n))
            data += part
        return data

    def read_frame(self):
        head = self.read_exact(48)
        fields = HEADER.unpack(head)
        return fields, self.read_exact(fields[2]), head

    def send(self, message_id, body=b"", session=0, flags=0, version=STREAM_VERSION, **header):
        self.sock.sendall(header_bytes(version, session, len(body), message_id, flags=flags, **header) + body)

    def close(self):
        self.sock.close()


class Program(unittest.TestCase):
    ACCOUNTS = [{"user": "race", "password": "control", "level": 50},
                {"user": "viewer", "password": "", "level": 95, "record": "ab" * 8}]

    def setUp(self):
        self.fake = FakeProcess()
        self.assertEqual(self.fake.ready["event"], "ready")
        self.fake.ok("configure", settings={"accounts": self.ACCOUNTS})
        self.clients = []

    def tearDown(self):
        for c in self.clients:
            c.close()
        self.fake.close()

    def connect(self, read_hello=True):
        client = Client(self.fake.port)
        self.clients.append(client)
        if read_hello:
            fields, body, _ = client.read_frame()
            self.assertEqual(fields[3], 0x25000A)
        return client

    def login(self, client, user, password, app="app", computer="pc", os_text="Linux 6", package=1, key=TEST_KEY):
        body = (wire.BodyWriter().string(user).string(password).string(app).string(computer).string(os_text)
                .u32(package).bytes())
        client.send(0x25000B, scramble.scramble_login(scramble.pad_login_body(body), key), session=0x10001)
        return client.read_frame()

    def test_hello_is_sent_on_connect(self):
        client = self.connect(read_hello=False)
        fields, body, head = client.read_frame()
        name = b"fake-appliance"
        self.assertEqual(head, header_bytes(STREAM_VERSION, 0x10001, 4 + len(name) + 8, 0x25000A, source_service=37))
        self.assertEqual(body, struct.pack("<I", len(name)) + name + struct.pack("<Q", 0x001A2B3C4D5E))
        second = self.connect(read_hello=False)
        self.assertEqual(second.read_frame()[0][1], 0x10002)  # the next connection's session id

    def test_login_accepted_and_refused(self):
        fields, body, _ = self.login(self.connect(), "race", "control", package=0)
        self.assertEqual(fields[3], 0x25000B)
        self.assertEqual(len(body), 1 + 4 + 1360)
        self.assertEqual(body[0], 1)
        self.assertEqual(body[5 + 4:5 + 6], b"\x32\x00")  # user level 50 at byte 4 of the record
        fields, body, _ = self.login(self.connect(), "viewer", "")
        self.assertEqual(body[5:5 + 8], b"\xab\xab\xab\xab\x5f\x00\xab\xab")

        cases = [("race", "wrong", TEST_KEY), ("nobody", "", TEST_KEY), ("race", "control", (1, 2, 3, 4))]
        for user, password, key in cases:
            with self.subTest(user=user, password=password, key=key):
                client = self.connect()
                fields, body, _ = self.login(client, user, password, key=key)
                self.assertEqual((fields[3], body), (0x25000B, b"\x00"))
                self.assertEqual(client.sock.recv(10), b"")  # the fake closes after a refusal
        events = self.fake.ok("events", type="login")["events"]
        self.assertEqual([e["ok"] for e in events], [True, True, False, False, False])
        logins = self.fake.ok("frames", id=0x25000B)["frames"]
        self.assertEqual(logins[0]["decoded"], {"user": "race", "password": "control", "application": "app",
                                                "computer": "pc", "os": "Linux 6", "package": 0, "padding": 1})
        self.assertIn("error", logins[-1]["decoded"])

    def test_login_without_a_key_is_refused(self):
        fake = FakeProcess(env_key=None)
        try:
            self.assertFalse(fake.ok("get_config")["settings"]["login_key_set"])
            client = Client(fake.port)
            client.read_frame()
            body = scramble.pad_login_body(wire.BodyWriter().string("a").bytes())
            client.send(0x25000B, body)
            self.assertEqual(client.read_frame()[1], b"\x00")
            client.close()
        finally:
            fake.close()

    def test_answers_of_the_stream_protocol(self):
        self.fake.ok("configure", settings={
            "clock_mode": "echo", "clock_offset_us": 5000, "time_source": 2,
            "leap": {"change_time": 1025136035000000, "before": 15000000, "after": 16000000},
            "appliance": {"key": 0x1122334455667788, "host_name": "box", "build": 99}})
        record = records.appliance_record(key=0x1122334455667788, host_name="box", build=99)
        key = struct.pack("<Q", 0x1122334455667788)
        versions = b"000A00060042000400020008"
        cases = [  # request id, request body, expected reply body
            (0x25000C, b"", key + record + struct.pack("<I", len(versions)) + versions),
            (0x250018, b"", key + record),
            (0x25000F, b"", struct.pack("<qqq", 1025136035000000, 15000000, 16000000)),
            (0x25000E, struct.pack("<QQQ", 1000000, 1000007, 400), struct.pack("<QQQI", 1000000, 1000007, 1005000, 2)),
        ]
        client = self.connect()
        for message_id, request, reply in cases:
            with self.subTest(id=hex(message_id)):
                client.send(message_id, request, session=0x10001)
                fields, body, _ = client.read_frame()
                self.assertEqual((fields[0], fields[1], fields[3], fields[11]), (STREAM_VERSION, 0x10001, message_id, 37))
                self.assertEqual(body, reply)

    def test_clock_modes(self):
        client = self.connect()
        request = struct.pack("<QQQ", 10, 10, 0)
        for settings, check in [
            ({"clock_mode": "fixed", "clock_fixed_us": 123, "clock_offset_us": 1}, lambda t: t == 124),
            # The appliance's own clock on the internal scale: UTC less the epoch plus the leap value.
            ({"clock_mode": "system", "clock_offset_us": 0},
             lambda t: abs(t - (time.time_ns() // 1000 - 315964781000000 + 18000000)) < 5000000),
        ]:
            with self.subTest(settings=settings):
                self.fake.ok("configure", settings=settings)
                client.send(0x25000E, request)
                self.assertTrue(check(struct.unpack_from("<Q", client.read_frame()[1], 16)[0]))

    def test_unanswered_messages_are_recorded(self):
        client = self.connect()
        client.send(0x25000D, struct.pack("<QQII", 10, 20, 30, 40))
        client.send(0x250099, b"\x01")
        client.send(0x30001, b"\x02", version=0x01000042, request=7)
        client.send(0x25000F)
        fields, _, _ = client.read_frame()
        self.assertEqual(fields[3], 0x25000F)  # nothing came for the three before
        frames = self.fake.ok("wait_frames", count=4)["frames"]
        self.assertEqual([f["header"]["id"] for f in frames], [0x25000D, 0x250099, 0x30001, 0x25000F])
        self.assertEqual(frames[0]["decoded"], {"queued": 10, "max_queued": 20, "cpu": 30, "memory": 40})
        self.assertEqual(frames[2]["header"]["request_id"], 7)
        self.assertEqual(frames[2]["body"], "02")
        self.assertEqual(len(self.fake.ok("frames", service=3)["frames"]), 1)
        self.assertEqual(len(self.fake.ok("frames", since=frames[1]["seq"])["frames"]), 2)

    def test_received_compressed_frames_are_recorded_inflated(self):
        client = self.connect()
        body = bytes(range(256)) * 8
        packed = wire.compress_body(body)
        client.send(0x30002, packed, version=0x01000042, flags=1)
        (frame,) = self.fake.ok("wait_frames", id=0x30002)["frames"]
        self.assertEqual(bytes.fromhex(frame["body"]), body)
        self.assertTrue(frame["compressed"])
        self.assertEqual(frame["header"]["length"], len(packed))

    def test_send_split_batched_and_compressed(self):
        client = self.connect()
        frames = [{"id": 0x30010, "fields": [["u32", 1]], "request_id": 5},
                  {"id": 0x30011, "body": "", "version": 0x01000041, "session_id": 9},
                  {"id": 0x30012, "body": "ab" * 600, "compress": True}]
        expected = (header_bytes(0x01000042, 0x10001, 4, 0x30010, request=5, source_service=3) + b"\x01\0\0\0"
                    + header_bytes(0x01000041, 9, 0, 0x30011, source_service=3))
        options = [({}, 1), ({"batch": False}, 3), ({"split": [1, 47, 48, 60]}, 5), ({"split": "each_byte"}, None)]
        for extra, writes in options:
            with self.subTest(**{k: str(v) for k, v in extra.items()}):
                answer = self.fake.ok("send", frames=frames, **extra)
                if writes:
                    self.assertEqual(answer["writes"], writes)
                else:
                    self.assertEqual(answer["writes"], answer["bytes"])
                got = client.read_exact(len(expected))
                self.assertEqual(got, expected)
                fields, body, _ = client.read_frame()
                self.assertEqual((fields[3], fields[12]), (0x30012, 1))
                self.assertEqual(zlib.decompress(body[4:], -15), b"\xab" * 600)
                self.assertEqual(struct.unpack_from("<I", body)[0], 600)

    def test_send_raw_and_lying_headers(self):
        client = self.connect()
        self.fake.ok("send_raw", hex="00010203", split=[2])
        self.assertEqual(client.read_exact(4), b"\x00\x01\x02\x03")
        self.fake.ok("send", frame={"id": 0x30001, "body": "01", "length": 1000})
        self.assertEqual(HEADER.unpack(client.read_exact(48))[2], 1000)
        self.assertEqual(client.read_exact(1), b"\x01")
        self.fake.ok("send", frame={"id": 0x30001, "body": "01", "compress": True, "declared_length": 77})
        _, body, _ = client.read_frame()
        self.assertEqual(struct.unpack_from("<I", body)[0], 77)

    def test_stream_of_prepared_frames(self):
        client = self.connect()
        count = 20000
        frames = [{"id": 0x30020, "fields": [["u32", i]]} for i in range(7)]
        stream = self.fake.ok("stream", frames=frames, count=count)["stream"]
        payload = client.read_exact(count * 52)
        for i in (0, 1, 6, 7, count - 1):
            fields = HEADER.unpack_from(payload, 52 * i)
            self.assertEqual(fields[3], 0x30020)
            self.assertEqual(struct.unpack_from("<I", payload, 52 * i + 48)[0], i % 7)
        status = self.fake.ok("stream_wait", stream=stream)
        self.assertEqual((status["done"], status["sent_frames"], status["sent_bytes"]), (True, count, count * 52))

    def test_paced_stream_stamps_each_frame(self):
        client = self.connect()
        frames = [{"id": 0x30032, "fields": [["u64", 0], ["u32", 7]]}]
        before = time.monotonic_ns() // 1000
        stream = self.fake.ok("stream", frames=frames, count=5, interval_us=20000, stamp_at=48)["stream"]
        stamps = []
        for _ in range(5):
            _, body, _ = client.read_frame()
            stamps.append(struct.unpack_from("<q", body)[0])
            self.assertEqual(struct.unpack_from("<I", body, 8)[0], 7)  # the rest of the frame is left alone
        after = time.monotonic_ns() // 1000
        self.assertTrue(before <= stamps[0] <= stamps[-1] <= after)
        self.assertGreaterEqual(stamps[-1] - stamps[0], 4 * 20000 - 2000)  # paced, not batched
        self.assertTrue(self.fake.ok("stream_wait", stream=stream)["done"])
        self.assertFalse(self.fake.call("stream", frames=frames, count=1, interval_us=1, stamp_at=60)["ok"])

    def test_refuse_and_accept_again(self):
        port = self.fake.port
        self.fake.ok("refuse", mode="close")
        with self.assertRaises(ConnectionRefusedError):
            socket.create_connection(("127.0.0.1", port), timeout=5).close()
        self.fake.ok("accept")
        self.connect().close()
        self.fake.ok("refuse", mode="reset")
        with self.assertRaises(ConnectionResetError):
            # On a loaded machine the reset can reach the socket before the
            # connect call has returned; then the connect itself reports it.
            sock = socket.create_connection(("127.0.0.1", port), timeout=5)
            try:
                if sock.recv(10) == b"":
                    raise ConnectionResetError("closed")  # a reset may also read as the end
            finally:
                sock.close()
        self.assertEqual(len(self.fake.ok("wait_events", type="refused")["events"]), 1)
        self.fake.ok("accept")
        self.connect()

    def test_drop_and_reset(self):
        first = self.connect()
        second = self.connect()
        self.assertEqual(self.fake.ok("drop", conn=1)["conns"], [1])
        self.assertEqual(first.sock.recv(10), b"")
        self.fake.ok("drop", conn=2, reset=True)
        with self.assertRaises(ConnectionResetError):
            second.sock.recv(10)
        closed = self.fake.ok("wait_closed")["conns"]
        self.assertEqual(closed, [1, 2])
        self.assertFalse(self.fake.call("drop", conn=1)["ok"])  # already closed

    def test_peer_close_is_an_event(self):
        client = self.connect()
        client.close()
        events = self.fake.ok("wait_events", type="closed")["events"]
        self.assertEqual(events[0]["by"], "peer")

    def test_stall_and_resume(self):
        client = self.connect()
        self.fake.ok("stall")
        client.send(0x25000F)
        client.sock.settimeout(0.3)
        with self.assertRaises(socket.timeout):
            client.sock.recv(10)  # nothing answers for the 0.3 s
        self.assertEqual(self.fake.ok("frames")["frames"], [])  # and nothing was read
        client.sock.settimeout(5)
        self.fake.ok("resume")
        self.assertEqual(client.read_frame()[0][3], 0x25000F)
        self.assertEqual(len(self.fake.ok("wait_frames")["frames"]), 1)

    def test_new_connections_can_start_stalled(self):
        self.fake.ok("configure", settings={"stall_new": True})
        client = self.connect(read_hello=False)
        client.sock.settimeout(0.3)
        with self.assertRaises(socket.timeout):
            client.sock.recv(10)
        client.sock.settimeout(5)
        self.fake.ok("resume")
        self.fake.ok("send_hello")
        self.assertEqual(client.read_frame()[0][3], 0x25000A)

    def test_force_close(self):
        client = self.connect()
        self.fake.ok("force_close", code=3, text="maintenance", close=True)
        fields, body, _ = client.read_frame()
        self.assertEqual(fields[3], 0x250014)
        self.assertEqual(body, struct.pack("<II", 3, 11) + b"maintenance")
        self.assertEqual(client.sock.recv(10), b"")

    def test_canned_replies(self):
        client = self.connect()
        reply = {"id": 0x30101, "fields": [["u32", 42]], "echo": ["request_id", "event_data_id"]}
        self.fake.ok("on_message", id=0x30100, frames=[reply], times=1)
        self.fake.ok("on_message", id=0x30100, frames=[{"id": 0x30102}, {"id": 0x30103}], times=1)
        self.fake.ok("on_message", id=0x25000F, frames=[{"id": 0x30104}], also_default=True)
        self.fake.ok("on_message", id=0x250018, frames=[], then="drop")
        client.send(0x30100, b"", version=0x01000042, request=77, event_data=5)
        fields, body, _ = client.read_frame()
        self.assertEqual((fields[3], fields[5], fields[4], body), (0x30101, 77, 5, struct.pack("<I", 42)))
        client.send(0x30100, version=0x01000042)
        self.assertEqual([client.read_frame()[0][3] for _ in range(2)], [0x30102, 0x30103])
        client.send(0x30100, version=0x01000042)  # both rules used up: no reply
        client.send(0x25000F)
        self.assertEqual([client.read_frame()[0][3] for _ in range(2)], [0x30104, 0x25000F])
        client.send(0x250018)
        self.assertEqual(client.sock.recv(10), b"")
        rules = self.fake.ok("rules")["rules"]
        self.assertEqual([r["fired"] for r in rules], [1, 1, 1, 1])

    def test_oversized_frame_closes_the_connection(self):
        self.fake.ok("configure", settings={"max_body": 1000})
        client = self.connect()
        client.sock.sendall(header_bytes(STREAM_VERSION, 0, 1001, 0x30001))
        self.assertEqual(client.sock.recv(10), b"")
        self.assertEqual(len(self.fake.ok("wait_events", type="protocol_error")["events"]), 1)

    def test_waits_are_bounded_and_errors_are_answers(self):
        start = time.monotonic()
        answer = self.fake.call("wait_frames", count=1, timeout_ms=100)
        self.assertLess(time.monotonic() - start, 3)
        self.assertEqual((answer["ok"], answer["error"]), (False, "timeout"))
        self.assertFalse(self.fake.call("wait_connections", count=1, timeout_ms=50)["ok"])
        cases = [
            ("nonsense", {}), (["ping"], {}), ("configure", {"settings": {"no_such_setting": 1}}),
            ("send", {"frames": []}),
            ("send", {"frame": {"id": 1}}),  # no connection yet
            ("on_message", {"id": 1, "then": "explode"}), ("stream_wait", {"stream": 9}),
            ("configure", {"settings": {"login_key": "0x1"}}), ("load", {"module": "no_such_module"}),
        ]
        for cmd, args in cases:
            with self.subTest(cmd=cmd, args=args):
                answer = self.fake.call(cmd, **args)
                self.assertFalse(answer["ok"])
                self.assertTrue(answer["error"])
        self.assertEqual(self.fake.ok("ping")["req"], self.fake.tag)  # still serving

    def test_unknown_keys_are_refused_with_their_name(self):
        for module in fake_appliance.MODULES:
            self.fake.ok("load", module=module)
        client = self.connect()
        passing = {"id": 1, "loopid": 1, "transponderid": 1001}
        cases = [  # command, arguments, the keys refused
            ("ping", {"verbose": True}, ["verbose"]),
            ("wait_frames", {"count": 1, "timeoutms": 100}, ["timeoutms"]),
            ("send", {"frame": {"id": 0x30001}, "gap": 5}, ["gap"]),
            ("dm_send", {"what": "inserted", "passing": [passing]}, ["passing"]),
            # Keys of another message of the same command are not this one's.
            ("dm_send", {"what": "announce", "passings": [passing]}, ["passings"]),
            ("am_send", {"what": "setups", "setup": [], "zones": []}, ["setup", "zones"]),
            ("dm_setup_send", {"what": "list", "kind": "loop", "words": []}, ["words"]),
            ("tm_send", {"what": "subscribed", "systemsetupid": 1, "objects": []}, ["objects"]),
            ("bm_send", {"what": "logs", "logs": [], "trigger": 1}, ["trigger"]),
            ("ti_send", {"what": "list", "kind": "event", "case": "idset_count"}, ["case"]),
            ("gm_send", {"what": "image", "image": {}, "imgae": {}}, ["imgae"]),
            ("force_close", {"code": 1, "reason": "x"}, ["reason"]),
        ]
        for cmd, args, refused in cases:
            with self.subTest(cmd=cmd, args=args):
                answer = self.fake.call(cmd, **args)
                self.assertFalse(answer["ok"])
                for key in refused:
                    self.assertIn(repr(key), answer["error"])
                self.assertTrue(answer["error"].startswith(cmd + ": unknown key"), answer["error"])
        # Refused before anything was done: nothing stored, nothing sent.
        self.assertEqual(self.fake.ok("get_config")["settings"]["dm_passings"], [])
        self.assertEqual(self.fake.ok("connections")["connections"][0]["open"], True)
        client.sock.settimeout(0.2)
        with self.assertRaises(socket.timeout):
            client.read_exact(1)
        # An unknown message is the command's own refusal.
        self.assertIn("unknown message", self.fake.call("dm_send", what="passings_all", x=1)["error"])
        self.assertFalse(self.fake.call("dm_send", what=["inserted"])["ok"])
        self.assertEqual(self.fake.ok("ping")["req"], self.fake.tag)  # still serving

    def test_the_key_is_never_echoed(self):
        settings = self.fake.ok("get_config")["settings"]
        self.assertTrue(settings["login_key_set"])
        self.assertNotIn("01234567", json.dumps(settings).upper())

    def test_ends_when_its_input_closes(self):
        self.fake.proc.stdin.close()
        self.assertEqual(self.fake.proc.wait(10), 0)


class StartUp(unittest.TestCase):
    def test_bad_arguments_report_an_error(self):
        cases = [["--host", "0.0.0.0"], ["--config", "{\"no_such_setting\": 1}"]]
        for args in cases:
            with self.subTest(args=args):
                fake = FakeProcess(*args)
                try:
                    self.assertEqual(fake.ready["event"], "error")
                    self.assertEqual(fake.proc.wait(10), 2)
                finally:
                    fake.close()

    def test_help_lists_the_modules_and_every_setting(self):
        for option in ("-h", "--help"):
            with self.subTest(option=option):
                run = subprocess.run([sys.executable, os.path.join(HERE, "fake_appliance.py"), option],
                                     stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=30)
                self.assertEqual((run.returncode, run.stderr), (0, ""))
                self.assertNotIn("\"event\"", run.stdout)  # it only tells: no ready line
                lines = run.stdout.splitlines()
                heads = {line.split()[0] for line in lines if line.startswith("  ") and line.split()}
                self.assertLessEqual(set(fake_appliance.DEFAULT_MODULES + fake_appliance.MODULES), heads)
        # Every setting the running program takes, with every module loaded.
        fake = FakeProcess(*[a for m in fake_appliance.MODULES for a in ("--module", m)])
        try:
            settings = set(fake.ok("get_config")["settings"]) - {"login_key_set"} | {"login_key"}
            self.assertLessEqual(settings, heads)
            for key in settings:
                line = next(line for line in lines if line.split() and line.split()[0] == key)
                self.assertGreater(len(line.split()), 2, line)  # and says what it does
            # The refusal of an unknown setting says where they are listed.
            error = fake.call("configure", settings={"dm_setups": {}})["error"]
            self.assertIn("'dm_setups'", error)
            self.assertIn("--help", error)
        finally:
            fake.close()
        # Every responder module of the folder is listed.
        modules = []
        for name in os.listdir(HERE):
            if name.endswith(".py"):
                with open(os.path.join(HERE, name)) as f:
                    if "\ndef install(" in f.read():
                        modules.append(name[:-3])
        self.assertEqual(sorted(modules), sorted(fake_appliance.DEFAULT_MODULES + fake_appliance.MODULES))

    def test_bad_key_in_the_environment_is_refused_without_echo(self):
        fake = FakeProcess(env_key="0x12345678,nonsense")
        try:
            self.assertEqual(fake.ready["event"], "error")
            self.assertNotIn("12345678", fake.ready["error"])
        finally:
            fake.close()

    def test_several_addresses_at_one_port(self):
        # 127.0.0.1 and a second loopback address: one appliance each.
        fake = FakeProcess("--host", "127.0.0.1", "--host", "127.31.41.59")
        try:
            self.assertEqual(fake.ready["event"], "ready")
            port = fake.port
            for n, address in enumerate(["127.31.41.59", "127.0.0.1"], 1):
                client = Client(port, address)
                fields, _, _ = client.read_frame()
                self.assertEqual(fields[3], 0x25000A)
                events = fake.ok("wait_events", type="accepted", count=n)["events"]
                self.assertEqual(events[-1]["local"], address)
                client.close()
        finally:
            fake.close()
        # Other addresses only in a network namespace the test made.
        refused = FakeProcess("--host", "10.1.2.3")
        try:
            self.assertEqual(refused.ready["event"], "error")
            self.assertIn("loopback", refused.ready["error"])
        finally:
            refused.close()

    def test_given_port(self):
        probe = socket.socket()
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
        probe.close()
        fake = FakeProcess("--port", str(port))
        try:
            self.assertEqual(fake.port, port)
        finally:
            fake.close()


if __name__ == "__main__":
    unittest.main()
