#include "DirectoryFile.h"

#include "directory/AnsiText.h"
#include "directory/DirectoryList.h"
#include "platform/AtomicFile.h"

#include <QFile>
#include <QFileInfo>

bool FileExists(const QString& path)
{
    return QFileInfo(path).isFile();
}

QStringList DirectoryLines(const QByteArray& contents)
{
    QStringList lines;
    const qsizetype size = contents.size();
    qsizetype start = 0;
    while (start < size) {
        qsizetype end = start;
        while (end < size && contents[end] != '\r' && contents[end] != '\n')
            ++end;
        const QByteArrayView line = QByteArrayView(contents).sliced(start, end - start);
        bool blank = true;
        for (const char c : line) {
            if (c != ' ') {
                blank = false;
                break;
            }
        }
        if (!blank)
            lines.append(AnsiText::decode(line));
        start = end;
        if (start < size && contents[start] == '\r')
            ++start;
        if (start < size && contents[start] == '\n' && (start == end || contents[end] == '\r'))
            ++start;
    }
    return lines;
}

FileResult LoadDirectory(const QString& path, DirectoryList& list)
{
    list.clear();
    // Only an ordinary file is read: opening a pipe would wait for a writer.
    if (!FileExists(path))
        return {false, QStringLiteral("It is not an ordinary file.")};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {false, file.errorString()};
    const QByteArray contents = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {false, file.errorString()};
    list.load(DirectoryLines(contents));
    return {};
}

FileResult SaveDirectory(const QString& path, const DirectoryList& list)
{
    QByteArray contents;
    const QStringList lines = list.lines();
    qsizetype size = 0;
    for (const QString& line : lines)
        size += line.size() + 2;
    contents.reserve(size);
    for (const QString& line : lines) {
        contents += AnsiText::encode(line);
        contents += "\r\n";
    }
    FileResult result;
    result.ok = AtomicFile::write(path, contents, &result.error);
    return result;
}
