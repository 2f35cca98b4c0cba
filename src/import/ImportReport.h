#pragma once

#include <QString>

class Dialogs;
class DirectoryStore;

// What the user is told once an import has been saved: how many entries it
// added, with the offer to undo it at once.
namespace ImportReport {

// "N entries added".
QString addedText(int count);
// Says how many were added; Undo Import takes them out again.
void tell(DirectoryStore& directory, Dialogs& dialogs, const QString& title, int count);

} // namespace ImportReport
