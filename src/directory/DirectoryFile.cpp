#include "DirectoryFile.h"

#include "directory/AnsiText.h"
#include "directory/DirectoryList.h"
#include "platform/AtomicFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

bool FileExists(const QString& path)
{
    return QFileInfo(path).isFile();
}

namespace {

// Appends the non-blank lines of bytes to lines, and returns how many bytes it
// used. Unless atEnd, a last line whose end has not come yet is left unused. (A
// CR LF that the end of bytes splits ends a line and then an empty one, which
// is dropped like every blank line.)
qsizetype appendLines(QByteArrayView bytes, bool atEnd, QStringList& lines)
{
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    // The next CR and the next LF, each found with memchr and kept until passed.
    auto next = [end](const char* from, char c) {
        const void* found = std::memchr(from, c, end - from);
        return found ? static_cast<const char*>(found) : end;
    };
    const char* cr = next(begin, '\r');
    const char* lf = next(begin, '\n');
    const char* start = begin;
    while (start < end) {
        if (cr < start)
            cr = next(start, '\r');
        if (lf < start)
            lf = next(start, '\n');
        const char* const stop = std::min(cr, lf);
        if (stop == end && !atEnd)
            break;
        const char* first = start;
        while (first < stop && *first == ' ')
            ++first;
        if (first < stop)
            lines.append(AnsiText::decode(QByteArrayView(start, stop)));
        start = stop;
        // CR LF is one line end; a lone CR or a lone LF is one too.
        if (start < end && *start == '\r')
            ++start;
        if (start < end && *start == '\n' && (start == stop || *stop == '\r'))
            ++start;
    }
    return start - begin;
}

} // namespace

QStringList DirectoryLines(QByteArrayView contents)
{
    QStringList lines;
    appendLines(contents, true, lines);
    return lines;
}

FileResult LoadDirectory(const QString& path, DirectoryList& list)
{
    list.clear();
    // Only an ordinary file is read: opening a pipe would wait for a writer.
    if (!FileExists(path))
        return {false, QStringLiteral("It is not an ordinary file.")};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {false, file.errorString()};
    // Read in blocks, each split into lines as it comes, so that the file's
    // bytes never need memory of their own beside the lines. A line longer than
    // a block doubles the next read, so that it is not searched over and over.
    constexpr qsizetype Block = 64 * 1024;
    QStringList lines;
    QByteArray buffer;
    for (;;) {
        const qsizetype kept = buffer.size();
        const qsizetype wanted = std::max(Block, kept);
        buffer.resize(kept + wanted);
        const qint64 got = file.read(buffer.data() + kept, wanted);
        if (got < 0)
            return {false, file.errorString()};
        buffer.resize(kept + got);
        const bool atEnd = got == 0;
        buffer.remove(0, appendLines(buffer, atEnd, lines));
        if (atEnd)
            break;
    }
    list.load(std::move(lines));
    return {};
}

FileResult SaveDirectory(const QString& path, const DirectoryList& list)
{
    const QStringList lines = list.lines();
    qsizetype size = 0;
    for (const QString& line : lines)
        size += line.size() + 2;
    // One buffer of the file's size, each line encoded straight into it.
    QByteArray contents(size, Qt::Uninitialized);
    char* out = contents.data();
    for (const QString& line : lines) {
        out = AnsiText::encode(line, out);
        *out++ = '\r';
        *out++ = '\n';
    }
    FileResult result;
    result.ok = AtomicFile::write(path, contents, &result.error);
    return result;
}
