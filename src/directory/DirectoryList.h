#pragma once

#include <QAbstractListModel>
#include <QCollator>
#include <QStringList>

#include <vector>

// The directory list: entries kept in ascending order of the whole line,
// letter case ignored, in the user's locale; lines that compare equal keep the
// order in which they arrived. At most one entry is selected.
//
// Positions are 16-bit, so the list holds at most MaxEntries lines. A file with
// more keeps the lines that sort last aside, unshown; they are never dropped and
// are written back, in order, by every save (see lines()).
class DirectoryList final : public QAbstractListModel
{
    Q_OBJECT

public:
    static constexpr int MaxEntries = 32767;

    explicit DirectoryList(QObject* parent = nullptr);

    // Empties the list and fills it with lines in sorted order, sorting once.
    void load(QStringList lines);

    void clear();
    // Inserts at the sorted place, after any equal lines; the selected entry
    // stays selected. Returns the new position, or -1 when the list is full.
    int insert(const QString& entry);
    void removeAt(int position);

    int count() const { return int(m_entries.size()); }
    QString at(int position) const { return m_entries.value(position); }

    int selectedIndex() const { return m_selected; }
    // Emits selectionChanged when the selection moves to another position.
    void setSelectedIndex(int position);

    // Lines that did not fit into the list.
    int overflowCount() const { return int(m_overflow.size()); }
    // Every line to save, in order: the list and the lines kept aside.
    QStringList lines() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

Q_SIGNALS:
    void selectionChanged(int position);

private:
    qsizetype upperBound(const QString& entry) const;
    // The positions of lines in sorted order.
    std::vector<qsizetype> sortedOrder(const QStringList& lines) const;

    QCollator m_collator;
    QStringList m_entries;
    QStringList m_overflow;
    int m_selected = -1;
};
