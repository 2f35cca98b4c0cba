#pragma once

// A small HTTP server on 127.0.0.1 (a free port), plain or over TLS, that
// answers each method and path from a script of canned replies, and can
// misbehave on purpose: never answer, trickle its answer a byte at a time,
// send a body without end. It records every request (method, path, headers,
// body) so that a test sees where a header went. Each answer closes its
// connection.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <optional>
#include <utility>

class ScriptedHttpServer final : public QObject
{
public:
    enum class Manner
    {
        Normal,
        NeverAnswer, // reads the request and says nothing, the connection left open
        Trickle,     // the whole answer, one byte each trickleMs
        Endless,     // a body without end: no length given, and bytes as fast as taken
    };

    struct Reply
    {
        int status = 200;
        QByteArray body;
        QList<std::pair<QByteArray, QByteArray>> headers;
        Manner manner = Manner::Normal;
        int trickleMs = 1000;
    };

    struct Request
    {
        QByteArray method;
        QByteArray path;
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
        quint16 port = 0; // the server that took it
    };

    // tls: the server's certificate and key, for an HTTPS server.
    explicit ScriptedHttpServer(std::optional<QSslConfiguration> tls = std::nullopt)
    {
        if (tls) {
            auto* server = new QSslServer(this);
            server->setSslConfiguration(*tls);
            server->setHandshakeTimeout(5000);
            m_server = server;
        } else {
            m_server = new QTcpServer(this);
        }
        m_tls = tls.has_value();
        connect(m_server, &QTcpServer::pendingConnectionAvailable, this,
                &ScriptedHttpServer::takeConnections);
        m_server->listen(QHostAddress::LocalHost, 0);
    }

    bool listening() const { return m_server->isListening(); }
    quint16 port() const { return m_server->serverPort(); }

    // This server's address for path, under the host name given.
    QUrl url(const QString& path = QStringLiteral("/"),
             const QString& host = QStringLiteral("127.0.0.1")) const
    {
        QUrl url;
        url.setScheme(m_tls ? QStringLiteral("https") : QStringLiteral("http"));
        url.setHost(host);
        url.setPort(port());
        url.setPath(path);
        return url;
    }

    // Queues reply for method and path, for a request whose body holds
    // bodyHolds (any body where empty); the last reply queued for a route
    // answers every request after it. A request goes to the first route
    // queued that takes it; one that none takes gets 404.
    void on(const QByteArray& method, const QByteArray& path, Reply reply,
            const QByteArray& bodyHolds = {})
    {
        QList<Route>& routes = m_script[method + ' ' + path];
        for (Route& route : routes) {
            if (route.bodyHolds == bodyHolds) {
                route.replies.append(std::move(reply));
                return;
            }
        }
        routes.append({bodyHolds, {std::move(reply)}});
    }

    static Reply multistatus(const QByteArray& xml)
    {
        return {207, xml, {{"Content-Type", "application/xml; charset=utf-8"}}};
    }
    static Reply redirect(const QByteArray& location, int status = 301)
    {
        return {status, {}, {{"Location", location}}};
    }

    QList<Request> requests;
    int connections = 0;
    qint64 bytesSent = 0;

private:
    struct Route
    {
        QByteArray bodyHolds;
        QList<Reply> replies;
    };

    struct Connection
    {
        QByteArray buffer;
        bool answered = false;
    };

    void takeConnections()
    {
        while (m_server->hasPendingConnections()) {
            QTcpSocket* socket = m_server->nextPendingConnection();
            ++connections;
            auto state = std::make_shared<Connection>();
            connect(socket, &QTcpSocket::readyRead, socket,
                    [this, socket, state] { read(socket, *state); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            read(socket, *state);
        }
    }

    void read(QTcpSocket* socket, Connection& state)
    {
        state.buffer += socket->readAll();
        if (state.answered)
            return;
        const qsizetype headEnd = state.buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        Request request;
        request.port = port();
        const QList<QByteArray> lines = state.buffer.left(headEnd).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
        }
        const qsizetype length = request.headers.value("content-length").toLongLong();
        if (state.buffer.size() < headEnd + 4 + length)
            return;
        request.body = state.buffer.mid(headEnd + 4, length);
        state.answered = true;
        requests.append(request);
        answer(socket, request);
    }

    void answer(QTcpSocket* socket, const Request& request)
    {
        Reply reply{404, "Not here", {}};
        for (Route& route : m_script[request.method + ' ' + request.path]) {
            if (!request.body.contains(route.bodyHolds))
                continue;
            reply = route.replies.size() > 1 ? route.replies.takeFirst() : route.replies.first();
            break;
        }
        if (reply.manner == Manner::NeverAnswer)
            return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Scripted\r\n";
        for (const auto& [name, value] : std::as_const(reply.headers))
            head += name + ": " + value + "\r\n";
        head += "Connection: close\r\n";
        if (reply.manner == Manner::Endless) {
            head += "\r\n";
            send(socket, head);
            const auto more = [this, socket] {
                while (socket->state() == QAbstractSocket::ConnectedState &&
                       socket->bytesToWrite() < qsizetype(1024) * 1024)
                    send(socket, QByteArray(64 * 1024, 'x'));
            };
            connect(socket, &QTcpSocket::bytesWritten, socket, more);
            more();
            return;
        }
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n";
        const QByteArray whole = head + reply.body;
        if (reply.manner == Manner::Trickle) {
            auto* timer = new QTimer(socket);
            auto sent = std::make_shared<qsizetype>(0);
            connect(timer, &QTimer::timeout, socket, [this, socket, timer, whole, sent] {
                if (*sent >= whole.size()) {
                    timer->stop();
                    socket->disconnectFromHost();
                    return;
                }
                send(socket, whole.mid((*sent)++, 1));
            });
            timer->start(reply.trickleMs);
            return;
        }
        send(socket, whole);
        socket->disconnectFromHost();
    }

    void send(QTcpSocket* socket, const QByteArray& bytes) { bytesSent += socket->write(bytes); }

    QTcpServer* m_server = nullptr;
    bool m_tls = false;
    QHash<QByteArray, QList<Route>> m_script;
};
