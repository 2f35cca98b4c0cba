/*
 * Keeps one selected row, m_row, in step with the table of calls, and carries out the window's
 * commands on that row. The model's reset and removal signals lead to callsChanged, which brings
 * m_row back into range and tells the view; selectRow then announces the row even when it has not
 * moved. Commands that need a row do nothing while m_row is -1. Failures of the log end in a
 * message box.
 */
#include "RecentCallsForm.h"

#include "dialing/DialCycle.h"
#include "platform/Dialogs.h"
#include "platform/Platform.h"
#include "shell/FormFront.h"
#include "shell/ProgramConstants.h"

#include <algorithm>

RecentCallsForm::RecentCallsForm(FormFront& form, DialCycle& dial, const CallLog& log,
                                 QObject* parent)
    : QObject(parent), m_form(form), m_dial(dial), m_log(log), m_calls(log)
{
    // A reset leaves no row selected; callsChanged selects the first.
    connect(&m_calls, &QAbstractItemModel::modelReset, this, [this] { m_row = -1; });
    // Must be connected after the lambda above: slots run in the order of connection, so m_row is
    // already -1 here and the first row is selected.
    connect(&m_calls, &QAbstractItemModel::modelReset, this, &RecentCallsForm::callsChanged);
    connect(&m_calls, &QAbstractItemModel::rowsRemoved, this, &RecentCallsForm::callsChanged);
    callsChanged();
}

void RecentCallsForm::setCurrentRow(int row)
{
    // A view that answers currentRowChanged by calling back with the same row stops here, so the
    // two cannot loop.
    if (row < -1 || row >= m_calls.rowCount() || row == m_row)
        return;
    m_row = row;
    Q_EMIT currentRowChanged(row);
}

void RecentCallsForm::selectRow(int row)
{
    // Told even when it stays: the list shows it selected again.
    m_row = row;
    Q_EMIT currentRowChanged(row);
}

void RecentCallsForm::callsChanged()
{
    // With row 2 selected out of three calls, removing the last call leaves two and m_row becomes
    // 1; an emptied table gives -1.
    if (m_row >= m_calls.rowCount())
        m_row = m_calls.rowCount() - 1;
    Q_EMIT stateChanged();
    if (anyCalls() && m_row < 0)
        selectRow(0);
}

void RecentCallsForm::reload()
{
    // Taken before the reload, since a model reset sets m_row to -1. With none selected, the clamp
    // below picks row 0.
    const int row = m_row;
    m_calls.reload();
    if (anyCalls())
        selectRow(std::clamp(row, 0, m_calls.rowCount() - 1));
}

QString RecentCallsForm::note() const
{
    // The order matters: a log that is off outranks a problem with it, and both outrank an empty
    // list.
    if (!m_log.enabled())
        return QStringLiteral("Calls are not recorded: CallLog is off in %1.")
            .arg(m_form.constants().IniFilePath);
    if (QString problem = m_log.problem(); !problem.isEmpty())
        return problem;
    if (!anyCalls())
        return QStringLiteral("No calls yet.");
    return {};
}

void RecentCallsForm::callAgain()
{
    if (m_row < 0)
        return;
    // Closed first, as a list dial leaves the main window to the call; a
    // busy request leaves it open, and the status panel says why.
    const CallRecord call = m_calls.calls()[m_row];
    if (!m_form.dial().DialInProgress())
        Q_EMIT closeRequested();
    m_dial.Redial(call);
}

void RecentCallsForm::addToDirectory()
{
    if (m_row < 0)
        return;
    const CallRecord call = m_calls.calls()[m_row];
    Q_EMIT closeRequested();
    Q_EMIT newEntryOffered(call.name, call.number);
}

void RecentCallsForm::deleteCall()
{
    // Kept because callsChanged may move m_row during the removal. Afterwards the same position is
    // selected, now the next older call, or the new last row if the last was deleted.
    const int row = m_row;
    if (row < 0)
        return;
    if (const Result<void> removed = m_calls.removeCall(row); !removed) {
        tellFailure(removed.error());
        return;
    }
    if (anyCalls())
        selectRow(std::min(row, m_calls.rowCount() - 1));
}

void RecentCallsForm::clearCalls()
{
    if (!anyCalls())
        return;
    const int chosen = m_form.platform().dialogs.choose(
        title(),
        QStringLiteral("Clear the list of recent calls? All %1 calls are removed from it.")
            .arg(m_calls.rowCount()),
        MessageIcon::None, {QStringLiteral("C&lear"), QStringLiteral("Cancel")}, 1, 1);
    // Clear stands first among the buttons, so only answer 0 goes on.
    if (chosen != 0)
        return;
    if (const Result<void> cleared = m_calls.clearCalls(); !cleared)
        tellFailure(cleared.error());
}

void RecentCallsForm::tellFailure(const Failure& failure)
{
    m_form.platform().dialogs.message(m_form.constants().AppTitle, failure.message,
                                      MessageIcon::Exclamation);
}
