// SPDX-License-Identifier: MIT

#include "core/playback/mixer.h"

#include <algorithm>

namespace ambrel {

// Fills the callback's buffers from one voice at a time and hands ended voices back as a linked
// list. replace() only queues a voice and raises a flag; mix() acts on it, fading out the current
// voice or, with none, switching at once. A voice that mix() lets go passes through retire() to
// takeRetired().
void Mixer::setFadeLength(int fadeFrames)
{
    m_fadeLength = std::max(1, fadeFrames);
}

MixerVoice* Mixer::replace(MixerVoice* v)
{
    MixerVoice* dropped = m_next;
    m_next = v;
    if (v)
        m_quietFrames = 0;
    // A null voice counts too: mix() then fades into silence. During a fade only the follower
    // changes; the fade runs on.
    m_replacePending = m_current != nullptr || v != nullptr || dropped != nullptr;
    return dropped;
}

MixerVoice* Mixer::takeRetired()
{
    MixerVoice* list = m_retired;
    m_retired = nullptr;
    return list;
}

void Mixer::clear()
{
    m_current = m_next = m_retired = nullptr;
    m_replacePending = m_fading = false;
    m_quietFrames = 0;
}

void Mixer::retire(MixerVoice* v, PlayOutcome reason)
{
    v->endReason = reason;
    v->nextRetired = m_retired;
    m_retired = v;
}

void Mixer::mix(float* out, int frames, std::chrono::steady_clock::time_point now)
{
    int pos = 0;
    while (pos < frames) {
        if (m_replacePending && !m_fading) {
            if (m_current) {
                m_fading = true;
                m_fadeLeft = m_fadeLength;
            } else {
                m_current = m_next;
                m_next = nullptr;
                m_replacePending = false;
            }
        }
        if (!m_current)
            break;
        const int want = m_fading ? std::min(frames - pos, m_fadeLeft) : frames - pos;
        float* dst = out + pos * 2;
        const int got = static_cast<int>(m_current->ring.read(dst, static_cast<std::size_t>(want)));
        if (got > 0 && !m_current->started.load(std::memory_order_relaxed)) {
            m_current->firstFrame = now;
            m_current->started.store(true, std::memory_order_release);
        }
        pos += got;
        if (m_fading) {
            for (int i = 0; i < got; ++i) {
                // At length 240 the first frame gets 239/240 and the last 0; m_fadeLeft carries
                // the slope into the next buffer.
                const float gain = static_cast<float>(m_fadeLeft - i - 1) / static_cast<float>(m_fadeLength);
                dst[2 * i] *= gain;
                dst[2 * i + 1] *= gain;
            }
            m_fadeLeft -= got;
            // A ring that runs dry ends the fade early, so the next voice need not wait.
            if (m_fadeLeft <= 0 || got < want) {
                retire(m_current, PlayOutcome::Replaced);
                m_current = m_next;
                m_next = nullptr;
                m_replacePending = false;
                m_fading = false;
            }
            continue;
        }
        if (got < want) {
            // The flag is read before the ring: the other way round, last frames written in
            // between would be lost.
            if (m_current->decodeDone.load(std::memory_order_acquire) && m_current->ring.readable() == 0) {
                retire(m_current, PlayOutcome::Finished);
                m_current = nullptr;
                continue;
            }
            break; // the worker is behind: silence until it catches up
        }
    }
    std::fill(out + pos * 2, out + frames * 2, 0.0f);
    // The cap keeps a long silence from overflowing the int.
    m_quietFrames = m_current || m_next ? 0 : std::min(m_quietFrames + frames, 1 << 30);
}

} // namespace ambrel
