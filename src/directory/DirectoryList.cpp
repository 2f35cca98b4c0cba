/*
 * Keeps directory lines as spans into one byte buffer, so sorting, inserting and removing move
 * small offset and length pairs while the text stays put. A load sorts the spans and splits them
 * into the shown entries and the overflow, which merged joins again for saving. Reading an entry
 * decodes its bytes on demand. Changes to the rows are wrapped in the model's begin and end calls,
 * and m_selected is adjusted within them; selectionChanged comes from setSelectedIndex alone.
 */
#include "DirectoryList.h"

#include "directory/AnsiText.h"

#include <algorithm>

DirectoryList::DirectoryList(QObject* parent) : QAbstractListModel(parent) {}

void DirectoryList::load(const QStringList& lines)
{
    QByteArray text;
    QList<Span> spans;
    spans.reserve(lines.size());
    for (const QString& line : lines) {
        spans.append({text.size(), line.size()});
        text += AnsiText::encode(line);
    }
    load(std::move(text), std::move(spans));
}

void DirectoryList::load(QByteArray text, QList<Span> lines)
{
    // Sorting reorders the spans and leaves the text as it is, so the offsets still hold once text
    // has moved into m_text. It must come before the split, which sets aside the lines that sort
    // last: of 40000 lines, 7233 go to m_overflow.
    m_order.sort(text, lines);
    beginResetModel();
    m_text = std::move(text);
    if (lines.size() > MaxEntries) {
        m_overflow = lines.sliced(MaxEntries);
        lines.resize(MaxEntries);
    } else {
        m_overflow.clear();
    }
    lines.squeeze();
    m_entries = std::move(lines);
    m_selected = -1;
    endResetModel();
}

void DirectoryList::clear()
{
    beginResetModel();
    m_text.clear();
    m_entries.clear();
    m_overflow.clear();
    m_selected = -1;
    endResetModel();
}

QString DirectoryList::at(int position) const
{
    if (position < 0 || position >= m_entries.size())
        return {};
    return AnsiText::decode(bytes(m_entries[position]));
}

QChar DirectoryList::firstCharacter(int position) const
{
    if (position < 0 || position >= m_entries.size() || m_entries[position].length == 0)
        return {};
    // One byte is one character in this code page, so a single char16_t has room for the result.
    char16_t first = 0;
    AnsiText::decode(bytes(m_entries[position]).first(1), &first);
    return QChar(first);
}

int DirectoryList::insert(const QString& entry)
{
    if (m_entries.size() >= MaxEntries)
        return -1;
    // The entry sorts as the list will hold it, "?" for what the code page lacks.
    const QByteArray encoded = AnsiText::encode(entry);
    // upper_bound finds the first entry that sorts after the new one, which puts it behind its
    // equals.
    const auto it = std::upper_bound(
        m_entries.cbegin(), m_entries.cend(), QByteArrayView(encoded),
        [this](QByteArrayView a, const Span& b) { return m_order.compare(a, bytes(b)) < 0; });
    const int position = int(it - m_entries.cbegin());
    // The span is taken before the append, while the buffer's size is still the offset where the
    // new bytes will start. Appending leaves the offsets of existing spans valid.
    const Span span{m_text.size(), encoded.size()};
    m_text += encoded;
    beginInsertRows({}, position, position);
    m_entries.insert(position, span);
    // An entry at or after the new position moves down by one: with 4 selected, an insertion at 4
    // makes it 5.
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
    // Only the span goes; the line's bytes stay in m_text until the next load or clear, so no
    // other offset has to change.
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

QList<DirectoryList::Span> DirectoryList::merged() const
{
    if (m_overflow.isEmpty())
        return m_entries;
    // Both halves are sorted; merge them so that every file written is sorted.
    QList<Span> all;
    all.reserve(m_entries.size() + m_overflow.size());
    // On a tie std::merge takes from the first range, so a shown entry precedes an equal one kept
    // aside.
    std::merge(m_entries.cbegin(), m_entries.cend(), m_overflow.cbegin(), m_overflow.cend(),
               std::back_inserter(all), [this](const Span& a, const Span& b) {
                   return m_order.compare(bytes(a), bytes(b)) < 0;
               });
    return all;
}

QStringList DirectoryList::lines() const
{
    QStringList all;
    const QList<Span> spans = merged();
    all.reserve(spans.size());
    for (const Span& span : spans)
        all.append(AnsiText::decode(bytes(span)));
    return all;
}

QList<QByteArrayView> DirectoryList::lineBytes() const
{
    QList<QByteArrayView> all;
    const QList<Span> spans = merged();
    all.reserve(spans.size());
    // The views point into m_text, not into the local spans, so they outlast this function.
    for (const Span& span : spans)
        all.append(bytes(span));
    return all;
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
        return at(index.row());
    return {};
}
