// Listing a folder of 100,000 files: a bare readdir scan, the listing the file list makes
// (scan, match, natural sort) and the file list control itself, each as a median of 7;
// then the filter toggle on the same folder, both ways.
#include "benchutil.h"
#include "browse/filelistbox.h"
#include "browse/filesystem.h"
#include "browse/folderlisting.h"
#include "platform/system.h"

#include <QApplication>
#include <QTemporaryDir>

#include <dirent.h>
#include <fcntl.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    constexpr int kFiles = 100'000;
    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path());
    for (int i = 0; i < kFiles; ++i) {
        const QByteArray name = root + "/take" + QByteArray::number(i) + (i % 3 ? ".wav" : ".txt");
        ::close(::open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    }
    const auto fs = ambrel::makeSystemFileSystem();

    std::vector<double> bare, listing, control, narrow, widen;
    ambrel::FileListBox list(fs, "/");
    list.resize(273, 355);
    list.show();
    size_t count = 0;
    for (int run = 0; run < 7; ++run) {
        bare.push_back(bench::millis([&] {
            DIR* d = ::opendir(root.constData());
            count = 0;
            while (const dirent* e = ::readdir(d))
                count += e->d_type == DT_REG;
            ::closedir(d);
        }));
        listing.push_back(bench::millis([&] { count = ambrel::matchingFiles(fs->list(root), u"*.*").size(); }));
        control.push_back(bench::millis([&] {
            list.setPath(root);
            QCoreApplication::processEvents();
        }));
        narrow.push_back(bench::millis([&] {
            list.setPattern(QStringLiteral("*.wav"));
            QCoreApplication::processEvents();
        }));
        widen.push_back(bench::millis([&] {
            list.setPattern(QStringLiteral("*.*"));
            QCoreApplication::processEvents();
        }));
    }
    std::printf("listing a folder of %d files (median of 7)\n", kFiles);
    bench::row("bare readdir scan", bench::median(bare), "ms");
    bench::row("listing: scan, match, natural sort", bench::median(listing), "ms");
    bench::row("file list control: setPath, shown", bench::median(control), "ms");
    bench::row("ratio listing / bare scan", bench::median(listing) / bench::median(bare), "");
    bench::row("ratio control / bare scan", bench::median(control) / bench::median(bare), "");
    bench::row("filter toggle to *.wav", bench::median(narrow), "ms");
    bench::row("filter toggle back to *.*", bench::median(widen), "ms");
    bench::row("ratio toggle to *.wav / bare scan", bench::median(narrow) / bench::median(bare), "");
    return count > 0 ? 0 : 1;
}
