#!/usr/bin/env python3
"""Writes the .macro test files of this folder (run it from anywhere).

A .macro file is one raw 892-byte macro record, little-endian:
  0    128 actions of 6 bytes: type u16, state u16, value byte 1, value byte 2
  768  action count i32, auto-delay u16, loop count u16, macro index u16,
       use u8, padding u8
  780  name, 50 UTF-16LE units, zero-terminated when shorter
  880  version u32 (259 is valid), have-errors i32, error count i32
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
KEY, DELAY = 4, 6
CTRL, C, V = 0x11, 0x43, 0x56


def record(name, actions, version=259, count=None, auto_delay=1, loop=0, errors=(0, 0)):
    body = bytearray(892)
    for i, (kind, state, v1, v2) in enumerate(actions):
        struct.pack_into("<HHBB", body, 6 * i, kind, state, v1, v2)
    struct.pack_into("<iHHHBB", body, 768,
                     len(actions) if count is None else count, auto_delay, loop, 0, 0, 0)
    units = name.encode("utf-16-le")[:100]
    body[780:780 + len(units)] = units
    struct.pack_into("<Iii", body, 880, version, *errors)
    return bytes(body)


def delay(ms):
    return (DELAY, 0, ms & 0xFF, ms >> 8)


copy_paste = [
    (KEY, 1, CTRL, 0), delay(50), (KEY, 1, C, 0), (KEY, 0, C, 0), (KEY, 0, CTRL, 0),
    delay(100),
    (KEY, 1, CTRL, 0), (KEY, 1, V, 0), (KEY, 0, V, 0), (KEY, 0, CTRL, 0),
]
valid = record("Copy Paste", copy_paste)

files = {
    # Known good: Ctrl+C, Ctrl+V with delays.
    "valid_v259.macro": valid,
    # Cut off inside the first actions.
    "truncated_100.macro": valid[:100],
    # A good record with stale error fields (ErrorCount -1, so its last byte
    # is not zero) followed by 1108 bytes that must not be read.
    "oversized_2000.macro": record("Copy Paste", copy_paste, errors=(1, -1))
    + bytes([0xEE]) * 1108,
    # Right size, but version 0.
    "version0.macro": record("Old", copy_paste, version=0),
    # Version 259 but an action count far beyond the 128 slots, and a key
    # left pressed (Ctrl down without up).
    "badcount_v259.macro": record("Bad count", [(KEY, 1, CTRL, 0)], count=5000),
}

for name, data in files.items():
    with open(os.path.join(HERE, name), "wb") as out:
        out.write(data)
    print(f"{name}: {len(data)} bytes")
