#!/usr/bin/env python3
"""The frequency and level of a raw recording of 16-bit little-endian mono samples.

    tone.py FILE RATE NAME

Prints "NAME frequency F rms R samples N": F in hertz, from the count of rising zero crossings
between the first and the last one (0 when there are fewer than two), R the root mean square of
the samples as a fraction of full scale. The first tenth of a second is left out (the sound
server's start).
"""
import math
import struct
import sys


def main():
    path, rate, name = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    with open(path, "rb") as f:
        data = f.read()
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
