#pragma once

#include <QString>

class MainForm;

// Undoing the last import: the entries it added leave the directory list,
// and the mirror and the directory are written once, as the editor writes
// them. An entry changed or deleted since is left as it is; an entry that is
// in the list twice loses one copy. The undo is offered in the import's
// report, and in the main window's window menu until the next import or the
// end of the run.
namespace ImportUndo {

// The window menu's item.
inline constexpr char MenuText[] = "&Undo Last Import...";

// Asks first, then undoes; from the window menu.
void askAndUndo(MainForm& form);
// Undoes at once, and says what was done; returns how many entries left.
int undo(MainForm& form);

} // namespace ImportUndo
