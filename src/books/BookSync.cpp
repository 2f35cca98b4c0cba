#include "BookSync.h"

#include "directory/DirectoryStore.h"
#include "import/ImportRows.h"
#include "import/VCardReader.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>

namespace {

using Entry = BookLedger::Entry;
using Copies = QHash<QString, int>;

// As much of a kind as the record keeps: enough to tell a card's numbers apart.
constexpr qsizetype MaxKind = 256;

Copies copiesOf(const QStringList& lines)
{
    Copies copies;
    copies.reserve(lines.size());
    for (const QString& line : lines)
        ++copies[line];
    return copies;
}

Copies copiesOf(const DirectoryList& list)
{
    Copies copies;
    copies.reserve(list.count());
    for (int position = 0; position < list.count(); ++position)
        ++copies[list.at(position)];
    return copies;
}

// Takes one copy of line; false when none is left.
bool take(Copies& copies, const QString& line)
{
    const auto found = copies.find(line);
    if (found == copies.end() || *found <= 0)
        return false;
    --*found;
    return true;
}

// Takes the copies out of the list, from the end, so that the positions
// still to look at stay where they are.
void takeOut(DirectoryList& list, Copies out)
{
    for (int position = list.count() - 1; position >= 0 && !out.isEmpty(); --position) {
        const auto found = out.find(list.at(position));
        if (found == out.end())
            continue;
        list.removeAt(position);
        if (--*found == 0)
            out.erase(found);
    }
}

void appendOnce(QStringList& lines, const QString& line)
{
    if (!lines.contains(line))
        lines.append(line);
}

// What a card of the record still has in the directory. A line of it the
// user changed or deleted is the user's from then on: the card does not
// bring it again.
struct Held
{
    QList<Entry> alive;
    QStringList dropped;
};

// A number to be brought in, where the room allows.
struct Candidate
{
    QString href;
    Entry entry;
    QString name;
    QString number;
};

QString cardName(const QString& href)
{
    constexpr qsizetype Shown = 200;
    return href.size() > Shown ? href.left(Shown) + u'…' : href;
}

SyncFailure notWritable(const DirectoryStore& directory)
{
    return {SyncFailure::Kind::NotWritable,
            QStringLiteral("Unable to save %1: it could not be read at start-up.")
                .arg(directory.directoryPath())};
}

SyncFailure changedOnDisk(const DirectoryStore& directory, const QString& what)
{
    return {SyncFailure::Kind::ChangedOnDisk,
            QStringLiteral("%1 was changed by another program since Tarnivel last read or wrote "
                           "it, so %2: writing the list now would lose that change. Start "
                           "Tarnivel again to read the file anew.")
                .arg(directory.directoryPath(), what)};
}

} // namespace

SyncPlan BookSync::plan(const QStringList& directoryLines, const BookLedger::Book& before,
                        const BookChanges& changes, const DialingRulesEngine& engine,
                        const DialingRules& rules, int roomLeft)
{
    SyncPlan plan;

    // Each line of the record claims one copy in the directory.
    Copies unclaimed = copiesOf(directoryLines);
    QMap<QString, Held> held;
    for (auto card = before.cards.cbegin(); card != before.cards.cend(); ++card) {
        Held& h = held[card.key()];
        h.dropped = card->dropped;
        for (const Entry& entry : card->entries) {
            if (take(unclaimed, entry.line))
                h.alive.append(entry);
            else
                appendOnce(h.dropped, entry.line);
        }
    }

    // Which cards moved. A card listed again with the version the record
    // knows (a whole listing after the server gave up the token) has not.
    QSet<QString> listed;
    for (const BookCard& card : changes.changed)
        listed.insert(card.href);
    QMap<QString, const BookCard*> changed;
    for (const BookCard& card : changes.changed) {
        const auto known = before.cards.constFind(card.href);
        if (known != before.cards.cend() && !card.etag.isEmpty() && known->etag == card.etag)
            continue;
        changed.insert(card.href, &card);
    }
    QSet<QString> gone;
    for (const QString& href : changes.removed) {
        if (!listed.contains(href))
            gone.insert(href);
    }
    if (changes.complete) {
        for (auto card = before.cards.cbegin(); card != before.cards.cend(); ++card) {
            if (!listed.contains(card.key()) && !changes.etags.contains(card.key()))
                gone.insert(card.key());
        }
    }

    // The contacts of each changed card. A card that cannot be read keeps
    // what it brought and its old version, so that it is read again.
    QList<Contact> contacts;
    QStringList cardOfContact;
    for (auto it = changed.begin(); it != changed.end();) {
        const BookCard& card = **it;
        QString why;
        if (card.href.isEmpty() || card.href.size() > BookLedger::MaxText ||
            card.etag.size() > BookLedger::MaxText) {
            why = QStringLiteral("The address book gives the card an address or a version "
                                 "longer than Tarnivel keeps.");
        } else if (!VCardReader::looksLikeVCard(card.vcard)) {
            why = QStringLiteral("The card is no vCard.");
        } else if (Result<QList<Contact>> read = VCardReader::read(card.vcard); !read) {
            why = read.error().message;
        } else {
            for (Contact& contact : read.value()) {
                contacts.append(std::move(contact));
                cardOfContact.append(card.href);
            }
        }
        if (why.isEmpty()) {
            ++it;
        } else {
            plan.refused.append({cardName(card.href), QString(), why});
            it = changed.erase(it);
        }
    }

    // The lines that leave unless the cards' new entries give them again:
    // what the changed and the gone cards still have in the directory.
    QMap<QString, QList<Entry>> leaving;
    Copies leavingCopies;
    const auto leave = [&](const QString& href) {
        const QList<Entry> alive = held.value(href).alive;
        if (alive.isEmpty())
            return;
        leaving.insert(href, alive);
        for (const Entry& entry : alive)
            ++leavingCopies[entry.line];
    };
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        leave(it.key());
    for (const QString& href : std::as_const(gone))
        leave(href);
    // Of a leaving line, the copy the card itself had first.
    const auto takeLeaving = [&](const QString& href, const QString& line) {
        if (!take(leavingCopies, line))
            return false;
        const auto holds = [&line](const Entry& e) {
            return e.line == line;
        };
        if (auto own = leaving.find(href); own != leaving.end()) {
            if (auto at = std::find_if(own->begin(), own->end(), holds); at != own->end()) {
                own->erase(at);
                return true;
            }
        }
        for (QList<Entry>& entries : leaving) {
            if (auto at = std::find_if(entries.begin(), entries.end(), holds);
                at != entries.end()) {
                entries.erase(at);
                return true;
            }
        }
        return true;
    };

    // The new entries, judged as the import judges them against the
    // directory without the leaving lines.
    QList<ImportRow> rows;
    if (!contacts.isEmpty()) {
        QStringList existing;
        existing.reserve(directoryLines.size());
        Copies skip = leavingCopies;
        for (const QString& line : directoryLines) {
            if (!take(skip, line))
                existing.append(line);
        }
        rows = ImportRows::build(contacts, existing, engine, rules,
                                 QStringLiteral("Twice in this address book."));
    }
    QMap<QString, BookLedger::Card> renewed;
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        renewed[it.key()].etag = (*it)->etag;
    QList<Candidate> candidates;
    for (const ImportRow& row : rows) {
        const QString& href = cardOfContact.at(row.contact);
        if (row.refused) {
            plan.refused.append({row.name, row.number, row.note});
            continue;
        }
        BookLedger::Card& card = renewed[href];
        const Entry entry{row.entry, row.kind.left(MaxKind)};
        // Already there, and staying as it is.
        if (takeLeaving(href, row.entry)) {
            card.entries.append(entry);
            continue;
        }
        if (const auto h = held.constFind(href);
            h != held.cend() && h->dropped.contains(row.entry)) {
            appendOnce(card.dropped, row.entry);
            plan.refused.append({row.name, row.number,
                                 QStringLiteral("You changed or deleted this entry in the "
                                                "directory.")});
            continue;
        }
        if (!row.checked) {
            plan.refused.append({row.name, row.number, row.note});
            continue;
        }
        candidates.append({href, entry, row.name, row.number});
    }

    // A card's new entry takes the place of an old one of the same kind.
    QList<Candidate> additions;
    for (const Candidate& candidate : std::as_const(candidates)) {
        QList<Entry>& old = leaving[candidate.href];
        const auto same = std::find_if(
            old.begin(), old.end(), [&](const Entry& e) { return e.kind == candidate.entry.kind; });
        if (same == old.end()) {
            additions.append(candidate);
            continue;
        }
        plan.changed.append({same->line, candidate.entry.line});
        renewed[candidate.href].entries.append(candidate.entry);
        old.erase(same);
    }
    for (const QList<Entry>& entries : std::as_const(leaving)) {
        for (const Entry& entry : entries)
            plan.removed.append(entry.line);
    }
    int room = std::max(0, roomLeft) + int(plan.removed.size());
    for (const Candidate& candidate : std::as_const(additions)) {
        if (room <= 0) {
            plan.refused.append(
                {candidate.name, candidate.number,
                 QStringLiteral("The directory is full: it holds %1 entries at most.")
                     .arg(DirectoryList::MaxEntries)});
            continue;
        }
        --room;
        plan.added.append(candidate.entry.line);
        renewed[candidate.href].entries.append(candidate.entry);
    }

    // A token longer than any server gives is not kept: the next sync then
    // lists the whole book.
    if (changes.syncToken.size() <= BookLedger::MaxText)
        plan.after.syncToken = changes.syncToken;
    for (auto card = before.cards.cbegin(); card != before.cards.cend(); ++card) {
        if (gone.contains(card.key()) || changed.contains(card.key()))
            continue;
        const Held h = held.value(card.key());
        plan.after.cards.insert(card.key(), {card->etag, h.alive, h.dropped});
    }
    for (auto card = renewed.cbegin(); card != renewed.cend(); ++card)
        plan.after.cards.insert(card.key(), card.value());
    return plan;
}

int BookSync::roomLeft(const DirectoryStore& directory)
{
    return std::max(0, DirectoryList::MaxEntries - directory.list().count());
}

bool BookSync::needsReview(const SyncPlan& plan, bool firstSync)
{
    return firstSync || plan.removed.size() > ReviewRemovals;
}

Result<SyncCount, SyncFailure> BookSync::apply(DirectoryStore& directory, BookLedger& ledger,
                                               const QString& bookUrl, const SyncPlan& plan,
                                               const QString& ledgerPath)
{
    DirectoryList& list = directory.list();
    // The copies each line has now. The program adds a line only where none
    // like it is in the directory, so every copy it brought is one of the
    // record's and the user had none before: as the import's undo counts
    // them, a copy deleted since is taken to be one of the book's, so that
    // the user's own are never taken.
    Copies present = copiesOf(list);
    SyncCount count;
    count.leftOut = int(plan.refused.size());
    Copies out;
    struct Insert
    {
        QString line;
        bool change;
    };
    QList<Insert> in;
    // Lines of the new record that were not brought after all.
    Copies notBrought;
    for (const QString& line : plan.removed) {
        if (take(present, line)) {
            ++out[line];
            ++count.removed;
        } else {
            ++count.keptAsEdited;
        }
    }
    for (const SyncPlan::Change& change : plan.changed) {
        if (!take(present, change.before)) {
            ++count.keptAsEdited;
            ++notBrought[change.after];
            continue;
        }
        ++out[change.before];
        ++count.changed;
        // Typed by the user meanwhile: the user's, and not brought twice.
        if (present.value(change.after) > 0)
            ++notBrought[change.after];
        else
            in.append({change.after, true});
    }
    for (const QString& line : plan.added) {
        if (present.value(line) > 0) {
            ++notBrought[line];
            ++count.leftOut;
        } else {
            in.append({line, false});
            ++count.added;
        }
    }

    const bool listChanges = !out.isEmpty() || !in.isEmpty();
    if (listChanges) {
        if (!directory.filesWritable())
            return notWritable(directory);
        if (directory.changedOnDisk())
            return changedOnDisk(directory,
                                 QStringLiteral("the address book's changes were not brought in"));
    }
    takeOut(list, out);
    // As the list holds them, for the record.
    QHash<QString, QString> renamed;
    for (const Insert& insert : std::as_const(in)) {
        const int position = list.insert(insert.line);
        if (position < 0) {
            ++notBrought[insert.line];
            if (insert.change) {
                --count.changed;
                ++count.removed;
            } else {
                --count.added;
                ++count.leftOut;
            }
            continue;
        }
        const QString held = list.at(position);
        ++present[held];
        if (held != insert.line)
            renamed.insert(insert.line, held);
    }

    BookLedger::Book record = plan.after;
    for (BookLedger::Card& card : record.cards) {
        QList<Entry> kept;
        for (Entry& entry : card.entries) {
            if (take(notBrought, entry.line))
                continue;
            entry.line = renamed.value(entry.line, entry.line);
            // Deleted by the user since the plan was made.
            if (!take(present, entry.line)) {
                appendOnce(card.dropped, entry.line);
                continue;
            }
            kept.append(entry);
        }
        card.entries = kept;
    }

    const bool recordChanges = !ledger.contains(bookUrl) || ledger.book(bookUrl) != record;
    ledger.setBook(bookUrl, record);
    if (listChanges) {
        if (const Result<void> saved = directory.saveBothFiles(); !saved)
            return SyncFailure{SyncFailure::Kind::DirectoryNotSaved, saved.error().message};
    }
    if (listChanges || recordChanges) {
        if (const Result<void> saved = ledger.save(ledgerPath); !saved)
            return SyncFailure{SyncFailure::Kind::LedgerNotSaved, saved.error().message};
    }
    return count;
}

Result<SyncCount, SyncFailure> BookSync::removeBook(DirectoryStore& directory, BookLedger& ledger,
                                                    const QString& bookUrl,
                                                    const QString& ledgerPath)
{
    if (!ledger.contains(bookUrl))
        return SyncCount{};
    const BookLedger::Book book = ledger.book(bookUrl);
    DirectoryList& list = directory.list();
    Copies present = copiesOf(list);
    Copies out;
    SyncCount count;
    for (const BookLedger::Card& card : book.cards) {
        for (const Entry& entry : card.entries) {
            if (take(present, entry.line)) {
                ++out[entry.line];
                ++count.removed;
            } else {
                ++count.keptAsEdited;
            }
        }
    }
    if (!out.isEmpty()) {
        if (!directory.filesWritable())
            return notWritable(directory);
        if (directory.changedOnDisk())
            return changedOnDisk(directory,
                                 QStringLiteral("the address book's entries were not removed"));
        takeOut(list, out);
    }
    ledger.forget(bookUrl);
    if (!out.isEmpty()) {
        if (const Result<void> saved = directory.saveBothFiles(); !saved)
            return SyncFailure{SyncFailure::Kind::DirectoryNotSaved, saved.error().message};
    }
    if (const Result<void> saved = ledger.save(ledgerPath); !saved)
        return SyncFailure{SyncFailure::Kind::LedgerNotSaved, saved.error().message};
    return count;
}

SyncCount BookSync::countOf(const SyncPlan& plan)
{
    SyncCount count;
    count.added = int(plan.added.size());
    count.changed = int(plan.changed.size());
    count.removed = int(plan.removed.size());
    count.leftOut = int(plan.refused.size());
    return count;
}

QString BookSync::summary(const SyncCount& count)
{
    QString text = count.added == 0 && count.changed == 0 && count.removed == 0
                       ? QStringLiteral("Nothing changed")
                       : QStringLiteral("%1 added, %2 changed, %3 removed")
                             .arg(count.added)
                             .arg(count.changed)
                             .arg(count.removed);
    if (count.leftOut > 0)
        text += count.leftOut == 1
                    ? QStringLiteral(", 1 number not brought in")
                    : QStringLiteral(", %1 numbers not brought in").arg(count.leftOut);
    if (count.keptAsEdited > 0)
        text +=
            count.keptAsEdited == 1
                ? QStringLiteral(", 1 entry kept as you edited it")
                : QStringLiteral(", %1 entries kept as you edited them").arg(count.keptAsEdited);
    return text;
}
