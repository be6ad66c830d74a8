// SPDX-License-Identifier: MIT

#pragma once

#include "core/playback/mixer.h"

#include <QString>

#include <cstdint>

namespace ambrel {

// SDL's audio output as the service's worker uses it: one device of stereo floats and its share
// of SDL's audio subsystem, opened when a sound is to be heard and closed when idle (with the
// last device closed SDL lets go, so that a sound server that restarts or starts later is found
// at the next open). The device's callback runs the mixer. The worker's alone.
class SdlDevice
{
public:
    explicit SdlDevice(Mixer& mixer);
    ~SdlDevice();
    SdlDevice(const SdlDevice&) = delete;
    SdlDevice& operator=(const SdlDevice&) = delete;

    // Opens the default output at about `rate` with a buffer of `bufferFrames`, not started yet
    // (the callback is not called: a sound handed to the mixer before start() is in its first
    // buffer); true at once when it is open.
    bool open(int rate, int bufferFrames, int fadeMs, QString* error);
    void start();
    // Closes the device and SDL's audio; the callback has stopped when it returns.
    void close();
    bool isOpen() const { return m_device != 0; }
    int rate() const { return m_rate; }
    // The output went away while open.
    bool lost() const;
    // Whether another device may be opened beside this one, each a stream of its own that a
    // sound server mixes and starts at once: PulseAudio's and PipeWire's. (SDL's disk driver
    // writes every device to one file; under Wine, a sound on a second WASAPI device was heard
    // wrong.)
    bool takesSecondStream() const;

    // Holds the callback off while the worker touches the mixer.
    class Lock
    {
    public:
        explicit Lock(SdlDevice& device);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        std::uint32_t m_device;
    };

private:
    static void callback(void* user, std::uint8_t* bytes, int length);

    Mixer& m_mixer;
    std::uint32_t m_device = 0;
    int m_rate = 0;
    bool m_initialised = false;
};

} // namespace ambrel
