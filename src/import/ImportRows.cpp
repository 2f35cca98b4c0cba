#include "ImportRows.h"

#include "directory/AnsiText.h"
#include "directory/DirectoryEntry.h"
#include "platform/NumberCharacters.h"

#include <QHash>
#include <QSet>

#include <algorithm>

using DirectoryEntry::trimBlanks;

namespace {

// The name of a line already in the directory, for comparing.
QString nameKeyOfLine(const QString& line)
{
    static const QString separator(DirectoryEntry::SeparatorLength, u' ');
    const qsizetype at = line.indexOf(separator);
    return trimBlanks(at < 0 ? QStringView(line) : QStringView(line).first(at)).toCaseFolded();
}

QString digitsOf(const QString& number)
{
    QString digits;
    for (const QChar c : number) {
        if (c.isDigit())
            digits += c;
    }
    return digits;
}

bool typeable(const QString& number)
{
    for (const QChar c : number) {
        if (!NumberCharacterHeld(c.unicode()))
            return false;
    }
    return true;
}

// The kind as an entry's name and the list show it, whole.
QString shownKind(const QString& kind)
{
    return ContactName::kindText(ContactName::cleaned(kind));
}

// The first words of kind that fit in room characters; cut inside a word
// only where its first word alone is longer.
QString kindWithin(const QString& kind, qsizetype room)
{
    if (kind.size() <= room)
        return kind;
    const qsizetype blank = kind.lastIndexOf(u' ', room);
    return (blank > 0 ? kind.left(blank) : kind.left(room)).trimmed();
}

// The least of a kind kept in a long name's entry, as many characters as
// the kinds were always given there.
constexpr qsizetype KindKept = 10;

// The name an entry gets before it is made 8-bit. ordinal tells apart the
// numbers of one contact that show the same kind: "Ann (Cell 2)", "Ann (2)".
// The entry's name holds DirectoryEntry::EditorFieldLength characters: the kind
// shows whole where the name leaves it room, else its first words, and the
// name gives up its end for the kind's first KindKept characters.
QString entryText(const QString& name, const QString& kind, bool withKind, int ordinal = 0)
{
    QString text = ContactName::cleaned(name);
    QString shown = withKind ? shownKind(kind) : QString();
    const QString count = withKind && ordinal > 0 ? QString::number(ordinal) : QString();
    const auto suffixOf = [&count](const QString& words) {
        const QString inside = QString(words + u' ' + count).trimmed();
        return inside.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(inside);
    };
    if (text.size() + suffixOf(shown).size() > DirectoryEntry::EditorFieldLength) {
        // " (", ")" and the count with its blank.
        const qsizetype around = count.isEmpty() ? 3 : count.size() + 4;
        const qsizetype room = std::max(DirectoryEntry::EditorFieldLength - text.size() - around,
                                        std::min(shown.size(), KindKept));
        shown = kindWithin(shown, room);
    }
    const QString suffix = suffixOf(shown);
    text = text.left(DirectoryEntry::EditorFieldLength - suffix.size()).trimmed();
    return text.isEmpty() ? QString() : text + suffix;
}

// As the directory file will hold it: what its code page lacks becomes "?".
QString eightBit(const QString& text)
{
    return AnsiText::decode(AnsiText::encode(text));
}

} // namespace

QString ImportRows::entryName(const QString& name, const QString& kind, bool withKind)
{
    return eightBit(entryText(name, kind, withKind));
}

QList<ImportRow> ImportRows::build(const QList<Contact>& contacts, const QStringList& lines,
                                   const DialingRulesEngine& engine, const DialingRules& rules,
                                   const QString& twiceNote)
{
    QList<ImportRow> rows;
    const QSet<QString> existingLines(lines.cbegin(), lines.cend());
    // The directory's numbers by their names. A number is the same however it
    // is written ("212-555-0101", "+1 212 555 0101"): what the rules make of
    // it, or where they cannot for either number, its digits. Worked out only
    // for the names an entry of the contacts has.
    QHash<QString, QStringList> existingNumbers;
    for (const QString& line : lines)
        existingNumbers[nameKeyOfLine(line)]
            << DirectoryEntry::ParseEntryNumber(line).value_or(QString());
    QHash<QString, QString> internationalOf;
    const auto international = [&](const QString& number) {
        auto known = internationalOf.constFind(number);
        if (known == internationalOf.cend()) {
            const Result<QString> made = engine.toInternational(rules, number);
            known = internationalOf.insert(number, made ? made.value() : QString());
        }
        return *known;
    };
    const auto inDirectory = [&](const QString& name, const QString& written,
                                 const QString& dialed) {
        const auto numbers = existingNumbers.constFind(name.toCaseFolded());
        if (numbers == existingNumbers.cend())
            return false;
        const QString ours = international(dialed);
        const QString digits = digitsOf(written);
        const QString dialedDigits = digitsOf(dialed);
        return std::any_of(numbers->cbegin(), numbers->cend(), [&](const QString& theirs) {
            const QString made = international(theirs);
            if (!ours.isEmpty() && !made.isEmpty())
                return ours == made;
            // As written, or as dialed (with the outside line in front).
            const QString theirDigits = digitsOf(theirs);
            return dialed == theirs || (!theirDigits.isEmpty() &&
                                        (digits == theirDigits || dialedDigits == theirDigits));
        });
    };
    QSet<QString> seen;

    for (qsizetype c = 0; c < contacts.size(); ++c) {
        const Contact& contact = contacts.at(c);
        // Each number of a contact once: of two that dial alike ("+1 212
        // 555 0150" as cell, and again unlabelled), the one whose kind tells
        // more.
        struct Number
        {
            ContactPhone phone;
            Result<DialableNumber> dial;
        };
        QList<Number> numbers;
        for (const ContactPhone& phone : contact.phones) {
            Result<DialableNumber> dial = engine.toDialable(rules, phone.value);
            const auto same = std::find_if(numbers.begin(), numbers.end(), [&](const Number& n) {
                return dial && n.dial && n.dial.value().number == dial.value().number;
            });
            if (same == numbers.end()) {
                numbers.append({phone, std::move(dial)});
            } else if (ContactName::kindWeight(phone.kind) >
                       ContactName::kindWeight(same->phone.kind)) {
                same->phone.kind = phone.kind;
            }
        }
        // A contact with more than one number gets one entry for each; the
        // kind in the name tells them apart in the list, and a count where
        // two show the same kind.
        const bool withKind = numbers.size() > 1;
        QHash<QString, int> showing;
        for (const Number& number : std::as_const(numbers))
            ++showing[shownKind(number.phone.kind).toCaseFolded()];
        QHash<QString, int> counted;
        const QString bare = ImportRows::entryName(contact.name, {}, false);
        for (const Number& number : std::as_const(numbers)) {
            const ContactPhone& phone = number.phone;
            const Result<DialableNumber>& dial = number.dial;
            const QString key = shownKind(phone.kind).toCaseFolded();
            const int ordinal = showing.value(key) > 1 ? ++counted[key] : 0;
            ImportRow row;
            row.contact = int(c);
            row.kind = ContactName::cleaned(phone.kind);
            const QString text = entryText(contact.name, phone.kind, withKind, ordinal);
            row.name = eightBit(text);
            row.number = phone.value;
            auto refuse = [&row](const QString& why) {
                row.refused = true;
                row.note = why;
            };
            if (row.name.isEmpty()) {
                refuse(QStringLiteral("It has no name."));
            } else if (!dial) {
                refuse(dial.error().message);
            } else if (dial.value().number.size() > DirectoryEntry::EditorFieldLength) {
                refuse(QStringLiteral("The number is longer than the %1 characters an entry's "
                                      "number may have.")
                           .arg(DirectoryEntry::EditorFieldLength));
            } else if (!typeable(dial.value().number)) {
                refuse(QStringLiteral("The number holds characters that a number may not hold."));
            } else if (trimBlanks(DirectoryEntry::PadEntryName(row.name).left(18)) ==
                       DirectoryEntry::EditorNamePlaceholder) {
                refuse(QStringLiteral("The name is the editor's sample name."));
            }
            if (!row.refused) {
                row.number = dial.value().number;
                row.entry =
                    DirectoryEntry::BuildEntry(DirectoryEntry::PadEntryName(row.name), row.number);
                if (existingLines.contains(row.entry)) {
                    row.note = QStringLiteral("Already in the directory.");
                } else if (inDirectory(row.name, phone.value, row.number) ||
                           inDirectory(bare, phone.value, row.number)) {
                    row.note = QStringLiteral("The same name and number are in the directory.");
                } else if (seen.contains(row.entry)) {
                    row.note = twiceNote;
                } else if (!dial.value().doubt.isEmpty()) {
                    row.note = dial.value().doubt;
                } else if (row.kind == u"fax") {
                    row.note = QStringLiteral("A fax number.");
                } else {
                    row.checked = true;
                }
                seen.insert(row.entry);
                if (row.note.isEmpty() && row.name != text)
                    row.note = QStringLiteral("Letters the directory cannot hold are saved as ?.");
            }
            rows.append(row);
        }
    }
    return rows;
}
