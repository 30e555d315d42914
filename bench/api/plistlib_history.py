#!/usr/bin/env python3
"""Writes a history file as another program would, with Python's plistlib:
COUNT records made from the first record of TEMPLATE (a history file), each
with its own id, name, place, time and address; the parts they have in
common (metadata, categories, search request, ...) are the template's own
objects, which plistlib writes once.

  plistlib_history.py TEMPLATE COUNT OUTPUT"""

import datetime
import plistlib
import sys


def main():
    template_path, count, output = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    with open(template_path, "rb") as f:
        template = plistlib.load(f)[0]
    records = []
    for i in range(count):
        record = dict(template)
        shift = (i % 1000) * 1e-4
        record["id"] = f"poi.{i}"
        record["name"] = f"Caf\u00e9 {i}"
        record["serverIndex"] = i
        record["coordinateCodable"] = [13.4 - shift, 52.52 + shift]
        record["timestamp"] = template["timestamp"] + datetime.timedelta(seconds=i)
        record["address"] = dict(template["address"], houseNumber=str(i))
        records.append(record)
    with open(output, "wb") as f:
        plistlib.dump(records, f, fmt=plistlib.FMT_BINARY)


main()
