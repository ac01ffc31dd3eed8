"""A sample timing installation for the fake appliance: what a small circuit
with three timing points looks like to an application.

- System setup 1, "Demo circuit", in use.
- Decoder manager: three decoders (online), each with its loop and its I/O
  terminal; eight transponders in two groups ("Cars" and "Officials"); a
  dozen passings of those transponders on those loops in the minute before
  the start.
- Track manager: one track-solution group with one track solution, the
  "Demo circuit": three segments, each from one loop to the next with the
  bitmask of the points it covers on a 48 x 32 map, one sequence of three
  sequence segments chaining the loops 1 -> 2 -> 3 -> 1, three sectors on
  those chains (entry and exit loops of sequence segments) and the segment
  diag settings of each segment for the cars.
- Beacon manager: a beacon-download configuration per loop, one trigger per
  configuration, the download statuses of the triggers and the beacon logs
  of the first trigger with their samples.

Every id names an object of the sample: the loops, I/O terminals,
transponders and groups that decoders, transponders, segments, sequence
segments, sectors and beacon objects refer to are all there.

    settings(now_us)   the fake appliance's settings (its --config)
    MODULES            the responder modules they need
    TRANSPONDERS, LOOPS  what live passings are made of
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "fake_appliance"))

import track_manager  # noqa: E402

MODULES = ["appliance_manager", "decoder_manager", "track_manager", "beacon_manager"]
SETUP = 1
NONE = 0xFFFFFFFF
# A passing's flags: the transponder's kind in bits 24-27, the UTC offset
# of the time of day in quarter hours in bits 16-23 (one hour).
KIND = 1
FLAGS = (KIND << 24) | (4 << 16)

# Loop ids in the order a car crosses them, with their decoder, I/O
# terminal and place on the 48 x 32 map.
LOOPS = [
    {"id": 1, "name": "Start/Finish", "decoder": 101, "ioterminal": 1, "at": (2, 2)},
    {"id": 2, "name": "Split 1", "decoder": 102, "ioterminal": 2, "at": (45, 2)},
    {"id": 3, "name": "Split 2", "decoder": 103, "ioterminal": 3, "at": (2, 29)},
]
GROUPS = [{"id": 1, "name": "Cars", "description": "Competitors"},
          {"id": 2, "name": "Officials", "description": "Safety and medical cars"}]
# (id, short id, group, label)
TRANSPONDERS = [(1001, 1, 1, "Car 1"), (1002, 2, 1, "Car 2"), (1003, 3, 1, "Car 3"), (1004, 4, 1, "Car 4"),
                (1005, 5, 1, "Car 5"), (1006, 6, 1, "Car 6"), (2001, 101, 2, "Safety car"),
                (2002, 102, 2, "Medical car")]


def _track():
    """Segments from loop to loop around the map's rectangle: the top row,
    then the right column and the bottom row, then the left column. Each
    segment's bitmask holds its points relative to its rectangle."""
    top = [(x, 2) for x in range(2, 46)]
    right = [(45, y) for y in range(2, 30)]
    bottom = [(x, 29) for x in range(2, 46)]
    left = [(2, y) for y in range(2, 30)]
    # id, loops, length (mm), rectangle (x, y, width, height), the points it covers
    shapes = [
        (1, (1, 2), 440000, (0, 0, 48, 8), top + [p for p in right if p[1] < 8]),
        (2, (2, 3), 720000, (0, 8, 48, 24), [p for p in right if p[1] >= 8] + bottom),
        (3, (3, 1), 280000, (0, 0, 8, 32), left),
    ]
    names = {1: "Start - Split 1", 2: "Split 1 - Split 2", 3: "Split 2 - Finish"}
    segments, sequence_segments, sectors, diag = [], [], [], []
    for number, (entry, exit_), length, (x, y, width, height), points in shapes:
        inside = [(px - x, py - y) for px, py in points if x <= px < x + width and y <= py < y + height]
        segments.append({
            "id": number, "systemsetupid": SETUP, "loopid1": entry, "loopid2": exit_, "length": length,
            "bitmaskx": x, "bitmasky": y, "bitmaskwidth": width, "bitmaskheight": height,
            "bitmask": track_manager.bitmask_hex(width, height, inside), "name": "Segment %d" % number,
            "description": names[number]})
        sequence_segments.append({
            "id": 10 + number, "systemsetupid": SETUP, "tracksolutionid": 1, "sequenceid": 1,
            "segmentid": number, "order": number, "entryloopid": entry, "exitloopid": exit_})
        sectors.append({
            "id": 20 + number, "systemsetupid": SETUP, "tracksolutionid": 1, "order": number,
            "entryloopid": entry, "exitloopid": exit_, "name": "Sector %d" % number,
            "description": names[number]})
        diag.append({
            "id": 30 + number, "systemsetupid": SETUP, "segmentid": number, "transpondergroupid": 1,
            "minimumduration": 5000000, "maximumduration": 120000000})
    return {
        "tracksolutiongroup": [{"id": 1, "systemsetupid": SETUP, "name": "Circuits",
                                "description": "The layouts of the demo circuit"}],
        "tracksolution": [{"id": 1, "systemsetupid": SETUP, "groupid": 1, "flags": 1, "name": "Demo circuit",
                           "description": "Three timing points", "length": sum(s[2] for s in shapes)}],
        "sequence": [{"id": 1, "systemsetupid": SETUP, "tracksolutionid": 1, "weight": 1, "name": "Lap",
                      "description": "Start/Finish, Split 1, Split 2"}],
        "sequencesegment": sequence_segments,
        "sector": sectors,
        "segment": segments,
        "segmentdiagsettings": diag,
    }


def _decoder_setup():
    decoders, loops, ioterminals = [], [], []
    for number, loop in enumerate(LOOPS, 1):
        decoders.append({
            "id": loop["decoder"], "systemsetupid": SETUP, "loopid": loop["id"], "ioterminalid": loop["ioterminal"],
            "type": 1, "version": 0x00040002, "connectionip": "192.168.10.%d" % (10 + number),
            "ipaddress": "192.168.10.%d" % (10 + number), "networkmask": "255.255.255.0",
            "connectionport": 5403, "flags": 2, "name": "Decoder %s" % loop["name"]})
        loops.append({
            "id": loop["id"], "systemsetupid": SETUP, "order": number, "xpos": loop["at"][0], "ypos": loop["at"][1],
            "name": loop["name"], "description": "Loop of decoder %d" % loop["decoder"]})
        ioterminals.append({
            "id": loop["ioterminal"], "systemsetupid": SETUP, "order": number, "xpos": loop["at"][0],
            "ypos": loop["at"][1], "name": "IO %s" % loop["name"],
            "description": "Lights and inputs at %s" % loop["name"]})
    return {
        "decoder": decoders, "loop": loops, "ioterminal": ioterminals,
        "transpondergroup": [dict(g, systemsetupid=SETUP) for g in GROUPS],
        "transponder": [{"id": i, "systemsetupid": SETUP, "shortid": s, "groupid": g, "label": label}
                        for i, s, g, label in TRANSPONDERS],
    }


def passing(number, utc_us):
    """The number-th passing of the sample (from 1): the transponders in
    turn, each crossing the loops in their order."""
    transponder = TRANSPONDERS[(number - 1) % len(TRANSPONDERS)][0]
    loop = LOOPS[((number - 1) // len(TRANSPONDERS)) % len(LOOPS)]["id"]
    return {"id": number, "systemsetupid": SETUP, "loopid": loop, "transponderid": transponder, "utctime": utc_us,
            "flags": FLAGS, "hits": 12 + number % 7, "strength": 800 + number % 50}


# The stored passings: the minute before the start.
STORED_PASSINGS = 12


def _beacon(now_us):
    configs, triggers, statuses = [], [], []
    for number, loop in enumerate(LOOPS, 1):
        transponder = TRANSPONDERS[number - 1][0]
        configs.append({
            "id": number, "systemsetupid": SETUP, "loopid": loop["id"], "ioterminalid": loop["ioterminal"],
            "type": 1, "transponderid": transponder, "resolution": 100, "timeout": 3000, "offset": 0,
            "duration": 10000, "input": 0})
        utc = now_us - (40 - 10 * number) * 1000000
        triggers.append({
            "id": number, "sourceid": number, "systemsetupid": SETUP, "loopid": loop["id"],
            "ioterminalid": loop["ioterminal"], "transponderid": transponder, "type": 1, "input": 0,
            "utctime": utc, "timeofday": (utc + 3600 * 1000000) % (86400 * 1000000)})
        statuses.append({
            "id": number, "systemsetupid": SETUP, "triggerid": number, "loopid": loop["id"],
            "transponderid": transponder, "createdtime": utc, "queuedtime": utc + 1000,
            "senttime": utc + 50000, "acknowledgedtime": utc + 250000, "status": 3, "requestnr": 1,
            "beaconcount": 1, "beaconindex": 0, "packetcount": 1, "packetindex": 0})
    begin = triggers[0]["utctime"]
    logs = [{
        "id": 1, "beaconid": 1, "systemsetupid": SETUP, "triggerid": 1, "transponderid": triggers[0]["transponderid"],
        "utcbegintime": begin, "utcendtime": begin + 500000, "begintimeofday": triggers[0]["timeofday"],
        "endtimeofday": triggers[0]["timeofday"] + 500000, "resolution": 100,
        "samples": [{"utcoffset": 100000 * i, "rssi": 60 + 5 * i} for i in range(5)]}]
    return {"config": configs, "trigger": triggers, "status": statuses, "log": logs}


def settings(now_us):
    """The fake appliance's settings for the sample; times around now_us
    (UTC microseconds)."""
    first = now_us - 60 * 1000000
    step = 60 * 1000000 // STORED_PASSINGS
    return {
        "am_setups": [{"id": SETUP, "flags": 1, "description": "Demo circuit", "timezoneid": "Europe/Amsterdam"}],
        "dm_setup": _decoder_setup(),
        "dm_passings": [passing(n, first + (n - 1) * step) for n in range(1, STORED_PASSINGS + 1)],
        "dm_next_id": 1000,
        "tm_objects": _track(),
        "bm_objects": _beacon(now_us),
    }
