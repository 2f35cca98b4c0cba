/*
 * Saves a file by building its replacement under a random name in the same folder and renaming
 * that over the target, and clears away such replacements when a save was cut short. The save and
 * the cleanup share one marker and one suffix length, so both must change together or leftovers go
 * unrecognised. Within a save the order is fixed: create, copy permissions, write, sync, close,
 * rename.
 */
#include "AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AtomicFile {

namespace {

const QLatin1StringView Saving(".saving-");
constexpr int RandomLength = 6;

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

QString randomSuffix()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString suffix;
    // The array's size counts its closing zero byte, so one is taken off: indexes run from 0 to 61
    // over the 62 characters.
    for (int i = 0; i < RandomLength; ++i)
        suffix +=
            QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
    return suffix;
}

} // namespace

bool writeAll(int fd, QByteArrayView bytes)
{
    const char* p = bytes.data();
    qsizetype left = bytes.size();
    // After a short write the rest is tried again: of 10 bytes with 4 written, p moves on by 4 and
    // left becomes 6.
    while (left > 0) {
        const ssize_t written = ::write(fd, p, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A result of zero sets no errno and would keep the loop turning for ever, so it ends as
        // an error here.
        if (written == 0) {
            errno = ENOSPC;
            return false;
        }
        p += written;
        left -= written;
    }
    return true;
}

bool write(const QString& path, const QByteArray& contents, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // Renaming over a folder would fail late and obscurely; say so plainly.
    const QFileInfo info(path);
    if (info.isDir())
        return fail(QStringLiteral("A folder of that name is in the way."));
    // A link is followed to the file it names, which is the one replaced.
    QString target = path;
    // A link whose file does not exist has an empty canonical path; target then stays the link's
    // own path, and the rename replaces the link.
    if (info.isSymLink() && !info.canonicalFilePath().isEmpty())
        target = info.canonicalFilePath();
    const QByteArray finalName = QFile::encodeName(target);

    // Created new, never through a link, with the permissions the user's mask
    // gives a new file; an existing file's own permissions are kept.
    QByteArray temporaryName;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporaryName = QFile::encodeName(target + Saving + randomSuffix());
        fd = ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                    0666);
        // Only a name already in use is worth another random suffix; other errors end the save at
        // once.
        if (fd < 0 && errno != EEXIST)
            return fail(systemError(errno));
    }
    if (fd < 0)
        return fail(systemError(EEXIST));
    // The error code comes in by value, because close and unlink may change errno before the
    // message is made.
    auto abandon = [&](int code) {
        ::close(fd);
        ::unlink(temporaryName.constData());
        return fail(systemError(code));
    };
    struct stat old;
    // The mask drops the file type bits: 0100644 becomes 0644. When stat finds no old file, the
    // mode from open stays.
    if (::stat(finalName.constData(), &old) == 0 && ::fchmod(fd, old.st_mode & 07777) != 0)
        return abandon(errno);
    if (!writeAll(fd, contents) || ::fsync(fd) != 0)
        return abandon(errno);
    // A failed close does not go through abandon, which would close the descriptor a second time.
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(temporaryName.constData());
        return fail(systemError(code));
    }
    if (::rename(temporaryName.constData(), finalName.constData()) != 0) {
        const int code = errno;
        ::unlink(temporaryName.constData());
        return fail(systemError(code));
    }
    return true;
}

QStringList removeLeftovers(const QStringList& paths)
{
    QStringList removed;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        const QRegularExpression ours(QRegularExpression::anchoredPattern(
            QRegularExpression::escape(info.fileName() + Saving) +
            QStringLiteral("[A-Za-z0-9]{%1}").arg(RandomLength)));
        const QDir folder = info.dir();
        const QStringList candidates =
            folder.entryList({info.fileName() + Saving + QString(RandomLength, u'?')},
                             QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& name : candidates) {
            // The folder filter lets any six characters through, and wildcards in the file's own
            // name too; the escaped pattern decides, so an ending like "Ab3-9z" is passed over.
            if (!ours.match(name).hasMatch())
                continue;
            const QString leftover = folder.filePath(name);
            const QByteArray native = QFile::encodeName(leftover);
            struct stat st;
            if (::lstat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
                st.st_uid != ::geteuid())
                continue;
            if (::unlink(native.constData()) == 0)
                removed << leftover;
        }
    }
    return removed;
}

} // namespace AtomicFile
