#include "AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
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

namespace {

// Writes contents to a new file beside target and renames it over target
// once it is on disk. mode: the new file's permissions, or -1 for those of
// the file at target (or the user's mask's). stillSame, when given, is asked
// just before the rename whether target may still be replaced.
bool replace(const QByteArray& target, int mode, const QByteArray& contents, QString* error,
             const std::function<bool()>& stillSame = {})
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // Created new, never through a link, with the permissions the user's mask
    // gives a new file; an existing file's own permissions are kept.
    QByteArray temporaryName;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporaryName = target + QFile::encodeName(Saving + randomSuffix());
        fd = ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                    0666);
        if (fd < 0 && errno != EEXIST)
            return fail(systemError(errno));
    }
    if (fd < 0)
        return fail(systemError(EEXIST));
    auto abandon = [&](int code) {
        ::close(fd);
        ::unlink(temporaryName.constData());
        return fail(systemError(code));
    };
    struct stat old;
    if (mode < 0 && ::stat(target.constData(), &old) == 0)
        mode = int(old.st_mode & 07777);
    if (mode >= 0 && ::fchmod(fd, mode_t(mode)) != 0)
        return abandon(errno);
    if (!writeAll(fd, contents) || ::fsync(fd) != 0)
        return abandon(errno);
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(temporaryName.constData());
        return fail(systemError(code));
    }
    if (stillSame && !stillSame()) {
        ::unlink(temporaryName.constData());
        return fail(QStringLiteral("Another file was put in its place meanwhile."));
    }
    if (::rename(temporaryName.constData(), target.constData()) != 0) {
        const int code = errno;
        ::unlink(temporaryName.constData());
        return fail(systemError(code));
    }
    return true;
}

} // namespace

bool write(const QString& path, const QByteArray& contents, QString* error)
{
    // Renaming over a folder would fail late and obscurely; say so plainly.
    const QFileInfo info(path);
    if (info.isDir()) {
        if (error)
            *error = QStringLiteral("A folder of that name is in the way.");
        return false;
    }
    // A link is followed to the file it names, which is the one replaced.
    QString target = path;
    if (info.isSymLink() && !info.canonicalFilePath().isEmpty())
        target = info.canonicalFilePath();
    return replace(QFile::encodeName(target), -1, contents, error);
}

bool replaceSame(const QString& path, const struct stat& expected, const QByteArray& contents,
                 QString* error)
{
    const QByteArray name = QFile::encodeName(path);
    // The name itself is renamed over, which never follows a link; what
    // stands there is looked at without following one either, last thing
    // before the rename.
    return replace(name, int(expected.st_mode & 07777), contents, error, [&name, &expected] {
        struct stat now;
        return ::lstat(name.constData(), &now) == 0 && S_ISREG(now.st_mode) &&
               now.st_dev == expected.st_dev && now.st_ino == expected.st_ino;
    });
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
