#pragma once

#include <QStringList>

class DirectoryStore;

// Entries brought in go into the directory: each at its sorted place, kept as
// the last import for its undo, then the mirror and the directory written
// once for them all, as Save New Entry writes them.
namespace DirectoryImport {

struct Added
{
    int count = 0;      // how many entries the list took
    bool saved = false; // both files were written
};

// Adds entries to directory. Nothing is written when the list took none.
Added add(DirectoryStore& directory, const QStringList& entries);

} // namespace DirectoryImport
