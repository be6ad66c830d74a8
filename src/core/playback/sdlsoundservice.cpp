// SPDX-License-Identifier: MIT

#include "core/playback/sdlsoundservice.h"

#include "core/playback/decoder.h"
#include "core/playback/mixer.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace ambrel {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr std::size_t kRingFrames = 1 << 16; // about 1.4 s at 48 kHz
constexpr std::size_t kHeadStartFrames = 8192; // about 170 ms at 48 kHz
constexpr std::int64_t kDecodeFrames = 1024;
constexpr std::size_t kTransferFrames = 4096;
constexpr auto kFeedInterval = std::chrono::milliseconds(5);
constexpr std::size_t kSourceFrames = 1 << 15; // decoded, at the file's rate

// A doorbell the worker waits at: play requests and the sources below ring it. A source
// keeps its own share of it, so it may outlive the service.
struct Doorbell {
    std::mutex mutex;
    std::condition_variable wake;
    bool sourceRang = false; // under `mutex`
};

// Opens and decodes one request's file on a thread of its own. Opening or reading a file
// on a share whose server went away can block for ever; then only this thread waits. The
// worker abandons a source it no longer wants and never waits for one: the thread ends
// once its call comes back, if it ever does, and holds nothing of the service but this
// object and the doorbell.
class Source
{
public:
    enum class State { Opening, Ready, Failed };

    // Starts the thread: it opens `path` and decodes a head start for the device's rate,
    // then rings the bell, and goes on decoding as the worker takes the frames.
    static std::shared_ptr<Source> start(QByteArray path, const SdlSoundService::Options& options,
                                         std::shared_ptr<Doorbell> bell)
    {
        auto source = std::shared_ptr<Source>(new Source);
        std::thread([source, path = std::move(path), open = options.openFile, deviceRate = options.deviceRate,
                     bell = std::move(bell)] {
            source->run(path, open, deviceRate, *bell);
        }).detach();
        return source;
    }

    State state(QString* error, int* sampleRate)
    {
        std::lock_guard lock(m_mutex);
        *error = m_error;
        *sampleRate = m_sampleRate;
        return m_state;
    }

    // Decoded stereo frames at the file's rate; never blocks. `ended` is set when there are
    // no more to come.
    std::size_t read(float* frames, std::size_t count, bool* ended)
    {
        const bool done = m_ended.load(std::memory_order_acquire);
        const std::size_t got = m_decoded.read(frames, count);
        *ended = done && m_decoded.readable() == 0;
        if (got > 0) {
            std::lock_guard lock(m_mutex);
            m_room.notify_one();
        }
        return got;
    }

    void abandon()
    {
        std::lock_guard lock(m_mutex);
        m_abandoned = true;
        m_room.notify_one();
    }

private:
    Source() = default;

    void run(const QByteArray& path, const SdlSoundService::Options::OpenFile& open, int deviceRate, Doorbell& bell)
    {
        QString error;
        std::unique_ptr<Decoder> decoder = open(path, &error);
        {
            std::lock_guard lock(m_mutex);
            if (m_abandoned)
                return;
            if (!decoder) {
                m_state = State::Failed;
                m_error = error;
            } else {
                m_sampleRate = decoder->sampleRate();
            }
        }
        if (!decoder) {
            ring(bell);
            return;
        }
        // Enough for the head start at the device's rate, if the ring holds that much.
        const std::size_t ready = std::min(m_decoded.capacity() - kDecodeFrames,
                                           static_cast<std::size_t>(static_cast<std::int64_t>(kHeadStartFrames)
                                                                    * m_sampleRate / std::max(1, deviceRate))
                                               + kDecodeFrames);
        std::vector<float> buffer(kDecodeFrames * 2);
        bool announced = false;
        for (;;) {
            {
                std::unique_lock lock(m_mutex);
                m_room.wait(lock, [&] { return m_abandoned || m_decoded.writable() >= kDecodeFrames; });
                if (m_abandoned)
                    return;
            }
            const std::int64_t n = decoder->readStereo(buffer.data(), kDecodeFrames);
            if (n > 0)
                m_decoded.write(buffer.data(), static_cast<std::size_t>(n));
            else
                m_ended.store(true, std::memory_order_release);
            if (!announced && (n <= 0 || m_decoded.readable() >= ready)) {
                {
                    std::lock_guard lock(m_mutex);
                    m_state = State::Ready;
                }
                ring(bell);
                announced = true;
            }
            if (n <= 0)
                return;
        }
    }

    static void ring(Doorbell& bell)
    {
        {
            std::lock_guard lock(bell.mutex);
            bell.sourceRang = true;
        }
        bell.wake.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_room;
    State m_state = State::Opening;
    QString m_error;
    int m_sampleRate = 0;
    bool m_abandoned = false;
    FrameRing m_decoded { kSourceFrames }; // the thread writes, the worker reads
    std::atomic<bool> m_ended { false };
};

// One play request from the moment its sound is handed to the mixer: the worker's rate
// converter and its source, and the ring and flags it shares with the mixer.
struct Voice final : MixerVoice {
    Voice(PlayRequest r, std::shared_ptr<Source> s)
        : MixerVoice(kRingFrames)
        , request(std::move(r))
        , source(std::move(s))
    {
    }
    ~Voice() override
    {
        if (stream)
            SDL_FreeAudioStream(stream);
        source->abandon();
    }

    PlayRequest request;
    std::shared_ptr<Source> source;
    SDL_AudioStream* stream = nullptr;
    bool inputDone = false; // the source has given its last frame
    bool startReported = false;
};

// A request whose file is being opened, before its sound is handed to the mixer.
struct Opening {
    PlayRequest request;
    std::shared_ptr<Source> source;
};

// How long the service's end waits for the worker to close the device. A sound server that
// has stopped answering can hold the worker there for good; the program must end all the
// same, well within a second of its window closing.
constexpr auto kEndWait = std::chrono::milliseconds(750);

} // namespace

// Three threads share this: the caller of play() and the other public members, the worker
// (run() and everything it calls), and SDL's audio callback. Each group of members below
// says whose it is. The worker holds a share of it, so that a worker the service's end
// could not wait for keeps what it uses.
struct SdlSoundService::Impl {
    Options options; // set before the worker starts, read-only after (but onReport: below)

    // The caller's and the worker's, under `mutex`; the sources ring it too.
    std::shared_ptr<Doorbell> bell = std::make_shared<Doorbell>();
    std::mutex& mutex = bell->mutex;
    std::condition_variable& wake = bell->wake;
    bool stop = false;
    std::optional<PlayRequest> pending; // the newest request, not yet picked up
    std::vector<PlayRequest> superseded; // replaced before the worker picked them up
    std::uint64_t lastRequestId = 0;
    bool workerBusy = false;
    bool closeRequested = false;
    bool workerEnded = false; // the worker has closed everything and returns
    std::condition_variable closed; // closeRequested cleared, or workerEnded set
    // Written by the worker, read by the caller without a lock.
    std::atomic<bool> noDevice { false };
    std::atomic<int> openedRate { 0 };

    // The worker reports under `reportMutex`; once the service has ended without it, it
    // reports nothing more.
    std::mutex reportMutex;
    bool silenced = false;

    // The worker's alone.
    SDL_AudioDeviceID device = 0;
    SDL_AudioSpec have {};
    bool audioInitialised = false;
    std::vector<Voice*> live; // handed to the callback, not yet reaped
    std::optional<Opening> opening;
    // What plays waits for a newer request's file since this request time; no value when
    // nothing waits.
    std::optional<SteadyClock::time_point> waitingSince;
    SteadyClock::time_point lastActive = SteadyClock::now();
    std::vector<float> decodeBuffer = std::vector<float>(kDecodeFrames * 2);
    std::vector<float> transferBuffer = std::vector<float>(kTransferFrames * 2);

    // The callback's; the worker reaches it only under the device lock or with the device
    // closed.
    Mixer mixer;

    std::thread worker;

    void report(const PlayRequest& request, PlayOutcome outcome, const QString& detail = {},
                SteadyClock::time_point when = SteadyClock::now())
    {
        std::lock_guard lock(reportMutex);
        if (!silenced && options.onReport)
            options.onReport(PlayReport { request, outcome, detail, when });
    }

    static void SDLCALL callback(void* user, Uint8* bytes, int length)
    {
        static_cast<Impl*>(user)->mixer.mix(reinterpret_cast<float*>(bytes),
                                            length / static_cast<int>(2 * sizeof(float)), SteadyClock::now());
    }

    bool ensureDevice(QString* error)
    {
        if (device)
            return true;
        if (!audioInitialised) {
            SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
            SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Ambrel");
            SDL_SetHint(SDL_HINT_APP_NAME, "Ambrel");
            SDL_SetMainReady();
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
                *error = QString::fromUtf8(SDL_GetError());
                return false;
            }
            audioInitialised = true;
        }
        SDL_AudioSpec want {};
        want.freq = options.deviceRate;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = static_cast<Uint16>(options.bufferFrames);
        want.callback = &Impl::callback;
        want.userdata = this;
        device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (!device) {
            *error = QString::fromUtf8(SDL_GetError());
            // Let the next attempt start from scratch, so a server that starts later is found.
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            audioInitialised = false;
            return false;
        }
        mixer.setFadeLength(static_cast<int>(have.freq * options.fade.count() / 1000));
        openedRate.store(have.freq);
        SDL_PauseAudioDevice(device, 0);
        return true;
    }

    void shutDevice(PlayOutcome reasonForLive)
    {
        if (device) {
            SDL_CloseAudioDevice(device);
            device = 0;
            openedRate.store(0);
        }
        // The callback no longer runs: everything it held is ours now.
        reap();
        std::vector<Voice*> orphans = live;
        live.clear();
        for (Voice* v : orphans) {
            reportStart(*v);
            report(v->request, reasonForLive);
            delete v;
        }
        mixer.clear();
        waitingSince.reset();
        if (audioInitialised) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            audioInitialised = false;
        }
    }

    // Hands `v` (or silence, for nullptr) to the callback, which fades out what plays.
    void swapTo(Voice* v)
    {
        SDL_LockAudioDevice(device);
        auto* dropped = static_cast<Voice*>(mixer.replace(v));
        SDL_UnlockAudioDevice(device);
        if (dropped) {
            live.erase(std::remove(live.begin(), live.end(), dropped), live.end());
            report(dropped->request, PlayOutcome::Replaced);
            delete dropped;
        }
        if (v)
            live.push_back(v);
    }

    void reap()
    {
        if (device)
            SDL_LockAudioDevice(device);
        MixerVoice* list = mixer.takeRetired();
        if (device)
            SDL_UnlockAudioDevice(device);
        while (list) {
            auto* v = static_cast<Voice*>(list);
            list = v->nextRetired;
            live.erase(std::remove(live.begin(), live.end(), v), live.end());
            reportStart(*v);
            report(v->request, v->endReason);
            delete v;
        }
    }

    void reportStart(Voice& v)
    {
        if (v.startReported || !v.started.load(std::memory_order_acquire))
            return;
        v.startReported = true;
        report(v.request, PlayOutcome::Started, {}, v.firstFrame);
    }

    // Moves decoded, converted frames into the voice's ring while there is room, until the
    // ring holds at least `target` frames.
    void feed(Voice& v, std::size_t target = kRingFrames)
    {
        while (!v.decodeDone.load(std::memory_order_relaxed) && v.ring.readable() < target) {
            const int available = SDL_AudioStreamAvailable(v.stream);
            if (available > 0) {
                const std::size_t room = std::min(v.ring.writable(), kTransferFrames);
                if (room == 0)
                    return;
                const int bytes = static_cast<int>(
                    std::min<std::size_t>(static_cast<std::size_t>(available), room * 2 * sizeof(float)));
                const int got = SDL_AudioStreamGet(v.stream, transferBuffer.data(), bytes);
                if (got <= 0)
                    return;
                const std::size_t frames = static_cast<std::size_t>(got) / (2 * sizeof(float));
                // The rate converter can overshoot full scale a little.
                boundSamples(transferBuffer.data(), frames * 2);
                v.ring.write(transferBuffer.data(), frames);
                continue;
            }
            if (v.inputDone) {
                v.decodeDone.store(true, std::memory_order_release);
                return;
            }
            if (v.ring.writable() == 0)
                return;
            bool ended = false;
            const std::size_t n = v.source->read(decodeBuffer.data(), kDecodeFrames, &ended);
            if (n > 0) {
                SDL_AudioStreamPut(v.stream, decodeBuffer.data(), static_cast<int>(n * 2 * sizeof(float)));
            } else if (ended) {
                SDL_AudioStreamFlush(v.stream);
                v.inputDone = true;
            } else {
                return; // the file is slow: the source has nothing yet
            }
        }
    }

    void handle(PlayRequest request)
    {
        // Whatever becomes of the new request, what plays now ends once its file is open
        // (or has failed, or the wait is over), so that one sound follows the other without
        // a gap. An older request whose file is still being opened ends now, unheard.
        // (`live` is the worker's own record of what the callback holds.)
        if (device && !live.empty() && !waitingSince)
            waitingSince = request.requested;
        endOpening(PlayOutcome::Replaced);
        std::shared_ptr<Source> source = Source::start(request.path, options, bell);
        opening = Opening { std::move(request), std::move(source) };
    }

    void endOpening(PlayOutcome outcome)
    {
        if (!opening)
            return;
        opening->source->abandon();
        report(opening->request, outcome, QStringLiteral("not started"));
        opening.reset();
    }

    // What played while a newer request's file was being opened ends now: faded out, into
    // silence.
    void endWaiting()
    {
        if (!waitingSince)
            return;
        waitingSince.reset();
        if (device && !live.empty())
            swapTo(nullptr);
    }

    // Once the file being opened is open, with a head start decoded, its sound is handed over
    // in one swap with the fade of what plays. A file that cannot be played ends what plays
    // at once; one that is slow to open ends it when the wait is over, and is heard when it
    // is ready.
    void takeOpened()
    {
        if (!opening)
            return;
        QString error;
        int rate = 0;
        switch (opening->source->state(&error, &rate)) {
        case Source::State::Opening:
            if (waitingSince && SteadyClock::now() - *waitingSince >= options.replaceWait)
                endWaiting();
            return;
        case Source::State::Failed:
            endWaiting();
            report(opening->request, PlayOutcome::NotPlayable, error);
            opening.reset();
            return;
        case Source::State::Ready: break;
        }
        Opening opened = std::move(*opening);
        opening.reset();
        if (!ensureDevice(&error)) {
            noDevice.store(true);
            opened.source->abandon();
            report(opened.request, PlayOutcome::NoDevice, error);
            return;
        }
        noDevice.store(false);
        auto* v = new Voice(std::move(opened.request), std::move(opened.source));
        v->stream = SDL_NewAudioStream(AUDIO_F32SYS, 2, rate, have.format, have.channels, have.freq);
        if (!v->stream) {
            endWaiting();
            report(v->request, PlayOutcome::NotPlayable, QString::fromUtf8(SDL_GetError()));
            delete v;
            return;
        }
        // A head start before the callback sees it: a short sound is then whole in the ring,
        // and a long one has far more than the worker needs to keep ahead.
        feed(*v, kHeadStartFrames);
        waitingSince.reset();
        swapTo(v);
    }

    // Under `mutex`: what play() has handed over since the last look.
    void takeRequests(std::vector<PlayRequest>* dropped, std::optional<PlayRequest>* next)
    {
        dropped->swap(superseded);
        next->swap(pending);
    }

    void reportSuperseded(const std::vector<PlayRequest>& dropped, PlayOutcome outcome)
    {
        for (const PlayRequest& r : dropped)
            report(r, outcome, QStringLiteral("not started"));
    }

    // The answer to closeDevice() and to the service's end: the device is closed; `last`,
    // and the worker returns.
    void answerClose(bool last)
    {
        std::lock_guard lock(mutex);
        closeRequested = false;
        workerEnded = last;
        closed.notify_all();
    }

    void run()
    {
        for (;;) {
            std::optional<PlayRequest> next;
            std::vector<PlayRequest> dropped;
            bool closeNow = false;
            {
                std::unique_lock lock(mutex);
                workerBusy = !live.empty() || opening;
                const auto wait = live.empty() ? (device ? options.idleClose : std::chrono::milliseconds(60000))
                                               : std::chrono::milliseconds(kFeedInterval);
                wake.wait_for(lock, wait, [&] { return stop || pending || closeRequested || bell->sourceRang; });
                if (stop)
                    break;
                bell->sourceRang = false;
                closeNow = closeRequested;
                takeRequests(&dropped, &next);
                workerBusy = workerBusy || next;
            }
            reportSuperseded(dropped, PlayOutcome::Replaced);
            const bool asked = next.has_value();
            if (next)
                handle(std::move(*next));
            takeOpened();
            if (closeNow) {
                shutDevice(PlayOutcome::Stopped);
                answerClose(false);
                continue;
            }
            if (device && SDL_GetAudioDeviceStatus(device) == SDL_AUDIO_STOPPED)
                shutDevice(PlayOutcome::DeviceLost);
            reap();
            for (Voice* v : live) {
                feed(*v);
                reportStart(*v);
            }
            const auto now = SteadyClock::now();
            if (!live.empty() || asked)
                lastActive = now;
            else if (device && now - lastActive >= options.idleClose)
                shutDevice(PlayOutcome::Stopped);
        }
        // The end: whatever was asked for and has not ended ends now, without waiting for
        // a file that is still being opened.
        endOpening(PlayOutcome::Stopped);
        {
            std::vector<PlayRequest> dropped;
            std::optional<PlayRequest> last;
            {
                std::lock_guard lock(mutex);
                takeRequests(&dropped, &last);
            }
            if (last)
                dropped.push_back(std::move(*last));
            reportSuperseded(dropped, PlayOutcome::Stopped);
        }
        shutDevice(PlayOutcome::Stopped);
        // SDL keeps per-thread error text that only it frees, and this is not its thread.
        SDL_TLSCleanup();
        answerClose(true);
    }
};

SdlSoundService::SdlSoundService()
    : SdlSoundService(Options {})
{
}

SdlSoundService::SdlSoundService(Options options)
    : d(std::make_shared<Impl>())
{
    d->options = std::move(options);
    d->worker = std::thread([impl = d] { impl->run(); });
}

SdlSoundService::~SdlSoundService()
{
    bool ended = false;
    {
        std::unique_lock lock(d->mutex);
        d->stop = true;
        d->wake.notify_all();
        ended = d->closed.wait_for(lock, kEndWait, [&] { return d->workerEnded; });
    }
    if (!ended) {
        // The worker is held by the sound output. It keeps its share of the state and ends
        // if the output ever lets it go, telling no one: whoever listened may be gone. SDL
        // stays as it is, since quitting it would wait for that same output.
        {
            std::lock_guard lock(d->reportMutex);
            d->silenced = true;
            d->options.onReport = nullptr;
        }
        d->worker.detach();
        return;
    }
    d->worker.join();
    // Nothing else in the program uses SDL: with its last subsystem gone, let it free its
    // hints and caches too.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
        SDL_Quit();
}

std::uint32_t SdlSoundService::play(const char* path, std::uint32_t flags)
{
    if (!path || (flags & SND_ASYNC) == 0)
        return 0;
    PlayRequest request { 0, QByteArray(path), SteadyClock::now() };
    {
        std::lock_guard lock(d->mutex);
        // A request the worker has not picked up yet is never started; it still gets its report.
        if (d->pending)
            d->superseded.push_back(std::move(*d->pending));
        request.id = ++d->lastRequestId;
        d->pending = std::move(request);
    }
    d->wake.notify_one();
    return d->noDevice.load() ? 0 : 1;
}

bool SdlSoundService::waitIdle(std::chrono::milliseconds timeout)
{
    const auto deadline = SteadyClock::now() + timeout;
    while (SteadyClock::now() < deadline) {
        {
            std::lock_guard lock(d->mutex);
            if (!d->pending && !d->workerBusy)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

void SdlSoundService::closeDevice()
{
    std::unique_lock lock(d->mutex);
    d->closeRequested = true;
    d->wake.notify_one();
    d->closed.wait(lock, [&] { return !d->closeRequested || d->workerEnded; });
}

int SdlSoundService::deviceRate() const
{
    return d->openedRate.load();
}

} // namespace ambrel
