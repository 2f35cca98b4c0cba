#pragma once

#include <QByteArrayView>
#include <QCollator>
#include <QList>

// The order of the directory's lines: the whole line, letter case ignored, in
// the user's locale, on lines of Windows-1252 text; lines that compare equal
// keep the order in which they came.
//
// Sorting a file's worth of lines asks the collator as little as it can: the
// lines are sorted on the ranks their first characters have in the collation,
// learnt once from the collator, and only lines the ranks cannot tell apart
// are compared whole; one pass over the result proves the order, and a locale
// the ranks cannot describe gets a plain sort by the collator.
class EntryOrder
{
public:
    // Where a line lies in a text.
    struct Span
    {
        qsizetype offset = 0;
        qsizetype length = 0;
    };

    EntryOrder();

    // The collator's comparison of two lines.
    int compare(QByteArrayView a, QByteArrayView b) const;
    // Puts the lines of text in sorted order.
    void sort(QByteArrayView text, QList<Span>& lines) const;

private:
    QCollator m_collator;
};
