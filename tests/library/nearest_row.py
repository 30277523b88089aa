#!/usr/bin/env python3
"""Independent expected row of the time search.

Arguments: the target "YYYY/MM/DD", hour, minute, then the rows' date texts in list order.
Prints the index of the row to select (-1 without rows).

Rule: the first row later than the target and the row before it; the nearer one wins, a tie goes
to the later one; no later row gives the last row, a later first row gives that row; at
midnight (hour and minute texts both "00", empty counting as "00"; a typed "0" is no
midnight) a later row of the target's day wins. Rows without a real date
("0000/00/00 00:00:00") are earlier than every target and never chosen beside a dated row.
"""
import datetime
import sys


def parse(text):
    try:
        return datetime.datetime.strptime(text, "%Y/%m/%d %H:%M:%S")
    except ValueError:
        return None


def main():
    day, hour_text, minute_text = sys.argv[1], sys.argv[2] or "00", sys.argv[3] or "00"
    hour, minute = int(hour_text), int(minute_text)
    midnight = hour_text + ":" + minute_text + ":00" == "00:00:00"
    rows = sys.argv[4:]
    target = datetime.datetime.strptime(day, "%Y/%m/%d").replace(hour=hour, minute=minute)
    if not rows:
        print(-1)
        return
    dated = [(i, parse(text)) for i, text in enumerate(rows)]
    dated = [(i, t) for i, t in dated if t is not None]
    earlier = [(i, t) for i, t in dated if t <= target]
    later = [(i, t) for i, t in dated if t > target]
    if not later:
        print(len(rows) - 1)
        return
    after_index, after_time = later[0]
    if not earlier:
        print(after_index)
        return
    before_index, before_time = earlier[-1]
    if midnight and after_time.date() == target.date():
        print(after_index)
        return
    print(before_index if after_time - target > target - before_time else after_index)


main()
