#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks the portable zip for a Windows machine with nothing else installed: every DLL that the
program, its decoder helper and its plugins import is either in the zip beside the program or
one of Windows' own, libsndfile is the helper's alone (the program never decodes), every DLL
in the zip is one that something imports, each file loads with ASLR and DEP, and nothing else
is packed but the licences: every component shipped has its licence texts in
licenses/<source package>/ and a paragraph in README.txt naming its version and Debian source
package; Ambrel's own licence is there too.

    check_package.py Ambrel-<version>-win64.zip LICENSE
"""

import os
import re
import sys
import tempfile
import zipfile

import pefile

from hardening import missing_hardening

AMD64 = pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"]

# What every Windows 10 and 11 installation has in System32: the API sets (api-ms-win-*,
# ext-ms-win-*) and these DLLs.
WINDOWS_DLLS = {
    "advapi32.dll", "authz.dll", "bcrypt.dll", "cfgmgr32.dll", "comctl32.dll", "comdlg32.dll",
    "crypt32.dll", "d2d1.dll", "d3d9.dll", "d3d11.dll", "d3d12.dll", "dcomp.dll", "dinput8.dll",
    "dnsapi.dll", "dsound.dll", "dwmapi.dll", "dwrite.dll", "dxgi.dll", "gdi32.dll",
    "gdiplus.dll", "hid.dll", "imm32.dll", "iphlpapi.dll", "kernel32.dll", "mpr.dll",
    "msimg32.dll", "msvcrt.dll", "netapi32.dll", "ntdll.dll", "ole32.dll", "oleaut32.dll",
    "opengl32.dll", "powrprof.dll", "propsys.dll", "rpcrt4.dll", "secur32.dll", "setupapi.dll",
    "shcore.dll", "shell32.dll", "shlwapi.dll", "ucrtbase.dll", "user32.dll", "userenv.dll",
    "uxtheme.dll", "version.dll", "winmm.dll", "winspool.drv", "ws2_32.dll", "wtsapi32.dll",
    "xinput1_4.dll",
}
# The Qt plugins that must sit in their folders beside the program: the window system, the
# native style, and the reader of the program's .ico pictures.
PLUGINS = {"platforms/qwindows.dll", "styles/qwindowsvistastyle.dll", "imageformats/qico.dll"}
# The program and the decoder helper it starts, side by side.
PROGRAMS = ["Ambrel.exe", "ambrel-decoder.exe"]
# What only the decoder helper may load: the decoding libraries.
DECODING = r"libsndfile(-1)?\.dll"

# What each shipped DLL is part of (by the Debian source package it comes from), and a phrase
# of that component's licence text. Every component here must be shipped: libsndfile reads
# MPEG through mpg123 and writes it through LAME.
COMPONENTS = {
    "qt6-base": (r"qt6\w+\.dll", "GNU LESSER GENERAL PUBLIC LICENSE"),
    "libsdl2": (r"sdl2\.dll", "This software is provided 'as-is'"),
    "onetbb": (r"(lib)?tbb12\.dll", "Apache License"),
    "libsndfile": (r"libsndfile(-1)?\.dll", "GNU LESSER GENERAL PUBLIC LICENSE"),
    "libogg": (r"libogg(-0)?\.dll", "Redistribution and use in source and binary forms"),
    "libvorbis": (r"libvorbis(file|enc)?(-\d+)?\.dll", "Redistribution and use in source and binary forms"),
    "flac": (r"libflac(-\d+)?\.dll", "Redistribution and use in source and binary forms"),
    "opus": (r"libopus(-0)?\.dll", "Redistribution and use in source and binary forms"),
    "mpg123": (r"libmpg123(-0)?\.dll", "GNU LESSER GENERAL PUBLIC LICENSE"),
    "lame": (r"libmp3lame(-0)?\.dll", "GNU LIBRARY GENERAL PUBLIC LICENSE"),
    "mingw-w64": (r"libwinpthread-1\.dll", "mingw-w64-libraries/winpthreads"),
    "gcc-mingw-w64": (r"libstdc\+\+-6\.dll|libgcc_s_seh-1\.dll", "GCC RUNTIME LIBRARY EXCEPTION"),
}


def open_pe(path):
    """The file's headers and import table."""
    pe = pefile.PE(path, fast_load=True)
    pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_IMPORT"]])
    return pe


def imports(pe):
    """Names of the DLLs in the import table, as the file writes them."""
    return [entry.dll.decode("ascii") for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])]


def is_windows_dll(name):
    name = name.lower()
    return name in WINDOWS_DLLS or name.startswith(("api-ms-win-", "ext-ms-win-"))


def main():
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        with zipfile.ZipFile(sys.argv[1]) as archive:
            archive.extractall(tmp)
        tops = os.listdir(tmp)
        if len(tops) != 1:
            print(f"FAIL: the zip should hold one folder, it holds {tops}")
            return 1
        root = os.path.join(tmp, tops[0])
        files = set()
        for folder, _, names in os.walk(root):
            for name in names:
                files.add(os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/"))
        shipped = {f.lower(): f for f in files if "/" not in f and f.lower().endswith(".dll")}

        for required in [*PROGRAMS, *sorted(PLUGINS)]:
            if required not in files:
                failures.append(f"{required} is missing")
        licences = {f for f in files if f.startswith("licenses/")}
        extra = files - {*PROGRAMS, "qt.conf", "README.txt"} - PLUGINS - set(shipped.values()) - licences
        if extra:
            failures.append(f"files that do not belong in the zip: {sorted(extra)}")

        # The program and its plugins load nothing that decodes.
        for current in [f for f in ["Ambrel.exe", *sorted(PLUGINS)] if f in files]:
            for dll in imports(open_pe(os.path.join(root, current))):
                if re.fullmatch(DECODING, dll.lower()):
                    failures.append(f"{current} imports {dll}: decoding is the helper's alone")

        # Walk the imports from the programs and the plugins; what is reached must be there.
        reached = set()
        pending = [f for f in [*PROGRAMS, *sorted(PLUGINS)] if f in files]
        while pending:
            current = pending.pop()
            pe = open_pe(os.path.join(root, current))
            if pe.FILE_HEADER.Machine != AMD64:
                failures.append(f"{current} is not an x86-64 file")
            if missing_hardening(pe):
                failures.append(f"{current} loads without {', '.join(missing_hardening(pe))}")
            for dll in imports(pe):
                key = dll.lower()
                if key in shipped:
                    if key not in reached:
                        reached.add(key)
                        pending.append(shipped[key])
                elif not is_windows_dll(dll):
                    failures.append(f"{current} imports {dll}, which is neither in the zip nor part of Windows")
        unused = sorted(shipped[k] for k in set(shipped) - reached)
        if unused:
            failures.append(f"DLLs that nothing imports: {unused}")
        for name in sorted(shipped):
            if is_windows_dll(name):
                failures.append(f"{shipped[name]} is Windows' own and must not be shipped")

        failures += check_licences(root, files, shipped.values(), sys.argv[2])

    for failure in failures:
        print(f"FAIL: {failure}")
    return 1 if failures else 0


def read_text(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def check_licences(root, files, dlls, own_licence):
    failures = []
    readme = read_text(os.path.join(root, "README.txt")) if "README.txt" in files else ""
    if not readme:
        failures.append("no README.txt beside Ambrel.exe")
    # README.txt's paragraphs by the licence folder each names.
    paragraphs = {}
    for paragraph in re.split(r"(?:\r?\n){2,}", readme):
        folder = re.search(r"^    Licence: licenses\\([^\\\r\n]+)\\$", paragraph, re.MULTILINE)
        if folder:
            paragraphs[folder.group(1)] = paragraph

    own = "licenses/Ambrel/LICENSE.txt"
    if own not in files or read_text(os.path.join(root, own)) != read_text(own_licence):
        failures.append(f"{own} is not Ambrel's LICENSE")

    for component, (dll_pattern, phrase) in COMPONENTS.items():
        if not any(re.fullmatch(dll_pattern, dll.lower()) for dll in dlls):
            failures.append(f"no DLL of {component} is shipped")
        texts = sorted(f for f in files if f.startswith(f"licenses/{component}/"))
        if f"licenses/{component}/debian-copyright.txt" not in texts:
            failures.append(f"licenses/{component}/ lacks the Debian copyright file")
        if not any(phrase in read_text(os.path.join(root, f)) for f in texts):
            failures.append(f"no licence text of {component} (\"{phrase}\") in licenses/{component}/")
        # "Qt (qtbase) 6.4.2", then "Debian source package qt6-base 6.4.2+dfsg-10": the upstream
        # version heads the paragraph, the Debian versions follow it.
        paragraph = paragraphs.get(component, "")
        heading = re.match(r"\S.* (\d[\w.]*)\r?\n", paragraph)
        source = re.search(rf"\bsource package {re.escape(component)} (\S+?),?\s", paragraph)
        if not heading or not source:
            failures.append(f"README.txt names no version and Debian source package of {component}")
        elif not re.search(rf"\bpackage \S+ (\d+:)?{re.escape(heading.group(1))}[-+~]", paragraph):
            failures.append(f"README.txt: {component} {heading.group(1)} is not the version of its packages")

    for dll in dlls:
        if not any(re.fullmatch(pattern, dll.lower()) for pattern, _ in COMPONENTS.values()):
            failures.append(f"{dll} is of no component whose licence is shipped")
    unknown = {f.split("/")[1] for f in files if f.startswith("licenses/")} - set(COMPONENTS) - {"Ambrel"}
    if unknown:
        failures.append(f"licences of components that are not shipped: {sorted(unknown)}")
    return failures


if __name__ == "__main__":
    sys.exit(main())
