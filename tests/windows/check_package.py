#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks the portable zip for a Windows machine with nothing else installed: every DLL that the
program and its plugins import is either in the zip beside the program or one of Windows' own,
every DLL in the zip is one that something imports, and nothing else is packed.

    check_package.py Ambrel-<version>-win64.zip
"""

import os
import sys
import tempfile
import zipfile

from pefile import IMAGE_FILE_MACHINE_AMD64, PeFile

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

        for required in ["Ambrel.exe", *sorted(PLUGINS)]:
            if required not in files:
                failures.append(f"{required} is missing")
        extra = files - {"Ambrel.exe", "qt.conf"} - PLUGINS - set(shipped.values())
        if extra:
            failures.append(f"files that do not belong in the zip: {sorted(extra)}")

        # Walk the imports from the program and the plugins; what is reached must be there.
        reached = set()
        pending = [f for f in ["Ambrel.exe", *sorted(PLUGINS)] if f in files]
        while pending:
            current = pending.pop()
            pe = PeFile(os.path.join(root, current))
            if pe.machine != IMAGE_FILE_MACHINE_AMD64:
                failures.append(f"{current} is not an x86-64 file")
            for dll in pe.imports():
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

    for failure in failures:
        print(f"FAIL: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
