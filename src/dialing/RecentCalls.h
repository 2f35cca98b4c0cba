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
        LineColumn,
        OutcomeColumn,
        ColumnCount,
    };

    explicit RecentCalls(const CallLog& log, QObject* parent = nullptr);

    // Reads the log again.
    void reload();
    const QList<CallRecord>& calls() const { return m_calls; }
    // Takes the call of row out of the log and the table. Fails when the
    // log could not be written; the row stays then.
    Result<void> removeCall(int row);
    // Empties the log and the table.
    Result<void> clearCalls();

    // What the table shows of a call.
    static QString timeText(const CallRecord& call);
    static QString nameText(const CallRecord& call);
    // The name of the call in row: a redial without one takes the words of
    // the call it dialed again ("(Manual Dial)"), the nearest older call of
    // the same number that was no redial.
    QString nameText(int row) const;
    // The line, readably: "COM1 (modem)", "COM1 (phone AA:BB:CC:DD:EE:FF)".
    static QString lineText(const CallRecord& call);
    // The line in whole words, with the modem's device: for the tip.
    static QString lineDetail(const CallRecord& call);
    // How the call ended, in the same words whichever line said it: a
    // modem's BUSY and a phone's "The number is busy." are both "Busy".
    static QString outcomeText(const CallRecord& call);
    // The whole of it, as plain text: the phone's own sentence, or the
    // outcome told in full with the modem's word ("The number is busy.
    // (Modem: BUSY)").
    static QString outcomeDetail(const CallRecord& call);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    // The names shown, worked out once for each change of the calls: a
    // redial's looks through the calls before it.
    void nameRows();

    const CallLog& m_log;
    QList<CallRecord> m_calls;
    QStringList m_names;
};
