/*
 * Exercises HandOverServer and HandOverClient over real Unix sockets in temporary folders, with
 * FakeTarget standing in for the program that takes the numbers. A request is one line, "DIAL", a
 * blank and a number; the reply is one line, "TAKEN" or "REFUSED" with a reason, after which the
 * server ends the connection. Unless ServerThread is used, server and caller share one thread, so
 * the server gets on only while the test runs events, as QTest::qWaitFor and the QTRY macros do.
 * RawClient and exchange() cover plain conversations; BareCaller gives control over single system
 * calls.
 */
#include "PendingEvents.h"
#include "platform/HandOver.h"
#include "platform/HandOverClient.h"
#include "platform/HandOverServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <array>
#include <cerrno>
#include <csignal>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The program's part, answering as told and keeping what it was handed.
struct FakeTarget final : HandOverTarget
{
    // Filled before the answer is given, so a number answered with Busy is listed too. An empty
    // list therefore shows that the server turned the request away without asking.
    QStringList numbers;
    Answer answer = Answer::Taken;
    // Runs inside handOver(), while the server still waits for the answer; a test can run events
    // here to let a second caller in at that very moment.
    std::function<void()> whileAsked;
    Answer handOver(const QString& number) override
    {
        numbers << number;
        if (whileAsked)
            whileAsked();
        return answer;
    }
};

// A runtime folder of the test's own, with the socket's folder inside.
struct Runtime
{
    // Only this outer folder exists at first. The inner one appears when makeFolder() or the
    // server under test creates it.
    QTemporaryDir dir;
    QString folder() const { return dir.filePath(QStringLiteral("tarnivel")); }
    QString socket() const { return dir.filePath(QStringLiteral("tarnivel/handover")); }
    // mkdir() has its mode cut by the umask, so chmod() sets it again exactly. With a umask of
    // 077, a wanted 0755 would otherwise end up as 0700 and the folder would not be open to others
    // at all.
    void makeFolder(mode_t mode = 0700) const
    {
        ::mkdir(QFile::encodeName(folder()).constData(), mode);
        ::chmod(QFile::encodeName(folder()).constData(), mode);
    }
};

// The server under test over a FakeTarget, at the socket of a runtime folder
// of the test's own.
struct Served
{
    Runtime runtime;
    FakeTarget target;
    // Declared after the runtime folder and the target, so it is destroyed before them: the server
    // can still reach its target and its socket file while it shuts down.
    HandOverServer server{target};
    QString why; // why listen() was refused
    QString socket() const { return runtime.socket(); }
    bool listen() { return server.listen(runtime.socket(), &why); }
};

// A client as any program of the user's could be one: what it sends, byte
// for byte, and everything that comes back until the server closes.
struct RawClient
{
    // The signal is connected before the socket, so no early bytes are missed. The lambda holds
    // this object's address, so the object must stay where it was made.
    explicit RawClient(const QString& path)
    {
        QObject::connect(&socket, &QLocalSocket::readyRead, [this] { reply += socket.readAll(); });
        socket.connectToServer(path);
    }
    void send(const QByteArray& bytes) { socket.write(bytes); }
    // Waiting runs the event loop, which is what lets a server in the same thread read, answer and
    // close. A socket that never got connected counts as closed at once, with an empty reply.
    bool closedByServer(int timeoutMs = 5000)
    {
        return QTest::qWaitFor([this] { return socket.state() == QLocalSocket::UnconnectedState; },
                               timeoutMs);
    }
    QLocalSocket socket;
    QByteArray reply;
};

QByteArray exchange(const QString& path, const QByteArray& request)
{
    RawClient client(path);
    client.send(request);
    // The text returned on a timeout has no line end and matches none of the expected replies, so
    // a comparison fails and shows the cause.
    if (!client.closedByServer())
        return "(still open)";
    return client.reply;
}

// A socket file that nobody listens at any more, as a crash leaves it.
bool leaveStaleSocket(const QString& path)
{
    // bind() creates the file and close() does not remove it. As nobody listens behind it, a later
    // connect() is refused, which is how a stale socket differs from a live one.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // The comparison is "greater or equal" to leave room for the closing zero: with a sun_path of
    // 108 bytes, a name may have at most 107.
    if (fd < 0 || name.size() >= qsizetype(sizeof(address.sun_path)))
        return false;
    std::copy(name.begin(), name.end(), address.sun_path);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound;
}

// The path must fit into sun_path with a byte to spare; the zeroed struct then supplies the
// closing zero.
sockaddr_un addressOf(const QString& path)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::copy(name.begin(), name.end(), address.sun_path);
    return address;
}

// A caller on a bare socket, for what a QLocalSocket would not do: hang up at
// a chosen moment, half-close, write after the answer, tell an end from a reset.
struct BareCaller
{
    // The extra flags go into the socket type, so that SOCK_NONBLOCK already holds for the
    // connect() below.
    explicit BareCaller(const QString& path, int flags = 0)
        : fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | flags, 0))
    {
        const sockaddr_un address = addressOf(path);
        // A local connect() succeeds as soon as the listener's queue has room, before the server
        // accepts. A caller can thus be connected, send and hang up without the server having run
        // at all.
        connected =
            ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~BareCaller() { hangUp(); }
    BareCaller(const BareCaller&) = delete;
    BareCaller& operator=(const BareCaller&) = delete;

    // MSG_NOSIGNAL turns a write to a closed end into a failed send instead of a SIGPIPE, which
    // would end the test while BrokenPipesKill is alive. Sending nothing counts as success, since
    // 0 bytes were asked for and 0 were sent.
    bool send(const QByteArray& bytes) const
    {
        return ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }
    // The bytes sent that the server has not read yet.
    int unread() const
    {
        // A failed ioctl gives -1, so it cannot be mistaken for 0, the value that means everything
        // was read.
        int queued = -1;
        return ::ioctl(fd, SIOCOUTQ, &queued) == 0 ? queued : -1;
    }
    // Whether the server's answer, or its end, is there to read.
    bool answered() const
    {
        // A timeout of 0 only looks, without waiting or taking bytes out, so replyUntilEnd() still
        // gets the whole answer afterwards.
        pollfd waiting{fd, POLLIN, 0};
        return ::poll(&waiting, 1, 0) == 1;
    }
    void hangUp()
    {
        // Setting fd to -1 afterwards lets a test hang up early and the destructor call this again
        // without closing a number that may by then belong to another file.
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    // Everything until the server ends the stream, with the server's events
    // going on meanwhile; "(reset)" or "(still open)" appended when it does
    // not end cleanly.
    QByteArray replyUntilEnd(int timeoutMs = 5000) const
    {
        QByteArray got;
        int error = 0;
        const bool ended = QTest::qWaitFor(
            [&] {
                for (;;) {
                    std::array<char, 256> buffer{};
                    // This must not block: the server usually lives in the same thread and could
                    // never answer while recv() waits.
                    const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
                    if (n > 0) {
                        got.append(buffer.data(), n);
                        continue;
                    }
                    // Nothing to read yet, so false goes back to qWaitFor(), which runs events and
                    // then calls the lambda again. What was read so far stays in got.
                    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                        return false;
                    // A result of 0 is the clean end of the stream. Anything else that gets here
                    // is an error such as ECONNRESET, which a Unix socket reports when the other
                    // side closed with bytes still unread.
                    error = n < 0 ? errno : 0;
                    return true;
                }
            },
            timeoutMs);
        if (!ended)
            return got + "(still open)";
        return error ? got + "(reset)" : got;
    }
    int fd;
    bool connected = false;
};

// While alive, a write into a socket whose other end has gone raises SIGPIPE
// and ends the process, as it does in the program, which loads no network
// library; Qt Network, which the test's own clients use, ignores the signal.
struct BrokenPipesKill
{
    // signal() hands back the handler that was set before, and the destructor puts it back, so
    // later tests run with the handling they had.
    BrokenPipesKill() : old(std::signal(SIGPIPE, SIG_DFL)) {}
    ~BrokenPipesKill() { std::signal(SIGPIPE, old); }
    BrokenPipesKill(const BrokenPipesKill&) = delete;
    BrokenPipesKill& operator=(const BrokenPipesKill&) = delete;
    void (*old)(int);
};

// While alive, this process may open no more files: every descriptor up to a
// low limit is taken.
struct DescriptorsRunOut
{
    DescriptorsRunOut()
    {
        ::getrlimit(RLIMIT_NOFILE, &old);
        // Only the soft limit is lowered. The hard limit stays, so giveBack() may raise the soft
        // one again without privileges.
        rlimit low = old;
        low.rlim_cur = 256;
        ::setrlimit(RLIMIT_NOFILE, &low);
        // Each turn copies descriptor 0 to the lowest free number until the limit makes it fail.
        // With 0 to 9 in use, it takes 10 to 255, which is 246 copies. Descriptor 0 has to be
        // open, or the first copy fails and nothing is taken.
        for (int fd; (fd = ::fcntl(0, F_DUPFD_CLOEXEC, 0)) >= 0;)
            taken.push_back(fd);
    }
    ~DescriptorsRunOut() { giveBack(); }
    DescriptorsRunOut(const DescriptorsRunOut&) = delete;
    DescriptorsRunOut& operator=(const DescriptorsRunOut&) = delete;
    void giveBack()
    {
        for (const int fd : taken)
            ::close(fd);
        // Emptying the list keeps a second call, such as the destructor's after an explicit one,
        // from closing the same numbers again.
        taken.clear();
        ::setrlimit(RLIMIT_NOFILE, &old);
    }
    rlimit old{};
    std::vector<int> taken;
};

// lstat() describes a link itself, not what it points to. If nothing is there, the zeroed struct
// comes back, so S_ISDIR and S_ISSOCK are both false for it.
struct stat statOf(const QString& path)
{
    struct stat st = {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

// The server in a thread of its own, so that the blocking client can talk to it.
struct ServerThread
{
    ServerThread(const QString& path, HandOverTarget::Answer answer)
    {
        // Set before the thread can reach the target, so it needs no lock.
        target.answer = answer;
        thread.start();
        server = new HandOverServer(target);
        // listen() runs in the server's thread, because Qt's notifiers and timers work in the
        // thread they are started in. The blocking call needs that thread's event loop, hence
        // start() before it, and it ensures that listening is set once the constructor returns.
        server->moveToThread(&thread);
        QMetaObject::invokeMethod(
            server, [this, path] { listening = server->listen(path); },
            Qt::BlockingQueuedConnection);
    }
    ~ServerThread() { stop(); }
    void stop()
    {
        // A null server means stop() has already run, so the destructor may follow an explicit
        // call.
        if (!server)
            return;
        // The server is deleted in the thread it lives in, and the caller waits for that. Only
        // then does the event loop quit; the other way round, nobody would carry out the deletion
        // and this call would wait for ever. After wait(), the target's numbers can be read from
        // the test's thread.
        QMetaObject::invokeMethod(
            server, [this] { delete server; }, Qt::BlockingQueuedConnection);
        server = nullptr;
        thread.quit();
        thread.wait();
    }
    FakeTarget target;
    QThread thread;
    HandOverServer* server = nullptr;
    bool listening = false;
};

} // namespace

// Qt Test runs each private slot as a test, except those ending in "_data", which fill the table
// for the slot of the same name. A test function has to be listed here to run.
class TestHandOverServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answersEachRequest_data();
    void answersEachRequest();
    void aSilentConnectionIsClosedAfterItsTime();
    void aFloodIsServedAFewAtATime();
    void requestsAreAnsweredOneAtATime();
    void listensInAFolderClosedToOthers();
    void aSocketLeftByACrashIsTakenOver();
    void aLiveServerIsLeftAlone();
    void aPlaceNotTheUsersOwnIsNeverUsed_data();
    void aPlaceNotTheUsersOwnIsNeverUsed();
    void aSocketOfAnotherUserIsNeverUsed();
    void theClientHearsEachAnswer_data();
    void theClientHearsEachAnswer();
    void aRequestMayComeInPieces_data();
    void aRequestMayComeInPieces();
    void aCallerThatHangsUpEarlyCostsNothing_data();
    void aCallerThatHangsUpEarlyCostsNothing();
    void anEarlyAnswerReachesACallerStillWriting_data();
    void anEarlyAnswerReachesACallerStillWriting();
    void theSocketIsClosedToOthersWhateverTheUmask_data();
    void theSocketIsClosedToOthersWhateverTheUmask();
    void theSocketGoesWithTheServer_data();
    void theSocketGoesWithTheServer();
    void aLiveServerWithAFullQueueIsLeftAlone();
    void aCallerWaitsWhileDescriptorsRunOut();
};

void TestHandOverServer::answersEachRequest_data()
{
    // The columns are the bytes sent, whether the target answers Busy, the exact reply, and the
    // numbers the target must have been asked about. Malformed and overlong requests expect an
    // empty list, as they must be turned away before the target hears of them.
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("handedOver");

    const QByteArray malformed = "REFUSED malformed\n";
    QTest::newRow("a number") << QByteArray("DIAL 1 (212) 555-0100\n") << false
                              << QByteArray("TAKEN\n") << QStringList{"1 (212) 555-0100"};
    QTest::newRow("every character a number may hold")
        << QByteArray("DIAL 9,*1-2 (3).4\n") << false << QByteArray("TAKEN\n")
        << QStringList{"9,*1-2 (3).4"};
    QTest::newRow("a link's pauses and tone")
        << QByteArray("DIAL 1 (646) 555-0100,,123456#\n") << false << QByteArray("TAKEN\n")
        << QStringList{"1 (646) 555-0100,,123456#"};
    // The target was asked and said no, so the number is listed although the request is refused.
    QTest::newRow("while the program is busy")
        << QByteArray("DIAL 555-0100\n") << true << QByteArray("REFUSED busy\n")
        << QStringList{"555-0100"};
    QTest::newRow("no number") << QByteArray("DIAL \n") << false << malformed << QStringList{};
    QTest::newRow("blanks and signs without a digit")
        << QByteArray("DIAL  -,\n") << false << malformed << QStringList{};
    QTest::newRow("a letter") << QByteArray("DIAL 555-CALL\n") << false << malformed
                              << QStringList{};
    // A phone line dials a number in international form as it is.
    QTest::newRow("a plus in front, international form")
        << QByteArray("DIAL +12125550100\n") << false << QByteArray("TAKEN\n")
        << QStringList{"+12125550100"};
    QTest::newRow("a plus inside")
        << QByteArray("DIAL 1+2125550100\n") << false << malformed << QStringList{};
    QTest::newRow("a plus alone") << QByteArray("DIAL +\n") << false << malformed << QStringList{};
    QTest::newRow("two plus signs")
        << QByteArray("DIAL ++12125550100\n") << false << malformed << QStringList{};
    QTest::newRow("a carriage return")
        << QByteArray("DIAL 555-0100\r\n") << false << malformed << QStringList{};
    QTest::newRow("a tab") << QByteArray("DIAL 555\t0100\n") << false << malformed << QStringList{};
    QTest::newRow("an 8-bit byte")
        << QByteArray("DIAL 555\xe9\n") << false << malformed << QStringList{};
    // The length is given because the text would otherwise end at its NUL. The octal escape takes
    // three digits, so this is "DIAL 555" (8 bytes), the NUL, "0100" and the line end: 8 + 1 + 4 +
    // 1 = 14.
    QTest::newRow("a NUL") << QByteArray("DIAL 555\0000100\n", 14) << false << malformed
                           << QStringList{};
    QTest::newRow("small letters")
        << QByteArray("dial 555-0100\n") << false << malformed << QStringList{};
    QTest::newRow("no blank") << QByteArray("DIAL555-0100\n") << false << malformed
                              << QStringList{};
    QTest::newRow("another word") << QByteArray("CALL 555-0100\n") << false << malformed
                                  << QStringList{};
    QTest::newRow("an empty line") << QByteArray("\n") << false << malformed << QStringList{};
    // One connection carries one request. Bytes after the first line end spoil the whole of it, so
    // the first number is not handed over either.
    QTest::newRow("two requests at once")
        << QByteArray("DIAL 555-0100\nDIAL 555-0101\n") << false << malformed << QStringList{};
    // The longest line has 5 + 250 + 1 = 256 bytes, the line end included. The next row has 257
    // and is refused.
    QTest::newRow("the longest line")
        << "DIAL " + QByteArray(250, '1') + '\n'
        << false << QByteArray("TAKEN\n") << QStringList{QString(250, u'1')};
    QTest::newRow("one byte longer") << "DIAL " + QByteArray(251, '1') + '\n'
                                     << false << QByteArray("REFUSED too-long\n") << QStringList{};
    // No line end ever comes, so the refusal has to follow from the length alone.
    QTest::newRow("a long line that never ends")
        << QByteArray(100000, '1') << false << QByteArray("REFUSED too-long\n") << QStringList{};
}

void TestHandOverServer::answersEachRequest()
{
    QFETCH(QByteArray, request);
    QFETCH(bool, busy);
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, handedOver);
    Served s;
    s.target.answer = busy ? HandOverTarget::Answer::Busy : HandOverTarget::Answer::Taken;
    QVERIFY2(s.listen(), qPrintable(s.why));
    QCOMPARE(exchange(s.socket(), request), reply);
    QCOMPARE(s.target.numbers, handedOver);
    // The caller may see the end of the stream before the server has let go of the connection, so
    // the count is waited for rather than read once.
    QTRY_COMPARE(s.server.openConnections(), 0);
}

void TestHandOverServer::aSilentConnectionIsClosedAfterItsTime()
{
    Served s;
    s.server.setReadTimeout(100);
    QVERIFY(s.listen());
    // The number is complete but the line end is missing, so the request never counts as finished
    // and is not handed over when time runs out.
    QCOMPARE(exchange(s.socket(), "DIAL 555-0100"), QByteArray("REFUSED timeout\n"));
    QVERIFY(s.target.numbers.isEmpty());
}

void TestHandOverServer::aFloodIsServedAFewAtATime()
{
    Served s;
    // Long enough that no silent connection times out during the test and frees a place by itself.
    s.server.setReadTimeout(60000);
    QVERIFY(s.listen());

    // Connections that say nothing fill every place.
    std::vector<std::unique_ptr<RawClient>> idle;
    idle.reserve(HandOverServer::MaxConnections);
    for (int i = 0; i < HandOverServer::MaxConnections; ++i)
        idle.push_back(std::make_unique<RawClient>(s.socket()));
    // The connections are only queued until events run; waiting for the count makes sure that each
    // place is taken before the extra caller comes.
    QTRY_COMPARE(s.server.openConnections(), HandOverServer::MaxConnections);
    QCOMPARE(exchange(s.socket(), "DIAL 555-0100\n"), QByteArray("REFUSED too-many\n"));
    QVERIFY(s.target.numbers.isEmpty());

    // Each that leaves gives its place back, also one that leaves halfway
    // through its request; none is kept for ever.
    idle.clear();
    QTRY_COMPARE(s.server.openConnections(), 0);
    // Three times as many rounds as there are places: if each hang-up lost one place, they would
    // run out after the first third.
    for (int i = 0; i < 3 * HandOverServer::MaxConnections; ++i) {
        RawClient halfway(s.socket());
        halfway.send("DIAL 55");
        // Without this wait the caller might be gone before the server had taken it on, and no
        // place would have been given back.
        QTRY_COMPARE(s.server.openConnections(), 1);
        // abort() closes at once, whereas an orderly disconnect would first try to write out what
        // is pending.
        halfway.socket.abort();
        QTRY_COMPARE(s.server.openConnections(), 0);
    }
    QCOMPARE(exchange(s.socket(), "DIAL 555-0100\n"), QByteArray("TAKEN\n"));
    QCOMPARE(s.target.numbers, QStringList{"555-0100"});
}

void TestHandOverServer::requestsAreAnsweredOneAtATime()
{
    Served s;
    QVERIFY(s.listen());
    // While the program is still being asked about the first number (events
    // go on meanwhile), a second request comes.
    QByteArray secondReply;
    bool asked = false;
    // exchange() runs events from within handOver(), so the second request is dealt with while the
    // first is still on the stack. The flag lets this happen once; a second number that did reach
    // the target would otherwise start yet another exchange.
    s.target.whileAsked = [&] {
        if (std::exchange(asked, true))
            return;
        secondReply = exchange(s.socket(), "DIAL 555-0101\n");
    };
    QCOMPARE(exchange(s.socket(), "DIAL 555-0100\n"), QByteArray("TAKEN\n"));
    QCOMPARE(secondReply, QByteArray("REFUSED busy\n"));
    // The second number is missing, so the server itself said "busy" without asking the target
    // again.
    QCOMPARE(s.target.numbers, QStringList{"555-0100"});
}

void TestHandOverServer::listensInAFolderClosedToOthers()
{
    Served s;
    // No makeFolder() beforehand: the server has to create the folder itself, with the mode
    // checked below.
    QVERIFY(s.listen());
    QCOMPARE(s.server.path(), s.socket());
    const struct stat folder = statOf(s.runtime.folder());
    QVERIFY(S_ISDIR(folder.st_mode));
    QCOMPARE(folder.st_mode & 0777, mode_t(0700));
    QCOMPARE(folder.st_uid, ::getuid());
    const struct stat socket = statOf(s.socket());
    QVERIFY(S_ISSOCK(socket.st_mode));
    QCOMPARE(socket.st_uid, ::getuid());
    // 077 covers the bits of group and others; none may be set.
    QCOMPARE(socket.st_mode & 077, mode_t(0));
    // Nothing but the socket is left in the folder.
    QCOMPARE(
        QDir(s.runtime.folder()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
        QStringList{"handover"});
}

void TestHandOverServer::aSocketLeftByACrashIsTakenOver()
{
    Served s;
    s.runtime.makeFolder();
    QVERIFY(leaveStaleSocket(s.socket()));
    QVERIFY(S_ISSOCK(statOf(s.socket()).st_mode));
    // bind() fails on a path that exists, even if nobody listens there, so the server has to clear
    // the old file away first.
    QVERIFY2(s.listen(), qPrintable(s.why));
    QCOMPARE(exchange(s.socket(), "DIAL 555-0100\n"), QByteArray("TAKEN\n"));
}

void TestHandOverServer::aLiveServerIsLeftAlone()
{
    Served s;
    s.runtime.makeFolder();
    QLocalServer other;
    QVERIFY(other.listen(s.socket()));
    QVERIFY(!s.listen());
    QCOMPARE(s.why, s.socket() + QStringLiteral(" is already answered by another program."));
    // The other one still answers at its place.
    QLocalSocket client;
    client.connectToServer(s.socket());
    QVERIFY(client.waitForConnected(1000));
    QVERIFY(other.waitForNewConnection(1000));
}

void TestHandOverServer::aPlaceNotTheUsersOwnIsNeverUsed_data()
{
    // The first column selects how the test prepares the place; the second is the end of the
    // message, which follows the path that is at fault.
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("why");
    QTest::newRow("a folder open to others") << "open folder"
                                             << " is open to other users.";
    QTest::newRow("a folder of another user") << "other owner"
                                              << " belongs to another user.";
    QTest::newRow("a link in the folder's place") << "link"
                                                  << " is not a folder.";
    QTest::newRow("a file in the socket's place") << "file"
                                                  << " is not a socket.";
    QTest::newRow("a folder in the socket's place") << "folder"
                                                    << " is not a socket.";
    QTest::newRow("a runtime folder others may change")
        << "open parent"
        << " lies in a folder that other users may change.";
}

void TestHandOverServer::aPlaceNotTheUsersOwnIsNeverUsed()
{
    QFETCH(QString, place);
    QFETCH(QString, why);
    Served s;
    // The path the message must begin with: the socket when the socket itself is wrong, the folder
    // in the other cases.
    QString at = s.socket();
    QByteArray left;
    QTemporaryDir elsewhere;
    if (place == u"open folder") {
        // Others may only read and enter here, not write, and that is already enough for a
        // refusal.
        s.runtime.makeFolder(0755);
        at = s.runtime.folder();
    } else if (place == u"other owner") {
        // The expected owner is changed instead of the folder's, which needs no root: for user
        // 1000 the server now expects 1001.
        s.server.setOwner(::getuid() + 1);
        at = s.runtime.folder();
    } else if (place == u"link") {
        // The link leads to a private folder of the user's own, so being a link is the only reason
        // left to refuse it.
        QVERIFY(QFile::link(elsewhere.path(), s.runtime.folder()));
        at = s.runtime.folder();
    } else if (place == u"file") {
        s.runtime.makeFolder();
        left = "someone's file";
        QFile file(s.socket());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(left);
    } else if (place == u"folder") {
        s.runtime.makeFolder();
        QVERIFY(QDir().mkdir(s.socket()));
    } else if (place == u"open parent") {
        // Whoever may write in the parent folder can rename the inner one and put another in its
        // place, however closed the inner one is.
        QVERIFY(::chmod(QFile::encodeName(s.runtime.dir.path()).constData(), 0777) == 0);
        at = s.runtime.folder();
    }
    QVERIFY(!s.listen());
    QCOMPARE(s.why, at + why);
    // The client will not ask through it either.
    const HandOverClient::Result asked =
        HandOverClient::send(s.socket(), QStringLiteral("555-0100"), 1000,
                             place == u"other owner" ? ::getuid() + 1 : ::getuid());
    QCOMPARE(int(asked.outcome), int(HandOverClient::Outcome::Unsafe));
    QCOMPARE(asked.detail, at + why);
    // Whatever was there stays as it was.
    if (!left.isEmpty()) {
        QFile file(s.socket());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), left);
    }
    if (place == u"folder")
        QVERIFY(QFileInfo(s.socket()).isDir());
    ::chmod(QFile::encodeName(s.runtime.dir.path()).constData(), 0700);
}

void TestHandOverServer::aSocketOfAnotherUserIsNeverUsed()
{
    // Only a privileged process may give a file away, so the test is skipped for ordinary users.
    if (::geteuid() != 0)
        QSKIP("giving a socket to another user needs root");
    Served s;
    s.runtime.makeFolder();
    QVERIFY(leaveStaleSocket(s.socket()));
    const uid_t nobody = 65534;
    QVERIFY(::lchown(QFile::encodeName(s.socket()).constData(), nobody, nobody) == 0);
    QVERIFY(!s.listen());
    QCOMPARE(s.why, s.socket() + QStringLiteral(" belongs to another user."));
    QCOMPARE(statOf(s.socket()).st_uid, nobody);
    QVERIFY(S_ISSOCK(statOf(s.socket()).st_mode));
    QCOMPARE(int(HandOverClient::send(s.socket(), QStringLiteral("555"), 1000).outcome),
             int(HandOverClient::Outcome::Unsafe));
}

void TestHandOverServer::theClientHearsEachAnswer_data()
{
    // The first column selects what the test sets up. "none" matches no branch there, so not even
    // the folder exists.
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("detail");
    QTest::newRow("taken") << "taking" << int(HandOverClient::Outcome::Taken) << "";
    QTest::newRow("busy") << "busy" << int(HandOverClient::Outcome::Refused) << "busy";
    QTest::newRow("no folder") << "none" << int(HandOverClient::Outcome::NoServer) << "";
    QTest::newRow("no socket") << "folder only" << int(HandOverClient::Outcome::NoServer) << "";
    QTest::newRow("a socket left by a crash")
        << "stale" << int(HandOverClient::Outcome::NoServer) << "";
    QTest::newRow("a server that never answers")
        << "silent" << int(HandOverClient::Outcome::NoAnswer) << "";
}

void TestHandOverServer::theClientHearsEachAnswer()
{
    QFETCH(QString, server);
    QFETCH(int, outcome);
    QFETCH(QString, detail);
    Runtime runtime;
    std::unique_ptr<ServerThread> running;
    QLocalServer silent;
    if (server == u"taking" || server == u"busy") {
        running = std::make_unique<ServerThread>(runtime.socket(),
                                                 server == u"busy" ? HandOverTarget::Answer::Busy
                                                                   : HandOverTarget::Answer::Taken);
        QVERIFY(running->listening);
    } else if (server == u"folder only") {
        runtime.makeFolder();
    } else if (server == u"stale") {
        runtime.makeFolder();
        QVERIFY(leaveStaleSocket(runtime.socket()));
    } else if (server == u"silent") {
        // It listens, but its thread never gets round to reading.
        runtime.makeFolder();
        // The system completes connections into the listener's queue by itself, so the client gets
        // through and sends, then waits in vain until its time is up.
        QVERIFY(silent.listen(runtime.socket()));
    }
    const HandOverClient::Result result =
        HandOverClient::send(runtime.socket(), QStringLiteral("1 (212) 555-0100"), 500);
    QCOMPARE(int(result.outcome), outcome);
    QCOMPARE(result.detail, detail);
    // The server's thread must have ended before the numbers are read here, as it writes them
    // without a lock.
    if (running) {
        running->stop();
        QCOMPARE(running->target.numbers, QStringList{"1 (212) 555-0100"});
    }
}

void TestHandOverServer::aRequestMayComeInPieces_data()
{
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("handedOver");

    const QByteArray request = "DIAL 555-0100\n";
    QByteArrayList bytes;
    // This makes 14 pieces; the loop covers the text without its closing zero.
    for (const char c : request)
        bytes << QByteArray(1, c);
    QTest::newRow("a byte at a time") << bytes << QByteArray("TAKEN\n") << QStringList{"555-0100"};
    QTest::newRow("the line end on its own") << QByteArrayList{"DIAL 555-0100", "\n"}
                                             << QByteArray("TAKEN\n") << QStringList{"555-0100"};
    QTest::newRow("the word split") << QByteArrayList{"DI", "AL 555-0100\n"}
                                    << QByteArray("TAKEN\n") << QStringList{"555-0100"};
    // The first piece has 5 + 200 = 205 bytes, still allowed; with the 101 of the second it comes
    // to 306, over the limit of 256. The row below adds 51 instead and lands on exactly 256.
    QTest::newRow("too long only with the second piece")
        << QByteArrayList{"DIAL " + QByteArray(200, '1'), QByteArray(100, '1') + '\n'}
        << QByteArray("REFUSED too-long\n") << QStringList{};
    QTest::newRow("a line that ends in the last byte it may have")
        << QByteArrayList{"DIAL " + QByteArray(200, '1'), QByteArray(50, '1') + '\n'}
        << QByteArray("TAKEN\n") << QStringList{QString(250, u'1')};
}

void TestHandOverServer::aRequestMayComeInPieces()
{
    QFETCH(QByteArrayList, pieces);
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, handedOver);
    Served s;
    QVERIFY(s.listen());
    BareCaller caller(s.socket());
    QVERIFY(caller.connected);
    for (const QByteArray& piece : pieces) {
        // Pieces sent straight after each other could reach the server in a single read, and the
        // row would then test nothing about joining them.
        QVERIFY(caller.send(piece));
        // The server reads each piece on its own.
        QTRY_COMPARE(caller.unread(), 0);
    }
    QCOMPARE(caller.replyUntilEnd(), reply);
    QCOMPARE(s.target.numbers, handedOver);
}

void TestHandOverServer::aCallerThatHangsUpEarlyCostsNothing_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<bool>("keepsListening"); // shuts only its sending side
    // Compared only where the caller still listens; a caller that has gone cannot read a reply.
    QTest::addColumn<QByteArray>("reply");

    QTest::newRow("gone before the answer to its request")
        << QByteArray("DIAL 555-0100\n") << false << QByteArray();
    QTest::newRow("gone before the answer to a malformed request")
        << QByteArray("DIAL 555-CALL\n") << false << QByteArray();
    QTest::newRow("gone before the answer to a line too long")
        << QByteArray(1000, '1') << false << QByteArray();
    QTest::newRow("gone halfway through its request")
        << QByteArray("DIAL 55") << false << QByteArray();
    QTest::newRow("gone without a word") << QByteArray() << false << QByteArray();
    QTest::newRow("done sending after its request")
        << QByteArray("DIAL 555-0100\n") << true << QByteArray("TAKEN\n");
    // The end of the stream comes before the line end, so there is no request to answer and the
    // connection just closes.
    QTest::newRow("done sending halfway through its request")
        << QByteArray("DIAL 55") << true << QByteArray();
}

void TestHandOverServer::aCallerThatHangsUpEarlyCostsNothing()
{
    QFETCH(QByteArray, request);
    QFETCH(bool, keepsListening);
    QFETCH(QByteArray, reply);
    Served s;
    QVERIFY(s.listen());
    BrokenPipesKill brokenPipesKill;
    {
        // All of it happens before the server hears of the caller at all: the
        // answer goes to a caller that has gone, which must not end the program.
        BareCaller caller(s.socket());
        QVERIFY(caller.connected);
        QVERIFY(caller.send(request));
        if (keepsListening) {
            ::shutdown(caller.fd, SHUT_WR);
            // This runs events, so in these rows the server does hear of the caller inside the
            // block, after the sending side was shut.
            QCOMPARE(caller.replyUntilEnd(), reply);
        }
    }
    // The server hears of it only now, and answers into the void.
    QTRY_COMPARE(s.server.openConnections(), 0);
    QCOMPARE(exchange(s.socket(), "DIAL 555-0101\n"), QByteArray("TAKEN\n"));
    // Only the last number is compared, as rows with a full request may have left "555-0100"
    // before it. value() gives an empty string for an index out of range, so an empty list fails
    // the comparison instead of crashing.
    QCOMPARE(s.target.numbers.value(s.target.numbers.size() - 1), QStringLiteral("555-0101"));
    QTRY_COMPARE(s.server.openConnections(), 0);
}

void TestHandOverServer::anEarlyAnswerReachesACallerStillWriting_data()
{
    QTest::addColumn<QString>("why");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("too many callers") << "too many" << QByteArray("REFUSED too-many\n");
    QTest::newRow("too slow a caller") << "too slow" << QByteArray("REFUSED timeout\n");
    QTest::newRow("a line too long") << "too long" << QByteArray("REFUSED too-long\n");
}

void TestHandOverServer::anEarlyAnswerReachesACallerStillWriting()
{
    QFETCH(QString, why);
    QFETCH(QByteArray, reply);
    Served s;
    // Only the "too slow" row may run into the time limit; in the others a timeout must not get in
    // ahead of the expected refusal.
    s.server.setReadTimeout(why == u"too slow" ? 100 : 60000);
    QVERIFY(s.listen());
    // Kept until the end of the test, so that the places stay taken while the extra caller is
    // answered.
    std::vector<std::unique_ptr<BareCaller>> idle;
    if (why == u"too many") {
        for (int i = 0; i < HandOverServer::MaxConnections; ++i)
            idle.push_back(std::make_unique<BareCaller>(s.socket()));
        QTRY_COMPARE(s.server.openConnections(), HandOverServer::MaxConnections);
    }
    BareCaller caller(s.socket());
    QVERIFY(caller.connected);
    if (why == u"too long") {
        // 300 bytes without a line end exceed the 256 a line may have, so the refusal is due while
        // the caller still has more to send.
        QVERIFY(caller.send(QByteArray(300, '1')));
        QTRY_COMPARE(s.server.openConnections(), 0);
    } else {
        // The server answers before the caller has said anything.
        QTRY_VERIFY(caller.answered());
    }
    // What the caller still sends meets an open socket, and the answer is
    // there to read, followed by a clean end.
    QVERIFY(caller.send("DIAL 555-0100\n"));
    QCOMPARE(caller.replyUntilEnd(), reply);
    QVERIFY(s.target.numbers.isEmpty());
}

void TestHandOverServer::theSocketIsClosedToOthersWhateverTheUmask_data()
{
    QTest::addColumn<int>("umask");
    QTest::newRow("nothing masked") << 0;
    QTest::newRow("the usual mask") << 022;
    QTest::newRow("everything masked for others") << 077;
}

void TestHandOverServer::theSocketIsClosedToOthersWhateverTheUmask()
{
    QFETCH(int, umask);
    Served s;
    // The umask belongs to the whole process, so it is put back right after listen() and before
    // the first QVERIFY, which returns from the function when it fails.
    const mode_t old = ::umask(mode_t(umask));
    const bool listening = s.listen();
    ::umask(old);
    QVERIFY(listening);
    const mode_t mode = statOf(s.socket()).st_mode;
    QVERIFY(S_ISSOCK(mode));
    // A new socket file gets 0777 less the umask, so a mask of 022 alone would leave 0755 and fail
    // here. The next check makes sure that the owner can still connect.
    QCOMPARE(mode & 077, mode_t(0));
    QCOMPARE(mode & 0600, mode_t(0600));
    QCOMPARE(statOf(s.runtime.folder()).st_mode & 077, mode_t(0));
    QCOMPARE(exchange(s.socket(), "DIAL 555-0100\n"), QByteArray("TAKEN\n"));
}

void TestHandOverServer::theSocketGoesWithTheServer_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("stays");
    QTest::newRow("nothing") << "" << false;
    QTest::newRow("a caller still connected") << "caller" << false;
    QTest::newRow("another copy took the place over") << "socket" << true;
    QTest::newRow("a file put in its place") << "file" << true;
}

void TestHandOverServer::theSocketGoesWithTheServer()
{
    QFETCH(QString, meanwhile);
    QFETCH(bool, stays);
    Runtime runtime;
    FakeTarget target;
    // Held by pointer so that the test can end the server at a chosen point and look at the folder
    // afterwards.
    auto server = std::make_unique<HandOverServer>(target);
    QVERIFY(server->listen(runtime.socket()));
    std::unique_ptr<BareCaller> caller;
    QLocalServer other;
    if (meanwhile == u"caller") {
        caller = std::make_unique<BareCaller>(runtime.socket());
        QVERIFY(caller->send("DIAL 55"));
        QTRY_COMPARE(server->openConnections(), 1);
    } else if (meanwhile == u"socket") {
        // Removing the name does not disturb the first server, which keeps listening on a socket
        // no path leads to. The path now names a different file, which is not the server's to
        // delete.
        QVERIFY(QFile::remove(runtime.socket()));
        QVERIFY(other.listen(runtime.socket()));
    } else if (meanwhile == u"file") {
        QVERIFY(QFile::remove(runtime.socket()));
        QFile file(runtime.socket());
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Taken after the swap and before the server goes: the same inode afterwards proves that the
    // file was neither deleted nor replaced.
    const ino_t there = statOf(runtime.socket()).st_ino;
    server.reset();
    QCOMPARE(QFileInfo::exists(runtime.socket()), stays);
    if (stays)
        QCOMPARE(statOf(runtime.socket()).st_ino, there);
    // The caller had sent half a request, so it gets a clean end and no reply.
    if (caller)
        QCOMPARE(caller->replyUntilEnd(), QByteArray());
    // The place is free for the next copy, or still the other's.
    FakeTarget nextTarget;
    HandOverServer next(nextTarget);
    // Where something stayed, listen() must fail: one case has a live listener, the other a file
    // that is no socket.
    QCOMPARE(next.listen(runtime.socket()), !stays);
}

void TestHandOverServer::aLiveServerWithAFullQueueIsLeftAlone()
{
    Served s;
    s.runtime.makeFolder();
    // A server that is too busy to take anybody now: its queue is full, and
    // a caller that does not wait is turned away rather than refused.
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = addressOf(s.socket());
    QVERIFY(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0);
    // With a backlog of 0, Linux still queues one connection, so the loop below fills it until a
    // caller fails, and stops at 100 in any case.
    QVERIFY(::listen(listener, 0) == 0);
    std::vector<std::unique_ptr<BareCaller>> queued;
    while (queued.size() < 100) {
        // A blocking connect() would wait here for ever, since nobody accepts.
        queued.push_back(std::make_unique<BareCaller>(s.socket(), SOCK_NONBLOCK));
        if (!queued.back()->connected)
            break;
    }
    // errno still comes from the failed connect(); no other system call may be put between that
    // and this line.
    QCOMPARE(errno, EAGAIN);
    const ino_t there = statOf(s.socket()).st_ino;

    QVERIFY(!s.listen());
    // A full queue has to count as a living server. Only a refused connection marks a file left
    // behind, and treating EAGAIN the same way would take the place from a running program.
    QCOMPARE(s.why, s.socket() + QStringLiteral(" is already answered by another program."));
    QCOMPARE(statOf(s.socket()).st_ino, there);
    ::close(listener);
}

void TestHandOverServer::aCallerWaitsWhileDescriptorsRunOut()
{
    Served s;
    QVERIFY(s.listen());
    // Connected before the descriptors run out, as the caller needs one of its own. It then waits
    // in the listener's queue.
    BareCaller caller(s.socket());
    QVERIFY(caller.connected);
    QVERIFY(caller.send("DIAL 555-0100\n"));
    {
        // The server cannot take the caller on now; it goes on listening.
        DescriptorsRunOut runOut;
        // Makes sure the shortage is real, or the check of the count below would prove nothing.
        QVERIFY(!runOut.taken.empty());
        handlePendingEvents();
        QCOMPARE(s.server.openConnections(), 0);
    }
    // The descriptors are free again at the end of the block, and the same connection is now
    // served without the caller having to connect anew.
    QCOMPARE(caller.replyUntilEnd(), QByteArray("TAKEN\n"));
    QCOMPARE(s.target.numbers, QStringList{"555-0100"});
    QCOMPARE(exchange(s.socket(), "DIAL 555-0101\n"), QByteArray("TAKEN\n"));
}

// Provides a main() with an event loop but no display. The include after it brings in the
// meta-object code, needed because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_GUILESS_MAIN(TestHandOverServer)
#include "tst_handoverserver.moc"
