// SPDX-License-Identifier: MIT

// A folder of 100,000 files (or as many as `--files N` says; with `--library`, named like a
// sample library's, a tenth beyond ASCII; with `--folders`, subfolders of such names),
// offscreen, each figure against a bare readdir scan of the same folder in the same run
// (median of 9):
// - the folder change as the main window makes it: the folder list moves there, its change
//   event moves the file list, and both are drawn;
// - the filter toggle, both ways, through the window's button;
// each after the program has waited for input, as it does between a user's clicks;
// - the listing alone (scan, match, sort), without a window, and its scan and its match and
//   sort apart;
// - the resident memory per entry that the folder change adds above the small folder: once
//   shown, and at its peak during the change.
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

#include <cstring>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// A field of /proc/self/status, in bytes.
double statusBytes(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toDouble() * 1024;
    }
    return -1;
}

// Gives the allocator's free memory back to the system, so that what is resident is what is held.
void trim()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// Sets the peak resident memory back to the present one.
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

} // namespace

int main(int argc, char** argv)
{
    bench::offscreenUnlessChosen();
    ambrel::Application app(argc, argv);
    int kFiles = 100'000;
    bench::Names names = bench::Names::Takes;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--files" && i + 1 < argc)
            kFiles = std::atoi(argv[i + 1]);
        else if (arg == "--library")
            names = bench::Names::Library;
        else if (arg == "--folders")
            names = bench::Names::LibraryFolders;
    }
    const bool folders = names == bench::Names::LibraryFolders;
    const int kRuns = kFiles > 300'000 ? 5 : 9;
    const bench::TakesTree tree(kFiles, names);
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
    // Memory, on the first visit: the small folder shown, then the large one.
    trim();
    const double base = statusBytes("VmRSS:");
    resetPeak();
    window.Dir1->setPath(big);
    shown();
    const double peak = statusBytes("VmHWM:");
    trim();
    const double once = statusBytes("VmRSS:");
    window.Dir1->setPath(small);
    shown();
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
        if (!folders && window.File1->model()->rowCount() != kFiles)
            std::fprintf(stderr, "the file list holds %d entries\n", window.File1->model()->rowCount());
        if (folders && window.Dir1->model()->rowCount() < kFiles)
            std::fprintf(stderr, "the folder list holds %d entries\n", window.Dir1->model()->rowCount());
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
        // What the lists show of a listing: its files, or with --folders its subfolders.
        const auto shownOf = [&](const ambrel::Listing& l) {
            return folders ? ambrel::visibleSubfolders(l).size() : ambrel::matchingFileTable(l, u"*.*").size();
        };
        listing.push_back(bench::millis([&] { count += shownOf(fs->list(big)); }));
        scan.push_back(bench::millis([&] { count += fs->list(big).entries.size(); }));
        sorting.push_back(bench::millis([&] { count += shownOf(scanned); }));
        window.Dir1->setPath(small);
        shown();
    }

    const double floor = bench::median(bare);
    const char* what = names == bench::Names::Takes ? "takes" : folders ? "library subfolders" : "library names";
    std::printf("a folder of %d %s (median of %d, %s)\n", kFiles, what, kRuns, bench::platformName());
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
    bench::row("resident per entry, once shown", (once - base) / kFiles, "B");
    bench::row("resident per entry, at the peak", (peak - base) / kFiles, "B");
    return count > 0 ? 0 : 1;
}
