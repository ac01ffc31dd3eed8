"""Fixed records the appliance sends: the 288-byte appliance record and the
1360-byte login record.

Appliance record (little-endian, texts zero-terminated inside their fields):
    0 i64 key            8 u32 IPv4 address (first octet in the lowest byte)
   12 u32 model         16 u32 build          20 u32 flags (bit 0: versions match)
   24 u16 port          26 char[64] full host name
   90 char[32] host name  122 char[32] release  154 char[64] system
  218 char[64] time     282 6 bytes zero padding

The login record is opaque to the library but for the user level, a u16 at
byte 4; the fake fills that and leaves the rest zero unless a test gives the
whole record.
"""

import socket
import struct

APPLIANCE_RECORD_SIZE = 288
LOGIN_RECORD_SIZE = 1360
LOGIN_LEVEL_OFFSET = 4

# The manager builds of appliance, beacon, decoder, graphics, timing and track
# manager, four upper-case hexadecimal digits each: what a matching appliance
# reports.
VERSIONS_TEXT = "%04X%04X%04X%04X%04X%04X" % (10, 6, 66, 4, 2, 8)

_TEXT_FIELDS = (
    # name, offset, size
    ("full_host_name", 26, 64),
    ("host_name", 90, 32),
    ("release", 122, 32),
    ("system", 154, 64),
    ("time", 218, 64),
)

APPLIANCE_DEFAULTS = {
    "key": 0x0000A1B2C3D4E5F6,
    "address": "127.0.0.1",
    "model": 3,
    "build": 0x1F,
    "flags": 1,
    "port": 30709,
    "full_host_name": "fake-appliance.local",
    "host_name": "fake-appliance",
    "release": "1.0.0",
    "system": "fake appliance",
    "time": "",
}


def _text_field(text, size):
    data = text.encode("latin-1") if isinstance(text, str) else bytes(text)
    if len(data) >= size:
        raise ValueError("text %r does not fit a %d-byte field" % (text, size))
    return data + bytes(size - len(data))


def _address_word(address):
    """The u32 whose lowest byte is the first octet."""
    if isinstance(address, int):
        return address & 0xFFFFFFFF
    return struct.unpack("<I", socket.inet_aton(address))[0]


def appliance_record(**fields):
    values = dict(APPLIANCE_DEFAULTS)
    unknown = set(fields) - set(values)
    if unknown:
        raise ValueError("unknown appliance record fields: %s" % ", ".join(sorted(unknown)))
    values.update(fields)
    record = bytearray(APPLIANCE_RECORD_SIZE)
    struct.pack_into("<qIIIIH", record, 0, values["key"], _address_word(values["address"]),
                     values["model"], values["build"], values["flags"], values["port"])
    for name, offset, size in _TEXT_FIELDS:
        record[offset:offset + size] = _text_field(values[name], size)
    return bytes(record)


def parse_appliance_record(record):
    if len(record) != APPLIANCE_RECORD_SIZE:
        raise ValueError("an appliance record has 288 bytes, got %d" % len(record))
    key, address, model, build, flags, port = struct.unpack_from("<qIIIIH", record, 0)
    out = {
        "key": key, "address": socket.inet_ntoa(struct.pack("<I", address)), "model": model,
        "build": build, "flags": flags, "port": port,
    }
    for name, offset, size in _TEXT_FIELDS:
        out[name] = bytes(record[offset:offset + size]).split(b"\0", 1)[0].decode("latin-1")
    return out


def login_record(level, record=None):
    """The login record of an account: the given bytes (padded or cut to the
    record size), with the user level written at byte 4 unless level is None."""
    data = bytearray(bytes(record or b"")[:LOGIN_RECORD_SIZE])
    data += bytes(LOGIN_RECORD_SIZE - len(data))
    if level is not None:
        struct.pack_into("<H", data, LOGIN_LEVEL_OFFSET, level & 0xFFFF)
    return bytes(data)
