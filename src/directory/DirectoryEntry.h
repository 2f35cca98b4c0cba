#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// A directory entry is one line: the name field, a separator of 25 blanks and
// the number. A blank is the space character and nothing else.
namespace DirectoryEntry {

inline constexpr int SeparatorLength = 25;
inline constexpr int NameFieldLength = 45;
inline constexpr int ShortNameLimit = 30;
inline constexpr int EditorFieldLength = 35;
// What the editor's empty name box shows, and what no entry's name may be.
inline const QString EditorNamePlaceholder = QStringLiteral("Last, First Middle");

// Removes blanks (spaces only) at both ends.
QString trimBlanks(QStringView text);

// A typed name shorter than 30 characters is filled out with blanks to 45
// characters and loses its leading blanks; a longer one stays as typed.
QString PadEntryName(const QString& typedName);

// The name field, 25 blanks, the number.
QString BuildEntry(const QString& nameField, const QString& number);

// The number: what follows the first run of 25 blanks, trimmed. No such run
// makes the entry invalid (nullopt). The number may be empty.
std::optional<QString> ParseEntryNumber(QStringView entry);

struct EditorFields
{
    QString name;
    QString number;
};

// The name and number the editor shows for an entry.
EditorFields SplitEntryForEditor(QStringView entry);

} // namespace DirectoryEntry
