#!/usr/bin/env python3
"""Writes the profile files used by the profile storage tests.

The factory profile is built here from the documented byte layout, on its
own, so that the tests compare the C++ defaults against an independent
rendering. Time stamp: 2024-01-02 03:04:05 local time.

    python3 generate.py   (in this folder)
"""
import struct
from datetime import datetime

PROFILE_SIZE = 109816
CONFIG = 872                 # TMouseProfileInfo.ConfigInfo
BUTTON = 3772                # sizeof(TBTNFUNCINFO)
MACRO = 892                  # sizeof(TMACROKEYINFO)
MACRO_LIST = 86592           # TMouseProfileInfo.MacroKeyInfoList


def put(buf, offset, fmt, *values):
    struct.pack_into('<' + fmt, buf, offset, *values)


def default_macro():
    m = bytearray(MACRO)
    actions = [(1, 1, 1, 1), (6, 0, 6, 0), (1, 0, 1, 1), (6, 0, 15, 0),
               (1, 1, 1, 1), (6, 0, 6, 0), (1, 0, 1, 1)]
    for i, (kind, state, v1, v2) in enumerate(actions):
        put(m, i * 6, 'HHBB', kind, state, v1, v2)
    put(m, 768, 'i', 7)          # MacroListCount
    put(m, 772, 'H', 1)          # nAutoAddDelay
    put(m, 774, 'H', 0)          # nLoopCount
    put(m, 776, 'H', 0)          # nMacroIndex
    name = 'User Recorded'.encode('utf-16-le')
    m[780:780 + len(name)] = name
    return m


def factory_profile():
    p = bytearray(PROFILE_SIZE)
    put(p, 0, 'i', 259)
    stamp = datetime(2024, 1, 2, 3, 4, 5) - datetime(1899, 12, 30)
    put(p, 64, 'd', stamp.days + stamp.seconds / 86400)
    put(p, CONFIG + 82064, 'i', 7)                    # ButtonCount

    macro = default_macro()
    p[MACRO_LIST:MACRO_LIST + MACRO] = macro
    put(p, MACRO_LIST + 18732, 'H', 1)                # nMacroInfoCount

    # entry: (ButtonIndex, FunctionIndex, FunctionType, DeviceFunction, MenuCommand)
    table = [(0, 0, 1, 1, 1), (1, 1, 1, 2, 2), (2, 2, 1, 3, 3),
             (3, 5, 8, 16, 6), (4, 5, 8, 16, 6), (5, 5, 8, 16, 6),
             (6, 31, 4, 17, 13), (7, 32, 11, 19, 14), (8, 30, 0, 8, 12)]
    for e, (bi, fi, ft, df, mc) in enumerate(table):
        base = CONFIG + e * BUTTON
        put(p, base + 3752, 'HHB', bi, fi, ft)
        put(p, base + 3760, 'ii', df, mc)
    for e, key in ((3, 0xA2), (4, 0xA0), (5, 0xA4)):
        put(p, CONFIG + e * BUTTON + 2, 'HH', key, 0)
    p[CONFIG + 6 * BUTTON + 24:CONFIG + 6 * BUTTON + 24 + MACRO] = macro
    p[CONFIG + 7 * BUTTON + 3748:CONFIG + 7 * BUTTON + 3751] = b'\x80\x00\x00'

    put(p, CONFIG + 71672, 'H', 3)      # VWheelSpeed
    put(p, CONFIG + 71676, 'H', 550)    # DoubleClickSpeed
    put(p, CONFIG + 71678, 'H', 10)     # PointerSpeed
    put(p, CONFIG + 71680, 'H', 0)      # PointerAcceleration
    put(p, CONFIG + 71684, 'H', 125)    # ReportRate
    put(p, CONFIG + 71688, 'i', 1)      # CurrentCPIIndex
    for i in range(4):
        put(p, CONFIG + 71700 + 2 * i, 'H', 1)       # UseDiffentXY
    for i, cpi in enumerate((1000, 2000, 4000, 8200)):
        put(p, CONFIG + 71724 + 6 * i, 'HHH', cpi, cpi, 1)
    put(p, CONFIG + 71790, 'H', 4)      # CPILevel
    p[CONFIG + 82054:CONFIG + 82059] = bytes([255, 0, 0, 2, 2])
    return p


def main():
    factory = factory_profile()
    with open('factory.pfd', 'wb') as f:
        f.write(factory)
    wrong = bytearray(factory)
    put(wrong, 0, 'i', 0x104)           # 04 01 00 00
    with open('wrong-version.pfd', 'wb') as f:
        f.write(wrong)
    with open('three-bytes.pfd', 'wb') as f:
        f.write(factory[:3])


if __name__ == '__main__':
    main()
