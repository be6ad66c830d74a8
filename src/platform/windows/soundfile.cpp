// SPDX-License-Identifier: MIT

// Sound files on Windows, opened by their wide names, so that every name that lists also
// plays, and read through their handle.
#include "core/playback/decoder.h"

#include "platform/windows/winapi.h"

#include <algorithm>
#include <cstdio>

namespace ambrel {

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

} // namespace

std::unique_ptr<SoundSource> openSoundFile(const QByteArray& path, QString* error)
{
    failCriticalErrorsOnThisThread();
    // Opening a folder fails without FILE_FLAG_BACKUP_SEMANTICS; pipes and character devices
    // open and are refused by their type, on the open handle, before anything is read.
    const std::wstring name = systemPath(path);
    HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD openError = GetLastError();
        const DWORD attributes = GetFileAttributesW(name.c_str());
        const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
        *error = folder ? QStringLiteral("not a regular file") : systemMessage(openError);
        return nullptr;
    }
    BY_HANDLE_FILE_INFORMATION info {};
    LARGE_INTEGER size {};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info)
        || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !GetFileSizeEx(file, &size)) {
        *error = QStringLiteral("not a regular file");
        CloseHandle(file);
        return nullptr;
    }
    return std::make_unique<FileSource>(file, size.QuadPart);
}

} // namespace ambrel
