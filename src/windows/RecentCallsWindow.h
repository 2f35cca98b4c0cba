#pragma once

#include "dialing/RecentCalls.h"

#include <QDialog>

class DialCycle;
class MainForm;
class MainWindow;
class QLabel;
class QPushButton;
class QTreeView;

// Recent Calls: the calls of the log, newest first. Enter (Call) or a
// double-click dials the call's number again through the dial request, as a
// directory entry is dialed, and the window closes; Add to Directory opens the
// directory editor with the name and number filled in; Delete takes a call
// out of the log; Clear empties it, once the user has confirmed. Escape
// closes. Not modal: the main window goes on answering meanwhile.
class RecentCallsWindow final : public QDialog
{
    Q_OBJECT

public:
    RecentCallsWindow(MainForm& form, DialCycle& dial, const CallLog& log, MainWindow& main);

    RecentCalls& calls() { return m_calls; }
    // Reads the log again, keeping the current row where it can.
    void reload();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int currentRow() const;
    void callAgain();
    void addToDirectory();
    void deleteCall();
    void clearCalls();
    void showState();
    // Sizes the columns to their texts, sharing the room to spare.
    void fitColumns();
    int columnWidth(int column) const;
    int contentWidth() const;

    MainForm& m_form;
    DialCycle& m_dial;
    const CallLog& m_log;
    MainWindow& m_main;
    RecentCalls m_calls;
    QTreeView* m_list = nullptr;
    QLabel* m_note = nullptr;
    QPushButton* m_call = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_clear = nullptr;
};
