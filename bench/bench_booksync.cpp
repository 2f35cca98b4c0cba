// An address book's sync, the program's own share without the network: the
// plan (each card read, its numbers through the import's rules, the
// duplicates against the directory) and its apply (the list changed, both
// directory files and the ledger written), for a first sync of 5,000
// contacts with two numbers each into a directory of 1,000 entries, a sync
// in which nothing changed, and one of ten changed cards.

#include "books/BookLedger.h"
#include "books/BookSync.h"
#include "dialing/ModuleDialingRules.h"
#include "directory/DirectoryStore.h"
#include "FakePlatform.h"
#include "ProcessorTime.h"
#include "StartedForm.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// The name of the book in the ledger: plan() is given what the ledger holds under it, and apply()
// is told the same name. Nothing here connects to the address.
const QString Book = QStringLiteral("https://dav.example.org/books/user/contacts/");
const DialingRules US{QStringLiteral("US"), QString()};

// Takes a copy, so the caller's figures keep their order. It needs at least one value. With an odd
// count this is the true middle: of five rounds, index 2, the third smallest.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// What one sync gave: its two times, and the counts that apply() reports.
struct Figures
{
    double planMs = 0;
    double applyMs = 0;
    SyncCount count;
};

// The book as its server lists it, every card with its text.
struct Cards
{
    // Fills both lists in step, so that index i means the same contact in each. The fixed seed
    // gives the same names on each run, which keeps figures of separate runs comparable.
    explicit Cards(int contacts)
    {
        std::mt19937 random(11);
        std::uniform_int_distribution<int> letter('a', 'z');
        auto word = [&] {
            // A capital lies 32 below its small letter in ASCII: 'a' is 97, 'A' is 65.
            QByteArray w(1, char(letter(random) - 32));
            for (int j = 0; j < 7; ++j)
                w += char(letter(random));
            return w;
        };
        for (int i = 0; i < contacts; ++i) {
            const QByteArray given = word();
            const QByteArray family = word();
            // Kept because a changed card is built later from the same name, with only a number
            // different.
            names << family + ";" + given;
            cards.append({QStringLiteral("/books/user/contacts/%1.vcf").arg(i), "\"1\"",
                          vcard(family + ";" + given, i, 0)});
        }
    }
    // A higher version moves only the first number. Contact 500 has CELL 1500 and HOME 1000 + 3500
    // = 4500; in version 1 its CELL becomes 1501 and the rest stays. The remainder keeps the last
    // part at four digits, 1000 to 9999, and 7 shares no factor with 9000, so neither number
    // repeats within 9,000 contacts of one version.
    static QByteArray vcard(const QByteArray& name, int i, int version)
    {
        return "BEGIN:VCARD\r\nVERSION:3.0\r\nN:" + name + ";;;\r\nTEL;TYPE=CELL:+1 212 555 " +
               QByteArray::number(1000 + (i + version) % 9000) + "\r\nTEL;TYPE=HOME:+1 646 555 " +
               QByteArray::number(1000 + (i * 7) % 9000) + "\r\nEMAIL:x" + QByteArray::number(i) +
               "@example.com\r\nEND:VCARD\r\n";
    }
    QList<BookCard> cards;
    QList<QByteArray> names;
};

// One sync, planned from what the store and ledger hold now and then applied to both. Each call
// therefore starts from what the call before it left, and the order of calls decides what is
// measured.
Figures run(DirectoryStore& store, BookLedger& ledger, const QString& ledgerPath,
            const BookChanges& changes, const DialingRulesEngine& rules)
{
    Figures figures;
    QElapsedTimer clock;
    clock.start();
    const SyncPlan plan = BookSync::plan(store.list().lines(), ledger.book(Book), changes, rules,
                                         US, BookSync::roomLeft(store));
    figures.planMs = double(clock.nsecsElapsed()) / 1e6;
    // Started anew, so the plan's time is not counted again in the apply.
    clock.restart();
    const Result<SyncCount, SyncFailure> applied =
        BookSync::apply(store, ledger, Book, plan, ledgerPath);
    figures.applyMs = double(clock.nsecsElapsed()) / 1e6;
    // A sync that failed has no counts, and the syncs after it would start from the wrong state,
    // so the run ends here.
    if (!applied) {
        std::printf("apply failed: %s\n", qPrintable(applied.error().message));
        std::exit(1);
    }
    figures.count = applied.value();
    return figures;
}

// Needs at least one round, for the worst figure and for front(). The three medians are taken
// separately, so the plan's and the apply's need not add up to the total's. The counts shown are
// those of the first round.
void print(const char* what, const std::vector<Figures>& rounds)
{
    std::vector<double> plans;
    std::vector<double> applies;
    std::vector<double> totals;
    for (const Figures& f : rounds) {
        plans.push_back(f.planMs);
        applies.push_back(f.applyMs);
        totals.push_back(f.planMs + f.applyMs);
    }
    std::printf("%s: median %.1f ms (plan %.1f ms, apply %.1f ms; worst %.1f ms of %zu): %s\n",
                what, median(totals), median(plans), median(applies),
                *std::max_element(totals.begin(), totals.end()), rounds.size(),
                qPrintable(BookSync::summary(rounds.front().count)));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    constexpr int Contacts = 5000;
    constexpr int Rounds = 5;
    const Cards book(Contacts);
    QByteArray directory;
    std::mt19937 random(5);
    std::uniform_int_distribution<int> letter('a', 'z');
    // Ten-letter names with the numbers 5550000 to 5550999, drawn from a generator of their own,
    // so the number of contacts does not alter the directory.
    for (int i = 0; i < 1000; ++i) {
        QByteArray name(1, char(letter(random) - 32));
        for (int j = 0; j < 9; ++j)
            name += char(letter(random));
        directory += entryLine(name.constData(), QByteArray::number(5550000 + i).constData());
    }
    // The numbers are made dialable through the module, as the program does;
    // loaded once before the figures.
    const ModuleDialingRules rules;
    // The result is thrown away: the call is made so that the module's loading falls here and not
    // in the first plan.
    QElapsedTimer clock;
    clock.start();
    (void)rules.toDialable(US, QStringLiteral("+1 212 555 0100"));
    std::printf("loading the dialing rules module: %.0f ms (once a run, not in the figures)\n",
                double(clock.nsecsElapsed()) / 1e6);

    BookChanges first;
    first.complete = true;
    first.changed = book.cards;
    first.syncToken = "http://sabre.io/ns/sync/1";
    // No cards and the same token as the first sync, so there is nothing to apply.
    BookChanges nothing;
    nothing.syncToken = "http://sabre.io/ns/sync/1";
    // Every card listed again as it was: a token the server gave up.
    BookChanges relisted = first;
    BookChanges ten;
    ten.syncToken = "http://sabre.io/ns/sync/2";
    // Spread evenly over the book: contacts 0, 500, 1000 and so on to 4500. Each keeps its href
    // but has a new etag and text, so it stands for a known card that changed, not for a new one.
    for (int i = 0; i < 10; ++i) {
        const int at = i * (Contacts / 10);
        ten.changed.append(
            {book.cards.at(at).href, "\"2\"", Cards::vcard(book.names.at(at), at, 1)});
    }

    std::vector<Figures> firsts;
    std::vector<Figures> nothings;
    std::vector<Figures> relists;
    std::vector<Figures> tens;
    qint64 ledgerBytes = 0;
    // Taken after the module is loaded and the cards are built. It still covers each round's own
    // preparation and the reading of its ledger.
    const double cpuBefore = cpuSeconds();
    for (int round = 0; round < Rounds; ++round) {
        // A new folder, store and ledger for each round, so that every round begins with a real
        // first sync.
        QTemporaryDir dir;
        FakePlatform fake;
        DirectoryStore store(fake.platform().dialogs, QStringLiteral("Tarnivel Pro97"),
                             dir.filePath(QStringLiteral("TARNIVEL.DIR")),
                             dir.filePath(QStringLiteral("TARNIVEL.DI$")));
        QFile file(store.directoryPath());
        if (!file.open(QIODevice::WriteOnly) || file.write(directory) != directory.size())
            return 1;
        // Closing writes out what QFile still buffers; load() must find the whole file.
        file.close();
        if (!store.load())
            return 1;
        const QString ledgerPath = BookLedger::pathBeside(store.directoryPath());
        BookLedger ledger;
        // The order matters. The first sync fills the ledger that the others compare with, and the
        // ten changes come last: relisting after them would bring back those cards' earlier text.
        firsts.push_back(run(store, ledger, ledgerPath, first, rules));
        ledgerBytes = QFileInfo(ledgerPath).size();
        nothings.push_back(run(store, ledger, ledgerPath, nothing, rules));
        relists.push_back(run(store, ledger, ledgerPath, relisted, rules));
        tens.push_back(run(store, ledger, ledgerPath, ten, rules));
        // Loading the ledger as the next start does.
        clock.restart();
        // An empty ledger, so that what it holds afterwards comes from the file alone.
        BookLedger next;
        if (!next.load(ledgerPath))
            return 1;
        if (round == 0)
            std::printf("reading the ledger of %d cards (%lld bytes): %.1f ms\n", Contacts,
                        static_cast<long long>(ledgerBytes), double(clock.nsecsElapsed()) / 1e6);
    }
    std::printf("a book of %d contacts with two numbers each, into a directory of 1,000 entries:\n",
                Contacts);
    print("first sync, both directory files and the ledger written", firsts);
    print("a sync in which nothing changed", nothings);
    print("every card listed again as it was (a token given up)", relists);
    print("a sync of ten changed cards", tens);
    std::printf("processor time, all rounds: %.2f s\n", cpuSeconds() - cpuBefore);
    return 0;
}
