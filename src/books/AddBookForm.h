#pragma once

#include "books/BookServer.h"

#include <QObject>

// Adding an address book, without widgets: the account the user types, the
// books the server has on it, which of them the user chose, and what went
// wrong, in words the user can act on.
class AddBookForm final : public QObject
{
    Q_OBJECT

public:
    explicit AddBookForm(BookServer& server, QObject* parent = nullptr);
    ~AddBookForm() override;

    // Asks the server for the account's books; an answer to an earlier ask
    // still under way is dropped. Whatever is missing is told instead.
    void find(const BookAccount& account, const QString& password);
    bool finding() const { return m_finding; }

    const BookAccount& account() const { return m_account; }
    const QString& password() const { return m_password; }
    const QList<AddressBookInfo>& books() const { return m_books; }
    const QList<bool>& chosen() const { return m_chosen; }
    void setChosen(int index, bool chosen);
    QList<AddressBookInfo> chosenBooks() const;
    bool canAdd() const { return !m_finding && !chosenBooks().isEmpty(); }
    // What the last ask came to: plain text, empty before the first.
    const QString& note() const { return m_note; }
    // The failure's kind, where the last ask failed.
    std::optional<DavFailure::Kind> failure() const { return m_failure; }

Q_SIGNALS:
    void changed();

private:
    BookServer& m_server;
    // Ends the delivery of an answer that no longer counts.
    QObject* m_ask = nullptr;
    BookAccount m_account;
    QString m_password;
    QList<AddressBookInfo> m_books;
    QList<bool> m_chosen;
    QString m_note;
    std::optional<DavFailure::Kind> m_failure;
    bool m_finding = false;
};
