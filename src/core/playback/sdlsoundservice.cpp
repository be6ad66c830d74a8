// SPDX-License-Identifier: MIT

#include "core/playback/sdlsoundservice.h"

#include "core/playback/decoderpool.h"
#include "core/playback/mixer.h"
#include "core/playback/playsource.h"
#include "core/playback/sdldevice.h"
#include "core/playback/voice.h"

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

constexpr std::size_t kHeadStartFrames = 8192; // about 170 ms at 48 kHz
constexpr std::size_t kDecodeFrames = 1024;
constexpr std::size_t kTransferFrames = 4096;
constexpr auto kFeedInterval = std::chrono::milliseconds(5);
// A replaced sound's device is closed once it has mixed this many buffers of silence after the
// fade: closing drops what the server still holds of a stream, and by then that is silence.
constexpr int kDrainBuffers = 4;

// A device and the voices handed to its mixer, each kept here until the mixer lets it go (or
// the device is closed). The worker's, but for the mixer, which is the device callback's: the
// worker reaches it only under the device lock or with the device closed.
struct Output {
    Mixer mixer;
    SdlDevice device { mixer };
    std::vector<std::unique_ptr<Voice>> live;
};

// A request whose file is being opened, before its sound is handed to the mixer.
struct Opening {
    PlayRequest request;
    std::shared_ptr<PlaySource> source;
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

    // The worker's alone (the pool is shared with the sources' threads).
    std::shared_ptr<DecoderPool> decoders;
    PlaySource::Setup sourceSetup;
    std::optional<Opening> opening;
    // What plays waits for a newer request's file since this request time; no value when
    // nothing waits.
    std::optional<SteadyClock::time_point> waitingSince;
    SteadyClock::time_point lastActive = SteadyClock::now();
    Voice::Buffers buffers { std::vector<float>(kDecodeFrames * 2), std::vector<float>(kTransferFrames * 2),
                             std::vector<float>(kDecodeFrames * 2) };

    // Where the newest sound plays; and the devices of sounds it replaced, each closed once
    // its fade is over.
    std::unique_ptr<Output> output = std::make_unique<Output>();
    std::vector<std::unique_ptr<Output>> fading;

    std::thread worker;

    void report(const PlayRequest& request, PlayOutcome outcome, const QString& detail = {},
                SteadyClock::time_point when = SteadyClock::now())
    {
        std::lock_guard lock(reportMutex);
        if (!silenced && options.onReport)
            options.onReport(PlayReport { request, outcome, detail, when });
    }

    // Takes `v` back from the output's live list: its mixer no longer holds it.
    static std::unique_ptr<Voice> takeLive(Output& o, const MixerVoice* v)
    {
        const auto it = std::find_if(o.live.begin(), o.live.end(), [&](const auto& l) { return l.get() == v; });
        if (it == o.live.end())
            return nullptr;
        std::unique_ptr<Voice> owned = std::move(*it);
        o.live.erase(it);
        return owned;
    }

    bool playing() const { return !output->live.empty() || !fading.empty(); }

    // The final report of a voice the mixer let go: a helper's fault is said as such.
    void reportEnd(Voice& v, PlayOutcome outcome)
    {
        reportStart(v);
        const QString fault = v.source().fault();
        if (!fault.isEmpty() && outcome == PlayOutcome::Finished)
            report(v.request, PlayOutcome::NotPlayable, fault);
        else
            report(v.request, outcome);
    }

    void close(Output& o, PlayOutcome reasonForLive)
    {
        o.device.close();
        // The callback no longer runs: everything it held is ours now.
        reap(o);
        std::vector<std::unique_ptr<Voice>> orphans = std::move(o.live);
        o.live.clear();
        for (const auto& v : orphans)
            reportEnd(*v, reasonForLive);
        o.mixer.clear();
    }

    void shutDevice(PlayOutcome reasonForLive)
    {
        for (const auto& f : fading)
            close(*f, PlayOutcome::Replaced);
        fading.clear();
        close(*output, reasonForLive);
        openedRate.store(0);
        waitingSince.reset();
    }

    // Hands `v` (or silence, for nullptr) to the output's callback, which fades out what plays.
    void swapTo(Output& o, std::unique_ptr<Voice> v)
    {
        MixerVoice* dropped = nullptr;
        {
            SdlDevice::Lock lock(o.device);
            dropped = o.mixer.replace(v.get());
        }
        if (dropped) {
            const std::unique_ptr<Voice> owned = takeLive(o, dropped);
            report(owned->request, PlayOutcome::Replaced);
        }
        if (v)
            o.live.push_back(std::move(v));
    }

    void reap(Output& o)
    {
        MixerVoice* list = nullptr;
        {
            SdlDevice::Lock lock(o.device);
            list = o.mixer.takeRetired();
        }
        while (list) {
            MixerVoice* next = list->nextRetired;
            const std::unique_ptr<Voice> v = takeLive(o, list);
            reportEnd(*v, list->endReason);
            list = next;
        }
    }

    void feed(Output& o)
    {
        for (const auto& v : o.live) {
            v->feed(buffers);
            reportStart(*v);
        }
    }

    // A replaced sound's device is closed once its fade has played (or the output went away).
    void closeFaded()
    {
        for (auto it = fading.begin(); it != fading.end();) {
            Output& o = **it;
            reap(o);
            int quiet = 0;
            {
                SdlDevice::Lock lock(o.device);
                quiet = o.mixer.quietFrames();
            }
            if ((o.live.empty() && quiet >= kDrainBuffers * options.bufferFrames) || o.device.lost()) {
                close(o, PlayOutcome::Replaced);
                it = fading.erase(it);
            } else {
                ++it;
            }
        }
    }

    void reportStart(Voice& v)
    {
        if (v.startReported || !v.started.load(std::memory_order_acquire))
            return;
        v.startReported = true;
        report(v.request, PlayOutcome::Started, {}, v.firstFrame);
    }

    void handle(PlayRequest request)
    {
        // Whatever becomes of the new request, what plays now ends once its file is open
        // (or has failed, or the wait is over), so that one sound follows the other without
        // a gap. An older request whose file is still being opened ends now, unheard.
        // (`live` is the worker's own record of what the callback holds.)
        if (output->device.isOpen() && !output->live.empty() && !waitingSince)
            waitingSince = request.requested;
        endOpening(PlayOutcome::Replaced);
        std::shared_ptr<PlaySource> source = PlaySource::start(request.path, sourceSetup, bell);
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
        if (output->device.isOpen() && !output->live.empty())
            swapTo(*output, nullptr);
    }

    // Once the file being opened is open, with a head start decoded, its sound is handed over
    // at once with the fade of what plays. A file that cannot be played ends what plays at
    // once; one that is slow to open ends it when the wait is over, and is heard when it is
    // ready.
    void takeOpened()
    {
        if (!opening)
            return;
        QString error;
        int rate = 0;
        switch (opening->source->state(&error, &rate)) {
        case PlaySource::State::Opening:
            if (waitingSince && SteadyClock::now() - *waitingSince >= options.replaceWait)
                endWaiting();
            return;
        case PlaySource::State::Failed:
            endWaiting();
            report(opening->request, PlayOutcome::NotPlayable, error);
            opening.reset();
            return;
        case PlaySource::State::Ready: break;
        }
        Opening opened = std::move(*opening);
        opening.reset();
        const auto open = [&](SdlDevice& device) {
            return device.open(options.deviceRate, options.bufferFrames, static_cast<int>(options.fade.count()),
                               &error);
        };
        // Where a sound server mixes streams, each sound gets a device of its own: its first frames
        // go out at once, where on a device already open they would wait behind what that
        // device has queued. The one before fades out what it plays there and is closed.
        std::unique_ptr<Output> fresh;
        if (output->device.isOpen() && output->device.takesSecondStream()) {
            fresh = std::make_unique<Output>();
            if (!open(fresh->device))
                fresh.reset(); // the sound follows on the device that is open
        }
        Output& target = fresh ? *fresh : *output;
        if (!target.device.isOpen() && !open(target.device)) {
            noDevice.store(true);
            opened.source->abandon();
            report(opened.request, PlayOutcome::NoDevice, error);
            return;
        }
        noDevice.store(false);
        PlayRequest request = opened.request;
        std::unique_ptr<Voice> v
            = Voice::make(std::move(opened.request), std::move(opened.source), rate, target.device.rate(), &error);
        if (!v) {
            endWaiting();
            report(request, PlayOutcome::NotPlayable, error);
            return;
        }
        // A head start before the callback sees it: a short sound is then whole in the ring,
        // and a long one has far more than the worker needs to keep ahead.
        v->feed(buffers, kHeadStartFrames);
        waitingSince.reset();
        swapTo(target, std::move(v));
        target.device.start();
        if (fresh) {
            swapTo(*output, nullptr);
            fading.push_back(std::move(output));
            output = std::move(fresh);
        }
        openedRate.store(output->device.rate());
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
        // The first play's helper, started before anyone asks for it.
        decoders->refill();
        for (;;) {
            std::optional<PlayRequest> next;
            std::vector<PlayRequest> dropped;
            bool closeNow = false;
            {
                std::unique_lock lock(mutex);
                workerBusy = playing() || opening;
                const auto wait = !playing()
                    ? (output->device.isOpen() ? options.idleClose : std::chrono::milliseconds(60000))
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
            const bool wasOpening = opening.has_value();
            takeOpened();
            // The next play's helper, once the file being opened is handed over or has failed:
            // started by the source that took the last one, it would hold up its first frames.
            if (wasOpening && !opening)
                decoders->refill();
            if (closeNow) {
                shutDevice(PlayOutcome::Stopped);
                answerClose(false);
                continue;
            }
            if (output->device.lost())
                shutDevice(PlayOutcome::DeviceLost);
            reap(*output);
            feed(*output);
            for (const auto& f : fading)
                feed(*f); // for its fade
            // After the feed: closing a device waits for its last buffers to play out.
            closeFaded();
            const auto now = SteadyClock::now();
            if (playing() || asked)
                lastActive = now;
            else if (output->device.isOpen() && now - lastActive >= options.idleClose)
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
        decoders->drain();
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
    d->decoders = std::make_shared<DecoderPool>(d->options.decoderProgram);
    d->sourceSetup = PlaySource::Setup {
        .open = d->options.openFile,
        .opens = std::make_shared<OpensUnderWay>(),
        .decoders = d->decoders,
        .stallLimit = d->options.stallLimit,
        .deviceRate = d->options.deviceRate,
        .headStartFrames = kHeadStartFrames,
    };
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
