#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

class DirectoryList;

// Whether a path names an existing ordinary file (folders are not files).
bool FileExists(const QString& path);

struct FileResult
{
    bool ok = true;
    QString error; // why it failed, in the system's words
};

// Empties the list and fills it with the non-blank lines of the file, in sorted
// order. A line ends at CR LF, at a lone CR or at a lone LF; lines keep their
// blanks.
FileResult LoadDirectory(const QString& path, DirectoryList& list);

// Writes every line of the list, each followed by CR LF, replacing the file
// atomically: on failure the old file stays whole.
FileResult SaveDirectory(const QString& path, const DirectoryList& list);

// What tells one state of a file on disk from another without reading it:
// its device, inode, size and time of change. A save replaces the file (a new
// inode); another program's change alters the size or the time.
struct FileStamp
{
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 changedNs = 0;
    bool operator==(const FileStamp&) const = default;
};
// The file at path, a link followed, as it stands now.
FileStamp StampOf(const QString& path);

// The lines of a directory file's bytes that LoadDirectory keeps.
QStringList DirectoryLines(QByteArrayView contents);
