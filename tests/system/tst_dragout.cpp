// SPDX-License-Identifier: MIT

// A file dragged out of the file list into another program, with the real pointer: the file
// list (in a child process of this test, on real files in a temporary folder) and the drop
// target (droptarget, which prints what it receives) on a private Xvfb with openbox, the
// pointer driven by xdotool through XTest; then the same on Wayland, both programs as
// clients of a private weston whose seat is the pointer of a private Xvfb (weston's headless
// backend has no input device to drive).
#include "childoutput.h"
#include "platform/system.h"
#include "privateserver.h"
#include "privateweston.h"
#include "ui/lists/filelistbox.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

using namespace ambrel;

namespace {

constexpr const char* kHostArgument = "--host";
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 800;

QProcessEnvironment cleanEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY" })
        env.remove(QLatin1String(name));
    return env;
}

// An X server of the test's own on a display number it picks itself.
class PrivateX : public PrivateServer
{
public:
    bool start(QString* why)
    {
        m_server.setProcessEnvironment(privateEnvironment());
        m_server.setProcessChannelMode(QProcess::SeparateChannels);
        m_server.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_server.start(QStringLiteral("Xvfb"),
                       { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                         QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(kScreenWidth).arg(kScreenHeight),
                         QStringLiteral("-nolisten"), QStringLiteral("tcp") });
        if (!m_server.waitForStarted(5000)) {
            *why = QStringLiteral("Xvfb did not start: ") + m_server.errorString();
            return false;
        }
        QByteArray number;
        while (!number.endsWith('\n') && m_server.waitForReadyRead(10000))
            number += m_server.readAllStandardOutput();
        if (number.trimmed().isEmpty()) {
            *why = QStringLiteral("Xvfb told no display: ") + QString::fromLocal8Bit(m_server.readAllStandardError());
            return false;
        }
        m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
        return true;
    }
    QString display() const { return m_display; }
    // The test's environment for a client of this server.
    QProcessEnvironment clientEnvironment() const
    {
        QProcessEnvironment env = cleanEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        return env;
    }

private:
    QString m_display;
};

// openbox on a private X server, with a home of its own.
class PrivateOpenbox : public PrivateServer
{
public:
    bool start(const PrivateX& x, QString* why)
    {
        QProcessEnvironment env = x.clientEnvironment();
        env.insert(QStringLiteral("HOME"), dir());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir());
        const QString ready = m_dir.filePath(QStringLiteral("ready"));
        return launch(QStringLiteral("openbox"), { QStringLiteral("--startup"), QStringLiteral("touch ") + ready }, env,
                      ready, why);
    }
};

// weston with its output in a window of a private X server: the X server's pointer is its seat's.
class NestedWeston : public PrivateServer
{
public:
    static constexpr const char* kSocket = "wayland-ambrel-drag";

    bool start(const PrivateX& x, QString* why)
    {
        const QString config = m_dir.filePath(QStringLiteral("weston.ini"));
        QFile ini(config);
        // No panel: a maximised window covers the whole output.
        if (!ini.open(QIODevice::WriteOnly) || ini.write("[shell]\npanel-position=none\n") < 0) {
            *why = QStringLiteral("cannot write ") + config;
            return false;
        }
        ini.close();
        const int major = westonMajorVersion(why);
        if (major == 0)
            return false;
        QProcessEnvironment env = x.clientEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir());
        return launch(QStringLiteral("weston"),
                      { QStringLiteral("--backend=") + westonBackend(major, QStringLiteral("x11")),
                        major >= 12 ? QStringLiteral("--renderer=pixman") : QStringLiteral("--use-pixman"),
                        QStringLiteral("--socket=") + QLatin1String(kSocket), QStringLiteral("--config=") + config,
                        QStringLiteral("--width=%1").arg(kScreenWidth),
                        QStringLiteral("--height=%1").arg(kScreenHeight), QStringLiteral("--idle-time=0") },
                      env, m_dir.filePath(QLatin1String(kSocket)), why);
    }
    QProcessEnvironment clientEnvironment(const PrivateX& x) const
    {
        QProcessEnvironment env = x.clientEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir());
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), QLatin1String(kSocket));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        return env;
    }
};

// A child program that prints `key=value` lines, read as they come.
class Child
{
public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

    bool start(const QString& program, const QStringList& arguments, const QProcessEnvironment& env, QString* why)
    {
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_process.start(program, arguments);
        if (!m_process.waitForStarted(5000)) {
            *why = program + QStringLiteral(" did not start: ") + m_process.errorString();
            return false;
        }
        return true;
    }

    // The value of the next `key=` line not taken yet, waiting at most `ms` for it. Each key
    // is read in its own order, whatever lines of other keys come between.
    std::optional<QByteArray> next(const QByteArray& key, int ms)
    {
        const QByteArray prefix = key + '=';
        for (bool waited = false;; waited = true) {
            const QList<QByteArray> lines = m_output.split('\n');
            qsizetype& taken = m_taken[key];
            for (qsizetype i = taken; i + 1 < lines.size(); ++i) {
                if (lines[i].startsWith(prefix)) {
                    taken = i + 1;
                    return lines[i].mid(prefix.size());
                }
            }
            if (waited || !waitForLine(m_process, prefix, &m_output, std::chrono::milliseconds(ms)))
                return std::nullopt;
        }
    }
    QString output() const { return QString::fromLocal8Bit(m_output); }

private:
    QProcess m_process;
    QByteArray m_output;
    QMap<QByteArray, qsizetype> m_taken; // per key: the lines looked through
};

std::optional<QPoint> pointOf(const QByteArray& text)
{
    const QList<QByteArray> xy = text.split(',');
    if (xy.size() != 2)
        return std::nullopt;
    return QPoint(xy[0].toInt(), xy[1].toInt());
}

// xdotool on the private display, its commands chained in one run.
bool xdotool(const PrivateX& x, const QStringList& commands, QString* why)
{
    QProcess p;
    p.setProcessEnvironment(x.clientEnvironment());
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("xdotool"), commands);
    if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *why = QStringLiteral("xdotool ") + commands.join(QLatin1Char(' ')) + QStringLiteral(": ")
            + QString::fromLocal8Bit(p.readAll()) + p.errorString();
        return false;
    }
    return true;
}

QStringList moveTo(QPoint p)
{
    return { QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()), QStringLiteral("sleep"),
             QStringLiteral("0.03") };
}

// Presses the left button at `from` and moves in small steps towards `to`, as a hand does.
QStringList pressAndMove(QPoint from, QPoint to, int steps)
{
    QStringList c = moveTo(from);
    c << QStringLiteral("sleep") << QStringLiteral("0.3") << QStringLiteral("mousedown") << QStringLiteral("1");
    for (int i = 1; i <= steps; ++i)
        c += moveTo(from + (to - from) * i / steps);
    return c;
}

// The names dragged, and the URL each must reach the target as, after the folder's.
struct Sample {
    QByteArray name;
    QByteArray urlTail;
};
const Sample kSamples[] = {
    { "ding.wav", "/ding.wav" },
    { "caf\xe9 \xff.wav", "/caf%E9%20%FF.wav" },
    { "take 1#2 100%?.wav", "/take%201%232%20100%25%3F.wav" },
    { "\xc3\xa9t\xc3\xa9.wav", "/%C3%A9t%C3%A9.wav" },
};

// Tells where the pointer is over the list while no button is held: "hover=x,y" in the
// window's own coordinates, by which the test finds a window whose place it is not told.
class HoverReporter final : public QObject
{
public:
    explicit HoverReporter(FileListBox* list)
        : QObject(list)
        , m_list(list)
    {
        list->viewport()->setMouseTracking(true);
        list->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseMove) {
            const auto* e = static_cast<QMouseEvent*>(event);
            if (e->buttons() == Qt::NoButton) {
                const QPoint p = m_list->viewport()->mapTo(m_list, e->position().toPoint());
                std::printf("hover=%d,%d\n", p.x(), p.y());
                std::fflush(stdout);
            }
        }
        return false;
    }

private:
    FileListBox* m_list;
};

// The file list on a folder of real files, in its own process: prints where each entry is
// ("row=<name, percent-encoded> x,y", on the screen under X11, in the window under Wayland,
// where a client is not told its place), then each click.
int runHost(int argc, char** argv)
{
    QApplication app(argc, argv);
    const auto fs = makeSystemFileSystem();
    const QByteArray folder(argv[2]);
    FileListBox list(fs, folder, fs->list(folder));
    list.setWindowTitle(QStringLiteral("drag source"));
    QObject::connect(&list, &FileListBox::click, &list, [&list] {
        std::printf("click=%s\n", list.FileName().toPercentEncoding("/").constData());
        std::fflush(stdout);
    });
    const bool wayland = QGuiApplication::platformName() == QLatin1String("wayland");
    if (wayland)
        new HoverReporter(&list);
    list.setGeometry(60, 60, 320, 360);
    list.show();
    if (!QTest::qWaitForWindowExposed(&list, 10000))
        return 1;
    QTest::qWait(500); // settled where the window manager placed it
    const QPoint origin = wayland ? QPoint() : list.mapToGlobal(QPoint());
    for (int row = 0; row < list.model()->rowCount(); ++row) {
        const QModelIndex index = list.model()->index(row, 0);
        const QRect rect = list.visualRect(index);
        // Near the row's start, where its name is.
        const QPoint grip = origin + list.viewport()->mapTo(&list, QPoint(rect.left() + 30, rect.center().y()));
        std::printf("row=%s %d,%d\n", index.data().toString().toUtf8().toPercentEncoding("/").constData(), grip.x(),
                    grip.y());
    }
    std::printf("ready=1\n");
    std::fflush(stdout);
    return app.exec();
}

// The screen position of each entry, by the name's percent-encoded form, as the host printed.
QMap<QByteArray, QPoint> readRows(Child& host)
{
    QMap<QByteArray, QPoint> rows;
    int wait = 20000; // the first one comes once the window is up
    while (const std::optional<QByteArray> row = host.next("row", wait)) {
        wait = 100;
        const qsizetype space = row->lastIndexOf(' ');
        if (const std::optional<QPoint> p = pointOf(row->mid(space + 1)))
            rows.insert(row->left(space), *p);
    }
    return rows;
}

QByteArray displayKey(const QByteArray& name)
{
    // The list shows an undecodable byte as U+FFFD.
    return QString::fromUtf8(name).toUtf8().toPercentEncoding("/");
}

} // namespace

class TestDragOut : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_folder;
    QByteArray m_folderPath;

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        m_folderPath = QFile::encodeName(QDir(m_folder.path()).canonicalPath());
        // By their bytes: QFile would write a name that is not UTF-8 in another form.
        for (const Sample& s : kSamples) {
            const int fd = ::open((m_folderPath + '/' + s.name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            QVERIFY2(fd >= 0, s.name.constData());
            ::close(fd);
        }
    }

    void cleanupTestCase()
    {
        // QTemporaryDir would pass over a name that is not UTF-8.
        for (const Sample& s : kSamples)
            ::unlink((m_folderPath + '/' + s.name).constData());
    }

    void x11_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("urlTail");
        for (const Sample& s : kSamples)
            QTest::newRow(s.urlTail.constData()) << s.name << s.urlTail;
    }
    // Each name, dragged from the list and dropped on the target, under a window manager.
    void x11()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, urlTail);
        PrivateX x;
        QString why;
        QVERIFY2(x.start(&why), qPrintable(why));
        PrivateOpenbox wm;
        QVERIFY2(wm.start(x, &why), qPrintable(why));
        QProcessEnvironment env = x.clientEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));

        Child target;
        QVERIFY2(target.start(QLatin1String(AMBREL_DROPTARGET),
                              { QStringLiteral("drop target"), QStringLiteral("700"), QStringLiteral("300") }, env,
                              &why),
                 qPrintable(why));
        const std::optional<QByteArray> ready = target.next("ready", 20000);
        QVERIFY2(ready, qPrintable(target.output()));
        const std::optional<QPoint> drop = pointOf(*ready);
        QVERIFY(drop);

        Child host;
        QVERIFY2(host.start(QCoreApplication::applicationFilePath(),
                            { QLatin1String(kHostArgument), QFile::decodeName(m_folderPath) }, env, &why),
                 qPrintable(why));
        const QMap<QByteArray, QPoint> rows = readRows(host);
        QVERIFY2(host.next("ready", 1000), qPrintable(host.output()));
        QVERIFY2(rows.contains(displayKey(name)), qPrintable(host.output()));
        const QPoint from = rows.value(displayKey(name));

        QVERIFY2(xdotool(x, pressAndMove(from, *drop, 20), &why), qPrintable(why));
        const std::optional<QByteArray> offered = target.next("enter", 10000);
        QVERIFY2(offered, qPrintable(target.output() + host.output()));
        QVERIFY2(offered->split(' ').contains("text/uri-list"), offered->constData());
        QTest::qWait(200); // the target's answer reaches the source before the release
        QVERIFY2(xdotool(x, moveTo(*drop + QPoint(2, 2)) << QStringLiteral("mouseup") << QStringLiteral("1"), &why),
                 qPrintable(why));

        const std::optional<QByteArray> uri = target.next("uri", 10000);
        QVERIFY2(uri, qPrintable(target.output()));
        QCOMPARE(*uri, "file://" + m_folderPath.toPercentEncoding("/") + urlTail);
        // The text is the path as the list shows it, UTF-8 in every text target, which is how
        // programs of every toolkit read them: a byte that is not UTF-8 goes as U+FFFD.
        const QByteArray shown = QString::fromUtf8(m_folderPath + '/' + name).toUtf8();
        QCOMPARE(target.next("text", 1000).value_or("?"), shown.toPercentEncoding("/"));
        for (const char* flavour : { "UTF8_STRING", "text/plain;charset=utf-8", "text/plain" }) {
            const QByteArray got
                = QByteArray::fromPercentEncoding(target.next(QByteArray("x11 ") + flavour, 5000).value_or("?"));
            QVERIFY2(QString::fromUtf8(got).toUtf8() == got, flavour);
            QCOMPARE(got, shown);
        }
        // Offered as a copy and nothing else.
        QCOMPARE(target.next("actions", 1000).value_or("?"), QByteArray::number(int(Qt::CopyAction)));
        // The press selected the entry first, as a click does.
        QCOMPARE(host.next("click", 1000).value_or("?"), name.toPercentEncoding("/"));
        QVERIFY(!host.next("click", 300));
    }

    // One name dragged between two Wayland clients: the target maximised beneath, the list
    // wherever the compositor puts it, found by the pointer before the drag.
    void wayland()
    {
        PrivateX x;
        QString why;
        QVERIFY2(x.start(&why), qPrintable(why));
        NestedWeston weston;
        QVERIFY2(weston.start(x, &why), qPrintable(why));
        const QProcessEnvironment env = weston.clientEnvironment(x);

        Child target;
        QVERIFY2(target.start(QLatin1String(AMBREL_DROPTARGET),
                              { QStringLiteral("drop target"), QStringLiteral("maximised") }, env, &why),
                 qPrintable(why));
        QVERIFY2(target.next("ready", 20000), qPrintable(target.output() + weston.log()));
        Child host;
        QVERIFY2(host.start(QCoreApplication::applicationFilePath(),
                            { QLatin1String(kHostArgument), QFile::decodeName(m_folderPath) }, env, &why),
                 qPrintable(why));
        const QMap<QByteArray, QPoint> rows = readRows(host);
        QVERIFY2(host.next("ready", 1000), qPrintable(host.output() + weston.log()));
        const QByteArray name = kSamples[1].name;
        QVERIFY2(rows.contains(displayKey(name)), qPrintable(host.output()));

        // The list's window on the output: where the pointer is, less where the list says it is.
        std::optional<QPoint> corner;
        constexpr int kStep = 100;
        for (int y = kStep / 2; y < kScreenHeight && !corner; y += kStep) {
            for (int x0 = kStep / 2; x0 < kScreenWidth && !corner; x0 += kStep) {
                QVERIFY2(xdotool(x, moveTo(QPoint(x0, y)), &why), qPrintable(why));
                if (const std::optional<QByteArray> hover = host.next("hover", 60))
                    corner = QPoint(x0, y) - pointOf(*hover).value_or(QPoint());
            }
        }
        QVERIFY2(corner, qPrintable(host.output() + weston.log()));
        const QPoint from = *corner + rows.value(displayKey(name));
        // Onto the target, on the output's other side from the list.
        const QPoint to(corner->x() + 160 < kScreenWidth / 2 ? kScreenWidth - 100 : 100, kScreenHeight / 2);

        QVERIFY2(xdotool(x, pressAndMove(from, to, 20), &why), qPrintable(why));
        const std::optional<QByteArray> offered = target.next("enter", 10000);
        QVERIFY2(offered, qPrintable(target.output() + host.output() + weston.log()));
        QVERIFY2(offered->split(' ').contains("text/uri-list"), offered->constData());
        QTest::qWait(200);
        QVERIFY2(xdotool(x, moveTo(to + QPoint(3, 3)) << QStringLiteral("mouseup") << QStringLiteral("1"), &why),
                 qPrintable(why));

        const std::optional<QByteArray> uri = target.next("uri", 10000);
        QVERIFY2(uri, qPrintable(target.output() + weston.log()));
        QCOMPARE(*uri, "file://" + m_folderPath.toPercentEncoding("/") + kSamples[1].urlTail);
        QCOMPARE(target.next("actions", 1000).value_or("?"), QByteArray::number(int(Qt::CopyAction)));
        QCOMPARE(host.next("click", 1000).value_or("?"), name.toPercentEncoding("/"));
    }
};

int main(int argc, char** argv)
{
    if (argc > 2 && std::strcmp(argv[1], kHostArgument) == 0)
        return runHost(argc, argv);
    QApplication app(argc, argv);
    TestDragOut test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dragout.moc"
