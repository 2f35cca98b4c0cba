/*
 * Reads a descriptor into a buffer sized from the hint and grown on demand, until end of file, an
 * error or one byte past the bound. Bytes read before an error are kept.
 */
#include "BoundedRead.h"

#include <algorithm>
#include <cerrno>

#include <unistd.h>

BoundedRead::Read BoundedRead::all(int fd, qint64 sizeHint, qint64 max)
{
    Read read;
    // One byte past the bound tells a file that grew past it.
    read.bytes = QByteArray(qsizetype(std::clamp<qint64>(sizeHint, 0, max)) + 1, Qt::Uninitialized);
    qsizetype got = 0;
    for (;;) {
        if (got == read.bytes.size()) {
            if (got > max)
                break;
            // With a hint of 0 the buffer grows from 1 byte to 4098, unless max + 1 is less.
            read.bytes.resize(std::min<qsizetype>(qsizetype(max) + 1, got * 2 + 4096));
        }
        const ssize_t n = ::read(fd, read.bytes.data() + got, size_t(read.bytes.size() - got));
        if (n > 0) {
            got += n;
            continue;
        }
        if (n == 0)
            break;
        if (errno == EINTR)
            continue;
        read.error = errno;
        break;
    }
    read.tooLarge = got > max;
    read.bytes.truncate(got);
    return read;
}
