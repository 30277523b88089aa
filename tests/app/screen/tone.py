#!/usr/bin/env python3
"""The frequency and level of a raw recording of 16-bit little-endian mono samples.

    tone.py FILE RATE NAME
    tone.py FILE RATE NAME FROM

Prints "NAME frequency F rms R samples N": F in hertz, from the count of rising zero crossings
between the first and the last one (0 when there are fewer than two), R the root mean square of
the samples as a fraction of full scale. The first tenth of a second is left out (the sound
server's start).

Given FROM (seconds into the recording), prints "NAME starts S" instead: the seconds from FROM
to the first sample after it louder than 1/100 of full scale, or "NAME starts never".
"""
import math
import struct
import sys


def starts(data, rate, name, start):
    count = len(data) // 2
    samples = struct.unpack("<%dh" % count, data[: 2 * count])
    first = max(0, int(round(start * rate)))
    for i in range(first, count):
        if abs(samples[i]) > 328:
            print("%s starts %.3f" % (name, (i - first) / rate))
            return
    print("%s starts never" % name)


def main():
    path, rate, name = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    with open(path, "rb") as f:
        data = f.read()
    if len(sys.argv) > 4:
        starts(data, rate, name, float(sys.argv[4]))
        return
    count = len(data) // 2
    samples = struct.unpack("<%dh" % count, data[: 2 * count])[rate // 10:]
    n = len(samples)
    rms = math.sqrt(sum(s * s for s in samples) / n) / 32768.0 if n else 0.0
    # A crossing counts only when the sound is well above the noise floor.
    rising = []
    for i in range(1, n):
        if samples[i - 1] < 0 <= samples[i]:
            rising.append(i - 1 + samples[i - 1] / (samples[i - 1] - samples[i]))
    frequency = 0.0
    if rms > 1e-3 and len(rising) >= 2:
        frequency = (len(rising) - 1) * rate / (rising[-1] - rising[0])
    print("%s frequency %.2f rms %.6f samples %d" % (name, frequency, rms, n))


if __name__ == "__main__":
    main()
