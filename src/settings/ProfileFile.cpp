#include "ProfileFile.h"

#include <QList>

#include <limits>

namespace {

// One line of the file: [start, end) is its text, [end, next) its line end.
struct Line
{
    qsizetype start;
    qsizetype end;
    qsizetype next;
};

// Windows editors begin a file they save as UTF-8 with a byte-order mark. It
// is no part of the first line, so that line can still be the section
// header; the mark itself stays in the file, as every other byte does.
qsizetype byteOrderMarkLength(const QByteArray& data)
{
    return data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
}

// A line ends at CR LF, at a lone CR or at a lone LF.
QList<Line> splitLines(const QByteArray& data)
{
    QList<Line> lines;
    qsizetype start = byteOrderMarkLength(data);
    const qsizetype size = data.size();
    while (start < size) {
        qsizetype end = start;
        while (end < size && data[end] != '\r' && data[end] != '\n')
            ++end;
        qsizetype next = end;
        if (next < size && data[next] == '\r')
            ++next;
        if (next < size && data[next] == '\n' && (next == end || data[end] == '\r'))
            ++next;
        lines.append({start, end, next});
        start = next;
    }
    return lines;
}

// Hand-edited files may use tabs where the program writes blanks.
bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArrayView trimBlanks(QByteArrayView text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && isBlank(text[from]))
        ++from;
    while (to > from && isBlank(text[to - 1]))
        --to;
    return text.sliced(from, to - from);
}

bool sameName(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QByteArrayView lineText(const QByteArray& data, const Line& line)
{
    return QByteArrayView(data).sliced(line.start, line.end - line.start);
}

// The name of a section header line, or a null view when the line is none.
QByteArrayView sectionName(QByteArrayView text)
{
    const QByteArrayView trimmed = trimBlanks(text);
    if (!trimmed.startsWith('['))
        return {};
    const qsizetype close = trimmed.indexOf(']');
    if (close < 0)
        return {};
    return trimBlanks(trimmed.sliced(1, close - 1));
}

// Where a section's lines lie: the header line's index and the index of the
// first line after the section. header is -1 when the section is missing.
struct SectionSpan
{
    qsizetype header = -1;
    qsizetype end = -1;
};

SectionSpan findSection(const QByteArray& data, const QList<Line>& lines, QByteArrayView section)
{
    SectionSpan span;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArrayView name = sectionName(lineText(data, lines[i]));
        if (name.isNull())
            continue;
        if (span.header >= 0) {
            span.end = i;
            return span;
        }
        if (sameName(name, section))
            span.header = i;
    }
    span.end = lines.size();
    return span;
}

// The index of the key's line inside the section, or -1.
qsizetype findKey(const QByteArray& data, const QList<Line>& lines, const SectionSpan& span,
                  QByteArrayView key)
{
    for (qsizetype i = span.header + 1; i < span.end; ++i) {
        const QByteArrayView text = lineText(data, lines[i]);
        const qsizetype equals = text.indexOf('=');
        if (equals < 0)
            continue;
        if (sameName(trimBlanks(text.first(equals)), key))
            return i;
    }
    return -1;
}

} // namespace

namespace ProfileFile {

QByteArray readValue(const QByteArray& contents, QByteArrayView section, QByteArrayView key,
                     bool* found)
{
    *found = false;
    const QList<Line> lines = splitLines(contents);
    const SectionSpan span = findSection(contents, lines, section);
    if (span.header < 0)
        return {};
    const qsizetype index = findKey(contents, lines, span, key);
    if (index < 0)
        return {};
    *found = true;
    const QByteArrayView text = lineText(contents, lines[index]);
    return trimBlanks(text.sliced(text.indexOf('=') + 1)).toByteArray();
}

QList<QPair<QByteArray, QByteArray>> entries(const QByteArray& contents, QByteArrayView section)
{
    QList<QPair<QByteArray, QByteArray>> found;
    const QList<Line> lines = splitLines(contents);
    const SectionSpan span = findSection(contents, lines, section);
    if (span.header < 0)
        return found;
    for (qsizetype i = span.header + 1; i < span.end; ++i) {
        const QByteArrayView text = lineText(contents, lines[i]);
        const qsizetype equals = text.indexOf('=');
        if (equals >= 0)
            found.append({trimBlanks(text.first(equals)).toByteArray(),
                          trimBlanks(text.sliced(equals + 1)).toByteArray()});
    }
    return found;
}

qint32 parseLeadingInt(QByteArrayView text)
{
    qsizetype pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // Saturate rather than wrap, so a huge hand-typed value stays huge.
    constexpr qint64 limit = qint64(std::numeric_limits<qint32>::max()) + 1;
    qint64 value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos)
        value = std::min(limit, value * 10 + (text[pos] - '0'));
    if (negative)
        return qint32(-value);
    return qint32(std::min<qint64>(value, std::numeric_limits<qint32>::max()));
}

qint32 readInt(const QByteArray& contents, QByteArrayView section, QByteArrayView key,
               qint32 defaultValue)
{
    bool found = false;
    const QByteArray value = readValue(contents, section, key, &found);
    if (!found || value.isEmpty())
        return defaultValue;
    return parseLeadingInt(value);
}

QByteArray withValue(const QByteArray& contents, QByteArrayView section, QByteArrayView key,
                     QByteArrayView value)
{
    static constexpr QByteArrayView crlf("\r\n");
    const QList<Line> lines = splitLines(contents);
    const SectionSpan span = findSection(contents, lines, section);
    QByteArray result = contents;

    if (span.header < 0) {
        if (result.size() > byteOrderMarkLength(result) && !result.endsWith('\n') &&
            !result.endsWith('\r'))
            result += crlf;
        result += '[' + section.toByteArray() + ']' + crlf.toByteArray();
        result += key.toByteArray() + '=' + value.toByteArray() + crlf.toByteArray();
        return result;
    }

    const qsizetype index = findKey(contents, lines, span, key);
    if (index >= 0) {
        // Keep the key as the file spells it, and the line's own line end.
        const Line& line = lines[index];
        const qsizetype valueStart = line.start + lineText(contents, line).indexOf('=') + 1;
        result.replace(valueStart, line.end - valueStart, value.toByteArray());
        return result;
    }

    // After the last line of the section that is not blank (the header at least).
    qsizetype last = span.header;
    for (qsizetype i = span.header + 1; i < span.end; ++i) {
        if (!trimBlanks(lineText(contents, lines[i])).isEmpty())
            last = i;
    }
    const Line& after = lines[last];
    QByteArray insertion;
    if (after.next == after.end)
        insertion += crlf;
    insertion += key.toByteArray() + '=' + value.toByteArray() + crlf.toByteArray();
    result.insert(after.next, insertion);
    return result;
}

QByteArray withoutKeys(const QByteArray& contents, QByteArrayView section,
                       const std::function<bool(QByteArrayView)>& drop)
{
    const QList<Line> lines = splitLines(contents);
    const SectionSpan span = findSection(contents, lines, section);
    if (span.header < 0)
        return contents;
    QByteArray result = contents;
    // From the last line back, so that the earlier lines keep their places.
    for (qsizetype i = span.end - 1; i > span.header; --i) {
        const QByteArrayView text = lineText(contents, lines[i]);
        const qsizetype equals = text.indexOf('=');
        if (equals >= 0 && drop(trimBlanks(text.first(equals))))
            result.remove(lines[i].start, lines[i].next - lines[i].start);
    }
    return result;
}

} // namespace ProfileFile
