#pragma once

#include "directory/EntryOrder.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QStringList>

#include <vector>

// The directory list: entries kept in ascending order of the whole line,
// letter case ignored, in the user's locale; lines that compare equal keep the
// order in which they arrived. At most one entry is selected.
//
// Entries are held as the directory file holds them, in Windows-1252, one byte
// a character, side by side in one buffer (the file's own bytes after a load),
// and decoded only when asked for. An entry added with a character the code
// page cannot hold holds "?" in its place, as the file it is saved to will.
//
// Positions are 16-bit, so the list holds at most MaxEntries lines. A file with
// more keeps the lines that sort last aside, unshown; they are never dropped and
// are written back, in order, by every save (see lines()).
class DirectoryList final : public QAbstractListModel
{
    Q_OBJECT

public:
    static constexpr int MaxEntries = 32767;

    // Where a line lies in a text.
    using Span = EntryOrder::Span;

    explicit DirectoryList(QObject* parent = nullptr);

    // Empties the list and fills it with lines in sorted order, sorting once.
    void load(const QStringList& lines);
    // The same with the lines of text (Windows-1252) that lie at lines.
    void load(QByteArray text, QList<Span> lines);

    void clear();
    // Inserts at the sorted place, after any equal lines; the selected entry
    // stays selected. Returns the new position, or -1 when the list is full.
    int insert(const QString& entry);
    void removeAt(int position);

    int count() const { return int(m_entries.size()); }
    QString at(int position) const;
    // The first character of the entry at position; null when it is empty or
    // there is none. Decodes that character alone.
    QChar firstCharacter(int position) const;

    int selectedIndex() const { return m_selected; }
    // Emits selectionChanged when the selection moves to another position.
    void setSelectedIndex(int position);

    // Lines that did not fit into the list.
    int overflowCount() const { return int(m_overflow.size()); }
    // Every line to save, in order: the list and the lines kept aside.
    QStringList lines() const;
    // The same as the bytes that the directory file holds, valid until the
    // list next changes.
    QList<QByteArrayView> lineBytes() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

Q_SIGNALS:
    void selectionChanged(int position);

private:
    QByteArrayView bytes(const Span& span) const
    {
        return QByteArrayView(m_text).sliced(span.offset, span.length);
    }
    // The list and the lines kept aside, in order.
    QList<Span> merged() const;

    EntryOrder m_order;
    QByteArray m_text;
    QList<Span> m_entries;
    QList<Span> m_overflow;
    int m_selected = -1;
};
