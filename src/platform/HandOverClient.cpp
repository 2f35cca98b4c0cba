/*
 * Sends one request line over a local socket and turns the answer into an Outcome. Both kinds of
 * request go through exchange(), which checks the folder and the socket file first, so nothing is
 * sent to a place that belongs to somebody else. After that it connects, writes and reads,
 * blocking in each step.
 */
#include "HandOverClient.h"

#include "platform/HandOver.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalSocket>

HandOverClient::Result HandOverClient::send(const QString& path, const QString& number,
                                            int timeoutMs, uid_t owner)
{
    return exchange(path, HandOver::request(number), timeoutMs, owner);
}

HandOverClient::Result HandOverClient::sendFile(const QString& path, const QString& file,
                                                int timeoutMs, uid_t owner)
{
    return exchange(path, HandOver::importRequest(file), timeoutMs, owner);
}

HandOverClient::Result HandOverClient::exchange(const QString& path, const QByteArray& request,
                                                int timeoutMs, uid_t owner)
{
    const QString folder = QFileInfo(path).absolutePath();
    // A link left dangling is no missing folder: it is refused below.
    if (!QFileInfo::exists(folder) && !QFileInfo(folder).isSymLink())
        return {Outcome::NoServer, {}, {}};
    QString why;
    if (!HandOver::folderIsPrivate(folder, owner, &why))
        return {Outcome::Unsafe, why, {}};
    switch (HandOver::socketFileAt(path, owner, &why)) {
    case HandOver::SocketFile::Missing:
        return {Outcome::NoServer, {}, {}};
    case HandOver::SocketFile::Foreign:
        return {Outcome::Unsafe, why, {}};
    case HandOver::SocketFile::Owners:
        break;
    }

    // One deadline covers all the steps: if connecting takes 1200 of 5000 ms, 3800 are left for
    // writing and reading together.
    QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(path);
    // A socket file with nobody behind it refuses at once.
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return {Outcome::NoServer, {}, {}};
    socket.write(request);
    if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
        return {Outcome::NoAnswer, {}, {}};

    QByteArray reply;
    // The reply may come in pieces, so reading goes on until a line end, a full buffer, the
    // deadline or the end of the connection.
    while (!reply.contains('\n') && reply.size() < HandOver::MaxReplyLength) {
        // Bytes that have already arrived are read first, as waiting would look only for new ones.
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(deadline.remainingTime())))
            break;
        reply += socket.read(HandOver::MaxReplyLength - reply.size());
    }
    const qsizetype end = reply.indexOf('\n');
    // A reply without its line end may be cut short, so it is not interpreted.
    if (end < 0)
        return {Outcome::NoAnswer, {}, {}};
    const QByteArray line = reply.left(end);
    if (line == HandOver::Taken)
        return {Outcome::Taken, {}, {}};
    if (line.startsWith("REFUSED ")) {
        // "REFUSED <reason>" or "REFUSED <reason> <message in UTF-8>".
        const QByteArray rest = line.mid(8);
        // Only the first blank separates: "not-imported No entries found" gives the detail
        // "not-imported" and the message "No entries found".
        const qsizetype blank = rest.indexOf(' ');
        if (blank < 0)
            return {Outcome::Refused, QString::fromLatin1(rest), {}};
        return {Outcome::Refused, QString::fromLatin1(rest.left(blank)),
                QString::fromUtf8(rest.mid(blank + 1))};
    }
    // A line that is neither form counts as no answer.
    return {Outcome::NoAnswer, {}, {}};
}
