/*
 * Builds the call list and its buttons, and passes every action on to m_form, which holds the
 * logic. Clicks and the Delete key call the form's slots directly. The form answers through
 * signals, and showState and showCurrentRow then read it again and bring the widgets into line.
 * The rest of the code keeps the column widths fitted to the texts and the viewport, through
 * fitColumns.
 */
#include "RecentCallsWindow.h"

#include "platform/Dialogs.h"
#include "platform/Twips.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTreeView>
#include <QVBoxLayout>

RecentCallsWindow::RecentCallsWindow(FormFront& form, DialCycle& dial, const CallLog& log,
                                     QWidget& main)
    : QDialog(&main, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint),
      m_form(form, dial, log)
{
    setObjectName(QStringLiteral("frmRecentCalls"));
    setWindowTitle(RecentCallsForm::title());
    paintDialogGrey(this);
    setFont(dialogFont(true));
    const Twips t(this);
    resize(t.px(8400), t.px(5400));

    auto* layout = new QVBoxLayout(this);
    m_list = new QTreeView(this);
    m_list->setObjectName(QStringLiteral("lstCalls"));
    m_list->setAccessibleName(QStringLiteral("Recent calls"));
    m_list->setRootIsDecorated(false);
    // Lets the view measure one row and use its height for all, so every row must stay equally
    // tall.
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setFont(dialogFont(false));
    m_list->setModel(&m_form.calls());
    // The columns are fitted to what they hold (fitColumns), not stretched.
    m_list->header()->setStretchLastSection(false);
    m_list->viewport()->installEventFilter(this);
    layout->addWidget(m_list, 1);

    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("lblNote"));
    // A note holding characters such as < or & is shown as written, not read as markup.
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
    // Push buttons in a dialog are auto-default, so a focused one would take Enter. With that off,
    // Enter goes to Call whichever button has the focus.
    for (QPushButton* button : {m_add, m_delete, m_clear, close})
        button->setAutoDefault(false);
    for (QPushButton* button : {m_call, m_add, m_delete, m_clear})
        buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(m_call, &QPushButton::clicked, &m_form, &RecentCallsForm::callAgain);
    // Not the activated signal: that can fire on Enter too, which already presses Call as the
    // default button.
    connect(m_list, &QAbstractItemView::doubleClicked, &m_form, &RecentCallsForm::callAgain);
    connect(m_add, &QPushButton::clicked, &m_form, &RecentCallsForm::addToDirectory);
    connect(m_delete, &QPushButton::clicked, &m_form, &RecentCallsForm::deleteCall);
    connect(m_clear, &QPushButton::clicked, &m_form, &RecentCallsForm::clearCalls);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(&m_form, &RecentCallsForm::closeRequested, this, &QDialog::accept);
    connect(&m_form, &RecentCallsForm::stateChanged, this, &RecentCallsWindow::showState);
    connect(&m_form, &RecentCallsForm::currentRowChanged, this, &RecentCallsWindow::showCurrentRow);
    // Must come after setModel, which gives the view a new selection model. When no row is current
    // the form gets -1.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, &m_form,
            [this](const QModelIndex& current) { m_form.setCurrentRow(current.row()); });
    connect(&m_form.calls(), &QAbstractItemModel::modelReset, this, &RecentCallsWindow::fitColumns);
    connect(&m_form.calls(), &QAbstractItemModel::rowsRemoved, this,
            &RecentCallsWindow::fitColumns);
    m_list->installEventFilter(this);
    // The form's signals tell only of later changes, so the first state is drawn by hand.
    showState();
    showCurrentRow(m_form.currentRow());
    m_list->setFocus(Qt::OtherFocusReason);

    // Wide enough for every column where the screen allows, and never wider
    // than the screen (title bar and frame too, which are not known yet).
    const int margins = layout->contentsMargins().left() + layout->contentsMargins().right();
    // The scroll bar's width is counted even while it is hidden, so that its appearing does not
    // squeeze the columns.
    const int wanted = contentWidth() + 2 * m_list->frameWidth() +
                       m_list->verticalScrollBar()->sizeHint().width() + margins;
    QSize size(std::max(width(), wanted), height());
    if (const QScreen* screen = main.screen()) {
        const QSize room = screen->availableGeometry().size() - QSize(t.px(300), t.px(900));
        size = size.boundedTo(room);
    }
    // The minimum size is applied last and wins over the screen's limit.
    resize(size.expandedTo(minimumSizeHint()));
    fitColumns();
}

int RecentCallsWindow::columnWidth(int column) const
{
    // As the view measures a column's cells (protected in the tree view).
    const QAbstractItemView* view = m_list;
    // The larger of the two, so a column with short texts, or no rows, still shows its whole
    // heading.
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
    // The outcome takes the odd pixel: a viewport of 500 with contents of 395 leaves 105, so the
    // name gains 52 and the outcome 53, filling the width exactly. When the contents are wider
    // than the viewport, spare is 0 and the list scrolls sideways.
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
    m_form.reload();
}

bool RecentCallsWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Watching the viewport rather than the list also catches a vertical scroll bar coming or
    // going. The event is not consumed, since the view needs it for its own layout.
    if (watched == m_list->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Goes straight to the form, past m_delete, so it arrives even while that button is
        // disabled. Returning true keeps the key from the list; Delete with Shift or Ctrl passes
        // through.
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            m_form.deleteCall();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void RecentCallsWindow::showCurrentRow(int row)
{
    // A negative row means none, and leaves the view's current row alone. Setting the row that is
    // already current emits no further change, which ends the round trip between view and form.
    if (row >= 0)
        m_list->setCurrentIndex(m_form.calls().index(row, 0));
}

void RecentCallsWindow::showState()
{
    const bool any = m_form.anyCalls();
    for (QPushButton* button : {m_call, m_add, m_delete, m_clear})
        button->setEnabled(any);
    const QString note = m_form.note();
    m_note->setText(note);
    m_note->setAccessibleName(note);
    // Hidden when empty, so the layout gives its room to the list.
    m_note->setVisible(!note.isEmpty());
}
