// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace ambrel {

// A sound file the program has opened for one play, to be handed to a decoder helper: the
// descriptor on POSIX, the handle on Windows. The program itself never reads it. Closes the
// file unless it was released.
class SoundFile
{
public:
    using Native = std::intptr_t;
    static constexpr Native kNone = -1;

    SoundFile() = default;
    explicit SoundFile(Native native)
        : m_native(native)
    {
    }
    ~SoundFile() { reset(); }
    SoundFile(SoundFile&& other) noexcept
        : m_native(other.release())
    {
    }
    SoundFile& operator=(SoundFile&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_native = other.release();
        }
        return *this;
    }
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    bool isOpen() const { return m_native != kNone; }
    Native native() const { return m_native; }
    Native release()
    {
        const Native n = m_native;
        m_native = kNone;
        return n;
    }
    void reset(); // platform/<name>/soundfile.cpp

private:
    Native m_native = kNone;
};

// Opens a regular file for reading; folders, FIFOs and devices are refused without blocking.
// The path is native: the file system's bytes on POSIX, WTF-8 on Windows. Each platform
// implements it in its own folder (platform/<name>/soundfile.cpp).
SoundFile openSoundFile(const QByteArray& path, QString* error);

} // namespace ambrel
