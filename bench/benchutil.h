// SPDX-License-Identifier: MIT

#pragma once

// Small helpers shared by the benchmarks: medians, timing and process figures.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bench {

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

template <typename F> double millis(F&& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// CPU time of a process, all its threads, in seconds: the scheduler's own nanosecond count
// from /proc/<pid>/task/*/schedstat, far finer than the clock ticks of /proc/<pid>/stat.
inline double cpuSeconds(qint64 pid)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    double ns = 0;
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(tasks.filePath(task) + QStringLiteral("/schedstat"));
        if (f.open(QIODevice::ReadOnly))
            ns += f.readAll().split(' ').value(0).toDouble();
    }
    return ns / 1e9;
}

// Resident memory of this process, in MiB.
inline double residentMiB()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Starts this benchmark again as `self --child mode`, so each measurement gets a fresh
// process: on the offscreen platform unless the caller chose one (scripts/bench --desktop
// runs everything under a private X server).
inline void startChild(QProcess& p, const QString& self, const QString& mode)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(self, { QStringLiteral("--child"), mode });
}

// True when this run is the child that startChild() started.
inline bool isChild(int argc, char** argv)
{
    return argc == 3 && std::string_view(argv[1]) == "--child";
}

// The platform the benchmark's windows run on, for the heading.
inline const char* platformName()
{
    static const QByteArray name
        = qEnvironmentVariableIsSet("QT_QPA_PLATFORM") ? qgetenv("QT_QPA_PLATFORM") : QByteArray("offscreen");
    return name.constData();
}

// The windows of a benchmark run offscreen unless the caller chose a platform.
inline void offscreenUnlessChosen()
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Makes `count` empty files in `folder`, named like a recording session's takes: every
// third is a .txt, the rest .wav.
inline void makeTakes(const QByteArray& folder, int count)
{
    for (int i = 0; i < count; ++i) {
        const QByteArray name = folder + "/take" + QByteArray::number(i) + (i % 3 ? ".wav" : ".txt");
        ::close(::open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    }
}

// Makes `count` empty files in `folder` named like a sample library's, about 21 bytes, a tenth
// of them beyond ASCII ("Piano_C4_v2_1234.wav", "Flûte_A3_v1_1239.wav"): every third a .txt.
// With `folders`, subfolders of those names without the extension.
inline void makeLibrary(const QByteArray& folder, int count, bool folders = false)
{
    static const char* const kInstruments[]
        = { "Piano", "Kick", "Snare", "Bass", "Pad", "Choir", "Brass", "Harp", "Tom" };
    static const char* const kBeyond[] = { "Flûte", "Glöckchen", "Cymbale_été", "Тарелка", "太鼓" };
    static const char* const kNotes[] = { "C4", "D#3", "F2", "A3", "G5" };
    for (int i = 0; i < count; ++i) {
        const QByteArray name = folder + '/' + (i % 10 == 9 ? kBeyond[i / 10 % 5] : kInstruments[i % 9]) + '_'
            + kNotes[i / 9 % 5] + "_v" + QByteArray::number(i % 4 + 1) + '_' + QByteArray::number(i);
        if (folders)
            ::mkdir(name.constData(), 0755);
        else
            ::close(::open((name + (i % 3 ? ".wav" : ".txt")).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    }
}

// What the large folder holds.
enum class Names { Takes, Library, LibraryFolders };

// A temporary folder with two subfolders: `big` with `count` takes (or sample library names,
// as files or as subfolders), `small` with ten takes.
struct TakesTree {
    QTemporaryDir dir;
    QByteArray top = QFile::encodeName(dir.path());
    QByteArray big = top + "/big";
    QByteArray small = top + "/small";
    explicit TakesTree(int count, Names names = Names::Takes)
    {
        ::mkdir(big.constData(), 0755);
        ::mkdir(small.constData(), 0755);
        if (names == Names::Takes)
            makeTakes(big, count);
        else
            makeLibrary(big, count, names == Names::LibraryFolders);
        makeTakes(small, 10);
    }
};

// The floor of every listing: readdir over the folder, counting its regular files and
// subfolders.
inline size_t bareScan(const QByteArray& folder)
{
    DIR* d = ::opendir(folder.constData());
    size_t count = 0;
    while (const dirent* e = ::readdir(d))
        count += e->d_type == DT_REG || (e->d_type == DT_DIR && e->d_name[0] != '.');
    ::closedir(d);
    return count;
}

inline void row(const char* what, double value, const char* unit)
{
    std::printf("  %-58s %12.3f %s\n", what, value, unit);
    std::fflush(stdout);
}

} // namespace bench
