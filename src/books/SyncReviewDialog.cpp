/*
 * Turns a sync plan into a window with one sentence of totals above a tree of the changes. The
 * constructor does all the work: each non-empty part of the plan gets a top-level group, and each
 * entry in it becomes a child row. The rows hold text copied from the plan, which is not kept
 * afterwards. The buttons only accept or reject the dialog, so nothing here touches the directory
 * and the result tells the caller what was chosen.
 */
#include "SyncReviewDialog.h"

#include "directory/DirectoryEntry.h"
#include "platform/Twips.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Always gives exactly two cells, name then number; the Changed rows rely on this when they index
// both and append a third.
QStringList shown(const QString& line)
{
    const DirectoryEntry::EditorFields fields = DirectoryEntry::SplitEntryForEditor(line);
    return {DirectoryEntry::trimBlanks(fields.name), fields.number};
}

// The item joins the list before it is spanned and expanded, since both calls have no effect on an
// item outside a tree. The list owns it.
QTreeWidgetItem* group(QTreeWidget* list, const QString& text, qsizetype count)
{
    auto* item = new QTreeWidgetItem(list, {QStringLiteral("%1 (%2)").arg(text).arg(count)});
    item->setFirstColumnSpanned(true);
    item->setExpanded(true);
    return item;
}

} // namespace

SyncReviewDialog::SyncReviewDialog(const QString& bookName, const SyncPlan& plan, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmSyncReview"));
    setWindowTitle(QStringLiteral("Address Book Changes"));
    setFont(dialogFont(false));

    auto* layout = new QVBoxLayout(this);
    auto* about = new QLabel(QStringLiteral("\"%1\" would change the directory: %2.")
                                 .arg(bookName, BookSync::summary(BookSync::countOf(plan))),
                             this);
    about->setObjectName(QStringLiteral("lblReview"));
    // The book's name is shown literally: one holding "<b>" would otherwise be taken for rich
    // text.
    about->setTextFormat(Qt::PlainText);
    about->setWordWrap(true);
    layout->addWidget(about);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lstChanges"));
    m_list->setAccessibleName(QStringLiteral("Changes"));
    m_list->setHeaderLabels(
        {QStringLiteral("Name"), QStringLiteral("Number"), QStringLiteral("Was")});
    m_list->setRootIsDecorated(true);
    m_list->setUniformRowHeights(true);
    about->setBuddy(m_list);
    if (!plan.added.isEmpty()) {
        QTreeWidgetItem* added = group(m_list, QStringLiteral("Added"), plan.added.size());
        for (const QString& line : plan.added)
            new QTreeWidgetItem(added, shown(line));
    }
    if (!plan.changed.isEmpty()) {
        QTreeWidgetItem* changed = group(m_list, QStringLiteral("Changed"), plan.changed.size());
        for (const SyncPlan::Change& change : plan.changed) {
            const QStringList was = shown(change.before);
            // The new name and number fill the first two columns, the old pair shares the third:
            // "Ann", "555-0101", "Ann  555-0100".
            new QTreeWidgetItem(changed, shown(change.after)
                                             << QStringLiteral("%1  %2").arg(was[0], was[1]));
        }
    }
    if (!plan.removed.isEmpty()) {
        QTreeWidgetItem* removed = group(m_list, QStringLiteral("Taken out"), plan.removed.size());
        for (const QString& line : plan.removed)
            new QTreeWidgetItem(removed, shown(line));
    }
    if (!plan.refused.isEmpty()) {
        QTreeWidgetItem* refused = group(m_list, QStringLiteral("Left out"), plan.refused.size());
        // Here the third column holds the reason for the refusal, not an earlier value.
        for (const SyncPlan::Refusal& number : plan.refused)
            new QTreeWidgetItem(refused, {number.name, number.number, number.reason});
    }
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    layout->addWidget(m_list, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* apply = new QPushButton(QStringLiteral("&Apply"), this);
    apply->setObjectName(QStringLiteral("cmdApply"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    buttons->addWidget(apply);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // Enter by habit takes nothing out of the directory.
    const bool takesOut = !plan.removed.isEmpty();
    apply->setDefault(!takesOut);
    cancel->setDefault(takesOut);
    // Turned off as well as the default, because an auto-default button answers Enter while it has
    // the focus. With entries to take out, Enter on a focused Apply therefore still goes to
    // Cancel.
    apply->setAutoDefault(!takesOut);
    cancel->setAutoDefault(takesOut);
    connect(apply, &QPushButton::clicked, this, &SyncReviewDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &SyncReviewDialog::reject);
    resize(QSize(Twips(this).px(8400), Twips(this).px(5400)));
    m_list->setFocus(Qt::OtherFocusReason);
}
