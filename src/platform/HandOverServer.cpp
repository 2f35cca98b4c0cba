#include "HandOverServer.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTimer>

#include <cerrno>

#include <sys/stat.h>

namespace {

const char* const AnsweredProperty = "handOverAnswered";

bool liveServerAt(const QString& path)
{
    QLocalSocket probe;
    probe.connectToServer(path);
    const bool live = probe.waitForConnected(500);
    probe.abort();
    return live;
}

} // namespace

HandOverServer::HandOverServer(HandOverTarget& target, QObject* parent)
    : QObject(parent), m_target(target)
{
    connect(&m_server, &QLocalServer::newConnection, this, &HandOverServer::takeConnections);
}

HandOverServer::~HandOverServer()
{
    // The connections go first, while the count they keep is still there.
    const QList<QLocalSocket*> sockets = m_server.findChildren<QLocalSocket*>();
    for (QLocalSocket* socket : sockets) {
        socket->disconnect(this);
        delete socket;
    }
}

bool HandOverServer::listen(const QString& path, QString* why)
{
    if (path.isEmpty()) {
        if (why)
            *why = QStringLiteral("There is no runtime folder for the socket.");
        return false;
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST) {
        if (why)
            *why = folder + QStringLiteral(" cannot be created.");
        return false;
    }
    if (!HandOver::folderIsPrivate(folder, m_owner, why))
        return false;
    switch (HandOver::socketFileAt(path, m_owner, why)) {
    case HandOver::SocketFile::Foreign:
        return false;
    case HandOver::SocketFile::Owners:
        if (liveServerAt(path)) {
            if (why)
                *why = path + QStringLiteral(" is already answered by another program.");
            return false;
        }
        // Left behind by a copy that crashed.
        QLocalServer::removeServer(path);
        break;
    case HandOver::SocketFile::Missing:
        break;
    }
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    m_server.setMaxPendingConnections(MaxConnections);
    if (!m_server.listen(path)) {
        if (why)
            *why = m_server.errorString();
        return false;
    }
    return true;
}

void HandOverServer::takeConnections()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (m_open >= MaxConnections) {
            answer(socket, HandOver::reply(HandOver::TooMany));
            continue;
        }
        ++m_open;
        connect(socket, &QObject::destroyed, this, [this] { --m_open; });
        // Nothing beyond one request's worth is ever read in.
        socket->setReadBufferSize(HandOver::MaxImportLineLength);
        auto* timer = new QTimer(socket);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, socket,
                [this, socket] { answer(socket, HandOver::reply(HandOver::TimedOut)); });
        timer->start(m_readTimeoutMs);
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] { readRequest(socket); });
        readRequest(socket);
    }
}

void HandOverServer::readRequest(QLocalSocket* socket)
{
    if (socket->property(AnsweredProperty).toBool())
        return;
    const QByteArray data = socket->peek(HandOver::MaxImportLineLength);
    // A file's path may be longer than a number.
    const bool isImport = data.startsWith("IMPORT ");
    const qsizetype limit = isImport ? HandOver::MaxImportLineLength : HandOver::MaxLineLength;
    const qsizetype end = data.indexOf('\n');
    if (end < 0 || end >= limit) {
        if (end >= 0 || data.size() >= limit)
            answer(socket, HandOver::reply(HandOver::TooLong));
        return;
    }
    // One request a connection: whatever follows the line makes it no request.
    const bool alone = socket->bytesAvailable() == end + 1;
    const QByteArrayView line = QByteArrayView(data).first(end);
    if (isImport) {
        readImportRequest(socket, alone ? HandOver::pathOfImportRequest(line) : QString());
        return;
    }
    const QString number = alone ? HandOver::numberOfRequest(line) : QString();
    if (number.isNull()) {
        answer(socket, HandOver::reply(HandOver::Malformed));
        return;
    }
    // Asking the program could process events; a request that arrives
    // meanwhile waits for nothing and is told the program is busy.
    if (m_asking) {
        answer(socket, HandOver::reply(HandOver::Busy));
        return;
    }
    m_asking = true;
    const HandOverTarget::Answer taken = m_target.handOver(number);
    m_asking = false;
    answer(socket,
           HandOver::reply(taken == HandOverTarget::Answer::Taken ? nullptr : HandOver::Busy));
}

void HandOverServer::readImportRequest(QLocalSocket* socket, const QString& path)
{
    if (path.isNull() || !m_fileTarget) {
        answer(socket, HandOver::reply(HandOver::Malformed));
        return;
    }
    const char* refusal = nullptr;
    if (!HandOver::isOwnersFile(path, m_owner, &refusal)) {
        answer(socket, HandOver::reply(refusal));
        return;
    }
    if (m_asking) {
        answer(socket, HandOver::reply(HandOver::Busy));
        return;
    }
    m_asking = true;
    const HandOverTarget::Answer taken = m_fileTarget->handOverFile(path);
    m_asking = false;
    answer(socket,
           HandOver::reply(taken == HandOverTarget::Answer::Taken ? nullptr : HandOver::Busy));
}

void HandOverServer::answer(QLocalSocket* socket, const QByteArray& reply)
{
    if (socket->property(AnsweredProperty).toBool())
        return;
    socket->setProperty(AnsweredProperty, true);
    if (socket->state() == QLocalSocket::UnconnectedState) {
        // Gone before the answer: no disconnected signal will come.
        socket->deleteLater();
        return;
    }
    socket->write(reply);
    socket->disconnectFromServer();
}
