# SPDX-License-Identifier: MIT
"""What Windows needs of a program file to load it at a random 64-bit address (ASLR) and never
execute its data (DEP), read with pefile."""

import pefile

REQUIRED_FLAGS = ["IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE", "IMAGE_DLLCHARACTERISTICS_HIGH_ENTROPY_VA",
                  "IMAGE_DLLCHARACTERISTICS_NX_COMPAT"]


def missing_hardening(pe):
    """What the file lacks of ASLR (64-bit, with the relocations the loader needs to move it)
    and DEP; empty when it has it all."""
    flags = pe.OPTIONAL_HEADER.DllCharacteristics
    missing = [flag.removeprefix("IMAGE_DLLCHARACTERISTICS_") for flag in REQUIRED_FLAGS
               if not flags & pefile.DLL_CHARACTERISTICS[flag]]
    directories = pe.OPTIONAL_HEADER.DATA_DIRECTORY
    relocations = pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_BASERELOC"]
    if (pe.FILE_HEADER.IMAGE_FILE_RELOCS_STRIPPED or len(directories) <= relocations
            or not (directories[relocations].VirtualAddress and directories[relocations].Size)):
        missing.append("base relocations")
    return missing
