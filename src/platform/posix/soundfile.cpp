// SPDX-License-Identifier: MIT

// Sound files on POSIX, opened by their bytes and handed to libsndfile as a descriptor.
#include "core/playback/decoder.h"

#include <sndfile.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ambrel {

std::unique_ptr<Decoder> Decoder::openFile(const QByteArray& path, QString* error)
{
    // O_NONBLOCK so that a FIFO named like a sound file cannot hang the open; the type check
    // is made on the open descriptor, so nothing can be swapped in between.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return nullptr;
    }
    struct stat st {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = QStringLiteral("not a regular file");
        ::close(fd);
        return nullptr;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);

    SF_INFO info {};
    // The descriptor stays ours: libsndfile's own close on a failed open is not relied upon.
    std::unique_ptr<Decoder> d(new Decoder);
    d->m_fd = fd;
    SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_FALSE);
    if (!file) {
        *error = QString::fromLocal8Bit(sf_strerror(nullptr));
        return nullptr;
    }
    return finishOpen(std::move(d), file, &info, st.st_size, error);
}

} // namespace ambrel
