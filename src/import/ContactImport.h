#pragma once

#include "dialing/DialingRulesEngine.h"
#include "import/ContactFile.h"
#include "import/ImportRows.h"

#include <QAbstractTableModel>
#include <QSet>

#include <functional>

class Dialogs;
class DirectoryStore;

// The import window's rows and their check marks: one row for each number of
// each contact, made into the entry that Save New Entry would write for that
// name and number. Rows whose number cannot be dialed cannot be checked; rows
// already in the directory, twice in the file, or whose number the dialing
// rules doubt, start unchecked. Import hands the checked entries on to the
// directory and its report.
class ContactImport final : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum ColumnIndex
    {
        NameColumn, // the entry's name, as it will be saved; the check box
        KindColumn,
        NumberColumn,
        NoteColumn,
        ColumnCount,
    };

    using Row = ImportRow;

    // The entries go into directory; messages are told through dialogs,
    // titled title. engine makes each number dialable by rules; it outlives
    // the import.
    ContactImport(DirectoryStore& directory, Dialogs& dialogs, QString title, ContactSource source,
                  const DialingRulesEngine& engine, const DialingRules& rules,
                  QObject* parent = nullptr);

    const ContactSource& source() const { return m_source; }
    const QList<Row>& rows() const { return m_rows; }
    void setChecked(int row, bool checked);
    // Every row that can be checked, checked; or none.
    void checkAll();
    void checkNone();
    // The rows of a kind checked, the others left as they are.
    void checkKind(const QString& kind);
    // The kinds of the rows that can be checked, each once, in list order.
    QStringList kinds() const;
    // While more are checked than fit: the first ones checked that fit stay
    // checked, the rest are unchecked.
    void checkOnlyWhatFits();

    int checkedCount() const { return m_checked; }
    // Entries the directory can still take.
    int roomLeft() const;
    // "N of M checked".
    QString countText() const;
    // "Only K more entries fit." while more are checked than fit; else empty.
    QString roomText() const;
    bool canImport() const { return m_checked > 0 && m_checked <= roomLeft(); }

    // A CSV file whose columns were not all known by their names: the window
    // shows how each column is used, and the user may change it.
    bool showsMapping() const { return m_source.isCsv && !m_source.mapping.certain; }
    const CsvColumns::Mapping& mapping() const { return m_source.mapping; }
    void setColumnRole(int column, CsvColumns::Role role);

    // The home region and outside line the numbers are made dialable by.
    const DialingRules& rules() const { return m_rules; }
    // Judges every number again by these rules (each row checked or not as
    // at first); the same rules change nothing.
    void setRules(const DialingRules& rules);

    // Adds the checked entries to the directory (DirectoryImport) and tells
    // what it added (ImportReport). Returns how many were added.
    int Import();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The name an entry gets (ImportRows::entryName).
    static QString entryName(const QString& name, const QString& kind, bool withKind);

Q_SIGNALS:
    void countChanged();

private:
    void buildRows();
    // Checks the rows that pass, and tells once what changed.
    void checkWhere(const std::function<bool(int row)>& check);

    DirectoryStore& m_directory;
    Dialogs& m_dialogs;
    const QString m_title;
    ContactSource m_source;
    const DialingRulesEngine& m_engine;
    DialingRules m_rules;
    QList<Row> m_rows;
    int m_checked = 0;
};
