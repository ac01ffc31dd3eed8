#!/usr/bin/env python3
"""Reference for transponder codes and their texts, written from the code
definition alone. One request per line on standard input, one answer each:

  text <code> <type>        -> the text form of the code
  code <type> <text hex>    -> the code of the text (decimal)
  name <type>               -> the type's name
"""
import re
import sys

ALPHABET = b"CFGHKLNPRSTVWXZ"
LETTER_TYPE = 6
BASE = 0x6000000
NAMES = ["N/A", "Orbin", "Orbin-3", "KZ", "Orbin-4", "QX7", "Kavdor", "Runlet", "Stridecard"]


NUMBER = re.compile(rb"[ \t\n\v\f\r]*([+-]?)([0-9]*)")


def strtoll(b):
    """strtoll(text, NULL, 10) in the C locale."""
    sign, digits = NUMBER.match(b).groups()
    digits = digits.lstrip(b"0")
    value = int(digits) if 0 < len(digits) <= 20 else (0 if not digits else 1 << 64)
    if sign == b"-":
        value = -value
    return max(min(value, (1 << 63) - 1), -(1 << 63))


def decimal(b):
    return strtoll(b) % (1 << 32)


def string_to_transponder(b, kind):
    if kind != LETTER_TYPE:
        return decimal(b)
    work = b.replace(b"-", b"")[:31]
    if len(work) == 7:
        work = b"C" + work
    if len(b) > 3 and len(work) >= 3 and all(c in ALPHABET for c in work[:3]):
        l0, l1, l2 = (ALPHABET.index(c) for c in work[:3])
        return (BASE + ((l0 * 15 + l1) * 15 + l2) * 100000 + decimal(work[3:])) % (1 << 32)
    return decimal(b)


def transponder_to_string(code, kind):
    if kind != LETTER_TYPE:
        return "%u" % code
    v = code & 0x1FFFFFFF
    if v < BASE:
        return "%u" % v
    n, serial = divmod(v - BASE, 100000)
    letters = bytes([ALPHABET[(n // 225) % 15], ALPHABET[(n // 15) % 15], ALPHABET[n % 15]]).decode()
    text = "%s-%05d" % (letters, serial)
    return text[1:] if text[0] == "C" else text


def type_name(kind):
    return NAMES[kind] if 0 <= kind < len(NAMES) else "Unknown"


def signed32(v):
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v >> 31 else v


def main():
    out = []
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == "text":
            out.append(transponder_to_string(int(words[1]), signed32(int(words[2]))))
        elif words[0] == "code":
            text = bytes.fromhex(words[2]) if len(words) > 2 else b""
            out.append(str(string_to_transponder(text, signed32(int(words[1])))))
        elif words[0] == "name":
            out.append(type_name(signed32(int(words[1]))))
        else:
            raise SystemExit("unknown request: " + line)
    sys.stdout.write("\n".join(out) + "\n")


main()
