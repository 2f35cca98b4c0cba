/*
 * Takes the entries of the last import back out of the directory list, saves through the editor's
 * own routine and tells how many went. askAndUndo puts a question before undo. Both start from the
 * form's record of the last import, which undo empties before it touches the list, so a second
 * undo finds nothing to do.
 */
#include "ImportUndo.h"

#include "platform/Dialogs.h"
#include "ui/DirectoryEditor.h"
#include "ui/MainForm.h"

#include <QHash>

namespace {

QString entries(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 entry") : QStringLiteral("%1 entries").arg(count);
}

} // namespace

void ImportUndo::askAndUndo(MainForm& form)
{
    const qsizetype count = form.lastImport().size();
    if (count == 0)
        return;
    const int chosen = form.platform().dialogs.choose(
        form.constants().AppTitle,
        QStringLiteral("Remove the %1 that the last import added?").arg(entries(count)),
        MessageIcon::None, {QStringLiteral("&Remove"), QStringLiteral("Cancel")}, 1);
    // The answer is a place in the button list above, so 0 is Remove.
    if (chosen == 0)
        undo(form);
}

int ImportUndo::undo(MainForm& form)
{
    const QStringList added = form.lastImport();
    if (added.isEmpty())
        return 0;
    // Emptied whatever comes next: a failed save does not bring the record back. The local copy
    // carries the work on.
    form.setLastImport({});
    // Copies are counted: recorded twice and listed three times, an entry loses its two last rows
    // and keeps the first.
    QHash<QString, int> wanted;
    for (const QString& line : added)
        ++wanted[line];
    // From the end, so that the positions still to look at stay where they are.
    DirectoryList& list = form.SSList1();
    int removed = 0;
    for (int position = list.count() - 1; position >= 0 && removed < added.size(); --position) {
        const auto found = wanted.find(list.at(position));
        if (found == wanted.end() || *found == 0)
            continue;
        --*found;
        list.removeAt(position);
        ++removed;
    }
    Dialogs& dialogs = form.platform().dialogs;
    const QString& title = form.constants().AppTitle;
    if (removed == 0) {
        dialogs.message(title,
                        QStringLiteral("The entries the last import added were all changed or "
                                       "deleted since; nothing was removed."),
                        MessageIcon::Information);
        return 0;
    }
    // A failure has been told by then; the entries stay out of the list, as
    // after a failed save in the editor.
    if (!DirectoryEditor::SaveBothFiles(form))
        return removed;
    // removed cannot pass added.size(), as the loop stops there; 5 recorded and 3 found leaves
    // "The other 2".
    if (removed == added.size())
        dialogs.message(title, entries(removed) + QStringLiteral(" removed"),
                        MessageIcon::Information);
    else
        dialogs.message(title,
                        QStringLiteral("%1 removed. The other %2 of the last import were "
                                       "changed or deleted since, and are left as they are.")
                            .arg(entries(removed))
                            .arg(added.size() - removed),
                        MessageIcon::Information);
    return removed;
}
