// SPDX-License-Identifier: MIT

// The real sound service through a real sound server: a private PulseAudio with a null
// sink, whose monitor is recorded with parec while two sounds are played; the server gone
// away while a sound plays; and the server stopped, which must not keep the program alive.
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

class TestSoundEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void playsThroughTheServerInTime()
    {
        PrivatePulse pulse;
        QString why;
        QVERIFY2(pulse.start(&why), qPrintable(why));
        qputenv("PULSE_SERVER", pulse.serverString());
        qputenv("SDL_AUDIODRIVER", "pulseaudio");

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
            QVERIFY2(std::fabs(spans[0].end - spans[0].start - 0.1) < 0.01,
                     qPrintable(QString::number(spans[0].end - spans[0].start)));
            QVERIFY2(std::fabs(spans[1].end - spans[1].start - 0.4) < 0.01,
                     qPrintable(QString::number(spans[1].end - spans[1].start)));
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
        qputenv("SDL_AUDIODRIVER", "pulseaudio");
        SdlSoundService service(withBuiltDecoder(options));
        {
            PrivatePulse first;
            QString why;
            QVERIFY2(first.start(&why), qPrintable(why));
            qputenv("PULSE_SERVER", first.serverString());
            service.play(tone.constData(), SND_ASYNC);
            QVERIFY(reports.waitFor(1, PlayOutcome::Started));
        } // the server stops here
        QVERIFY(reports.waitFor(1, PlayOutcome::DeviceLost));
        QCOMPARE(reports.outcomesOf(1), (std::vector { PlayOutcome::Started, PlayOutcome::DeviceLost }));
        PrivatePulse second;
        QString why;
        QVERIFY2(second.start(&why), qPrintable(why));
        qputenv("PULSE_SERVER", second.serverString());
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
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PULSE_SERVER"), QString::fromLocal8Bit(pulse.serverString()));
        env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("pulseaudio"));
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
        const bool exited = child.waitForFinished(5000);
        seen += child.readAll();
        QVERIFY2(exited, "the program did not end with its sound server stuck");
        qInfo("the program ended %lld ms after the close", static_cast<long long>(ending.elapsed()));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == 0, seen.constData());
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
