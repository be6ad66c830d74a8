// SPDX-License-Identifier: MIT

#include "platform/system.h"

#include "platform/posix/mounttable.h"
#include "platform/posix/posixfilesystem.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <vector>

#include <unistd.h>

namespace ambrel {

std::shared_ptr<const FileSystem> makeSystemFileSystem()
{
    return std::make_shared<PosixFileSystem>();
}

std::shared_ptr<const VolumeSource> makeSystemVolumeSource()
{
    return std::make_shared<MountTableVolumeSource>();
}

QByteArray systemWorkingFolder()
{
    // getcwd keeps the bytes of names that are not valid UTF-8.
    std::vector<char> buffer(4096);
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE)
            return QFile::encodeName(QDir::currentPath());
        buffer.resize(buffer.size() * 2);
    }
    return QByteArray(buffer.data());
}

} // namespace ambrel
