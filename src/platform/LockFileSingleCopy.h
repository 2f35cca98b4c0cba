#pragma once

#include "platform/Platform.h"

#include <QLockFile>
#include <QString>

#include <memory>

// One copy a user: a lock file in the user's own runtime folder (never a
// world-writable one). The lock holds the owner's process id, so a copy that
// crashed leaves a lock the next start recognises as stale and takes over.
class LockFileSingleCopy final : public SingleCopy
{
public:
    // folder: where the lock lives; empty means the user's runtime folder.
    explicit LockFileSingleCopy(const QString& folder = {});

    bool acquire() override;

    // Whether a running copy holds the lock in folder (empty: the user's
    // runtime folder), without touching the lock.
    static bool heldByRunningCopy(const QString& folder = {});

private:
    static QString lockPath(const QString& folder);
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};
