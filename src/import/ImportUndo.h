#pragma once

#include <QString>

class Dialogs;
class DirectoryStore;

// Undoing the last import: the entries it added leave the directory list,
// and the mirror and the directory are written once, as the editor writes
// them. An entry changed or deleted since is left as it is, and the copies of
// an entry the user had before the import are never taken. Where another
// program changed the directory file since the program last read or wrote
// it, the undo is refused with a message and nothing is written. The undo is offered in the
// import's report, and in the main window's window menu until the next import or the end of the
// run.
namespace ImportUndo {

// The window menu's item.
inline constexpr char MenuText[] = "&Undo Last Import...";

// Asks first, then undoes; from the window menu. Messages are told through
// dialogs, titled title.
void askAndUndo(DirectoryStore& directory, Dialogs& dialogs, const QString& title);
// Undoes at once, and says what was done; returns how many entries left.
int undo(DirectoryStore& directory, Dialogs& dialogs, const QString& title);

} // namespace ImportUndo
