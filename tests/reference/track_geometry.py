#!/usr/bin/env python3
"""Reference for the track manager's sectors and point hit test, written
from the rules of the track indexes alone: it generates tracks and the
sector paths and lengths the library must compute for them, and hit-test
cases with their answers. The first line of standard input names the job:

  sectors <seed> <count>   generated tracks, each followed by its expected
                           sectors (and an update with its expectation)
  hits <seed> <count>      generated hit-test cases with their answers

Tracks are written one object a line, in cache order (the order the lists
deliver them):

  track <name>
  ts <id>
  seq <id> <tracksolutionid> <weight>
  ss <id> <tracksolutionid> <sequenceid> <segmentid> <order> <entry> <exit>
  seg <id> <length>
  sec <id> <tracksolutionid> <order> <entry> <exit>
  expect <tracksolutionid> <sectorid> <length> <path ids ...>
  update <ss line as above>            then its own expect lines
  end

The rules, as the index Part gives them, with two readings that make them
sound: the sort orders compare signed values directly (orders as signed
32-bit, keys weight << 32 | order as signed 64-bit) and sort stably, so
ties keep the cache order; a sum of lengths wraps around in 64 bits.

Hit-test cases:

  hitcase
  seg <id> <x> <y> <width> <height> <bitmask hex, or ->
  ss <id> <tracksolutionid> <segmentid>
  point <tracksolutionid> <x> <y> <answer: sequence-segment id or none>
  end
"""
import random
import sys

NONE = 0xFFFFFFFF


def signed(value, bits):
    value &= (1 << bits) - 1
    return value - (1 << bits) if value >> (bits - 1) else value


# ---- the rules ----------------------------------------------------------------

def compute(track, only=None):
    """The sector notifications for the track: (tsid, sector id, length,
    path) in notification order. With only, the recomputation of that one
    track solution after a change; else that of every cached track solution
    after all data."""
    if not track["ts"]:
        return []
    sequences = {}
    for s in track["seq"]:
        sequences[s["id"]] = s
    # Sequence-segment index: per track solution, stably by key.
    ss_index = {}
    for ss in track["ss"]:
        ss_index.setdefault(ss["ts"], []).append(ss)

    def key(ss):
        seq = sequences.get(ss["seq"])
        if seq is None:
            return (0, 0)
        return (1, signed(seq["weight"] << 32 | ss["order"], 64))
    for lst in ss_index.values():
        lst.sort(key=key)
    sec_index = {}
    for sec in track["sec"]:
        sec_index.setdefault(sec["ts"], []).append(sec)
    for lst in sec_index.values():
        lst.sort(key=lambda s: signed(s["order"], 32))
    segments = {s["id"]: s for s in track["seg"]}
    by_id = {ss["id"]: ss for ss in track["ss"]}

    out = []
    order = [only] if only is not None else [t for t in track["ts"]]
    for ts in order:
        if ts not in sec_index:
            continue
        entry_index = {}
        for ss in ss_index.get(ts, []):
            entry_index.setdefault(ss["entry"], []).append(ss)

        def successors(loop):
            return entry_index.get(loop, [])

        for sec in sec_index[ts]:
            entry, exit_ = sec["entry"], sec["exit"]
            path = []

            def follow(first):
                chain = []
                current = first
                while True:
                    if current["id"] in path:
                        path.extend(chain)
                        return None
                    if current["id"] in chain:
                        return None
                    chain.append(current["id"])
                    if current["exit"] == exit_:
                        path.extend(chain)
                        return current
                    nxt = successors(current["exit"])
                    if not nxt:
                        return None
                    if current["exit"] == entry:
                        return None
                    if len(nxt) >= 2:
                        path.extend(chain)
                        return current
                    current = nxt[0]

            work = list(successors(entry))
            while work:
                start = work[0]
                result = follow(start)
                work.remove(start)
                if result is not None and result["exit"] != exit_ and successors(result["exit"]):
                    work.extend(successors(result["exit"]))
            length = 0
            for i in path:
                ss = by_id.get(i)
                if ss is None:
                    continue
                nxt = successors(ss["exit"])
                if len(nxt) >= 2 and sum(1 for b in nxt if b["id"] in path) >= 2:
                    length = 0
                    break
                seg = segments.get(ss["seg"])
                if seg is not None:
                    length = signed(length + seg["length"], 64)
            out.append((ts, sec["id"], length, list(path)))
    return out


# ---- generated tracks -----------------------------------------------------------

class Builder:
    def __init__(self, g, name):
        self.g = g
        self.name = name
        self.track = {"ts": [], "seq": [], "ss": [], "seg": [], "sec": []}
        self.next = {"ss": 1, "seg": 1, "sec": 1, "seq": 1}

    def new_id(self, kind):
        i = self.next[kind]
        self.next[kind] += 1
        return i

    def ts(self, i):
        self.track["ts"].append(i)

    def seq(self, ts, weight):
        i = self.new_id("seq")
        self.track["seq"].append({"id": i, "ts": ts, "weight": weight})
        return i

    def ss(self, ts, seq, entry, exit_, order=None, length=None):
        seg = self.new_id("seg")
        self.track["seg"].append({"id": seg, "length": self.g.randint(1, 5000) if length is None else length})
        i = self.new_id("ss")
        self.track["ss"].append({"id": i, "ts": ts, "seq": seq, "seg": seg, "order": i if order is None else order,
                                 "entry": entry, "exit": exit_})
        return i

    def sec(self, ts, entry, exit_, order=None):
        self.track["sec"].append({"id": self.new_id("sec"), "ts": ts, "entry": entry, "exit": exit_,
                                  "order": self.g.choice([0, 1, 2, 3, NONE, 0x80000000]) if order is None else order})


def chain(g, b):
    b.ts(1)
    q = b.seq(1, 1)
    n = g.randint(2, 12)
    for i in range(1, n):
        b.ss(1, q, i, i + 1)
    for _ in range(g.randint(1, 4)):
        a = g.randint(1, n)
        b.sec(1, a, g.randint(1, n))


def diamond(g, b):
    # The worked example: A 1-2, B1 and B2 2-3, D 3-4, and more branches.
    b.ts(1)
    q = b.seq(1, 1)
    b.ss(1, q, 1, 2)
    for _ in range(g.randint(2, 4)):
        b.ss(1, q, 2, 3)
    b.ss(1, q, 3, 4)
    b.sec(1, 1, 4)
    b.sec(1, 1, 3)
    b.sec(1, 2, 4)


def lap(g, b):
    b.ts(1)
    q = b.seq(1, 1)
    n = g.randint(2, 10)
    for i in range(1, n + 1):
        b.ss(1, q, i, i % n + 1)
    b.sec(1, 1, 1)
    b.sec(1, 1, g.randint(2, n))
    b.sec(1, g.randint(1, n), 1)


def detour(g, b):
    # A main line with a detour that rejoins it and a spur that ends.
    b.ts(1)
    main = b.seq(1, 1)
    side = b.seq(1, 2)
    for i in range(1, 7):
        b.ss(1, main, i, i + 1)
    b.ss(1, side, 2, 20)
    b.ss(1, side, 20, 21)
    b.ss(1, side, 21, 5)
    b.ss(1, side, 4, 30)  # a spur to a dead end
    b.sec(1, 1, 7)
    b.sec(1, 2, 5)
    b.sec(1, 1, 4)


def cycle_away(g, b):
    # A cycle that the path meets after its entry: 3-4, 4-3, then out 3-5.
    b.ts(1)
    q = b.seq(1, 1)
    b.ss(1, q, 1, 2)
    b.ss(1, q, 2, 3)
    b.ss(1, q, 3, 4)
    b.ss(1, q, 4, 3)
    b.ss(1, q, 3, 5)
    b.ss(1, q, 5, 6)
    b.sec(1, 1, 6)
    b.sec(1, 1, 4)
    b.sec(1, 2, 2)


def random_graph(g, b):
    loops = g.randint(2, 9)
    tss = [1, 2] if g.random() < 0.5 else [1]
    for t in tss:
        b.ts(t)
    weights = [0, 1, 2, 0x60000000, 0xC0000000, 0x80000000, NONE]
    seqs = [b.seq(g.choice(tss), g.choice(weights)) for _ in range(g.randint(1, 3))]
    for _ in range(g.randint(1, 25)):
        seq = g.choice(seqs + [99])  # 99: a sequence that is not cached
        b.ss(g.choice(tss + [7]), seq, g.randint(1, loops), g.randint(1, loops),
             order=g.choice([0, 1, 2, 5, NONE, 0x80000000, g.getrandbits(32)]),
             length=g.choice([g.randint(0, 100), (1 << 63) - 1, -(1 << 63)]))
    for _ in range(g.randint(0, 5)):
        b.sec(g.choice(tss + [8]), g.randint(1, loops), g.randint(1, loops))


SHAPES = [chain, diamond, lap, detour, cycle_away, random_graph]


def write_track(out, track):
    for t in track["ts"]:
        out.append("ts %d" % t)
    for s in track["seq"]:
        out.append("seq %d %d %d" % (s["id"], s["ts"], s["weight"]))
    for ss in track["ss"]:
        out.append(ss_line(ss))
    for s in track["seg"]:
        out.append("seg %d %d" % (s["id"], s["length"]))
    for s in track["sec"]:
        out.append("sec %d %d %d %d %d" % (s["id"], s["ts"], s["order"], s["entry"], s["exit"]))


def ss_line(ss):
    return "ss %d %d %d %d %d %d %d" % (ss["id"], ss["ts"], ss["seq"], ss["seg"], ss["order"], ss["entry"], ss["exit"])


def expect(out, results):
    for ts, sec, length, path in results:
        out.append(" ".join(["expect", str(ts), str(sec), str(length)] + [str(i) for i in path]))


def sectors(seed, count):
    g = random.Random(seed)
    out = []
    for n in range(count):
        shape = SHAPES[n % len(SHAPES)]
        b = Builder(g, shape.__name__)
        shape(g, b)
        track = b.track
        out.append("track %s-%d" % (shape.__name__, n))
        write_track(out, track)
        expect(out, compute(track))
        # One sequence segment changes: its track solution is computed again.
        if track["ss"]:
            ss = g.choice(track["ss"])
            ss["exit"] = g.choice([ss["exit"], ss["entry"], g.randint(1, 9)])
            ss["order"] = g.choice([ss["order"], 0, NONE])
            out.append("update " + ss_line(ss))
            expect(out, compute(track, ss["ts"]))
        out.append("end")
    return out


# ---- the point hit test -------------------------------------------------------

def hit(case, ts, x, y):
    for seg in case["seg"]:
        if not (seg["x"] <= x <= seg["x"] + seg["w"] and seg["y"] <= y <= seg["y"] + seg["h"]):
            continue
        ss = next((s for s in case["ss"] if s["ts"] == ts and s["seg"] == seg["id"]), None)
        if ss is None:
            continue
        bx, by = x - seg["x"], y - seg["y"]
        bits = seg["bits"]
        index = by * (seg["w"] // 8) + bx // 8
        if bits and bx < seg["w"] and by < seg["h"] and index < len(bits) and bits[index] & (0x80 >> (bx % 8)):
            return ss["id"]
    return None


def hits(seed, count):
    g = random.Random(seed)
    out = []
    for _ in range(count):
        case = {"seg": [], "ss": []}
        near_edge = g.random() < 0.3
        for i in range(1, g.randint(1, 6) + 1):
            w = g.choice([0, 8, 16, 24, 10, 16])
            h = g.choice([0, 1, 2, 3, 4, 5, 3])
            x = g.randint(65500, 65535) if near_edge else g.randint(0, 20)
            y = g.randint(65530, 65535) if near_edge and g.random() < 0.5 else g.randint(0, 8)
            full = (h + 1) * (w // 8)
            n = g.choice([full] * 6 + [full // 2, full // 2, 0, 1])
            bits = bytes(g.getrandbits(8) for _ in range(n))
            case["seg"].append({"id": i, "x": x, "y": y, "w": w, "h": h, "bits": bits})
            # Most segments are used by the track solutions, some twice.
            for ts in (1, 2):
                if g.random() < 0.6:
                    case["ss"].append({"id": 100 + len(case["ss"]), "ts": ts, "seg": i})
        # A sequence segment over a segment that is not cached.
        case["ss"].append({"id": 100 + len(case["ss"]), "ts": 1, "seg": 99})
        g.shuffle(case["ss"])
        out.append("hitcase")
        for s in case["seg"]:
            out.append("seg %d %d %d %d %d %s" % (s["id"], s["x"], s["y"], s["w"], s["h"], s["bits"].hex() or "-"))
        for s in case["ss"]:
            out.append("ss %d %d %d" % (s["id"], s["ts"], s["seg"]))
        for _ in range(16):
            seg = g.choice(case["seg"])
            x = max(0, min(65535, seg["x"] + g.randint(-1, seg["w"] + 1)))
            y = max(0, min(65535, seg["y"] + g.randint(-1, seg["h"] + 1)))
            ts = g.choice([1, 2])
            answer = hit(case, ts, x, y)
            out.append("point %d %d %d %s" % (ts, x, y, "none" if answer is None else answer))
        out.append("end")
    return out


def main():
    job = sys.stdin.readline().split()
    if job[0] == "sectors":
        lines = sectors(int(job[1]), int(job[2]))
    elif job[0] == "hits":
        lines = hits(int(job[1]), int(job[2]))
    else:
        raise SystemExit("unknown job: %r" % job)
    sys.stdout.write("\n".join(lines) + "\n")


main()
