/*
 * Words an import's count and shows it in a dialog whose second button runs the undo at once.
 */
#include "ImportReport.h"

#include "import/ImportUndo.h"
#include "platform/Dialogs.h"

QString ImportReport::addedText(int count)
{
    return count == 1 ? QStringLiteral("1 entry added")
                      : QStringLiteral("%1 entries added").arg(count);
}

void ImportReport::tell(DirectoryStore& directory, Dialogs& dialogs, const QString& title,
                        int count)
{
    const int chosen = dialogs.choose(title, addedText(count), MessageIcon::Information,
                                      {QStringLiteral("OK"), QStringLiteral("&Undo Import")}, 0);
    // 1 is Undo Import's place in the button list above, so the two must change together.
    if (chosen == 1)
        ImportUndo::undo(directory, dialogs, title);
}
