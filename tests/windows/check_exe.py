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

import pefile

from hardening import missing_hardening

AMD64 = pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"]
WINDOWS_GUI = pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"]
RT_ICON = pefile.RESOURCE_TYPE["RT_ICON"]
RT_GROUP_ICON = pefile.RESOURCE_TYPE["RT_GROUP_ICON"]
RT_VERSION = pefile.RESOURCE_TYPE["RT_VERSION"]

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


def resources(pe):
    """Every resource as (type, name, language, bytes), in the directory's own order: named
    entries first, then numbered ones in rising order, as Windows looks them up."""
    found = []
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        return found
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        for name in kind.directory.entries:
            for language in name.directory.entries:
                data = language.data.struct
                found.append((kind.id, name.id if name.name is None else str(name.name), language.id,
                              pe.get_data(data.OffsetToData, data.Size)))
    return found


def check_icon(pe, ico_path):
    records = resources(pe)
    groups = [r for r in records if r[0] == RT_GROUP_ICON]
    check(groups, "no icon group in the program file")
    if not groups:
        return
    icons = {r[1]: r[3] for r in records if r[0] == RT_ICON}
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
    records = [r for r in resources(pe) if r[0] == RT_VERSION]
    check(len(records) == 1, f"{len(records)} version records in the program file")
    if not records:
        return
    info = getattr(pe, "VS_VERSIONINFO", None)
    check(info, "the version record cannot be read")
    if not info:
        return
    key = info[0].Key.decode()
    check(key == "VS_VERSION_INFO", f"version record key {key!r}")
    fixed = pe.VS_FIXEDFILEINFO[0] if getattr(pe, "VS_FIXEDFILEINFO", None) else None
    check(fixed is not None and fixed.Signature == 0xFEEF04BD, "version record without its fixed part")
    if fixed is None:
        return

    def split(ms, ls):
        return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)

    check(split(fixed.FileVersionMS, fixed.FileVersionLS) == EXPECTED_VERSION,
          f"file version {split(fixed.FileVersionMS, fixed.FileVersionLS)}")
    check(split(fixed.ProductVersionMS, fixed.ProductVersionLS) == EXPECTED_VERSION,
          f"product version {split(fixed.ProductVersionMS, fixed.ProductVersionLS)}")
    check(fixed.FileType == 1, f"file type {fixed.FileType}, expected an application")

    strings = {}
    for info in getattr(pe, "FileInfo", [[]])[0]:
        if info.Key == b"StringFileInfo":
            for table in info.StringTable:
                strings.update({name.decode(): value.decode() for name, value in table.entries.items()})
    for name, value in EXPECTED_STRINGS.items():
        check(strings.get(name) == value, f"{name} is {strings.get(name)!r}, expected {value!r}")
    check(strings.get("CompanyName"), "no CompanyName")


def open_pe(path):
    """The file's headers and its resources, the version record read from them."""
    pe = pefile.PE(path, fast_load=True)
    pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
    return pe


def check_loading(pe, what):
    check(pe.FILE_HEADER.Machine == AMD64, f"{what}machine {pe.FILE_HEADER.Machine:#x}, expected x86-64")
    missing = missing_hardening(pe)
    check(not missing, f"{what}DllCharacteristics {pe.OPTIONAL_HEADER.DllCharacteristics:#06x}: "
          f"no {', '.join(missing)}")


def main():
    exe, ico = sys.argv[1:3]
    for helper in sys.argv[3:]:
        check_loading(open_pe(helper), f"{helper}: ")
    pe = open_pe(exe)
    check_loading(pe, "")
    check(pe.OPTIONAL_HEADER.Subsystem == WINDOWS_GUI,
          f"subsystem {pe.OPTIONAL_HEADER.Subsystem}: a console window would open with the program")
    check_icon(pe, ico)
    check_version(pe)
    for failure in failures:
        print(f"FAIL: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
