"""Frames of the appliance stream as bytes.

A frame is a 48-byte little-endian header followed by the body whose length
the header states. This module builds and cuts frames and nothing else: it
knows no socket, so the self-test drives it directly.

Header layout (offset, width, name):
   0 u32 version        4 u32 session_id     8 u32 length        12 u32 id
  16 u32 event_data_id 20 u32 request_id    24 u32 inner_id      28 u32 connection_id
  32 u32 dest_address  36 u32 source_address
  40 u16 dest_service  42 u16 source_service 44 u16 flags        46 u16 mask

Flags bit 0 marks a compressed body: a u32 uncompressed length followed by
raw deflate data (no zlib or gzip wrapper).
"""

import struct
import zlib

HEADER_SIZE = 48
HEADER_FORMAT = "<10I4H"
HEADER_FIELDS = (
    "version", "session_id", "length", "id", "event_data_id", "request_id",
    "inner_id", "connection_id", "dest_address", "source_address",
    "dest_service", "source_service", "flags", "mask",
)
U16_FIELDS = frozenset(("dest_service", "source_service", "flags", "mask"))
FLAG_COMPRESSED = 0x0001

assert struct.calcsize(HEADER_FORMAT) == HEADER_SIZE

# Service numbers.
SERVICE_DECODER_MANAGER = 3
SERVICE_APPLIANCE_MANAGER = 16
SERVICE_TRACK_MANAGER = 19
SERVICE_TIMING_MANAGER = 20
SERVICE_STREAM_PROTOCOL = 37
SERVICE_BEACON_MANAGER = 41
SERVICE_GRAPHICS_MANAGER = 42


def version_word(major, minor, build):
    return ((major & 0xFF) << 24) | ((minor & 0xFF) << 16) | (build & 0xFFFF)


# The version word each service writes on its frames: the one version of each
# manager that the library accepts, and the stream protocol's own.
SERVICE_VERSIONS = {
    SERVICE_APPLIANCE_MANAGER: version_word(1, 0, 10),
    SERVICE_BEACON_MANAGER: version_word(1, 0, 6),
    SERVICE_DECODER_MANAGER: version_word(1, 0, 66),
    SERVICE_GRAPHICS_MANAGER: version_word(1, 0, 4),
    SERVICE_TIMING_MANAGER: version_word(1, 0, 2),
    SERVICE_TRACK_MANAGER: version_word(1, 0, 8),
    SERVICE_STREAM_PROTOCOL: version_word(1, 0, 10),
}


def service_of(message_id):
    return (message_id >> 16) & 0xFFFF


def default_version(message_id):
    return SERVICE_VERSIONS.get(service_of(message_id), SERVICE_VERSIONS[SERVICE_STREAM_PROTOCOL])


def pack_header(fields):
    """Header bytes from a dict; missing fields are 0."""
    values = []
    for name in HEADER_FIELDS:
        value = int(fields.get(name, 0))
        limit = 0xFFFF if name in U16_FIELDS else 0xFFFFFFFF
        if value < 0 or value > limit:
            raise ValueError("header field %s out of range: %d" % (name, value))
        values.append(value)
    return struct.pack(HEADER_FORMAT, *values)


def unpack_header(data):
    if len(data) < HEADER_SIZE:
        raise ValueError("a header needs 48 bytes, got %d" % len(data))
    return dict(zip(HEADER_FIELDS, struct.unpack_from(HEADER_FORMAT, data, 0)))


def compress_body(body, level=6, declared_length=None):
    """u32 uncompressed length, then raw deflate of the body."""
    deflater = zlib.compressobj(level, zlib.DEFLATED, -15)
    data = deflater.compress(bytes(body)) + deflater.flush()
    length = len(body) if declared_length is None else declared_length
    return struct.pack("<I", length & 0xFFFFFFFF) + data


class InflateError(Exception):
    pass


def inflate_body(body, limit):
    """Undoes compress_body; refuses a declared length above limit, a stream
    that does not end, trailing bytes, or a size other than the declared."""
    if len(body) < 4:
        raise InflateError("compressed body shorter than its length word")
    (declared,) = struct.unpack_from("<I", body, 0)
    if declared > limit:
        raise InflateError("declared length %d above the limit %d" % (declared, limit))
    inflater = zlib.decompressobj(-15)
    try:
        data = inflater.decompress(bytes(body[4:]), declared + 1)
    except zlib.error as error:
        raise InflateError("inflate failed: %s" % error)
    if not inflater.eof:
        raise InflateError("deflate stream does not end")
    if inflater.unused_data:
        raise InflateError("%d bytes after the end of the deflate stream" % len(inflater.unused_data))
    if len(data) != declared:
        raise InflateError("inflated %d bytes, declared %d" % (len(data), declared))
    return data


def encode_frame(message_id, body=b"", compress=False, compress_level=6,
                 declared_length=None, **header):
    """One frame as bytes. Header fields not given take the values the
    appliance writes: the service's version word, source service from the id,
    everything else 0. `length` overrides the body length word (to send a
    lying header); `declared_length` the length word of a compressed body."""
    body = bytes(body)
    fields = {
        "version": default_version(message_id),
        "source_service": service_of(message_id),
    }
    fields.update({k: v for k, v in header.items() if v is not None})
    fields["id"] = message_id
    flags = int(fields.get("flags", 0))
    if compress:
        body = compress_body(body, compress_level, declared_length)
        flags |= FLAG_COMPRESSED
    fields["flags"] = flags
    if "length" not in header or header["length"] is None:
        fields["length"] = len(body)
    return pack_header(fields) + body


class Frame:
    """One received frame: its header as sent, and its body after inflation."""

    __slots__ = ("header", "body", "wire_body", "inflate_error")

    def __init__(self, header, body, wire_body, inflate_error=None):
        self.header = header
        self.body = body
        self.wire_body = wire_body
        self.inflate_error = inflate_error

    @property
    def id(self):
        return self.header["id"]

    @property
    def service(self):
        return service_of(self.header["id"])

    @property
    def compressed(self):
        return bool(self.header["flags"] & FLAG_COMPRESSED)

    def __repr__(self):
        return "Frame(id=0x%X, %d body bytes)" % (self.id, len(self.body))


class FrameTooLarge(Exception):
    pass


class FrameParser:
    """Cuts a byte stream into frames, whatever the stream's split into reads.

    feed() returns the frames that the bytes complete, in stream order. A
    body length above max_body raises FrameTooLarge (the stream cannot be
    resynchronised after that). A compressed body that does not inflate is
    kept as it came, with the reason in inflate_error.
    """

    def __init__(self, max_body=64 << 20):
        self.max_body = max_body
        self._buffer = bytearray()

    def pending(self):
        """Bytes held of an incomplete frame."""
        return len(self._buffer)

    def feed(self, data):
        self._buffer += data
        frames = []
        offset = 0
        buffer = self._buffer
        while len(buffer) - offset >= HEADER_SIZE:
            header = dict(zip(HEADER_FIELDS, struct.unpack_from(HEADER_FORMAT, buffer, offset)))
            length = header["length"]
            if length > self.max_body:
                raise FrameTooLarge("body length %d above the limit %d" % (length, self.max_body))
            end = offset + HEADER_SIZE + length
            if end > len(buffer):
                break
            wire_body = bytes(buffer[offset + HEADER_SIZE:end])
            body, error = wire_body, None
            if header["flags"] & FLAG_COMPRESSED:
                try:
                    body = inflate_body(wire_body, self.max_body)
                except InflateError as e:
                    error = str(e)
            frames.append(Frame(header, body, wire_body, error))
            offset = end
        if offset:
            del buffer[:offset]
        return frames


class BodyWriter:
    """Little-endian body fields: integers, a bool as one byte, a string as a
    u32 byte count and the bytes without terminator, raw bytes without count."""

    def __init__(self):
        self._parts = []

    def u8(self, v):
        self._parts.append(struct.pack("<B", v & 0xFF))
        return self

    def bool(self, v):
        return self.u8(1 if v else 0)

    def u16(self, v):
        self._parts.append(struct.pack("<H", v & 0xFFFF))
        return self

    def i16(self, v):
        self._parts.append(struct.pack("<h", v))
        return self

    def u32(self, v):
        self._parts.append(struct.pack("<I", v & 0xFFFFFFFF))
        return self

    def i32(self, v):
        self._parts.append(struct.pack("<i", v))
        return self

    def u64(self, v):
        self._parts.append(struct.pack("<Q", v & 0xFFFFFFFFFFFFFFFF))
        return self

    def i64(self, v):
        self._parts.append(struct.pack("<q", v))
        return self

    def f64(self, v):
        self._parts.append(struct.pack("<d", v))
        return self

    def string(self, text):
        data = text.encode("latin-1") if isinstance(text, str) else bytes(text)
        self.u32(len(data))
        self._parts.append(data)
        return self

    def raw(self, data):
        self._parts.append(bytes(data))
        return self

    def zeros(self, n):
        self._parts.append(bytes(n))
        return self

    def bytes(self):
        return b"".join(self._parts)


class BodyShort(Exception):
    pass


class BodyReader:
    """Reads the fields BodyWriter writes; raises BodyShort past the end."""

    def __init__(self, data):
        self._data = bytes(data)
        self._pos = 0

    def remaining(self):
        return len(self._data) - self._pos

    def _take(self, n):
        if n > self.remaining():
            raise BodyShort("need %d bytes at %d, %d left" % (n, self._pos, self.remaining()))
        part = self._data[self._pos:self._pos + n]
        self._pos += n
        return part

    def _unpack(self, fmt):
        return struct.unpack(fmt, self._take(struct.calcsize(fmt)))[0]

    def u8(self):
        return self._unpack("<B")

    def bool(self):
        return self.u8() == 1

    def u16(self):
        return self._unpack("<H")

    def u32(self):
        return self._unpack("<I")

    def i32(self):
        return self._unpack("<i")

    def u64(self):
        return self._unpack("<Q")

    def i64(self):
        return self._unpack("<q")

    def string_bytes(self):
        return self._take(self.u32())

    def string(self):
        return self.string_bytes().decode("latin-1")

    def raw(self, n):
        return self._take(n)

    def rest(self):
        return self._take(self.remaining())


# Body field kinds accepted in frame descriptions of the control channel:
# [kind, value] pairs, written in order.
_FIELD_WRITERS = {
    "u8": BodyWriter.u8, "bool": BodyWriter.bool, "u16": BodyWriter.u16, "i16": BodyWriter.i16,
    "u32": BodyWriter.u32, "i32": BodyWriter.i32, "u64": BodyWriter.u64, "i64": BodyWriter.i64,
    "f64": BodyWriter.f64, "string": BodyWriter.string,
    "hex": lambda w, v: w.raw(bytes.fromhex(v)),
    "string_hex": lambda w, v: w.string(bytes.fromhex(v)),
    "zeros": BodyWriter.zeros,
}


def body_from_fields(fields):
    writer = BodyWriter()
    for item in fields:
        if not isinstance(item, (list, tuple)) or len(item) != 2:
            raise ValueError("a body field is [kind, value], got %r" % (item,))
        kind, value = item
        if kind not in _FIELD_WRITERS:
            raise ValueError("unknown body field kind %r" % (kind,))
        _FIELD_WRITERS[kind](writer, value)
    return writer.bytes()
