/*
 * Runs a Radicale process as a child and talks to it over the loopback interface. missing() picks
 * the python to run it with, and start() writes the files, launches the process and polls until
 * the port takes a connection. start() also stores the port, user, password and TLS choice, which
 * url() and request() read, so it comes before them. The address book and card helpers each send
 * one request() and judge its status.
 */
#pragma once

// Debian's Radicale, a real CardDAV server, started for a test on a free
// port of 127.0.0.1 with its configuration, users and storage in a folder
// of the test's, and ended with the test. Plain HTTP, or HTTPS with the
// test's own certificates. Beside it, blocking helpers that make an
// address book and put and delete cards over HTTP, as another client would.

#include "TestCertificates.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <csignal>
#include <optional>
#include <sys/prctl.h>

class Radicale final
{
public:
    // Milliseconds for a single wait, not for a whole call: start() can spend it once on the
    // launch and again on the polling.
    static constexpr int Patience = 15000;

    Radicale() = default;
    ~Radicale() { stop(); }
    Q_DISABLE_COPY_MOVE(Radicale)

    // Why Radicale cannot run here; empty when it can. A python of the
    // user's own (pyenv, a virtual environment) may lack Debian's modules.
    QString missing()
    {
        // The python on PATH is tried first, then the system's; the first that can import radicale
        // is kept in m_python for start().
        for (const QString& candidate : {QStandardPaths::findExecutable(QStringLiteral("python3")),
                                         QStringLiteral("/usr/bin/python3")}) {
            if (candidate.isEmpty())
                continue;
            QProcess probe;
            probe.start(candidate, {QStringLiteral("-c"), QStringLiteral("import radicale")});
            // waitForFinished() is also false when the program could not be started, so an absent
            // candidate just leads to the next one.
            if (probe.waitForFinished(Patience) && probe.exitStatus() == QProcess::NormalExit &&
                probe.exitCode() == 0) {
                m_python = candidate;
                return {};
            }
        }
        return QStringLiteral("radicale is not installed");
    }

    // Starts the server in folder with one user; tls for HTTPS. False, with
    // the reason in error, when it does not answer in time.
    bool start(const QString& folder, const QString& user, const QString& password, QString& error,
               const std::optional<TestCertificates>& tls = std::nullopt)
    {
        // missing() is called here for its side effect of setting m_python; a caller that has
        // already had success from it pays for no second probe.
        if (m_python.isEmpty() && !missing().isEmpty()) {
            error = QStringLiteral("radicale is not installed");
            return false;
        }
        m_tls = tls;
        m_user = user;
        m_password = password;
        {
            // Port 0 lets the system choose a free port. The block ends the probe, and so its hold
            // on the port, before Radicale has to bind it.
            QTcpServer probe;
            if (!probe.listen(QHostAddress::LocalHost, 0)) {
                error = probe.errorString();
                return false;
            }
            m_port = probe.serverPort();
        }
        const QDir dir(folder);
        QFile users(dir.filePath(QStringLiteral("users")));
        QFile config(dir.filePath(QStringLiteral("radicale.conf")));
        if (!users.open(QIODevice::WriteOnly) || !config.open(QIODevice::WriteOnly)) {
            error = QStringLiteral("cannot write Radicale's files");
            return false;
        }
        // One line such as ann:secret, in clear to match htpasswd_encryption = plain below.
        // Closing the file flushes it before the server reads it.
        users.write((user + u':' + password + u'\n').toUtf8());
        users.close();
        QString text = QStringLiteral("[server]\nhosts = 127.0.0.1:%1\n").arg(m_port);
        if (tls)
            text += QStringLiteral("ssl = True\ncertificate = %1\nkey = %2\n")
                        .arg(tls->certificate, tls->key);
        // The arg() call applies to this literal alone, so its %1 and %2 start afresh. With
        // owner_only the user reaches only paths under their own name, such as /ann/.
        text += QStringLiteral("[auth]\ntype = htpasswd\nhtpasswd_filename = %1\n"
                               "htpasswd_encryption = plain\ndelay = 0\n"
                               "[storage]\nfilesystem_folder = %2\n"
                               "[rights]\ntype = owner_only\n"
                               "[web]\ntype = none\n"
                               "[logging]\nlevel = warning\n")
                    .arg(users.fileName(), dir.filePath(QStringLiteral("collections")));
        config.write(text.toUtf8());
        config.close();

        // Runs in the child before python does: the kernel kills the server when the thread that
        // started it ends, even after a crash that skips the destructor.
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // Both output channels go to this file, so no pipe can fill up unread; each start
        // truncates it.
        m_process.setStandardOutputFile(dir.filePath(QStringLiteral("radicale.log")));
        m_process.start(m_python, {QStringLiteral("-m"), QStringLiteral("radicale"),
                                   QStringLiteral("--config"), config.fileName()});
        if (!m_process.waitForStarted(Patience)) {
            error = m_process.errorString();
            return false;
        }
        const QDeadlineTimer deadline(Patience);
        // A started process is not yet a listening one, so each round tries a plain TCP
        // connection, over TLS too, without a handshake.
        while (!deadline.hasExpired()) {
            if (m_process.state() != QProcess::Running) {
                error = QStringLiteral("radicale ended: see ") +
                        dir.filePath(QStringLiteral("radicale.log"));
                return false;
            }
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, m_port);
            if (socket.waitForConnected(200))
                return true;
            // A pause of at most 100 ms between tries, cut short if the process ends, which the
            // state check above then reports.
            m_process.waitForFinished(100);
        }
        error = QStringLiteral("radicale does not answer on port %1").arg(m_port);
        return false;
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        // Asks politely first and kills only after Patience; the last wait reaps a killed process
        // and returns at once for one already finished.
        m_process.terminate();
        if (!m_process.waitForFinished(Patience))
            m_process.kill();
        m_process.waitForFinished(Patience);
    }

    QUrl url(const QString& path = QStringLiteral("/")) const
    {
        QUrl url;
        url.setScheme(m_tls ? QStringLiteral("https") : QStringLiteral("http"));
        url.setHost(QStringLiteral("127.0.0.1"));
        url.setPort(m_port);
        url.setPath(path);
        return url;
    }

    // The server's process, for what it costs (a benchmark's figures).
    qint64 processId() const { return m_process.processId(); }

    // One request as the user, blocking; its status, 0 when it got none.
    int request(const QByteArray& method, const QString& path, const QByteArray& body = {},
                const QByteArray& contentType = {})
    {
        QSslSocket socket;
        if (m_tls) {
            socket.setSslConfiguration(m_tls->clientConfiguration());
            socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), m_port);
            if (!socket.waitForEncrypted(Patience))
                return 0;
        } else {
            socket.connectToHost(QHostAddress::LocalHost, m_port);
            if (!socket.waitForConnected(Patience))
                return 0;
        }
        // The path is percent-encoded here, so callers pass it readable: "/ann/my friends/" goes
        // out as "/ann/my%20friends/".
        QByteArray head = method + ' ' + QUrl(path).toEncoded() + " HTTP/1.1\r\n";
        head += "Host: 127.0.0.1:" + QByteArray::number(m_port) + "\r\n";
        head += "Authorization: Basic " + (m_user + u':' + m_password).toUtf8().toBase64() + "\r\n";
        if (!contentType.isEmpty())
            head += "Content-Type: " + contentType + "\r\n";
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        // The loop below reads until the connection closes and never looks at the answer's length;
        // without this header it could wait out the whole deadline.
        head += "Connection: close\r\n\r\n";
        socket.write(head + body);
        QByteArray answer;
        const QDeadlineTimer deadline(Patience);
        while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
            socket.waitForReadyRead(int(deadline.remainingTime()));
            answer += socket.readAll();
        }
        // Takes what arrived together with the close, after the loop's last read.
        answer += socket.readAll();
        // "HTTP/1.1 201 Created" splits into three parts, and the second gives 201; an empty
        // answer has no second part and gives 0.
        const QList<QByteArray> status = answer.left(answer.indexOf('\r')).split(' ');
        return status.value(1).toInt();
    }

    // An address book at path ("/ann/friends/"), by the extended MKCOL.
    bool makeAddressBook(const QString& path, const QString& displayName)
    {
        // The name is escaped so that an ampersand or angle bracket in it keeps the XML well
        // formed.
        const QByteArray body =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<mkcol xmlns=\"DAV:\" xmlns:CR=\"urn:ietf:params:xml:ns:carddav\"><set><prop>"
            "<resourcetype><collection/><CR:addressbook/></resourcetype><displayname>" +
            displayName.toHtmlEscaped().toUtf8() + "</displayname></prop></set></mkcol>";
        return request("MKCOL", path, body, "application/xml; charset=utf-8") == 201;
    }

    bool putCard(const QString& path, const QByteArray& vcard)
    {
        // 201 means a new card, 204 one replaced.
        const int status = request("PUT", path, vcard, "text/vcard; charset=utf-8");
        return status == 201 || status == 204;
    }

    bool deleteCard(const QString& path)
    {
        const int status = request("DELETE", path);
        return status == 200 || status == 204;
    }

private:
    QString m_python;
    QProcess m_process;
    // Holds a value exactly when the last start() was given certificates; url() and request()
    // choose HTTPS by it.
    std::optional<TestCertificates> m_tls;
    QString m_user;
    QString m_password;
    quint16 m_port = 0;
};
