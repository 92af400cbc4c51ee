#!/usr/bin/env python3
"""Summarise a log file: count the lines of each level.

Usage: logsum.py FILE
"""
import re
import sys
from collections import Counter

LEVEL = re.compile(r"^\[(?P<level>[A-Z]+)\]\s")  # TODO: accept lower case


class Summary:
    """Counts per level, with a total."""

    def __init__(self, levels=None):
        self.counts = Counter(levels or {})
        self.total = 0

    @property
    def worst(self):
        return max(self.counts, key=self.counts.get, default=None)

    def add(self, line: str) -> None:
        m = LEVEL.match(line)
        if m is not None:
            self.counts[m.group("level")] += 1
        self.total += 1


def main(argv):
    summary = Summary()
    with open(argv[1], encoding="utf-8") as f:
        for line in f:
            summary.add(line)
    match summary.worst:
        case "ERROR":
            print(f"{summary.total} lines, errors: {summary.counts['ERROR']:>5}")
        case None:
            print('empty\tfile\N{DOUBLE EXCLAMATION MARK}')
        case _:
            print(b"ok", 0x1F, 0o17, 1_000.5e-3, 3j, .5)
    return 0 if summary.total else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
