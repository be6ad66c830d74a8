// SPDX-License-Identifier: MIT

#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>

// The major version of the weston on the path, or 0 (with `why`) when it tells none. Backends
// are named "headless-backend.so" before weston 12 and "headless" from it on, and the pixman
// renderer is asked for with --use-pixman before it and --renderer=pixman from it on.
inline int westonMajorVersion(QString* why)
{
    QProcess version;
    version.setProcessChannelMode(QProcess::MergedChannels);
    version.start(QStringLiteral("weston"), { QStringLiteral("--version") });
    if (!version.waitForFinished(10000)) {
        *why = QStringLiteral("weston --version: ") + version.errorString();
        return 0;
    }
    const QRegularExpressionMatch m
        = QRegularExpression(QStringLiteral("weston (\\d+)\\.")).match(QString::fromLocal8Bit(version.readAll()));
    if (!m.hasMatch()) {
        *why = QStringLiteral("weston tells no version");
        return 0;
    }
    return m.captured(1).toInt();
}

// The name weston of version `major` loads the backend `name` ("headless", "x11") by.
inline QString westonBackend(int major, const QString& name)
{
    return major >= 12 ? name : name + QStringLiteral("-backend.so");
}
