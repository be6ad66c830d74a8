// SPDX-License-Identifier: MIT

#pragma once

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>

// A server process of a test's own, its sockets and runtime files in a temporary folder of
// its own: nothing of the user's session is touched, and it stops with the object.
class PrivateServer
{
public:
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    QString dir() const { return m_dir.path(); }
    // What the server has printed so far.
    QString log() { return QString::fromLocal8Bit(m_server.readAll()); }

protected:
    PrivateServer() = default;

    ~PrivateServer()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(3000)) {
                m_server.kill();
                m_server.waitForFinished(3000);
            }
        }
    }

    // The environment to start the server in: the test's, with the runtime folder the private one.
    QProcessEnvironment privateEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        return env;
    }

    // Starts `program` and waits (5 s at most) until it has made `socket`.
    bool launch(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
                const QString& socket, QString* why)
    {
        if (!m_dir.isValid()) {
            *why = QStringLiteral("no temporary folder");
            return false;
        }
        m_server.setProcessEnvironment(env);
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        // Also when the test dies without unwinding (a crash, CTest's timeout).
        m_server.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_server.start(program, arguments);
        if (!m_server.waitForStarted(5000)) {
            *why = program + QStringLiteral(" did not start: ") + m_server.errorString();
            return false;
        }
        for (int i = 0; i < 100 && !QFile::exists(socket) && m_server.state() == QProcess::Running; ++i)
            QThread::msleep(50);
        if (!QFile::exists(socket)) {
            m_server.waitForFinished(100);
            *why = program + QStringLiteral(" made no socket: ") + log();
            return false;
        }
        return true;
    }

    QTemporaryDir m_dir;
    QProcess m_server;
};
