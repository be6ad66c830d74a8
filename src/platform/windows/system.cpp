// SPDX-License-Identifier: MIT

#include "platform/system.h"

#include "platform/windows/drivelettervolumes.h"
#include "platform/windows/winapi.h"
#include "platform/windows/windowsfilesystem.h"

#include "core/browse/paths.h"

#include <vector>

namespace ambrel {

std::shared_ptr<const FileSystem> makeSystemFileSystem()
{
    return std::make_shared<WindowsFileSystem>();
}

std::shared_ptr<const VolumeSource> makeSystemVolumeSource()
{
    return std::make_shared<DriveLetterVolumeSource>();
}

QByteArray systemWorkingFolder()
{
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    for (;;) {
        const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
        if (length == 0)
            return QByteArrayLiteral("C:\\");
        if (length < buffer.size())
            break;
        buffer.resize(length + 1);
    }
    return cleanFolderPath(programName(buffer.data()));
}

std::tm systemLocalTime()
{
    // GetLocalTime follows a change of time zone by itself.
    SYSTEMTIME st {};
    GetLocalTime(&st);
    std::tm local {};
    local.tm_year = st.wYear - 1900;
    local.tm_mon = st.wMonth - 1;
    local.tm_mday = st.wDay;
    local.tm_hour = st.wHour;
    local.tm_min = st.wMinute;
    local.tm_sec = st.wSecond;
    return local;
}

bool chooseToolkitEventLoop()
{
    // Qt's loop is the only one on Windows.
    return false;
}

void forgetEventLoopChoice()
{
}

bool systemFontsLoadOffThread()
{
    // Windows' font database is filled through GDI together with the window system's own
    // state, which belongs to the user-interface thread.
    return false;
}

} // namespace ambrel
