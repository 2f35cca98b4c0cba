#include "HandOverServer.h"

#include "platform/Logging.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

// One caller: its socket, what it has sent so far, and the time it has left.
class HandOverConnection final : public QObject
{
    int m_fd;

public:
    HandOverConnection(int fd, QObject* parent)
        : QObject(parent), m_fd(fd), readable(fd, QSocketNotifier::Read, this)
    {
        timer.setSingleShot(true);
    }
    ~HandOverConnection() override { shut(); }
    Q_DISABLE_COPY_MOVE(HandOverConnection)

    // Reads what has come, but never more than one request's worth; false
    // once the caller has gone.
    bool receive()
    {
        std::array<char, HandOver::MaxImportLineLength> buffer{};
        while (data.size() < HandOver::MaxImportLineLength) {
            const ssize_t got =
                ::recv(m_fd, buffer.data(), size_t(HandOver::MaxImportLineLength - data.size()), 0);
            if (got > 0) {
                data.append(buffer.data(), got);
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            // Nothing more for now, or the end of the stream (or a reset).
            return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
        return true;
    }

    // Sends the one reply and ends the stream after it.
    void send(const QByteArray& reply) const
    {
        // A caller that has gone misses its answer: nothing else is to be done
        // about it, and no signal comes of it. The reply is far smaller than a
        // fresh socket's buffer, so it goes out whole or not at all.
        while (::send(m_fd, reply.constData(), size_t(reply.size()), MSG_NOSIGNAL) < 0 &&
               errno == EINTR) {
        }
        ::shutdown(m_fd, SHUT_WR);
    }

    // Reads and drops whatever still comes; false once the caller has gone.
    // A caller that never stops writing gets a bounded share of each turn of
    // the event loop.
    bool drain() const
    {
        std::array<char, 4096> buffer{};
        for (int turn = 0; turn < 16; ++turn) {
            const ssize_t got = ::recv(m_fd, buffer.data(), buffer.size(), 0);
            if (got > 0 || (got < 0 && errno == EINTR))
                continue;
            return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
        return true;
    }

    // No more events, and the socket closed; the object itself goes later.
    void shut()
    {
        readable.setEnabled(false);
        timer.stop();
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    QByteArray data;
    QSocketNotifier readable;
    QTimer timer{this};
    bool counted = false;
    bool answered = false;
    bool lingering = false;
};

namespace {

// How long an answered caller is given to hang up.
constexpr int LingerMs = 1000;

bool fail(QString* why, const QString& reason)
{
    if (why)
        *why = reason;
    return false;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

enum class Probe
{
    Live,
    Gone,
    Unknown,
};

// A connect that is refused, or that finds no file, means nobody listens; one
// that is taken, or only queued because the listener is busy, means somebody
// does. It never waits.
Probe probe(const sockaddr_un& address, int* error)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        *error = errno;
        return Probe::Unknown;
    }
    const int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    *error = result == 0 ? 0 : errno;
    ::close(fd);
    if (*error == ECONNREFUSED || *error == ENOENT)
        return Probe::Gone;
    if (*error == 0 || *error == EAGAIN || *error == EINPROGRESS)
        return Probe::Live;
    return Probe::Unknown;
}

} // namespace

HandOverServer::HandOverServer(HandOverTarget& target, QObject* parent)
    : QObject(parent), m_target(target)
{
    m_resumeAccepting.setSingleShot(true);
    m_resumeAccepting.setInterval(100);
    connect(&m_resumeAccepting, &QTimer::timeout, this, [this] {
        if (m_incoming)
            m_incoming->setEnabled(true);
    });
}

HandOverServer::~HandOverServer()
{
    if (m_fd < 0)
        return;
    delete m_incoming;
    // Another copy may have taken the place over since: its file stays.
    struct stat st = {};
    const QByteArray name = QFile::encodeName(m_path);
    if (::lstat(name.constData(), &st) == 0 && st.st_dev == m_device && st.st_ino == m_inode)
        ::unlink(name.constData());
    ::close(m_fd);
    // The connections, children, close their own sockets.
}

bool HandOverServer::listen(const QString& path, QString* why)
{
    if (path.isEmpty())
        return fail(why, QStringLiteral("There is no runtime folder for the socket."));
    if (m_fd >= 0)
        return fail(why, m_path + QStringLiteral(" is listened at already."));
    const QString folder = QFileInfo(path).absolutePath();
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
        return fail(why, folder + QStringLiteral(" cannot be created."));
    if (!HandOver::folderIsPrivate(folder, m_owner, why))
        return false;

    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (name.size() >= qsizetype(sizeof(address.sun_path)))
        return fail(why, path + QStringLiteral(" is too long a name for a socket."));
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));

    switch (HandOver::socketFileAt(path, m_owner, why)) {
    case HandOver::SocketFile::Foreign:
        return false;
    case HandOver::SocketFile::Owners: {
        int error = 0;
        switch (probe(address, &error)) {
        case Probe::Live:
            return fail(why, path + QStringLiteral(" is already answered by another program."));
        case Probe::Unknown:
            return fail(why, path + QStringLiteral(" cannot be reached: ") + systemError(error));
        case Probe::Gone:
            break;
        }
        // Left behind by a copy that crashed.
        if (::unlink(name.constData()) != 0 && errno != ENOENT)
            return fail(why, path + QStringLiteral(" cannot be removed: ") + systemError(errno));
        break;
    }
    case HandOver::SocketFile::Missing:
        break;
    }

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return fail(why, path + QStringLiteral(" cannot be made: ") + systemError(errno));
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        const int error = errno;
        ::close(fd);
        return fail(why, path + QStringLiteral(" cannot be made: ") + systemError(error));
    }
    // The file is made with the process's umask, whatever it is; it is closed
    // to others before anybody can connect, since nobody can until listen().
    struct stat st = {};
    if (::chmod(name.constData(), 0600) != 0 || ::lstat(name.constData(), &st) != 0 ||
        !S_ISSOCK(st.st_mode) || ::listen(fd, SOMAXCONN) != 0) {
        const int error = errno;
        ::unlink(name.constData());
        ::close(fd);
        return fail(why, path + QStringLiteral(" cannot be listened at: ") + systemError(error));
    }
    m_fd = fd;
    m_path = path;
    m_device = st.st_dev;
    m_inode = st.st_ino;
    m_incoming = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_incoming, &QSocketNotifier::activated, this, &HandOverServer::takeConnections);
    return true;
}

void HandOverServer::takeConnections()
{
    for (;;) {
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                // Out of descriptors or memory: the callers wait in the queue
                // until there is room again, instead of the loop spinning on them.
                m_incoming->setEnabled(false);
                m_resumeAccepting.start();
            }
            return;
        }
        qCDebug(lcHandOver) << "took a connection";
        auto* connection = new HandOverConnection(fd, this);
        connect(&connection->timer, &QTimer::timeout, connection, [this, connection] {
            if (connection->answered)
                close(connection);
            else
                answer(connection, HandOver::reply(HandOver::TimedOut));
        });
        connect(&connection->readable, &QSocketNotifier::activated, connection, [this, connection] {
            if (!connection->answered)
                readRequest(connection);
            else if (!connection->drain())
                close(connection);
        });
        if (m_open >= MaxConnections) {
            answer(connection, HandOver::reply(HandOver::TooMany));
            continue;
        }
        ++m_open;
        connection->counted = true;
        connection->timer.start(m_readTimeoutMs);
        readRequest(connection);
    }
}

void HandOverServer::readRequest(HandOverConnection* connection)
{
    const bool present = connection->receive();
    const QByteArray& data = connection->data;
    // A file's path may be longer than a number.
    const bool isImport = data.startsWith("IMPORT ");
    const qsizetype limit = isImport ? HandOver::MaxImportLineLength : HandOver::MaxLineLength;
    const qsizetype end = data.indexOf('\n');
    if (end < 0 || end >= limit) {
        if (end >= 0 || data.size() >= limit)
            answer(connection, HandOver::reply(HandOver::TooLong));
        else if (!present)
            close(connection); // gone halfway through its request
        return;
    }
    // The request is whole: nothing the caller does from now on changes the
    // answer, nor is it read, while the program is asked.
    connection->readable.setEnabled(false);
    connection->timer.stop();
    // One request a connection: whatever follows the line makes it no request.
    const bool alone = data.size() == end + 1;
    const QByteArrayView line = QByteArrayView(data).first(end);
    if (isImport) {
        // The file's name may be a person's: not logged.
        qCDebug(lcHandOver) << "a request to import a file";
        readImportRequest(connection, alone ? HandOver::pathOfImportRequest(line) : QString());
        return;
    }
    const QString number = alone ? HandOver::numberOfRequest(line) : QString();
    // The number to be dialed, as the Manual Dial box will offer it.
    if (!number.isNull())
        qCDebug(lcHandOver).noquote() << "a request to dial" << Logging::printable(number.toUtf8());
    if (number.isNull()) {
        answer(connection, HandOver::reply(HandOver::Malformed));
        return;
    }
    // Asking the program could process events; a request that arrives
    // meanwhile waits for nothing and is told the program is busy.
    if (m_asking) {
        answer(connection, HandOver::reply(HandOver::Busy));
        return;
    }
    m_asking = true;
    const HandOverTarget::Answer taken = m_target.handOver(number);
    m_asking = false;
    answer(connection,
           HandOver::reply(taken == HandOverTarget::Answer::Taken ? nullptr : HandOver::Busy));
}

void HandOverServer::readImportRequest(HandOverConnection* connection, const QString& path)
{
    if (path.isNull() || !m_fileTarget) {
        answer(connection, HandOver::reply(HandOver::Malformed));
        return;
    }
    if (m_asking) {
        answer(connection, HandOver::reply(HandOver::Busy));
        return;
    }
    // The import opens and checks the file itself, once, on what it opened.
    m_asking = true;
    const HandOverFileTarget::Answer taken = m_fileTarget->handOverFile(path);
    m_asking = false;
    answer(connection, HandOver::reply(taken.refusal, taken.message));
}

void HandOverServer::answer(HandOverConnection* connection, const QByteArray& reply)
{
    // The answer's words, without a refused file's message, which names it.
    qCDebug(lcHandOver).noquote() << "answered" << reply.trimmed().split(' ').mid(0, 2).join(' ');
    connection->send(reply);
    connection->answered = true;
    uncount(connection);
    // The caller is given a moment to finish writing and to hang up, so that
    // what it still sends after an early answer (too many callers, a line too
    // long) meets an open socket rather than a broken one, and the answer is
    // read, not lost in a reset. Only a few callers are waited for so.
    if (m_lingering >= MaxConnections) {
        close(connection);
        return;
    }
    ++m_lingering;
    connection->lingering = true;
    connection->readable.setEnabled(true);
    connection->timer.start(LingerMs);
}

void HandOverServer::uncount(HandOverConnection* connection)
{
    if (connection->counted)
        --m_open;
    connection->counted = false;
    if (connection->lingering)
        --m_lingering;
    connection->lingering = false;
}

void HandOverServer::close(HandOverConnection* connection)
{
    connection->shut();
    uncount(connection);
    // It may be in the middle of one of its own signals.
    connection->deleteLater();
}
