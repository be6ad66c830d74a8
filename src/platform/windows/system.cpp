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

} // namespace ambrel
