// SPDX-License-Identifier: MIT

// A real file system whose open and listing never answer (a FUSE file system of the test's
// own, as a hard-mounted share whose server went away looks to the program): the sound
// service goes on playing other files, a file played again and again holds one open, and
// the program ends at once when its window closes, with an open or a listing still stuck.
#include "builtdecoder.h"
#include "childoutput.h"
#include "core/playback/sdlsoundservice.h"
#include "platform/system.h"
#include "soundfixtures.h"
#include "ui/app/environment.h"
#include "ui/app/mainform.h"
#include "ui/lists/filelistbox.h"
#include "ui/lists/folderlistbox.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <sndfile.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

using namespace ambrel;
using namespace std::chrono_literals;
using fixtures::Reports;

namespace {

// hangfs mounted on a folder of the test's own; killed and unmounted with the object.
class HangingMount
{
public:
    ~HangingMount()
    {
        if (m_server.state() != QProcess::NotRunning)
            killServer();
        if (m_mounted) {
            const QByteArray path = QFile::encodeName(m_dir.path());
            if (QProcess::execute(QStringLiteral("fusermount3"),
                                  { QStringLiteral("-u"), QStringLiteral("-z"), m_dir.path() })
                != 0)
                ::umount2(path.constData(), MNT_DETACH);
        }
    }

    bool mount(QString* why)
    {
        if (!m_dir.isValid()) {
            *why = QStringLiteral("no temporary folder");
            return false;
        }
        m_server.start(QStringLiteral(AMBREL_HANGFS), { QStringLiteral("-f"), m_dir.path() });
        if (!m_server.waitForStarted(5000)) {
            *why = QStringLiteral("hangfs did not start: ") + m_server.errorString();
            return false;
        }
        // Mounted once its file answers a stat.
        QElapsedTimer waited;
        waited.start();
        while (!QFile::exists(m_dir.filePath(QStringLiteral("stuck.wav")))) {
            if (m_server.state() != QProcess::Running || waited.elapsed() > 10000) {
                m_server.kill();
                m_server.waitForFinished(2000);
                *why = QStringLiteral("hangfs did not mount: ")
                    + QString::fromLocal8Bit(m_server.readAllStandardError());
                return false;
            }
            QTest::qSleep(20);
        }
        m_mounted = true;
        return true;
    }

    // Ends the server: every open waiting on it fails.
    void killServer()
    {
        m_server.kill();
        m_server.waitForFinished(5000);
    }

    QString folder() const { return m_dir.path(); }
    QByteArray stuckFile() const { return QFile::encodeName(m_dir.filePath(QStringLiteral("stuck.wav"))); }

    // The opens of stuck.wav and of the folder stuck that have come in (and hang) so far.
    int opens()
    {
        readServer(0);
        return m_opens;
    }
    int folderOpens()
    {
        readServer(0);
        return m_folderOpens;
    }
    // Waits until `n` opens of stuck.wav, or of the folder stuck, in all have come in.
    bool waitForOpens(int n) { return waitFor(m_opens, n); }
    bool waitForFolderOpens(int n) { return waitFor(m_folderOpens, n); }

private:
    void readServer(int waitMs)
    {
        m_server.waitForReadyRead(waitMs);
        while (m_server.canReadLine()) {
            const QByteArray line = m_server.readLine();
            m_opens += line.startsWith("open /stuck.wav");
            m_folderOpens += line.startsWith("opendir /stuck");
        }
    }
    bool waitFor(const int& count, int n)
    {
        QElapsedTimer waited;
        waited.start();
        while (count < n && waited.elapsed() < 10000)
            readServer(100);
        return count >= n;
    }

    QTemporaryDir m_dir;
    QProcess m_server;
    bool m_mounted = false;
    int m_opens = 0;
    int m_folderOpens = 0;
};

// This test's `function` run in a child process, on the parent's mount. Ended with the object
// when it still runs (on a failure), the server first: an open or a listing the child holds
// would keep it from ending.
class ChildOnMount : public QProcess
{
public:
    ChildOnMount(HangingMount& mount, const char* function)
        : m_mount(mount)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("AMBREL_HANGFS_MOUNT"), mount.folder());
        setProcessEnvironment(env);
        start(QCoreApplication::applicationFilePath(), { QString::fromLatin1(function) });
    }
    ~ChildOnMount() override
    {
        if (state() != QProcess::NotRunning) {
            m_mount.killServer();
            kill();
            waitForFinished();
        }
    }

private:
    HangingMount& m_mount;
};

// The threads of this process.
int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

} // namespace

class TestDeadShare : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<HangingMount> m_mount;

private slots:
    void initTestCase()
    {
        qputenv("SDL_AUDIODRIVER", "disk");
        qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(m_dir.filePath(QStringLiteral("device.raw"))));
        if (!qEnvironmentVariableIsEmpty("AMBREL_HANGFS_MOUNT"))
            return; // the child of programEndsWithAnOpenStuck, on its parent's mount
        if (!QFile::exists(QStringLiteral("/dev/fuse")))
            QSKIP("/dev/fuse is missing: this system cannot mount the test's FUSE file system");
        m_mount = std::make_unique<HangingMount>();
        QString why;
        QVERIFY2(m_mount->mount(&why), qPrintable(why));
    }
    void cleanupTestCase() { m_mount.reset(); }

    // The file system itself: a process killed in the stuck open is let go, as by a hard
    // NFS mount. Were it not, no process that ever opened the file could end while the
    // server runs, and programEndsWithAnOpenStuck would blame the program for the kernel's
    // wait.
    void killedOpenerIsLetGo()
    {
        if (!m_mount)
            QSKIP("the child's run");
        const int opensBefore = m_mount->opens();
        QProcess opener;
        opener.start(QStringLiteral("cat"), { QFile::decodeName(m_mount->stuckFile()) });
        QVERIFY2(opener.waitForStarted(), qPrintable(opener.errorString()));
        const auto serverFirst = qScopeGuard([&] {
            if (opener.state() != QProcess::NotRunning) {
                m_mount->killServer();
                opener.waitForFinished();
            }
        });
        QVERIFY(m_mount->waitForOpens(opensBefore + 1));
        opener.kill();
        QVERIFY2(opener.waitForFinished(10000), "a process killed in the stuck open did not end");
    }

    // What played stops when the stuck file is played, a later play of a file elsewhere is
    // heard, and the service ends at once with an open still stuck and a play waiting on it.
    void serviceGoesOn()
    {
        if (!m_mount)
            QSKIP("the child's run");
        const QByteArray near = QFile::encodeName(m_dir.filePath(QStringLiteral("near.wav")));
        QVERIFY(fixtures::writeTone(near, 48000));
        Reports reports;
        SdlSoundService::Options options;
        options.onReport = reports.sink();
        auto service = std::make_unique<SdlSoundService>(withBuiltDecoder(options));
        // On a failure, the server goes first: an open it holds could hold the service's end.
        const auto serverFirst = qScopeGuard([&] {
            if (service)
                m_mount->killServer();
        });
        service->play(near.constData(), SND_ASYNC);
        QVERIFY(reports.waitFor(1, PlayOutcome::Started));
        const int opensBefore = m_mount->opens();
        service->play(m_mount->stuckFile().constData(), SND_ASYNC);
        QVERIFY(m_mount->waitForOpens(opensBefore + 1));
        QVERIFY(reports.waitFor(1, PlayOutcome::Replaced));
        service->play(near.constData(), SND_ASYNC);
        QVERIFY(reports.waitFor(3, PlayOutcome::Started));
        QVERIFY(reports.waitFor(3, PlayOutcome::Finished));
        QVERIFY(reports.waitFor(2, PlayOutcome::Replaced));
        service->play(m_mount->stuckFile().constData(), SND_ASYNC);
        // No second open: the play waits on the first, and the service with it.
        QVERIFY(!service->waitIdle(200ms));
        QElapsedTimer ending;
        ending.start();
        service.reset();
        qInfo("the service ended in %lld ms with an open stuck", static_cast<long long>(ending.elapsed()));
        QVERIFY(reports.waitFor(4, PlayOutcome::Stopped));
    }

    // The stuck file played again and again: its open is made once and every later play of
    // it waits on that open, so the program holds one thread for it however often the user
    // clicks; each play still ends as a play whose file is not open yet does, and a file
    // elsewhere plays after them.
    void replaysOfAStuckFileHoldOneOpen()
    {
        if (!m_mount)
            QSKIP("the child's run");
        const QByteArray near = QFile::encodeName(m_dir.filePath(QStringLiteral("short.wav")));
        QVERIFY(fixtures::writeTone(near, 4800));
        Reports reports;
        SdlSoundService::Options options;
        options.onReport = reports.sink();
        options.idleClose = 10min; // the device, and SDL's thread with it, stay while threads are counted
        auto service = std::make_unique<SdlSoundService>(withBuiltDecoder(options));
        const auto serverFirst = qScopeGuard([&] {
            if (service)
                m_mount->killServer();
        });
        service->play(near.constData(), SND_ASYNC);
        QVERIFY(reports.waitFor(1, PlayOutcome::Finished));
        const int threadsBefore = threadCount();
        const int opensBefore = m_mount->opens();
        constexpr std::uint64_t kPlays = 20;
        for (std::uint64_t i = 0; i < kPlays; ++i) {
            service->play(m_mount->stuckFile().constData(), SND_ASYNC);
            // Each play is taken up, ending the one before it, before the next comes.
            if (i > 0)
                QVERIFY(reports.waitFor(1 + i, PlayOutcome::Replaced));
        }
        QVERIFY(m_mount->waitForOpens(opensBefore + 1));
        QTRY_VERIFY2_WITH_TIMEOUT(threadCount() <= threadsBefore + 1,
                                  qPrintable(QStringLiteral("%1 threads, %2 before %3 plays of the stuck file")
                                                 .arg(threadCount())
                                                 .arg(threadsBefore)
                                                 .arg(kPlays)),
                                  10000);
        const std::uint64_t good = 2 + kPlays;
        service->play(near.constData(), SND_ASYNC);
        QVERIFY(reports.waitFor(good, PlayOutcome::Started));
        QVERIFY(reports.waitFor(good, PlayOutcome::Finished));
        for (std::uint64_t i = 2; i < good; ++i)
            QCOMPARE(reports.outcomesOf(i), std::vector { PlayOutcome::Replaced });
        QCOMPARE(m_mount->opens(), opensBefore + 1);
        QTRY_VERIFY_WITH_TIMEOUT(threadCount() <= threadsBefore + 1, 10000); // the good play's thread ends
        service.reset();
    }

    // The program, in a child process started in the stuck folder: the stuck file is played
    // from the window, the window closes, and the process ends at once.
    void programEndsWithAnOpenStuck()
    {
        if (!m_mount)
            QSKIP("the child's run");
        const int opensBefore = m_mount->opens();
        ChildOnMount child(*m_mount, "childPlaysAndCloses");
        QVERIFY(child.waitForStarted());
        QByteArray seen;
        QVERIFY2(waitForLine(child, "played", &seen), seen.constData());
        QVERIFY(m_mount->waitForOpens(opensBefore + 1));
        child.write("\n");
        QVERIFY2(waitForLine(child, "closing", &seen), seen.constData());
        QElapsedTimer ending;
        ending.start();
        verifyChildEnds(child, &seen, 5s, "the program did not end after its window closed", ending);
    }
    void childPlaysAndCloses()
    {
        const QString mount = qEnvironmentVariable("AMBREL_HANGFS_MOUNT");
        if (mount.isEmpty())
            QSKIP("run by programEndsWithAnOpenStuck");
        QVERIFY(QDir::setCurrent(mount));
        SdlSoundService sound(withBuiltDecoder());
        MainForm w(systemEnvironment(sound));
        w.show();
        const QModelIndexList hits = w.File1->model()->match(w.File1->model()->index(0, 0), Qt::DisplayRole,
                                                             QStringLiteral("stuck.wav"), 1, Qt::MatchExactly);
        QVERIFY(!hits.isEmpty());
        w.File1->setCurrentIndex(hits.first());
        QCOMPARE(w.File1->FileName(), QByteArray("stuck.wav"));
        w.Command1->click();
        std::printf("played\n");
        std::fflush(stdout);
        while (std::getchar() != '\n') { }
        w.close();
        std::printf("closing\n");
        std::fflush(stdout);
    }

    // The window is closed (its close box, Alt+F4) while it waits for a folder of the share
    // whose listing is stuck: the window goes at once, and the program ends, leaving the
    // listing to the end of the process.
    void programEndsWithAListingStuck()
    {
        if (!m_mount)
            QSKIP("the child's run");
        const int before = m_mount->folderOpens();
        ChildOnMount child(*m_mount, "childListsAndCloses");
        QVERIFY(child.waitForStarted());
        QByteArray seen;
        QVERIFY2(waitForLine(child, "listing", &seen), seen.constData());
        QVERIFY(m_mount->waitForFolderOpens(before + 1));
        child.write("\n");
        // The child's wait for the listing outlasts the test: only the close can end it.
        QVERIFY2(waitForLine(child, "hidden", &seen), seen.constData());
        QElapsedTimer ending;
        ending.start();
        verifyChildEnds(child, &seen, 20s, "the program did not end after its window closed", ending);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(seen.contains("ended"), seen.constData());
    }
    void childListsAndCloses()
    {
        const QString mount = qEnvironmentVariable("AMBREL_HANGFS_MOUNT");
        if (mount.isEmpty())
            QSKIP("run by programEndsWithAListingStuck");
        QVERIFY(QDir::setCurrent(mount));
        SdlSoundService sound(withBuiltDecoder());
        Environment env = systemEnvironment(sound);
        env.fileSystem = std::make_shared<BoundedFileSystem>(makeSystemFileSystem(), 1h, &pumpWithoutInput);
        MainForm w(std::move(env));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QModelIndexList hits = w.Dir1->model()->match(w.Dir1->model()->index(0, 0), Qt::DisplayRole,
                                                            QStringLiteral("stuck"), 1, Qt::MatchExactly);
        QVERIFY(!hits.isEmpty());
        connect(w.windowHandle(), &QWindow::visibleChanged, [](bool visible) {
            if (!visible) {
                std::printf("hidden\n");
                std::fflush(stdout);
            }
        });
        // The window system's close request, once the parent has seen the listing stuck.
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        connect(&input, &QSocketNotifier::activated, [&] {
            input.setEnabled(false);
            QWindowSystemInterface::handleCloseEvent(w.windowHandle());
        });
        QTimer::singleShot(0, &w, [&] {
            w.Dir1->setCurrentIndex(hits.first());
            std::printf("listing\n");
            std::fflush(stdout);
            QTest::keyClick(w.Dir1, Qt::Key_Return);
        });
        QCOMPARE(QApplication::exec(), 0);
        std::printf("ended\n");
        std::fflush(stdout);
    }
};

QTEST_MAIN(TestDeadShare)
#include "tst_deadshare.moc"
