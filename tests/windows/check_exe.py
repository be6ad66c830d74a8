#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Reads Ambrel.exe's own records back: a 64-bit windowed program whose first icon is the
oscilloscope icon, image for image, and whose version record says what the program is; one
that Windows loads at a random 64-bit address (ASLR) and whose data it never executes (DEP).
The programs it starts (its decoder helper) are 64-bit and load with ASLR and DEP too.

    check_exe.py Ambrel.exe oscilloscope.ico [ambrel-decoder.exe...]
"""

import struct
import sys

from pefile import (IMAGE_FILE_MACHINE_AMD64, IMAGE_SUBSYSTEM_WINDOWS_GUI, RT_GROUP_ICON, RT_ICON,
                    RT_VERSION, PeFile, version_blocks)

EXPECTED_STRINGS = {
    "FileVersion": "1.00.0002",
    "ProductVersion": "1.00.0002",
    "ProductName": "Ambrel",
    "InternalName": "Ambrel",
    "FileDescription": "EXE",
    "Comments": "Wav file player",
}
EXPECTED_VERSION = (1, 0, 0, 2)

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def ico_images(path):
    """(width, height, colours, bits per pixel, image bytes) of each image of an .ico file."""
    with open(path, "rb") as f:
        data = f.read()
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    assert reserved == 0 and kind == 1, f"{path} is not an icon file"
    images = []
    for i in range(count):
        w, h, colours, _, _, bits, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        images.append((w, h, colours, bits, data[offset:offset + size]))
    return images


def check_icon(pe, ico_path):
    resources = pe.resources()
    groups = [r for r in resources if r[0] == RT_GROUP_ICON]
    check(groups, "no icon group in the program file")
    if not groups:
        return
    icons = {r[1]: r[3] for r in resources if r[0] == RT_ICON}
    group = groups[0][3]
    _, kind, count = struct.unpack_from("<HHH", group, 0)
    expected = ico_images(ico_path)
    check(kind == 1, "the first icon group is not of icons")
    check(count == len(expected), f"the first icon group has {count} images, the .ico {len(expected)}")
    for i in range(min(count, len(expected))):
        w, h, colours, _, _, bits, size, ident = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
        ew, eh, ecolours, ebits, eimage = expected[i]
        check((w, h, colours, bits) == (ew, eh, ecolours, ebits),
              f"icon image {i}: {w}x{h} {colours} colours {bits} bpp, expected "
              f"{ew}x{eh} {ecolours} colours {ebits} bpp")
        check(icons.get(ident) == eimage, f"icon image {i} (resource {ident}) differs from the .ico's")
        check(size == len(eimage), f"icon image {i}: group says {size} bytes, the .ico has {len(eimage)}")


def check_version(pe):
    records = [r for r in pe.resources() if r[0] == RT_VERSION]
    check(len(records) == 1, f"{len(records)} version records in the program file")
    if not records:
        return
    key, fixed, children, _ = version_blocks(records[0][3])
    check(key == "VS_VERSION_INFO", f"version record key {key!r}")
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed, 0)
    file_type = struct.unpack_from("<I", fixed, 36)[0]
    check(signature == 0xFEEF04BD, "version record without its fixed part")

    def split(ms, ls):
        return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)

    check(split(file_ms, file_ls) == EXPECTED_VERSION, f"file version {split(file_ms, file_ls)}")
    check(split(product_ms, product_ls) == EXPECTED_VERSION,
          f"product version {split(product_ms, product_ls)}")
    check(file_type == 1, f"file type {file_type}, expected an application")

    strings = {}
    for child_key, _, tables in children:
        if child_key == "StringFileInfo":
            for _, _, entries in tables:
                strings.update({name: value for name, value, _ in entries})
    for name, value in EXPECTED_STRINGS.items():
        check(strings.get(name) == value, f"{name} is {strings.get(name)!r}, expected {value!r}")
    check(strings.get("CompanyName"), "no CompanyName")


def check_hardening(pe):
    missing = pe.missing_hardening()
    check(not missing, f"DllCharacteristics {pe.dll_characteristics:#06x}: no {', '.join(missing)}")


def main():
    exe, ico = sys.argv[1:3]
    for helper in sys.argv[3:]:
        pe = PeFile(helper)
        check(pe.machine == IMAGE_FILE_MACHINE_AMD64, f"{helper}: machine {pe.machine:#x}, expected x86-64")
        missing = pe.missing_hardening()
        check(not missing, f"{helper}: DllCharacteristics {pe.dll_characteristics:#06x}: no {', '.join(missing)}")
    pe = PeFile(exe)
    check(pe.machine == IMAGE_FILE_MACHINE_AMD64, f"machine {pe.machine:#x}, expected x86-64")
    check(pe.subsystem == IMAGE_SUBSYSTEM_WINDOWS_GUI,
          f"subsystem {pe.subsystem}: a console window would open with the program")
    check_hardening(pe)
    check_icon(pe, ico)
    check_version(pe)
    for failure in failures:
        print(f"FAIL: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
