#include "DirectoryList.h"

#include <algorithm>
#include <numeric>

DirectoryList::DirectoryList(QObject* parent) : QAbstractListModel(parent)
{
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
}

void DirectoryList::load(const QStringList& lines)
{
    // Sort keys make a large file cheap to order: n log n key comparisons
    // instead of one locale comparison for each insertion. The C locale has no
    // collation of its own, and its sort keys would heed letter case, so there
    // the case-folded text is the key.
    std::vector<qsizetype> order(lines.size());
    std::iota(order.begin(), order.end(), 0);
    if (m_collator.locale().language() == QLocale::C) {
        QStringList folded;
        folded.reserve(lines.size());
        for (const QString& line : lines)
            folded.append(line.toCaseFolded());
        std::stable_sort(order.begin(), order.end(),
                         [&folded](qsizetype a, qsizetype b) { return folded[a] < folded[b]; });
    } else {
        std::vector<QCollatorSortKey> keys;
        keys.reserve(lines.size());
        for (const QString& line : lines)
            keys.push_back(m_collator.sortKey(line));
        std::stable_sort(order.begin(), order.end(), [&keys](qsizetype a, qsizetype b) {
            return keys[a].compare(keys[b]) < 0;
        });
    }

    beginResetModel();
    m_entries.clear();
    m_overflow.clear();
    m_entries.reserve(std::min<qsizetype>(lines.size(), MaxEntries));
    for (const qsizetype i : order) {
        if (m_entries.size() < MaxEntries)
            m_entries.append(lines[i]);
        else
            m_overflow.append(lines[i]);
    }
    m_selected = -1;
    endResetModel();
}

void DirectoryList::clear()
{
    beginResetModel();
    m_entries.clear();
    m_overflow.clear();
    m_selected = -1;
    endResetModel();
}

qsizetype DirectoryList::upperBound(const QString& entry) const
{
    const auto it = std::upper_bound(
        m_entries.cbegin(), m_entries.cend(), entry,
        [this](const QString& a, const QString& b) { return m_collator.compare(a, b) < 0; });
    return it - m_entries.cbegin();
}

int DirectoryList::insert(const QString& entry)
{
    if (m_entries.size() >= MaxEntries)
        return -1;
    const int position = int(upperBound(entry));
    beginInsertRows({}, position, position);
    m_entries.insert(position, entry);
    if (m_selected >= position)
        ++m_selected;
    endInsertRows();
    return position;
}

void DirectoryList::removeAt(int position)
{
    if (position < 0 || position >= m_entries.size())
        return;
    beginRemoveRows({}, position, position);
    m_entries.removeAt(position);
    if (m_selected == position)
        m_selected = -1;
    else if (m_selected > position)
        --m_selected;
    endRemoveRows();
}

void DirectoryList::setSelectedIndex(int position)
{
    if (position < -1 || position >= m_entries.size())
        position = -1;
    if (position == m_selected)
        return;
    m_selected = position;
    Q_EMIT selectionChanged(position);
}

QStringList DirectoryList::lines() const
{
    if (m_overflow.isEmpty())
        return m_entries;
    // Both halves are sorted; merge them so that every file written is sorted.
    QStringList merged;
    merged.reserve(m_entries.size() + m_overflow.size());
    std::merge(m_entries.cbegin(), m_entries.cend(), m_overflow.cbegin(), m_overflow.cend(),
               std::back_inserter(merged),
               [this](const QString& a, const QString& b) { return m_collator.compare(a, b) < 0; });
    return merged;
}

int DirectoryList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant DirectoryList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return m_entries[index.row()];
    return {};
}
