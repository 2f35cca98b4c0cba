#include "DirectoryFile.h"

#include <sys/stat.h>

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

// How many times c occurs in bytes.
qsizetype countOf(QByteArrayView bytes, char c)
{
    qsizetype count = 0;
    if (bytes.isEmpty()) // an empty file's bytes may have no address at all
        return count;
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while ((p = static_cast<const char*>(std::memchr(p, c, end - p)))) {
        ++count;
        ++p;
    }
    return count;
}

// Where the non-blank lines of a directory file's bytes lie.
QList<DirectoryList::Span> lineSpans(QByteArrayView contents)
{
    if (contents.isEmpty())
        return {};
    const char* const begin = contents.data();
    const char* const end = begin + contents.size();
    QList<DirectoryList::Span> lines;
    // Exact for files that end their lines all one way; a mixed file may grow.
    lines.reserve(std::max(countOf(contents, '\r'), countOf(contents, '\n')) + 1);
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
        const char* first = start;
        while (first < stop && *first == ' ')
            ++first;
        if (first < stop)
            lines.append({start - begin, stop - start});
        start = stop;
        // CR LF is one line end; a lone CR or a lone LF is one too.
        if (start < end && *start == '\r')
            ++start;
        if (start < end && *start == '\n' && (start == stop || *stop == '\r'))
            ++start;
    }
    return lines;
}

} // namespace

QStringList DirectoryLines(QByteArrayView contents)
{
    QStringList lines;
    for (const DirectoryList::Span& span : lineSpans(contents))
        lines.append(AnsiText::decode(contents.sliced(span.offset, span.length)));
    return lines;
}

FileStamp StampOf(const QString& path)
{
    struct stat st
    {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {true, quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
            qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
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
    // The file's bytes become the list's own text: the lines are not copied.
    QByteArray contents = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {false, file.errorString()};
    QList<DirectoryList::Span> lines = lineSpans(contents);
    list.load(std::move(contents), std::move(lines));
    return {};
}

FileResult SaveDirectory(const QString& path, const DirectoryList& list)
{
    const QList<QByteArrayView> lines = list.lineBytes();
    qsizetype size = 0;
    for (const QByteArrayView line : lines)
        size += line.size() + 2;
    QByteArray contents(size, Qt::Uninitialized);
    char* out = contents.data();
    for (const QByteArrayView line : lines) {
        std::memcpy(out, line.data(), line.size());
        out += line.size();
        *out++ = '\r';
        *out++ = '\n';
    }
    FileResult result;
    result.ok = AtomicFile::write(path, contents, &result.error);
    return result;
}
