#pragma once

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

// A PulseAudio server of the test's own, with one null sink, on a socket in a temporary
// folder: nothing of the user's session is touched, and it stops with the object.
class PrivatePulse
{
public:
    static constexpr const char* kSink = "ambrel_test";

    bool start(QString* why)
    {
        if (!m_dir.isValid()) {
            *why = QStringLiteral("no temporary folder");
            return false;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        env.insert(QStringLiteral("HOME"), m_dir.path());
        env.remove(QStringLiteral("PULSE_SERVER"));
        m_server.setProcessEnvironment(env);
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.start(QStringLiteral("pulseaudio"),
                       { QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                         QStringLiteral("--disable-shm=yes"), QStringLiteral("--use-pid-file=no"), QStringLiteral("-L"),
                         QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket(),
                         QStringLiteral("-L"),
                         QStringLiteral("module-null-sink rate=48000 sink_name=") + QLatin1String(kSink) });
        if (!m_server.waitForStarted(5000)) {
            *why = QStringLiteral("pulseaudio did not start: ") + m_server.errorString();
            return false;
        }
        for (int i = 0; i < 100 && !QFile::exists(socket()); ++i)
            QThread::msleep(50);
        if (!QFile::exists(socket())) {
            *why = QStringLiteral("pulseaudio made no socket: ") + QString::fromLocal8Bit(m_server.readAll());
            return false;
        }
        return true;
    }

    QString socket() const { return m_dir.filePath(QStringLiteral("native")); }
    QByteArray serverString() const { return "unix:" + QFile::encodeName(socket()); }

    ~PrivatePulse()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(3000)) {
                m_server.kill();
                m_server.waitForFinished(3000);
            }
        }
    }

private:
    QTemporaryDir m_dir;
    QProcess m_server;
};
