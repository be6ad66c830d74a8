// SPDX-License-Identifier: MIT

// The program as a native Wayland client: a private headless weston, a private PulseAudio
// with a null sink recorded by parec, and the main window with the real environment in a
// child process of this test, which reports what Qt tells it from inside.
#include "builtdecoder.h"
#include "core/playback/sdlsoundservice.h"
#include "privatepulse.h"
#include "privateweston.h"
#include "soundfixtures.h"
#include "ui/app/application.h"
#include "ui/app/mainform.h"
#include "ui/lists/filelistbox.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstring>

using namespace ambrel;

namespace {

constexpr const char* kWindowArgument = "--window";
constexpr const char* kSoundName = "tone.wav";

// A weston of the test's own on its headless backend, its socket in a private runtime
// folder.
class PrivateWeston : public PrivateServer
{
public:
    static constexpr const char* kSocket = "wayland-ambrel";

    bool start(QString* why)
    {
        const int major = westonMajorVersion(why);
        if (major == 0)
            return false;
        const QString backend = westonBackend(major, QStringLiteral("headless"));
        // No panel, so a maximised window gets the whole output, as Qt's available geometry says.
        const QString config = m_dir.filePath(QStringLiteral("weston.ini"));
        QFile ini(config);
        if (!ini.open(QIODevice::WriteOnly) || ini.write("[shell]\npanel-position=none\n") < 0) {
            *why = QStringLiteral("cannot write ") + config;
            return false;
        }
        ini.close();

        QProcessEnvironment env = privateEnvironment();
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("DISPLAY"));
        return launch(QStringLiteral("weston"),
                      { QStringLiteral("--backend=") + backend, QStringLiteral("--socket=") + QLatin1String(kSocket),
                        QStringLiteral("--config=") + config, QStringLiteral("--width=1280"),
                        QStringLiteral("--height=800"), QStringLiteral("--idle-time=0") },
                      env, m_dir.filePath(QLatin1String(kSocket)), why);
    }
};

// The child: the program's window in the program's application object, on whatever platform
// the environment names, in the working folder, which holds one sound. Prints `key=value`
// lines for the test to read.
int runWindow(int argc, char** argv)
{
    Application app(argc, argv);
    std::printf("platform=%s\n", qPrintable(QGuiApplication::platformName()));
    SdlSoundService sound { withBuiltDecoder() };
    MainForm w(systemEnvironment(sound));
    w.showAtStart();
    std::printf("exposed=%d\n", QTest::qWaitForWindowExposed(&w, 10000) ? 1 : 0);
    // The compositor's answer to the maximise request may come after the first frame.
    const bool settled = QTest::qWaitFor(
        [&] { return w.isMaximized() && w.frameGeometry().size() == w.screen()->availableGeometry().size(); }, 5000);
    std::printf("settled=%d\n", settled ? 1 : 0);
    const QSize frame = w.frameGeometry().size();
    const QSize available = w.screen()->availableGeometry().size();
    std::printf("maximised=%d\nframe=%dx%d\navailable=%dx%d\n", w.isMaximized() ? 1 : 0, frame.width(), frame.height(),
                available.width(), available.height());

    const QModelIndexList hits = w.File1->model()->match(w.File1->model()->index(0, 0), Qt::DisplayRole,
                                                         QLatin1String(kSoundName), 1, Qt::MatchExactly);
    if (hits.isEmpty()) {
        std::printf("listed=0\n");
        return 1;
    }
    QTest::mouseClick(w.File1->viewport(), Qt::LeftButton, {}, w.File1->visualRect(hits.first()).center());
    std::printf("selected=%s\n", w.File1->FileName().constData());
    QTest::mouseClick(w.Command1, Qt::LeftButton);
    std::printf("idle=%d\n", sound.waitIdle(std::chrono::seconds(10)) ? 1 : 0);
    std::fflush(stdout);
    return 0;
}

QMap<QString, QString> readReport(const QByteArray& output)
{
    QMap<QString, QString> report;
    for (const QByteArray& line : output.split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            report.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    }
    return report;
}

} // namespace

class TestWayland : public QObject
{
    Q_OBJECT
private slots:
    void opensMaximisedAndIsHeard()
    {
        PrivateWeston weston;
        QString why;
        QVERIFY2(weston.start(&why), qPrintable(why));
        PrivatePulse pulse;
        QVERIFY2(pulse.start(&why), qPrintable(why));

        QTemporaryDir folder;
        const QString sound = folder.filePath(QLatin1String(kSoundName));
        // 0.4 s of 440 Hz, the rate of the sink, so the recording's length and crossings are exact.
        QVERIFY(fixtures::writeSound(QFile::encodeName(sound), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 19200,
                                     fixtures::tone(440, 48000)));
        QTemporaryDir scratch;
        const QString recording = scratch.filePath(QStringLiteral("rec.raw"));
        QProcess parec;
        QVERIFY2(pulse.record(parec, recording, &why), qPrintable(why));

        QProcess window;
        QProcessEnvironment env = pulse.clientEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), weston.dir());
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), QLatin1String(PrivateWeston::kSocket));
        env.remove(QStringLiteral("DISPLAY"));
        // The window draws into shared memory and needs no GL. Without a client buffer
        // integration Qt loads no EGL driver, whose allocations in modules it unloads again the
        // leak checker cannot tell from the program's own.
        env.insert(QStringLiteral("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION"), QStringLiteral("none"));
        window.setProcessEnvironment(env);
        window.setWorkingDirectory(folder.path());
        window.setProcessChannelMode(QProcess::SeparateChannels);
        window.start(QCoreApplication::applicationFilePath(), { QLatin1String(kWindowArgument) });
        QVERIFY2(window.waitForStarted(5000), qPrintable(window.errorString()));
        if (!window.waitForFinished(60000)) {
            window.kill();
            window.waitForFinished(3000);
            QFAIL("the window's process did not end");
        }
        const QByteArray output = window.readAllStandardOutput();
        const QString detail = QString::fromLocal8Bit(output + window.readAllStandardError()) + weston.log();
        QVERIFY2(window.exitStatus() == QProcess::NormalExit && window.exitCode() == 0, qPrintable(detail));
        parec.terminate();
        QVERIFY(parec.waitForFinished(5000));

        const QMap<QString, QString> report = readReport(output);
        qInfo("%s", output.trimmed().replace('\n', ' ').constData());
        QCOMPARE(report.value(QStringLiteral("platform")), QStringLiteral("wayland"));
        QCOMPARE(report.value(QStringLiteral("exposed")), QStringLiteral("1"));
        QVERIFY2(report.value(QStringLiteral("maximised")) == QStringLiteral("1"), qPrintable(detail));
        QCOMPARE(report.value(QStringLiteral("frame")), report.value(QStringLiteral("available")));
        QCOMPARE(report.value(QStringLiteral("available")), QStringLiteral("1280x800"));
        QCOMPARE(report.value(QStringLiteral("selected")), QLatin1String(kSoundName));
        QCOMPARE(report.value(QStringLiteral("idle")), QStringLiteral("1"));

        // Heard: one stretch of about 0.4 s at 440 Hz on the sink (the server may shave a few
        // milliseconds off its start).
        const std::vector<fixtures::Span> spans
            = fixtures::soundingSpans(fixtures::readRaw(QFile::encodeName(recording)), 48000);
        for (const fixtures::Span& s : spans)
            qInfo("sound from %.3f s to %.3f s, %d zero crossings", s.start, s.end, s.zeroCrossings);
        QCOMPARE(spans.size(), size_t(1));
        const double length = spans[0].heard();
        QVERIFY2(std::fabs(length - 0.4) < 0.03, qPrintable(QString::number(length)));
        const double hz = spans[0].zeroCrossings / (2 * length);
        QVERIFY2(std::fabs(hz - 440) < 10, qPrintable(QString::number(hz)));
    }
};

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], kWindowArgument) == 0)
        return runWindow(argc, argv);
    QApplication app(argc, argv);
    TestWayland test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_wayland.moc"
