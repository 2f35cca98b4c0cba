#pragma once

#include "dialing/CallLog.h"

#include <QAbstractTableModel>

// The Recent Calls window's table: the calls of the log, newest first, read
// when the window opens (never at the program's start). Deleting a row or
// clearing the list changes the log at once.
class RecentCalls final : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum ColumnIndex
    {
        TimeColumn,
        NameColumn,
        NumberColumn,
        OutcomeColumn,
        ColumnCount,
    };

    explicit RecentCalls(const CallLog& log, QObject* parent = nullptr);

    // Reads the log again.
    void reload();
    const QList<CallRecord>& calls() const { return m_calls; }
    // Takes the call of row out of the log and the table. False when the
    // log could not be written; the row stays then.
    bool removeCall(int row);
    // Empties the log and the table.
    bool clearCalls();

    // What the table shows of a call.
    static QString timeText(const CallRecord& call);
    static QString nameText(const CallRecord& call);
    static QString outcomeText(const CallRecord& call);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const CallLog& m_log;
    QList<CallRecord> m_calls;
};
