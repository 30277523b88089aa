#!/usr/bin/env python3
"""Independent expected values of the event detectors on noisy G samples.

Prints, for every round and threshold set of EventDetectors.ListAndReportAgreeOnFirstDetections,
the list's kinds in the order of first detection, the report's counts (acceleration, braking,
steering positive, steering negative) and the sample index of each report kind's first event
(-1: none), as C++ table rows.

Samples: a 32-bit linear congruential generator, state = state * 1103515245 + 12345, each value
(state >> 16) & 0x7FFF; a sample's count is value % 64 - 32, first GY then GZ; the G value is
count * 0.063 rounded to a 32-bit float. Windows: the last 100 samples, sums in doubles (add the
new sample, then take off the one 100 back), means sum / 100.0, first test at index 99; at most
100 samples: one test on sum / n. Strict comparisons.
"""
import struct


def f32(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


def samples(seed, n):
    state = seed
    out = []
    for _ in range(n):
        pair = []
        for _axis in range(2):
            state = (state * 1103515245 + 12345) & 0xFFFFFFFF
            count = ((state >> 16) & 0x7FFF) % 64 - 32
            pair.append(f32(count * 0.063))
        out.append((pair[0], pair[1]))  # (GY, GZ)
    return out


def windows(data):
    n = len(data)
    if n == 0:
        return
    if n <= 100:
        z = 0.0
        y = 0.0
        for gy, gz in data:
            z += gz
            y += gy
        yield 0, z / n, y / n
        return
    z = 0.0
    y = 0.0
    for i in range(n):
        z += data[i][1]
        y += data[i][0]
        if i >= 100:
            z -= data[i - 100][1]
            y -= data[i - 100][0]
        if i >= 99:
            yield i, z / 100.0, y / 100.0


def list_kinds(data, kasoku, brake, handle):
    armed = {"Braking": brake != 0, "Acceleration": kasoku != 0, "Steering": handle != 0}
    found = []
    for _i, z, y in windows(data):
        if not any(armed.values()):
            break
        if armed["Braking"] and z > brake:
            found.append("Braking")
            armed["Braking"] = False
        if armed["Acceleration"] and z < -kasoku:
            found.append("Acceleration")
            armed["Acceleration"] = False
        if armed["Steering"] and (y > handle or y < -handle):
            found.append("Steering")
            armed["Steering"] = False
    return found


def report(data, kasoku, brake, handle):
    tests = [
        (kasoku, lambda z, y: z < -kasoku),
        (brake, lambda z, y: z > brake),
        (handle, lambda z, y: y > handle),
        (handle, lambda z, y: y < -handle),
    ]
    flags = [False] * 4
    counts = [0] * 4
    first = [-1] * 4
    for i, z, y in windows(data):
        for k, (limit, condition) in enumerate(tests):
            if limit == 0:
                continue
            if condition(z, y):
                if not flags[k]:
                    counts[k] += 1
                    if first[k] < 0:
                        first[k] = i
                    flags[k] = True
            else:
                flags[k] = False
    return counts, first


def main():
    for round_ in range(12):
        n = 90 + round_ * 37
        data = samples(1000 + round_, n)
        for limit in (0.05, 0.12, 0.2):
            kasoku, brake, handle = limit, limit * 0.9, limit * 1.1
            kinds = list_kinds(data, kasoku, brake, handle)
            counts, first = report(data, kasoku, brake, handle)
            print("        {%d, %s, {%s}, {%s}, {%s}}," % (
                round_, limit,
                ", ".join("K::" + k for k in kinds),
                ", ".join(str(c) for c in counts),
                ", ".join(str(f) for f in first)))


main()
