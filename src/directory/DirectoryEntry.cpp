/*
 * Builds directory lines and takes them apart by their runs of blanks: PadEntryName and BuildEntry
 * make a line, ParseEntryNumber and SplitEntryForEditor read one back.
 */
#include "DirectoryEntry.h"

namespace DirectoryEntry {

QString trimBlanks(QStringView text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text[from] == u' ')
        ++from;
    while (to > from && text[to - 1] == u' ')
        --to;
    return text.sliced(from, to - from).toString();
}

QString PadEntryName(const QString& typedName)
{
    if (typedName.size() >= ShortNameLimit)
        return typedName;
    QString padded = typedName + QString(NameFieldLength - typedName.size(), u' ');
    qsizetype leading = 0;
    // Blanks are dropped after the filling, so a name of two blanks and "Ann" ends up 43
    // characters long, and a name of blanks alone ends up empty.
    while (leading < padded.size() && padded[leading] == u' ')
        ++leading;
    return padded.mid(leading);
}

QString BuildEntry(const QString& nameField, const QString& number)
{
    return nameField + QString(SeparatorLength, u' ') + number;
}

std::optional<QString> ParseEntryNumber(QStringView entry)
{
    static const QString separator(SeparatorLength, u' ');
    const qsizetype at = entry.indexOf(separator);
    if (at < 0)
        return std::nullopt;
    // Padding runs into the separator: "Ann" filled to 45 characters is followed by 42 + 25 = 67
    // blanks, of which the search takes the first 25 and the trimming the other 42.
    return trimBlanks(entry.sliced(at + SeparatorLength));
}

EditorFields SplitEntryForEditor(QStringView entry)
{
    EditorFields fields;
    fields.name = trimBlanks(entry.first(std::min<qsizetype>(entry.size(), EditorFieldLength)));
    if (const auto number = ParseEntryNumber(entry))
        fields.number = *number;
    else
        fields.number =
            trimBlanks(entry.last(std::min<qsizetype>(entry.size(), EditorFieldLength)));
    return fields;
}

} // namespace DirectoryEntry
