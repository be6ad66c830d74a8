// SPDX-License-Identifier: MIT

#pragma once

#include "core/playback/decoderpool.h"
#include "core/playback/framering.h"
#include "core/playback/soundfile.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace ambrel {

// A doorbell the service's worker waits at: play requests and the play sources ring it. A
// source keeps its own share of it, so it may outlive the service.
struct Doorbell {
    std::mutex mutex;
    std::condition_variable wake;
    bool sourceRang = false; // under `mutex`
};

class PlaySource;

// The files being opened, by path, shared by a service's sources (which may outlive it): for
// each, the newest source that wants it. A file whose open has not come back is not opened
// again: a later play of it waits on that open.
struct OpensUnderWay {
    std::mutex mutex;
    std::map<QByteArray, std::weak_ptr<PlaySource>> takers;
};

// One request's sound, from its file to decoded stereo frames at the file's rate, on a thread
// of the request's own: the thread opens the file (on a share whose server went away that can
// block for ever; then only this thread waits), hands it to a decoder helper and reads what the
// helper sends into a ring. A request for a file whose open is still under way starts no
// thread: the open's thread goes on with the newest such request when the open comes back, so
// a file that never opens holds one thread however often it is played. The worker abandons a
// source it no longer wants and never waits for one: the thread then ends its helper and
// itself once its call comes back, if it ever does, and holds nothing of the service but this
// object, the pool, the opens under way and the doorbell; while it opens, not even this object.
class PlaySource
{
public:
    enum class State { Opening, Ready, Failed };

    struct Setup {
        std::function<SoundFile(const QByteArray& path, QString* error)> open;
        std::shared_ptr<OpensUnderWay> opens;
        std::shared_ptr<DecoderPool> decoders;
        std::chrono::milliseconds stallLimit;
        int deviceRate = 48000;
        std::size_t headStartFrames = 0; // at the device's rate: decoded before the source is Ready
    };

    // Starts the thread; it rings `bell` once the source is Ready or has Failed, and once more
    // if the helper fails after that.
    static std::shared_ptr<PlaySource> start(QByteArray path, const Setup& setup, std::shared_ptr<Doorbell> bell);

    State state(QString* error, int* sampleRate);

    // Decoded stereo frames at the file's rate; never blocks. `ended` is set when there are
    // no more to come.
    std::size_t read(float* frames, std::size_t count, bool* ended);

    // What went wrong with the helper after the sound had started, or nothing.
    QString fault();

    void abandon();

private:
    PlaySource() = default;
    static void openFile(const QByteArray& path, const Setup& setup, Doorbell& bell);
    void run(SoundFile file, const Setup& setup, Doorbell& bell);
    void fail(const QString& error, Doorbell& bell);
    static void ring(Doorbell& bell);

    std::mutex m_mutex;
    std::condition_variable m_room;
    State m_state = State::Opening; // under m_mutex, as the three below
    QString m_error;
    QString m_fault;
    int m_sampleRate = 0;
    bool m_abandoned = false;
    // At the file's rate, made once its rate is known (before Ready); the thread writes, the
    // worker reads.
    std::unique_ptr<FrameRing> m_decoded;
    std::atomic<bool> m_ended { false };
};

} // namespace ambrel
