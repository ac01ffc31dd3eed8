"""Service 42, the graphics manager, as the appliance speaks it: written from
the wire tables alone, independently of the library's C++ objects. Its
announcement is that of manager.py (the library's 0x2A0001 carries a u32
version word); it keeps no system setup and no lists. It answers

  0x2A0004 image request  u32 requestid, u8 type, u16 width, u16 height
  0x2A0006 image request  u32, u32, u32, i64, u16 width, u16 height

each with a chart image under the request's own id. The answer's header
request id is the request's; a request whose header request id is 0 (as
the library sends 0x2A0006) is answered with the first u32 of its body. The
image record takes that request id, the request's width and height (and
type, from 0x2A0004); the rest comes from the image setting. 0x2A0005
(u32, u32, u16, u16) is recorded only.

Chart image body: the 24-byte record (0 i64 timecreatedutc, 8 u32
requestid, 12 u16 width, 14 u16 height, 16 u8 type, 17 reserved[7]), u32
image length, the image bytes.
"""

import random
import struct
import zlib

import manager
from manager import Layout, raw
import wire

IMAGE = 0x2A0004
IMAGE_2 = 0x2A0005
IMAGE_EX = 0x2A0006
RECORD = Layout("chart image", 24, (
    ("timecreatedutc", 0, "q", 0), ("requestid", 8, "I", 0), ("width", 12, "H", 0), ("height", 14, "H", 0),
    ("type", 16, "B", 0), ("reserved", 17, raw(7), "00" * 7)))
REQUESTS = {
    IMAGE: (struct.Struct("<IBHH"), ("requestid", "type", "width", "height")),
    IMAGE_2: (struct.Struct("<IIHH"), ("word1", "word2", "width", "height")),
    IMAGE_EX: (struct.Struct("<IIIqHH"), ("word1", "word2", "word3", "time", "width", "height")),
}
assert [s.size for s, _ in REQUESTS.values()] == [9, 12, 24]
IMAGE_KEYS = set(RECORD.defaults) | {"data", "size", "seed", "length"}


def image_bytes(layout):
    """The image's bytes: "data" (hexadecimal), or "size" bytes, byte i
    being i mod 256, or with "seed" bytes of Python's random.Random(seed)."""
    if "data" in layout:
        return bytes.fromhex(layout["data"])
    size = int(layout.get("size", 0))
    if size < 0:
        raise ValueError("an image size is not negative")
    if layout.get("seed") is not None:
        return random.Random(layout["seed"]).randbytes(size)
    return (bytes(range(256)) * (size // 256 + 1))[:size]


def image_body(layout):
    """(body, image bytes) of an image; "length" writes another length."""
    unknown = set(layout) - IMAGE_KEYS
    if unknown:
        raise ValueError("unknown image fields: %s" % ", ".join(sorted(unknown)))
    data = image_bytes(layout)
    record = RECORD.pack(dict(RECORD.defaults, **{k: v for k, v in layout.items() if k in RECORD.defaults}))
    return record + struct.pack("<I", int(layout.get("length", len(data))) & 0xFFFFFFFF) + data, data


def parse_image(body):
    out = RECORD.parse(body[:RECORD.size])
    (length,) = struct.unpack_from("<I", body, RECORD.size)
    out["data"] = body[RECORD.size + 4:RECORD.size + 4 + length].hex()
    return out


def parse_request(message_id, body):
    layout, names = REQUESTS[message_id]
    return dict(zip(names, layout.unpack(body)))


class GraphicsManager(manager.ManagerResponder):
    name = "graphics_manager"
    service = wire.SERVICE_GRAPHICS_MANAGER
    prefix = "gm"
    other_messages = {"image": "image id"}
    own_help = {"answer_requests": "answer an image request with an image (true)",
                "image": "the image sent: record fields, and data (hex) or size and seed",
                "compress": "compress the images sent (false)"}
    summary = "service 42: chart images on request"
    manager_text = "graphics-manager"
    manager_address = 0x60
    subscribes_setup = False

    def own_values(self):
        return {"answer_requests": True, "image": {"size": 256, "timecreatedutc": 1700000000000000},
                "compress": False}

    def check_setting(self, key, value):
        if key == "gm_image":
            image_body(value)
        return value

    def decode_other(self, conn, frame):
        if frame.id in REQUESTS:
            return parse_request(frame.id, frame.body)
        if frame.id == self.id(1) and len(frame.body) == 4:
            return {"version": struct.unpack("<I", frame.body)[0]}
        return None

    def on_other(self, conn, frame):
        if frame.id not in (IMAGE, IMAGE_EX) or not self.setting("answer_requests"):
            return
        request = parse_request(frame.id, frame.body)
        request_id = frame.header["request_id"] or struct.unpack_from("<I", frame.body)[0]
        layout = dict(self.setting("image"), requestid=request_id, width=request["width"], height=request["height"])
        if frame.id == IMAGE:
            layout["type"] = request["type"]
        body, _ = image_body(layout)
        header = {"request_id": request_id, "compress": bool(self.setting("compress"))}
        conn.send(self.frame(conn, frame.id, body, frame, **header))
        self.sent(conn, frame.id, body, header)

    def sent(self, conn, message_id, body, header):
        if message_id in (IMAGE, IMAGE_EX):
            data = body[RECORD.size + 4:]
            self.appliance.add_event("gm_image", conn.number, id=message_id, request_id=header.get("request_id", 0),
                                     length=len(data), crc32=zlib.crc32(data))

    def unasked_other(self, conn, what, args):
        if what != "image":
            return super().unasked_other(conn, what, args)
        body, _ = image_body(args.get("image", self.setting("image")))
        return [(int(args.get("id", IMAGE)), body, {})]


def install(appliance):
    appliance.register(GraphicsManager(appliance))
