#!/usr/bin/env python3
"""fib.py: Fibonacci numbers, a small Python sample for kestrel."""

import sys
from functools import lru_cache


@lru_cache(maxsize=None)
def fib(n: int) -> int:
    # Two base cases, then the sum of the two before.
    if n < 2:
        return n
    return fib(n - 1) + fib(n - 2)


class Table:
    '''Prints numbers in rows of a given width.'''

    def __init__(self, width=8):
        self.width = width
        self.cells = []

    def add(self, value):
        self.cells.append(f"{value:>6}")
        if len(self.cells) == self.width:
            print(" ".join(self.cells))
            self.cells = []


if __name__ == "__main__":
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 20
    table = Table()
    for i in range(count):
        table.add(fib(i))
    print(" ".join(table.cells), 3.14, 0x1F, None, True)
