#pragma once

#include "dialing/RecentCallsForm.h"

#include <QDialog>

class DialCycle;
class FormFront;
class QLabel;
class QPushButton;
class QTreeView;

// Recent Calls on screen (its logic is RecentCallsForm): Enter (Call) or a
// double-click dials the selected call again, Add to Directory opens the
// directory editor with the name and number filled in, Delete (the button or
// the key) and Clear change the log. Escape closes. Not modal: the main
// window goes on answering meanwhile.
class RecentCallsWindow final : public QDialog
{
    Q_OBJECT

public:
    // main: the main window, over which it stands.
    RecentCallsWindow(FormFront& form, DialCycle& dial, const CallLog& log, QWidget& main);

    RecentCallsForm& form() { return m_form; }
    RecentCalls& calls() { return m_form.calls(); }
    // Reads the log again, keeping the current row where it can.
    void reload();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showState();
    void showCurrentRow(int row);
    // Sizes the columns to their texts, sharing the room to spare.
    void fitColumns();
    int columnWidth(int column) const;
    int contentWidth() const;

    RecentCallsForm m_form;
    QTreeView* m_list = nullptr;
    QLabel* m_note = nullptr;
    QPushButton* m_call = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_clear = nullptr;
};
