#!/usr/bin/env python3
"""Writes game/stage/frontier_script_data.cpp: the frontier stage's two spawn tables, expanded
from their compact line form below into one record per spawn, in table order (the generator sorts
them by frame once, stably, at its first update).

Run from the repository root: python3 tools/spawn_tables/make_spawn_tables.py
It reads nothing but this file and writes only the one source file.
"""
import math
import struct
import sys

# Volley sets: shot type, bullet kind, bullet speed, angle (degrees), spread (degrees), ways,
# interval, period, life.
VOLLEYS = {
    "V1": (1, 1, 5, -180, 60, 3, 5, 40, -1),
    "V2": (2, 0, 5, 0, 90, 9, 2, 40, -1),
    "V3": (2, 0, 6, 0, 90, 9, 2, 40, -1),
    "V4": (2, 0, 2, 0, 45, 5, 1, 60, -1),
    "V5": (1, 0, 8, -180, 22.5, 5, 0, 60, -1),
    "V6": (2, 0, 4, 0, 60, 4, 0, 60, -1),
    "V7": (2, 0, 4, 0, 180, 14, 2, 90, -1),
    "V8": (1, 1, 4, -180, 360, 6, 2, 60, -1),
    "V9": (2, 0, 4, 0, 30, 5, 0, 60, -1),
    "V10": (1, 0, 5, -180, 30, 5, 2, 60, -1),
}
# The shot fields of a record without shots.
NO_VOLLEY = (0, -1, 1.0, -180, 0, 0, 0, 60, -1)

# The main script, one line per row: frames | kind | pattern | x | y | speed | volley.
MAIN_LINES = """
280 +20 x4 | 6 | 1 | 650 | 160 | 3 | -
340 +20 x4 | 6 | 1 | 650 | 320 | 3 | -
160 +20 x2 | 2 | 10 | 700 | 0 | 3 | -
220 +20 x2 | 2 | 11 | 700 | 480 | 3 | -
580 x2 | 5 | 18 | 650 | 80 280 | 3 | -
580 x2 | 5 | 19 | 650 | 400 200 | 3 | -
600 x7 | 6 | 1 | 650 | 60 step 60 | 2 | -
850 | 6 | 1 | 650 | 240 | 4 | V1
870 +20 x3 | 6 | 1 | 650 | 240 | 4 | -
900 +10 x4 | 5 | 3 | 650 | 0 | 5 | -
900 +10 x4 | 5 | 2 | 650 | 480 | 5 | -
1000 +100 x2 | 4 | 22 | 650 | 120 360 | 5 | V2
1200 +10 x6 | 5 | 14 | 650 | 0 | 5 | -
1200 +10 x6 | 5 | 15 | 650 | 480 | 5 | -
1250 | 2 | 22 | 650 | 240 | 5 | V3
1400 +20 x4 | 5 | 3 | 650 | 0 | 6 | -
1400 +20 x4 | 6 | 1 | 650 | 400 | 3.5 | -
1600 +10 x4 | 5 | 12 | 650 | 0 | 5 | -
1660 +10 x4 | 7 | 13 | 650 | 480 | 5 | -
1600 +20 x8 | 6 | 16 | 650 | 0 | 4 | -
2100 | 3 | 17 | 650 | 480 | 8 | V4
2130 +120 x4 | 2 | 3 | 650 | 0 | 3 | -
2130 +120 x4 | 2 | 2 | 650 | 480 | 3 | -
2100 +40 x3 | 5 | 11 | 650 | 480 | 3 | -
2200 +60 x3 | 6 | 22 | 650 | 120 240 360 | 2 | -
2200 x3 | 6 | 1 | 650 | 120 240 360 | 3 | -
2220 x3 | 6 | 1 | 650 | 120 240 360 | 3 | -
2240 x3 | 6 | 1 | 650 | 120 240 360 | 3 | -
2500 x7 | 6 | 1 | 650 | 60 step 60 | 2 | -
2650 +30 x6 | 5 | 8 | 650 | 0 | 5 | -
2650 +30 x6 | 5 | 7 | 650 | 480 | 5 | -
2800 x7 | 6 | 1 | 650 | 30 step 60 | 1 | -
2850 x7 | 6 | 1 | 650 | 60 step 60 | 1 | -
2900 x7 | 6 | 1 | 650 | 90 step 60 | 1 | -
2900 +50 x8 | 5 | 16 | 650 | 0 | 8 | -
2930 +50 x8 | 5 | 17 | 650 | 480 | 8 | -
2900 | 4 | 3 | 650 | 0 | 1 | V5
3400 3400 3410 3410 3410 | 7 | 1 | 650 | 210 270 210 240 270 | 3 | -
3520 3520 3530 3530 3530 | 7 | 1 | 650 | 210 270 210 240 270 | 3 | -
3640 3640 3650 3650 3650 | 7 | 1 | 650 | 210 270 210 240 270 | 3 | -
3450 +120 x3 | 4 | 20 | 600 | 0 | 3 | V6
3450 +120 x3 | 4 | 21 | 600 | 480 | 3 | V6
3800 +10 x27 | 7 | 1 | 650 | 100 400 300 500 600 200 450 150 350 300 150 400 100 250 350 450 200 300 100 400 300 500 600 200 450 150 350 | 12 | -
3850 +10 x3 | 5 | 14 | 650 | 0 | 5 | -
3850 +10 x3 | 5 | 15 | 650 | 480 | 5 | -
4100 +150 x3 | 1 | 1 | 650 | 240 | 2 | V7
4100 4115 4115 4115 4130 | 5 | 1 | 650 | 400 362 400 438 400 | 4 | -
4250 4265 4265 4265 4280 | 5 | 1 | 650 | 80 42 80 118 80 | 4 | -
4400 4415 4415 4415 4430 | 5 | 1 | 650 | 240 202 240 278 240 | 4 | -
4400 +120 x4 | 7 | 3 | 650 | 0 | 3 | V8
4400 +120 x4 | 7 | 2 | 650 | 480 | 3 | V8
4600 x2 | 4 | 22 | 650 | 120 360 | 2 | V9
4900 +30 x8 | 5 | 6 | 650 | 160 | 3 | -
4900 +30 x8 | 5 | 6 | 650 | 320 | 3 | -
4900 +10 x3 | 7 | 9 | 650 | 0 step 120 | 8 | -
5100 +10 x3 | 7 | 9 | 650 | 480 step -120 | 8 | -
5200 +20 x8 | 7 | 4 | 350 300 400 200 500 350 450 250 | 480 | 3 | -
5400 +20 x8 | 7 | 4 | 350 300 400 200 500 350 450 250 | 480 | 3 | -
5210 +20 x8 | 7 | 4 | 250 450 350 500 200 400 300 350 | 0 | 3 | -
5410 +20 x8 | 7 | 4 | 250 450 350 500 200 400 300 350 | 0 | 3 | -
5200 +50 x3 | 5 | 12 | 650 | 0 | 5 | -
5240 +50 x3 | 5 | 13 | 650 | 480 | 5 | -
5300 +300 x2 | 4 | 22 | 650 | 60 | 2 | V9
5340 +300 x2 | 4 | 22 | 650 | 420 | 2 | V9
5700 +5 x6 | 8 | 2 | 500 step 30 | 480 | 4 | V10
6000 +5 x6 | 8 | 2 | 500 step 30 | 480 | 4 | V10
5800 +5 x6 | 8 | 3 | 500 step 30 | 0 | 4 | V10
6100 +5 x6 | 8 | 3 | 500 step 30 | 0 | 4 | V10
5800 +50 x8 | 1 | 17 | 650 | 480 | 7 | -
5800 +50 x8 | 6 | 22 | 650 | 100 200 300 400 50 150 250 350 | 2 | -
6600 | 9 | 0 | 0 | 0 | 0 | -
"""


def expand_frames(text):
    words = text.split()
    if len(words) == 1:
        return [int(words[0])]
    if len(words) == 2 and words[1].startswith("x"):
        return [int(words[0])] * int(words[1][1:])
    if len(words) == 3 and words[1].startswith("+") and words[2].startswith("x"):
        start, step, count = int(words[0]), int(words[1][1:]), int(words[2][1:])
        return [start + step * i for i in range(count)]
    return [int(w) for w in words]


def expand_values(text, count):
    words = text.split()
    if len(words) == 1:
        return [float(words[0])] * count
    if len(words) == 3 and words[1] == "step":
        start, step = float(words[0]), float(words[2])
        return [start + step * i for i in range(count)]
    if len(words) != count:
        sys.exit("a list of %d values for %d records: %s" % (len(words), count, text))
    return [float(w) for w in words]


def record(frame, kind, pattern, x, y, speed, volley):
    shot_type, bullet_kind, bullet_speed, angle, spread, ways, interval, period, life = volley
    return (frame, kind, pattern, x, y, speed, shot_type, bullet_kind, float(bullet_speed),
            math.radians(angle), math.radians(spread), ways, interval, period, life)


def main_script():
    records = []
    for line in MAIN_LINES.strip().splitlines():
        frames, kind, pattern, xs, ys, speed, volley = [f.strip() for f in line.split("|")]
        frames = expand_frames(frames)
        xs = expand_values(xs, len(frames))
        ys = expand_values(ys, len(frames))
        shots = NO_VOLLEY if volley == "-" else VOLLEYS[volley]
        for f, x, y in zip(frames, xs, ys):
            records.append(record(f, int(kind), int(pattern), x, y, float(speed), shots))
    return records


def loop_script():
    records = []
    for frame in (500, 1000, 1500, 2000, 2500, 3000):
        for i in range(7):
            records.append(record(frame, 6, 1, 650.0, 60.0 + 60.0 * i, 2.0, NO_VOLLEY))
    for frame in (600, 1200, 1800, 2400, 3000):
        for offset, kind in ((0, 5), (30, 5), (60, 7), (90, 7)):
            records.append(record(frame + offset, kind, 12, 650.0, 0.0, 3.0, NO_VOLLEY))
    for frame in (200, 800, 1400, 2000, 2600):
        for offset, kind in ((0, 5), (30, 5), (60, 8), (90, 8)):
            records.append(record(frame + offset, kind, 13, 650.0, 480.0, 3.0, NO_VOLLEY))
    records.append(record(3000, 9, 0, 0.0, 0.0, 0.0, NO_VOLLEY))
    return records


def f32(value):
    """The C++ literal of the single-precision float nearest to value, exact to the bit."""
    bits = struct.unpack("<I", struct.pack("<f", value))[0]
    exact = struct.unpack("<f", struct.pack("<I", bits))[0]
    text = repr(exact)
    if "e" not in text and "." not in text:
        text += ".0"
    return text + "f"


def emit(name, records):
    lines = ["const CSpawnRecord %s[%d] = {" % (name, len(records))]
    for r in records:
        frame, kind, pattern, x, y, speed, st, bk, bs, angle, spread, ways, interval, period, life = r
        lines.append("    CSpawnRecord(%d, %d, %d, %s, %s, %s, %d, %d, %s, %s, %s, %d, %d, %d, %d)," % (
            frame, kind, pattern, f32(x), f32(y), f32(speed), st, bk, f32(bs), f32(angle), f32(spread),
            ways, interval, period, life))
    lines.append("};")
    return "\n".join(lines)


def main():
    main_records = main_script()
    loop_records = loop_script()
    assert len(main_records) == 342, len(main_records)
    assert len(loop_records) == 83, len(loop_records)
    out = [
        "// Written by tools/spawn_tables/make_spawn_tables.py; edit the line form there, not this file.",
        "// The frontier stage's spawn tables in table order, one record per spawn.",
        '#include "game/stage/spawn_script.h"',
        "",
        emit("kFrontierScriptTable", main_records),
        "",
        emit("kFrontierLoopScriptTable", loop_records),
        "",
    ]
    with open("game/stage/frontier_script_data.cpp", "w") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    main()
