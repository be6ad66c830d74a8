// SPDX-License-Identifier: MIT

#pragma once

#include "privateserver.h"

#include <QFileInfo>

// A PulseAudio server of the test's own, with one null sink, on a socket in a temporary
// folder.
class PrivatePulse : public PrivateServer
{
public:
    static constexpr const char* kSink = "ambrel_test";

    PrivatePulse() = default;
    ~PrivatePulse() { resume(); }

    // Stops the server as a hung one is: its socket stays, and nothing on it is answered.
    void pause()
    {
        if (!m_paused && m_server.state() == QProcess::Running)
            m_paused = ::kill(static_cast<pid_t>(m_server.processId()), SIGSTOP) == 0;
    }
    void resume()
    {
        if (m_paused)
            ::kill(static_cast<pid_t>(m_server.processId()), SIGCONT);
        m_paused = false;
    }

    bool start(QString* why)
    {
        QProcessEnvironment env = privateEnvironment();
        env.insert(QStringLiteral("HOME"), dir());
        env.remove(QStringLiteral("PULSE_SERVER"));
        return launch(QStringLiteral("pulseaudio"),
                      { QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                        QStringLiteral("--disable-shm=yes"), QStringLiteral("--use-pid-file=no"), QStringLiteral("-L"),
                        QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket(),
                        QStringLiteral("-L"),
                        QStringLiteral("module-null-sink rate=48000 sink_name=") + QLatin1String(kSink) },
                      env, socket(), why);
    }

    // Starts the server and makes it this process's sound output: SDL's PulseAudio driver, on
    // this server, for every sound device the process opens from now on.
    bool startAsOutput(QString* why)
    {
        if (!start(why))
            return false;
        qputenv("PULSE_SERVER", serverString());
        qputenv("SDL_AUDIODRIVER", "pulseaudio");
        return true;
    }

    // The environment of a child process whose sound goes to this server: the test's, with
    // SDL's PulseAudio driver and this server.
    QProcessEnvironment clientEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PULSE_SERVER"), QString::fromLocal8Bit(serverString()));
        env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("pulseaudio"));
        return env;
    }

    // Starts `parec` on the null sink's monitor, writing raw stereo float32 at 48 kHz to
    // `file`, and waits until its first data has arrived, so that nothing played after it
    // returns is missed.
    bool record(QProcess& parec, const QString& file, QString* why) const
    {
        parec.setProcessEnvironment(clientEnvironment());
        parec.setStandardOutputFile(file);
        parec.start(QStringLiteral("parec"),
                    { QStringLiteral("--device=") + QLatin1String(kSink) + QStringLiteral(".monitor"),
                      QStringLiteral("--format=float32le"), QStringLiteral("--rate=48000"),
                      QStringLiteral("--channels=2"), QStringLiteral("--latency-msec=10"), QStringLiteral("--raw") });
        if (!parec.waitForStarted(5000)) {
            *why = QStringLiteral("parec did not start: ") + parec.errorString();
            return false;
        }
        // Recording has begun once the monitor's silence arrives.
        for (int i = 0; i < 100 && QFileInfo(file).size() < 48000; ++i)
            QThread::msleep(50);
        if (QFileInfo(file).size() < 48000) {
            *why = QStringLiteral("parec records nothing");
            return false;
        }
        return true;
    }

    QString socket() const { return m_dir.filePath(QStringLiteral("native")); }
    QByteArray serverString() const { return "unix:" + QFile::encodeName(socket()); }

private:
    bool m_paused = false;
};
