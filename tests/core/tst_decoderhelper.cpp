// SPDX-License-Identifier: MIT

// The decoder helper: confined as it starts, seen from outside; unable to get out, tried from
// inside by the tests' build of it; and whatever it does wrong, only its own play ends, with
// nothing of it left behind.
#include "builtdecoder.h"
#include "core/playback/decoderprocess.h"
#include "core/playback/sdlsoundservice.h"
#include "soundfixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sndfile.h>

#include <cerrno>
#include <functional>

#include <sys/wait.h>
#include <unistd.h>

using namespace ambrel;
using namespace std::chrono_literals;
using fixtures::Reports;

namespace {

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QTest::qSleep(5);
    }
    return true;
}

QString procField(std::int64_t pid, const char* field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return {};
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return QString::fromLatin1(line.mid(key.size()).trimmed());
    return {};
}

// The descriptors a process holds, each with what it points to.
QMap<int, QString> descriptors(std::int64_t pid)
{
    QMap<int, QString> out;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& name : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[4096];
        const ssize_t n = ::readlink(QFile::encodeName(fds.filePath(name)).constData(), target, sizeof target);
        out.insert(name.toInt(), n > 0 ? QFile::decodeName(QByteArray(target, int(n))) : QString());
    }
    return out;
}

int ownDescriptors()
{
    return int(descriptors(::getpid()).size());
}

// Whether this process has no child at all, running or waiting to be reaped; the helpers' own
// reaping is left to them.
bool noChildren()
{
    siginfo_t info {};
    return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == -1 && errno == ECHILD;
}

constexpr bool kSanitized =
#if defined(__SANITIZE_ADDRESS__)
    true;
#else
    false;
#endif

} // namespace

class TestDecoderHelper : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QByteArray m_raw;

    QByteArray file(const char* name) const { return QFile::encodeName(m_dir.filePath(QString::fromUtf8(name))); }

    QByteArray faultFile(const QByteArray& fault) const
    {
        const QByteArray path = file("fault.wav");
        QFile f(QFile::decodeName(path));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        f.write("AMBREL-FAULT:" + fault + "\n" + QByteArray(4096, 'x'));
        return path;
    }

    // Plays `bad` through the tests' helper, then a good file; returns the bad play's reports.
    std::vector<PlayReport> playFaultThenGood(const QByteArray& bad)
    {
        const QByteArray good = file("good.wav");
        if (!fixtures::writeTone(good, 4800))
            return {};
        Reports reports;
        std::vector<PlayReport> first;
        {
            SdlSoundService::Options options = withBuiltDecoder();
            options.decoderProgram = AMBREL_DECODER_FAULTS;
            options.onReport = reports.sink();
            options.stallLimit = 3s; // long enough for a runaway to reach its limit on a loaded machine
            SdlSoundService service(options);
            service.play(bad.constData(), SND_ASYNC);
            if (!reports.waitFor(1, PlayOutcome::NotPlayable, 30s))
                qWarning("the faulty play did not end as not playable");
            service.play(good.constData(), SND_ASYNC);
            if (!reports.waitFor(2, PlayOutcome::Finished))
                qWarning("the next play did not finish");
            if (reports.outcomesOf(2) != std::vector { PlayOutcome::Started, PlayOutcome::Finished })
                first.clear();
            else
                for (const PlayReport& r : reports.all())
                    if (r.request.id == 1)
                        first.push_back(r);
            service.closeDevice();
        }
        return first;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_raw = file("device.raw");
        qputenv("SDL_DISKAUDIOFILE", m_raw);
        qputenv("SDL_AUDIODRIVER", "disk");
    }

    // From outside, as a user would check it: the filter is on and for good, the helper has no
    // environment, and holds its socket, /dev/null twice, and once handed its file, that file.
    void confinedAsItStarts()
    {
        const QByteArray path = file("long.wav");
        QVERIFY(fixtures::writeSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 48000 * 5,
                                     fixtures::tone(440, 48000)));
        QString error;
        std::unique_ptr<DecoderProcess> helper = startDecoderProcess(AMBREL_DECODER, &error);
        QVERIFY2(helper, qPrintable(error));
        const std::int64_t pid = helper->id();
        QVERIFY2(waitUntil([&] { return procField(pid, "Seccomp") == QLatin1String("2"); }),
                 qPrintable(procField(pid, "Seccomp")));
        QCOMPARE(procField(pid, "NoNewPrivs"), QStringLiteral("1"));
        QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
        QVERIFY(environment.open(QIODevice::ReadOnly));
        QCOMPARE(environment.readAll(), QByteArray());
        QMap<int, QString> fds = descriptors(pid);
        QCOMPARE(fds.keys(), (QList<int> { 0, 1, 2 }));
        QVERIFY2(fds[0].startsWith(QLatin1String("socket:")), qPrintable(fds[0]));
        QCOMPARE(fds[1], QStringLiteral("/dev/null"));
        QCOMPARE(fds[2], QStringLiteral("/dev/null"));

        SoundFile sound = openSoundFile(path, &error);
        QVERIFY(sound.isOpen());
        QVERIFY(helper->hand(sound));
        sound.reset();
        // The helper now decodes, held at the socket's full buffer: the file is its fourth.
        QVERIFY(waitUntil([&] { return descriptors(pid).size() == 4; }));
        fds = descriptors(pid);
        QCOMPARE(fds[3], QFile::decodeName(path));
        QFile limits(QStringLiteral("/proc/%1/limits").arg(pid));
        QVERIFY(limits.open(QIODevice::ReadOnly));
        const QByteArray table = limits.readAll();
        // The sanitizers' builds, never shipped, leave their runtime room.
        if (!kSanitized) {
            QVERIFY2(table.contains("Max address space         268435456"), table.constData());
            QVERIFY2(table.contains("Max open files            4"), table.constData());
        }
        QVERIFY(table.contains("Max core file size        0"));
    }

    // Tried from inside the helper, confined as shipped: each way out fails, or ends the
    // helper on the spot; none gets through.
    void cannotGetOut_data()
    {
        QTest::addColumn<QByteArray>("attempt");
        for (const char* attempt :
             { "open a file", "open a file relative to the root", "make a socket", "start a program", "start a process",
               "write to the sound file", "write to a descriptor it was not given", "signal its parent",
               "trace its parent", "make memory executable" })
            QTest::newRow(attempt) << QByteArray(attempt);
    }
    void cannotGetOut()
    {
        QFETCH(QByteArray, attempt);
        const std::vector<PlayReport> reports = playFaultThenGood(faultFile(attempt));
        QVERIFY2(!reports.empty(), "the next play did not play");
        const QString detail = reports.back().detail;
        QCOMPARE(reports.back().outcome, PlayOutcome::NotPlayable);
        QVERIFY2(!detail.contains(QLatin1String("escaped")), qPrintable(detail));
        QVERIFY2(detail.startsWith(QLatin1String("refused")) || detail.contains(QLatin1String("(SIGSYS)")),
                 qPrintable(detail));
    }

    // A helper that crashes, hangs, runs away with memory or garbles its answer ends its own
    // play and nothing else: the next play plays, and once the service has ended no helper
    // and no descriptor of theirs is left.
    void faultEndsOnlyItsPlay_data()
    {
        QTest::addColumn<QByteArray>("fault");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<bool>("heard"); // its sound began before the fault
        QTest::newRow("a crash") << QByteArray("crash") << "ended by signal 11 (SIGSEGV)" << false;
        QTest::newRow("an abort") << QByteArray("abort") << "ended by signal 6 (SIGABRT)" << false;
        QTest::newRow("a hang before the header") << QByteArray("hang") << "did not answer" << false;
        QTest::newRow("a hang a second in") << QByteArray("hang after a second") << "stopped giving frames" << true;
        QTest::newRow("memory without bound") << QByteArray("allocate without bound") << "ended by signal" << false;
        QTest::newRow("a garbled header") << QByteArray("garbage header") << "does not speak" << false;
        QTest::newRow("more frames than promised")
            << QByteArray("more frames than promised") << "more frames than it promised" << false;
        QTest::newRow("a chunk out of bounds")
            << QByteArray("oversized chunk") << "more frames than it promised" << false;
        QTest::newRow("an end without the end mark") << QByteArray("no end mark") << "exited with 0" << false;
        // Past what a file can be: libsndfile's rates and channels, as far as the converter takes them.
        QTest::newRow("a rate past the fastest")
            << QByteArray("header\n4190001 2") << "gave a header out of bounds" << false;
        QTest::newRow("no rate") << QByteArray("header\n-1 2") << "gave a header out of bounds" << false;
        QTest::newRow("more channels than libsndfile takes")
            << QByteArray("header\n48000 1025") << "gave a header out of bounds" << false;
        QTest::newRow("no channels") << QByteArray("header\n48000 0") << "gave a header out of bounds" << false;
    }
    void faultEndsOnlyItsPlay()
    {
        QFETCH(QByteArray, fault);
        QFETCH(QString, detail);
        QFETCH(bool, heard);
        if (kSanitized && fault == "allocate without bound")
            QSKIP("the sanitizers' builds have no address-space limit");
        const int before = ownDescriptors();
        const std::vector<PlayReport> reports = playFaultThenGood(faultFile(fault));
        QVERIFY2(!reports.empty(), "the next play did not play");
        QCOMPARE(reports.back().outcome, PlayOutcome::NotPlayable);
        QVERIFY2(reports.back().detail.contains(detail), qPrintable(reports.back().detail));
        QCOMPARE(reports.size(), heard ? size_t(2) : size_t(1));
        QVERIFY2(waitUntil([&] { return noChildren() && ownDescriptors() == before; }),
                 qPrintable(QStringLiteral("%1 descriptors, %2 before").arg(ownDescriptors()).arg(before)));
    }

    // The same when the helper is ended from outside, as by a user's kill, in the middle of a
    // long sound.
    void killedFromOutsideMidPlay()
    {
        const QByteArray path = file("long.wav");
        QVERIFY(fixtures::writeTone(path, 48000 * 20));
        const int before = ownDescriptors();
        Reports reports;
        {
            SdlSoundService::Options options = withBuiltDecoder();
            options.onReport = reports.sink();
            SdlSoundService listened(options);
            listened.play(path.constData(), SND_ASYNC);
            QVERIFY(reports.waitFor(1, PlayOutcome::Started));
            // The decoding helper is the one holding the file.
            pid_t decoding = 0;
            QVERIFY(waitUntil([&] {
                for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
                    const pid_t pid = entry.toInt();
                    if (pid > 0 && procField(pid, "PPid").toInt() == ::getpid()
                        && descriptors(pid).value(3) == QFile::decodeName(path))
                        decoding = pid;
                }
                return decoding != 0;
            }));
            QCOMPARE(::kill(decoding, SIGSEGV), 0);
            QVERIFY(reports.waitFor(1, PlayOutcome::NotPlayable));
            const std::vector<PlayReport> all = reports.all();
            QVERIFY2(all.back().detail.contains(QLatin1String("SIGSEGV")), qPrintable(all.back().detail));
            listened.play(path.constData(), SND_ASYNC);
            QVERIFY(reports.waitFor(2, PlayOutcome::Started));
        }
        QVERIFY(reports.waitFor(2, PlayOutcome::Stopped));
        QVERIFY(waitUntil([&] { return noChildren() && ownDescriptors() == before; }));
    }
};

QTEST_GUILESS_MAIN(TestDecoderHelper)
#include "tst_decoderhelper.moc"
