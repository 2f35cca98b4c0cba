/*
 * Builds a dialog that searches a server for address books and lets the user tick the ones to add.
 * The widgets hold only what is typed or shown; the search, the books found and the ticks live in
 * m_form. Input goes down to the form through find() and the list's check boxes, and the form's
 * changed signal brings its state back through showForm(), which redraws the list, the note and
 * the buttons together.
 */
#include "AddBookDialog.h"

#include "platform/Twips.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

AddBookDialog::AddBookDialog(BookServer& server, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_form(server)
{
    setObjectName(QStringLiteral("frmAddBook"));
    setWindowTitle(QStringLiteral("Add Address Book"));
    setFont(dialogFont(false));

    auto* layout = new QVBoxLayout(this);
    auto* fields = new QFormLayout;
    m_server = new QLineEdit(this);
    m_server->setObjectName(QStringLiteral("txtServer"));
    m_server->setPlaceholderText(QStringLiteral("cloud.example.org or you@example.org"));
    m_server->setMaxLength(2048);
    m_user = new QLineEdit(this);
    m_user->setObjectName(QStringLiteral("txtUser"));
    m_user->setMaxLength(256);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("txtPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setMaxLength(1024);
    auto* serverLabel = new QLabel(QStringLiteral("&Server:"), this);
    serverLabel->setBuddy(m_server);
    auto* userLabel = new QLabel(QStringLiteral("&User name:"), this);
    userLabel->setBuddy(m_user);
    auto* passwordLabel = new QLabel(QStringLiteral("&Password:"), this);
    passwordLabel->setBuddy(m_password);
    fields->addRow(serverLabel, m_server);
    fields->addRow(userLabel, m_user);
    fields->addRow(passwordLabel, m_password);
    layout->addLayout(fields);

    auto* findRow = new QHBoxLayout;
    findRow->addStretch();
    m_find = new QPushButton(QStringLiteral("&Find Address Books"), this);
    m_find->setObjectName(QStringLiteral("cmdFind"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and would take Enter when
    // focused. With this off here and on Cancel, Add alone can be the default button.
    m_find->setAutoDefault(false);
    findRow->addWidget(m_find);
    layout->addLayout(findRow);

    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("lblFindNote"));
    m_note->setWordWrap(true);
    // What a server said is shown as it is, never as markup, and can be copied.
    m_note->setTextFormat(Qt::PlainText);
    m_note->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(m_note);

    auto* booksLabel = new QLabel(QStringLiteral("Address &books:"), this);
    m_books = new QListWidget(this);
    m_books->setObjectName(QStringLiteral("lstBooks"));
    m_books->setAccessibleName(QStringLiteral("Address books"));
    booksLabel->setBuddy(m_books);
    layout->addWidget(booksLabel);
    // The stretch of 1 gives the list the spare height when the dialog grows.
    layout->addWidget(m_books, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_add = new QPushButton(QStringLiteral("&Add"), this);
    m_add->setObjectName(QStringLiteral("cmdAdd"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    cancel->setAutoDefault(false);
    buttons->addWidget(m_add);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(m_find, &QPushButton::clicked, this, &AddBookDialog::find);
    for (QLineEdit* box : {m_server, m_user, m_password})
        connect(box, &QLineEdit::returnPressed, this, &AddBookDialog::find);
    // The form is asked again at the click, so the dialog is accepted only if its state still
    // allows adding.
    connect(m_add, &QPushButton::clicked, this, [this] {
        if (m_form.canAdd())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &AddBookDialog::reject);
    // The row serves as the index into the form's books, which holds because showForm() adds them
    // in the form's order. Sorting the list would break this.
    connect(m_books, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (!m_showing)
            m_form.setChosen(m_books->row(item), item->checkState() == Qt::Checked);
    });
    connect(&m_form, &AddBookForm::changed, this, &AddBookDialog::showForm);
    // Nothing has signalled yet, so the first state is drawn by hand.
    showForm();
    // Measured after the first draw. The size hint wins wherever it is larger than 6600 by 5400
    // twips, which is 440 by 360 pixels at 96 dots an inch.
    resize(sizeHint().expandedTo(QSize(Twips(this).px(6600), Twips(this).px(5400))));
    m_server->setFocus(Qt::OtherFocusReason);
}

void AddBookDialog::find()
{
    m_form.find({m_server->text(), m_user->text()}, m_password->text());
}

void AddBookDialog::showForm()
{
    // Filling the list emits itemChanged too. Without this flag, setFlags() on a new row, still
    // unticked, would report that book as not chosen before its tick is read from the form two
    // lines on.
    m_showing = true;
    // Read before the list is cleared, since the focus moves to the list only when it goes from
    // empty to filled. Later redraws leave the focus where the user put it.
    const bool hadBooks = m_books->count() > 0;
    m_books->clear();
    for (int i = 0; i < m_form.books().size(); ++i) {
        const AddressBookInfo& book = m_form.books()[i];
        auto* item = new QListWidgetItem(book.displayName, m_books);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(m_form.chosen().value(i) ? Qt::Checked : Qt::Unchecked);
        // The address as a tip, as written: a server's text is no markup.
        item->setToolTip(book.url.toDisplayString().toHtmlEscaped());
    }
    m_showing = false;
    m_note->setText(m_form.note());
    m_note->setAccessibleName(m_form.note());
    m_find->setEnabled(!m_form.finding());
    m_add->setEnabled(m_form.canAdd());
    // Once books are found, Enter adds them; before, it finds them.
    m_add->setDefault(m_form.canAdd());
    if (!hadBooks && m_books->count() > 0) {
        m_books->setCurrentRow(0);
        m_books->setFocus(Qt::OtherFocusReason);
    }
}
