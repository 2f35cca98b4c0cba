/*
 * Shows the runner's books as a list and passes the user's wishes on to the runner, which holds
 * the real state. Each change there comes back as statesChanged, and showStates then rebuilds the
 * rows, the buttons and the check box from it, so the window keeps no copy of its own. Rows carry
 * the book's URL as their key, and the other methods look books up by it. When a sync wants a
 * password or a review, the runner signals it; the window opens a dialog, returns at once, and
 * hands the answer back with the same URL when the dialog finishes.
 */
#include "AddressBooksWindow.h"

#include "books/AddBookDialog.h"
#include "books/SyncReviewDialog.h"
#include "platform/Dialogs.h"
#include "platform/Twips.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The text of the last column. A synced book joins note and time, so the note "2 changed" at five
// past two in the afternoon reads "2 changed at 14:05"; a book that waits or failed shows the
// runner's note alone.
QString statusText(const BookSyncRunner::BookState& state)
{
    switch (state.status) {
    case BookSyncRunner::Status::Idle:
        return state.note.isEmpty() ? QStringLiteral("Not synced yet") : state.note;
    case BookSyncRunner::Status::Syncing:
        return QStringLiteral("Syncing...");
    case BookSyncRunner::Status::Synced:
        // Both values go into one arg call, which fills the places in a single pass: a "%2" inside
        // the note stays as it is.
        return QStringLiteral("%1 at %2")
            .arg(state.note, state.at.toString(QStringLiteral("HH:mm")));
    case BookSyncRunner::Status::WaitsForReview:
    case BookSyncRunner::Status::NeedsPassword:
    case BookSyncRunner::Status::Failed:
        return state.note;
    }
    return state.note;
}

} // namespace

AddressBooksWindow::AddressBooksWindow(BookSyncRunner& runner, BookServer& server, Dialogs& dialogs,
                                       QString title, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_runner(runner), m_server(server), m_dialogs(dialogs), m_title(std::move(title))
{
    setObjectName(QStringLiteral("frmAddressBooks"));
    setWindowTitle(QStringLiteral("Address Books"));
    setFont(dialogFont(false));

    auto* layout = new QVBoxLayout(this);
    auto* about = new QLabel(QStringLiteral("The directory keeps the numbers of these &address "
                                            "books in step. Nothing is ever written to them."),
                             this);
    about->setWordWrap(true);
    layout->addWidget(about);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lstAddressBooks"));
    m_list->setAccessibleName(QStringLiteral("Address books"));
    m_list->setHeaderLabels(
        {QStringLiteral("Address book"), QStringLiteral("Account"), QStringLiteral("Last sync")});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->header()->setStretchLastSection(true);
    // A label's mnemonic moves the focus to its buddy, so Alt+A in the sentence above leads to the
    // list.
    about->setBuddy(m_list);
    layout->addWidget(m_list, 1);

    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("lblBooksNote"));
    m_note->setWordWrap(true);
    // Notes are shown as plain text, so that markup in a message is never interpreted.
    m_note->setTextFormat(Qt::PlainText);
    m_note->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_note->hide();
    layout->addWidget(m_note);

    m_often = new QCheckBox(QStringLiteral("Sync at start-up and every &hour"), this);
    m_often->setObjectName(QStringLiteral("chkSyncOften"));
    layout->addWidget(m_often);

    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("A&dd..."), this);
    add->setObjectName(QStringLiteral("cmdAddBook"));
    m_sync = new QPushButton(QStringLiteral("&Sync Now"), this);
    m_sync->setObjectName(QStringLiteral("cmdSyncNow"));
    m_remove = new QPushButton(QStringLiteral("&Remove..."), this);
    m_remove->setObjectName(QStringLiteral("cmdRemoveBook"));
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    for (QPushButton* button : {add, m_sync, m_remove, close}) {
        // Without this, QDialog would let Enter press one of these buttons, and Enter in the list
        // could start something unasked.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    // Index 3 lies between Remove and Close: the three actions stay left and Close moves to the
    // right edge.
    buttons->insertStretch(3);
    layout->addLayout(buttons);

    connect(add, &QPushButton::clicked, this, &AddressBooksWindow::openAdd);
    connect(m_sync, &QPushButton::clicked, this,
            [this] { m_runner.syncAll(BookSyncRunner::Trigger::User); });
    connect(m_remove, &QPushButton::clicked, this, &AddressBooksWindow::removeChosen);
    // Delete on the list asks the same as Remove....
    auto* remove =
        new QShortcut(QKeySequence::Delete, m_list, nullptr, nullptr, Qt::WidgetShortcut);
    connect(remove, &QShortcut::activated, this, &AddressBooksWindow::removeChosen);
    connect(close, &QPushButton::clicked, this, &AddressBooksWindow::close);
    connect(m_often, &QCheckBox::toggled, this, [this](bool on) {
        // A box that already agrees with the runner needs no call.
        if (on == m_runner.scheduled())
            return;
        if (Result<void> kept = m_runner.setScheduled(on); !kept)
            m_dialogs.message(m_title, kept.error().message, MessageIcon::Exclamation);
        // Reads the schedule back from the runner: if setting it failed, the box returns to what
        // really holds.
        showStates();
    });
    connect(m_list, &QTreeWidget::currentItemChanged, this, &AddressBooksWindow::showStates);
    connect(&m_runner, &BookSyncRunner::statesChanged, this, &AddressBooksWindow::showStates);
    connect(&m_runner, &BookSyncRunner::passwordWanted, this, &AddressBooksWindow::askPassword);
    connect(&m_runner, &BookSyncRunner::reviewWanted, this, &AddressBooksWindow::askReview);
    connect(&m_runner, &BookSyncRunner::notice, this, [this](const QString& text) {
        m_note->setText(text);
        m_note->setAccessibleName(text);
        m_note->show();
    });
    showStates();
    resize(QSize(Twips(this).px(8400), Twips(this).px(4800)));
    m_list->setFocus(Qt::OtherFocusReason);
}

// Rebuilds the whole list from the runner's states. It runs on each statesChanged and also when
// the current row changes, which brings the Remove button up to date.
void AddressBooksWindow::showStates()
{
    const QList<BookSyncRunner::BookState> states = m_runner.states();
    // The chosen book is remembered by URL, because clear below deletes the items and a row number
    // may belong to another book afterwards.
    const QString current =
        m_list->currentItem() ? m_list->currentItem()->data(0, Qt::UserRole).toString() : QString();
    // clear and setCurrentItem would emit currentItemChanged, which is connected to this very
    // method; blocked, they cannot call it again from within.
    const QSignalBlocker blocking(m_list);
    m_list->clear();
    for (const BookSyncRunner::BookState& state : states) {
        const QString account =
            QStringLiteral("%1 on %2").arg(state.book.user, QUrl(state.book.url).host());
        auto* item = new QTreeWidgetItem(
            m_list, {state.book.name.isEmpty() ? state.book.url : state.book.name, account,
                     statusText(state)});
        item->setData(0, Qt::UserRole, state.book.url);
        item->setToolTip(0, state.book.url.toHtmlEscaped());
        item->setToolTip(2, statusText(state).toHtmlEscaped());
        // With nothing chosen before, the first row is taken: the count is 1 just after the first
        // item is added. If the chosen book has gone, no URL matches and this loop chooses none.
        if (state.book.url == current || (current.isEmpty() && m_list->topLevelItemCount() == 1))
            m_list->setCurrentItem(item);
    }
    m_list->resizeColumnToContents(0);
    m_list->resizeColumnToContents(1);
    m_sync->setEnabled(!states.isEmpty());
    m_remove->setEnabled(m_list->currentItem() != nullptr);
    // The box is set from the runner here, not by the user, so its toggled handler must not run.
    const QSignalBlocker quiet(m_often);
    m_often->setChecked(m_runner.scheduled());
}

// The name to show for a book: its URL stands in when the name is empty or the runner no longer
// lists the book.
QString AddressBooksWindow::nameOf(const QString& url) const
{
    for (const BookSyncRunner::BookState& state : m_runner.states()) {
        if (state.book.url == url)
            return state.book.name.isEmpty() ? url : state.book.name;
    }
    return url;
}

void AddressBooksWindow::openAdd()
{
    // One add window at a time: a second call brings the open one forward. m_adding is a QPointer
    // and turns null by itself when the closed dialog is deleted.
    if (m_adding) {
        m_adding->raise();
        m_adding->activateWindow();
        return;
    }
    auto* adding = new AddBookDialog(m_server, this);
    adding->setAttribute(Qt::WA_DeleteOnClose);
    // The form lives inside the dialog. accepted is emitted before the deletion that
    // WA_DeleteOnClose asks for, so the account, password and chosen books can still be read here.
    connect(adding, &QDialog::accepted, this, [this, adding] {
        const AddBookForm& form = adding->form();
        m_runner.addBooks(form.account().user, form.password(), form.chosenBooks());
    });
    m_adding = adding;
    adding->open();
}

// Asks first, then has the runner take the book out, and tells how many entries went with it.
// Without a current row it does nothing.
void AddressBooksWindow::removeChosen()
{
    QTreeWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    // The URL is copied before the question: should the states change while it is open, showStates
    // deletes the item, and the pointer must not be used after that.
    const QString url = item->data(0, Qt::UserRole).toString();
    const int answer = m_dialogs.choose(
        m_title,
        QStringLiteral("Remove the address book \"%1\"? The entries it brought into the "
                       "directory are taken out; entries you changed by hand stay. Nothing is "
                       "changed on the server.")
            .arg(nameOf(url)),
        MessageIcon::Exclamation, {QStringLiteral("&Remove"), QStringLiteral("Cancel")}, 1, 1);
    // The answer is the button's index: 0 is Remove, and any other value leaves the book alone.
    if (answer != 0)
        return;
    const Result<int> removed = m_runner.removeBook(url);
    if (!removed) {
        m_dialogs.message(m_title, removed.error().message, MessageIcon::Exclamation);
        return;
    }
    m_note->setText(
        removed.value() == 1
            ? QStringLiteral("1 entry was taken out of the directory.")
            : QStringLiteral("%1 entries were taken out of the directory.").arg(removed.value()));
    m_note->show();
}

// Opens the password question for one book and returns at once; the reply reaches the runner
// through finished. The reason is cut to 600 characters so that a long message cannot fill the
// screen.
void AddressBooksWindow::askPassword(const QString& url, const QString& why)
{
    auto* ask = new QInputDialog(this);
    ask->setObjectName(QStringLiteral("dlgBookPassword"));
    ask->setAttribute(Qt::WA_DeleteOnClose);
    ask->setWindowTitle(QStringLiteral("Address Book Password"));
    ask->setInputMode(QInputDialog::TextInput);
    ask->setTextEchoMode(QLineEdit::Password);
    ask->setLabelText(QStringLiteral("%1\n\nPassword for \"%2\":").arg(why.left(600), nameOf(url)));
    // The reason may hold what a server said: shown as it is, never as markup.
    if (auto* label = ask->findChild<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    // finished comes for OK and for Cancel alike, so the runner hears either way; a null string
    // tells it that no password was given. The dialog is still alive here, as its deletion comes
    // later.
    connect(ask, &QDialog::finished, this, [this, url, ask](int result) {
        m_runner.givePassword(url, result == QDialog::Accepted ? ask->textValue() : QString());
    });
    // The runner may ask while this window is hidden, so it is shown before the dialog opens over
    // it.
    show();
    ask->open();
}

// Shows the planned changes of one book and gives the runner a yes or no once the dialog finishes.
// Closing it in any way but accepting counts as no.
void AddressBooksWindow::askReview(const QString& url, const SyncPlan& plan)
{
    auto* review = new SyncReviewDialog(nameOf(url), plan, this);
    review->setAttribute(Qt::WA_DeleteOnClose);
    connect(review, &QDialog::finished, this,
            [this, url](int result) { m_runner.answerReview(url, result == QDialog::Accepted); });
    show();
    review->open();
}
