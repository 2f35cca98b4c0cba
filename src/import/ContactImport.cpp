#include "ContactImport.h"

#include "platform/PlainText.h"

#include "directory/AnsiText.h"
#include "directory/DirectoryEntry.h"
#include "directory/DirectoryStore.h"
#include "import/DirectoryImport.h"
#include "import/ImportReport.h"
#include "platform/Dialogs.h"
#include "platform/NumberCharacters.h"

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

} // namespace

ContactImport::ContactImport(DirectoryStore& directory, Dialogs& dialogs, QString title,
                             ContactSource source, const DialingRulesEngine& engine,
                             const DialingRules& rules, QObject* parent)
    : QAbstractTableModel(parent), m_directory(directory), m_dialogs(dialogs),
      m_title(std::move(title)), m_source(std::move(source)), m_engine(engine), m_rules(rules)
{
    buildRows();
}

namespace {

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

QString ContactImport::entryName(const QString& name, const QString& kind, bool withKind)
{
    return eightBit(entryText(name, kind, withKind));
}

void ContactImport::buildRows()
{
    beginResetModel();
    m_rows.clear();
    m_checked = 0;
    const QStringList lines = m_directory.list().lines();
    const QSet<QString> existingLines(lines.cbegin(), lines.cend());
    // The directory's numbers by their names. A number is the same however it
    // is written ("212-555-0101", "+1 212 555 0101"): what the rules make of
    // it, or where they cannot for either number, its digits. Worked out only
    // for the names an entry of the file has.
    QHash<QString, QStringList> existingNumbers;
    for (const QString& line : lines)
        existingNumbers[nameKeyOfLine(line)]
            << DirectoryEntry::ParseEntryNumber(line).value_or(QString());
    QHash<QString, QString> internationalOf;
    const auto international = [&](const QString& number) {
        auto known = internationalOf.constFind(number);
        if (known == internationalOf.cend()) {
            const Result<QString> made = m_engine.toInternational(m_rules, number);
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

    for (const Contact& contact : m_source.contacts) {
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
            Result<DialableNumber> dial = m_engine.toDialable(m_rules, phone.value);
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
        const QString bare = entryName(contact.name, {}, false);
        for (const Number& number : std::as_const(numbers)) {
            const ContactPhone& phone = number.phone;
            const Result<DialableNumber>& dial = number.dial;
            const QString key = shownKind(phone.kind).toCaseFolded();
            const int ordinal = showing.value(key) > 1 ? ++counted[key] : 0;
            Row row;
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
                    row.note = QStringLiteral("Twice in this file.");
                } else if (!dial.value().doubt.isEmpty()) {
                    row.note = dial.value().doubt;
                } else if (row.kind == u"fax") {
                    row.note = QStringLiteral("A fax number.");
                } else {
                    row.checked = true;
                    ++m_checked;
                }
                seen.insert(row.entry);
                if (row.note.isEmpty() && row.name != text)
                    row.note = QStringLiteral("Letters the directory cannot hold are saved as ?.");
            }
            m_rows.append(row);
        }
    }
    endResetModel();
    Q_EMIT countChanged();
}

void ContactImport::setChecked(int row, bool checked)
{
    if (row < 0 || row >= m_rows.size() || m_rows[row].refused || m_rows[row].checked == checked)
        return;
    m_rows[row].checked = checked;
    m_checked += checked ? 1 : -1;
    const QModelIndex at = index(row, NameColumn);
    Q_EMIT dataChanged(at, at, {Qt::CheckStateRole});
    Q_EMIT countChanged();
}

void ContactImport::checkWhere(const std::function<bool(int row)>& check)
{
    bool changed = false;
    for (int r = 0; r < m_rows.size(); ++r) {
        Row& row = m_rows[r];
        const bool checked = !row.refused && check(r);
        if (row.refused || row.checked == checked)
            continue;
        row.checked = checked;
        m_checked += checked ? 1 : -1;
        changed = true;
    }
    if (!changed)
        return;
    Q_EMIT dataChanged(index(0, NameColumn), index(int(m_rows.size()) - 1, NameColumn),
                       {Qt::CheckStateRole});
    Q_EMIT countChanged();
}

void ContactImport::checkAll()
{
    checkWhere([](int) { return true; });
}

void ContactImport::checkNone()
{
    checkWhere([](int) { return false; });
}

void ContactImport::checkKind(const QString& kind)
{
    checkWhere([this, &kind](int r) {
        return m_rows[r].checked || ContactName::kindText(m_rows[r].kind) == kind;
    });
}

QStringList ContactImport::kinds() const
{
    QStringList kinds;
    QSet<QString> seen;
    for (const Row& row : m_rows) {
        const QString kind = ContactName::kindText(row.kind);
        if (!row.refused && !kind.isEmpty() && !seen.contains(kind)) {
            seen.insert(kind);
            kinds.append(kind);
        }
    }
    return kinds;
}

void ContactImport::checkOnlyWhatFits()
{
    int room = roomLeft();
    checkWhere([this, &room](int r) { return m_rows[r].checked && room-- > 0; });
}

int ContactImport::roomLeft() const
{
    return std::max(0, DirectoryList::MaxEntries - m_directory.list().count());
}

QString ContactImport::countText() const
{
    return QStringLiteral("%1 of %2 checked").arg(m_checked).arg(m_rows.size());
}

QString ContactImport::roomText() const
{
    const int room = roomLeft();
    if (m_checked <= room)
        return {};
    return room == 1 ? QStringLiteral("Only 1 more entry fits.")
                     : QStringLiteral("Only %1 more entries fit.").arg(room);
}

void ContactImport::setColumnRole(int column, CsvColumns::Role role)
{
    if (column < 0 || column >= m_source.mapping.columns.size())
        return;
    CsvColumns::Column& use = m_source.mapping.columns[column];
    if (use.role == role)
        return;
    const CsvColumns::Column before = use;
    use.role = role;
    if (role == CsvColumns::Role::Number && use.kind.isEmpty() && use.kindColumn < 0)
        use.kind = ContactName::kindOf(m_source.table.header.value(column));
    Result<QList<Contact>> contacts = CsvColumns::contacts(m_source.table, m_source.mapping);
    if (!contacts) {
        // The column stays as it was, and so do the entries.
        m_source.mapping.columns[column] = before;
        m_dialogs.message(m_title, contacts.error().message, MessageIcon::Exclamation);
        return;
    }
    m_source.contacts = std::move(contacts).value();
    buildRows();
}

void ContactImport::setRules(const DialingRules& rules)
{
    if (rules.homeRegion == m_rules.homeRegion && rules.outsideLine == m_rules.outsideLine)
        return;
    m_rules = rules;
    buildRows();
}

int ContactImport::Import()
{
    if (!canImport())
        return 0;
    QStringList entries;
    for (const Row& row : std::as_const(m_rows)) {
        if (row.checked)
            entries << row.entry;
    }
    const DirectoryImport::Added added = DirectoryImport::add(m_directory, entries);
    if (added.saved)
        ImportReport::tell(m_directory, m_dialogs, m_title, added.count);
    return added.count;
}

int ContactImport::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ContactImport::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ContactImport::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& row = m_rows[index.row()];
    if (role == Qt::CheckStateRole && index.column() == NameColumn)
        return row.checked ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::ToolTipRole) {
        // A name or note from the file, shown as the characters it holds.
        const QString text = data(index, Qt::DisplayRole).toString();
        return text.isEmpty() ? QVariant() : QVariant(plainTip(text));
    }
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    switch (index.column()) {
    case NameColumn:
        return row.name;
    case KindColumn:
        return ContactName::kindText(row.kind);
    case NumberColumn:
        return row.number;
    case NoteColumn:
        return row.note;
    default:
        return {};
    }
}

bool ContactImport::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole || index.column() != NameColumn)
        return false;
    const int row = index.row();
    if (row >= m_rows.size() || m_rows[row].refused)
        return false;
    setChecked(row, value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags ContactImport::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == NameColumn && !m_rows.value(index.row()).refused)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant ContactImport::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case NameColumn:
        return QStringLiteral("Name");
    case KindColumn:
        return QStringLiteral("Kind");
    case NumberColumn:
        return QStringLiteral("Number");
    case NoteColumn:
        return QStringLiteral("Note");
    default:
        return {};
    }
}
