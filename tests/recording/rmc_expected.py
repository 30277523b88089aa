#!/usr/bin/env python3
"""Independent expected values for "$GPRMC" sentences.

For each input line prints: index|valid|latitude|longitude|speed|direction
where the texts follow the viewer's rules (decimal degrees in the general 15-digit form,
speed in km/h) and direction is the float32 course, printed with repr().
"""
import struct
import sys


def general15(x: float) -> str:
    if x == 0:
        return "0"
    text = "%.15G" % x
    if "E" in text:
        mantissa, exponent = text.split("E")
        sign = "-" if exponent.startswith("-") else ""
        text = mantissa + "E" + sign + exponent.lstrip("+-").lstrip("0")
    return text


def number(field: str) -> float:
    if field in ("", "0"):
        return 0.0
    return float(field)


def degrees(field: str, positive: bool) -> str:
    v = number(field) / 100
    d = int(v)  # truncates toward zero
    text = general15(d + (v - d) * 100 / 60)
    if not positive:
        text = general15(-number(text))
    return text


def float32(x: float) -> float:
    return struct.unpack("<f", struct.pack("<f", x))[0]


def main() -> None:
    with open(sys.argv[1], encoding="ascii") as source:
        for index, line in enumerate(source):
            f = line.rstrip("\r\n").split(",")
            # Status A needs every field up to the course; a cut sentence is dropped.
            if len(f) < 6 or f[0] != "$GPRMC" or f[2] != "A" or len(f) < 9:
                print(f"{index}|0|||| ")
                continue
            field = lambda i: f[i]
            lat = degrees(field(3), field(4) == "N")
            lon = degrees(field(5), field(6) == "E")
            speed = "" if field(7) in ("", "0") else general15(number(field(7)) * 1.852)
            course = 0.0 if field(8) in ("", "0") else float32(number(field(8)))
            print(f"{index}|1|{lat}|{lon}|{speed}|{course!r}")


main()
