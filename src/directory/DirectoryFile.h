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

// The lines of a directory file's bytes that LoadDirectory keeps.
QStringList DirectoryLines(QByteArrayView contents);
