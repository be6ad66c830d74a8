// SPDX-License-Identifier: MIT

#include "platform/posix/posixfilesystem.h"

#include <algorithm>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ambrel {

namespace {

// Room for a name, on average, in a large folder.
constexpr size_t kNameBytesEstimate = 24;

QString systemReason(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

} // namespace

Listing PosixFileSystem::list(const QByteArray& folder) const
{
    Listing result;
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        result.error = systemReason(errno);
        return result;
    }
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        result.error = systemReason(errno);
        ::close(dirFd);
        return result;
    }
    // A folder's size is at least 16 bytes per entry on the common file systems (tmpfs counts
    // 20 whatever the name; ext4 and xfs an 8-byte header and the name, rounded up, and room
    // to spare), so it bounds the entries from above: room for them at once. Room that goes
    // unused is never touched, so it costs no memory; a folder whose size says less (a file
    // system that reports none) grows its table by doubling from what the scan has found.
    struct stat folderStat {
    };
    if (::fstat(dirFd, &folderStat) == 0 && folderStat.st_size > 0) {
        const size_t entries = size_t(std::min<off_t>(folderStat.st_size, off_t(1) << 28) / 16);
        result.entries.reserve(entries, qsizetype(entries * kNameBytesEstimate));
    }
    errno = 0;
    while (const dirent* e = ::readdir(dir)) {
        const char* name = e->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        bool isFolder = e->d_type == DT_DIR;
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            struct stat st {
            };
            // Follows links: a link to a folder is walked like a folder.
            isFolder = ::fstatat(dirFd, name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        if (!result.entries.add(QByteArrayView(name, qsizetype(std::strlen(name))), isFolder)) {
            errno = EOVERFLOW; // more names than a listing holds
            break;
        }
        errno = 0;
    }
    const int readError = errno;
    ::closedir(dir);
    if (readError != 0) {
        result.entries.clear();
        result.error = systemReason(readError);
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace ambrel
