// SPDX-License-Identifier: MIT

// The sound service: time of play() on the calling thread for a 1 KiB and a 1 GiB file, the
// time from play() to the first frame handed to the device (from idle, and replacing a sound
// that plays, which waits for the fade), and resident memory while the 1 GiB file plays
// against idle. SDL's disk driver writes to /dev/null at the real pace.
#include "../tests/builtdecoder.h"
#include "benchutil.h"
#include "core/playback/sdlsoundservice.h"

#include <QTemporaryDir>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <thread>

namespace {

// A 16-bit stereo 44.1 kHz WAV of `bytes` bytes; the data of a large one is a sparse hole.
void writeWav(const QByteArray& path, qint64 bytes)
{
    const quint32 data = quint32(bytes - 44);
    unsigned char h[44]
        = { 'R', 'I', 'F', 'F', 0,    0,    0, 0, 'W',  'A',  'V', 'E', 'f', 'm', 't', ' ', 16,  0,   0,   0,
            1,   0,   2,   0,   0x44, 0xac, 0, 0, 0x10, 0xb1, 2,   0,   4,   0,   16,  0,   'd', 'a', 't', 'a' };
    const quint32 riff = data + 36;
    std::memcpy(h + 4, &riff, 4);
    std::memcpy(h + 40, &data, 4);
    const int fd = ::open(path.constData(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
    if (::write(fd, h, 44) != 44 || ::ftruncate(fd, bytes) != 0)
        std::perror("write");
    if (bytes < 4096) { // a small file gets real samples
        std::vector<qint16> s(size_t(bytes - 44) / 2, 3000);
        if (::write(fd, s.data(), s.size() * 2) < 0)
            std::perror("write");
    }
    ::close(fd);
}

struct Waiter {
    std::mutex m;
    std::condition_variable cv;
    std::vector<ambrel::PlayReport> reports;
    void add(const ambrel::PlayReport& r)
    {
        std::lock_guard l(m);
        reports.push_back(r);
        cv.notify_all();
    }
    ambrel::PlayReport waitFor(std::uint64_t id, ambrel::PlayOutcome o)
    {
        std::unique_lock l(m);
        ambrel::PlayReport found;
        cv.wait_for(l, std::chrono::seconds(10), [&] {
            for (const auto& r : reports)
                if (r.request.id == id && r.outcome == o) {
                    found = r;
                    return true;
                }
            return false;
        });
        return found;
    }
};

} // namespace

int main()
{
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILE", "/dev/null");
    QTemporaryDir dir;
    const QByteArray small = QFile::encodeName(dir.path()) + "/small.wav";
    const QByteArray large = QFile::encodeName(dir.path()) + "/large.wav";
    writeWav(small, 1024);
    writeWav(large, qint64(1) << 30);

    Waiter waiter;
    ambrel::SdlSoundService::Options options;
    options.onReport = [&](const ambrel::PlayReport& r) { waiter.add(r); };
    ambrel::SdlSoundService service(withBuiltDecoder(options));
    std::uint64_t id = 0;

    // Open the device once, so the figures below are of playing, not of the first open.
    service.play(small.constData(), ambrel::SND_ASYNC);
    waiter.waitFor(++id, ambrel::PlayOutcome::Finished);
    const double idleMiB = bench::residentMiB();

    // Each play is measured from the same state: the device open, nothing playing.
    std::vector<double> callSmall, callLarge, firstSmall, firstLarge, firstReplacing;
    for (int i = 0; i < 40; ++i) {
        for (bool big : { false, true }) {
            const QByteArray& path = big ? large : small;
            service.waitIdle(std::chrono::seconds(10));
            // At a random moment of the device's cycle, as a click would come.
            std::this_thread::sleep_for(std::chrono::microseconds(std::rand() % 25000));
            const auto t0 = std::chrono::steady_clock::now();
            service.play(path.constData(), ambrel::SND_ASYNC);
            const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
            const ambrel::PlayReport started = waiter.waitFor(++id, ambrel::PlayOutcome::Started);
            const double firstMs
                = std::chrono::duration<double, std::milli>(started.when - started.request.requested).count();
            (big ? callLarge : callSmall).push_back(us);
            (big ? firstLarge : firstSmall).push_back(firstMs);
            if (big) { // stop it with a short sound, and let that end
                std::this_thread::sleep_for(std::chrono::microseconds(std::rand() % 25000));
                service.play(small.constData(), ambrel::SND_ASYNC);
                const ambrel::PlayReport replacing = waiter.waitFor(++id, ambrel::PlayOutcome::Started);
                firstReplacing.push_back(
                    std::chrono::duration<double, std::milli>(replacing.when - replacing.request.requested).count());
                waiter.waitFor(id, ambrel::PlayOutcome::Finished);
            } else {
                waiter.waitFor(id, ambrel::PlayOutcome::Finished);
            }
        }
    }
    // Let the large one play for a while and look at memory.
    service.play(large.constData(), ambrel::SND_ASYNC);
    waiter.waitFor(++id, ambrel::PlayOutcome::Started);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const double playingMiB = bench::residentMiB();
    const double shutMs = bench::millis([&] { service.closeDevice(); });

    std::puts("sound service (median of 40 plays each; SDL disk driver at the real pace)");
    bench::row("play() on the calling thread, 1 KiB file", bench::median(callSmall), "us");
    bench::row("play() on the calling thread, 1 GiB file", bench::median(callLarge), "us");
    bench::row("ratio 1 GiB / 1 KiB", bench::median(callLarge) / bench::median(callSmall), "");
    bench::row("play() to first frame at the device, 1 KiB file", bench::median(firstSmall), "ms");
    bench::row("play() to first frame at the device, 1 GiB file", bench::median(firstLarge), "ms");
    bench::row("play() to first frame, 1 KiB file replacing a sound that plays", bench::median(firstReplacing), "ms");
    bench::row("ratio replacing / from idle, 1 KiB file", bench::median(firstReplacing) / bench::median(firstSmall),
               "");
    bench::row("resident memory, device open and idle", idleMiB, "MiB");
    bench::row("resident memory, 3 s into the 1 GiB file", playingMiB, "MiB");
    bench::row("ratio playing / idle", playingMiB / idleMiB, "");
    bench::row("closing the device while a sound plays", shutMs, "ms");
    return 0;
}
