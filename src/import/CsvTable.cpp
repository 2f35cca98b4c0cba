/*
 * Turns the bytes of a CSV file into rows of fields that share one text buffer. read runs the
 * steps in order: decode makes text of the bytes, the delimiter is guessed, parse splits the text,
 * and takeHeader moves the first row into the column names unless a field there looks like a
 * telephone number. Fields and rows are stored as running end positions, so fieldCount and field
 * work out a start from the end before it.
 */
#include "CsvTable.h"

#include "directory/AnsiText.h"

#include <QStringDecoder>

namespace {

CsvFailure notText()
{
    return {CsvFailure::Kind::NotText, QStringLiteral("It is no text.")};
}

} // namespace

Result<QString, CsvFailure> CsvTable::decode(QByteArrayView bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE
                                                          : QStringDecoder::Utf16BE);
        QString text = utf16.decode(bytes.sliced(2));
        if (utf16.hasError() || text.contains(QChar(0)))
            return notText();
        return text;
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    // A NUL is in no text file: a picture or a program named .csv.
    if (bytes.contains('\0'))
        return notText();
    // Stateless makes a sequence cut short at the end of the bytes an error, so that such bytes go
    // to AnsiText too.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = AnsiText::decode(bytes);
    return text;
}

qsizetype CsvTable::fieldCount(qsizetype row) const
{
    if (row < 0 || row >= m_rowEnds.size())
        return 0;
    // With m_rowEnds {3, 5} and m_firstField 0, row 0 has 3 fields and row 1 has 2. Once the first
    // row is the header, m_firstField is 3 and row 0 has 5 - 3 = 2.
    return m_rowEnds[row] - (row == 0 ? m_firstField : m_rowEnds[row - 1]);
}

QStringView CsvTable::field(qsizetype row, qsizetype column) const
{
    if (column < 0 || column >= fieldCount(row))
        return {};
    const qsizetype at = (row == 0 ? m_firstField : m_rowEnds[row - 1]) + column;
    // Nothing separates the fields in m_text, so the end before this one may belong to the header
    // or the row above. The view returned points into m_text and must not outlive it.
    const qsizetype begin = at == 0 ? 0 : m_fieldEnds[at - 1];
    return QStringView(m_text).sliced(begin, m_fieldEnds[at] - begin);
}

Result<CsvTable> CsvTable::parse(QString text, QChar delimiter)
{
    // A field is never longer than what it was written as, so the fields are
    // copied down into the text they are read from: the text is all the
    // memory they need. One pass, each character looked at once.
    CsvTable table;
    // data() detaches, so a caller's copy stays as it was. w never passes i, so no letter is
    // overwritten before it is read.
    QChar* const out = text.data();
    const QChar* const in = out;
    const qsizetype size = text.size();
    qsizetype i = 0;
    qsizetype w = 0;          // where the next letter of a field goes
    qsizetype fieldStart = 0; // where the current field begins
    qsizetype recordStart = 0;
    qsizetype kept = 0;    // fields of the record kept so far
    qsizetype dropped = 0; // empty fields past MaxColumns
    int line = 1;
    int recordLine = 1;
    auto tooWide = [&recordLine] {
        return Failure{
            QStringLiteral("Line %1 holds more than %2 columns; Tarnivel reads up to %2.")
                .arg(recordLine)
                .arg(MaxColumns)};
    };
    // Ends a field; false when it is a field too many.
    auto endField = [&]() {
        if (kept >= MaxColumns) {
            if (w != fieldStart)
                return false;
            ++dropped;
            return true;
        }
        table.m_fieldEnds.append(qint32(w));
        ++kept;
        fieldStart = w;
        return true;
    };
    auto endRecord = [&]() {
        if (!endField())
            return false;
        // Blank lines hold no contact.
        if (kept + dropped == 1 && w == recordStart) {
            // endField has just added the one empty field; it is taken back so that no row owns
            // it. A line holding only "" counts as blank too, a lone delimiter does not.
            table.m_fieldEnds.removeLast();
        } else {
            table.m_rowEnds.append(qint32(table.m_fieldEnds.size()));
            table.m_rowLines.append(recordLine);
        }
        kept = 0;
        dropped = 0;
        recordStart = w;
        fieldStart = w;
        return true;
    };
    while (i < size) {
        const QChar c = in[i];
        // A quote opens a field only before its first letter; later, as in 5"x, it is a letter
        // like others.
        if (c == u'"' && w == fieldStart) {
            const int opened = line;
            ++i;
            bool closed = false;
            while (i < size) {
                if (in[i] == u'"') {
                    if (i + 1 < size && in[i + 1] == u'"') {
                        out[w++] = u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                if (in[i] == u'\n')
                    ++line;
                out[w++] = in[i++];
            }
            if (!closed)
                return Failure{QStringLiteral("The quoted field that begins in line %1 never ends.")
                                   .arg(opened)};
            // Text after the closing quote belongs to the field too.
            while (i < size && in[i] != delimiter && in[i] != u'\r' && in[i] != u'\n')
                out[w++] = in[i++];
            // The field has run up to its delimiter or line break, so an empty quoted field cannot
            // be opened twice. "Anna" B gives Anna B.
            continue;
        }
        if (c == delimiter) {
            if (!endField())
                return tooWide();
            ++i;
        } else if (c == u'\r' || c == u'\n') {
            if (!endRecord())
                return tooWide();
            // CR LF is one break; counted as two, it would put the later line numbers off.
            if (c == u'\r' && i + 1 < size && in[i + 1] == u'\n')
                ++i;
            ++i;
            ++line;
            recordLine = line;
        } else {
            out[w++] = c;
            ++i;
        }
    }
    // The last record may lack a line break. After "a," one field is kept, so the empty second one
    // is added; after a final break nothing is left to end.
    if (w != fieldStart || kept + dropped > 0) {
        if (!endRecord())
            return tooWide();
    }
    text.truncate(w);
    text.squeeze();
    table.m_text = std::move(text);
    return table;
}

namespace {

QChar guessDelimiter(QStringView text)
{
    // Without a line feed the whole text is searched. A comma wins over a semicolon, so "a,b;c"
    // splits at the comma.
    const qsizetype end = text.indexOf(u'\n');
    const QStringView first = end < 0 ? text : text.first(end);
    if (first.contains(u','))
        return u',';
    if (first.contains(u';'))
        return u';';
    if (first.contains(u'\t'))
        return u'\t';
    return u',';
}

} // namespace

// One character outside digits and the listed signs rules a field out: "555-0100" passes with 7
// digits, "Phone 1" and "1234" do not.
bool CsvTable::looksLikeNumber(QStringView field)
{
    int digits = 0;
    for (const QChar c : field) {
        if (c.isDigit())
            ++digits;
        else if (!QStringLiteral(" +-().,/*#").contains(c))
            return false;
    }
    return digits >= 5;
}

Result<CsvTable, CsvFailure> CsvTable::read(QByteArrayView bytes)
{
    Result<QString, CsvFailure> text = decode(bytes);
    if (!text)
        return text.error();
    const QChar delimiter = guessDelimiter(text.value());
    Result<CsvTable> parsed = parse(std::move(text).value(), delimiter);
    if (!parsed)
        return CsvFailure{CsvFailure::Kind::Broken, parsed.error().message};
    CsvTable table = std::move(parsed).value();
    // takeHeader needs a first row; an empty file gives a table without rows or names, not a
    // failure.
    if (table.rowCount() > 0)
        table.takeHeader();
    return table;
}

void CsvTable::takeHeader()
{
    // Without column names the first row is a contact already.
    hasHeader = true;
    for (qsizetype c = 0; c < fieldCount(0); ++c) {
        if (looksLikeNumber(field(0, c)))
            hasHeader = false;
    }
    qsizetype width = 0;
    for (qsizetype r = 0; r < rowCount(); ++r)
        width = std::max(width, fieldCount(r));
    if (hasHeader) {
        for (qsizetype c = 0; c < fieldCount(0); ++c)
            header.append(field(0, c).toString());
        // The names are copied first, because from here on row 0 is the next row. The remaining
        // ends stay valid, as the header's fields remain in m_text.
        m_firstField = m_rowEnds.first();
        m_rowEnds.removeFirst();
        m_rowLines.removeFirst();
    }
    // Names the columns that the header lacks: two names and a widest row of three fields add
    // "Column 3".
    for (qsizetype c = header.size(); c < width; ++c)
        header.append(QStringLiteral("Column %1").arg(c + 1));
}
