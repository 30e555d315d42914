#!/usr/bin/env python3
"""Independent reader and writer of property lists for the host tests,
built on Python's plistlib.

  plist_oracle.py dump FILE         prints the list as tagged JSON
  plist_oracle.py write FILE SPEC ...  writes the tagged JSON in each SPEC as a binary
                                      list into the FILE before it
  plist_oracle.py write-shared FILE SPEC ...  the same, with equal arrays and
                                      dictionaries one object, as a program
                                      that reuses them holds them (plistlib
                                      then writes them once)

Tagged JSON: {"int": 5}, {"real": 1.5}, {"bool": true}, {"string": "x"},
{"date": "2026-12-14T09:50:07.250000"} (UTC, as plistlib
keeps dates), {"data": "hex"}, {"uid": 5},
{"array": [...]}, {"dict": {"key": ...}}."""

import datetime
import json
import plistlib
import sys

def tag(value):
    if isinstance(value, bool):
        return {"bool": value}
    if isinstance(value, int):
        return {"int": value}
    if isinstance(value, float):
        return {"real": value}
    if isinstance(value, str):
        return {"string": value}
    if isinstance(value, datetime.datetime):
        return {"date": value.isoformat(timespec="microseconds")}
    if isinstance(value, bytes):
        return {"data": value.hex()}
    if isinstance(value, plistlib.UID):
        return {"uid": value.data}
    if isinstance(value, list):
        return {"array": [tag(v) for v in value]}
    if isinstance(value, dict):
        return {"dict": {k: tag(v) for k, v in value.items()}}
    raise TypeError(type(value))


def untag(tagged, same=None):
    (kind, value), = tagged.items()
    if kind == "date":
        return datetime.datetime.fromisoformat(value)
    if kind == "data":
        return bytes.fromhex(value)
    if kind == "uid":
        return plistlib.UID(value)
    if kind in ("array", "dict") and same is not None:
        key = json.dumps(tagged, sort_keys=True)
        if key not in same:
            same[key] = untag_container(kind, value, same)
        return same[key]
    if kind in ("array", "dict"):
        return untag_container(kind, value, same)
    return value


def untag_container(kind, value, same):
    if kind == "array":
        return [untag(v, same) for v in value]
    return {k: untag(v, same) for k, v in value.items()}


def main():
    if sys.argv[1] == "dump":
        with open(sys.argv[2], "rb") as f:
            value = plistlib.load(f)
        print(json.dumps(tag(value), sort_keys=True))
    elif sys.argv[1] in ("write", "write-shared"):
        same = {} if sys.argv[1] == "write-shared" else None
        for target, source in zip(sys.argv[2::2], sys.argv[3::2]):
            with open(source) as spec:
                value = untag(json.load(spec), same)
            with open(target, "wb") as f:
                plistlib.dump(value, f, fmt=plistlib.FMT_BINARY, sort_keys=True)
    else:
        sys.exit("unknown command")


main()
