// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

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

// Checks that the child, its window closed, ends within `timeout`, normally and with exit
// code 0; `notEnded` is the failure when it does not end. The rest of its output is added to
// `seen`, and the time since `since` goes to the log. The caller returns when this failed
// (QTest::currentTestFailed()).
inline void verifyChildEnds(QProcess& child, QByteArray* seen, std::chrono::milliseconds timeout, const char* notEnded,
                            const QElapsedTimer& since)
{
    const bool ended = child.waitForFinished(static_cast<int>(timeout.count()));
    *seen += child.readAll();
    QVERIFY2(ended, notEnded);
    qInfo("the program ended %lld ms after the close", static_cast<long long>(since.elapsed()));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QVERIFY2(child.exitCode() == 0, seen->constData());
}
