// SPDX-License-Identifier: MIT

// Sound files on Windows, opened by their wide names, so that every name that lists also
// plays; the handle goes to the decoder helper, which alone reads it.
#include "core/playback/soundfile.h"

#include "platform/windows/winapi.h"

namespace ambrel {

void SoundFile::reset()
{
    if (m_native != kNone)
        CloseHandle(reinterpret_cast<HANDLE>(m_native));
    m_native = kNone;
}

SoundFile openSoundFile(const QByteArray& path, QString* error)
{
    failCriticalErrorsOnThisThread();
    // Opening a folder fails without FILE_FLAG_BACKUP_SEMANTICS; pipes and character devices
    // open and are refused by their type, on the open handle, before anything is read.
    const std::wstring name = systemPath(path);
    HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD openError = GetLastError();
        const DWORD attributes = GetFileAttributesW(name.c_str());
        const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
        *error = folder ? QStringLiteral("not a regular file") : systemMessage(openError);
        return {};
    }
    SoundFile file(reinterpret_cast<SoundFile::Native>(handle));
    BY_HANDLE_FILE_INFORMATION info {};
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info)
        || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        *error = QStringLiteral("not a regular file");
        return {};
    }
    return file;
}

} // namespace ambrel
