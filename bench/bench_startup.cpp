// SPDX-License-Identifier: MIT

// Start-up to the first shown window: the program's main window against a bare Qt window
// with a menu bar, each started as a fresh process the same way, the two in turn, median of
// kStarts starts each. On a loaded machine one run's ratio is not to be trusted alone: compare
// the medians of several runs. Each pair's own ratio is printed too (its median and
// quartiles), which a load that changes during the run moves less.
#include "../tests/builtdecoder.h"
#include "benchutil.h"
#include "core/playback/sdlsoundservice.h"
#include "ui/app/application.h"
#include "ui/app/mainform.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QProcess>
#include <QWindow>

namespace {

constexpr int kStarts = 41;

int child(int argc, char** argv, bool full)
{
    // The program's window in the program's application object, the bare one in Qt's own.
    const std::unique_ptr<QApplication> app
        = full ? std::make_unique<ambrel::Application>(argc, argv) : std::make_unique<QApplication>(argc, argv);
    std::unique_ptr<ambrel::SdlSoundService> sound;
    std::unique_ptr<QMainWindow> window;
    if (full) {
        sound = std::make_unique<ambrel::SdlSoundService>(withBuiltDecoder());
        auto form = std::make_unique<ambrel::MainForm>(ambrel::systemEnvironment(*sound));
        form->showAtStart();
        window = std::move(form);
    } else {
        window = std::make_unique<QMainWindow>();
        window->menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("&Exit"));
        window->setCentralWidget(new QLabel(QStringLiteral("bare")));
        window->showMaximized();
    }
    while (!window->windowHandle() || !window->windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents(); // the first paint
    std::puts("shown");
    std::fflush(stdout);
    return 0;
}

double startOnce(const QString& self, const QString& mode)
{
    QProcess p;
    const double ms = bench::millis([&] {
        bench::startChild(p, self, mode);
        while (p.waitForReadyRead(10000) && !p.readAll().contains("shown")) { }
    });
    p.waitForFinished(10000);
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    if (bench::isChild(argc, argv))
        return child(argc, argv, std::string_view(argv[2]) == "ambrel");

    QCoreApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    std::vector<double> bare, full;
    startOnce(self, QStringLiteral("bare")); // warm the caches for both alike
    for (int i = 0; i < kStarts; ++i) {
        bare.push_back(startOnce(self, QStringLiteral("bare")));
        full.push_back(startOnce(self, QStringLiteral("ambrel")));
    }
    std::printf("start-up to the first shown window (median of %d, %s)\n", kStarts, bench::platformName());
    bench::row("floor: bare Qt window with a menu bar", bench::median(bare), "ms");
    bench::row("Ambrel main window", bench::median(full), "ms");
    bench::row("ratio Ambrel / bare", bench::median(full) / bench::median(bare), "");
    // Each start of the window beside the floor started just before it: a load that comes and
    // goes while the benchmark runs moves both of a pair alike.
    std::vector<double> ratios;
    for (size_t i = 0; i < full.size(); ++i)
        ratios.push_back(full[i] / bare[i]);
    std::sort(ratios.begin(), ratios.end());
    bench::row("pairs' ratios, lower quartile", ratios[ratios.size() / 4], "");
    bench::row("pairs' ratios, median", bench::median(ratios), "");
    bench::row("pairs' ratios, upper quartile", ratios[ratios.size() * 3 / 4], "");
    return 0;
}
