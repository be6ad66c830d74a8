// SPDX-License-Identifier: MIT

#pragma once

#include "core/playback/framering.h"
#include "core/playback/playreport.h"

#include <atomic>
#include <chrono>
#include <cstddef>

namespace ambrel {

// What the mixer plays: a ring the sound service's worker fills, and the few flags the two
// sides hand each other without a lock.
struct MixerVoice {
    explicit MixerVoice(std::size_t ringFrames)
        : ring(ringFrames)
    {
    }
    virtual ~MixerVoice() = default;

    FrameRing ring;
    std::atomic<bool> decodeDone { false }; // set by the worker: every frame is in the ring
    std::atomic<bool> started { false }; // set by the mixer when the first frames went out
    std::chrono::steady_clock::time_point firstFrame; // written by the mixer before `started`

    // The mixer's from the moment it plays the voice until the voice is taken back retired.
    MixerVoice* nextRetired = nullptr;
    PlayOutcome endReason = PlayOutcome::Finished;
};

// The audio callback's half of the sound service: which voice plays, which one follows it,
// the short fade that ends a voice cut off by a newer one, and the voices that have ended.
// mix() only reads the rings and writes the buffer it is given: no locks, no allocation, no
// I/O, no clock of its own. The other members are the worker's, and must be called while
// mix() cannot run (under the device's lock, or with the device closed). Owns no voice.
class Mixer
{
public:
    // A fade of `fadeFrames` frames (at least one) ends a voice that is replaced.
    void setFadeLength(int fadeFrames);

    // `v` (nullptr: silence) is to follow what plays, after a fade. A voice queued before
    // and not yet begun is handed back: it never started and is the caller's again.
    MixerVoice* replace(MixerVoice* v);

    // The voices that ended since the last call, most recent first through `nextRetired`;
    // they are the caller's again.
    MixerVoice* takeRetired();

    // How many frames it has mixed holding no voice, since it last held one: once that is more
    // than the output holds, what the last voice gave has been played.
    int quietFrames() const { return m_quietFrames; }

    // Forgets every voice it holds; for when the device is closed and the caller takes
    // back everything it handed over.
    void clear();

    // Fills `frames` stereo frames at `out`: what plays, faded while it is being replaced,
    // then whatever follows, and silence where nothing is left (nothing plays, the sound
    // has ended, or the worker has not filled the ring in time). `now` is the time the
    // buffer is being filled: a voice's first frames are stamped with it.
    void mix(float* out, int frames, std::chrono::steady_clock::time_point now);

private:
    void retire(MixerVoice* v, PlayOutcome reason);

    MixerVoice* m_current = nullptr;
    MixerVoice* m_next = nullptr;
    bool m_replacePending = false;
    bool m_fading = false;
    int m_fadeLength = 240;
    int m_fadeLeft = 0;
    MixerVoice* m_retired = nullptr;
    int m_quietFrames = 0;
};

} // namespace ambrel
