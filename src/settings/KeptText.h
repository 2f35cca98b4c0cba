#pragma once

#include <QString>

namespace KeptText {

// A name from outside (a hand edit, a device, a server) as the settings file
// keeps it: on one line, control characters as blanks, at most limit
// characters (a character outside the BMP is kept whole or not at all),
// blanks around it dropped.
inline QString oneLine(const QString& name, qsizetype limit)
{
    QString clean = name.left(limit);
    if (!clean.isEmpty() && clean.size() < name.size() && clean.back().isHighSurrogate())
        clean.chop(1);
    for (QChar& c : clean) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return clean.trimmed();
}

} // namespace KeptText
