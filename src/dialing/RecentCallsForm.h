#pragma once

#include "dialing/RecentCalls.h"

#include <QObject>
#include <QString>

class DialCycle;
class FormFront;

// The Recent Calls window's logic: the calls of the log, newest first, and
// the one selected. Call dials the selected call's number again through the
// dial request, as a directory entry is dialed, and the window closes first
// (unless the request is refused as busy); Add to Directory closes it and
// offers the name and number to the directory editor; Delete takes the call
// out of the log; Clear empties it, once the user has confirmed. The note
// says why calls are not recorded, or that there are none yet. The window on
// screen shows it.
class RecentCallsForm final : public QObject
{
    Q_OBJECT

public:
    RecentCallsForm(FormFront& form, DialCycle& dial, const CallLog& log,
                    QObject* parent = nullptr);

    static QString title() { return QStringLiteral("Recent Calls"); }

    RecentCalls& calls() { return m_calls; }
    // The selected row, -1 for none.
    int currentRow() const { return m_row; }
    // The user moved the selection.
    void setCurrentRow(int row);
    // Reads the log again, keeping the selected row where it can.
    void reload();

    // Whether there are calls to dial, add, delete or clear.
    bool anyCalls() const { return m_calls.rowCount() > 0; }
    // What the window says below the list; empty for nothing.
    QString note() const;

    void callAgain();
    void addToDirectory();
    void deleteCall();
    void clearCalls();

Q_SIGNALS:
    // The form moved the selection.
    void currentRowChanged(int row);
    // The calls, and with them the note, changed.
    void stateChanged();
    void closeRequested();
    // The name and number of a call, for a new entry of the directory.
    void newEntryOffered(const QString& name, const QString& number);

private:
    void selectRow(int row);
    void callsChanged();
    void tellFailure(const Failure& failure);

    FormFront& m_form;
    DialCycle& m_dial;
    const CallLog& m_log;
    RecentCalls m_calls;
    int m_row = -1;
};
