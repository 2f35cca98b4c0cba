#include "RecentCallsWindow.h"

#include "dialing/DialCycle.h"
#include "platform/Dialogs.h"
#include "ui/MainForm.h"
#include "ui/Twips.h"
#include "windows/MainWindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTreeView>
#include <QVBoxLayout>

RecentCallsWindow::RecentCallsWindow(MainForm& form, DialCycle& dial, const CallLog& log,
                                     MainWindow& main)
    : QDialog(&main, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint),
      m_form(form), m_dial(dial), m_log(log), m_main(main), m_calls(log)
{
    setObjectName(QStringLiteral("frmRecentCalls"));
    setWindowTitle(QStringLiteral("Recent Calls"));
    paintDialogGrey(this);
    setFont(dialogFont(true));
    const Twips t(this);
    resize(t.px(8400), t.px(5400));

    auto* layout = new QVBoxLayout(this);
    m_list = new QTreeView(this);
    m_list->setObjectName(QStringLiteral("lstCalls"));
    m_list->setAccessibleName(QStringLiteral("Recent calls"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setFont(dialogFont(false));
    m_list->setModel(&m_calls);
    // The columns are fitted to what they hold (fitColumns), not stretched.
    m_list->header()->setStretchLastSection(false);
    m_list->viewport()->installEventFilter(this);
    layout->addWidget(m_list, 1);

    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("lblNote"));
    m_note->setTextFormat(Qt::PlainText);
    m_note->setWordWrap(true);
    m_note->setFont(dialogFont(false));
    layout->addWidget(m_note);

    auto* buttons = new QHBoxLayout;
    m_call = new QPushButton(QStringLiteral("&Call"), this);
    m_call->setObjectName(QStringLiteral("cmdCall"));
    m_call->setDefault(true);
    m_add = new QPushButton(QStringLiteral("&Add to Directory..."), this);
    m_add->setObjectName(QStringLiteral("cmdAddToDirectory"));
    m_delete = new QPushButton(QStringLiteral("&Delete"), this);
    m_delete->setObjectName(QStringLiteral("cmdDelete"));
    m_clear = new QPushButton(QStringLiteral("C&lear..."), this);
    m_clear->setObjectName(QStringLiteral("cmdClear"));
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    for (QPushButton* button : {m_add, m_delete, m_clear, close})
        button->setAutoDefault(false);
    for (QPushButton* button : {m_call, m_add, m_delete, m_clear})
        buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(m_call, &QPushButton::clicked, this, &RecentCallsWindow::callAgain);
    connect(m_list, &QAbstractItemView::doubleClicked, this, &RecentCallsWindow::callAgain);
    connect(m_add, &QPushButton::clicked, this, &RecentCallsWindow::addToDirectory);
    connect(m_delete, &QPushButton::clicked, this, &RecentCallsWindow::deleteCall);
    connect(m_clear, &QPushButton::clicked, this, &RecentCallsWindow::clearCalls);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(&m_calls, &QAbstractItemModel::modelReset, this, &RecentCallsWindow::showState);
    connect(&m_calls, &QAbstractItemModel::rowsRemoved, this, &RecentCallsWindow::showState);
    connect(&m_calls, &QAbstractItemModel::modelReset, this, &RecentCallsWindow::fitColumns);
    connect(&m_calls, &QAbstractItemModel::rowsRemoved, this, &RecentCallsWindow::fitColumns);
    m_list->installEventFilter(this);
    showState();
    m_list->setFocus(Qt::OtherFocusReason);

    // Wide enough for every column where the screen allows, and never wider
    // than the screen (title bar and frame too, which are not known yet).
    const int margins = layout->contentsMargins().left() + layout->contentsMargins().right();
    const int wanted = contentWidth() + 2 * m_list->frameWidth() +
                       m_list->verticalScrollBar()->sizeHint().width() + margins;
    QSize size(std::max(width(), wanted), height());
    if (const QScreen* screen = main.screen()) {
        const QSize room = screen->availableGeometry().size() - QSize(t.px(300), t.px(900));
        size = size.boundedTo(room);
    }
    resize(size.expandedTo(minimumSizeHint()));
    fitColumns();
}

int RecentCallsWindow::columnWidth(int column) const
{
    // As the view measures a column's cells (protected in the tree view).
    const QAbstractItemView* view = m_list;
    return std::max(view->sizeHintForColumn(column), m_list->header()->sectionSizeHint(column));
}

int RecentCallsWindow::contentWidth() const
{
    int width = 0;
    for (int column = 0; column < RecentCalls::ColumnCount; ++column)
        width += columnWidth(column);
    return width;
}

void RecentCallsWindow::fitColumns()
{
    // Each column as wide as it needs; room to spare goes to the name and
    // the outcome, the columns whose texts vary most.
    const int spare = std::max(0, m_list->viewport()->width() - contentWidth());
    for (int column = 0; column < RecentCalls::ColumnCount; ++column) {
        int width = columnWidth(column);
        if (column == RecentCalls::NameColumn)
            width += spare / 2;
        else if (column == RecentCalls::OutcomeColumn)
            width += spare - spare / 2;
        m_list->setColumnWidth(column, width);
    }
}

void RecentCallsWindow::reload()
{
    const int row = currentRow();
    m_calls.reload();
    if (m_calls.rowCount() > 0)
        m_list->setCurrentIndex(m_calls.index(std::clamp(row, 0, m_calls.rowCount() - 1), 0));
}

bool RecentCallsWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            deleteCall();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

int RecentCallsWindow::currentRow() const
{
    const QModelIndex current = m_list->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void RecentCallsWindow::callAgain()
{
    const int row = currentRow();
    if (row < 0)
        return;
    // Closed first, as a list dial leaves the main window to the call; a
    // busy request leaves it open, and the status panel says why.
    const CallRecord call = m_calls.calls()[row];
    if (m_form.dial().DialInProgress()) {
        m_dial.Redial(call);
        return;
    }
    accept();
    m_dial.Redial(call);
}

void RecentCallsWindow::addToDirectory()
{
    const int row = currentRow();
    if (row < 0)
        return;
    const CallRecord call = m_calls.calls()[row];
    accept();
    m_main.offerNewEntry(call.name, call.number);
}

void RecentCallsWindow::deleteCall()
{
    const int row = currentRow();
    if (row < 0)
        return;
    if (const Result<void> removed = m_calls.removeCall(row); !removed) {
        m_form.platform().dialogs.message(m_form.constants().AppTitle, removed.error().message,
                                          MessageIcon::Exclamation);
        return;
    }
    if (m_calls.rowCount() > 0)
        m_list->setCurrentIndex(m_calls.index(std::min(row, m_calls.rowCount() - 1), 0));
}

void RecentCallsWindow::clearCalls()
{
    if (m_calls.rowCount() == 0)
        return;
    const int chosen = m_form.platform().dialogs.choose(
        windowTitle(),
        QStringLiteral("Clear the list of recent calls? All %1 calls are removed from it.")
            .arg(m_calls.rowCount()),
        MessageIcon::None, {QStringLiteral("C&lear"), QStringLiteral("Cancel")}, 1, 1);
    if (chosen != 0)
        return;
    if (const Result<void> cleared = m_calls.clearCalls(); !cleared)
        m_form.platform().dialogs.message(m_form.constants().AppTitle, cleared.error().message,
                                          MessageIcon::Exclamation);
}

void RecentCallsWindow::showState()
{
    const bool any = m_calls.rowCount() > 0;
    for (QPushButton* button : {m_call, m_add, m_delete, m_clear})
        button->setEnabled(any);
    QString note;
    if (!m_log.enabled())
        note = QStringLiteral("Calls are not recorded: CallLog is off in %1.")
                   .arg(m_form.constants().IniFilePath);
    else if (const QString problem = m_log.problem(); !problem.isEmpty())
        note = problem;
    else if (!any)
        note = QStringLiteral("No calls yet.");
    m_note->setText(note);
    m_note->setAccessibleName(note);
    m_note->setVisible(!note.isEmpty());
    if (any && !m_list->currentIndex().isValid())
        m_list->setCurrentIndex(m_calls.index(0, 0));
}
