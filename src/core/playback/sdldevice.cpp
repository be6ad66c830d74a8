// SPDX-License-Identifier: MIT

#include "core/playback/sdldevice.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <chrono>

namespace ambrel {

// Opens one SDL output of stereo floats whose callback pulls its sound from the mixer. open()
// leaves the device paused, start() sets the callback going, and close() gives back the device,
// then the audio subsystem. A device id of 0 means closed, and start() and Lock then do nothing.
SdlDevice::SdlDevice(Mixer& mixer)
    : m_mixer(mixer)
{
}

SdlDevice::~SdlDevice()
{
    close();
}

void SdlDevice::callback(void* user, std::uint8_t* bytes, int length)
{
    // SDL counts bytes, the mixer frames of two floats (8 bytes): 8192 bytes are 1024 frames.
    static_cast<SdlDevice*>(user)->m_mixer.mix(reinterpret_cast<float*>(bytes),
                                               length / static_cast<int>(2 * sizeof(float)),
                                               std::chrono::steady_clock::now());
}

bool SdlDevice::open(int rate, int bufferFrames, int fadeMs, QString* error)
{
    if (m_device)
        return true;
    if (!m_initialised) {
        // Set before the subsystem starts, so that SDL does not take over SIGINT and SIGTERM.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Ambrel");
        SDL_SetHint(SDL_HINT_APP_NAME, "Ambrel");
        // The stream's name in the sound server's mixers ("Ambrel : Playback"): one stream
        // carries every sound played while the device is open, so it names what it is, not
        // a file.
        SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Playback");
        SDL_SetMainReady();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            *error = QString::fromUtf8(SDL_GetError());
            return false;
        }
        m_initialised = true;
    }
    SDL_AudioSpec want {};
    want.freq = rate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(bufferFrames);
    want.callback = &SdlDevice::callback;
    want.userdata = this;
    SDL_AudioSpec have {};
    // Only the rate may differ from what was asked; SDL converts the rest, so the callback can
    // count on stereo floats.
    m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!m_device) {
        *error = QString::fromUtf8(SDL_GetError());
        // Let the next attempt start from scratch, so a server that starts later is found.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_initialised = false;
        return false;
    }
    m_rate = have.freq;
    // Uses the rate obtained: 5 ms at 48000 Hz are 240 frames. No lock is needed, as the callback
    // is still paused.
    m_mixer.setFadeLength(have.freq * fadeMs / 1000);
    return true;
}

void SdlDevice::start()
{
    if (m_device)
        SDL_PauseAudioDevice(m_device, 0);
}

void SdlDevice::close()
{
    if (m_device) {
        SDL_CloseAudioDevice(m_device);
        m_device = 0;
        m_rate = 0;
    }
    if (m_initialised) {
        // SDL counts the users of a subsystem, so another open device keeps audio running.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_initialised = false;
    }
}

bool SdlDevice::lost() const
{
    return m_device && SDL_GetAudioDeviceStatus(m_device) == SDL_AUDIO_STOPPED;
}

bool SdlDevice::takesSecondStream() const
{
    const char* driver = SDL_GetCurrentAudioDriver();
    return m_device && driver && (SDL_strcmp(driver, "pulseaudio") == 0 || SDL_strcmp(driver, "pipewire") == 0);
}

// The id is copied so that the destructor unlocks the same device.
SdlDevice::Lock::Lock(SdlDevice& device)
    : m_device(device.m_device)
{
    if (m_device)
        SDL_LockAudioDevice(m_device);
}

SdlDevice::Lock::~Lock()
{
    if (m_device)
        SDL_UnlockAudioDevice(m_device);
}

} // namespace ambrel
