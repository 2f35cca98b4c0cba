#pragma once

#include "books/BookSync.h"

#include <QDialog>

class QTreeWidget;

// What a sync would change in the directory, shown before anything is
// written: the entries it adds, changes and takes out, and the numbers it
// leaves out and why. Apply writes them; Cancel (Escape) leaves the directory
// as it is. Where the sync takes entries out, Cancel is the default.
class SyncReviewDialog final : public QDialog
{
    Q_OBJECT

public:
    SyncReviewDialog(const QString& bookName, const SyncPlan& plan, QWidget* parent);

    QTreeWidget* changeList() const { return m_list; }

private:
    QTreeWidget* m_list = nullptr;
};
