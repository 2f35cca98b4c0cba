#pragma once

#include "books/AddBookForm.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// Add Address Book: the server, the user name and the password; Find
// Address Books (Enter in any box) asks the server, and the books it has
// come up checked; Add (Enter once books are found) keeps those checked.
// The whole flow goes by keyboard alone: Tab through the boxes, Enter to
// find, Space to check a book, Enter to add.
class AddBookDialog final : public QDialog
{
    Q_OBJECT

public:
    AddBookDialog(BookServer& server, QWidget* parent);

    AddBookForm& form() { return m_form; }

private:
    void find();
    void showForm();

    AddBookForm m_form;
    QLineEdit* m_server = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QPushButton* m_find = nullptr;
    QListWidget* m_books = nullptr;
    QLabel* m_note = nullptr;
    QPushButton* m_add = nullptr;
    bool m_showing = false;
};
