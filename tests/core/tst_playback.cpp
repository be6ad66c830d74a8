// SPDX-License-Identifier: MIT

// Playback: the path rule, the mix-down, the ring, the mixer's rules, the decoder's checks,
// and the real sound service on SDL's disk driver, whose output file is compared with a direct decode.
#include "builtdecoder.h"
#include "core/playback/decodestream.h"
#include "core/playback/framering.h"
#include "core/playback/mixer.h"
#include "core/playback/playpath.h"
#include "core/playback/sdlsoundservice.h"
#include "core/playback/soundfile.h"
#include "memorysource.h"
#include "soundfixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#ifndef _WIN32
#include <sys/stat.h> // mkfifo
#endif

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <future>
#include <limits>
#include <mutex>
#include <thread>

using namespace ambrel;
using namespace std::chrono_literals;
using fixtures::outcomeName;
using fixtures::Reports;

namespace {

// The rate diskOptions() asks the service for and the rate expected sounds are converted to. Tests
// that compare samples exactly write their files at this rate, so that no rate conversion stands
// between file and device.
constexpr int kDeviceRate = 48000;

SdlSoundService::Options diskOptions(Reports& reports)
{
    SdlSoundService::Options o;
    o.deviceRate = kDeviceRate;
    o.onReport = reports.sink();
    o.decoderProgram = AMBREL_DECODER;
    return o;
}

// Compares what the device got with what it should have got, from the first sounding frame.
void compareSound(const std::vector<float>& got, const std::vector<float>& expected, float tolerance)
{
    // Both sides are aligned on their first sounding frame: the device may have written silence
    // before the sound began, and the expected data may itself open with silent frames. The amount
    // of leading silence is therefore not compared.
    const std::int64_t g0 = fixtures::firstSoundingFrame(got);
    const std::int64_t e0 = fixtures::firstSoundingFrame(expected);
    QVERIFY2(g0 >= 0, "the device got only silence");
    QVERIFY(e0 >= 0);
    // Counts samples, not frames: a stereo frame is two floats. With 9600 expected frames and e0 =
    // 1, n is 19200 - 2 = 19198.
    const size_t n = expected.size() - static_cast<size_t>(e0) * 2;
    // Has to come before the loop, which indexes got up to g0 * 2 + n without a check of its own.
    // A failing QVERIFY2 returns from this helper alone, not from the test that called it, so
    // callers put nothing after it that relies on the comparison.
    QVERIFY2(got.size() >= static_cast<size_t>(g0) * 2 + n, "the device got less than the whole sound");
    float worst = 0;
    size_t worstAt = 0;
    for (size_t i = 0; i < n; ++i) {
        const float d = std::fabs(got[static_cast<size_t>(g0) * 2 + i] - expected[static_cast<size_t>(e0) * 2 + i]);
        if (d > worst) {
            worst = d;
            worstAt = i;
        }
    }
    // Only the largest deviation is reported, with its place counted in samples from the first
    // sounding frame; halve it to get the frame.
    QVERIFY2(worst <= tolerance,
             qPrintable(QStringLiteral("sample %1 of %2 off by %3").arg(worstAt).arg(n).arg(worst)));
    // After the sound, only silence.
    for (size_t i = static_cast<size_t>(g0) * 2 + n; i < got.size(); ++i)
        QVERIFY2(got[i] == 0.0f, "something was played after the end of the sound");
}

// The mixer's table runs a script against a Mixer and voices A, B and C, whose frame i is
// (id * 1000 + i, -(id * 1000 + i)) with id 1, 2, 3: every frame that comes out says whose
// it is and which one, so a lost, doubled or swapped frame shows.
constexpr int kMixerFade = 16;
// The gains of a full fade of 16 frames, frame by frame: it falls evenly from 15/16 of full
// scale on its first frame to silence on its last.
constexpr float kFullFade[kMixerFade]
    = { 15 / 16.f, 14 / 16.f, 13 / 16.f, 12 / 16.f, 11 / 16.f, 10 / 16.f, 9 / 16.f, 8 / 16.f,
        7 / 16.f,  6 / 16.f,  5 / 16.f,  4 / 16.f,  3 / 16.f,  2 / 16.f,  1 / 16.f, 0.f };

// A voice whose content is known in advance, filled by the script instead of by a decoder. The
// scripts put at most 200 frames into one voice, and fill() fails the test if the ring does not
// take them all.
struct ScriptVoice final : MixerVoice {
    explicit ScriptVoice(int voiceId)
        : MixerVoice(1024)
        , id(voiceId)
    {
    }
    // Numbering carries on from the frames already put in: "A+50" and later "A+30" give A the
    // values 1000 to 1049 and then 1050 to 1079. Whole numbers of this size are exact in a float,
    // so they can be compared with ==.
    void fill(int frames)
    {
        std::vector<float> data;
        for (int i = 0; i < frames; ++i) {
            const float v = float(id * 1000 + filled + i);
            data.push_back(v);
            data.push_back(-v);
        }
        QCOMPARE(ring.write(data.data(), size_t(frames)), size_t(frames));
        filled += frames;
    }
    // 1, 2 or 3 for A, B or C; it sets the thousands of the sample values, and voiceName() turns
    // it back into the letter.
    int id;
    // Frames written so far, which is also the number of the next frame. It is raised after the
    // ring has accepted the frames.
    int filled = 0;
};

struct MixerRun {
    std::vector<float> out;
    QStringList retired; // "A:Replaced", in the order the voices ended
    QStringList starts; // "A@2": the voice first sounded in the second mix() call
    QStringList dropped; // voices that replace() handed back unplayed
    int quiet = 0; // the mixer's quietFrames() at the end
};

// The cast holds because runMixer() hands the mixer nothing but ScriptVoice objects. Id 2 gives
// 'A' + 1, which is "B".
QString voiceName(const MixerVoice* v)
{
    return QString(QChar(u'A' + static_cast<const ScriptVoice*>(v)->id - 1));
}

// Steps, separated by spaces: "A+100" puts A's next 100 frames into its ring, "A." says A's
// decoding is done, ">A" replaces what plays with A (">-" with silence), "m64" mixes 64
// frames; the n-th mix() is told the time n ms.
MixerRun runMixer(const QString& script)
{
    MixerRun run;
    std::vector<std::unique_ptr<ScriptVoice>> voices;
    for (int id = 1; id <= 3; ++id)
        voices.push_back(std::make_unique<ScriptVoice>(id));
    const auto voice = [&](QChar c) { return voices[size_t(c.unicode() - u'A')].get(); };
    const std::chrono::steady_clock::time_point epoch;
    Mixer mixer;
    mixer.setFadeLength(kMixerFade);
    int calls = 0;
    for (const QString& step : script.split(u' ', Qt::SkipEmptyParts)) {
        if (step.startsWith(u'm')) {
            const int frames = step.mid(1).toInt();
            std::vector<float> buffer(size_t(frames) * 2, 99.0f);
            ++calls;
            mixer.mix(buffer.data(), frames, epoch + std::chrono::milliseconds(calls));
            run.out.insert(run.out.end(), buffer.begin(), buffer.end());
            QStringList ended;
            for (MixerVoice* v = mixer.takeRetired(); v; v = v->nextRetired)
                ended.prepend(voiceName(v) + u':'
                              + (v->endReason == PlayOutcome::Finished ? QStringLiteral("Finished")
                                                                       : QStringLiteral("Replaced")));
            run.retired += ended;
        } else if (step.startsWith(u'>')) {
            MixerVoice* dropped = mixer.replace(step[1] == u'-' ? nullptr : voice(step[1]));
            if (dropped)
                run.dropped += voiceName(dropped);
        } else if (step.endsWith(u'.')) {
            voice(step[0])->decodeDone.store(true);
        } else {
            voice(step[0])->fill(step.mid(2).toInt());
        }
    }
    for (const auto& v : voices)
        if (v->started.load())
            run.starts += voiceName(v.get()) + u'@'
                + QString::number(std::chrono::duration_cast<std::chrono::milliseconds>(v->firstFrame - epoch).count());
    run.quiet = mixer.quietFrames();
    return run;
}

// The output a description stands for, runs separated by spaces: "A64" is A's next 64
// frames as they are, "~A16" its next 16 frames under the fade, "_28" 28 frames of silence.
std::vector<float> describedOutput(const QString& description)
{
    // Builds the samples independently of the mixer, from the frame numbers and the gain table, so
    // that the two can be compared one by one.
    std::vector<float> out;
    // Both counters belong to a voice and last over the runs. In "A64 ~A8 ~A8" the first fade run
    // takes A's frames 64 to 71 with gains 15/16 to 8/16, and the second takes frames 72 to 79
    // from 7/16 down to silence.
    int nextFrame[3] = {};
    int fadeFrame[3] = {};
    for (const QString& run : description.split(u' ', Qt::SkipEmptyParts)) {
        if (run.startsWith(u'_')) {
            out.insert(out.end(), size_t(run.mid(1).toInt()) * 2, 0.0f);
            continue;
        }
        const bool faded = run.startsWith(u'~');
        const QString rest = faded ? run.mid(1) : run;
        const int v = rest[0].unicode() - u'A';
        for (int n = rest.mid(1).toInt(); n > 0; --n) {
            // Under a full fade after "A64" the first value is 1064 * 15/16 = 997.5. Products of
            // such whole numbers with sixteenths are exact in a float, which is what lets
            // mixerRules() compare with == and no tolerance.
            float value = float((v + 1) * 1000 + nextFrame[v]++);
            if (faded)
                value *= kFullFade[fadeFrame[v]++];
            out.push_back(value);
            out.push_back(-value);
        }
    }
    return out;
}

// An open that never answers for paths with a "stuck" folder in them, as on a share whose
// server went away, until the test lets it go (then it fails) or lets that path through
// (then the file is opened, late, as on a slow share); every other path opens as usual.
// Letting go on destruction, it waits until every caller has come back out.
class DeadShare
{
public:
    ~DeadShare()
    {
        release();
        std::unique_lock lock(m_state->mutex);
        m_state->changed.wait_for(lock, 10s, [&] { return m_state->waiting == 0; });
    }
    SdlSoundService::Options::OpenFile opener() const
    {
        return [state = m_state](const QByteArray& path, QString* error) -> SoundFile {
            if (!path.contains("stuck"))
                return openSoundFile(path, error);
            std::unique_lock lock(state->mutex);
            ++state->entered;
            ++state->waiting;
            state->changed.notify_all();
            const auto through = [&] {
                return std::any_of(state->through.begin(), state->through.end(),
                                   [&](const QByteArray& name) { return path.endsWith(name); });
            };
            state->changed.wait(lock, [&] { return state->released || through(); });
            --state->waiting;
            state->changed.notify_all();
            if (through()) {
                lock.unlock();
                return openSoundFile(path, error);
            }
            *error = QStringLiteral("the share went away");
            return {};
        };
    }
    // Lets the stuck opens of paths ending in `name` through, now and later.
    void letThrough(const QByteArray& name)
    {
        std::lock_guard lock(m_state->mutex);
        m_state->through.push_back(name);
        m_state->changed.notify_all();
    }
    // The opens that have come in so far.
    int opens() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->entered;
    }
    // Waits until `n` opens in all have come in and are stuck.
    bool waitForOpens(int n)
    {
        std::unique_lock lock(m_state->mutex);
        return m_state->changed.wait_for(lock, 10s, [&] { return m_state->entered >= n; });
    }
    void release()
    {
        std::lock_guard lock(m_state->mutex);
        m_state->released = true;
        m_state->changed.notify_all();
    }

private:
    // Everything here is read and written under the mutex. Openers and tests wait on the same
    // condition variable for different things, so notify_all is needed; notify_one might wake the
    // wrong one and leave the other asleep.
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool released = false;
        std::vector<QByteArray> through;
        int entered = 0;
        int waiting = 0;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// Ends the service on a thread of its own, as the program ends when its window closes.
// False when that did not come back within `deadline`; it is then let finish (the share let
// go first), so nothing it reports to outlives the test.
bool endsWithin(std::unique_ptr<SdlSoundService> service, std::chrono::milliseconds deadline, DeadShare* share)
{
    std::promise<void> ended;
    std::future<void> done = ended.get_future();
    // The thread uses service and ended by reference. That holds only because the join below runs
    // on every path before these locals go out of scope.
    std::thread ender([&service, &ended] {
        service.reset();
        ended.set_value();
    });
    // A wait on the future, since std::thread has no join with a time limit. The promise is
    // fulfilled after reset() has returned, which means after the service's destructor is through.
    const bool inTime = done.wait_for(deadline) == std::future_status::ready;
    // Past the deadline the result is already false. The stuck opens are let go just so that a
    // service waiting for them can end and the join below can return. A caller without a share
    // passes null.
    if (!inTime && share)
        share->release();
    ender.join();
    return inTime;
}

// Started is the one outcome that another report may follow. Kept as a plain function so that it
// can also serve as the predicate of std::any_of.
bool isFinal(PlayOutcome o)
{
    return o != PlayOutcome::Started;
}

// Every request has exactly one final outcome and nothing after it, and at most one
// Started, before the final one.
void checkReportOrder(const std::vector<PlayReport>& reports, std::uint64_t requests)
{
    // Indexed directly by request id. Ids start at 1, so slot 0 stays unused and requests + 1
    // entries are needed.
    std::vector<int> finals(requests + 1, 0);
    std::vector<int> starts(requests + 1, 0);
    for (const PlayReport& r : reports) {
        const std::uint64_t id = r.request.id;
        const QString what = QStringLiteral("%1 of request %2").arg(outcomeName(r.outcome)).arg(id);
        // Guards the indexing below: a report with id 0 or with an id beyond the number of
        // requests made is an error in itself.
        QVERIFY2(id >= 1 && id <= requests, qPrintable(what));
        // Catches a second ending as well as a late Started, because the final count is looked at
        // before this report is added to it.
        QVERIFY2(finals[id] == 0, qPrintable(what + QStringLiteral(" after its end")));
        // Picks the counter by the kind of outcome and raises it for this id: Started goes to
        // starts, everything else to finals.
        ++(isFinal(r.outcome) ? finals : starts)[id];
        QVERIFY2(starts[id] <= 1, qPrintable(what + QStringLiteral(" again")));
    }
    // The loop above has ruled out more than one ending, so what can fail here is a request that
    // did not end at all.
    for (std::uint64_t i = 1; i <= requests; ++i)
        QVERIFY2(finals[i] == 1, qPrintable(QStringLiteral("request %1 ended %2 times").arg(i).arg(finals[i])));
}
} // namespace

class TestPlayback : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path of the file into which SDL's disk driver writes the samples instead of sending them to
    // a device. Tests close the device before they read it.
    QByteArray m_raw;

    // Paths are kept as the bytes of the file system's encoding, the form in which the service and
    // the decoder take them.
    QByteArray folder() const { return cleanFolderPath(QFile::encodeName(QDir::toNativeSeparators(m_dir.path()))); }
    QByteArray file(const char* name) const { return childPath(folder(), name); }
    // "stuck/name" is in the folder whose opens DeadShare holds (made here), "name" in the test's own.
    QByteArray inFolder(const QByteArray& name) const
    {
        // A plain name goes to the test's own folder and is opened without delay.
        if (!name.startsWith("stuck/"))
            return file(name.constData());
        const QByteArray stuck = childPath(folder(), "stuck");
        // Creating the folder again is harmless, since mkpath also succeeds when it is already
        // there.
        QDir().mkpath(QFile::decodeName(stuck));
        // Drops the six characters of "stuck/", so "stuck/late.wav" becomes late.wav inside the
        // stuck folder.
        return childPath(stuck, name.mid(6));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_raw = file("device.raw");
        // Set before the first service exists, so that no test reaches real sound hardware. The
        // file name does not change during the run, while the driver name is changed by one test
        // and put back by init().
        qputenv("SDL_AUDIODRIVER", "disk");
        qputenv("SDL_DISKAUDIOFILE", m_raw);
    }

    // Runs before each test and each row. noDeviceThenDevice() sets a driver that does not exist,
    // and if it failed halfway the tests after it would otherwise have no device either.
    void init() { qputenv("SDL_AUDIODRIVER", "disk"); }

    // The rule on this platform's root and separator; tst_windows has it with drive letters.
    void composePath_data()
    {
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("full");
        // Taken from the test's own folder rather than written out, so the rows hold on a platform
        // with a different root.
        const QByteArray root = folderChain(folder()).front();
        const QByteArray sep(1, kPathSeparator);
        // The rows below append names straight to the root and rely on its ending in a separator.
        QVERIFY(root.endsWith(sep));
        // The root already ends in a separator, so a second one must not be added; the next row
        // needs one put in between.
        QTest::newRow("root") << root << QByteArray("DING.WAV") << root + "DING.WAV";
        QTest::newRow("subfolder") << root + "sounds" << QByteArray("DING.WAV") << root + "sounds" + sep + "DING.WAV";
        // Without a name the result is the folder with a separator at its end. Playing such a path
        // is refused later, as unplayablePathsStopTheSound() checks.
        QTest::newRow("nothing selected") << root + "sounds" << QByteArray() << root + "sounds" + sep;
        QTest::newRow("nothing selected at root") << root << QByteArray() << root;
        // An empty folder still gets the separator, so the name ends up directly below the root
        // and not relative to the working directory.
        QTest::newRow("empty folder path") << QByteArray() << QByteArray("a.wav") << sep + "a.wav";
        // The byte 0xff is not valid in UTF-8, and the name has a space, a line break and a dollar
        // sign. The bytes must pass unchanged, which is why the columns are byte arrays and not
        // QString.
        QTest::newRow("odd bytes") << root + "m\xff" << QByteArray("a b\n$.wav") << root + "m\xff" + sep + "a b\n$.wav";
    }
    void composePath()
    {
        QFETCH(QByteArray, folder);
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, full);
        QCOMPARE(composePlayPath(folder, name), full);
    }

    void mixDown_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<QList<float>>("frame");
        QTest::addColumn<float>("left");
        QTest::addColumn<float>("right");
        QTest::newRow("mono to both") << 1 << QList<float> { 0.5f } << 0.5f << 0.5f;
        QTest::newRow("stereo kept") << 2 << QList<float> { 0.25f, -0.5f } << 0.25f << -0.5f;
        QTest::newRow("5.1 left only") << 6 << QList<float> { 1, 0, 0, 0, 0, 0 } << 1 / 2.4142136f << 0.0f;
        QTest::newRow("5.1 centre") << 6 << QList<float> { 0, 0, 1, 0, 0, 0 } << 0.70710678f / 2.4142136f
                                    << 0.70710678f / 2.4142136f;
        QTest::newRow("5.1 rear right") << 6 << QList<float> { 0, 0, 0, 0, 0, 1 } << 0.0f << 0.70710678f / 2.4142136f;
        QTest::newRow("5.1 LFE dropped") << 6 << QList<float> { 0, 0, 0, 1, 0, 0 } << 0.0f << 0.0f;
        QTest::newRow("5.1 full scale cannot clip") << 6 << QList<float> { 1, 1, 1, 1, 1, 1 } << 1.0f << 1.0f;
        QTest::newRow("quad rear right") << 4 << QList<float> { 0, 0, 0, 1 } << 0.0f << 0.70710678f / 1.70710678f;
        QTest::newRow("ten channels alternate") << 10 << QList<float> { 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 } << 0.0f << 0.2f;
        QTest::newRow("quad all") << 4 << QList<float> { 1, 1, 1, 1 } << 1.0f << 1.0f;
        // Every channel of every layout WAV names by its count alone, on its own: it lands on
        // its side(s) at its weight (front 1, centre and surrounds -3 dB, back centre -6 dB,
        // LFE left out), over the sum of that side's weights.
        const struct {
            const char* name;
            QStringList speakers;
        } layouts[] = {
            { "3.0", { "FL", "FR", "FC" } },
            { "quad", { "FL", "FR", "BL", "BR" } },
            { "5.0", { "FL", "FR", "FC", "BL", "BR" } },
            { "5.1", { "FL", "FR", "FC", "LFE", "BL", "BR" } },
            { "6.1", { "FL", "FR", "FC", "LFE", "BC", "SL", "SR" } },
            { "7.1", { "FL", "FR", "FC", "LFE", "BL", "BR", "SL", "SR" } },
        };
        const auto weights = [](const QString& speaker) -> std::pair<float, float> {
            const float k3dB = 0.70710678f;
            if (speaker == QLatin1String("FL"))
                return { 1, 0 };
            if (speaker == QLatin1String("FR"))
                return { 0, 1 };
            if (speaker == QLatin1String("FC"))
                return { k3dB, k3dB };
            if (speaker == QLatin1String("BC"))
                return { 0.5f, 0.5f };
            if (speaker == QLatin1String("LFE"))
                return { 0, 0 };
            return speaker.endsWith(u'L') ? std::pair { k3dB, 0.0f } : std::pair { 0.0f, k3dB };
        };
        for (const auto& layout : layouts) {
            float sumL = 0, sumR = 0;
            for (const QString& speaker : layout.speakers) {
                sumL += weights(speaker).first;
                sumR += weights(speaker).second;
            }
            for (qsizetype c = 0; c < layout.speakers.size(); ++c) {
                QList<float> frame(layout.speakers.size(), 0.0f);
                frame[c] = 0.5f;
                const auto [l, r] = weights(layout.speakers[c]);
                QTest::addRow("%s %s alone", layout.name, qPrintable(layout.speakers[c]))
                    << int(layout.speakers.size()) << frame << 0.5f * l / sumL << 0.5f * r / sumR;
            }
        }
    }
    void mixDown()
    {
        QFETCH(int, channels);
        QFETCH(QList<float>, frame);
        QFETCH(float, left);
        QFETCH(float, right);
        float out[2] = { 9, 9 };
        mixToStereo(frame.constData(), channels, out, 1);
        QVERIFY2(std::fabs(out[0] - left) < 1e-5f, qPrintable(QString::number(out[0])));
        QVERIFY2(std::fabs(out[1] - right) < 1e-5f, qPrintable(QString::number(out[1])));
    }

    void ringWrapsAndLimits()
    {
        // Sizes are in frames while the arrays hold samples: 8 frames are 16 floats.
        FrameRing ring(8);
        QCOMPARE(ring.capacity(), size_t(8));
        QCOMPARE(ring.writable(), size_t(8));
        // Twelve frames whose samples count upwards; frame f holds 2f and 2f + 1, so a value tells
        // where it came from.
        float in[24];
        for (int i = 0; i < 24; ++i)
            in[i] = float(i);
        QCOMPARE(ring.write(in, 6), size_t(6));
        QCOMPARE(ring.writable(), size_t(2));
        QCOMPARE(ring.readable(), size_t(6));
        float out[24] = {};
        QCOMPARE(ring.read(out, 4), size_t(4));
        QCOMPARE(ring.writable(), size_t(6));
        // After 6 written and 4 read, two frames are left at positions 4 and 5. These six go to
        // positions 6 and 7 and then to 0 to 3, which makes the ring exactly full.
        QCOMPARE(ring.write(in + 12, 6), size_t(6)); // wraps
        QCOMPARE(ring.writable(), size_t(0));
        QCOMPARE(ring.readable(), size_t(8));
        // A full ring takes nothing and reports 0; it does not overwrite frames that have not been
        // read.
        QCOMPARE(ring.write(in, 1), size_t(0)); // full
        // Asks for more than there is and gets the 8 frames present: two left from the first
        // write, samples 8 to 11, then six from the second, samples 12 to 23.
        QCOMPARE(ring.read(out, 12), size_t(8));
        QCOMPARE(out[0], 8.0f); // frame 4 of the first write
        QCOMPARE(out[4], 12.0f); // first frame of the second write
        QCOMPARE(out[15], 23.0f);
        QCOMPARE(ring.readable(), size_t(0));
    }

    void mixerRules_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("retired");
        QTest::addColumn<QString>("starts");
        QTest::addColumn<QString>("dropped");
        QTest::addColumn<int>("quiet"); // frames mixed holding no voice, since the last one
        QTest::newRow("silence with nothing to play") << "m64 >- m32"
                                                      << "_96"
                                                      << ""
                                                      << ""
                                                      << "" << 96;
        QTest::newRow("sound ends inside a buffer") << "A+100 A. >A m64 m64"
                                                    << "A64 A36 _28"
                                                    << "A:Finished"
                                                    << "A@1"
                                                    << "" << 64;
        QTest::newRow("sound ends on a buffer's edge") << "A+64 A. >A m64 m64"
                                                       << "A64 _64"
                                                       << "A:Finished"
                                                       << "A@1"
                                                       << "" << 64;
        QTest::newRow("underrun: silence, then the rest") << "A+50 >A m64 A+30 m64 A. m64"
                                                          << "A50 _14 A30 _34 _64"
                                                          << "A:Finished"
                                                          << "A@1"
                                                          << "" << 64;
        QTest::newRow("underrun is no end while decoding goes on") << "A+50 >A m64 m64"
                                                                   << "A50 _78"
                                                                   << ""
                                                                   << "A@1"
                                                                   << "" << 0;
        QTest::newRow("replace while playing: fade, then the new sound") << "A+200 >A m64 B+100 B. >B m64 m64"
                                                                         << "A64 ~A16 B48 B52 _12"
                                                                         << "A:Replaced B:Finished"
                                                                         << "A@1 B@2"
                                                                         << "" << 64;
        QTest::newRow("replace while fading: the fade ends, the newest follows")
            << "A+200 >A m64 B+100 >B m8 C+50 C. >C m64"
            << "A64 ~A8 ~A8 C50 _6"
            << "A:Replaced C:Finished"
            << "A@1 C@3"
            << "B" << 64;
        QTest::newRow("replace with silence: fade, then silence") << "A+200 >A m64 >- m64"
                                                                  << "A64 ~A16 _48"
                                                                  << "A:Replaced"
                                                                  << "A@1"
                                                                  << "" << 64;
        QTest::newRow("fade cut short when the ring runs dry") << "A+70 >A m64 B+10 B. >B m64"
                                                               << "A64 ~A6 B10 _48"
                                                               << "A:Replaced B:Finished"
                                                               << "A@1 B@2"
                                                               << "" << 64;
        QTest::newRow("replace before the first sound had a frame") << ">A m16 B+10 B. >B m16"
                                                                    << "_16 B10 _6"
                                                                    << "A:Replaced B:Finished"
                                                                    << "B@2"
                                                                    << "" << 16;
        QTest::newRow("a queued sound replaced before it began") << "A+10 B+10 B. >A >B m32"
                                                                 << "B10 _22"
                                                                 << "B:Finished"
                                                                 << "B@1"
                                                                 << "A" << 32;
    }

    void mixerRules()
    {
        QFETCH(QString, script);
        QFETCH(QString, output);
        QFETCH(QString, retired);
        QFETCH(QString, starts);
        QFETCH(QString, dropped);
        QFETCH(int, quiet);
        const MixerRun run = runMixer(script);
        const std::vector<float> expected = describedOutput(output);
        QCOMPARE(run.out.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            QVERIFY2(run.out[i] == expected[i],
                     qPrintable(QStringLiteral("frame %1: %2, expected %3")
                                    .arg(i / 2)
                                    .arg(double(run.out[i]))
                                    .arg(double(expected[i]))));
        QCOMPARE(run.retired.join(u' '), retired);
        QCOMPARE(run.starts.join(u' '), starts);
        QCOMPARE(run.dropped.join(u' '), dropped);
        QCOMPARE(run.quiet, quiet);
    }

    void malformedFilesRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Builds a 44-byte WAV header from fields that may contradict each other, which no library
        // would write. For a sound one the RIFF size is 36 plus the data size: 36 for no data, 44
        // for 8 bytes. The numbers are copied as they lie in memory, which matches the format on
        // little-endian machines.
        auto header = [](quint32 riffSize, quint16 channels, quint32 rate, quint16 bits, quint32 dataSize) {
            QByteArray b("RIFF");
            auto u32 = [&](quint32 v) { b.append(reinterpret_cast<const char*>(&v), 4); };
            auto u16 = [&](quint16 v) { b.append(reinterpret_cast<const char*>(&v), 2); };
            u32(riffSize);
            b.append("WAVEfmt ");
            u32(16);
            u16(1);
            u16(channels);
            u32(rate);
            // Unsigned arithmetic, so the absurd rate wraps round and does not overflow:
            // 0x7fffffff * 16 becomes 0xfffffff0, and divided by 8 that is 0x1ffffffe.
            u32(rate * channels * bits / 8);
            u16(static_cast<quint16>(channels * bits / 8));
            u16(bits);
            b.append("data");
            u32(dataSize);
            return b;
        };
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("truncated header") << header(36, 1, 8000, 16, 0).left(20);
        // The length is given because the text contains zero bytes; without it the array would end
        // at the first of them, after five bytes.
        QTest::newRow("garbage after RIFF") << QByteArray("RIFF\x10\0\0\0garbagegarbage!!", 24);
        // Has its 8 data bytes and fitting sizes, so that the channel count is the one thing
        // wrong. The next two rows do the same with the rate.
        QTest::newRow("zero channels") << header(44, 0, 8000, 16, 8) + QByteArray(8, '\1');
        QTest::newRow("zero rate") << header(44, 1, 0, 16, 8) + QByteArray(8, '\1');
        QTest::newRow("absurd rate") << header(44, 1, 0x7fffffff, 16, 8) + QByteArray(8, '\1');
        // The header is in order but announces no data. A sound without a single frame is refused
        // too, so callers need not deal with an empty decoder.
        QTest::newRow("no frames") << header(36, 1, 8000, 16, 0);
        QTest::newRow("not a sound") << QByteArray("just some text, nothing to hear");
    }
    void malformedFilesRefused()
    {
        QFETCH(QByteArray, bytes);
        QString error;
        const auto d = decodeMemory(bytes.constData(), size_t(bytes.size()), &error);
        // A refusal has two parts: no decoder and a text that says why, since callers pass the
        // text on.
        QVERIFY(!d);
        QVERIFY(!error.isEmpty());
    }

    // Sizes past the end must never be read as sound: either refused, or cut to what is there.
    void sizesPastTheEnd()
    {
        // Both size fields claim far more than the array holds. The length of 44 is given because
        // of the zero bytes in the literal.
        QByteArray b("RIFF\xff\xff\xff\x7fWAVEfmt "
                     "\x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x80\x3e\0\0\x02\0\x10\0data\xf0\xff\xff\x7f",
                     44);
        b.append(QByteArray(200, '\x10'));
        QString error;
        const auto d = decodeMemory(b.constData(), size_t(b.size()), &error);
        if (d) {
            // The 200 bytes after the header are 100 frames of two bytes, whatever the header
            // claims.
            QVERIFY(d->frames() <= 100);
            // Room for ten times the frames that exist, so a decoder that believes the header
            // would hand out too many and be noticed, without writing past this buffer.
            std::vector<float> out(2 * 1000);
            QVERIFY(d->readStereo(out.data(), 1000) <= 100);
        }
    }

    // The fuzzer's seeds, good and broken: under the sanitizers any overflow shows here too.
    void seedCorpus_data()
    {
        QTest::addColumn<QString>("path");
        const QDir seeds(QStringLiteral(AMBREL_TEST_DATA "/fuzz-seeds"));
        for (const QString& name : seeds.entryList(QDir::Files))
            QTest::newRow(qPrintable(name)) << seeds.filePath(name);
        QVERIFY(seeds.entryList(QDir::Files).size() > 10);
    }
    void seedCorpus()
    {
        QFETCH(QString, path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QString error;
        const auto d = decodeMemory(bytes.constData(), size_t(bytes.size()), &error);
        if (QFileInfo(path).fileName().startsWith(QStringLiteral("good-")))
            QVERIFY2(d, qPrintable(error));
        if (!d)
            return;
        std::vector<float> out(2 * 4096);
        std::int64_t total = 0, n = 0;
        while ((n = d->readStereo(out.data(), 4096)) > 0 && total < 1'000'000) {
            total += n;
            boundSamples(out.data(), size_t(n) * 2); // as the program takes them
            for (std::int64_t i = 0; i < n * 2; ++i)
                QVERIFY2(std::isfinite(out[size_t(i)]) && std::fabs(out[size_t(i)]) <= 1.0f,
                         qPrintable(QString::number(out[size_t(i)])));
        }
        // Never more sound than the bytes can carry: of the seeds' codings GSM 6.10 is the
        // densest, with fewer than 5 samples a byte.
        QVERIFY(total * d->channels() <= bytes.size() * 5);
    }

    // Every compressed WAV flavour plays whole, whatever its density; one whose data was cut
    // short, its header still claiming the whole sound, plays what is there and stops.
    void compressedFlavoursPlay_data()
    {
        QTest::addColumn<int>("format"); // 0: MPEG layer III inside WAV at `kbps`
        QTest::addColumn<int>("kbps");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("rate");
        QTest::addColumn<std::int64_t>("frames");
        QTest::addColumn<bool>("cut");
        const int wav = SF_FORMAT_WAV;
        const struct {
            const char* name;
            int format, kbps, channels, rate;
            std::int64_t frames = 0;
        } flavours[] = {
            // Each coding at its densest: GSM has one form in WAV; ADPCM's blocks are
            // longest (1,024 bytes) from 23 kHz up and mono spends least on their headers (a
            // hundred whole blocks, so that the last block's padding leaves no room); MP3's
            // lowest bitrates are 32 kbps (MPEG-1) and 8 kbps (MPEG-2) in stereo at the
            // highest rate for each. Otherwise one second.
            { "gsm 6.10 mono 8k", wav | SF_FORMAT_GSM610, 0, 1, 8000 },
            { "ima adpcm stereo 44.1k", wav | SF_FORMAT_IMA_ADPCM, 0, 2, 44100 },
            { "ima adpcm mono 48k (densest)", wav | SF_FORMAT_IMA_ADPCM, 0, 1, 48000, 100 * 2041 },
            { "ms adpcm mono 22.05k", wav | SF_FORMAT_MS_ADPCM, 0, 1, 22050 },
            { "ms adpcm mono 48k (densest)", wav | SF_FORMAT_MS_ADPCM, 0, 1, 48000, 100 * 2036 },
            { "mu-law mono 8k", wav | SF_FORMAT_ULAW, 0, 1, 8000 },
            { "a-law mono 8k", wav | SF_FORMAT_ALAW, 0, 1, 8000 },
            { "mp3 in wav 32 kbps stereo 48k (densest MPEG-1)", 0, 32, 2, 48000 },
            { "mp3 in wav 8 kbps stereo 24k (densest)", 0, 8, 2, 24000 },
            { "mp3 in wav 64 kbps stereo 44.1k", 0, 64, 2, 44100 },
            { "mp3 in wav 64 kbps mono 48k", 0, 64, 1, 48000 },
            { "mp3 in wav 128 kbps stereo 44.1k", 0, 128, 2, 44100 },
            { "mp3 in wav 320 kbps stereo 44.1k", 0, 320, 2, 44100 },
        };
        for (const auto& f : flavours)
            for (bool cut : { false, true })
                QTest::addRow("%s%s", f.name, cut ? ", cut short" : "")
                    << f.format << f.kbps << f.channels << f.rate << (f.frames ? f.frames : f.rate) << cut;
    }
    void compressedFlavoursPlay()
    {
        QFETCH(int, format);
        QFETCH(int, kbps);
        QFETCH(int, channels);
        QFETCH(int, rate);
        QFETCH(std::int64_t, frames);
        QFETCH(bool, cut);
        if (kbps && !fixtures::canEncodeMpeg())
            QSKIP("this libsndfile has no MPEG codec");
        const QByteArray path = file("compressed.wav");
        if (kbps)
            QVERIFY(fixtures::writeMp3InWav(path, kbps, channels, rate, frames, fixtures::tone(440, rate)));
        else
            QVERIFY(fixtures::writeSound(path, format, channels, rate, frames, fixtures::tone(440, rate)));
        if (cut) {
            QFile f(QString::fromLocal8Bit(path));
            QVERIFY(f.resize(f.size() / 2));
        }
        const std::vector<float> expected = fixtures::decodedStereo(path);
        QVERIFY(!expected.empty());

        // Through the helper, as the program hears it.
        QString error;
        const std::vector<float> got = decodeThroughHelper(path, &error);
        QVERIFY2(!got.empty(), qPrintable(error));
        QCOMPARE(got.size(), expected.size());
        QVERIFY(got == expected);
        const auto played = std::int64_t(got.size() / 2);
        if (cut)
            QVERIFY2(played > frames / 4 && played < frames * 3 / 4, qPrintable(QString::number(played)));
        else // the whole sound, give or take the codec's delay and last frame
            QVERIFY2(std::abs(played - frames) < 3 * 1152, qPrintable(QString::number(played)));
    }

    void fileChecks()
    {
        QString error;
        QVERIFY(!openSoundFile(folder(), &error).isOpen());
        QCOMPARE(error, QStringLiteral("not a regular file"));
        QVERIFY(!openSoundFile(file("missing.wav"), &error).isOpen());
#ifndef _WIN32
        // Windows' pipes and devices: tst_windows.
        const QByteArray fifo = file("fifo.wav");
        QVERIFY(::mkfifo(fifo.constData(), 0600) == 0);
        QVERIFY(!openSoundFile(fifo, &error).isOpen()); // refused at once, not hung
#endif
    }

    // Every flavour, rate and channel count reaches the device sample for sample.
    void playsEveryFlavour_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("rate");
        QTest::addColumn<float>("tolerance");
        const int wav = SF_FORMAT_WAV;
        QTest::newRow("u8 mono 44.1k") << (wav | SF_FORMAT_PCM_U8) << 1 << 44100 << 1e-5f;
        QTest::newRow("16 stereo 44.1k") << (wav | SF_FORMAT_PCM_16) << 2 << 44100 << 1e-5f;
        QTest::newRow("16 mono 48k") << (wav | SF_FORMAT_PCM_16) << 1 << 48000 << 1e-6f;
        QTest::newRow("24 stereo 96k") << (wav | SF_FORMAT_PCM_24) << 2 << 96000 << 1e-5f;
        QTest::newRow("32 stereo 48k") << (wav | SF_FORMAT_PCM_32) << 2 << 48000 << 1e-6f;
        QTest::newRow("float stereo 8k") << (wav | SF_FORMAT_FLOAT) << 2 << 8000 << 1e-5f;
        QTest::newRow("double mono 44.1k") << (wav | SF_FORMAT_DOUBLE) << 1 << 44100 << 1e-5f;
        QTest::newRow("mu-law mono 8k") << (wav | SF_FORMAT_ULAW) << 1 << 8000 << 1e-5f;
        QTest::newRow("a-law mono 8k") << (wav | SF_FORMAT_ALAW) << 1 << 8000 << 1e-5f;
        QTest::newRow("ima adpcm stereo 44.1k") << (wav | SF_FORMAT_IMA_ADPCM) << 2 << 44100 << 1e-5f;
        QTest::newRow("ms adpcm mono 22.05k") << (wav | SF_FORMAT_MS_ADPCM) << 1 << 22050 << 1e-5f;
        QTest::newRow("gsm 6.10 mono 8k") << (wav | SF_FORMAT_GSM610) << 1 << 8000 << 1e-5f;
        QTest::newRow("extensible 6 channels 48k") << (SF_FORMAT_WAVEX | SF_FORMAT_PCM_16) << 6 << 48000 << 1e-6f;
        QTest::newRow("rf64 16 stereo 44.1k") << (SF_FORMAT_RF64 | SF_FORMAT_PCM_16) << 2 << 44100 << 1e-5f;
        QTest::newRow("aiff 16 stereo 44.1k") << (SF_FORMAT_AIFF | SF_FORMAT_PCM_16) << 2 << 44100 << 1e-5f;
        QTest::newRow("flac 16 mono 44.1k") << (SF_FORMAT_FLAC | SF_FORMAT_PCM_16) << 1 << 44100 << 1e-5f;
        QTest::newRow("ogg vorbis stereo 44.1k") << (SF_FORMAT_OGG | SF_FORMAT_VORBIS) << 2 << 44100 << 1e-5f;
    }
    void playsEveryFlavour()
    {
        QFETCH(int, format);
        QFETCH(int, channels);
        QFETCH(int, rate);
        QFETCH(float, tolerance);
        const QByteArray path = file("flavour.snd");
        QVERIFY(fixtures::writeSound(path, format, channels, rate, rate / 5, fixtures::tone(440, rate)));
        const std::vector<float> expected = fixtures::expectedDeviceSamples(path, kDeviceRate);
        // The whole file, its end too (the converter holds back its last input).
        SF_INFO info {};
        SNDFILE* written = sf_open(path.constData(), SFM_READ, &info);
        QVERIFY(written);
        sf_close(written);
        QVERIFY2(std::abs(std::int64_t(expected.size() / 2) - info.frames * kDeviceRate / rate) <= 8,
                 qPrintable(QStringLiteral("%1 of %2").arg(expected.size() / 2).arg(info.frames * kDeviceRate / rate)));

        Reports reports;
        {
            SdlSoundService service(diskOptions(reports));
            QCOMPARE(service.play(path.constData(), SND_ASYNC), 1u);
            QVERIFY(reports.waitFor(1, PlayOutcome::Finished));
            QCOMPARE(reports.outcomesOf(1), (std::vector { PlayOutcome::Started, PlayOutcome::Finished }));
            QCOMPARE(service.deviceRate(), kDeviceRate);
            service.closeDevice();
        }
        compareSound(fixtures::readRaw(m_raw), expected, tolerance);
    }

    // Any rate libsndfile opens, from 1 Hz up to the fastest the rate converter takes, and
    // any number of channels libsndfile takes, plays through the helper: sound from start to
    // end, for as long as the file lasts, without a gap.
    void playsAnyRateAndChannelCount_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<double>("seconds");
        QTest::newRow("1 Hz, the slowest") << 1 << 1 << 2.0;
        QTest::newRow("500 Hz") << 500 << 1 << 0.5;
        QTest::newRow("1,000,000 Hz") << 1'000'000 << 1 << 0.25;
        QTest::newRow("4,190,000 Hz, the fastest") << 4'190'000 << 2 << 0.25;
        QTest::newRow("65 channels") << 48000 << 65 << 0.25;
        QTest::newRow("1,024 channels, the most") << 8000 << 1024 << 0.25;
    }
    void playsAnyRateAndChannelCount()
    {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(double, seconds);
        const QByteArray path = file("rate.wav");
        const auto frames = static_cast<std::int64_t>(std::lround(rate * seconds));
        // The same tone in every channel, well below half the rate; its peaks at 0.5 on every side.
        const double hz = std::min(440.0, rate / 8.0);
        QVERIFY(fixtures::writeSound(
            path, SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, channels, rate, frames,
            [&](std::int64_t i, int) { return 0.5f * float(std::cos(2 * M_PI * hz * double(i) / rate)); }));
        Reports reports;
        {
            SdlSoundService service(diskOptions(reports));
            service.play(path.constData(), SND_ASYNC);
            QVERIFY(reports.waitFor(1, PlayOutcome::Finished, 20s));
            const std::vector<PlayReport> all = reports.all();
            QVERIFY2(reports.outcomesOf(1) == (std::vector { PlayOutcome::Started, PlayOutcome::Finished }),
                     qPrintable(all.back().detail));
            service.closeDevice();
        }
        const std::vector<float> got = fixtures::readRaw(m_raw);
        const std::vector<fixtures::Span> spans = fixtures::soundingSpans(got, kDeviceRate);
        QVERIFY2(!spans.empty(), "the device got only silence");
        QVERIFY2(spans.size() == 1, qPrintable(QStringLiteral("%1 stretches of sound").arg(spans.size())));
        const double heard = spans[0].end - spans[0].start;
        QVERIFY2(std::fabs(heard - seconds) < 0.015, qPrintable(QStringLiteral("%1 s heard").arg(heard)));
        float peak = 0;
        for (float sample : got)
            peak = std::max(peak, std::fabs(sample));
        QVERIFY2(peak > 0.45f && peak < 0.6f, qPrintable(QString::number(peak))); // the tone's, as converted
    }

    // Float files can hold anything: what the program takes from the decoder, and what
    // reaches the device after the rate conversion, is finite and within full scale.
    void samplesAreBounded_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<float>("decoded");
        QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN() << 0.0f;
        QTest::newRow("+inf") << std::numeric_limits<float>::infinity() << 0.0f;
        QTest::newRow("-inf") << -std::numeric_limits<float>::infinity() << 0.0f;
        QTest::newRow("far above full scale") << 3.0f << 1.0f;
        QTest::newRow("far below full scale") << -1e30f << -1.0f;
        QTest::newRow("full scale") << 1.0f << 1.0f;
        QTest::newRow("within") << -0.5f << -0.5f;
    }
    void samplesAreBounded()
    {
        QFETCH(float, value);
        QFETCH(float, decoded);
        const QByteArray path = file("wild.wav");
        const auto signal = [=](std::int64_t i, int) { return i >= 100 && i < 300 ? value : 0.25f; };
        QVERIFY(fixtures::writeSound(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 44100, 4410, signal));
        QString error;
        const std::vector<float> out = decodeThroughHelper(path, &error);
        QCOMPARE(out.size(), size_t(2 * 4410));
        for (std::int64_t i = 0; i < 4410; ++i) {
            const float want = i >= 100 && i < 300 ? decoded : 0.25f;
            QCOMPARE(out[size_t(2 * i)], want);
            QCOMPARE(out[size_t(2 * i + 1)], want);
        }

        Reports reports;
        {
            SdlSoundService service(diskOptions(reports));
            service.play(path.constData(), SND_ASYNC);
            QVERIFY(reports.waitFor(1, PlayOutcome::Finished));
            service.closeDevice();
        }
        const std::vector<float> got = fixtures::readRaw(m_raw);
        int sounding = 0;
        for (float s : got) {
            QVERIFY2(std::isfinite(s) && std::fabs(s) <= 1.0f, qPrintable(QString::number(s)));
            sounding += s > 0.2f;
        }
        QVERIFY(sounding > 2 * 4000); // the rest of the sound is there
    }

    // A 30 ms click on a device that was closed is heard to its end.
    void shortSoundWhole_data()
    {
        QTest::addColumn<bool>("deviceOpenAndIdle");
        QTest::newRow("device closed") << false;
        QTest::newRow("device open, idle") << true;
    }
    void shortSoundWhole()
    {
        QFETCH(bool, deviceOpenAndIdle);
        const QByteArray path = file("click.wav");
        // 1440 frames at 48000 Hz are the 30 ms. The sign changes with each frame and the size
        // stays at 0.7, so a sample that was lost or faded shows in the count below.
        QVERIFY(fixtures::writeSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, 1440,
                                     [](std::int64_t i, int) { return i % 2 ? -0.7f : 0.7f; }));
        const QByteArray quiet = file("quiet.wav");
        // At 0.1 it stays under the 0.5 used to find the click in the output, so both sounds can
        // be in the same file without being confused.
        QVERIFY(fixtures::writeSound(quiet, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, 480,
                                     [](std::int64_t, int) { return 0.1f; }));
        Reports reports;
        SdlSoundService service(diskOptions(reports));
        // The click is request 1 on a closed device and request 2 after the quiet sound; id++
        // moves on once the first has been waited for.
        std::uint64_t id = 1;
        if (deviceOpenAndIdle) {
            service.play(quiet.constData(), SND_ASYNC);
            QVERIFY(reports.waitFor(id++, PlayOutcome::Finished));
            // Lets some time pass after the quiet sound, so that the click meets a device that is
            // open with nothing to play.
            QTest::qSleep(200);
        }
        service.play(path.constData(), SND_ASYNC);
        QVERIFY(reports.waitFor(id, PlayOutcome::Finished));
        service.closeDevice();
        const std::vector<float> got = fixtures::readRaw(m_raw);
        const std::int64_t start = fixtures::firstSoundingFrame(got, 0.5f);
        QVERIFY(start >= 0);
        int loud = 0;
        for (size_t i = static_cast<size_t>(start) * 2; i < got.size(); ++i)
            loud += std::fabs(got[i]) > 0.69f;
        // 1440 frames on two channels make 2880 loud samples. The limit of 0.69 leaves room for
        // 16-bit rounding, but not for a fade at either end.
        QCOMPARE(loud, 1440 * 2);
    }

    // Quiet for a while, the device is let go; the next play opens it again.
    void deviceClosesWhenIdle()
    {
        const QByteArray path = file("blip.wav");
        QVERIFY(fixtures::writeTone(path, 480));
        Reports reports;
        SdlSoundService::Options options = diskOptions(reports);
        options.idleClose = 300ms;
        SdlSoundService service(options);
        service.play(path.constData(), SND_ASYNC);
        QVERIFY(reports.waitFor(1, PlayOutcome::Finished));
        QCOMPARE(service.deviceRate(), kDeviceRate);
        QTRY_COMPARE_WITH_TIMEOUT(service.deviceRate(), 0, 3000);
        service.play(path.constData(), SND_ASYNC);
        QVERIFY(reports.waitFor(2, PlayOutcome::Finished));
    }

    // A sound longer than the idle time plays to its end: the device is idle only once
    // nothing plays.
    void longSoundOutlastsIdleClose()
    {
        const QByteArray path = file("long.wav");
        QVERIFY(fixtures::writeTone(path, 48000));
        Reports reports;
        SdlSoundService::Options options = diskOptions(reports);
        options.idleClose = 200ms;
        {
            SdlSoundService service(options);
            service.play(path.constData(), SND_ASYNC);
            QVERIFY(reports.waitFor(1, PlayOutcome::Finished));
            QCOMPARE(reports.outcomesOf(1), (std::vector { PlayOutcome::Started, PlayOutcome::Finished }));
            service.closeDevice();
        }
        const std::vector<fixtures::Span> spans = fixtures::soundingSpans(fixtures::readRaw(m_raw), kDeviceRate);
        QCOMPARE(spans.size(), size_t(1));
        QVERIFY2(std::fabs(spans[0].end - spans[0].start - 1.0) < 0.01,
                 qPrintable(QString::number(spans[0].end - spans[0].start)));
    }

    // The second sound follows the first after a short fade, with nothing lost of it and no
    // silence between, however long its file takes to open (the first plays on meanwhile);
    // a sound asked for in between is never heard, even when its file opens first.
    void newPlayReplacesWithFade_data()
    {
        QTest::addColumn<QByteArrayList>("plays"); // after the first; the last one is the second sound
        QTest::addColumn<QByteArrayList>("opened"); // stuck opens let through in this order, 50 ms apart
        QTest::newRow("opens at once") << QByteArrayList { "second.wav" } << QByteArrayList {};
        QTest::newRow("opens late") << QByteArrayList { "stuck/second.wav" } << QByteArrayList { "second.wav" };
        QTest::newRow("one in between opens first") << QByteArrayList { "stuck/between.wav", "stuck/second.wav" }
                                                    << QByteArrayList { "between.wav", "second.wav" };
        QTest::newRow("one in between opens last") << QByteArrayList { "stuck/between.wav", "stuck/second.wav" }
                                                   << QByteArrayList { "second.wav", "between.wav" };
    }
    void newPlayReplacesWithFade()
    {
        QFETCH(QByteArrayList, plays);
        QFETCH(QByteArrayList, opened);
        const QByteArray first = file("long.wav");
        QVERIFY(fixtures::writeSound(first, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, 48000 * 3,
                                     [](std::int64_t, int) { return 0.8f; }));
        std::vector<QByteArray> paths;
        for (const QByteArray& name : plays) {
            paths.push_back(inFolder(name));
            // The levels serve as labels in the output: 0.8 is the first sound, -0.4 the last one
            // asked for, 0.123 one in between. Only the last is negative, so the first sample
            // below zero marks its start.
            const float level = paths.size() == size_t(plays.size()) ? -0.4f : 0.123f;
            QVERIFY(fixtures::writeSound(paths.back(), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, 4800,
                                         [level](std::int64_t, int) { return level; }));
        }
        DeadShare share;
        Reports reports;
        SdlSoundService::Options options = diskOptions(reports); // with the fade that ships
        options.openFile = share.opener();
        SdlSoundService service(options);
        const auto letGo = qScopeGuard([&] { share.release(); }); // before the service ends, on a failure
        service.play(first.constData(), SND_ASYNC);
        QVERIFY(reports.waitFor(1, PlayOutcome::Started));
        // Lets the first sound run at full level for a while before it is replaced.
        QTest::qSleep(150);
        int held = 0;
        for (size_t i = 0; i < paths.size(); ++i) {
            service.play(paths[i].constData(), SND_ASYNC);
            // Waits until this open is stuck before the next play is made, so the opens arrive in
            // the order of the requests. held counts just the stuck ones, as DeadShare does.
            if (plays[qsizetype(i)].startsWith("stuck/"))
                QVERIFY(share.waitForOpens(++held));
        }
        for (const QByteArray& name : opened) {
            QTest::qSleep(50);
            share.letThrough(name);
        }
        // The first sound is request 1 and the paths follow from 2 on, so with two paths the last
        // request is 3.
        const std::uint64_t second = paths.size() + 1;
        QVERIFY(reports.waitFor(second, PlayOutcome::Finished));
        QVERIFY(service.waitIdle(5s));
        QCOMPARE(reports.outcomesOf(1), (std::vector { PlayOutcome::Started, PlayOutcome::Replaced }));
        // Those in between must have Replaced as their only report. A Started would mean that one
        // of them was heard.
        for (std::uint64_t i = 2; i < second; ++i)
            QCOMPARE(reports.outcomesOf(i), std::vector { PlayOutcome::Replaced });
        checkReportOrder(reports.all(), second);
        service.closeDevice();

        const std::vector<float> got = fixtures::readRaw(m_raw);
        // One channel is enough, because the test files have the same value in both.
        std::vector<float> left;
        for (size_t i = 0; i < got.size(); i += 2)
            left.push_back(got[i]);
        // Files in float at the device's rate arrive unchanged, so 0.8f can be searched for
        // exactly. If it is not found the index is the size of left, and the check below fails.
        const auto firstLoud = std::find(left.begin(), left.end(), 0.8f) - left.begin();
        const auto secondStart = std::find_if(left.begin(), left.end(), [](float s) { return s < 0; }) - left.begin();
        QVERIFY(firstLoud < secondStart);
        // Find where the first sound stopped being at full level: the fade runs from there.
        auto fadeStart = secondStart;
        // Walks back from the second sound to the last sample that is still exactly 0.8;
        // everything in between belongs to the fade.
        while (fadeStart > firstLoud && left[size_t(fadeStart - 1)] != 0.8f)
            --fadeStart;
        const int fadeFrames = 48000 * 5 / 1000; // 5 ms
        // 48000 * 5 / 1000 gives 240 frames, and one less is accepted. A gap of silence between
        // the sounds would lengthen the stretch and fail here.
        QVERIFY2(secondStart - fadeStart <= fadeFrames && secondStart - fadeStart >= fadeFrames - 1,
                 qPrintable(QString::number(secondStart - fadeStart)));
        for (auto i = fadeStart; i < secondStart; ++i) {
            QVERIFY(left[size_t(i)] <= left[size_t(i > 0 ? i - 1 : 0)]); // only falls
            // The fade must be even: one step is at most 0.8 / 240, about 0.0033, plus a little
            // for rounding. The last frame is compared with silence, so the fade may not break off
            // at an audible level.
            QVERIFY(left[size_t(i)] - (i + 1 < secondStart ? left[size_t(i + 1)] : 0.0f) <= 0.8f / fadeFrames + 1e-4f);
        }
        // The whole second sound follows, at once.
        for (int i = 0; i < 4800; ++i)
            QVERIFY2(left[size_t(secondStart + i)] == -0.4f, qPrintable(QString::number(i)));
        // The second sound is 4800 frames long, and the frame after it is silent: its last part is
        // not repeated.
        QCOMPARE(left[size_t(secondStart + 4800)], 0.0f);
        QCOMPARE(std::count(left.begin(), left.end(), 0.123f), 0); // nothing of one asked for in between
    }

    // What plays goes on while a newer request's file is being opened, until the file turns
    // out to be no sound, or until the wait is over: then it fades into silence, and the new
    // sound starts when its file is open. The wait runs from the first of a burst of plays
    // whose files are all slow to open.
    void lateOpenEndsTheOldSound_data()
    {
        QTest::addColumn<int>("waitMs"); // 0: the wait that ships
        QTest::addColumn<bool>("opens");
        QTest::addColumn<int>("burst"); // more plays of slow files, 100 ms apart
        QTest::newRow("the new file cannot be played") << 10000 << false << 0;
        QTest::newRow("the new file opens after the wait") << 200 << true << 0;
        QTest::newRow("a burst of slow files: the wait runs from the first") << 0 << true << 10;
    }
    void lateOpenEndsTheOldSound()
    {
        QFETCH(int, waitMs);
        QFETCH(bool, opens);
        QFETCH(int, burst);
        const QByteArray tone = file("playing.wav");
        const QByteArray late = inFolder("stuck/late.wav");
        QVERIFY(fixtures::writeTone(tone, 48000 * 3));
        QVERIFY(fixtures::writeTone(late, 2400, 660));
        DeadShare share;
        Reports reports;
        SdlSoundService::Options options = diskOptions(reports);
        if (waitMs)
            options.replaceWait = std::chrono::milliseconds(waitMs);
        options.openFile = share.opener();
        SdlSoundService service(options);
        const auto letGo = qScopeGuard([&] { share.release(); }); // before the service ends, on a failure
        service.play(tone.constData(), SND_ASYNC);
        QVERIFY(reports.waitFor(1, PlayOutcome::Started));
        service.play(late.constData(), SND_ASYNC);
        QVERIFY(share.waitForOpens(1));
        for (int i = 1; i <= burst; ++i) {
            QTest::qSleep(100);
            service.play(late.constData(), SND_ASYNC);
            // Taken up, ending the one before it; it waits on the first open, still stuck.
            QVERIFY(reports.waitFor(1 + std::uint64_t(i), PlayOutcome::Replaced));
        }
        QCOMPARE(share.opens(), 1);
        const std::uint64_t last = 2 + std::uint64_t(burst);
        std::chrono::steady_clock::time_point answered;
        if (opens) {
            QVERIFY(reports.waitFor(1, PlayOutcome::Replaced)); // while the open is still stuck
            answered = std::chrono::steady_clock::now();
            share.letThrough("late.wav");
            QVERIFY(reports.waitFor(last, PlayOutcome::Finished));
            QCOMPARE(reports.outcomesOf(last), (std::vector { PlayOutcome::Started, PlayOutcome::Finished }));
        } else {
            QTest::qSleep(100);
            answered = std::chrono::steady_clock::now();
            share.release();
            QVERIFY(reports.waitFor(last, PlayOutcome::NotPlayable));
            QVERIFY(reports.waitFor(1, PlayOutcome::Replaced));
        }
        QVERIFY(service.waitIdle(5s));
        const std::vector<PlayReport> all = reports.all();
        checkReportOrder(all, last);
        const auto oldEnd = std::find_if(all.begin(), all.end(), [](const PlayReport& r) {
            return r.request.id == 1 && r.outcome == PlayOutcome::Replaced;
        });
        const auto firstNew
            = std::find_if(all.begin(), all.end(), [](const PlayReport& r) { return r.request.id == 2; });
        const auto lastNew
            = std::find_if(all.begin(), all.end(), [&](const PlayReport& r) { return r.request.id == last; });
        QVERIFY(oldEnd != all.end() && firstNew != all.end() && lastNew != all.end());
        if (opens)
            QVERIFY2(oldEnd->when - firstNew->request.requested >= options.replaceWait,
                     "the old sound ended before the wait was over");
        else
            QVERIFY2(oldEnd->when >= answered, "the old sound ended before the new file had failed");
        if (burst)
            QVERIFY2(oldEnd->when < lastNew->request.requested, "each play of the burst began the wait again");
    }

    void burstEndsWithLastPlaying()
    {
        const QByteArray a = file("a.wav");
        const QByteArray b = file("b.wav");
        QVERIFY(fixtures::writeSound(a, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 44100, fixtures::tone(300, 44100)));
        QVERIFY(fixtures::writeTone(b, 2400, 600));
        Reports reports;
        SdlSoundService service(diskOptions(reports));
        constexpr int kPlays = 300;
        for (int i = 1; i <= kPlays; ++i) {
            service.play((i == kPlays ? b : a).constData(), SND_ASYNC);
            if (i % 50 == 0)
                QTest::qSleep(3);
        }
        QVERIFY(reports.waitFor(kPlays, PlayOutcome::Finished));
        QVERIFY(service.waitIdle(5s));
        // Every request came to an end, and only the last one played to its end.
        for (int i = 1; i < kPlays; ++i) {
            const auto outcomes = reports.outcomesOf(std::uint64_t(i));
            QVERIFY2(!outcomes.empty() && outcomes.back() == PlayOutcome::Replaced, qPrintable(QString::number(i)));
        }
    }

    void unplayablePathsStopTheSound_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("folder (nothing selected)") << QByteArray("") << QByteArray();
        QTest::newRow("missing file") << QByteArray("gone.wav") << QByteArray();
        QTest::newRow("not a sound") << QByteArray("notes.txt") << QByteArray("hello there, this is text");
        QTest::newRow("corrupt wav") << QByteArray("bad.wav")
                                     << QByteArray("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\0\0", 24);
    }
    void unplayablePathsStopTheSound()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, content);
        const QByteArray path = composePlayPath(folder(), name);
        if (!content.isEmpty()) {
            QFile f(QString::fromLocal8Bit(path));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        const QByteArray tone = file("playing.wav");
        QVERIFY(fixtures::writeTone(tone, 48000 * 3));
        Reports reports;
        SdlSoundService service(diskOptions(reports));
        service.play(tone.constData(), SND_ASYNC);
        QVERIFY(reports.waitFor(1, PlayOutcome::Started));
        QCOMPARE(service.play(path.constData(), SND_ASYNC), 1u);
        QVERIFY(reports.waitFor(2, PlayOutcome::NotPlayable));
        QVERIFY(reports.waitFor(1, PlayOutcome::Replaced, 2s));
        QVERIFY(service.waitIdle(2s));
    }

    // No output at all: play says so, the program goes on, and a later play tries again.
    void noDeviceThenDevice()
    {
        qputenv("SDL_AUDIODRIVER", "no-such-driver");
        const QByteArray path = file("tone.wav");
        QVERIFY(fixtures::writeTone(path, 2400));
        Reports reports;
        SdlSoundService service(diskOptions(reports));
        service.play(path.constData(), SND_ASYNC);
        QVERIFY(reports.waitFor(1, PlayOutcome::NoDevice));
        QCOMPARE(service.play(path.constData(), SND_ASYNC), 0u);
        QVERIFY(reports.waitFor(2, PlayOutcome::NoDevice));

        qputenv("SDL_AUDIODRIVER", "disk");
        service.play(path.constData(), SND_ASYNC);
        QVERIFY(reports.waitFor(3, PlayOutcome::Finished));
        QCOMPARE(service.play(path.constData(), SND_ASYNC), 1u);
        QVERIFY(reports.waitFor(4, PlayOutcome::Finished));
    }

    // A file system that never answers an open (a hard-mounted share whose server went away)
    // holds nothing: what played stops, a later play of a file elsewhere is heard, and the
    // service ends at once with an open still stuck and a play of that file waiting on it.
    void deadShareHoldsNothing()
    {
        DeadShare share;
        Reports reports;
        SdlSoundService::Options options = diskOptions(reports);
        options.openFile = share.opener();
        auto service = std::make_unique<SdlSoundService>(options);
        const auto letGo = qScopeGuard([&] { share.release(); }); // before the service ends, on a failure
        const QByteArray near = file("near.wav");
        QVERIFY(fixtures::writeTone(near, 48000));
        const QByteArray far = childPath(childPath(folder(), "stuck"), "far.wav");
        service->play(near.constData(), SND_ASYNC);
        QVERIFY(reports.waitFor(1, PlayOutcome::Started));
        service->play(far.constData(), SND_ASYNC);
        QVERIFY(share.waitForOpens(1));
        QVERIFY(reports.waitFor(1, PlayOutcome::Replaced));
        service->play(near.constData(), SND_ASYNC);
        QVERIFY(reports.waitFor(3, PlayOutcome::Finished));
        QCOMPARE(reports.outcomesOf(2), std::vector { PlayOutcome::Replaced });
        QCOMPARE(reports.outcomesOf(3), (std::vector { PlayOutcome::Started, PlayOutcome::Finished }));
        service->play(far.constData(), SND_ASYNC);
        // Played again, the file is not opened again: the play waits on the open still stuck.
        QVERIFY(!service->waitIdle(200ms));
        QVERIFY2(endsWithin(std::move(service), 5s, &share), "the service did not end with an open stuck");
        QCOMPARE(reports.outcomesOf(4), std::vector { PlayOutcome::Stopped });
        QCOMPARE(share.opens(), 1);
        checkReportOrder(reports.all(), 4);
    }

    // Each row is a sequence of play requests and other steps; every request must come to
    // exactly one end, and each request's reports must be one of those allowed.
    //   play long|short|bad|stuck   a 3 s tone, a 0.1 s tone, a file that is no sound, an
    //                               open that never answers
    //   started N, final N          wait until request N has started or ended
    //   close, stop                 close the device; end the service (it always ends last)
    // Only the steps that wait order anything: between two others, the worker may have picked
    // up, opened, started or even played to its end (a short one) the request before, so each
    // row allows every sequence that can follow.
    void everyRequestEndsOnce_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("expected"); // per request: allowed report sequences, '|' between
        QTest::newRow("plays to its end")
            << QStringList { "play short", "final 1" } << QStringList { "Started Finished" };
        QTest::newRow("replaced while it plays") << QStringList { "play long", "started 1", "play short", "final 2" }
                                                 << QStringList { "Started Replaced", "Started Finished" };
        QTest::newRow("a newer one that is no sound")
            << QStringList { "play long", "started 1", "play bad", "final 2", "final 1" }
            << QStringList { "Started Replaced", "NotPlayable" };
        QTest::newRow("a burst") << QStringList { "play short", "play short", "play short", "play short", "final 4" }
                                 << QStringList { "Replaced|Started Replaced|Started Finished",
                                                  "Replaced|Started Replaced|Started Finished",
                                                  "Replaced|Started Replaced|Started Finished", "Started Finished" };
        // The close may find the first still opening, replaced, or playing (started or not)
        // while the second opens.
        QTest::newRow("device closed right after two plays")
            << QStringList { "play long", "play long", "close" }
            << QStringList { "Replaced|Started Replaced|Stopped|Started Stopped", "Stopped|Started Stopped" };
        QTest::newRow("device closed while it plays")
            << QStringList { "play long", "started 1", "close" } << QStringList { "Started Stopped" };
        QTest::newRow("played again after a close")
            << QStringList { "play long", "started 1", "close", "play short", "final 2" }
            << QStringList { "Started Stopped", "Started Finished" };
        QTest::newRow("pending at stop") << QStringList { "play long", "started 1", "play short", "play short", "stop" }
                                         << QStringList {
                                                "Started Replaced|Started Stopped",
                                                "Replaced|Started Replaced|Stopped|Started Stopped|Started Finished",
                                                "Stopped|Started Stopped|Started Finished"
                                            };
        QTest::newRow("an open that never answers, then another")
            << QStringList { "play stuck", "play short", "final 2" } << QStringList { "Replaced", "Started Finished" };
        QTest::newRow("device closed while a newer one opens")
            << QStringList { "play long", "started 1", "play stuck", "close" }
            << QStringList { "Started Stopped", "Stopped" };
        QTest::newRow("stop while an open never answers")
            << QStringList { "play long", "started 1", "play stuck", "stop" }
            << QStringList { "Started Replaced|Started Stopped", "Stopped" };
    }
    void everyRequestEndsOnce()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, expected);
        const QByteArray longSound = file("seq-long.wav");
        const QByteArray shortSound = file("seq-short.wav");
        const QByteArray bad = file("seq-bad.wav");
        const QByteArray stuck = childPath(childPath(folder(), "stuck"), "x.wav");
        QVERIFY(fixtures::writeTone(longSound, 48000 * 3));
        QVERIFY(fixtures::writeTone(shortSound, 4800, 660));
        {
            QFile f(QString::fromLocal8Bit(bad));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("this is no sound");
        }
        DeadShare share;
        Reports reports;
        SdlSoundService::Options options = diskOptions(reports);
        options.openFile = share.opener();
        auto service = std::make_unique<SdlSoundService>(options);
        const auto letGo = qScopeGuard([&] { share.release(); }); // before the service ends, on a failure
        std::uint64_t requests = 0;
        bool ended = false;
        for (const QString& step : steps) {
            const QStringList words = step.split(u' ');
            if (words[0] == QStringLiteral("play")) {
                const QByteArray& path = words[1] == QStringLiteral("long") ? longSound
                    : words[1] == QStringLiteral("short")                   ? shortSound
                    : words[1] == QStringLiteral("bad")                     ? bad
                                                                            : stuck;
                service->play(path.constData(), SND_ASYNC);
                ++requests;
                if (words[1] == QStringLiteral("stuck"))
                    QVERIFY(share.waitForOpens(1));
            } else if (words[0] == QStringLiteral("started")) {
                QVERIFY(reports.waitFor(words[1].toULongLong(), PlayOutcome::Started));
            } else if (words[0] == QStringLiteral("final")) {
                const std::uint64_t id = words[1].toULongLong();
                const auto hasEnded = [&] {
                    const std::vector<PlayOutcome> outcomes = reports.outcomesOf(id);
                    return std::any_of(outcomes.begin(), outcomes.end(), isFinal);
                };
                const auto deadline = std::chrono::steady_clock::now() + 10s;
                while (!hasEnded() && std::chrono::steady_clock::now() < deadline)
                    QTest::qSleep(5);
                QVERIFY2(hasEnded(), qPrintable(step));
            } else if (words[0] == QStringLiteral("close")) {
                service->closeDevice();
            } else {
                QVERIFY(words[0] == QStringLiteral("stop"));
                QVERIFY2(endsWithin(std::move(service), 5s, &share), "the service did not end");
                ended = true;
            }
        }
        if (!ended)
            QVERIFY2(endsWithin(std::move(service), 5s, &share), "the service did not end");

        const std::vector<PlayReport> all = reports.all();
        QStringList got;
        for (const PlayReport& r : all)
            got << QStringLiteral("%1:%2").arg(r.request.id).arg(outcomeName(r.outcome));
        QCOMPARE(requests, std::uint64_t(expected.size()));
        for (std::uint64_t i = 1; i <= requests; ++i) {
            QStringList mine;
            for (PlayOutcome o : reports.outcomesOf(i))
                mine << outcomeName(o);
            QStringList allowed;
            for (const QString& a : expected[int(i - 1)].split(u'|'))
                allowed << a.trimmed();
            QVERIFY2(
                allowed.contains(mine.join(u' ')),
                qPrintable(QStringLiteral("request %1: %2 (all: %3)").arg(i).arg(mine.join(u' '), got.join(u' '))));
        }
        checkReportOrder(all, requests);
    }

    void rejectsSynchronousAndNull()
    {
        Reports reports;
        SdlSoundService service(diskOptions(reports));
        // A null path and a call without SND_ASYNC are turned away at the door: they return 0,
        // leave nothing to wait for and give no report, unlike a path that fails later and is
        // reported as NotPlayable.
        QCOMPARE(service.play(nullptr, SND_ASYNC), 0u);
        QCOMPARE(service.play("/x.wav", 0), 0u);
        QVERIFY(service.waitIdle(1s));
        QVERIFY(reports.all().empty());
    }
};

// Starts Qt without its GUI part, so the tests run on a machine without a display.
QTEST_GUILESS_MAIN(TestPlayback)
#include "tst_playback.moc"
