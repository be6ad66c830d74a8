// SPDX-License-Identifier: MIT

// The real sound service through a real sound server: a private PulseAudio with a null
// sink, whose monitor is recorded with parec while two sounds are played; each sound on a
// stream of its own; the server gone away while a sound plays; and the server stopped, which
// must not keep the program alive.
#include "builtdecoder.h"
#include "childoutput.h"
#include "core/playback/sdlsoundservice.h"
#include "privatepulse.h"
#include "soundfixtures.h"
#include "ui/app/environment.h"
#include "ui/app/mainform.h"
#include "ui/lists/filelistbox.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

using namespace ambrel;
using namespace std::chrono_literals;
using fixtures::Span;

namespace {

// The server's playback streams (sink inputs), by index.
QStringList serverStreams()
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"),
                { QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs") });
    if (!pactl.waitForFinished(10000) || pactl.exitCode() != 0)
        return { QStringLiteral("pactl failed") };
    QStringList out;
    for (const QByteArray& line : pactl.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty())
            out << QString::fromUtf8(line.split('\t').value(0));
    return out;
}

} // namespace

class TestSoundEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void playsThroughTheServerInTime()
    {
        PrivatePulse pulse;
        QString why;
        QVERIFY2(pulse.startAsOutput(&why), qPrintable(why));

        QTemporaryDir dir;
        const QByteArray marker = QFile::encodeName(dir.filePath(QStringLiteral("marker.wav")));
        const QByteArray tone = QFile::encodeName(dir.filePath(QStringLiteral("tone.wav")));
        QVERIFY(fixtures::writeSound(marker, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 4410,
                                     fixtures::tone(1000, 44100, 0.5f)));
        QVERIFY(fixtures::writeSound(tone, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 48000, 19200, [](std::int64_t i, int) {
            return 0.5f * float(std::sin(2 * M_PI * 440 * i / 48000.0));
        }));

        const QString recording = dir.filePath(QStringLiteral("rec.raw"));
        QProcess parec;
        QVERIFY2(pulse.record(parec, recording, &why), qPrintable(why));

        std::vector<PlayReport> reports;
        std::mutex mutex;
        SdlSoundService::Options options;
        options.onReport = [&](const PlayReport& r) {
            std::lock_guard lock(mutex);
            reports.push_back(r);
        };
        const auto hasFinished = [&](std::uint64_t id) {
            std::lock_guard lock(mutex);
            return std::any_of(reports.begin(), reports.end(), [&](const PlayReport& r) {
                return r.request.id == id && r.outcome == PlayOutcome::Finished;
            });
        };
        QElapsedTimer between;
        {
            SdlSoundService service(withBuiltDecoder(options));
            QCOMPARE(service.play(marker.constData(), SND_ASYNC), 1u);
            between.start();
            // The tone is asked for once the marker has ended, and no sooner than 0.7 s after it.
            QTRY_VERIFY_WITH_TIMEOUT(hasFinished(1), 10000);
            QThread::msleep(static_cast<unsigned long>(std::max<qint64>(0, 700 - between.elapsed())));
            const qint64 gapMs = between.elapsed();
            QCOMPARE(service.play(tone.constData(), SND_ASYNC), 1u);
            QVERIFY(service.waitIdle(std::chrono::seconds(10)));
            // The service has handed the server every frame; the recording has them all once
            // the sink's silence after the tone comes in.
            const QByteArray recorded = QFile::encodeName(recording);
            const auto toneRecorded = [&] {
                const std::vector<float> rec = fixtures::readRaw(recorded);
                const std::vector<Span> spans = fixtures::soundingSpans(rec, 48000);
                return spans.size() >= 2 && double(rec.size() / 2) / 48000 >= spans.back().end + 0.1;
            };
            QTRY_VERIFY_WITH_TIMEOUT(toneRecorded(), 10000);
            parec.terminate();
            QVERIFY(parec.waitForFinished(5000));

            const std::vector<float> rec = fixtures::readRaw(recorded);
            const std::vector<Span> spans = fixtures::soundingSpans(rec, 48000);
            for (const Span& s : spans)
                qInfo("sound from %.3f s to %.3f s, %d zero crossings", s.start, s.end, s.zeroCrossings);
            QCOMPARE(spans.size(), size_t(2));
            // The marker: 100 ms; the tone: 400 ms of 440 Hz, starting as long after the
            // marker as the second play came after the first, within a second: ten times
            // what a play takes to be heard, the first one's opening of the device included
            // (how long it takes is bench_latency's to measure).
            QVERIFY2(std::fabs(spans[0].heard() - 0.1) < 0.01, qPrintable(QString::number(spans[0].heard())));
            QVERIFY2(std::fabs(spans[1].heard() - 0.4) < 0.01, qPrintable(QString::number(spans[1].heard())));
            const double onsetGap = spans[1].start - spans[0].start;
            QVERIFY2(std::fabs(onsetGap - gapMs / 1000.0) < 1.0,
                     qPrintable(QStringLiteral("onsets %1 s apart, plays %2 ms").arg(onsetGap).arg(gapMs)));
            QVERIFY2(std::abs(spans[1].zeroCrossings - 352) < 12, qPrintable(QString::number(spans[1].zeroCrossings)));
        }
        std::lock_guard lock(mutex);
        int finished = 0;
        for (const PlayReport& r : reports)
            finished += r.outcome == PlayOutcome::Finished;
        QCOMPARE(finished, 2);
    }

    // The stream as the server's mixers (pavucontrol, the desktop's sound settings) show it,
    // "Ambrel : Playback": the program's name, and what the stream is.
    void streamIsNamed()
    {
        PrivatePulse pulse;
        QString why;
        QVERIFY2(pulse.startAsOutput(&why), qPrintable(why));
        QTemporaryDir dir;
        const QByteArray tone = QFile::encodeName(dir.filePath(QStringLiteral("long.wav")));
        QVERIFY(fixtures::writeSound(tone, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 48000 * 20,
                                     fixtures::tone(300, 48000)));
        fixtures::Reports reports;
        SdlSoundService::Options options;
        options.onReport = reports.sink();
        SdlSoundService service(withBuiltDecoder(options));
        service.play(tone.constData(), SND_ASYNC);
        QVERIFY(reports.waitFor(1, PlayOutcome::Started));

        QProcess pactl;
        QProcessEnvironment env = pulse.clientEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        pactl.setProcessEnvironment(env);
        pactl.start(QStringLiteral("pactl"), { QStringLiteral("list"), QStringLiteral("sink-inputs") });
        QVERIFY2(pactl.waitForFinished(20000), qPrintable(pactl.errorString()));
        const QString listed = QString::fromUtf8(pactl.readAllStandardOutput());
        const auto property = [&](const QString& name) {
            QStringList values;
            const QRegularExpression line(QStringLiteral("^\\s*") + QRegularExpression::escape(name)
                                              + QStringLiteral(" = \"(.*)\"$"),
                                          QRegularExpression::MultilineOption);
            for (auto it = line.globalMatch(listed); it.hasNext();)
                values << it.next().captured(1);
            return values;
        };
        QCOMPARE(property(QStringLiteral("media.name")), QStringList { QStringLiteral("Playback") });
        QCOMPARE(property(QStringLiteral("application.name")), QStringList { QStringLiteral("Ambrel") });
    }

    // Each sound is handed to a stream of its own, so that it is not queued behind what the
    // stream before holds; the sound it replaces fades out on its own stream, which is closed
    // after the fade. Every request ends once, and no stream is left behind. Steps:
    //   play long|short     a 3 s tone, a 0.1 s tone
    //   started N, final N  wait until request N has started, has ended
    //   alone               wait until exactly one stream is open, not the one the last `alone` saw
    //   streams N           wait until exactly N streams are open
    //   close, stop         close the device; end the service
    void eachSoundOnAStreamOfItsOwn_data()
    {
        QTest::addColumn<int>("fadeMs"); // 0: the fade that ships
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("expected"); // per request
        QTest::newRow("replaced while it plays")
            << 0 << QStringList { "play long", "started 1", "alone",     "play short", "started 2",
                                  "alone",     "final 2",   "streams 1", "close",      "streams 0" }
            << QStringList { "Started Replaced", "Started Finished" };
        QTest::newRow("after an idle time")
            << 0
            << QStringList { "play short", "final 1", "alone", "play short", "final 2", "alone", "stop", "streams 0" }
            << QStringList { "Started Finished", "Started Finished" };
        QTest::newRow("replaced again while the one before fades")
            << 1000 << QStringList { "play long", "started 1", "play long", "started 2", "streams 2", "play short",
                                     "started 3", "alone",     "final 3",   "stop",      "streams 0" }
            << QStringList { "Started Replaced", "Started Replaced", "Started Finished" };
        QTest::newRow("the service ends while one fades")
            << 1000
            << QStringList { "play long", "started 1", "play long", "started 2", "streams 2", "stop", "streams 0" }
            << QStringList { "Started Replaced", "Started Stopped" };
        QTest::newRow("the device is closed while one fades, then plays again")
            << 1000 << QStringList { "play long", "started 1",  "play long", "started 2", "streams 2", "close",
                                     "streams 0", "play short", "final 3",   "streams 1", "stop",      "streams 0" }
            << QStringList { "Started Replaced", "Started Stopped", "Started Finished" };
        QStringList burst;
        QStringList ends;
        for (int i = 1; i <= 20; ++i) {
            burst << QStringLiteral("play long") << QStringLiteral("started %1").arg(i);
            ends << QStringLiteral("Started Replaced");
        }
        ends.back() = QStringLiteral("Started Stopped");
        QTest::newRow("twenty, each replaced once it has started")
            << 0 << (burst << QStringLiteral("alone") << QStringLiteral("stop") << QStringLiteral("streams 0")) << ends;
    }
    void eachSoundOnAStreamOfItsOwn()
    {
        QFETCH(int, fadeMs);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, expected);
        PrivatePulse pulse;
        QString why;
        QVERIFY2(pulse.startAsOutput(&why), qPrintable(why));
        QTemporaryDir dir;
        // Read as a listener would: an idle null sink with no one reading its monitor asks its
        // streams for data only every second or two.
        QProcess parec;
        QVERIFY2(pulse.record(parec, dir.filePath(QStringLiteral("rec.raw")), &why), qPrintable(why));
        const auto stopRecording = qScopeGuard([&] {
            parec.terminate();
            parec.waitForFinished(5000);
        });
        const QByteArray longSound = QFile::encodeName(dir.filePath(QStringLiteral("long.wav")));
        const QByteArray shortSound = QFile::encodeName(dir.filePath(QStringLiteral("short.wav")));
        QVERIFY(fixtures::writeTone(longSound, 48000 * 3));
        QVERIFY(fixtures::writeTone(shortSound, 4800, 660));
        fixtures::Reports reports;
        SdlSoundService::Options options;
        options.onReport = reports.sink();
        if (fadeMs)
            options.fade = std::chrono::milliseconds(fadeMs);
        auto service = std::make_unique<SdlSoundService>(withBuiltDecoder(options));
        std::uint64_t requests = 0;
        QString lastAlone;
        for (const QString& step : steps) {
            const QStringList words = step.split(u' ');
            const std::uint64_t n = words.value(1).toULongLong();
            if (words[0] == QStringLiteral("play")) {
                service->play((words[1] == QStringLiteral("long") ? longSound : shortSound).constData(), SND_ASYNC);
                ++requests;
            } else if (words[0] == QStringLiteral("started")) {
                QVERIFY2(reports.waitFor(n, PlayOutcome::Started), qPrintable(step));
            } else if (words[0] == QStringLiteral("final")) {
                const auto ended = [&] {
                    const QString names = reports.outcomeNames(n);
                    return !names.isEmpty() && !names.endsWith(QStringLiteral("Started"));
                };
                QTRY_VERIFY2_WITH_TIMEOUT(ended(), qPrintable(step), 10000);
            } else if (words[0] == QStringLiteral("alone")) {
                QStringList open;
                const auto alone = [&] {
                    open = serverStreams();
                    return open.size() == 1 && open.first() != lastAlone;
                };
                QTRY_VERIFY2_WITH_TIMEOUT(alone(),
                                          qPrintable(open.join(u' ') + QStringLiteral(", before: ") + lastAlone), 5000);
                lastAlone = open.first();
            } else if (words[0] == QStringLiteral("streams")) {
                QTRY_COMPARE_WITH_TIMEOUT(serverStreams().size(), int(n), 5000);
            } else if (words[0] == QStringLiteral("close")) {
                service->closeDevice();
            } else {
                QCOMPARE(words[0], QStringLiteral("stop"));
                service.reset();
            }
        }
        service.reset();
        QCOMPARE(requests, std::uint64_t(expected.size()));
        for (std::uint64_t i = 1; i <= requests; ++i)
            QCOMPARE(reports.outcomeNames(i), expected[int(i - 1)]);
    }

    // The sound that is replaced fades out on its stream while the new one starts on its own:
    // heard together, the level only falls from the old sound's to the new one's, by no more
    // at a time than the new sound's own onset (no click), and then only the new sound is
    // heard, whole.
    void replacedSoundFadesUnderTheNewOne()
    {
        PrivatePulse pulse;
        QString why;
        QVERIFY2(pulse.startAsOutput(&why), qPrintable(why));
        QTemporaryDir dir;
        const QByteArray old = QFile::encodeName(dir.filePath(QStringLiteral("old.wav")));
        const QByteArray next = QFile::encodeName(dir.filePath(QStringLiteral("new.wav")));
        constexpr std::int64_t kNewFrames = 9600;
        QVERIFY(fixtures::writeSound(old, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, 48000 * 3,
                                     [](std::int64_t, int) { return 0.5f; }));
        QVERIFY(fixtures::writeSound(next, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, kNewFrames,
                                     [](std::int64_t, int) { return -0.25f; }));
        const QString recording = dir.filePath(QStringLiteral("rec.raw"));
        QProcess parec;
        QVERIFY2(pulse.record(parec, recording, &why), qPrintable(why));
        fixtures::Reports reports;
        SdlSoundService::Options options;
        options.onReport = reports.sink();
        {
            SdlSoundService service(withBuiltDecoder(options));
            service.play(old.constData(), SND_ASYNC);
            QVERIFY(reports.waitFor(1, PlayOutcome::Started));
            QThread::msleep(200);
            service.play(next.constData(), SND_ASYNC);
            QVERIFY(reports.waitFor(2, PlayOutcome::Finished));
            QVERIFY(service.waitIdle(5s));
            QThread::msleep(200);
        }
        parec.terminate();
        QVERIFY(parec.waitForFinished(5000));
        QCOMPARE(reports.outcomeNames(1), QStringLiteral("Started Replaced"));
        QCOMPARE(reports.outcomeNames(2), QStringLiteral("Started Finished"));

        const std::vector<float> rec = fixtures::readRaw(QFile::encodeName(recording));
        std::vector<float> left;
        for (size_t i = 0; i < rec.size(); i += 2)
            left.push_back(rec[i]);
        const auto near = [](float s, float level) { return std::fabs(s - level) < 1e-3f; };
        const auto oldStart = std::find_if(left.begin(), left.end(), [&](float s) { return near(s, 0.5f); });
        const auto newEnd = std::find_if(left.rbegin(), left.rend(), [&](float s) { return near(s, -0.25f); }).base();
        QVERIFY2(oldStart < newEnd, "the two sounds were not heard, the old one first");
        // The new sound may begin on a frame where the old one also steps down its fade. A
        // loaded machine may starve a stream for a moment, which the server fills with silence:
        // each sample heard is compared with the last one heard before it.
        const float fadeStep = 0.5f / (48.0f * float(options.fade.count()));
        float last = *oldStart;
        for (auto i = oldStart + 1; i < newEnd; ++i) {
            if (*i == 0.0f)
                continue;
            QVERIFY2(*i <= last + 1e-4f && last - *i <= 0.25f + fadeStep + 1e-3f && *i >= -0.25f - 1e-3f,
                     qPrintable(QStringLiteral("%1 after %2, %3 frames after the old sound began")
                                    .arg(*i)
                                    .arg(last)
                                    .arg(i - oldStart)));
            last = *i;
        }
        // Of the new sound, all but what is heard together with the fade (the fade, and what
        // the old stream held when it began) is heard alone; and after it, silence.
        const auto alone = std::count_if(oldStart, newEnd, [&](float s) { return near(s, -0.25f); });
        QVERIFY2(alone >= kNewFrames - 2400 && alone <= kNewFrames, qPrintable(QString::number(alone)));
        QVERIFY(std::all_of(newEnd, left.end(), [](float s) { return std::fabs(s) < 1e-3f; }));
    }

    // The server goes away while a sound plays: that sound ends quietly, the next play finds
    // a new server.
    void serverRestart()
    {
        QTemporaryDir dir;
        const QByteArray tone = QFile::encodeName(dir.filePath(QStringLiteral("long.wav")));
        QVERIFY(fixtures::writeSound(tone, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 48000 * 5,
                                     fixtures::tone(300, 48000)));
        fixtures::Reports reports;
        SdlSoundService::Options options;
        options.onReport = reports.sink();
        SdlSoundService service(withBuiltDecoder(options));
        {
            PrivatePulse first;
            QString why;
            QVERIFY2(first.startAsOutput(&why), qPrintable(why));
            service.play(tone.constData(), SND_ASYNC);
            QVERIFY(reports.waitFor(1, PlayOutcome::Started));
        } // the server stops here
        QVERIFY(reports.waitFor(1, PlayOutcome::DeviceLost));
        QCOMPARE(reports.outcomesOf(1), (std::vector { PlayOutcome::Started, PlayOutcome::DeviceLost }));
        PrivatePulse second;
        QString why;
        QVERIFY2(second.startAsOutput(&why), qPrintable(why));
        service.play(tone.constData(), SND_ASYNC);
        QVERIFY(reports.waitFor(2, PlayOutcome::Started));
    }

    // The server stops answering while a sound plays (a process stopped, a hung server):
    // the program, in a child process, still plays at once from its window, and ends when
    // its window closes.
    void serverStuckHoldsNoProgram()
    {
        PrivatePulse pulse;
        QString why;
        QVERIFY2(pulse.start(&why), qPrintable(why));
        QTemporaryDir dir;
        QVERIFY(fixtures::writeSound(QFile::encodeName(dir.filePath(QStringLiteral("long.wav"))),
                                     SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 48000 * 20,
                                     fixtures::tone(300, 48000)));
        QProcess child;
        QProcessEnvironment env = pulse.clientEnvironment();
        env.insert(QStringLiteral("AMBREL_STUCK_FOLDER"), dir.path());
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("childPlaysAndCloses") });
        QVERIFY(child.waitForStarted());
        const auto stopChild = qScopeGuard([&] {
            pulse.resume();
            if (child.state() != QProcess::NotRunning) {
                child.kill();
                child.waitForFinished();
            }
        });
        QByteArray seen;
        QVERIFY2(waitForLine(child, "playing", &seen), seen.constData());
        pulse.pause();
        QThread::msleep(300); // the output's buffer runs full, and its thread waits on the server
        child.write("\n");
        QElapsedTimer ending;
        ending.start();
        QVERIFY2(waitForLine(child, "asked", &seen, 5s), seen.constData());
        QVERIFY2(waitForLine(child, "closed", &seen, 5s), seen.constData());
        qInfo("the window and the service were gone %lld ms after the close", static_cast<long long>(ending.elapsed()));
        verifyChildEnds(child, &seen, 5s, "the program did not end with its sound server stuck", ending);
    }
    void childPlaysAndCloses()
    {
        const QString folder = qEnvironmentVariable("AMBREL_STUCK_FOLDER");
        if (folder.isEmpty())
            QSKIP("run by serverStuckHoldsNoProgram");
        QVERIFY(QDir::setCurrent(folder));
        {
            fixtures::Reports reports;
            SdlSoundService::Options options;
            options.onReport = reports.sink();
            SdlSoundService sound(withBuiltDecoder(options));
            MainForm w(systemEnvironment(sound));
            w.show();
            const QModelIndexList hits = w.File1->model()->match(w.File1->model()->index(0, 0), Qt::DisplayRole,
                                                                 QStringLiteral("long.wav"), 1, Qt::MatchExactly);
            QVERIFY(!hits.isEmpty());
            w.File1->setCurrentIndex(hits.first());
            QCOMPARE(w.File1->FileName(), QByteArray("long.wav"));
            w.Command1->click();
            QVERIFY(reports.waitFor(1, PlayOutcome::Started));
            QThread::msleep(300);
            std::printf("playing\n");
            std::fflush(stdout);
            while (std::getchar() != '\n') { }
            w.Command1->click(); // returns at once, as the window goes on
            std::printf("asked\n");
            std::fflush(stdout);
            w.close();
        }
        std::printf("closed\n");
        std::fflush(stdout);
    }
};

QTEST_MAIN(TestSoundEndToEnd)
#include "tst_sound_e2e.moc"
