// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>

#include <chrono>

// Reads a child process's output up to a line that starts with `what`, adding what it read
// to `seen`; false when the child ended or `timeout` ran out first.
inline bool waitForLine(QProcess& child, const QByteArray& what, QByteArray* seen,
                        std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < timeout.count()) {
        while (child.canReadLine()) {
            const QByteArray line = child.readLine();
            *seen += line;
            if (line.startsWith(what))
                return true;
        }
        if (child.state() == QProcess::NotRunning)
            return false;
        child.waitForReadyRead(50);
    }
    return false;
}
