// SPDX-License-Identifier: MIT

// A folder of 100,000 files, offscreen, each figure against a bare readdir scan of the same
// folder in the same run (median of 9):
// - the folder change as the main window makes it: the folder list moves there, its change
//   event moves the file list, and both are drawn;
// - the filter toggle, both ways, through the window's button;
// each after the program has waited for input, as it does between a user's clicks;
// - the listing alone (scan, match, sort), without a window, and its scan and its match and
//   sort apart.
#include "benchutil.h"
#include "core/browse/filesystem.h"
#include "core/browse/folderlisting.h"
#include "platform/system.h"
#include "programwindow.h"
#include "ui/app/application.h"
#include "ui/app/mainform.h"
#include "ui/lists/filelistbox.h"
#include "ui/lists/folderlistbox.h"

#include <QApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>

int main(int argc, char** argv)
{
    bench::offscreenUnlessChosen();
    ambrel::Application app(argc, argv);
    constexpr int kFiles = 100'000;
    constexpr int kRuns = 9;
    const bench::TakesTree tree(kFiles);
    const QByteArray& big = tree.big;
    const QByteArray& small = tree.small;

    bench::ProgramWindow program(small);
    ambrel::MainForm& window = program.window;
    QCoreApplication::processEvents();
    const auto fs = ambrel::makeSystemFileSystem();

    const auto shown = [] {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(); // the repaints the change asked for
    };
    // Between two clicks a user's program waits for input; so does this one.
    const auto waitForInput = [] {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    };
    std::vector<double> bare, change, narrow, widen, listing, scan, sorting;
    const ambrel::Listing scanned = fs->list(big);
    size_t count = 0;
    for (int run = 0; run < kRuns; ++run) {
        bare.push_back(bench::millis([&] { count = bench::bareScan(big); }));
        waitForInput();
        change.push_back(bench::millis([&] {
            window.Dir1->setPath(big);
            shown();
        }));
        if (window.File1->model()->rowCount() != kFiles)
            std::fprintf(stderr, "the file list holds %d entries\n", window.File1->model()->rowCount());
        waitForInput();
        narrow.push_back(bench::millis([&] {
            window.Command2->click();
            shown();
        }));
        waitForInput();
        widen.push_back(bench::millis([&] {
            window.Command2->click();
            shown();
        }));
        listing.push_back(bench::millis([&] { count += ambrel::matchingFileTable(fs->list(big), u"*.*").size(); }));
        scan.push_back(bench::millis([&] { count += fs->list(big).entries.size(); }));
        sorting.push_back(bench::millis([&] { count += ambrel::matchingFileTable(scanned, u"*.*").size(); }));
        window.Dir1->setPath(small);
        shown();
    }
    const double floor = bench::median(bare);
    std::printf("a folder of %d files (median of %d, %s)\n", kFiles, kRuns, bench::platformName());
    bench::row("floor: bare readdir scan", floor, "ms");
    bench::row("folder change, both lists, drawn", bench::median(change), "ms");
    bench::row("filter toggle to *.wav", bench::median(narrow), "ms");
    bench::row("filter toggle back to *.*", bench::median(widen), "ms");
    bench::row("listing alone: scan, match, sort", bench::median(listing), "ms");
    bench::row("the file system's scan alone", bench::median(scan), "ms");
    bench::row("match and sort alone", bench::median(sorting), "ms");
    bench::row("ratio folder change / bare scan", bench::median(change) / floor, "");
    bench::row("ratio toggle to *.wav / bare scan", bench::median(narrow) / floor, "");
    bench::row("ratio toggle to *.* / bare scan", bench::median(widen) / floor, "");
    bench::row("ratio listing alone / bare scan", bench::median(listing) / floor, "");
    bench::row("ratio file system's scan / bare scan", bench::median(scan) / floor, "");
    return count > 0 ? 0 : 1;
}
