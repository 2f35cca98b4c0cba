#pragma once

#include "books/BookSyncRunner.h"

#include <QDialog>
#include <QPointer>

class Dialogs;
class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;

// Address Books: the books the directory keeps in step with, what each one's
// last sync did, and Add..., Sync Now, Remove... and the schedule. Not modal:
// the main window goes on answering meanwhile. It answers what a sync the
// user asked for needs (a password, a look at the changes) with windows of
// its own, opened over it without waiting in place, so that nothing holds a
// dial.
class AddressBooksWindow final : public QDialog
{
    Q_OBJECT

public:
    // title: of the messages, through dialogs.
    AddressBooksWindow(BookSyncRunner& runner, BookServer& server, Dialogs& dialogs, QString title,
                       QWidget* parent);

    QTreeWidget* bookList() const { return m_list; }
    // The add window, while it is open.
    QDialog* addWindow() const { return m_adding; }

    void openAdd();

private:
    void showStates();
    void removeChosen();
    void askPassword(const QString& url, const QString& why);
    void askReview(const QString& url, const SyncPlan& plan);
    QString nameOf(const QString& url) const;

    BookSyncRunner& m_runner;
    BookServer& m_server;
    Dialogs& m_dialogs;
    const QString m_title;
    QTreeWidget* m_list = nullptr;
    QLabel* m_note = nullptr;
    QPushButton* m_sync = nullptr;
    QPushButton* m_remove = nullptr;
    QCheckBox* m_often = nullptr;
    QPointer<QDialog> m_adding;
};
