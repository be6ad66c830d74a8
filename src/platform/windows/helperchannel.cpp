// SPDX-License-Identifier: MIT

// The decoder helper on Windows. The program starts it suspended, in a job that lets it start
// no process and bounds its memory, with the creation-time mitigations and, where the system
// lets it, a low-integrity token without privileges; its standard input brings the file's
// handle value, its standard output takes the answer, and it holds no other handle of the
// program's. Here it checks that it runs in a job and adds the mitigations a process sets for
// itself, which hold for good.
#include "decoder/helperchannel.h"

#include <windows.h> // lean, and without min and max: the helper's build asks for both

#include <algorithm>
#include <cstdio>

namespace ambrel::helper {

namespace {

class FileSource final : public SoundSource
{
public:
    FileSource(HANDLE file, std::int64_t size)
        : m_file(file)
        , m_size(size)
    {
    }
    ~FileSource() override { CloseHandle(m_file); }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    std::int64_t size() override { return m_size; }
    std::int64_t seek(std::int64_t offset, int whence) override
    {
        const DWORD method = whence == SEEK_CUR ? FILE_CURRENT : whence == SEEK_END ? FILE_END : FILE_BEGIN;
        LARGE_INTEGER distance {};
        distance.QuadPart = offset;
        LARGE_INTEGER now {};
        // Before the start is an error for the system too; past the end is allowed there and
        // simply reads nothing.
        if (!SetFilePointerEx(m_file, distance, &now, method))
            return -1;
        return now.QuadPart;
    }
    std::int64_t read(void* into, std::int64_t count) override
    {
        std::int64_t done = 0;
        auto* out = static_cast<char*>(into);
        while (done < count) {
            const DWORD want = static_cast<DWORD>(std::min<std::int64_t>(count - done, 1 << 30));
            DWORD got = 0;
            if (!ReadFile(m_file, out + done, want, &got, nullptr) || got == 0)
                break;
            done += got;
        }
        return done;
    }
    std::int64_t tell() override { return seek(0, SEEK_CUR); }

private:
    HANDLE m_file;
    std::int64_t m_size;
};

// Each policy is one DWORD of flags to the system (one of the compiler's headers declares a
// policy a size larger), so the flags alone go over.
// A policy the program already asked for at the start is left as it is: the system may refuse
// to have it set again.
bool setPolicy(PROCESS_MITIGATION_POLICY which, DWORD flags, const char* name, std::string* why)
{
    DWORD now = 0;
    if (GetProcessMitigationPolicy(GetCurrentProcess(), which, &now, sizeof now) && (now & flags) == flags)
        return true;
    if (SetProcessMitigationPolicy(which, &flags, sizeof flags))
        return true;
    *why = std::string(name) + " was refused (error " + std::to_string(GetLastError()) + ")";
    return false;
}

} // namespace

bool confine(std::string* why)
{
    // A fault ends the process without a dialog for the user to answer.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    // Started as the program starts it: already in a job before its first instruction.
    BOOL inJob = FALSE;
    if (!IsProcessInJob(GetCurrentProcess(), nullptr, &inJob) || !inJob) {
        *why = "it was not started in a job";
        return false;
    }
    // No code made at run time, no DLL from a share or of low integrity, no DLL of anyone's
    // hooks, and a handle it was not given is a fault, not an error to try again with.
    PROCESS_MITIGATION_DYNAMIC_CODE_POLICY dynamicCode {};
    dynamicCode.ProhibitDynamicCode = 1;
    PROCESS_MITIGATION_IMAGE_LOAD_POLICY imageLoad {};
    imageLoad.NoRemoteImages = 1;
    imageLoad.NoLowMandatoryLabelImages = 1;
    PROCESS_MITIGATION_EXTENSION_POINT_DISABLE_POLICY extensionPoints {};
    extensionPoints.DisableExtensionPoints = 1;
    PROCESS_MITIGATION_STRICT_HANDLE_CHECK_POLICY handles {};
    handles.RaiseExceptionOnInvalidHandleReference = 1;
    handles.HandleExceptionsPermanentlyEnabled = 1;
    return setPolicy(ProcessDynamicCodePolicy, dynamicCode.Flags, "the dynamic-code policy", why)
        && setPolicy(ProcessImageLoadPolicy, imageLoad.Flags, "the image-load policy", why)
        && setPolicy(ProcessExtensionPointDisablePolicy, extensionPoints.Flags, "the extension-point policy", why)
        && setPolicy(ProcessStrictHandleCheckPolicy, handles.Flags, "the strict-handle policy", why);
}

std::unique_ptr<SoundSource> receiveFile()
{
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    std::uint64_t value = 0;
    auto* p = reinterpret_cast<char*>(&value);
    DWORD have = 0;
    while (have < sizeof value) {
        DWORD got = 0;
        if (!ReadFile(input, p + have, sizeof value - have, &got, nullptr) || got == 0)
            return nullptr;
        have += got;
    }
    // Only a file on a disk: whatever else the value names is not read.
    const auto file = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(value));
    LARGE_INTEGER size {};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size))
        return nullptr;
    return std::make_unique<FileSource>(file, size.QuadPart);
}

bool send(const void* bytes, std::size_t count)
{
    static const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    const auto* p = static_cast<const char*>(bytes);
    while (count > 0) {
        DWORD put = 0;
        const auto want = static_cast<DWORD>(std::min<std::size_t>(count, 1 << 20));
        if (!WriteFile(output, p, want, &put, nullptr) || put == 0)
            return false;
        p += put;
        count -= put;
    }
    return true;
}

} // namespace ambrel::helper
