#!/usr/bin/env python3
"""Reference for the public records, written from the record tables alone:
reads one request per line on standard input and answers one line each.

  get <kind> <record hex>              -> name=value ... (the derived values)
  set <kind> <setter> <record hex> <args...>
                                       -> the record's bytes after the setter
  coord <value> <buffer size>          -> coordinate text as hex, or "null"
  parse <text hex>                     -> coordinate value of the text
  bitmask create <x> <y> <width> <height>
                                       -> the segment's rectangle and bitmask length
  bitmask set|test <bitmaskwidth> <bitmaskheight> <bytes hex or -> <x> <y>
                                       -> ok=... bytes=... (set) or set=... (test)

Numbers are decimal, booleans 0 or 1, floating-point values the hexadecimal
digits of their 64-bit pattern, texts hex. Arguments: decimal integers,
"t:<hex>" texts, "d:<hex>" doubles (64-bit pattern, little-endian), "b:<hex>"
byte strings.
"""
import math
import struct
import sys

INT64_MAX = (1 << 63) - 1


def u(rec, off, n):
    return int.from_bytes(rec[off:off + n], "little")


def s(rec, off, n):
    return int.from_bytes(rec[off:off + n], "little", signed=True)


def sbyte(b):
    return b - 256 if b & 0x80 else b


def dbl(x):
    return struct.pack("<d", x)[::-1].hex()


def utf8_cut(data, limit):
    """Where data is cut to at most limit bytes: limit, or the start of the
    UTF-8 character (a run of two to four bytes that Python's strict UTF-8
    decoder reads as one code point) that a cut there would split."""
    if len(data) <= limit:
        return len(data)
    for start in range(max(0, limit - 3), limit):
        for end in range(limit + 1, min(start + 4, len(data)) + 1):
            try:
                if len(bytes(data[start:end]).decode("utf-8")) == 1:
                    return start
            except UnicodeDecodeError:
                pass
    return limit


def text(rec, off, n):
    field = bytearray(rec[off:off + n])
    if 0 not in field:
        cut = utf8_cut(field, n - 1)
        field[cut:] = bytes(n - cut)
    return field[:field.index(0)].hex()


def bit(word, b):
    return (word >> b) & 1


def wrap64(v):
    v &= (1 << 64) - 1
    return v - (1 << 64) if v >> 63 else v


def coord_text(value, size):
    if size < 12 or value < -1800000000 or value > 1800000000:
        return None
    mag = abs(value)
    t = ("-" if value < 0 else "") + "%d.%07d" % (mag // 10000000, mag % 10000000)
    if len(t) + 1 > size:
        return None
    return t


def parse_coord(t):
    none = 0x7FFFFFFF
    if not t:
        return none
    sign = 1
    if t[:1] == b"-":
        sign = -1
        t = t[1:]
    number, scale, dot = 0, 10000000, False
    for c in t:
        if c == ord("."):
            if dot:
                return none
            dot = True
            continue
        if not (ord("0") <= c <= ord("9")):
            return none
        if number > (INT64_MAX - 9) // 10:
            return none
        number = number * 10 + (c - ord("0"))
        if dot:
            scale //= 10
    if scale != 0 and number * scale > 1800000000:
        return none
    return number * scale * sign


def coord_value(value):
    t = coord_text(value, 13)
    return "null" if t is None else t.encode().hex()


class Out:
    def __init__(self):
        self.items = []

    def __setitem__(self, name, value):
        if isinstance(value, bool):
            value = int(value)
        if isinstance(value, float):
            value = dbl(value)
        self.items.append("%s=%s" % (name, value))

    def line(self):
        return " ".join(self.items)


def utc_offset(byte):
    return sbyte(byte & 0xFF) * 900


def get_decoder(r, o):
    flags = u(r, 44, 4)
    for name, off, n in (("id", 0, 8), ("systemsetupid", 8, 4), ("loopid", 12, 4), ("ioterminalid", 16, 4),
                         ("type", 20, 4), ("version", 24, 4)):
        o[name] = s(r, off, n) if n == 8 else u(r, off, n)
    o["name"] = text(r, 93, 32)
    for name, off, n in (("ipaddress", 32, 4), ("networkmask", 36, 4), ("ntpserver", 40, 4), ("connectionip", 28, 4),
                         ("connectionport", 60, 2)):
        o[name] = u(r, off, n)
    o["latitude"] = s(r, 48, 4)
    o["longitude"] = s(r, 52, 4)
    o["latitudetext"] = coord_value(s(r, 48, 4))
    o["longitudetext"] = coord_value(s(r, 52, 4))
    o["gatetime"] = u(r, 58, 2)
    o["toggle1"] = u(r, 62, 2)
    o["toggle2"] = u(r, 64, 2)
    o["startofsecond"] = r[82]
    o["syncmethod"] = r[83]
    state = flags & 7
    o["state"] = state
    o["state0"] = state == 0
    o["state1"] = state == 1
    o["online"] = state >= 2
    o["state3"] = state >= 3
    o["state4"] = state >= 4
    for b in [3, 4] + list(range(6, 22)):
        o["flagbit%d" % b] = bit(flags, b)
    o["squelch"] = s(r, 56, 2) / 100.0
    for i in range(16):
        o["holdoff%d" % i] = u(r, 66 + 2 * (i % 8), 2)
    for i in range(16):
        o["iolow%d" % i] = r[84 + i % 8] & 15
        o["iohigh%d" % i] = r[84 + i % 8] >> 4
    for i in range(8):
        o["bit%d" % i] = bit(r[92], i % 4)
    for i in range(8):
        byte = r[125 + (i // 2) % 2]
        o["nibble%d" % i] = (byte >> 4) if i % 2 else (byte & 15)


def get_ioterminal(r, o):
    flags, status = u(r, 12, 4), u(r, 16, 4)
    o["id"] = u(r, 0, 4)
    o["systemsetupid"] = u(r, 4, 4)
    o["order"] = u(r, 8, 4)
    o["flagbit1"] = bit(flags, 1)
    o["flagbit2"] = bit(flags, 2)
    for b in range(6):
        o["status%d" % b] = bit(status, b)
    o["xpos"] = u(r, 20, 4)
    o["ypos"] = u(r, 24, 4)
    o["latitude"] = s(r, 28, 4)
    o["longitude"] = s(r, 32, 4)
    o["latitudetext"] = coord_value(s(r, 28, 4))
    o["longitudetext"] = coord_value(s(r, 32, 4))
    o["syncmethod"] = r[36]
    o["name"] = text(r, 37, 16)
    o["description"] = text(r, 53, 56)


def get_loop(r, o):
    flags, status = u(r, 16, 4), u(r, 20, 4)
    o["id"] = u(r, 0, 4)
    o["systemsetupid"] = u(r, 4, 4)
    o["twowayid"] = u(r, 8, 4)
    o["order"] = u(r, 12, 4)
    for b in (1, 2, 3):
        o["flagbit%d" % b] = bit(flags, b)
    o["flags16to17"] = (flags >> 16) & 3
    for b in range(7):
        o["status%d" % b] = bit(status, b)
    o["xpos"] = u(r, 24, 4)
    o["ypos"] = u(r, 28, 4)
    for name, off in (("latitude0", 32), ("latitude1", 36), ("longitude0", 40), ("longitude1", 44)):
        o[name] = s(r, off, 4)
        o[name + "text"] = coord_value(s(r, off, 4))
    o["syncmethod"] = r[48]
    o["name"] = text(r, 49, 16)
    o["description"] = text(r, 65, 52)


def get_transponder(r, o):
    flags = u(r, 16, 4)
    o["id"] = u(r, 0, 4)
    o["systemsetupid"] = u(r, 4, 4)
    o["shortid"] = u(r, 8, 4)
    o["hasshortid"] = u(r, 8, 4) != 0xFFFFFFFF
    o["groupid"] = u(r, 12, 4)
    for b in range(7):
        o["flagbit%d" % b] = bit(flags, b)
    o["flags16to19"] = (flags >> 16) & 15
    o["flags20to23"] = (flags >> 20) & 15
    date = u(r, 20, 4)
    o["lastactivitydate"] = date
    t = date * 86400000000
    o["lastactivitytime"] = INT64_MAX if date == 0xFFFFFFFF or t > INT64_MAX else t
    o["label"] = text(r, 24, 16)
    o["haslabel"] = r[24] != 0


def get_transpondergroup(r, o):
    o["id"] = u(r, 0, 4)
    o["systemsetupid"] = u(r, 4, 4)
    o["flags"] = u(r, 8, 4)
    o["name"] = text(r, 12, 16)
    o["description"] = text(r, 28, 48)


def get_passing(r, o):
    flags = u(r, 36, 4)
    o["utctime"] = s(r, 0, 8)
    o["timeofday"] = s(r, 8, 8)
    o["id"] = u(r, 16, 4)
    o["systemsetupid"] = u(r, 20, 4)
    o["loopid"] = u(r, 24, 4)
    o["transponderid"] = u(r, 28, 4)
    o["transpondershortid"] = u(r, 32, 4)
    o["flags6to8"] = (flags >> 6) & 7
    for b in (10, 13, 14, 15):
        o["flagbit%d" % b] = bit(flags, b)
    o["utcoffset"] = utc_offset(r[38])
    o["type"] = (flags >> 24) & 15
    for i in range(8):
        o["userflags%d" % i] = r[40 + i % 4]
    o["strength"] = s(r, 44, 2) / 100.0
    o["hits"] = u(r, 46, 2)


def get_passingfirstcontact(r, o):
    flags = u(r, 32, 4)
    o["utctime"] = s(r, 0, 8)
    o["timeofday"] = s(r, 8, 8)
    o["systemsetupid"] = u(r, 16, 4)
    o["loopid"] = u(r, 20, 4)
    o["transponderid"] = u(r, 24, 4)
    o["transpondershortid"] = u(r, 28, 4)
    o["type"] = flags & 15
    o["utcoffset"] = utc_offset(r[34])


def get_manualevent(r, o):
    flags = u(r, 32, 4)
    o["utctime"] = s(r, 0, 8)
    o["timeofday"] = s(r, 8, 8)
    o["userdata"] = s(r, 16, 8)
    o["id"] = u(r, 24, 4)
    o["systemsetupid"] = u(r, 28, 4)
    o["flagbit0"] = bit(flags, 0)
    o["flagsbyte1"] = r[33]
    o["utcoffset"] = utc_offset(r[34])
    for i in range(8):
        o["userflags%d" % i] = r[36 + i % 4]


def get_twowaymessage(r, o):
    flags = u(r, 36, 4)
    o["utctime"] = s(r, 0, 8)
    o["timeofday"] = s(r, 8, 8)
    o["id"] = u(r, 16, 4)
    o["systemsetupid"] = u(r, 20, 4)
    o["requestid"] = u(r, 24, 4)
    o["transponderid"] = u(r, 28, 4)
    o["transpondershortid"] = u(r, 32, 4)
    o["loopid"] = u(r, 40, 4)
    o["value"] = s(r, 44, 2) / 100.0
    o["timetoexpire"] = u(r, 48, 2)
    o["flags0to1"] = flags & 3
    o["flagbit2"] = bit(flags, 2)
    o["flagbit3"] = bit(flags, 3)
    o["type"] = (flags >> 8) & 15
    o["utcoffset"] = utc_offset(r[39])
    o["frame"] = r[50:62].hex()
    word = r[50] << 8 | r[51]
    length = min(word & 15, 8)
    o["canid"] = word >> 5
    o["canrtr"] = (word >> 4) & 1
    o["canlength"] = length
    o["candata"] = r[52:52 + length].hex()


def get_auxevent(r, o):
    flags = u(r, 36, 4)
    o["decoderid"] = s(r, 0, 8)
    o["utctime"] = s(r, 8, 8)
    o["timeofday"] = s(r, 16, 8)
    o["id"] = u(r, 24, 4)
    o["systemsetupid"] = u(r, 28, 4)
    o["ioterminalid"] = u(r, 32, 4)
    o["flagsbyte0"] = flags & 0xFF
    for b in (8, 9, 10, 11):
        o["flagbit%d" % b] = bit(flags, b)
    o["utcoffset"] = utc_offset(r[38])


def get_auxstatus(r, o):
    o["id"] = u(r, 24, 4)
    o["systemsetupid"] = u(r, 28, 4)
    o["decoderid"] = s(r, 0, 8)
    o["ioterminalid"] = u(r, 32, 4)
    o["utctime"] = s(r, 8, 8)
    o["timeofday"] = s(r, 16, 8)
    o["inputs"] = r[52]
    output = u(r, 48, 4)
    o["outputs"] = output
    for i in range(16):
        o["input%d" % i] = bit(r[52], i % 8)
    for i in range(16):
        o["output%d" % i] = (output >> (4 * (i % 8))) & 15
    for i in range(8):
        o["analoginraw%d" % i] = r[40 + i % 4]
        o["analogin%d" % i] = r[40 + i % 4] / 11.087
        o["analogoutraw%d" % i] = r[44 + i % 4]
        o["analogout%d" % i] = r[44 + i % 4] / 11.087
    o["flagbit0"] = bit(u(r, 36, 4), 0)
    o["utcoffset"] = utc_offset(r[38])


def get_driverinfo(r, o):
    offset = utc_offset(r[25])
    o["id"] = u(r, 16, 4)
    o["systemsetupid"] = u(r, 20, 4)
    o["transponderid"] = u(r, 28, 4)
    o["driverid"] = u(r, 32, 4)
    begin, end = s(r, 0, 8), s(r, 8, 8)
    o["utcbegintime"] = begin
    o["utcendtime"] = end
    o["begintimeofday"] = INT64_MAX if begin == INT64_MAX else wrap64(begin + offset * 1000000)
    o["endtimeofday"] = INT64_MAX if end == INT64_MAX else wrap64(end + offset * 1000000)
    o["utcoffset"] = offset
    o["flagbit0"] = bit(u(r, 24, 4), 0)


def get_loopstatus(r, o):
    o["id"] = u(r, 16, 4)
    o["systemsetupid"] = u(r, 20, 4)
    o["loopid"] = u(r, 24, 4)
    o["utctime"] = s(r, 0, 8)
    o["timeofday"] = s(r, 8, 8)
    o["utcoffset"] = utc_offset(r[33])
    o["utcoffsetraw"] = r[33]
    o["flagbit0"] = bit(r[32], 0)
    o["flagbit1"] = bit(r[32], 1)
    o["triggerstrength"] = s(r, 28, 2) / 100.0
    o["hastriggerstrength"] = u(r, 28, 2) != 0xFFFF
    o["triggertemperature"] = s(r, 30, 2) / 10.0
    o["hastriggertemperature"] = u(r, 30, 2) != 0xFFFF
    o["noisetwoway"] = -(r[34] * 0.5)
    o["hasnoisetwoway"] = r[34] != 0xFF
    o["noiseorbin"] = -(r[35] * 0.5)
    o["hasnoiseorbin"] = r[35] != 0xFF


def get_transponderstatus(r, o):
    flags = u(r, 36, 4)
    version = r[47]
    info = u(r, 40, 2)
    o["id"] = u(r, 16, 4)
    o["systemsetupid"] = u(r, 20, 4)
    o["loopid"] = u(r, 24, 4)
    o["transponderid"] = u(r, 28, 4)
    o["transpondershortid"] = u(r, 32, 4)
    o["utctime"] = s(r, 0, 8)
    o["timeofday"] = s(r, 8, 8)
    o["version"] = version
    o["noise"] = r[43] / 2.45 - 97.0
    o["strength"] = r[44] / 2.45 - 97.0
    o["voltage"] = r[46] / 10.0
    o["batteryvoltage"] = r[42] / 10.0
    o["temperature"] = float(r[45])
    o["flagbit0"] = bit(flags, 0)
    o["flagbit1"] = bit(flags, 1)
    o["flags8to9"] = (flags >> 8) & 3
    o["utcoffset"] = utc_offset(r[39])
    o["version24"] = version >= 24
    o["lowvoltage"] = version >= 24 and r[46] < 70
    o["batterylevel"] = ((info >> 2) & 7) * 20 if version >= 24 else 255
    o["batteryvalue"] = (info >> 5) * 10 if version >= 24 else 65535


def get_decoderstatus(r, o):
    o["id"] = u(r, 24, 4)
    o["systemsetupid"] = u(r, 28, 4)
    o["decoderid"] = s(r, 0, 8)
    o["loopid"] = u(r, 32, 4)
    o["ioterminalid"] = u(r, 36, 4)
    o["utctime"] = s(r, 8, 8)
    o["timeofday"] = s(r, 16, 8)
    o["temperature"] = float(sbyte(r[42]))
    o["voltage"] = r[44] / 10.0
    o["noisetwoway"] = -(r[45] * 0.5)
    o["hasnoisetwoway"] = r[45] != 0xFF
    o["noiseorbin"] = -(r[46] * 0.5)
    o["hasnoiseorbin"] = r[46] != 0xFF
    o["flagbit0"] = bit(r[40], 0)
    o["flagbit1"] = bit(r[40], 1)
    o["utcoffset"] = utc_offset(r[41])
    o["gpsnumber"] = r[43] >> 2
    o["gpsflag"] = bit(r[43], 1)


def get_systemsetup(r, o):
    o["replayerutcstarttime"] = s(r, 0, 8)
    o["replayerutcbegintime"] = u(r, 8, 4)
    o["replayerutcendtime"] = u(r, 12, 4)
    o["id"] = u(r, 16, 4)
    o["inuse"] = bit(u(r, 20, 4), 0)
    o["statusflag"] = bit(u(r, 24, 4), 0)
    o["syncpulseinput"] = r[28]
    o["mode"] = r[29]
    o["masterconnectionstate"] = r[30]
    o["masterconnected"] = r[30] == 5
    for name, off, n in (("description", 31, 64), ("guid", 95, 64), ("timezoneid", 159, 64),
                         ("masterhostname", 223, 64), ("masterusername", 287, 32), ("masterpassword", 319, 32)):
        o[name] = text(r, off, n)


def get_appliance(r, o):
    o["id"] = s(r, 0, 8)
    o["address"] = u(r, 8, 4)
    o["mod"] = u(r, 12, 4)
    o["bld"] = u(r, 16, 4)
    o["versionmatched"] = bit(u(r, 20, 4), 0)
    o["port"] = u(r, 24, 2)
    for name, off, n in (("name", 26, 64), ("hst", 90, 32), ("rel", 122, 32), ("sys", 154, 64), ("tim", 218, 64)):
        o[name] = text(r, off, n)


def get_log(r, o):
    o["utctime"] = s(r, 0, 8)
    o["userfield"] = s(r, 8, 8)
    o["id"] = u(r, 16, 4)
    o["systemsetupid"] = u(r, 20, 4)
    o["moduleid"] = u(r, 24, 2)
    o["level"] = r[26]
    o["label"] = text(r, 27, 50)
    o["message"] = text(r, 77, 255)


def get_sector(r, o):
    for name, off in (("id", 0), ("systemsetupid", 4), ("tracksolutionid", 8)):
        o[name] = u(r, off, 4)
    o["flagbit0"] = bit(u(r, 12, 4), 0)
    for name, off in (("order", 16), ("entryloopid", 20), ("exitloopid", 24)):
        o[name] = u(r, off, 4)
    o["name"] = text(r, 28, 16)
    o["description"] = text(r, 44, 48)


def get_segment(r, o):
    o["length"] = s(r, 0, 8)
    for name, off in (("id", 8), ("systemsetupid", 12), ("loopid1", 16), ("loopid2", 20)):
        o[name] = u(r, off, 4)
    for name, off in (("bitmaskx", 28), ("bitmasky", 30), ("bitmaskwidth", 32), ("bitmaskheight", 34)):
        o[name] = u(r, off, 2)
    o["name"] = text(r, 36, 16)
    o["description"] = text(r, 52, 50)


def get_segmentdiagsettings(r, o):
    o["minimumduration"] = s(r, 0, 8)
    o["maximumduration"] = s(r, 8, 8)
    for name, off in (("id", 16), ("systemsetupid", 20), ("segmentid", 24), ("transpondergroupid", 28)):
        o[name] = u(r, off, 4)


def get_sequence(r, o):
    for name, off in (("id", 0), ("systemsetupid", 4), ("tracksolutionid", 8), ("weight", 16)):
        o[name] = u(r, off, 4)
    o["name"] = text(r, 20, 16)
    o["description"] = text(r, 36, 56)


def get_sequencesegment(r, o):
    for name, off in (("id", 0), ("systemsetupid", 4), ("tracksolutionid", 8), ("sequenceid", 12), ("segmentid", 20),
                      ("order", 24), ("entryloopid", 28), ("exitloopid", 32)):
        o[name] = u(r, off, 4)
    o["status"] = r[36]


def get_tracksolution(r, o):
    o["length"] = s(r, 0, 8)
    for name, off in (("id", 8), ("systemsetupid", 12), ("groupid", 20)):
        o[name] = u(r, off, 4)
    o["flagbit0"] = bit(u(r, 16, 4), 0)
    o["name"] = text(r, 24, 32)
    o["description"] = text(r, 56, 124)


def get_tracksolutiongroup(r, o):
    o["id"] = u(r, 0, 4)
    o["systemsetupid"] = u(r, 4, 4)
    o["name"] = text(r, 12, 16)
    o["description"] = text(r, 28, 48)
# The timing, beacon and chart-image records: per kind its values in order,
# each read from the record.
def U(off, n):
    return lambda r: u(r, off, n)


def S(off, n):
    return lambda r: s(r, off, n)


def T(off, n):
    return lambda r: text(r, off, n)


def words(off, names, n=4, read=U):
    return tuple((name, read(off + n * i, n)) for i, name in enumerate(names))


TABLES = {
    "event": (("utcbegindate", S(0, 8)), ("utcenddate", S(8, 8)), ("id", U(16, 4)), ("systemsetupid", U(20, 4)),
              ("name", T(28, 32)), ("shortname", T(60, 16)), ("description", T(76, 64))),
    "rungroup": (("id", U(0, 4)), ("systemsetupid", U(8, 4)), ("eventid", U(12, 4)), ("competitorgroupid", U(16, 4)),
                 ("name", T(20, 32)), ("shortname", T(52, 16)), ("description", T(68, 64))),
    "runrange": (("utcbegintime", S(0, 8)), ("utcendtime", S(8, 8)), ("id", U(16, 4)), ("systemsetupid", U(20, 4)),
                 ("runid", U(24, 4)), ("isopen", lambda r: s(r, 8, 8) == INT64_MAX)),
    "run": (("utctime", S(0, 8)), ("id", U(8, 4)), ("systemsetupid", U(12, 4)), ("rungroupid", U(16, 4)),
            ("competitorgroupid", U(28, 4)), ("tracksolutionid", U(20, 4)), ("type", U(32, 1)),
            ("flagbit0", lambda r: bit(u(r, 24, 4), 0)), ("flagbit1", lambda r: bit(u(r, 24, 4), 1)),
            ("name", T(33, 32)), ("shortname", T(65, 16)), ("description", T(81, 64))),
    "competitorgroup": (("id", U(0, 4)), ("systemsetupid", U(4, 4)), ("name", T(12, 32)),
                        ("description", T(44, 48))),
    "competitor": words(0, ("id", "systemsetupid", "competitorgroupid", "transponderid")) + (
        ("number", T(20, 8)), ("firstname", T(60, 32)), ("lastname", T(92, 32)), ("classname", T(124, 32))),
    "timingconfiguration": (("systemsetupid", U(0, 4)), ("tracksolutionid", U(4, 4)), ("sessiontimeout", U(12, 2)),
                            ("sessionholdoff", U(14, 2)), ("flags", lambda r: u(r, 8, 4) & 7)),
    "beacondownloadconfig": words(0, ("id", "systemsetupid", "loopid", "ioterminalid", "type", "transponderid",
                                      "transpondershortid", "resolution", "timeout", "offset", "duration"))
    + (("input", U(44, 1)),),
    "beacondownloadstatus": words(0, ("createdtime", "queuedtime", "senttime", "acknowledgedtime"), 8, S)
    + words(32, ("id", "transponderid", "transpondershortid", "systemsetupid", "loopid"))
    + (("triggerid", U(56, 4)),)
    + words(60, ("status", "requestnr", "beaconcount", "beaconindex", "packetcount", "packetindex"), 1),
    "beacondownloadtrigger": words(0, ("utctime", "timeofday"), 8, S)
    + words(16, ("id", "sourceid", "systemsetupid", "loopid", "ioterminalid", "transponderid",
                 "transpondershortid", "type")) + (("input", U(48, 1)),),
    "beaconlog": words(0, ("utcbegintime", "utcendtime", "begintimeofday", "endtimeofday"), 8, S)
    + words(32, ("id", "beaconid", "systemsetupid", "triggerid", "transponderid", "transpondershortid",
                 "resolution")),
    "beacondata": (("utcoffset", U(0, 4)), ("rssidb", lambda r: math.log10(r[4]) * 100.0 - 260.0 if r[4] else 0.0)),
    "chartimage": (("requestid", U(8, 4)), ("type", U(16, 1)), ("width", U(12, 2)), ("height", U(14, 2)),
                   ("timecreatedutc", S(0, 8))),
}


def table_getter(values):
    def get(r, o):
        for name, value in values:
            o[name] = value(r)
    return get


GETTERS = {name[4:]: f for name, f in globals().items() if name.startswith("get_")}
GETTERS.update((kind, table_getter(values)) for kind, values in TABLES.items())


# Setters: each writes into the record in place.
def put(r, off, n, value):
    r[off:off + n] = (value & ((1 << (8 * n)) - 1)).to_bytes(n, "little")


def set_bits(r, off, n, shift, mask, value):
    word = u(r, off, n)
    put(r, off, n, (word & ~(mask << shift)) | ((value & mask) << shift))


def set_text(r, off, n, t):
    r[off:off + n] = bytes(n)
    t = t[:utf8_cut(t, n - 1)]
    r[off:off + len(t)] = t


def field(off, n):
    return lambda r, v: put(r, off, n, v)


def bits(off, n, shift, mask):
    return lambda r, v: set_bits(r, off, n, shift, mask, v)


def flag(off, b):
    return lambda r, v: set_bits(r, off, 4, b, 1, 1 if v else 0)


def textf(off, n):
    return lambda r, t: set_text(r, off, n, t)


def strength(r, x):
    h = x * 100.0
    if math.isnan(h):
        v = 0
    elif h >= 32767.0:
        v = 32767
    elif h <= -32768.0:
        v = -32768
    else:
        v = int(h)
    put(r, 44, 2, v)


def set_can(r, can_id, rtr, length, data):
    length = min(length, 8)
    r[50:62] = bytes(12)
    word = (can_id & 0x7FF) << 5 | (rtr & 1) << 4 | length
    r[50] = word >> 8
    r[51] = word & 0xFF
    r[52:52 + length] = data[:length]


def set_frame(r, data, count):
    count = min(count, 12)
    r[50:50 + count] = data[:count]


def set_master(r, host, user, password):
    set_text(r, 223, 64, host)
    set_text(r, 287, 32, user)
    set_text(r, 319, 32, password)


def set_replayer(r, begin, end):
    put(r, 8, 4, begin)
    put(r, 12, 4, end)


SETTERS = {
    "ioterminal": {"order": field(8, 4), "flagbit1": flag(12, 1), "flagbit2": flag(12, 2), "xpos": field(20, 4),
                   "ypos": field(24, 4), "latitude": field(28, 4), "longitude": field(32, 4),
                   "syncmethod": field(36, 1), "name": textf(37, 16), "description": textf(53, 56)},
    "loop": {"twowayid": field(8, 4), "order": field(12, 4), "flagbit1": flag(16, 1), "flagbit2": flag(16, 2),
             "flagbit3": flag(16, 3), "flags16to17": bits(16, 4, 16, 3), "xpos": field(24, 4), "ypos": field(28, 4),
             "latitude0": field(32, 4), "latitude1": field(36, 4), "longitude0": field(40, 4),
             "longitude1": field(44, 4), "syncmethod": field(48, 1), "name": textf(49, 16),
             "description": textf(65, 52)},
    "transponder": {"shortid": field(8, 4), "groupid": field(12, 4), "flags16to19": bits(16, 4, 16, 15),
                    "flags20to23": bits(16, 4, 20, 15), "label": textf(24, 16)},
    "transpondergroup": {"name": textf(12, 16), "description": textf(28, 48)},
    "passing": {"userflags": lambda r, i, v: put(r, 40 + i % 4, 1, v), "utctime": field(0, 8),
                "loopid": field(24, 4), "transponderid": field(28, 4), "hits": field(46, 2), "strength": strength,
                "flags6to8": bits(36, 4, 6, 7), "flagbit10": lambda r, v: set_bits(r, 36, 4, 10, 1, 1 if v else 0),
                "type": bits(36, 4, 24, 15)},
    "manualevent": {"utctime": field(0, 8), "userdata": field(16, 8), "flagsbyte1": field(33, 1),
                    "userflags": lambda r, i, v: put(r, 36 + i % 4, 1, v)},
    "twowaymessage": {"transponderid": field(28, 4), "transpondershortid": field(32, 4),
                      "timetoexpire": field(48, 2), "type": bits(36, 4, 8, 15), "frame": set_frame, "can": set_can},
    "systemsetup": {"description": textf(31, 64), "timezoneid": textf(159, 64), "master": set_master,
                    "syncpulseinput": field(28, 1), "mode": field(29, 1),
                    "inuse": lambda r: set_bits(r, 20, 4, 0, 1, 1), "replayertimes": set_replayer},
    "systemsetuppicture": {"format": field(4, 4)},
    "sector": {"tracksolutionid": field(8, 4), "flagbit0": flag(12, 0), "order": field(16, 4),
               "entryloopid": field(20, 4), "exitloopid": field(24, 4), "name": textf(28, 16)},
    "segment": {"length": field(0, 8), "loopid1": field(16, 4), "loopid2": field(20, 4), "name": textf(36, 16)},
    "segmentdiagsettings": {"minimumduration": field(0, 8), "maximumduration": field(8, 8),
                            "segmentid": field(24, 4), "transpondergroupid": field(28, 4)},
    "sequence": {"tracksolutionid": field(8, 4), "weight": field(16, 4), "name": textf(20, 16)},
    "sequencesegment": {"tracksolutionid": field(8, 4), "sequenceid": field(12, 4), "segmentid": field(20, 4),
                        "order": field(24, 4), "entryloopid": field(28, 4), "exitloopid": field(32, 4),
                        "status": field(36, 1)},
    "tracksolution": {"length": field(0, 8), "groupid": field(20, 4), "flagbit0": flag(16, 0),
                      "name": textf(24, 32), "description": textf(56, 124)},
    "tracksolutiongroup": {"name": textf(12, 16)},
    "event": {"utcbegindate": field(0, 8), "utcenddate": field(8, 8), "name": textf(28, 32),
              "shortname": textf(60, 16)},
    "rungroup": {"eventid": field(12, 4), "name": textf(20, 32), "shortname": textf(52, 16)},
    "runrange": {"utcbegintime": field(0, 8), "utcendtime": field(8, 8)},
    "run": {"utctime": field(0, 8), "rungroupid": field(16, 4), "tracksolutionid": field(20, 4), "type": field(32, 1),
            "name": textf(33, 32), "shortname": textf(65, 16)},
    "competitorgroup": {"name": textf(12, 32), "description": textf(44, 48)},
    "competitor": {"competitorgroupid": field(8, 4), "transponderid": field(12, 4), "number": textf(20, 8),
                   "registration": textf(28, 32), "firstname": textf(60, 32), "lastname": textf(92, 32),
                   "classname": textf(124, 32)},
    "timingconfiguration": {"sessiontimeout": field(12, 2), "sessionholdoff": field(14, 2),
                            "flags": bits(8, 4, 0, 7)},
    "beacondownloadconfig": dict(
        [(name, field(8 + 4 * i, 4)) for i, name in enumerate(
            ("loopid", "ioterminalid", "type", "transponderid", "transpondershortid", "resolution", "timeout",
             "offset", "duration"))] + [("input", field(44, 1))]),
}


# The segment's bitmask: a rectangle of bitmaskwidth x bitmaskheight points,
# rows of bitmaskwidth / 8 bytes, the leftmost point of a byte its highest bit.
def bitmask_create(x, y, width, height):
    stored_width = 0 if width == 0 else ((width + 7) // 8 * 8) & 0xFFFF
    stored_height = 0 if width == 0 else height
    length = (stored_height + 1) * (stored_width // 8)
    return "bitmaskx=%d bitmasky=%d bitmaskwidth=%d bitmaskheight=%d length=%d" % (
        x, y, stored_width, stored_height, length)


def bitmask_index(width, height, bits, x, y):
    """The byte of the point, or None outside the rectangle or past the
    bytes held (a bitmask read from a body or JSON may be short)."""
    index = y * (width // 8) + x // 8
    if not bits or x >= width or y >= height or index >= len(bits):
        return None
    return index


def bitmask(op, width, height, bits, x, y):
    bits = bytearray(b"" if bits == "-" else bytes.fromhex(bits))
    width, height, x, y = int(width), int(height), int(x), int(y)
    index = bitmask_index(width, height, bits, x, y)
    if op == "test":
        return "set=%d" % (index is not None and bool(bits[index] & (0x80 >> (x % 8))))
    if index is not None:
        bits[index] |= 0x80 >> (x % 8)
    return "ok=%d bytes=%s" % (index is not None, bits.hex() or "-")


def arg(a):
    if a.startswith("t:") or a.startswith("b:"):
        return bytes.fromhex(a[2:])
    if a.startswith("d:"):
        return struct.unpack("<d", bytes.fromhex(a[2:]))[0]
    return int(a)


def main():
    out = []
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        op = words[0]
        if op == "get":
            o = Out()
            GETTERS[words[1]](bytes.fromhex(words[2]), o)
            out.append(o.line())
        elif op == "set":
            r = bytearray.fromhex(words[3])
            SETTERS[words[1]][words[2]](r, *[arg(a) for a in words[4:]])
            out.append(r.hex())
        elif op == "coord":
            t = coord_text(int(words[1]), int(words[2]))
            out.append("null" if t is None else t.encode().hex())
        elif op == "bitmask" and words[1] == "create":
            out.append(bitmask_create(*(int(w) for w in words[2:6])))
        elif op == "bitmask" and words[1] in ("set", "test"):
            out.append(bitmask(*words[1:7]))
        elif op == "parse":
            out.append(str(parse_coord(bytes.fromhex(words[1]) if len(words) > 1 else b"")))
        else:
            raise SystemExit("unknown request: " + line)
    sys.stdout.write("\n".join(out) + "\n")


main()
