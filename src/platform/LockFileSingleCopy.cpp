#include "LockFileSingleCopy.h"

#include <QDir>
#include <QStandardPaths>

LockFileSingleCopy::LockFileSingleCopy(const QString& folder)
{
    const QString dir = folder.isEmpty()
                            ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)
                            : folder;
    if (!dir.isEmpty())
        m_path = QDir(dir).filePath(QStringLiteral("tarnivel.lock"));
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
