// Idle CPU over ten seconds: the program's main window, clock ticking, against the same
// kind of window driven by a plain 1 ms Qt timer that writes its labels, each in a fresh
// process on the offscreen platform.
#include "app/mainform.h"
#include "benchutil.h"
#include "playback/sdlsoundservice.h"
#include "toolkit/label.h"
#include "toolkit/timercontrol.h"

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QThread>
#include <QTimer>

namespace {

int child(int argc, char** argv, bool full)
{
    QApplication app(argc, argv);
    ambrel::SdlSoundService sound;
    std::unique_ptr<QWidget> window;
    QTimer plain;
    if (full) {
        auto form = std::make_unique<ambrel::MainForm>(ambrel::systemEnvironment(sound));
        form->showAtStart();
        window = std::move(form);
    } else {
        // The same window, with a plain 1 ms timer writing the clock labels besides its own.
        auto form = std::make_unique<ambrel::MainForm>(ambrel::systemEnvironment(sound));
        form->Timer1->setEnabled(false);
        plain.setTimerType(Qt::PreciseTimer);
        plain.setInterval(1);
        QObject::connect(&plain, &QTimer::timeout, form.get(), [f = form.get()] {
            f->Label2->setCaption(ambrel::timeCaption(QTime::currentTime()));
            f->Label3->setCaption(ambrel::dateCaption(QDate::currentDate()));
        });
        plain.start();
        form->showAtStart();
        window = std::move(form);
    }
    return QApplication::exec();
}

double idleCpu(const QString& self, const QString& mode, double seconds)
{
    QProcess p;
    bench::startChild(p, self, mode);
    p.waitForStarted();
    QThread::msleep(1500); // past start-up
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
        return child(argc, argv, std::string_view(argv[2]) == "ambrel");
    QCoreApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    const double plain = idleCpu(self, QStringLiteral("plain"), 10);
    const double ambrel = idleCpu(self, QStringLiteral("ambrel"), 10);
    std::puts("idle CPU over 10 s (percent of one core)");
    bench::row("main window with a plain 1 ms Qt timer", plain, "%");
    bench::row("Ambrel main window, clock with a frame-rate floor", ambrel, "%");
    bench::row("ratio Ambrel / plain timer", ambrel / plain, "");
    return 0;
}
