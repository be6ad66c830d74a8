#pragma once

// Small helpers shared by the benchmarks: medians, timing and process figures.

#include <QFile>
#include <QProcess>
#include <QString>

#include <algorithm>
#include <chrono>
#include <string_view>
#include <cstdio>
#include <vector>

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

// CPU time (user + system) of a process, in seconds, from /proc.
inline double cpuSeconds(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = f.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // Fields 14 and 15 of stat (utime, stime), counted from after the command name.
    const double ticks = fields.value(11).toDouble() + fields.value(12).toDouble();
    return ticks / double(sysconf(_SC_CLK_TCK));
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

// Starts this benchmark again as `self --child mode`, on the offscreen platform, so each
// measurement gets a fresh process.
inline void startChild(QProcess& p, const QString& self, const QString& mode)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(self, { QStringLiteral("--child"), mode });
}

// True when this run is the child that startChild() started.
inline bool isChild(int argc, char** argv)
{
    return argc == 3 && std::string_view(argv[1]) == "--child";
}

inline void row(const char* what, double value, const char* unit)
{
    std::printf("  %-58s %12.3f %s\n", what, value, unit);
    std::fflush(stdout);
}

} // namespace bench
