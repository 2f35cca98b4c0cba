/*
 * Builds and reads the one-line messages that hand a number or a contacts file to the running
 * program, and checks the place where its socket lies. Each request builder has a reader that
 * checks the line again and gives a null text for anything else, so the receiving end does not
 * rely on the sender. The checks of the folder and the socket file change nothing on disk.
 */
#include "HandOver.h"

#include "platform/NumberCharacters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace HandOver {

namespace {
constexpr QByteArrayView RequestVerb = "DIAL ";
}

QByteArray request(const QString& number)
{
    return RequestVerb.toByteArray() + number.toLatin1() + '\n';
}

bool isDialableNumber(const QString& text)
{
    // Stays false for an empty text, a lone + or punctuation without a digit, so these are
    // refused.
    bool digit = false;
    // A number in international form, for a phone line, which dials it so.
    for (QChar c : text.startsWith(u'+') ? QStringView(text).sliced(1) : QStringView(text)) {
        const char16_t u = c.unicode();
        if (!NumberCharacterDialed(u))
            return false;
        digit = digit || (u >= '0' && u <= '9');
    }
    return digit;
}

QString numberOfRequest(QByteArrayView line)
{
    // The line comes without its line end, which counts towards the limit: at most 255 bytes pass
    // here, 256 with the end.
    if (line.size() >= MaxLineLength || !line.startsWith(RequestVerb))
        return {};
    const QString number = QString::fromLatin1(line.sliced(RequestVerb.size()));
    return isDialableNumber(number) ? number : QString();
}

namespace {
constexpr QByteArrayView ImportVerb = "IMPORT ";
}

QByteArray importRequest(const QString& path)
{
    return ImportVerb.toByteArray() + QFile::encodeName(path) + '\n';
}

QString pathOfImportRequest(QByteArrayView line)
{
    if (line.size() >= MaxImportLineLength || !line.startsWith(ImportVerb))
        return {};
    const QByteArrayView path = line.sliced(ImportVerb.size());
    if (!path.startsWith('/') || path.contains('\0') || path.contains('\r'))
        return {};
    return QFile::decodeName(path.toByteArray());
}

QByteArray reply(const char* refusal, const QString& message)
{
    if (!refusal)
        return QByteArray(Taken) + '\n';
    QByteArray line = QByteArrayLiteral("REFUSED ") + refusal;
    if (message.isEmpty())
        return line + '\n';
    // One line whatever the file's name holds.
    QString text = message;
    for (QChar& c : text) {
        if (c.unicode() < 32 || c.unicode() == 127)
            c = u' ';
    }
    line += ' ';
    // After "REFUSED not-imported ", 21 bytes, this leaves 4104 - 1 - 21 = 4082 bytes for the
    // message; the 1 is the line end.
    const qsizetype room = MaxReplyLength - 1 - line.size();
    QByteArray bytes = text.toUtf8();
    if (bytes.size() > room) {
        // Cut between characters, never inside one.
        qsizetype cut = room;
        // bytes[cut] is the first byte to go. If it continues a character, as A9 does in C3 A9,
        // the cut moves back to the C3 and the whole character is left out.
        while (cut > 0 && (uchar(bytes[cut]) & 0xC0) == 0x80)
            --cut;
        bytes.truncate(cut);
    }
    return line + bytes + '\n';
}

} // namespace HandOver

namespace HandOver {

QString defaultSocketPath()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return {};
    return QDir(runtime).filePath(QStringLiteral("tarnivel/handover"));
}

bool folderIsPrivate(const QString& folder, uid_t owner, QString* why)
{
    auto wrong = [why, &folder](const QString& what) {
        if (why)
            *why = folder + what;
        return false;
    };
    struct stat st = {};
    // lstat does not follow a link, so a link to a folder fails the next check.
    if (::lstat(QFile::encodeName(folder).constData(), &st) != 0)
        return wrong(QStringLiteral(" cannot be looked at."));
    if (!S_ISDIR(st.st_mode))
        return wrong(QStringLiteral(" is not a folder."));
    if (st.st_uid != owner)
        return wrong(QStringLiteral(" belongs to another user."));
    // Mode 0700 passes; 0750 does not, as 0750 & 077 is 050.
    if ((st.st_mode & 077) != 0)
        return wrong(QStringLiteral(" is open to other users."));

    const QString parent = QFileInfo(folder).absolutePath();
    struct stat up = {};
    if (::stat(QFile::encodeName(parent).constData(), &up) != 0 || !S_ISDIR(up.st_mode))
        return wrong(QStringLiteral(" lies in no folder that can be looked at."));
    // A sticky folder such as 1777 passes, since there others cannot rename what is not theirs;
    // 0775 without that bit does not.
    const bool othersMayRename = (up.st_mode & 022) != 0 && (up.st_mode & S_ISVTX) == 0;
    if ((up.st_uid != owner && up.st_uid != 0) || othersMayRename)
        return wrong(QStringLiteral(" lies in a folder that other users may change."));
    return true;
}

SocketFile socketFileAt(const QString& path, uid_t owner, QString* why)
{
    struct stat st = {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        // Just a name that does not exist counts as Missing; any other error gives Foreign, so a
        // place that cannot be looked at is not taken for a free one.
        if (errno == ENOENT)
            return SocketFile::Missing;
        if (why)
            *why = path + QStringLiteral(" cannot be looked at.");
        return SocketFile::Foreign;
    }
    if (!S_ISSOCK(st.st_mode)) {
        if (why)
            *why = path + QStringLiteral(" is not a socket.");
        return SocketFile::Foreign;
    }
    if (st.st_uid != owner) {
        if (why)
            *why = path + QStringLiteral(" belongs to another user.");
        return SocketFile::Foreign;
    }
    return SocketFile::Owners;
}

} // namespace HandOver
