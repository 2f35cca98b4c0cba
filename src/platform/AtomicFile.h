#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

// Replaces a whole file so that readers only ever see the old bytes or the new
// ones: the new contents go to a temporary file beside it, named after it with
// ".saving-" and six letters or digits, which is renamed over the old file once
// it is complete and on disk. A full disk or a killed process leaves the old
// file as it was; a process killed before its rename leaves the temporary
// file, which removeLeftovers takes away at the next start.
namespace AtomicFile {

// Writes all of bytes to the descriptor fd, going on after an interrupted or
// short write. False with errno set when the rest cannot be written (ENOSPC
// where the system takes nothing more without saying why).
bool writeAll(int fd, QByteArrayView bytes);

// True on success; otherwise false and, when error is given, why.
bool write(const QString& path, const QByteArray& contents, QString* error = nullptr);

// Replaces the file at path itself, never a link's target, and only while
// what stands at path is the file the caller read: the same device and inode
// as expected (fstat of the descriptor it read through). Otherwise nothing is
// replaced, false comes back and, when error is given, why. The new file gets
// expected's permissions.
bool replaceSame(const QString& path, const struct stat& expected, const QByteArray& contents,
                 QString* error = nullptr);

// Removes what saves of the given files (full paths) left beside them when
// they were killed: only ordinary files of the user's, named exactly as this
// writer names its temporary files, never through a link. Returns the paths
// removed. Call it only where no other copy of the program is saving.
QStringList removeLeftovers(const QStringList& paths);

} // namespace AtomicFile
