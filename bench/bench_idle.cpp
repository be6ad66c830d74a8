// Idle CPU with the clock running: the program's main window against two floors, each in a
// fresh process on the same platform: a bare window with a menu bar and an empty 16 ms
// timer (the wake-ups of the clock and nothing else), and the same window with an empty
// 1 ms timer (what a literal 1 ms interval would cost). Three rounds of ten seconds each,
// interleaved so that a change of load on the machine falls on all three alike; medians.
#include "app/mainform.h"
#include "benchutil.h"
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
    QCoreApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    constexpr double kSeconds = 10;
    std::vector<double> floor16, timer1, ambrel;
    for (int round = 0; round < 3; ++round) {
        floor16.push_back(idleCpu(self, QStringLiteral("floor16"), kSeconds));
        timer1.push_back(idleCpu(self, QStringLiteral("timer1"), kSeconds));
        ambrel.push_back(idleCpu(self, QStringLiteral("ambrel"), kSeconds));
    }
    std::printf("idle CPU, median of 3 rounds of %.0f s (percent of one core, %s)\n", kSeconds,
                bench::platformName());
    bench::row("floor: bare window, empty 16 ms timer", bench::median(floor16), "%");
    bench::row("bare window, empty 1 ms timer", bench::median(timer1), "%");
    bench::row("Ambrel main window, clock running", bench::median(ambrel), "%");
    bench::row("ratio Ambrel / floor", bench::median(ambrel) / bench::median(floor16), "");
    bench::row("ratio Ambrel / 1 ms timer", bench::median(ambrel) / bench::median(timer1), "");
    return 0;
}
