#include "ImportUndo.h"

#include "directory/DirectoryStore.h"
#include "platform/Dialogs.h"

#include <QHash>

#include <algorithm>

namespace {

QString entries(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 entry") : QStringLiteral("%1 entries").arg(count);
}

} // namespace

void ImportUndo::askAndUndo(DirectoryStore& directory, Dialogs& dialogs, const QString& title)
{
    const qsizetype count = directory.lastImport().lines.size();
    if (count == 0)
        return;
    const int chosen = dialogs.choose(
        title, QStringLiteral("Remove the %1 that the last import added?").arg(entries(count)),
        MessageIcon::None, {QStringLiteral("&Remove"), QStringLiteral("Cancel")}, 1, 1);
    if (chosen == 0)
        undo(directory, dialogs, title);
}

int ImportUndo::undo(DirectoryStore& directory, Dialogs& dialogs, const QString& title)
{
    const DirectoryStore::Import added = directory.lastImport();
    if (added.lines.isEmpty())
        return 0;
    // The undo writes the list over the file: where another program changed
    // the file since, that change would be lost with the import.
    if (directory.changedOnDisk()) {
        dialogs.message(title,
                        QStringLiteral("%1 was changed by another program since Tarnivel last "
                                       "read or wrote it, so the import was not undone: "
                                       "writing the list now would lose that change. Remove the "
                                       "entries in the directory editor, or start Tarnivel again "
                                       "to read the file anew.")
                            .arg(directory.directoryPath()),
                        MessageIcon::Exclamation);
        return 0;
    }
    directory.setLastImport({});
    // Of each line, the copies beyond those the user had before the import
    // are the import's: a copy deleted since, whichever it was, is taken to
    // be one of the import's, so that the user's own are never removed.
    QHash<QString, int> wanted;
    for (const QString& line : added.lines)
        ++wanted[line];
    QHash<QString, int> now;
    DirectoryList& list = directory.list();
    for (int position = 0; position < list.count(); ++position) {
        if (const QString line = list.at(position); wanted.contains(line))
            ++now[line];
    }
    for (auto it = wanted.begin(); it != wanted.end(); ++it)
        *it = std::clamp(now.value(it.key()) - added.copiesBefore.value(it.key()), 0, *it);
    // From the end, so that the positions still to look at stay where they are.
    int removed = 0;
    for (int position = list.count() - 1; position >= 0; --position) {
        const auto found = wanted.find(list.at(position));
        if (found == wanted.end() || *found == 0)
            continue;
        --*found;
        list.removeAt(position);
        ++removed;
    }
    if (removed == 0) {
        dialogs.message(title,
                        QStringLiteral("The entries the last import added were all changed or "
                                       "deleted since; nothing was removed."),
                        MessageIcon::Information);
        return 0;
    }
    // A failure has been told by then; the entries stay out of the list, as
    // after a failed save in the editor.
    if (!directory.saveBothFiles())
        return removed;
    if (removed == added.lines.size())
        dialogs.message(title, entries(removed) + QStringLiteral(" removed"),
                        MessageIcon::Information);
    else
        dialogs.message(title,
                        QStringLiteral("%1 removed. The other %2 of the last import were "
                                       "changed or deleted since, and are left as they are.")
                            .arg(entries(removed))
                            .arg(added.lines.size() - removed),
                        MessageIcon::Information);
    return removed;
}
