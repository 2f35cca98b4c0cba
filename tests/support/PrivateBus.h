#pragma once

// A D-Bus daemon of the test's own, on which python3-dbusmock plays the
// system's services, and the python that runs dbusmock (a python of the
// user's own, pyenv or a virtual environment, may lack Debian's modules). The
// same daemon serves as a session bus where its address is put in
// DBUS_SESSION_BUS_ADDRESS instead of DBUS_SYSTEM_BUS_ADDRESS.

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <memory>
#include <sys/prctl.h>

class PrivateBus
{
public:
    static constexpr int Patience = 15000;

    // A child that ends with the test, however the test ends.
    static void endsWithUs(QProcess& process)
    {
        process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    }

    // Why the bus alone cannot be had here; empty when it can.
    static QString missingDaemon()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            return QStringLiteral("dbus-daemon is not installed");
        return {};
    }

    // Why the bus with dbusmock on it cannot be had here; empty when it can.
    QString missing()
    {
        if (const QString daemon = missingDaemon(); !daemon.isEmpty())
            return daemon;
        for (const QString& candidate : {QStandardPaths::findExecutable(QStringLiteral("python3")),
                                         QStringLiteral("/usr/bin/python3")}) {
            if (candidate.isEmpty())
                continue;
            QProcess probe;
            probe.start(candidate, {QStringLiteral("-c"), QStringLiteral("import dbusmock")});
            if (probe.waitForFinished(Patience) && probe.exitStatus() == QProcess::NormalExit &&
                probe.exitCode() == 0) {
                m_python = candidate;
                return {};
            }
        }
        return QStringLiteral("python3-dbusmock is not installed");
    }

    // Starts the daemon; its address, or empty with the reason in error.
    QByteArray start(QString& error)
    {
        if (!m_folder.isValid()) {
            error = QStringLiteral("no folder for the bus");
            return {};
        }
        // A socket's path is at most 107 bytes; the test's folder may be deeper.
        QString socketFolder = m_folder.path();
        if (socketFolder.toLocal8Bit().size() > 60) {
            m_socketFolder =
                std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/tarnivel-bus-XXXXXX"));
            socketFolder = m_socketFolder->path();
        }
        QFile config(m_folder.filePath(QStringLiteral("bus.conf")));
        if (!config.open(QIODevice::WriteOnly)) {
            error = config.errorString();
            return {};
        }
        config.write(
            QStringLiteral(
                "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                "<busconfig>\n"
                "  <listen>unix:dir=%1</listen>\n"
                "  <auth>EXTERNAL</auth>\n"
                "  <policy context=\"default\">\n"
                "    <allow user=\"*\"/>\n"
                "    <allow own=\"*\"/>\n"
                "    <allow send_destination=\"*\"/>\n"
                "    <allow receive_sender=\"*\"/>\n"
                "  </policy>\n"
                "</busconfig>\n")
                .arg(socketFolder)
                .toUtf8());
        config.close();
        endsWithUs(m_daemon);
        m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + config.fileName(),
                        QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (!m_daemon.waitForStarted(Patience)) {
            error = m_daemon.errorString();
            return {};
        }
        const QDeadlineTimer deadline(Patience);
        while (!m_daemon.canReadLine() && !deadline.hasExpired())
            m_daemon.waitForReadyRead(int(deadline.remainingTime()));
        const QByteArray address = m_daemon.readLine().trimmed();
        if (address.isEmpty())
            error = QStringLiteral("dbus-daemon gave no address");
        return address;
    }

    void stop()
    {
        m_daemon.kill();
        m_daemon.waitForFinished(Patience);
    }

    // Starts dbusmock with arguments on process, its log of calls kept in the
    // bus's folder (it would otherwise fill a pipe no one reads).
    void startMock(QProcess& process, const QStringList& arguments)
    {
        endsWithUs(process);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setStandardOutputFile(m_folder.filePath(QStringLiteral("mock.log")),
                                      QIODevice::Append);
        process.start(m_python,
                      QStringList{QStringLiteral("-m"), QStringLiteral("dbusmock")} + arguments);
    }

private:
    QString m_python;
    QTemporaryDir m_folder;
    std::unique_ptr<QTemporaryDir> m_socketFolder;
    QProcess m_daemon;
};
