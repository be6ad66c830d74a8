// SPDX-License-Identifier: MIT

// From play() to the first sound at a PulseAudio null sink's monitor, against the sound
// server's own player (paplay) on the same file in the same run, alternated: the service's
// first play (device closed) and repeated plays (device open and idle). Then a minute of one
// sound with a CPU hog on every core beside it: the dropouts heard at the monitor, CPU per
// second of playback, and resident memory per play (the program's process and its helper).
// Everything goes through a private PulseAudio; the monitor is read here with a 1 ms fragment.
//   bench_latency [plays] [soak seconds] [device buffer frames] [CPU hogs, one a core by default]
#include "../tests/builtdecoder.h"
#include "../tests/privatepulse.h"
#include "benchutil.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstring>
#include <mutex>
#include <thread>

#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRate = 48000;

// A 16-bit stereo tone at 48 kHz, full from its first frame.
void writeTone(const QByteArray& path, int seconds)
{
    const quint32 frames = quint32(kRate * seconds);
    const quint32 data = frames * 4;
    QByteArray b("RIFF");
    auto u32 = [&](quint32 v) { b.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](quint16 v) { b.append(reinterpret_cast<const char*>(&v), 2); };
    u32(36 + data);
    b.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(2);
    u32(kRate);
    u32(kRate * 4);
    u16(4);
    u16(16);
    b.append("data");
    u32(data);
    for (quint32 i = 0; i < frames; ++i) {
        const auto s = qint16(12000 * std::cos(2 * M_PI * 440.0 * i / kRate));
        u16(quint16(s));
        u16(quint16(s));
    }
    QFile f(QFile::decodeName(path));
    if (f.open(QIODevice::WriteOnly))
        f.write(b);
}

// Reads the monitor as it comes, stamping when sound first arrives after arm(), and counting
// gaps of silence (over half a millisecond) inside a sound.
class Monitor
{
public:
    explicit Monitor(const QByteArray& server)
    {
        const pa_sample_spec spec { PA_SAMPLE_FLOAT32LE, kRate, 2 };
        pa_buffer_attr attr {};
        attr.maxlength = std::uint32_t(-1);
        attr.fragsize = 48 * 2 * sizeof(float);
        int error = 0;
        m_stream = pa_simple_new(server.constData(), "ambrel-bench", PA_STREAM_RECORD,
                                 (QByteArray(PrivatePulse::kSink) + ".monitor").constData(), "monitor", &spec, nullptr,
                                 &attr, &error);
        if (!m_stream)
            std::fprintf(stderr, "no monitor: %s\n", pa_strerror(error));
        else
            m_thread = std::thread([this] { run(); });
    }
    ~Monitor()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_stream)
            pa_simple_free(m_stream);
    }
    bool ok() const { return m_stream != nullptr; }
    // The CPU time of the monitor's own threads (its reader and the PulseAudio client's loop),
    // to take out of the process's, in seconds.
    double ownCpuSeconds() const
    {
        const QDir tasks(QStringLiteral("/proc/self/task"));
        double ns = 0;
        for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(tasks.filePath(task) + QStringLiteral("/comm"));
            QFile stat(tasks.filePath(task) + QStringLiteral("/schedstat"));
            if (!comm.open(QIODevice::ReadOnly) || !stat.open(QIODevice::ReadOnly))
                continue;
            if (task.toInt() == m_tid.load() || comm.readAll().trimmed() == "threaded-ml")
                ns += stat.readAll().split(' ').value(0).toDouble();
        }
        return ns / 1e9;
    }

    void arm()
    {
        std::lock_guard lock(m_mutex);
        m_heard.reset();
        m_gaps = 0;
        m_silent = 0;
        m_sounding = false;
    }
    // When sound first came after arm(), waiting up to `timeout`.
    std::optional<Clock::time_point> waitHeard(std::chrono::milliseconds timeout)
    {
        const auto deadline = Clock::now() + timeout;
        while (Clock::now() < deadline) {
            {
                std::lock_guard lock(m_mutex);
                if (m_heard)
                    return m_heard;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return std::nullopt;
    }
    // Gaps heard since arm(), not counting the silence after the sound's end.
    int gaps()
    {
        std::lock_guard lock(m_mutex);
        return m_gaps;
    }

private:
    void run()
    {
        m_tid = ::gettid();
        std::vector<float> chunk(48 * 2);
        int error = 0;
        while (!m_stop) {
            if (pa_simple_read(m_stream, chunk.data(), chunk.size() * sizeof(float), &error) < 0)
                return;
            const auto now = Clock::now();
            std::lock_guard lock(m_mutex);
            const std::size_t frames = chunk.size() / 2;
            for (std::size_t i = 0; i < frames; ++i) {
                const bool loud = std::fabs(chunk[2 * i]) > 0.02f;
                if (loud && !m_heard)
                    m_heard = now - std::chrono::microseconds(std::int64_t((frames - i) * 1e6 / kRate));
                if (loud) {
                    if (m_sounding && m_silent > 24)
                        ++m_gaps;
                    m_sounding = true;
                    m_silent = 0;
                } else {
                    ++m_silent;
                }
            }
        }
    }

    pa_simple* m_stream = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_stop { false };
    std::atomic<pid_t> m_tid { 0 };
    std::mutex m_mutex;
    std::optional<Clock::time_point> m_heard;
    int m_gaps = 0;
    long m_silent = 0;
    bool m_sounding = false;
};

pid_t spawn(const std::vector<QByteArray>& args)
{
    std::vector<char*> argv;
    for (const QByteArray& a : args)
        argv.push_back(const_cast<char*>(a.constData()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    return pid;
}

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Waiter {
    std::mutex m;
    std::vector<ambrel::PlayReport> reports;
    void add(const ambrel::PlayReport& r)
    {
        std::lock_guard l(m);
        reports.push_back(r);
    }
    // From the call of the newest play that started to its first frames in the device's
    // buffer, in ms.
    double lastStart()
    {
        std::lock_guard l(m);
        for (auto it = reports.rbegin(); it != reports.rend(); ++it)
            if (it->outcome == ambrel::PlayOutcome::Started)
                return ms(it->when - it->request.requested);
        return -1;
    }
};

// The decoder helpers this process has started.
std::vector<qint64> helpers()
{
    std::vector<qint64> out;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile status(QStringLiteral("/proc/%1/status").arg(entry));
        if (entry.toInt() <= 0 || !status.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = status.readAll();
        if (text.startsWith("Name:\tambrel-decoder\n")
            && text.contains("PPid:\t" + QByteArray::number(::getpid()) + '\n'))
            out.push_back(entry.toInt());
    }
    return out;
}

// Resident memory of the helpers, in MiB.
double helpersMiB()
{
    double kib = 0;
    for (qint64 pid : helpers()) {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("VmRSS:"))
                    kib += line.mid(6).trimmed().split(' ').value(0).toDouble();
    }
    return kib / 1024;
}

double helpersCpuSeconds()
{
    double s = 0;
    for (qint64 pid : helpers())
        s += bench::cpuSeconds(pid);
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    const int plays = argc > 1 ? std::atoi(argv[1]) : 30;
    const int soakSeconds = argc > 2 ? std::atoi(argv[2]) : 60;
    const int bufferFrames = argc > 3 ? std::atoi(argv[3]) : ambrel::SdlSoundService::Options {}.bufferFrames;
    const int hogCount = argc > 4 ? std::atoi(argv[4]) : -1; // -1: one a core

    PrivatePulse pulse;
    QString why;
    if (!pulse.start(&why)) {
        std::fprintf(stderr, "no private PulseAudio: %s\n", qPrintable(why));
        return 1;
    }
    qputenv("PULSE_SERVER", pulse.serverString());
    qputenv("SDL_AUDIODRIVER", "pulseaudio");
    QTemporaryDir dir;
    const QByteArray click = QFile::encodeName(dir.path()) + "/click.wav";
    const QByteArray minute = QFile::encodeName(dir.path()) + "/minute.wav";
    writeTone(click, 1);
    writeTone(minute, soakSeconds + 2);
    Monitor monitor(pulse.serverString());
    if (!monitor.ok())
        return 1;
    std::this_thread::sleep_for(std::chrono::seconds(1)); // the monitor's first data

    Waiter waiter;
    ambrel::SdlSoundService::Options options = withBuiltDecoder();
    options.bufferFrames = bufferFrames;
    options.onReport = [&](const ambrel::PlayReport& r) { waiter.add(r); };
    auto open = std::make_unique<ambrel::SdlSoundService>(options);
    open->play(click.constData(), ambrel::SND_ASYNC); // the device open from here on
    open->waitIdle(std::chrono::seconds(10));

    std::vector<double> paplay, first, repeated, firstMixed, repeatedMixed;
    auto heardAfter = [&](Clock::time_point t0) {
        const auto heard = monitor.waitHeard(std::chrono::seconds(5));
        return heard ? ms(*heard - t0) : -1.0;
    };
    for (int i = 0; i < plays; ++i) {
        // The server's own player.
        std::this_thread::sleep_for(std::chrono::milliseconds(200 + std::rand() % 25));
        monitor.arm();
        auto t0 = Clock::now();
        const pid_t player = spawn({ "paplay", "--device=" + QByteArray(PrivatePulse::kSink), click });
        paplay.push_back(heardAfter(t0));
        ::waitpid(player, nullptr, 0);

        // A first play: a service of its own, its device closed, its helper started.
        {
            ambrel::SdlSoundService fresh(options);
            std::this_thread::sleep_for(std::chrono::milliseconds(200 + std::rand() % 25));
            monitor.arm();
            t0 = Clock::now();
            fresh.play(click.constData(), ambrel::SND_ASYNC);
            first.push_back(heardAfter(t0));
            fresh.waitIdle(std::chrono::seconds(10));
            firstMixed.push_back(waiter.lastStart());
        }

        // A repeated play: the device open and idle.
        std::this_thread::sleep_for(std::chrono::milliseconds(1200 + std::rand() % 25));
        monitor.arm();
        t0 = Clock::now();
        open->play(click.constData(), ambrel::SND_ASYNC);
        repeated.push_back(heardAfter(t0));
        open->waitIdle(std::chrono::seconds(10));
        repeatedMixed.push_back(waiter.lastStart());
    }

    std::printf("click to sound at the monitor (median of %d each, alternated; device buffer %d frames)\n", plays,
                bufferFrames);
    bench::row("paplay", bench::median(paplay), "ms");
    bench::row("first play (device closed)", bench::median(first), "ms");
    bench::row("  of which play() to the first frames mixed", bench::median(firstMixed), "ms");
    bench::row("repeated play (device open)", bench::median(repeated), "ms");
    bench::row("  of which play() to the first frames mixed", bench::median(repeatedMixed), "ms");
    bench::row("ratio first play / paplay", bench::median(first) / bench::median(paplay), "");
    bench::row("ratio repeated play / paplay", bench::median(repeated) / bench::median(paplay), "");
    std::fflush(stdout);

    // A minute of sound with every core busy beside it.
    const double idleMiB = bench::residentMiB() + helpersMiB();
    std::vector<pid_t> hogs;
    cpu_set_t cores;
    CPU_ZERO(&cores);
    ::sched_getaffinity(0, sizeof cores, &cores);
    for (int i = 0; i < (hogCount < 0 ? CPU_COUNT(&cores) : hogCount); ++i)
        hogs.push_back(spawn({ "sh", "-c", "while :; do :; done" }));
    // The process's CPU time counts threads that have ended too; the monitor's is taken out.
    const auto processSeconds = [] {
        rusage r {};
        ::getrusage(RUSAGE_SELF, &r);
        return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
    };
    const double cpuBefore = processSeconds() - monitor.ownCpuSeconds();
    // The server's own player through the same minute first, as the peer.
    monitor.arm();
    const pid_t player = spawn({ "paplay", "--device=" + QByteArray(PrivatePulse::kSink), minute });
    std::this_thread::sleep_for(std::chrono::seconds(soakSeconds));
    const int paplayGaps = monitor.gaps();
    ::kill(player, SIGKILL);
    ::waitpid(player, nullptr, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    monitor.arm();
    const auto soakStart = Clock::now();
    open->play(minute.constData(), ambrel::SND_ASYNC);
    std::this_thread::sleep_for(std::chrono::seconds(soakSeconds / 2));
    const double playingMiB = bench::residentMiB() + helpersMiB();
    std::this_thread::sleep_for(std::chrono::seconds(soakSeconds - soakSeconds / 2));
    const int gaps = monitor.gaps();
    const double wall = ms(Clock::now() - soakStart) / 1000;
    const double programCpu = processSeconds() - monitor.ownCpuSeconds() - cpuBefore;
    const double helperCpu = helpersCpuSeconds(); // the sound's helper and the spare
    for (pid_t hog : hogs) {
        ::kill(hog, SIGKILL);
        ::waitpid(hog, nullptr, 0);
    }
    open->play(click.constData(), ambrel::SND_ASYNC);
    open->waitIdle(std::chrono::seconds(10));
    std::printf("%d s of one sound, %zu CPU hogs beside it\n", soakSeconds, hogs.size());
    bench::row("dropouts heard at the monitor, paplay", paplayGaps, "");
    bench::row("dropouts heard at the monitor, Ambrel", gaps, "");
    bench::row("CPU per second of playback, the program's process", programCpu / wall * 1000, "ms");
    bench::row("CPU per second of playback, the decoder helper", helperCpu / wall * 1000, "ms");
    bench::row("resident memory, device open and idle (program + spare helper)", idleMiB, "MiB");
    bench::row("resident memory, mid-play (program + helpers)", playingMiB, "MiB");
    bench::row("resident memory per play", playingMiB - idleMiB, "MiB");
    return 0;
}
