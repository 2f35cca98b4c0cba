#pragma once

#include <QByteArray>
#include <QtGlobal>

// A file read to its end from a descriptor already opened and checked,
// never more than a bound: a file that grows while it is read stops at the
// bound and says so, and memory never passes the bound by more than a byte.
namespace BoundedRead {

struct Read
{
    QByteArray bytes;
    bool tooLarge = false; // more than max bytes were there
    int error = 0;         // errno of a read that failed; 0 when none did
};

// sizeHint: the size the file had when it was opened (fstat).
Read all(int fd, qint64 sizeHint, qint64 max);

} // namespace BoundedRead
