// SPDX-License-Identifier: MIT

// Opening a folder of 100,000 files as a user does it: a double-click on its row in the
// folder list, until the file list holds every entry and the window has drawn it, against a
// bare readdir scan of the folder in the same run (median of 9). Run it on a real X server
// with a window manager and accessibility on to see what a user sees (scripts/bench
// --desktop does that); on its own it runs offscreen.
#include "benchutil.h"
#include "programwindow.h"
#include "ui/app/application.h"
#include "ui/app/mainform.h"
#include "ui/lists/filelistbox.h"
#include "ui/lists/folderlistbox.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>

int main(int argc, char** argv)
{
    bench::offscreenUnlessChosen();
    ambrel::Application app(argc, argv);
    constexpr int kFiles = 100'000;
    constexpr int kRuns = 9;
    const bench::TakesTree tree(kFiles);
    const QByteArray& top = tree.top;
    const QByteArray& big = tree.big;

    bench::ProgramWindow program(top);
    ambrel::MainForm& window = program.window;
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    QTest::qWait(500);

    std::vector<double> bare, open;
    for (int run = 0; run < kRuns; ++run) {
        bare.push_back(bench::millis([&] { bench::bareScan(big); }));
        QAbstractItemModel* rows = window.Dir1->model();
        const QModelIndexList hit
            = rows->match(rows->index(0, 0), Qt::DisplayRole, QStringLiteral("big"), 1, Qt::MatchExactly);
        if (hit.isEmpty())
            return 1;
        const QPoint at = window.Dir1->visualRect(hit.first()).center();
        open.push_back(bench::millis([&] {
            QTest::mouseClick(window.Dir1->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(window.Dir1->viewport(), Qt::LeftButton, {}, at);
            while (window.File1->model()->rowCount() != kFiles)
                QCoreApplication::processEvents();
            QCoreApplication::processEvents(); // drawn
        }));
        window.Dir1->setPath(top);
        QTest::qWait(200);
    }
    const double floor = bench::median(bare);
    std::printf("opening a folder of %d files by double-click (median of %d, %s, accessibility %s)\n", kFiles, kRuns,
                bench::platformName(), QAccessible::isActive() ? "on" : "off");
    bench::row("floor: bare readdir scan", floor, "ms");
    bench::row("double-click to the drawn file list", bench::median(open), "ms");
    bench::row("ratio open / bare scan", bench::median(open) / floor, "");
    return 0;
}
