#include "LockFileSingleCopy.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>

#include <signal.h>

QString LockFileSingleCopy::lockPath(const QString& folder)
{
    const QString dir = folder.isEmpty()
                            ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)
                            : folder;
    return dir.isEmpty() ? QString() : QDir(dir).filePath(QStringLiteral("tarnivel.lock"));
}

LockFileSingleCopy::LockFileSingleCopy(const QString& folder) : m_path(lockPath(folder)) {}

bool LockFileSingleCopy::heldByRunningCopy(const QString& folder)
{
    const QString path = lockPath(folder);
    if (path.isEmpty())
        return false;
    qint64 pid = 0;
    QString host;
    QString program;
    if (!QLockFile(path).getLockInfo(&pid, &host, &program) || pid <= 0)
        return false;
    if (::kill(pid_t(pid), 0) != 0 && errno != EPERM)
        return false;
    // A process that took over the number of a copy that crashed runs
    // another program.
    const QFileInfo executable(QStringLiteral("/proc/%1/exe").arg(pid));
    return !executable.exists() || program.isEmpty() ||
           QFileInfo(executable.symLinkTarget()).fileName() == program;
}

bool LockFileSingleCopy::acquire()
{
    // Without a runtime folder there is nowhere safe to lock; let the copy run.
    if (m_path.isEmpty())
        return true;
    if (m_lock)
        return true;
    auto lock = std::make_unique<QLockFile>(m_path);
    // Only a dead owner makes a lock stale, however old it is.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        // A lock we cannot create at all (a read-only runtime folder) must not
        // keep the program from running.
        if (lock->error() == QLockFile::LockFailedError)
            return false;
        return true;
    }
    m_lock = std::move(lock);
    return true;
}
