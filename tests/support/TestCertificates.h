/*
 * Runs the openssl program to build a short-lived chain of trust in a folder, then turns it into
 * TLS configurations for the two ends of a test connection. make() leaves PEM files behind and
 * returns their paths. The struct holds those paths only, and each configuration reads the files
 * again when asked, so the folder must outlive the calls.
 */
#pragma once

// A certificate authority of the test's own and a server certificate it
// signs for 127.0.0.1 and localhost, made with the openssl program in a
// folder of the test's.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QStandardPaths>

#include <optional>

struct TestCertificates
{
    QString authority;   // the authority's certificate, PEM
    QString certificate; // the server's, PEM
    QString key;         // the server's key, PEM

    // Makes the files, their names starting with name; none, with the
    // reason in error, when openssl is missing or fails.
    static std::optional<TestCertificates> make(const QString& folder, const QString& name,
                                                QString& error)
    {
        // Looked up first, so that a missing program gives a clear reason instead of a failed
        // start with no output to show.
        if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty()) {
            error = QStringLiteral("openssl is not installed");
            return std::nullopt;
        }
        const QDir dir(folder);
        // With name "dav", file("-ca.pem") is dav-ca.pem in the folder, so sets with different
        // names can share one folder.
        const auto file = [&](const char* suffix) {
            return dir.filePath(name + QLatin1String(suffix));
        };
        // Filled by position: authority, certificate, key. Reordering the fields would swap the
        // paths without a compile error.
        TestCertificates made{file("-ca.pem"), file("-server.pem"), file("-server.key")};
        QFile extensions(file("-ext.cnf"));
        if (!extensions.open(QIODevice::WriteOnly)) {
            error = extensions.errorString();
            return std::nullopt;
        }
        // Clients match the address they connect to against subjectAltName, so both the IP address
        // and the host name are listed.
        extensions.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                         "basicConstraints=CA:FALSE\n"
                         "keyUsage=digitalSignature,keyEncipherment\n"
                         "extendedKeyUsage=serverAuth\n");
        // Closed here so that the text is on disk before openssl reads it in the last step.
        extensions.close();
        // With -nodes the keys are written without a passphrase; otherwise openssl would prompt
        // for one.
        const QStringList ec{
            QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
        // The order matters: the authority signs itself, the server's key and request are made,
        // then the authority signs the request. The last step reads files from both earlier ones.
        const QList<QStringList> steps{
            QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec +
                QStringList{QStringLiteral("-keyout"), file("-ca.key"), QStringLiteral("-out"),
                            made.authority, QStringLiteral("-days"), QStringLiteral("2"),
                            QStringLiteral("-subj"), QStringLiteral("/CN=Tarnivel test ") + name,
                            QStringLiteral("-addext"),
                            QStringLiteral("basicConstraints=critical,CA:TRUE"),
                            QStringLiteral("-addext"),
                            QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")},
            QStringList{QStringLiteral("req")} + ec +
                QStringList{QStringLiteral("-keyout"), made.key, QStringLiteral("-out"),
                            file("-server.csr"), QStringLiteral("-subj"),
                            QStringLiteral("/CN=127.0.0.1")},
            QStringList{QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                        file("-server.csr"), QStringLiteral("-CA"), made.authority,
                        QStringLiteral("-CAkey"), file("-ca.key"),
                        QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), made.certificate,
                        QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"),
                        extensions.fileName()},
        };
        for (const QStringList& arguments : steps) {
            QProcess openssl;
            // openssl writes its complaints to standard error; merging lets readAll() pick them up
            // for the error text.
            openssl.setProcessChannelMode(QProcess::MergedChannels);
            openssl.start(QStringLiteral("openssl"), arguments);
            // waitForFinished() is also false when the program did not start. The exit code means
            // something only after a normal exit, so that is tested first.
            if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit ||
                openssl.exitCode() != 0) {
                // Starts with the subcommand, as in "openssl req: " or "openssl x509: ", to show
                // which step failed.
                error = QStringLiteral("openssl ") + arguments.first() + QStringLiteral(": ") +
                        QString::fromLocal8Bit(openssl.readAll());
                return std::nullopt;
            }
        }
        return made;
    }

    // What a TLS server of the test's answers with.
    QSslConfiguration serverConfiguration() const
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // value(0) gives a null certificate when the file holds none, where first() would assert.
        tls.setLocalCertificate(QSslCertificate::fromPath(certificate, QSsl::Pem).value(0));
        QFile file(key);
        // The algorithm has to be named to read a key, and it must agree with the "ec" that make()
        // asks openssl for.
        if (file.open(QIODevice::ReadOnly))
            tls.setPrivateKey(QSslKey(file.readAll(), QSsl::Ec, QSsl::Pem));
        // The server does not ask the client for a certificate.
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        return tls;
    }

    // What a client of the test's trusts: the system's and this authority.
    QSslConfiguration clientConfiguration() const
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // Added to the default list, not put in its place; without it the handshake would fail on
        // an unknown issuer.
        tls.addCaCertificates(QSslCertificate::fromPath(authority, QSsl::Pem));
        return tls;
    }
};
