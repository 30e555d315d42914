#!/usr/bin/env python3
"""Times Python's plistlib on a binary list: the CPU seconds of a load of
FILE and of a binary dump of what it loaded into OUTPUT, printed as
"load dump".

  plistlib_cost.py FILE OUTPUT"""

import plistlib
import sys
import time


def main():
    started = time.process_time()
    with open(sys.argv[1], "rb") as f:
        records = plistlib.load(f)
    loaded = time.process_time()
    with open(sys.argv[2], "wb") as f:
        plistlib.dump(records, f, fmt=plistlib.FMT_BINARY)
    dumped = time.process_time()
    print(loaded - started, dumped - loaded)


main()
