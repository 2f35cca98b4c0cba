#include "DirectoryImport.h"

#include "directory/DirectoryStore.h"

DirectoryImport::Added DirectoryImport::add(DirectoryStore& directory, const QStringList& entries)
{
    DirectoryList& list = directory.list();
    DirectoryStore::Import added;
    for (const QString& entry : entries) {
        const int position = list.insert(entry);
        if (position < 0)
            continue;
        // As the list holds it, for the undo to find, with the copies the
        // user had of it already (the sorted list keeps copies side by side).
        const QString line = list.at(position);
        added.lines << line;
        if (!added.copiesBefore.contains(line)) {
            int copies = 0;
            for (int i = position - 1; i >= 0 && list.at(i) == line; --i)
                ++copies;
            for (int i = position + 1; i < list.count() && list.at(i) == line; ++i)
                ++copies;
            added.copiesBefore.insert(line, copies);
        }
    }
    if (added.lines.isEmpty())
        return {};
    const int count = int(added.lines.size());
    directory.setLastImport(std::move(added));
    // Once for the whole import. A failure has been told by then, and the
    // entries stay in the list, as after a failed save in the editor; the
    // undo can still take them out.
    return {count, directory.saveBothFiles().ok()};
}
