/*
 * Steps through the list by first letter, keeping its place between calls in the TypeAhead fields:
 * the place is first checked against the list and the key, then moved forward to a match.
 */
#include "LetterSearch.h"

#include "directory/DirectoryList.h"

void LetterSearch::find(DirectoryList& list, int key)
{
    const int n = list.count();
    // Only each entry's first character counts: decoding whole entries would
    // cost a full list's worth of text for every key.
    auto letterOf = [](const QString& text) {
        return text.isEmpty() ? QChar() : text.at(0).toUpper();
    };
    auto letterAt = [&list](int position) {
        return list.firstCharacter(position).toUpper();
    };
    if (list.selectedIndex() == -1)
        list.setSelectedIndex(0);
    if (TypeAheadPosition > n - 1)
        TypeAheadPosition = 0;
    const QChar last = letterOf(TypeAheadEntry);
    // With A, B, B, C and the key B pressed three times, positions 1 and 2 are selected; then
    // position 3 holds C, so the search restarts and selects 1 again.
    if (letterAt(TypeAheadPosition) != last)
        TypeAheadPosition = 0;
    if (key != TypeAheadKey && letterAt(TypeAheadPosition) == last)
        TypeAheadPosition = 0;
    for (; TypeAheadPosition <= n - 1; ++TypeAheadPosition) {
        if (letterAt(TypeAheadPosition).unicode() == key) {
            list.setSelectedIndex(TypeAheadPosition);
            break;
        }
    }
    const int selected = list.selectedIndex();
    TypeAheadEntry = selected < 0 ? QString() : list.at(selected).toUpper();
    TypeAheadKey = key;
    ++TypeAheadPosition;
}
