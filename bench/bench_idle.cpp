// Idle CPU with the clock running: the program's main window against two floors, each in a
// fresh process on the same platform: a bare window with a menu bar and an empty 16 ms
// timer (the wake-ups of the clock and nothing else), and the same window with an empty
// 1 ms timer (what a literal 1 ms interval would cost). Three rounds of ten seconds each,
// interleaved so that a change of load on the machine falls on all three alike; medians.
#include "app/clocktext.h"
#include "app/mainform.h"
#include "toolkit/timercontrol.h"
#include "benchutil.h"
#include "toolkit/label.h"
#include "playback/sdlsoundservice.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QThread>
#include <QTimer>

namespace {

int child(int argc, char** argv, std::string_view mode)
{
    QApplication app(argc, argv);
    ambrel::SdlSoundService sound;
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
        QObject::connect(&empty, &QTimer::timeout, [] { });
        empty.start();
        form->showAtStart();
        window = std::move(form);
    } else {
        window = std::make_unique<QMainWindow>();
        window->menuBar()->addMenu(QStringLiteral("&File"));
        window->setCentralWidget(new QLabel(QStringLiteral("bare")));
        empty.setTimerType(Qt::PreciseTimer);
        empty.setInterval(mode == "timer1" ? 1 : 16);
        QObject::connect(&empty, &QTimer::timeout, [] { });
        empty.start();
        window->showMaximized();
    }
    return QApplication::exec();
}

double idleCpu(const QString& self, const QString& mode, double seconds)
{
    QProcess p;
    bench::startChild(p, self, mode);
    p.waitForStarted();
    QThread::msleep(2000); // past start-up
    const double before = bench::cpuSeconds(p.processId());
    QThread::msleep(static_cast<unsigned long>(seconds * 1000));
    const double after = bench::cpuSeconds(p.processId());
    p.kill();
    p.waitForFinished();
    return (after - before) / seconds * 100.0;
}

} // namespace

int main(int argc, char** argv)
{
    if (bench::isChild(argc, argv))
        return child(argc, argv, argv[2]);
    bench::offscreenUnlessChosen();
    QApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    constexpr double kSeconds = 10;
    std::vector<double> floor16, timer1, quiet, ambrel;
    for (int round = 0; round < 3; ++round) {
        floor16.push_back(idleCpu(self, QStringLiteral("floor16"), kSeconds));
        timer1.push_back(idleCpu(self, QStringLiteral("timer1"), kSeconds));
        quiet.push_back(idleCpu(self, QStringLiteral("quiet"), kSeconds));
        ambrel.push_back(idleCpu(self, QStringLiteral("ambrel"), kSeconds));
    }
    // The clock handler alone, in this process: what a tick adds to its wake-up.
    ambrel::SdlSoundService sound;
    ambrel::MainForm form(ambrel::systemEnvironment(sound));
    form.showAtStart();
    form.Timer1->setEnabled(false);
    QCoreApplication::processEvents();
    constexpr int kTicks = 100'000;
    std::vector<double> tickUs;
    for (int round = 0; round < 5; ++round) {
        tickUs.push_back(bench::millis([&] {
            for (int i = 0; i < kTicks; ++i)
                emit form.Timer1->tick();
        }) * 1000.0 / kTicks);
    }
    // Once a second the time label's text changes and it is drawn again.
    std::vector<double> redrawUs;
    for (int round = 0; round < 5; ++round) {
        redrawUs.push_back(bench::millis([&] {
            for (int i = 0; i < 200; ++i) {
                form.Label2->setCaption(ambrel::timeCaption(QTime(12, i / 60 % 60, i % 60)));
                QCoreApplication::processEvents();
            }
        }) * 1000.0 / 200);
    }
    // A wake-up of the floor: its CPU share spread over its 62.5 wake-ups a second.
    const double wakeUs = bench::median(floor16) / 100.0 * 1e6 / (1000.0 / 16.0);

    std::printf("idle CPU, median of 3 rounds of %.0f s (percent of one core, %s)\n", kSeconds,
                bench::platformName());
    bench::row("floor: bare window, empty 16 ms timer", bench::median(floor16), "%");
    bench::row("bare window, empty 1 ms timer", bench::median(timer1), "%");
    bench::row("Ambrel main window, clock stopped, empty 16 ms timer", bench::median(quiet), "%");
    bench::row("Ambrel main window, clock running", bench::median(ambrel), "%");
    bench::row("ratio Ambrel / floor", bench::median(ambrel) / bench::median(floor16), "");
    bench::row("ratio Ambrel / 1 ms timer", bench::median(ambrel) / bench::median(timer1), "");
    bench::row("ratio Ambrel / its own window with the clock stopped", bench::median(ambrel) / bench::median(quiet), "");
    bench::row("one wake-up of the floor (its CPU / 62.5 a second)", wakeUs, "us");
    bench::row("one clock tick, handler alone (median of 5 x 100,000)", bench::median(tickUs), "us");
    bench::row("ratio tick handler / wake-up", bench::median(tickUs) / wakeUs, "");
    bench::row("a new second: the time label written and drawn", bench::median(redrawUs), "us");
    return 0;
}
