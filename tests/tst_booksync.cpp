/*
 * Checks how a remote address book's changes become a plan, and how applying that plan alters the
 * user's directory file, its mirror and the ledger that records which entries the book brought.
 * The helpers build vCards, listings and expected directory lines, and Folder joins a real store
 * and ledger in a temporary directory. A test usually applies a first sync of three fixed
 * contacts, then plans a second set of changes, applies it, and compares both the directory and
 * the record. The recurring rule is that an entry belongs to the book just as long as the record
 * holds its exact line; everything else in the directory is the user's.
 */
#include "books/BookLedger.h"
#include "books/BookSync.h"
#include "dialing/LinkedDialingRules.h"
#include "directory/DirectoryEntry.h"
#include "directory/DirectoryStore.h"
#include "FakePlatform.h"
#include "import/ContactImport.h"
#include "import/VCardReader.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <sys/stat.h>

// Lets these two types be stored in the columns of Qt Test's data tables and read back by QFETCH.
// The macro has to stand at global scope, which is why it comes before the anonymous namespace.
Q_DECLARE_METATYPE(BookChanges)
Q_DECLARE_METATYPE(SyncCount)

namespace {

// Shared by all tests and constant, so one test cannot influence how another one's numbers are
// judged.
const LinkedDialingRules engine;
const DialingRules US{QStringLiteral("US"), QString()};
const QString Book = QStringLiteral("https://dav.example.org/books/jane/contacts/");

// An entry as the editor builds it.
QString line(const QString& name, const QString& number)
{
    // The name is padded before the number is joined to it, so the result equals a stored
    // directory line character for character. Most comparisons below rely on that exact match.
    return DirectoryEntry::BuildEntry(DirectoryEntry::PadEntryName(name), number);
}

// A vCard 3.0 of a full name and numbers, each "TYPE:number".
QByteArray vcard(const QByteArray& name, const QList<QByteArray>& numbers)
{
    // Lines end in CRLF because the vCard format asks for it.
    QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + name + "\r\n";
    for (const QByteArray& number : numbers) {
        // Splits at the first colon: "CELL:+1 212 555 0142" gives colon 4, so the type is the 4
        // characters before it and the number starts at 5. A number passed in needs that colon;
        // without one, indexOf gives -1 and the whole text would land in both places.
        const qsizetype colon = number.indexOf(':');
        card += "TEL;TYPE=" + number.left(colon) + ":" + number.mid(colon + 1) + "\r\n";
    }
    return card + "END:VCARD\r\n";
}

// The braces fill BookCard in its field order: href, ETag, then the vCard bytes. The href is
// converted into a QString of its own, so a caller may pass a pointer into a temporary.
BookCard card(const char* href, const char* etag, const QByteArray& vcard)
{
    return {QString::fromLatin1(href), etag, vcard};
}

// The book as a first sync lists it: three contacts, one with a fax.
const BookCard Jane = card("/c/jane.vcf", "j1",
                           vcard("Jane Smith", {"CELL:+1 212 555 0142", "HOME:+1 212 555 0100"}));
// One number only, so its line carries the bare name. Jane and Patrick each have two numbers and
// their names gain a kind.
const BookCard Bakery =
    card("/c/bakery.vcf", "b1", vcard("Corner Bakery", {"WORK:+1 212 555 0123"}));
// The fax is refused by the sync, yet it still counts as a second number: the home line is named
// "Patrick O'Brien (Home)", not plain "Patrick O'Brien".
const BookCard Patrick =
    card("/c/patrick.vcf", "p1",
         vcard("Patrick O'Brien", {"HOME:+1 617 555 0111", "FAX:+1 617 555 0112"}));

// The expected form of Jane's first number: "+1 212 555 0142" on the card is written "1 (212)
// 555-0142" in the directory under the US rules, and the name takes the kind in parentheses.
const QString JaneCell =
    line(QStringLiteral("Jane Smith (Cell)"), QStringLiteral("1 (212) 555-0142"));
const QString JaneHome =
    line(QStringLiteral("Jane Smith (Home)"), QStringLiteral("1 (212) 555-0100"));
// The entry most tests change, edit or delete. With a single number it shows the effect of one
// change without a second line moving along with it.
const QString BakeryLine =
    line(QStringLiteral("Corner Bakery"), QStringLiteral("1 (212) 555-0123"));
const QString PatrickHome =
    line(QStringLiteral("Patrick O'Brien (Home)"), QStringLiteral("1 (617) 555-0111"));
// The user's own entry, there before any sync.
const QString Ann = line(QStringLiteral("Adams, Ann"), QStringLiteral("555-0101"));

// Builds the answer of a sync after the first. With complete set, a known card found neither in
// cards nor in etags counts as gone; without it, only the hrefs in removed do. The token differs
// from the one firstListing() sets, so a test can tell whether the newer one was kept.
BookChanges listing(const QList<BookCard>& cards, bool complete, const QStringList& removed = {},
                    const QHash<QString, QByteArray>& etags = {})
{
    BookChanges changes;
    changes.complete = complete;
    changes.changed = cards;
    changes.removed = removed;
    changes.syncToken = "http://sabre.io/ns/sync/2";
    changes.etags = etags;
    return changes;
}

// A first sync has no earlier state to build on, so it is a complete listing. Its token ends in 1
// where listing() gives 2, which keeps the two syncs apart in the record.
BookChanges firstListing()
{
    BookChanges changes = listing({Jane, Bakery, Patrick}, true);
    changes.syncToken = "http://sabre.io/ns/sync/1";
    return changes;
}

// The ETags of every card the record knows, as a listing of the whole book
// without tokens gives them.
QHash<QString, QByteArray> etagsOf(const BookLedger::Book& book)
{
    // Passed to listing() with complete set, these say that every recorded card still exists as it
    // was, so the plan should remove nothing and change nothing.
    QHash<QString, QByteArray> etags;
    for (auto card = book.cards.cbegin(); card != book.cards.cend(); ++card)
        etags.insert(card.key(), card->etag);
    return etags;
}

// Takes its list by value, so sorting leaves the caller's list alone. Used where the content
// matters and the order does not; both sides of a comparison go through it.
QStringList sorted(QStringList lines)
{
    lines.sort();
    return lines;
}

// Squeezes the padding between name and number to single spaces, so the tables can spell a change
// as "Corner Bakery 1 (212) 555-0123 -> Corner Bakery 1 (212) 555-0124".
QStringList pairs(const QList<SyncPlan::Change>& changed)
{
    QStringList text;
    for (const SyncPlan::Change& change : changed)
        text << change.before.simplified() + QStringLiteral(" -> ") + change.after.simplified();
    return text;
}

// Flattens each refusal to "name|number|reason", so that a mismatch prints as readable text and a
// test can search the list for one whole entry.
QStringList reasons(const QList<SyncPlan::Refusal>& refused)
{
    QStringList text;
    for (const SyncPlan::Refusal& refusal : refused)
        text << refusal.name + u'|' + refusal.number + u'|' + refusal.reason;
    return text;
}

// Every line the book's record holds.
QStringList recorded(const BookLedger::Book& book)
{
    // Collected card by card and then sorted, since the directory keeps its lines in another order
    // than the record keeps its cards.
    QStringList lines;
    for (const BookLedger::Card& card : book.cards) {
        for (const BookLedger::Entry& entry : card.entries)
            lines << entry.line;
    }
    return sorted(lines);
}

// A directory of the user's in a folder of its own, the books' ledger beside it.
struct Folder
{
    // Writes the starting lines straight to disk and loads them through the store, so the store
    // begins with a file it has read itself. Only the directory file is written here: there is no
    // mirror and no ledger until something saves them, and some tests depend on that.
    explicit Folder(const QStringList& lines = {Ann})
        : store(fake.platform().dialogs, QStringLiteral("Tarnivel Pro97"),
                dir.filePath(QStringLiteral("TARNIVEL.DIR")),
                dir.filePath(QStringLiteral("TARNIVEL.DI$"))),
          ledgerPath(BookLedger::pathBeside(store.directoryPath()))
    {
        // Latin-1 with CRLF line ends, the same form the tests later look for in the saved file.
        QByteArray bytes;
        for (const QString& l : lines)
            bytes += l.toLatin1() + "\r\n";
        writeBytes(store.directoryPath(), bytes);
        // Kept in a field because a constructor cannot return a failure; a test that depends on
        // the load checks it.
        loaded = store.load().ok();
    }

    // Reads the store's list in memory, not the file. A test that cares about the bytes on disk
    // reads them itself.
    QStringList lines() const { return sorted(store.list().lines()); }
    // Takes the current directory and the current record, so calling it again after an apply or an
    // edit gives a plan for the new state. Nothing is changed by planning, as the const says; the
    // rules can be replaced to plan as if for another home region.
    SyncPlan plan(const BookChanges& changes, const DialingRules& rules = US) const
    {
        return BookSync::plan(store.list().lines(), ledger.book(Book), changes, engine, rules,
                              BookSync::roomLeft(store));
    }
    // Changes the store and the ledger together and saves the ledger beside the directory file.
    // The plan is a separate argument so that a test can alter things between planning and
    // applying.
    Result<SyncCount, SyncFailure> apply(const SyncPlan& plan)
    {
        return BookSync::apply(store, ledger, Book, plan, ledgerPath);
    }
    // Plans and applies; false, with the reason told, when the apply failed.
    bool sync(const BookChanges& changes)
    {
        // Planned and applied in one expression, with nothing able to happen in between. Tests of
        // what does happen in between call plan() and apply() themselves.
        const Result<SyncCount, SyncFailure> applied = apply(plan(changes));
        if (!applied)
            qWarning().noquote() << applied.error().message;
        return applied.ok();
    }
    // The user's hand in the directory editor: line becomes edited, or
    // leaves when edited is empty; a line typed anew where line is empty.
    void edit(const QString& line, const QString& edited)
    {
        DirectoryList& list = store.list();
        // An empty line means nothing is to be taken out, so the call only inserts.
        if (!line.isEmpty()) {
            for (int position = 0; position < list.count(); ++position) {
                // Stops after the first match. The directory may hold two identical lines, the
                // book's and the user's, and one edit by hand touches one of them; stopping also
                // avoids going on with positions that the removal has shifted.
                if (list.at(position) == line) {
                    list.removeAt(position);
                    break;
                }
            }
        }
        if (!edited.isEmpty())
            list.insert(edited);
        // Saved through the store itself, so a later apply sees the program's own write and not a
        // file changed by another program.
        const bool saved = store.saveBothFiles().ok();
        Q_ASSERT(saved);
    }

    // The order of these fields matters, because members are built in the order they are declared:
    // the store's constructor needs dir for its paths and fake for its dialogs, and ledgerPath is
    // worked out from the store.
    QTemporaryDir dir;
    FakePlatform fake;
    DirectoryStore store;
    const QString ledgerPath;
    BookLedger ledger;
    bool loaded = false;
};

} // namespace

// Qt Test runs each slot as a test. A slot whose name ends in _data fills a table first, and the
// slot of the same name without it then runs once per row. The tests with rows build their Folder,
// or whatever else they change, inside the slot, so no row sees what an earlier one left behind.
class TestBookSync : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aFirstSyncBringsWhatTheImportChecks();
    void cardsComeInAsTheImportMakesThem_data();
    void cardsComeInAsTheImportMakesThem();
    void laterSyncsFollowTheBook_data();
    void laterSyncsFollowTheBook();
    void entriesTheUserTouchedAreTheUsers_data();
    void entriesTheUserTouchedAreTheUsers();
    void theUsersOwnEntriesAreNeverTakenOrDoubled_data();
    void theUsersOwnEntriesAreNeverTakenOrDoubled();
    void manyRemovalsAreReviewed_data();
    void manyRemovalsAreReviewed();
    void whatIsAddedStaysWithinTheRoom_data();
    void whatIsAddedStaysWithinTheRoom();
    void aLedgerThatCannotBeReadTakesNothingOfTheUsers_data();
    void aLedgerThatCannotBeReadTakesNothingOfTheUsers();
    void theLedgerKeepsWhatItIsGiven();
    void applyWritesNothingOverAFileItMayNotWrite_data();
    void applyWritesNothingOverAFileItMayNotWrite();
    void aWriteThatFailsLeavesNothingToDouble_data();
    void aWriteThatFailsLeavesNothingToDouble();
    void applyLooksAtEachLineAgain_data();
    void applyLooksAtEachLineAgain();
    void removingABookTakesOnlyWhatItBrought();
    void theSummarySaysWhatWasDone_data();
    void theSummarySaysWhatWasDone();
};

void TestBookSync::aFirstSyncBringsWhatTheImportChecks()
{
    Folder f;
    QVERIFY(f.loaded);
    const SyncPlan plan = f.plan(firstListing());
    // Five numbers are listed and four are expected: the fax is the fifth and appears under
    // refused instead.
    QCOMPARE(sorted(plan.added), sorted({JaneCell, JaneHome, BakeryLine, PatrickHome}));
    QVERIFY(plan.changed.isEmpty());
    QVERIFY(plan.removed.isEmpty());
    QCOMPARE(reasons(plan.refused),
             QStringList{"Patrick O'Brien (Fax)|1 (617) 555-0112|A fax number."});
    // The second argument says whether this is a first sync, read here from the ledger not knowing
    // the book yet. It has to be asked before the apply, which puts the book into the ledger.
    QVERIFY(BookSync::needsReview(plan, !f.ledger.contains(Book)));

    const Result<SyncCount, SyncFailure> applied = f.apply(plan);
    QVERIFY(applied);
    // The five counts are added, changed, removed, numbers not brought in, and entries kept as
    // edited. Here 4 lines came in and 1 fax did not.
    QCOMPARE(applied.value(), (SyncCount{4, 0, 0, 1, 0}));
    QCOMPARE(f.lines(), sorted({Ann, JaneCell, JaneHome, BakeryLine, PatrickHome}));
    // Both files written, the directory file in its own format.
    QCOMPARE(readBytes(f.store.mirrorPath()), readBytes(f.store.directoryPath()));
    // Looks for the raw bytes, padding and CRLF included, since comparing with the mirror alone
    // would also pass if both files were wrong in the same way.
    QVERIFY(
        readBytes(f.store.directoryPath()).contains(QByteArray(BakeryLine.toLatin1() + "\r\n")));
    // The record, beside the directory file, read back as it was kept.
    QCOMPARE(QFileInfo(f.ledgerPath).dir(), QFileInfo(f.store.directoryPath()).dir());
    // A second ledger, loaded from disk, shows that the record was saved and not just updated in
    // memory.
    BookLedger read;
    QVERIFY(read.load(f.ledgerPath));
    QCOMPARE(read.book(Book), f.ledger.book(Book));
    QCOMPARE(recorded(read.book(Book)), sorted({JaneCell, JaneHome, BakeryLine, PatrickHome}));
    // All three cards are recorded under their hrefs, not only their entries. The ETag and lines
    // kept for each are what a later listing is compared with.
    QCOMPARE(read.book(Book).cards.keys(),
             (QStringList{"/c/bakery.vcf", "/c/jane.vcf", "/c/patrick.vcf"}));
    QCOMPARE(read.book(Book).syncToken, firstListing().syncToken);
    // Nothing moved: nothing changes, and nothing needs a look.
    const SyncPlan again = f.plan(listing({}, false));
    // An incomplete listing without cards or removals says that nothing moved. Had it been marked
    // complete, the same empty lists would mean that every card is gone.
    QCOMPARE(BookSync::countOf(again), SyncCount{});
    QVERIFY(!BookSync::needsReview(again, false));
}

// A card's numbers come in as the import window would check them from a
// file of the same card, against the same directory: hostile text as the
// import makes it, and refused and doubted numbers listed with the import's
// reasons.
void TestBookSync::cardsComeInAsTheImportMakesThem_data()
{
    // The table holds no expected results. The import is asked for them in the test itself, so a
    // change to the import's rules needs no change here as long as the sync follows.
    QTest::addColumn<QByteArray>("card");

    QTest::newRow("control characters") << vcard(
        "Jane\x1B[2J\x07 Smith\tTab", {"CELL:+1 212\x07 555 0142", "HOME:+1 212 555 0100"});
    // The literal is cut after the escape because a hex escape takes in every hex digit that
    // follows, and the "ec" of the next word would be read as part of it. The bytes are UTF-8 for
    // a right-to-left override and for the mark that ends it.
    QTest::newRow("bidi overrides") << vcard("\xE2\x80\xAE"
                                             "ecnalaB"
                                             "\xE2\x80\xAC Bank",
                                             {"WORK:+1 212 555 0160"});
    QTest::newRow("markup") << vcard("<b>Jane</b> <img src=x onerror=alert(1)>",
                                     {"CELL:+1 212 555 0142"});
    QTest::newRow("a 10,000-character name")
        << vcard(QByteArray(10000, 'n'), {"CELL:+1 212 555 0142", "WORK:+1 212 555 0199"});
    // As many numbers as a contact may hold, each different: the last four digits run from 1000
    // upwards, so none is dropped as a repeat of another.
    QList<QByteArray> hundred;
    for (int i = 0; i < Contact::MaxPhones; ++i)
        hundred << "CELL:+1 212 555 " + QByteArray::number(1000 + i);
    QTest::newRow("100 numbers") << vcard("Many Numbers", hundred);
    // Written out by hand because vcard() only makes TYPE parameters. Here the label is a property
    // of its own, tied to the number by the shared "item1" prefix.
    QTest::newRow("a label of 10,000 characters") << QByteArray(
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Labelled\r\nitem1.TEL:+1 212 555 0142\r\n"
        "item1.X-ABLABEL:" +
        QByteArray(10000, 'l') + "\r\nTEL;TYPE=HOME:+1 212 555 0100\r\nEND:VCARD\r\n");
    QTest::newRow("refused and doubted numbers")
        << vcard("Odd Numbers", {"WORK:+1-555-555-5555", "HOME:030 1234567", "CELL:friend",
                                 "FAX:+1 212 555 0143", "OTHER:+1 212 555 0101"});
    // One number stands in the directory just as the card gives it, and the other as "212 555
    // 0100", so both an exact match and one across two ways of writing are tried.
    QTest::newRow("numbers the directory already has")
        << vcard("Adams, Ann", {"HOME:555-0101", "WORK:+1 212 555 0100"});
}

void TestBookSync::cardsComeInAsTheImportMakesThem()
{
    QFETCH(QByteArray, card);
    // The second entry is there for the last row of the table, where the card gives the same
    // number with its country code.
    Folder f({Ann, line(QStringLiteral("Adams, Ann (Work)"), QStringLiteral("212 555 0100"))});
    // Planned before anything is applied, so the sync and the import below judge the card against
    // the same directory.
    const SyncPlan plan = f.plan(listing({{QStringLiteral("/c/x.vcf"), "x1", card}}, true));

    Result<QList<Contact>> contacts = VCardReader::read(card);
    QVERIFY(contacts);
    ContactSource source;
    source.contacts = contacts.value();
    // The import reads the same store, rules and home region as the plan. It is only asked for its
    // rows and never run, so the directory stays as it was for the apply further down.
    const ContactImport import(f.store, f.fake.platform().dialogs, QStringLiteral("Tarnivel Pro97"),
                               source, engine, US);
    QStringList checked;
    QList<SyncPlan::Refusal> unchecked;
    // A row the import would tick by itself must be added by the sync. Any other row must be
    // refused, with the row's note as the reason.
    for (const ContactImport::Row& row : import.rows()) {
        if (row.checked)
            checked << row.entry;
        else
            unchecked.append({row.name, row.number, row.note});
    }
    // Guards the next two comparisons, which would pass on empty lists if the card had given no
    // rows at all.
    QVERIFY(!import.rows().isEmpty());
    // Not sorted: the sync must also keep the order in which the import lists its rows.
    QCOMPARE(plan.added, checked);
    QCOMPARE(reasons(plan.refused), reasons(unchecked));

    // What it brought is kept, and read back, whatever the card held.
    QVERIFY(f.apply(plan));
    QCOMPARE(f.lines(), sorted(QStringList(checked) << Ann
                                                    << line(QStringLiteral("Adams, Ann (Work)"),
                                                            QStringLiteral("212 555 0100"))));
    BookLedger read;
    const Result<void> loaded = read.load(f.ledgerPath);
    QVERIFY2(loaded, qPrintable(loaded ? QString() : loaded.error().message));
    QCOMPARE(read.book(Book), f.ledger.book(Book));
    QCOMPARE(recorded(read.book(Book)), sorted(checked));
}

// After a first sync of Jane, the bakery and Patrick: what each kind of
// change does to the directory, the user's own entry left alone.
void TestBookSync::laterSyncsFollowTheBook_data()
{
    QTest::addColumn<BookChanges>("changes");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("changed");
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QString>("homeRegion"); // of the second sync; the first is in the US

    const auto bakery = [](const char* etag, const QByteArray& name,
                           const QList<QByteArray>& tels) {
        // The href stays the same in each use, so the card counts as the known one changed and not
        // as a new one.
        return card("/c/bakery.vcf", etag, vcard(name, tels));
    };
    const QString bakeryOld = BakeryLine.simplified();
    QTest::newRow("a changed number")
        << listing({bakery("b2", "Corner Bakery", {"WORK:+1 212 555 0124"})}, false)
        << QStringList() << QStringList{bakeryOld + " -> Corner Bakery 1 (212) 555-0124"}
        << QStringList() << "US";
    QTest::newRow("a changed name")
        << listing({bakery("b2", "Corner Bakery & Cafe", {"WORK:+1 212 555 0123"})}, false)
        << QStringList() << QStringList{bakeryOld + " -> Corner Bakery & Cafe 1 (212) 555-0123"}
        << QStringList() << "US";
    // One card change gives both an addition and a change. With two numbers the plain name no
    // longer tells them apart, so the existing line becomes "Corner Bakery (Work)" while the new
    // number comes in as "(Cell)".
    QTest::newRow("a second number: the first one's name gains its kind")
        << listing(
               {bakery("b2", "Corner Bakery", {"WORK:+1 212 555 0123", "CELL:+1 212 555 0125"})},
               false)
        << QStringList{line("Corner Bakery (Cell)", "1 (212) 555-0125")}
        << QStringList{bakeryOld + " -> Corner Bakery (Work) 1 (212) 555-0123"} << QStringList()
        << "US";
    // The reverse of the row above: with one number left, the kind is dropped and "Jane Smith
    // (Cell)" becomes "Jane Smith", while the home line is removed.
    QTest::newRow("a number taken out")
        << listing({card("/c/jane.vcf", "j2", vcard("Jane Smith", {"CELL:+1 212 555 0142"}))},
                   false)
        << QStringList() << QStringList{JaneCell.simplified() + " -> Jane Smith 1 (212) 555-0142"}
        << QStringList{JaneHome} << "US";
    QTest::newRow("a card removed") << listing({}, false, {"/c/jane.vcf"}) << QStringList()
                                    << QStringList() << QStringList{JaneCell, JaneHome} << "US";
    QTest::newRow("a card added")
        << listing({card("/c/lee.vcf", "l1", vcard("Lee Chen", {"WORK:+1 212 555 0150"}))}, false)
        << QStringList{line("Lee Chen", "1 (212) 555-0150")} << QStringList() << QStringList()
        << "US";
    // The card gives the bakery's number without the country code. It is matched as the same
    // number, so nothing is added although the written forms differ.
    QTest::newRow("a card added that gives a number of the directory")
        << listing({card("/c/again.vcf", "a1", vcard("Corner Bakery", {"WORK:212-555-0123"}))},
                   false)
        << QStringList() << QStringList() << QStringList() << "US";
    // No card is named as removed. Jane's is missing from the ETags of a complete listing, and
    // that alone takes both her entries out.
    QTest::newRow("a whole listing without a card")
        << listing({}, true, {}, {{"/c/bakery.vcf", "b1"}, {"/c/patrick.vcf", "p1"}})
        << QStringList() << QStringList() << QStringList{JaneCell, JaneHome} << "US";
    QTest::newRow("a whole listing of every card as it was")
        << listing({Jane, Bakery, Patrick}, true) << QStringList() << QStringList() << QStringList()
        << "US";
    // A token the server no longer takes lists every card again: what the
    // cards brought stays as it is, though the rules would write it otherwise now.
    QTest::newRow("a whole listing of every card as it was, under other dialing rules")
        << listing({Jane, Bakery, Patrick}, true) << QStringList() << QStringList() << QStringList()
        << "GB";
    // The ETag has moved from b1 to b2, so the card counts as changed, yet its line comes out the
    // same and the directory needs no write for it.
    QTest::newRow("a card changed elsewhere than in its numbers")
        << listing({bakery("b2", "Corner Bakery", {"WORK:+1 212 555 0123"})}, false)
        << QStringList() << QStringList() << QStringList() << "US";
    // Jane's card loses the home number while a new card brings it under the name "Jane Smith
    // (Home)", which makes the very same line. The entry therefore stays where it is and passes
    // from one card to the other, neither removed nor added.
    QTest::newRow("a number moved from one card to another")
        << listing(
               {card("/c/jane.vcf", "j2", vcard("Jane Smith", {"CELL:+1 212 555 0142"})),
                card("/c/jane2.vcf", "k1", vcard("Jane Smith (Home)", {"HOME:+1 212 555 0100"}))},
               false)
        << QStringList() << QStringList{JaneCell.simplified() + " -> Jane Smith 1 (212) 555-0142"}
        << QStringList() << "US";
    // Bakery's card is present in the listing, so it is not gone, but its text cannot be read.
    // Reading it as a card without numbers would delete the entry because of one bad answer.
    QTest::newRow("a card that is no vCard keeps its entries")
        << listing({card("/c/bakery.vcf", "b2", "<html>Gateway timeout</html>")}, true, {},
                   {{"/c/jane.vcf", "j1"}, {"/c/patrick.vcf", "p1"}})
        << QStringList() << QStringList() << QStringList() << "US";
}

void TestBookSync::laterSyncsFollowTheBook()
{
    QFETCH(BookChanges, changes);
    QFETCH(QStringList, added);
    QFETCH(QStringList, changed);
    QFETCH(QStringList, removed);
    QFETCH(QString, homeRegion);
    // Applies to the second sync alone; f.sync() below plans with the US rules.
    const DialingRules rules{homeRegion, QString()};
    Folder f;
    QVERIFY(f.sync(firstListing()));
    const QStringList before = f.lines();

    const SyncPlan plan = f.plan(changes, rules);
    QCOMPARE(plan.added, added);
    QCOMPARE(pairs(plan.changed), changed);
    QCOMPARE(sorted(plan.removed), sorted(removed));
    // None of these rows removes more than two entries, which stays within what is allowed without
    // a review.
    QVERIFY(!BookSync::needsReview(plan, false));
    QVERIFY(f.apply(plan));

    // The expected directory is worked out from the lines before the sync instead of being read
    // from the result. Changes are taken from the plan, whose lines still have the padding that
    // the table's short texts lack.
    QStringList expected = before;
    for (const QString& gone : removed)
        expected.removeOne(gone);
    for (const SyncPlan::Change& change : plan.changed) {
        expected.removeOne(change.before);
        expected << change.after;
    }
    expected << added;
    QCOMPARE(f.lines(), sorted(expected));
    // The record holds exactly the book's entries: all but the user's own.
    QStringList books = f.lines();
    // What is left must match the record exactly: a line missing there would never be updated
    // again, and one too many would let the book take an entry of the user's.
    books.removeOne(Ann);
    QCOMPARE(recorded(f.ledger.book(Book)), books);
    // The token is kept even when no entry changed, so that the next sync starts from this listing
    // and not from the one before.
    QCOMPARE(f.ledger.book(Book).syncToken, changes.syncToken);
    // The same again changes nothing.
    const SyncCount again = BookSync::countOf(f.plan(changes, rules));
    // The numbers not brought in are left out of the sum, because a card refused for a number
    // already in the directory may be refused again each time.
    QCOMPARE(again.added + again.changed + again.removed, 0);
}

// An entry of the bakery's that the user changed or deleted by hand is the
// user's from then on: never touched, never brought again as it was.
void TestBookSync::entriesTheUserTouchedAreTheUsers_data()
{
    QTest::addColumn<QString>("usersLine"); // what the user made of the bakery's entry
    QTest::addColumn<BookChanges>("changes");
    QTest::addColumn<QStringList>("lines"); // the directory afterwards

    const QString edited = line(QStringLiteral("Corner Bakery (shop)"), QStringLiteral("555-0123"));
    const QString newNumber =
        line(QStringLiteral("Corner Bakery"), QStringLiteral("1 (212) 555-0124"));
    // The three changes share one card. A new number has to come in even though the user touched
    // the old entry, whereas the same number under a new ETag must not bring back what the user
    // changed or deleted.
    const BookChanges otherNumber = listing(
        {card("/c/bakery.vcf", "b2", vcard("Corner Bakery", {"WORK:+1 212 555 0124"}))}, false);
    const BookChanges sameNumber = listing(
        {card("/c/bakery.vcf", "b2", vcard("Corner Bakery", {"WORK:+1 212 555 0123"}))}, false);
    const BookChanges gone = listing({}, false, {"/c/bakery.vcf"});
    const QStringList others{Ann, JaneCell, JaneHome, PatrickHome};

    // Both lines stay: the user's "Corner Bakery (shop)" is no longer the book's to replace, so
    // the new number arrives as an entry beside it.
    QTest::newRow("edited, then the card's number changes")
        << edited << otherNumber << (QStringList(others) << edited << newNumber);
    QTest::newRow("edited, then the card is removed")
        << edited << gone << (QStringList(others) << edited);
    QTest::newRow("edited, then the card changes elsewhere")
        << edited << sameNumber << (QStringList(others) << edited);
    // The card comes again with its old ETag and number. The record still knows what the card
    // brought, which tells a deleted entry from one that was never there.
    QTest::newRow("deleted, then a whole listing of every card as it was")
        << QString() << listing({Jane, Bakery, Patrick}, true) << others;
    QTest::newRow("deleted, then the card changes elsewhere") << QString() << sameNumber << others;
    QTest::newRow("deleted, then the card is removed") << QString() << gone << others;
    QTest::newRow("deleted, then the card's number changes: a new entry")
        << QString() << otherNumber << (QStringList(others) << newNumber);
}

void TestBookSync::entriesTheUserTouchedAreTheUsers()
{
    QFETCH(QString, usersLine);
    QFETCH(BookChanges, changes);
    QFETCH(QStringList, lines);
    Folder f;
    QVERIFY(f.sync(firstListing()));
    // An empty usersLine deletes the entry; otherwise it replaces it. Either way the record still
    // names the old line, which is no longer in the directory.
    f.edit(BakeryLine, usersLine);

    QVERIFY(f.sync(changes));
    QCOMPARE(f.lines(), sorted(lines));
    QStringList books = f.lines();
    books.removeOne(Ann);
    // Once edited, the line counts as the user's and must be absent from the record. In the rows
    // where the entry was deleted, usersLine is empty and this takes nothing out.
    books.removeOne(usersLine);
    QCOMPARE(recorded(f.ledger.book(Book)), books);
    // Nor does a later sync of the book as it is now bring the old entry back.
    QVERIFY(f.sync(listing({}, true, {}, etagsOf(f.ledger.book(Book)))));
    QCOMPARE(f.lines(), sorted(lines));
}

void TestBookSync::theUsersOwnEntriesAreNeverTakenOrDoubled_data()
{
    QTest::addColumn<QStringList>("directory"); // the user's, before the first sync
    QTest::addColumn<QStringList>("typed");     // the user's, typed after it
    QTest::addColumn<QString>("reason");        // why the bakery's number is not brought
    QTest::addColumn<int>("copies");            // of the bakery's line, after the sync

    const QString bakeryWrittenOtherwise =
        line(QStringLiteral("Corner Bakery"), QStringLiteral("212-555-0123"));
    // The identical line is already there, so the book's is refused and the directory keeps one
    // copy. That copy is the user's, and removing the card later must not take it.
    QTest::newRow("the same line before the sync")
        << QStringList{Ann, BakeryLine} << QStringList() << "Already in the directory." << 1;
    // No copy is expected because the count looks for the book's way of writing the line; the
    // user's "212-555-0123" stands in its place.
    QTest::newRow("the same number written otherwise")
        << QStringList{Ann, bakeryWrittenOtherwise} << QStringList()
        << "The same name and number are in the directory." << 0;
    // Here the book brought its line first and the user then typed the same one, so two equal
    // lines stand in the directory and only one of them belongs to the book.
    QTest::newRow("the same line typed after the sync")
        << QStringList{Ann} << QStringList{BakeryLine} << QString() << 2;
}

void TestBookSync::theUsersOwnEntriesAreNeverTakenOrDoubled()
{
    QFETCH(QStringList, directory);
    QFETCH(QStringList, typed);
    QFETCH(QString, reason);
    QFETCH(int, copies);
    Folder f(directory);
    const SyncPlan plan = f.plan(firstListing());
    const QStringList refused = reasons(plan.refused);
    if (reason.isEmpty()) {
        QVERIFY(plan.added.contains(BakeryLine));
    } else {
        QVERIFY(!plan.added.contains(BakeryLine));
        // Prints all refusals when the expected one is missing, since a failed contains() would
        // not show what was there instead.
        QVERIFY2(refused.contains("Corner Bakery|1 (212) 555-0123|" + reason),
                 qPrintable(refused.join(u'\n')));
    }
    QVERIFY(f.apply(plan));
    for (const QString& own : typed)
        f.edit({}, own);
    QCOMPARE(f.lines().count(BakeryLine), copies);

    // The book, then the card, goes: the user's own stay, each once.
    QVERIFY(f.sync(listing({}, false, {"/c/bakery.vcf"})));
    // Where two equal lines stood, exactly one must go with the card. Where the user's line was
    // there first, the book had brought nothing and none may go.
    QCOMPARE(sorted(f.lines()),
             sorted(QStringList(directory) << typed << JaneCell << JaneHome << PatrickHome));
}

void TestBookSync::manyRemovalsAreReviewed_data()
{
    QTest::addColumn<int>("removing");
    QTest::addColumn<bool>("review");

    QTest::newRow("none") << 0 << false;
    // The limit itself still passes and one above it does not. Using the constant keeps the rows
    // right if the limit is changed, as long as it stays below the ten cards the test makes.
    QTest::newRow("as many as the review allows") << BookSync::ReviewRemovals << false;
    QTest::newRow("one more") << BookSync::ReviewRemovals + 1 << true;
}

void TestBookSync::manyRemovalsAreReviewed()
{
    QFETCH(int, removing);
    QFETCH(bool, review);
    Folder f;
    // Ten contacts with one number each, from 555 0110 to 555 0119, so that removing one card
    // removes exactly one entry and the number of hrefs equals the number of removals.
    QList<BookCard> cards;
    for (int i = 0; i < 10; ++i)
        cards << card(QByteArray("/c/" + QByteArray::number(i)).constData(), "1",
                      vcard("Person " + QByteArray::number(i),
                            {"CELL:+1 212 555 01" + QByteArray::number(10 + i)}));
    const SyncPlan first = f.plan(listing(cards, true));
    QCOMPARE(first.added.size(), 10);
    // A first sync is always shown, whatever it does.
    QVERIFY(BookSync::needsReview(first, true));
    QVERIFY(f.apply(first));

    QStringList hrefs;
    for (int i = 0; i < removing; ++i)
        hrefs << cards.at(i).href;
    const SyncPlan plan = f.plan(listing({}, false, hrefs));
    QCOMPARE(plan.removed.size(), removing);
    // The book is known by now, so the number of removals alone decides here.
    QCOMPARE(BookSync::needsReview(plan, false), review);
}

void TestBookSync::whatIsAddedStaysWithinTheRoom_data()
{
    QTest::addColumn<int>("room");
    QTest::addColumn<QStringList>("removedHrefs");
    QTest::addColumn<int>("added");

    // Three new entries meet room for two, so two are added and the third is refused as not
    // fitting.
    QTest::newRow("room for two of three") << 2 << QStringList() << 2;
    QTest::newRow("no room") << 0 << QStringList() << 0;
    // The room is 0, but the bakery's single line leaves in the same plan, which frees one place:
    // 0 + 1 = 1 entry may come in.
    QTest::newRow("a card removed in the same sync makes room")
        << 0 << QStringList{"/c/bakery.vcf"} << 1;
}

void TestBookSync::whatIsAddedStaysWithinTheRoom()
{
    QFETCH(int, room);
    QFETCH(QStringList, removedHrefs);
    QFETCH(int, added);
    Folder f;
    QVERIFY(f.sync(firstListing()));
    const BookChanges changes =
        listing({card("/c/a.vcf", "1", vcard("Alpha", {"CELL:+1 212 555 0161"})),
                 card("/c/b.vcf", "1", vcard("Beta", {"CELL:+1 212 555 0162"})),
                 card("/c/c.vcf", "1", vcard("Gamma", {"CELL:+1 212 555 0163"}))},
                false, removedHrefs);
    // Calls the planner directly instead of through Folder, so that the room can be set to a small
    // number without filling a directory to its limit.
    const SyncPlan plan =
        BookSync::plan(f.store.list().lines(), f.ledger.book(Book), changes, engine, US, room);
    QCOMPARE(plan.added.size(), added);
    const QStringList full = reasons(plan.refused).filter(u"The directory is full");
    // Each entry that is not added must be named with its reason, so that none is dropped
    // silently: with room for two, 3 - 2 = 1 refusal.
    QCOMPARE(full.size(), 3 - added);
    // What did not fit is not kept as brought: a later sync with room brings it.
    QVERIFY(f.apply(plan));
    // "555-016" matches the three new numbers, 0161 to 0163, and none from the first sync. An
    // entry that did not fit must not be in the record, or it would look like one the user had
    // deleted and stay away.
    QCOMPARE(recorded(f.ledger.book(Book)).filter(u"555-016").size(), added);
}

// A ledger that cannot be read leaves every entry to the user: the next sync
// is a first one, reviewed, and judged by number against the directory, so
// that it neither removes nor doubles an entry.
void TestBookSync::aLedgerThatCannotBeReadTakesNothingOfTheUsers_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("kind"); // "", "folder", "pipe", "huge"

    // The %1 is filled with the entries of one row. Everything around it is the same well-formed
    // ledger, so each damaged row differs from a good one in a single point.
    const QByteArray card = R"("/c/bakery.vcf": {"etag": "b1", "entries": [%1]})";
    // Replaces in a copy, because replace() changes the array it is called on and the template is
    // used again for the next row.
    const auto ledgerWith = [&card](const QByteArray& entries) -> QByteArray {
        return R"({"layout": 1, "books": {")" + Book.toUtf8() +
               R"(": {"syncToken": "t", "cards": {)" + QByteArray(card).replace("%1", entries) +
               "}}}}";
    };
    const QByteArray bakery = R"({"line": ")" + BakeryLine.toLatin1() + R"(", "kind": "work"})";
    // The length is given because the bytes include zeros; without it the array would end at the
    // first of them.
    QTest::newRow("not JSON") << QByteArray("\x89PNG\r\n\x1A\n\0\0\0", 11) << QString();
    // The opening takes 25 bytes and the book's address 44, so the cut at 60 falls inside the
    // address and leaves an unfinished string.
    QTest::newRow("cut off") << ledgerWith(bakery).left(60) << QString();
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("a list, not an object") << QByteArray("[1, 2, 3]") << QString();
    // Well-formed in all but the layout number. It has to be refused whole, since entries of an
    // unknown layout could be misread as the book's.
    QTest::newRow("a later layout")
        << QByteArray(ledgerWith(bakery)).replace(R"("layout": 1)", R"("layout": 7)") << QString();
    QTest::newRow("entries that are no list")
        << ledgerWith(bakery).replace(QByteArray("[" + bakery + "]"), "\"all\"") << QString();
    // In a raw string the \r\n stays an escape for the JSON reader, so the file is valid JSON and
    // the line break appears only once the text is decoded. Such a line could not be one line of
    // the directory.
    QTest::newRow("a line with a line break")
        << ledgerWith(R"({"line": "Corner Bakery\r\nEvil                         1", "kind": ""})")
        << QString();
    QTest::newRow("a line without a number")
        << ledgerWith(R"({"line": "Corner Bakery", "kind": "work"})") << QString();
    // The ledger keeps an ETag's bytes as characters up to 255. This one is above that and could
    // not be turned back into a byte.
    QTest::newRow("an ETag of characters no byte holds")
        << QByteArray(ledgerWith(bakery)).replace(R"("etag": "b1")", R"("etag": "\u263a")")
        << QString();
    QTest::newRow("nested ten thousand deep")
        << QByteArray(10000, '[') + QByteArray(10000, ']') << QString();
    // The contents stay empty here because the test makes the oversized file itself, as it does
    // the folder and the pipe below.
    QTest::newRow("larger than the cap") << QByteArray() << "huge";
    QTest::newRow("a folder in its place") << QByteArray() << "folder";
    QTest::newRow("a pipe in its place") << QByteArray() << "pipe";
}

void TestBookSync::aLedgerThatCannotBeReadTakesNothingOfTheUsers()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, kind);
    Folder f;
    QVERIFY(f.sync(firstListing()));
    // The good ledger goes first, because neither mkdir nor mkfifo can make something under a name
    // already in use.
    QVERIFY(QFile::remove(f.ledgerPath));
    if (kind == u"folder") {
        QVERIFY(QDir().mkdir(f.ledgerPath));
    } else if (kind == u"pipe") {
        // Nothing ever writes to this pipe, so a plain blocking open or read would wait for good.
        // The load has to turn it down without waiting.
        QCOMPARE(::mkfifo(QFile::encodeName(f.ledgerPath).constData(), 0600), 0);
    } else if (kind == u"huge") {
        QFile huge(f.ledgerPath);
        QVERIFY(huge.open(QIODevice::WriteOnly));
        // One byte over the cap, set by resizing instead of writing, so no large buffer is needed.
        QVERIFY(huge.resize(BookLedger::MaxBytes + 1));
    } else {
        QVERIFY(writeBytes(f.ledgerPath, contents));
    }

    BookLedger ledger;
    const Result<void> loaded = ledger.load(f.ledgerPath);
    QVERIFY(!loaded);
    // The message has to name the file, as the user could not tell otherwise which one is meant.
    QVERIFY(loaded.error().message.contains(f.ledgerPath));
    QVERIFY(ledger.urls().isEmpty());
    // The entries of the first sync are still in the directory, but with this empty ledger nothing
    // says any longer that the book brought them, just as after a start with a damaged file.
    f.ledger = ledger;

    // The bakery's number changed, Jane is gone: a whole listing, as a first
    // sync gets one.
    const QString bakeryNew =
        line(QStringLiteral("Corner Bakery"), QStringLiteral("1 (212) 555-0124"));
    // With the old record this would change the bakery's line and remove both of Jane's. Without
    // it neither may happen: the new number is added beside the old line, and Patrick's is found
    // to be there already.
    const SyncPlan plan = f.plan(listing(
        {card("/c/bakery.vcf", "b2", vcard("Corner Bakery", {"WORK:+1 212 555 0124"})), Patrick},
        true));
    QVERIFY(BookSync::needsReview(plan, !f.ledger.contains(Book)));
    QCOMPARE(plan.added, QStringList{bakeryNew});
    QVERIFY(plan.changed.isEmpty());
    QVERIFY(plan.removed.isEmpty());
    QVERIFY(reasons(plan.refused)
                .contains(u"Patrick O'Brien (Home)|1 (617) 555-0111|Already in "
                          "the directory."));
    // Taken before the apply, so the last comparison shows that the new line is the only
    // difference.
    const QStringList before = f.lines();
    if (kind == u"folder")
        QVERIFY(QDir().rmdir(f.ledgerPath));
    else
        QVERIFY(QFile::remove(f.ledgerPath));
    // The obstacle had to be cleared first, as this apply saves a new ledger at the same path.
    QVERIFY(f.apply(plan));
    QCOMPARE(f.lines(), sorted(QStringList(before) << bakeryNew));
    // A new record, from then on.
    BookLedger read;
    QVERIFY(read.load(f.ledgerPath));
    // Only the line brought just now. Patrick's entry was found and not brought, so it stays the
    // user's and a later removal of the card leaves it alone.
    QCOMPARE(recorded(read.book(Book)), QStringList{bakeryNew});
}

void TestBookSync::theLedgerKeepsWhatItIsGiven()
{
    QTemporaryDir dir;
    const QString path = BookLedger::pathBeside(dir.filePath(QStringLiteral("TARNIVEL.DIR")));
    QCOMPARE(path, dir.filePath(QStringLiteral("address-books.json")));
    // Tokens and ETags are bytes chosen by the server, while the ledger file is text. All 256
    // values, zero included, must survive the way there and back.
    QByteArray everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte += char(b);
    BookLedger ledger;
    BookLedger::Book book;
    book.syncToken = "http://sabre.io/ns/sync/" + everyByte;
    // The href has a letter outside ASCII, a space and a percent escape. It must come back
    // unchanged, since a decoded or encoded form would no longer match the one the server lists.
    book.cards.insert(QStringLiteral("/c/ä b%20.vcf"),
                      {everyByte, {{BakeryLine, QStringLiteral("work")}}, {JaneCell}});
    // A card that brought no entries is kept as well, with the quotation marks of its ETag, so
    // that it is still known when the next listing names it.
    book.cards.insert(QStringLiteral("/c/empty.vcf"), {"\"e\"", {}, {}});
    ledger.setBook(Book, book);
    // A book without cards still counts as known, which is different from a book the ledger does
    // not have.
    ledger.setBook(QStringLiteral("https://other.example.org/b/"), {});
    QVERIFY(ledger.save(path));
    // Nothing else may be left beside the ledger once saved, such as a temporary file.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"address-books.json"});

    BookLedger read;
    QVERIFY(read.load(path));
    QCOMPARE(read.urls(), (QStringList{Book, "https://other.example.org/b/"}));
    QCOMPARE(read.book(Book), book);
    read.forget(Book);
    QVERIFY(!read.contains(Book));
    QVERIFY(read.contains(QStringLiteral("https://other.example.org/b/")));
    // A missing file is an empty ledger, not a failure.
    QVERIFY(read.load(dir.filePath(QStringLiteral("none.json"))));
    // The same object still held a book a moment ago, so this also shows that a load replaces what
    // was there before and does not add to it.
    QVERIFY(read.urls().isEmpty());
}

void TestBookSync::applyWritesNothingOverAFileItMayNotWrite_data()
{
    QTest::addColumn<bool>("unreadable"); // else another program changes the file
    QTest::addColumn<int>("kind");

    // The two rows must fail with different kinds, so that a caller can tell a file that changed
    // in the meantime from one that may not be written at all.
    QTest::newRow("changed by another program") << false << int(SyncFailure::Kind::ChangedOnDisk);
    QTest::newRow("unreadable at start-up") << true << int(SyncFailure::Kind::NotWritable);
}

void TestBookSync::applyWritesNothingOverAFileItMayNotWrite()
{
    QFETCH(bool, unreadable);
    QFETCH(int, kind);
    Folder f;
    QVERIFY(f.loaded);
    if (unreadable) {
        // A folder in the place of the file cannot be read as one, so the second load fails and
        // the store knows that it holds nothing it may write back.
        QVERIFY(QFile::remove(f.store.directoryPath()));
        QVERIFY(QDir().mkdir(f.store.directoryPath()));
        QVERIFY(!f.store.load());
    }
    const SyncPlan plan = f.plan(firstListing());
    QVERIFY(!plan.added.isEmpty());
    // The other program's file differs from the one loaded, so that the apply can notice the
    // change and the test can see whether it was overwritten.
    const QByteArray theirs =
        line(QStringLiteral("Other, Program"), QStringLiteral("1")).toLatin1() + "\r\n" +
        Ann.toLatin1() + "\r\n";
    if (!unreadable)
        QVERIFY(writeBytes(f.store.directoryPath(), theirs));
    // Taken after the plan and before the apply: a refused apply must leave the list in memory as
    // it was too, or the next save would write the entries after all.
    const QStringList inMemory = f.lines();

    const Result<SyncCount, SyncFailure> applied = f.apply(plan);
    QVERIFY(!applied);
    QCOMPARE(int(applied.error().kind), kind);
    QVERIFY(applied.error().message.contains(f.store.directoryPath()));
    QCOMPARE(f.lines(), inMemory);
    if (!unreadable)
        QCOMPARE(readBytes(f.store.directoryPath()), theirs);
    // readBytes() gives this text for a file that is not there. The folder starts without a
    // mirror, so finding none shows that the apply stopped before its first write.
    QCOMPARE(readBytes(f.store.mirrorPath()), QByteArray("<missing>"));
    // The record must not claim entries that never reached the directory; a later sync would take
    // them for deleted by the user and not bring them.
    QVERIFY(!f.ledger.contains(Book));
    QVERIFY(!QFileInfo::exists(f.ledgerPath));
}

// Where the directory is written and the ledger is not, the entries brought
// are the user's: the next run's sync neither takes nor doubles them.
void TestBookSync::aWriteThatFailsLeavesNothingToDouble_data()
{
    QTest::addColumn<bool>("mirror"); // the mirror cannot be written, else the ledger
    QTest::addColumn<int>("kind");

    QTest::newRow("the ledger cannot be written")
        << false << int(SyncFailure::Kind::LedgerNotSaved);
    QTest::newRow("the mirror cannot be written")
        << true << int(SyncFailure::Kind::DirectoryNotSaved);
}

void TestBookSync::aWriteThatFailsLeavesNothingToDouble()
{
    QFETCH(bool, mirror);
    QFETCH(int, kind);
    Folder f;
    // A folder under the target's name makes the write of that one file fail while the others can
    // still be written.
    QVERIFY(QDir().mkdir(mirror ? f.store.mirrorPath() : f.ledgerPath));
    const Result<SyncCount, SyncFailure> applied = f.apply(f.plan(firstListing()));
    QVERIFY(!applied);
    QCOMPARE(int(applied.error().kind), kind);
    // In both rows the directory file already has the new lines when the later write fails. That
    // is the state the next run has to cope with.
    QVERIFY(
        readBytes(f.store.directoryPath()).contains(QByteArray(BakeryLine.toLatin1() + "\r\n")));

    // The next run.
    DirectoryStore store(f.fake.platform().dialogs, QStringLiteral("Tarnivel Pro97"),
                         f.store.directoryPath(), f.store.mirrorPath());
    QVERIFY(store.load());
    BookLedger ledger;
    // With the mirror blocked no ledger was written, and a missing one loads as empty. With the
    // ledger blocked the folder still stands at its path, so the load fails. In both cases the
    // book is unknown.
    QVERIFY(ledger.load(f.ledgerPath).ok() == mirror);
    QVERIFY(!ledger.contains(Book));
    const SyncPlan plan = BookSync::plan(store.list().lines(), ledger.book(Book), firstListing(),
                                         engine, US, BookSync::roomLeft(store));
    // The entries are already in the directory from the failed run, so each is matched there and
    // refused instead of being added twice.
    QVERIFY(plan.added.isEmpty());
    QVERIFY(plan.changed.isEmpty());
    QVERIFY(plan.removed.isEmpty());
    QVERIFY(BookSync::needsReview(plan, true));
}

// Between the plan and its apply the user changes the directory: what the
// plan would do to a line no longer as planned is not done. The plan: the
// bakery's number changes, Jane is removed, Lee is added.
void TestBookSync::applyLooksAtEachLineAgain_data()
{
    QTest::addColumn<QString>("line"); // the user's change: this line ...
    QTest::addColumn<QString>(
        "edited"); // ... becomes this (empty: deleted; typed where line is empty)
    QTest::addColumn<SyncCount>("count");
    QTest::addColumn<QStringList>("lines");   // the directory afterwards
    QTest::addColumn<QStringList>("brought"); // the book's record afterwards

    const QString bakeryNew =
        line(QStringLiteral("Corner Bakery"), QStringLiteral("1 (212) 555-0124"));
    const QString bakeryEdited =
        line(QStringLiteral("Corner Bakery (old)"), QStringLiteral("555-0123"));
    const QString lee = line(QStringLiteral("Lee Chen"), QStringLiteral("1 (212) 555-0150"));
    // The base case: Lee is 1 added, the bakery 1 changed and Jane's two lines are 2 removed. Each
    // later row departs from it only in what the user's edit touches.
    QTest::newRow("nothing") << QString() << QString() << SyncCount{1, 1, 2, 0, 0}
                             << QStringList{Ann, bakeryNew, PatrickHome, lee}
                             << QStringList{bakeryNew, PatrickHome, lee};
    // The planned change finds no line to work on, so it is counted as kept and the new number is
    // not brought. The record lets go of the bakery's entry, which is now the user's.
    QTest::newRow("the entry to change was edited")
        << BakeryLine << bakeryEdited << SyncCount{1, 0, 2, 0, 1}
        << QStringList{Ann, bakeryEdited, PatrickHome, lee} << QStringList{PatrickHome, lee};
    QTest::newRow("the entry to change was deleted")
        << BakeryLine << QString() << SyncCount{1, 0, 2, 0, 1} << QStringList{Ann, PatrickHome, lee}
        << QStringList{PatrickHome, lee};
    // The book's old line still goes and counts as changed, but the line it would become is
    // already there. It is not doubled, and as the user typed it, it stays out of the record.
    QTest::newRow("the changed entry was typed")
        << QString() << bakeryNew << SyncCount{1, 1, 2, 0, 0}
        << QStringList{Ann, bakeryNew, PatrickHome, lee} << QStringList{PatrickHome, lee};
    // One of Jane's two lines is already gone, so 1 is removed and 1 counted as kept; the
    // directory ends up the same as in the base case.
    QTest::newRow("an entry to remove was deleted")
        << JaneHome << QString() << SyncCount{1, 1, 1, 0, 1}
        << QStringList{Ann, bakeryNew, PatrickHome, lee}
        << QStringList{bakeryNew, PatrickHome, lee};
    // Lee's line is there before the apply gets to it, so it moves from added to not brought in,
    // and the record does not claim it.
    QTest::newRow("the entry to add was typed")
        << QString() << lee << SyncCount{0, 1, 2, 1, 0}
        << QStringList{Ann, bakeryNew, PatrickHome, lee} << QStringList{bakeryNew, PatrickHome};
    // The plan has nothing to do with Patrick's entry, so the counts stay those of the base case.
    // Its line is still dropped from both the directory and the record.
    QTest::newRow("an entry kept was deleted")
        << PatrickHome << QString() << SyncCount{1, 1, 2, 0, 0} << QStringList{Ann, bakeryNew, lee}
        << QStringList{bakeryNew, lee};
}

void TestBookSync::applyLooksAtEachLineAgain()
{
    QFETCH(QString, line);
    QFETCH(QString, edited);
    QFETCH(SyncCount, count);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, brought);
    Folder f;
    QVERIFY(f.sync(firstListing()));
    const SyncPlan plan = f.plan(
        listing({card("/c/bakery.vcf", "b2", vcard("Corner Bakery", {"WORK:+1 212 555 0124"})),
                 card("/c/lee.vcf", "l1", vcard("Lee Chen", {"WORK:+1 212 555 0150"}))},
                false, {"/c/jane.vcf"}));
    // The same plan for every row, which makes any difference in the counts after the apply the
    // work of the user's edit alone.
    QCOMPARE(BookSync::countOf(plan), (SyncCount{1, 1, 2, 0, 0}));
    // Through the program's own saves: the apply is not refused for them.
    if (!line.isEmpty() || !edited.isEmpty())
        f.edit(line, edited);

    const Result<SyncCount, SyncFailure> applied = f.apply(plan);
    QVERIFY(applied);
    QCOMPARE(applied.value(), count);
    QCOMPARE(f.lines(), sorted(lines));
    QCOMPARE(recorded(f.ledger.book(Book)), sorted(brought));
    BookLedger read;
    QVERIFY(read.load(f.ledgerPath));
    QCOMPARE(read.book(Book), f.ledger.book(Book));
}

void TestBookSync::removingABookTakesOnlyWhatItBrought()
{
    Folder f;
    QVERIFY(f.sync(firstListing()));
    const QString edited =
        line(QStringLiteral("Corner Bakery"), QStringLiteral("1 (212) 555-0199"));
    f.edit(BakeryLine, edited);
    // Now two equal lines stand in the directory, and removing the book may take just one of them.
    f.edit({}, JaneCell); // a copy of the user's own
    // Put into the ledger in memory only. That it is found in the file afterwards shows that
    // removing one book saves the others with it.
    f.ledger.setBook(QStringLiteral("https://other.example.org/b/"), {});

    const Result<SyncCount, SyncFailure> removed =
        BookSync::removeBook(f.store, f.ledger, Book, f.ledgerPath);
    QVERIFY(removed);
    // Four entries were brought. Jane's two and Patrick's one are still as they were and go, 3 in
    // all; the bakery's was edited, so it stays and is the 1 counted as kept.
    QCOMPARE(removed.value().removed, 3);
    QCOMPARE(removed.value().keptAsEdited, 1);
    QCOMPARE(f.lines(), sorted({Ann, edited, JaneCell}));
    QCOMPARE(readBytes(f.store.mirrorPath()), readBytes(f.store.directoryPath()));
    QVERIFY(!f.ledger.contains(Book));
    BookLedger read;
    QVERIFY(read.load(f.ledgerPath));
    // The ledger file is still written with the remaining book in it, not deleted along with the
    // one removed.
    QCOMPARE(read.urls(), QStringList{"https://other.example.org/b/"});
    // A book the ledger does not know removes nothing.
    QVERIFY(BookSync::removeBook(f.store, f.ledger, Book, f.ledgerPath));
    QCOMPARE(f.lines(), sorted({Ann, edited, JaneCell}));
}

void TestBookSync::theSummarySaysWhatWasDone_data()
{
    QTest::addColumn<SyncCount>("count");
    QTest::addColumn<QString>("text");

    // The three main counts stand or fall together: all zero gives "Nothing changed", and
    // otherwise all three are shown, zeros included.
    QTest::newRow("nothing") << SyncCount{} << "Nothing changed";
    QTest::newRow("each kind") << SyncCount{12, 3, 1, 0, 0} << "12 added, 3 changed, 1 removed";
    QTest::newRow("only removals") << SyncCount{0, 0, 2, 0, 0} << "0 added, 0 changed, 2 removed";
    // The part on numbers left out appears only when there are some, and it says "number" for one
    // and "numbers" for more.
    QTest::newRow("one left out") << SyncCount{1, 0, 0, 1, 0}
                                  << "1 added, 0 changed, 0 removed, 1 number not brought in";
    QTest::newRow("left out, nothing else")
        << SyncCount{0, 0, 0, 2, 0} << "Nothing changed, 2 numbers not brought in";
    // The zero before the last count leaves no trace in the text: the part on numbers not brought
    // in is skipped and the kept entries follow directly.
    QTest::newRow("kept as edited") << SyncCount{0, 1, 0, 0, 2}
                                    << "0 added, 1 changed, 0 removed, 2 entries kept as you "
                                       "edited them";
}

void TestBookSync::theSummarySaysWhatWasDone()
{
    QFETCH(SyncCount, count);
    QFETCH(QString, text);
    QCOMPARE(BookSync::summary(count), text);
}

// Runs the tests under a core application, without a GUI, so no display is needed. The moc output
// is included after it because the class with Q_OBJECT is declared in a source file and not in a
// header.
QTEST_GUILESS_MAIN(TestBookSync)
#include "tst_booksync.moc"
