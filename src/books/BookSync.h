#pragma once

#include "books/BookLedger.h"
#include "books/BookTypes.h"
#include "dialing/DialingRulesEngine.h"
#include "platform/Result.h"

#include <QList>
#include <QString>
#include <QStringList>

class DirectoryStore;

// What a sync of a book would do to the directory, worked out against the
// directory's lines as they stood: shown to the user for review, then
// applied.
struct SyncPlan
{
    // A card's entry changed in place: the same card and kind of number,
    // another number or name.
    struct Change
    {
        QString before;
        QString after;

        bool operator==(const Change&) const = default;
    };
    // A number of a card that is not brought in, and why: refused by the
    // import's rules, already in the directory, doubted, a fax, no room.
    struct Refusal
    {
        QString name;   // as the entry would hold it, or the card's address
        QString number; // as the card writes it
        QString reason;

        bool operator==(const Refusal&) const = default;
    };

    QStringList added;
    QList<Change> changed;
    QStringList removed;
    QList<Refusal> refused;
    // The book's record once the plan is applied in full.
    BookLedger::Book after;
};

// What was done (or would be): the figures of the report.
struct SyncCount
{
    int added = 0;
    int changed = 0;
    int removed = 0;
    int leftOut = 0; // numbers not brought in
    // Entries the plan would have changed or removed that the user changed
    // or deleted before it was applied.
    int keptAsEdited = 0;

    bool operator==(const SyncCount&) const = default;
};

// Why the changes of a sync could not be written.
struct SyncFailure
{
    enum class Kind
    {
        NotWritable,       // the directory could not be read at start-up (the store has said so)
        ChangedOnDisk,     // another program changed the directory file since it was read
        DirectoryNotSaved, // a directory file could not be written (the store has said so)
        LedgerNotSaved,    // the directory was written, the books' record was not
    };
    Kind kind = Kind::DirectoryNotSaved;
    QString message;
};

// The sync of an address book into the directory, read-only towards the
// server: each card's numbers come in through the import's own rules
// (ImportRows), and the ledger says which entries a book's cards brought, so
// that a sync changes and removes those only. An entry the user changed or
// deleted by hand is the user's from then on: never touched, never brought
// again while the card gives the same.
namespace BookSync {

// A sync that would remove more entries than this is shown for review first.
inline constexpr int ReviewRemovals = 5;

// What changes applies to the directory (directoryLines, every line of it),
// the book's record before being before: each changed card read with the
// vCard reader and its numbers made into rows by the import's rules against
// the directory; only rows the import checks by itself are added, at most
// roomLeft more than are removed, the others listed as refused.
SyncPlan plan(const QStringList& directoryLines, const BookLedger::Book& before,
              const BookChanges& changes, const DialingRulesEngine& engine,
              const DialingRules& rules, int roomLeft);

// The entries the directory can still take.
int roomLeft(const DirectoryStore& directory);

// Whether the user sees the plan before it is applied: the first sync of a
// book, or one that removes more than ReviewRemovals entries.
bool needsReview(const SyncPlan& plan, bool firstSync);

// Applies the plan to the directory and keeps the book's new record in the
// ledger, saved at ledgerPath. Each line is looked at again first: one the
// user changed or deleted since the plan is left alone, and a line to add
// that the user typed meanwhile is not added again. Where the list changes,
// it is refused when the directory files may not be written or another
// program changed the directory file since the program read or wrote it;
// otherwise both files are written once, then the ledger.
Result<SyncCount, SyncFailure> apply(DirectoryStore& directory, BookLedger& ledger,
                                     const QString& bookUrl, const SyncPlan& plan,
                                     const QString& ledgerPath);

// Removes the entries the book brought that are still as it brought them,
// and forgets the book; the entries the user changed stay. The count's
// removed says how many left the directory.
Result<SyncCount, SyncFailure> removeBook(DirectoryStore& directory, BookLedger& ledger,
                                          const QString& bookUrl, const QString& ledgerPath);

// What a plan would do, as a count.
SyncCount countOf(const SyncPlan& plan);
// "12 added, 3 changed, 1 removed", then what was left out or kept as the
// user edited it, where any; "Nothing changed" where nothing did.
QString summary(const SyncCount& count);

} // namespace BookSync
