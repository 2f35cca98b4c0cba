/*
 * Turns a file's contacts into table rows with check boxes and hands the checked ones to the
 * directory. Contacts in m_source pass through ImportRows::build into m_rows, which the Qt model
 * methods read and which setChecked and checkWhere mark. m_checked is a running count of the
 * checked rows, so code that changes a mark must adjust it too; countText, roomText and canImport
 * rest on it. A new column role or new dialing rules rebuild the rows, which drops the marks the
 * user made.
 */
#include "ContactImport.h"

#include "platform/PlainText.h"

#include "directory/DirectoryStore.h"
#include "import/DirectoryImport.h"
#include "import/ImportReport.h"
#include "platform/Dialogs.h"

#include <algorithm>

ContactImport::ContactImport(DirectoryStore& directory, Dialogs& dialogs, QString title,
                             ContactSource source, const DialingRulesEngine& engine,
                             const DialingRules& rules, QObject* parent)
    : QAbstractTableModel(parent), m_directory(directory), m_dialogs(dialogs),
      m_title(std::move(title)), m_source(std::move(source)), m_engine(engine), m_rules(rules)
{
    // Nothing can be connected to countChanged yet, so whoever shows the count must read it once
    // after construction.
    buildRows();
}

QString ContactImport::entryName(const QString& name, const QString& kind, bool withKind)
{
    return ImportRows::entryName(name, kind, withKind);
}

void ContactImport::buildRows()
{
    beginResetModel();
    // Rows are judged against the directory's lines as they are now; later changes there show only
    // at the next build, while roomLeft asks the directory afresh.
    m_rows = ImportRows::build(m_source.contacts, m_directory.list().lines(), m_engine, m_rules,
                               QStringLiteral("Twice in this file."));
    // Counted before endResetModel, so a view that refreshes on the reset finds the count and the
    // rows in step.
    m_checked = int(
        std::count_if(m_rows.cbegin(), m_rows.cend(), [](const Row& row) { return row.checked; }));
    endResetModel();
    Q_EMIT countChanged();
}

void ContactImport::setChecked(int row, bool checked)
{
    // The last test keeps m_checked right: checking a checked row again would count it twice.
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
        // check runs once for each row that is not refused, in list order and before that row's
        // mark changes; checkOnlyWhatFits depends on this.
        const bool checked = !row.refused && check(r);
        if (row.refused || row.checked == checked)
            continue;
        row.checked = checked;
        m_checked += checked ? 1 : -1;
        changed = true;
    }
    if (!changed)
        return;
    // One signal spans the first row to the last, instead of one for each changed row. The list
    // cannot be empty here, since changed is set only inside the loop.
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
    // Rows already checked pass too, so the marks of other kinds survive.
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
    // Only checked rows use up room, as && stops before the decrement on the others. With room for
    // 2 and rows 0, 3 and 5 checked, 0 and 3 stay checked and 5 is cleared.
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
    // CsvColumns::contacts needs the whole mapping with the new role in it, so the change is made
    // in place and this copy can undo it.
    const CsvColumns::Column before = use;
    use.role = role;
    // A kind already set, or a column that names each row's kind, wins over one taken from the
    // column's name.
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
    // Rebuilding would undo the user's check marks, so equal rules stop here.
    if (rules.homeRegion == m_rules.homeRegion && rules.outsideLine == m_rules.outsideLine)
        return;
    m_rules = rules;
    buildRows();
}

int ContactImport::Import()
{
    // Catches a directory that has filled up since the rows were built, because canImport asks for
    // the room anew.
    if (!canImport())
        return 0;
    QStringList entries;
    for (const Row& row : std::as_const(m_rows)) {
        if (row.checked)
            entries << row.entry;
    }
    const DirectoryImport::Added added = DirectoryImport::add(m_directory, entries);
    // The report is told only after a save; the count goes back to the caller either way.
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
    // Asks this method again for the cell's display text, a role that passes this branch by, so
    // the call nests only once.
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
    // A refused row still gets a check state from data, but without this flag the user cannot
    // toggle it.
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
