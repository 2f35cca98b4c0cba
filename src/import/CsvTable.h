#pragma once

#include "platform/Result.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

// Why the bytes of a CSV file give no table.
struct CsvFailure
{
    enum class Kind
    {
        NotText, // a NUL, or UTF-16 that does not decode: a picture or a program
        Broken,  // a quoted field that never ends, a line that is too wide
    };
    Kind kind = Kind::Broken;
    QString message;
};

// The fields of a CSV file as address books export them: separated by commas
// (or by semicolons or tabs, as some spreadsheets write them), quoted as
// RFC 4180 says, the first row naming the columns unless it holds a number.
// The fields are kept in one text with where each ends: a field costs a few
// bytes beside its letters, however many empty ones a line holds.
class CsvTable
{
public:
    // Wider lines are refused where a field past this many holds anything;
    // empty fields past it, as some exports pad their lines with, are dropped.
    static constexpr int MaxColumns = 512;

    // The text of a file's bytes: by its byte order mark, else UTF-8, else the
    // Western code page that older exports use. Fails (NotText) for bytes
    // that are no text.
    static Result<QString, CsvFailure> decode(QByteArrayView bytes);

    // Splits text into records and fields, reusing text's memory for the
    // fields; every row is a row, none the header. A quoted field may hold
    // the delimiter, line breaks and doubled quotes. Fails for a quoted field
    // that never ends and a line of more than MaxColumns fields.
    static Result<CsvTable> parse(QString text, QChar delimiter);

    // The table of a file: decoded, its delimiter guessed, the header taken
    // from its first row.
    static Result<CsvTable, CsvFailure> read(QByteArrayView bytes);

    // A field that holds a telephone number and little else.
    static bool looksLikeNumber(QStringView field);

    QStringList header; // the column names; "Column 1", ... when the file has none
    bool hasHeader = true;

    // The rows after the header; a field past a row's own is empty.
    qsizetype rowCount() const { return m_rowEnds.size(); }
    qsizetype fieldCount(qsizetype row) const;
    QStringView field(qsizetype row, qsizetype column) const;
    // The file's line on which a row begins.
    int lineOf(qsizetype row) const { return m_rowLines.value(row); }

private:
    // Takes the first row as the column names.
    void takeHeader();

    QString m_text;            // every field, one after another
    QList<qint32> m_fieldEnds; // where each field ends in m_text
    QList<qint32> m_rowEnds;   // where each row's fields end in m_fieldEnds
    QList<qint32> m_rowLines;
    qsizetype m_firstField = 0; // the header's fields come before it
};
