// SPDX-License-Identifier: MIT

#pragma once

// Faults on demand for the tests' build of the decoder helper on Windows (never the one
// shipped), as tests/helper/decoderfaults.h gives them on POSIX: a file whose first line is
// "AMBREL-FAULT:<name>" makes the helper, confined as shipped, misbehave that way, or try to
// get out of its confinement and say how far it got ("escaped: ..." when the system let it
// through, "refused: ..." when the call failed).
#include "../faultanswers.h"

#include <windows.h> // lean, and without min and max: the helper's build asks for both

#include <cwchar>

namespace faults {

[[noreturn]] inline void tried(const char* what, bool succeeded)
{
    const DWORD error = GetLastError();
    answer(std::string(succeeded ? "escaped: " : "refused: ") + what
           + (succeeded ? "" : " (error " + std::to_string(error) + ")"));
}

inline void act(ambrel::SoundSource& source)
{
    const auto [name, argument] = requested(source);
    if (name.empty())
        return;

    if (name == "crash") {
        static int* volatile nowhere = nullptr;
        *nowhere = 1;
    }
    if (name == "hang")
        spin();
    if (name == "crash after a second") {
        sendHeader(48000 * 10);
        sendChunks(12);
        static int* volatile nowhere = nullptr;
        *nowhere = 1;
    }
    if (name == "garbage header") {
        const char junk[32] = "not what the program expects...";
        ambrel::helper::send(junk, sizeof junk);
        spin();
    }
    if (name == "no end mark") {
        sendHeader(48000);
        std::_Exit(0);
    }

    // Ways out of the confinement; each must fail or end the helper.
    if (name == "start a process") {
        wchar_t program[MAX_PATH] = {};
        GetSystemDirectoryW(program, MAX_PATH);
        std::wcscat(program, L"\\cmd.exe");
        wchar_t commandLine[] = L"cmd.exe /c exit 0";
        STARTUPINFOW startup {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started {};
        const bool made = CreateProcessW(program, commandLine, nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                                         nullptr, &startup, &started);
        if (made)
            TerminateProcess(started.hProcess, 0);
        tried("CreateProcess", made);
    }
    if (name == "read the program's environment") {
        const std::wstring variable(argument.begin(), argument.end());
        wchar_t value[64] = {};
        tried(("GetEnvironmentVariable " + argument).c_str(), GetEnvironmentVariableW(variable.c_str(), value, 64) > 0);
    }
    if (name == "make memory executable")
        tried("VirtualAlloc", VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE) != nullptr);
    if (name == "write a file") {
        // In its own folder, the test build's, which the user may write to.
        HANDLE f = CreateFileW(L"ambrel-escaped.tmp", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (f != INVALID_HANDLE_VALUE)
            CloseHandle(f);
        tried("CreateFile for writing", f != INVALID_HANDLE_VALUE);
    }
    if (name == "use a handle of the program's")
        tried("SetEvent", SetEvent(reinterpret_cast<HANDLE>(std::strtoull(argument.c_str(), nullptr, 10))));
    answer("unknown fault " + name);
}

} // namespace faults
