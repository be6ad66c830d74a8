// SPDX-License-Identifier: MIT

// Idle CPU with the clock running: the program's main window against two floors, each in a
// process of its own on the same platform: a bare window with a menu bar and an empty 16 ms
// timer (the wake-ups of the clock and nothing else), and the same window with an empty 1 ms
// timer (what a literal 1 ms interval would cost).
//
// The figures are small beside whatever else the machine runs. So the processes take turns:
// all are started, then only one runs at a time (the others are stopped with SIGSTOP) for a
// slice of a second, round after round. A change of load falls on every process alike, and no
// process runs while another is measured (they share Qt's code, and one's wake-ups would warm
// the caches for the other). CPU time is the scheduler's own count, all threads. A process let
// go again first catches up on the stop, which no idle program meets: its overdue timer fires
// at once and, for the program, the clock has moved on by the second or more the others ran,
// so the time label is drawn again at once, every slice, where an idle program draws it once a
// second. So each slice begins with a short lead-in that is not counted. Ratios are given over
// the whole run and as the median and range of blocks of rounds, which shows how far to trust
// them.
#include "../tests/builtdecoder.h"
#include "benchutil.h"
#include "core/clock/clocktext.h"
#include "core/playback/sdlsoundservice.h"
#include "ui/app/application.h"
#include "ui/app/mainform.h"
#include "ui/toolkit/label.h"
#include "ui/toolkit/timercontrol.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QThread>
#include <QTimer>
#include <QTimerEvent>

#include <map>
#include <memory>

#include <signal.h>

namespace {

int child(int argc, char** argv, std::string_view mode)
{
    // The program's window runs in the program's application object, the floors in Qt's own.
    const bool program = mode == "ambrel" || mode == "quiet";
    const std::unique_ptr<QApplication> app
        = program ? std::make_unique<ambrel::Application>(argc, argv) : std::make_unique<QApplication>(argc, argv);
    ambrel::SdlSoundService sound(withBuiltDecoder());
    std::unique_ptr<QMainWindow> window;
    QTimer empty;
    if (mode == "ambrel") {
        auto form = std::make_unique<ambrel::MainForm>(ambrel::systemEnvironment(sound));
        form->showAtStart();
        window = std::move(form);
    } else if (mode == "quiet") {
        // The program's window with its clock stopped and an empty 16 ms timer instead: what
        // the window costs at the same wake-ups, without the clock's work.
        auto form = std::make_unique<ambrel::MainForm>(ambrel::systemEnvironment(sound));
        form->Timer1->setEnabled(false);
        empty.setTimerType(Qt::PreciseTimer);
        empty.setInterval(16);
        QObject::connect(&empty, &QTimer::timeout, [] {});
        empty.start();
        form->showAtStart();
        window = std::move(form);
    } else {
        window = std::make_unique<QMainWindow>();
        window->menuBar()->addMenu(QStringLiteral("&File"));
        window->setCentralWidget(new QLabel(QStringLiteral("bare")));
        empty.setTimerType(Qt::PreciseTimer);
        empty.setInterval(mode == "timer1" ? 1 : 16);
        QObject::connect(&empty, &QTimer::timeout, [] {});
        empty.start();
        window->showMaximized();
    }
    return QApplication::exec();
}

// What a child runs, uncounted, each time it is let go, before its slice is counted: long
// enough for the catch-up after the stop (a few milliseconds), short beside the slice.
constexpr double kLeadIn = 0.1;

// One child process, its CPU time summed over the slices it ran.
struct Child {
    QString mode;
    double slice = 0; // seconds it runs alone in a round
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    double cpu = 0; // seconds, over the slices of the current block
    std::vector<double> blocks; // percent of one core, per block
};

// Waits until the kernel reports the process stopped, so its CPU count holds still.
void waitStopped(qint64 pid)
{
    const QByteArray path = "/proc/" + QByteArray::number(pid) + "/stat";
    for (int i = 0; i < 1000; ++i) {
        QFile f(QString::fromLatin1(path));
        if (!f.open(QIODevice::ReadOnly))
            return;
        const QByteArray stat = f.readAll();
        const qsizetype close = stat.lastIndexOf(')');
        if (close >= 0 && close + 2 < stat.size() && (stat[close + 2] == 'T' || stat[close + 2] == 't'))
            return;
        QThread::usleep(200);
    }
}

// CPU time of each thread of a process, in nanoseconds, by thread id.
std::map<QString, double> threadNs(qint64 pid)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    std::map<QString, double> ns;
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(tasks.filePath(task) + QStringLiteral("/schedstat"));
        if (f.open(QIODevice::ReadOnly))
            ns[task] = f.readAll().split(' ').value(0).toDouble();
    }
    return ns;
}

// Lets the child run alone for the lead-in and then for `seconds`, and adds what it used in
// the latter to its count. Counted thread by thread: a thread that ends meanwhile (Qt's pool
// lets idle threads go after 30 s) must not take its whole past out of the sum. The counts
// are read while the child runs, but it sleeps nearly all the time, and a sleeping thread's
// count is exact.
void runSlice(Child& c, double seconds)
{
    const qint64 pid = c.process->processId();
    ::kill(pid_t(pid), SIGCONT);
    QThread::usleep(static_cast<unsigned long>(kLeadIn * 1e6));
    const std::map<QString, double> before = threadNs(pid);
    QThread::usleep(static_cast<unsigned long>(seconds * 1e6));
    ::kill(pid_t(pid), SIGSTOP);
    waitStopped(pid);
    for (const auto& [task, ns] : threadNs(pid)) {
        const auto was = before.find(task);
        c.cpu += (ns - (was == before.end() ? 0.0 : was->second)) / 1e9;
    }
}

// Microseconds of one call of `f` with cold caches, as after 16 ms of sleep on a busy machine:
// before each call a buffer larger than the caches is written through. Median of `calls`.
template <typename F> double coldUs(F&& f, int calls)
{
    static std::vector<char> evict(64 << 20);
    std::vector<double> us;
    for (int i = 0; i < calls; ++i) {
        for (size_t at = 0; at < evict.size(); at += 64)
            evict[at] = char(evict[at] + 1);
        us.push_back(bench::millis(f) * 1000.0);
    }
    return bench::median(us);
}

} // namespace

int main(int argc, char** argv)
{
    if (bench::isChild(argc, argv))
        return child(argc, argv, argv[2]);
    bench::offscreenUnlessChosen();
    ambrel::Application app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    // Seconds each child runs alone in a round: short slices, so a burst of load on the
    // machine falls on all alike; the 1 ms timer's figure is far larger and needs less.
    constexpr double kSlice = 0.5;
    constexpr double kShortSlice = 0.25;
    constexpr int kRoundsPerBlock = 8; // a round: one slice for each child
    constexpr int kBlocks = 8;
    std::vector<Child> children;
    for (const char* mode : { "floor16", "timer1", "quiet", "ambrel" }) {
        Child c;
        c.mode = QString::fromLatin1(mode);
        c.slice = std::string_view(mode) == "timer1" ? kShortSlice : kSlice;
        children.push_back(std::move(c));
    }
    for (Child& c : children) {
        bench::startChild(*c.process, self, c.mode);
        c.process->waitForStarted();
    }
    QThread::msleep(3000); // past start-up, all together
    for (Child& c : children) {
        ::kill(pid_t(c.process->processId()), SIGSTOP);
        waitStopped(c.process->processId());
    }
    std::vector<double> blockRatio;
    double totalFloor = 0, totalAmbrel = 0;
    for (int block = 0; block < kBlocks; ++block) {
        for (int round = 0; round < kRoundsPerBlock; ++round) {
            // Rotate who goes first, so that no child always follows the same one.
            for (size_t i = 0; i < children.size(); ++i) {
                Child& c = children[(i + size_t(round + block)) % children.size()];
                runSlice(c, c.slice);
            }
        }
        for (Child& c : children) {
            c.blocks.push_back(c.cpu / (c.slice * kRoundsPerBlock) * 100.0);
            c.cpu = 0;
        }
        blockRatio.push_back(children[3].blocks.back() / children[0].blocks.back());
        totalFloor += children[0].blocks.back();
        totalAmbrel += children[3].blocks.back();
    }
    for (Child& c : children) {
        ::kill(pid_t(c.process->processId()), SIGKILL);
        ::kill(pid_t(c.process->processId()), SIGCONT);
        c.process->waitForFinished();
    }
    const auto cpu = [&](int i) { return bench::median(children[size_t(i)].blocks); };
    const auto [lowest, highest] = std::minmax_element(blockRatio.begin(), blockRatio.end());

    // One tick in this process: the clock's timer event sent as the event loop sends it, to
    // the receiver and with the id the event loop has for the clock's timer.
    ambrel::SdlSoundService sound(withBuiltDecoder());
    ambrel::MainForm form(ambrel::systemEnvironment(sound));
    form.showAtStart();
    QCoreApplication::processEvents();
    QObject* receiver = nullptr;
    int timerId = 0;
    for (QObject* child : form.Timer1->children()) {
        const auto timers = QAbstractEventDispatcher::instance()->registeredTimers(child);
        if (!timers.isEmpty()) {
            receiver = child;
            timerId = timers.first().timerId;
        }
    }
    if (!receiver) {
        std::fprintf(stderr, "the clock's timer was not found\n");
        return 1;
    }
    // The timer stays on, so the id stays its own, but no event loop runs while ticks are sent.
    const auto tick = [&] {
        QTimerEvent event(timerId);
        QCoreApplication::sendEvent(receiver, &event);
    };
    constexpr int kTicks = 100'000;
    std::vector<double> tickUs;
    for (int round = 0; round < 5; ++round) {
        tickUs.push_back(bench::millis([&] {
                             for (int i = 0; i < kTicks; ++i)
                                 tick();
                         })
                         * 1000.0 / kTicks);
    }
    const double coldTickUs = coldUs(tick, 300);
    form.Timer1->setEnabled(false);
    QCoreApplication::processEvents();
    // Once a second the time label's text changes and it is drawn again.
    int second = 0;
    const auto newSecond = [&] {
        ++second;
        form.Label2->setCaption(ambrel::ClockCaption(QTime(12, second / 60 % 60, second % 60)));
        QCoreApplication::processEvents();
    };
    std::vector<double> redrawUs;
    for (int round = 0; round < 5; ++round) {
        redrawUs.push_back(bench::millis([&] {
                               for (int i = 0; i < 200; ++i)
                                   newSecond();
                           })
                           * 1000.0 / 200);
    }
    const double coldRedrawUs = coldUs(newSecond, 100);
    // A wake-up of the floor: its CPU share spread over its 62.5 wake-ups a second.
    const double wakeUs = cpu(0) / 100.0 * 1e6 / (1000.0 / 16.0);

    std::printf("idle CPU, %d blocks of %d rounds, each child alone for %.2f s a round (1 ms timer: %.2f s),"
                " counted after a lead-in of %.2f s (percent of one core, %s; medians of the blocks)\n",
                kBlocks, kRoundsPerBlock, kSlice, kShortSlice, kLeadIn, bench::platformName());
    bench::row("floor: bare window, empty 16 ms timer", cpu(0), "%");
    bench::row("bare window, empty 1 ms timer", cpu(1), "%");
    bench::row("Ambrel main window, clock stopped, empty 16 ms timer", cpu(2), "%");
    bench::row("Ambrel main window, clock running", cpu(3), "%");
    bench::row("ratio Ambrel / floor, whole run", totalAmbrel / totalFloor, "");
    bench::row("ratio Ambrel / floor, median of the blocks", bench::median(blockRatio), "");
    bench::row("  lowest block", *lowest, "");
    bench::row("  highest block", *highest, "");
    bench::row("ratio Ambrel / 1 ms timer", cpu(3) / cpu(1), "");
    bench::row("ratio Ambrel / its own window with the clock stopped", cpu(3) / cpu(2), "");
    bench::row("one wake-up of the floor (its CPU / 62.5 a second)", wakeUs, "us");
    bench::row("one clock tick, its timer event sent (median of 5 x 100,000)", bench::median(tickUs), "us");
    bench::row("ratio tick / wake-up", bench::median(tickUs) / wakeUs, "");
    bench::row("the same, cold caches (median of 300)", coldTickUs, "us");
    bench::row("a new second: the time label written and drawn", bench::median(redrawUs), "us");
    bench::row("the same, cold caches (median of 100)", coldRedrawUs, "us");
    return 0;
}
