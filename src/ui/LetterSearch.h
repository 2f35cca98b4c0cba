#pragma once

#include <QString>

class DirectoryList;

// The hot caption's letter keys: each selects the next entry that starts with
// the letter, wrapping to the top; the same letter again goes on from there,
// another starts from the top. Only each entry's first character counts.
// Kept for the whole run.
class LetterSearch
{
public:
    // Selects in list the next entry starting with key (an upper-case letter's
    // code); when none does, the selection stays (on the first entry when
    // nothing was selected).
    void find(DirectoryList& list, int key);

    // Where the next search starts, the upper-cased entry selected by the
    // last letter and that letter's key.
    int TypeAheadPosition = 0;
    QString TypeAheadEntry;
    int TypeAheadKey = 0;
};
