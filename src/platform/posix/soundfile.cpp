// SPDX-License-Identifier: MIT

// Sound files on POSIX, opened by their bytes; the descriptor goes to the decoder helper.
#include "core/playback/soundfile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ambrel {

void SoundFile::reset()
{
    if (m_native != kNone)
        ::close(static_cast<int>(m_native));
    m_native = kNone;
}

SoundFile openSoundFile(const QByteArray& path, QString* error)
{
    // O_NONBLOCK so that a FIFO named like a sound file cannot hang the open; the type check
    // is made on the open descriptor, so nothing can be swapped in between.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return {};
    }
    SoundFile file(fd);
    struct stat st {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = QStringLiteral("not a regular file");
        return {};
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return file;
}

} // namespace ambrel
