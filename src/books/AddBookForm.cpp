/*
 * Turns a typed account and password into a list of books to choose from and a sentence saying how
 * the ask went. find clears the last result, checks what was typed and hands a complete account to
 * the server; the answer comes later and fills m_books and m_chosen, which run side by side by
 * index. changed is emitted once the new state is in place, so a listener can simply read it anew.
 */
#include "AddBookForm.h"

AddBookForm::AddBookForm(BookServer& server, QObject* parent) : QObject(parent), m_server(server) {}

AddBookForm::~AddBookForm() = default;

void AddBookForm::find(const BookAccount& account, const QString& password)
{
    // The earlier ask's context goes first: its late answer can then no longer overwrite the state
    // set below.
    delete m_ask;
    m_ask = nullptr;
    m_account = {account.server.trimmed(), account.user.trimmed()};
    m_password = password;
    m_books.clear();
    m_chosen.clear();
    m_failure.reset();
    m_finding = false;
    if (m_account.server.isEmpty()) {
        m_note = QStringLiteral("Type the server's address: its web address, its name, or your "
                                "e-mail address with that service.");
    } else if (m_account.user.isEmpty()) {
        m_note = QStringLiteral("Type your user name on that server.");
    } else if (m_password.isEmpty()) {
        m_note = QStringLiteral("Type your password, or the app password the service made for "
                                "Tarnivel.");
    } else {
        m_finding = true;
        m_note = QStringLiteral("Looking for address books...");
        m_ask = new QObject(this);
        m_server.discover(
            m_account, m_password, m_ask, [this](DavResult<QList<AddressBookInfo>> found) {
                // The answer is being delivered with m_ask as its context, so it is deleted later,
                // not on the spot; the null pointer keeps the next find from deleting it again.
                m_ask->deleteLater();
                m_ask = nullptr;
                m_finding = false;
                if (!found) {
                    m_failure = found.error().kind;
                    m_note = found.error().message;
                } else if (found.value().isEmpty()) {
                    m_note = QStringLiteral("The server has no address book for this account.");
                } else {
                    m_books = found.value();
                    m_chosen = QList<bool>(m_books.size(), true);
                    m_note = m_books.size() == 1 ? QStringLiteral("Found 1 address book.")
                                                 : QStringLiteral("Found %1 address books: choose "
                                                                  "those to use.")
                                                       .arg(m_books.size());
                }
                Q_EMIT changed();
            });
    }
    Q_EMIT changed();
}

void AddBookForm::setChosen(int index, bool chosen)
{
    // Setting the same value again emits nothing, so a listener that writes back what it shows
    // starts no loop.
    if (index < 0 || index >= m_chosen.size() || m_chosen[index] == chosen)
        return;
    m_chosen[index] = chosen;
    Q_EMIT changed();
}

QList<AddressBookInfo> AddBookForm::chosenBooks() const
{
    QList<AddressBookInfo> books;
    for (int i = 0; i < m_books.size(); ++i) {
        if (m_chosen.value(i))
            books.append(m_books[i]);
    }
    return books;
}
