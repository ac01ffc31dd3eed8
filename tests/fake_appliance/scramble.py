"""The login body's scrambling: a 64-bit block routine of the TEA form under a
128-bit key (four u32 words k0..k3), with a chosen number of cycles. The
login uses 8 cycles and scrambles only the first ceil(B / 2) of the body's B
8-byte blocks; the rest travel as they are.
"""

import re
import struct

DELTA = 0x9E3779B9
LOGIN_CYCLES = 8
_MASK = 0xFFFFFFFF


def encipher(y, z, key, cycles):
    k0, k1, k2, k3 = key
    total = 0
    for _ in range(cycles):
        total = (total + DELTA) & _MASK
        y = (y + ((((z << 4) & _MASK) + k0) ^ ((z + total) & _MASK) ^ ((z >> 5) + k1))) & _MASK
        z = (z + ((((y << 4) & _MASK) + k2) ^ ((y + total) & _MASK) ^ ((y >> 5) + k3))) & _MASK
    return y, z


def decipher(y, z, key, cycles):
    k0, k1, k2, k3 = key
    total = (DELTA * cycles) & _MASK
    for _ in range(cycles):
        z = (z - ((((y << 4) & _MASK) + k2) ^ ((y + total) & _MASK) ^ ((y >> 5) + k3))) & _MASK
        y = (y - ((((z << 4) & _MASK) + k0) ^ ((z + total) & _MASK) ^ ((z >> 5) + k1))) & _MASK
        total = (total - DELTA) & _MASK
    return y, z


def _blocks(data, key, cycles, routine):
    """Applies routine to the blocks of a little-endian byte string."""
    if len(data) % 8:
        raise ValueError("length %d is not a multiple of 8" % len(data))
    out = bytearray(data)
    for offset in range(0, len(data), 8):
        y, z = struct.unpack_from("<2I", data, offset)
        struct.pack_into("<2I", out, offset, *routine(y, z, key, cycles))
    return bytes(out)


def encipher_bytes(data, key, cycles):
    return _blocks(data, key, cycles, encipher)


def decipher_bytes(data, key, cycles):
    return _blocks(data, key, cycles, decipher)


def pad_login_body(body):
    """Zero bytes up to P = 8 * floor(n / 8) + 8: always 1 to 8 of them."""
    padded_length = 8 * (len(body) // 8) + 8
    return bytes(body) + bytes(padded_length - len(body))


def scrambled_block_count(length):
    """Blocks scrambled in a padded body of length bytes: the pairs of words
    w[i], w[i + 1] for i = 0, 2, 4, ... while i < B, B being the block count."""
    block_count = length // 8
    return (block_count + 1) // 2


def scramble_login(padded, key, cycles=LOGIN_CYCLES):
    if len(padded) < 8:
        return bytes(padded)
    cut = 8 * scrambled_block_count(len(padded))
    return encipher_bytes(padded[:cut], key, cycles) + bytes(padded[cut:])


def unscramble_login(body, key, cycles=LOGIN_CYCLES):
    if len(body) % 8:
        raise ValueError("login body of %d bytes is not whole 8-byte blocks" % len(body))
    if len(body) < 8:
        return bytes(body)
    cut = 8 * scrambled_block_count(len(body))
    return decipher_bytes(body[:cut], key, cycles) + bytes(body[cut:])


_KEY_PATTERN = re.compile(r"^\s*(0[xX][0-9a-fA-F]{1,8})\s*,\s*(0[xX][0-9a-fA-F]{1,8})\s*,"
                          r"\s*(0[xX][0-9a-fA-F]{1,8})\s*,\s*(0[xX][0-9a-fA-F]{1,8})\s*$")


def parse_key(text):
    """Four u32 words k0..k3 from "0x........,0x........,0x........,0x........"."""
    match = _KEY_PATTERN.match(text or "")
    if not match:
        # The text itself is a secret of the build: it is not repeated here.
        raise ValueError("a login key is four hexadecimal u32 words separated by commas")
    return tuple(int(word, 16) for word in match.groups())
