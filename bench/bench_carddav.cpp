// An address book's sync over the network, from Debian's Radicale on this
// computer: the first sync of 5,000 contacts, a sync with nothing changed,
// and a sync of ten changed contacts. For each: the time it took from the
// request to the directory written, the round trips, and the processor time
// of each side: the program's own (the client, the answer read, the plan and
// its apply) and the server's (Radicale's process, read from /proc).

#include "books/BookLedger.h"
#include "books/BookSync.h"
#include "books/CardDavClient.h"
#include "dialing/LinkedDialingRules.h"
#include "directory/DirectoryStore.h"
#include "FakePlatform.h"
#include "platform/Logging.h"
#include "ProcessorTime.h"
#include "Radicale.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>
#include <unistd.h>

namespace {

const QString User = QStringLiteral("ann");
const QString Password = QStringLiteral("bench password");
const QString BookPath = QStringLiteral("/ann/contacts/");

int requests = 0;
QtMessageHandler previous = nullptr;

void countRequests(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (qstrcmp(context.category, "tarnivel.books") == 0) {
        ++requests;
        return;
    }
    previous(type, context, text);
}

// The processor time a process has used so far, from /proc.
double processSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // utime and stime are the 14th and 15th fields of the line.
    return double(fields.value(11).toLongLong() + fields.value(12).toLongLong()) /
           double(sysconf(_SC_CLK_TCK));
}

QByteArray cardText(int i, int version)
{
    return QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:c%1\r\nN:Person%1;Given;;;\r\n"
                          "FN:Given Person%1\r\nTEL;TYPE=CELL:+1 212 %2 %3\r\n"
                          "TEL;TYPE=WORK:+1 646 %2 %4\r\nEND:VCARD\r\n")
        .arg(i)
        .arg(200 + i % 700)
        .arg(i % 10000 + version * 17 % 10000, 4, 10, QLatin1Char('0'))
        .arg((i * 7) % 10000, 4, 10, QLatin1Char('0'))
        .toUtf8();
}

struct Run
{
    double wallMs = 0;
    double programMs = 0;
    double serverMs = 0;
    double planApplyMs = 0;
    int roundTrips = 0;
    SyncCount count;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    previous = qInstallMessageHandler(countRequests);
    QLoggingCategory::setFilterRules(QStringLiteral("tarnivel.books.debug=true"));
    const int contacts = argc > 1 ? std::atoi(argv[1]) : 5000;

    QTemporaryDir dir;
    Radicale radicale;
    QString error;
    QDir(dir.path()).mkpath(QStringLiteral("server"));
    if (!radicale.start(dir.filePath(QStringLiteral("server")), User, Password, error)) {
        std::fprintf(stderr, "radicale: %s\n", qPrintable(error));
        return 1;
    }
    if (!radicale.makeAddressBook(BookPath, QStringLiteral("Contacts"))) {
        std::fprintf(stderr, "the address book could not be made\n");
        return 1;
    }
    // The book filled in one request: Radicale takes a collection's cards
    // as one vCard file put on the collection.
    QByteArray all;
    for (int i = 0; i < contacts; ++i)
        all += cardText(i, 0);
    const int filled = radicale.request("PUT", BookPath, all, "text/vcard; charset=utf-8");
    if (filled != 201 && filled != 204) {
        std::fprintf(stderr, "the book could not be filled: %d\n", filled);
        return 1;
    }

    FakePlatform fake;
    DirectoryStore directory(fake.platform().dialogs, QStringLiteral("Tarnivel Pro97"),
                             dir.filePath(QStringLiteral("TARNIVEL.DIR")),
                             dir.filePath(QStringLiteral("TARNIVEL.DI$")));
    BookLedger ledger;
    const QString ledgerPath = BookLedger::pathBeside(directory.directoryPath());
    const LinkedDialingRules rules;
    const DialingRules us{QStringLiteral("US"), QString()};
    QNetworkAccessManager network;
    CardDavClient client(network);
    const QString url = radicale.url(BookPath).toString();

    const auto sync = [&]() {
        Run run;
        const BookLedger::Book before = ledger.book(url);
        QHash<QString, QByteArray> etags;
        for (auto card = before.cards.cbegin(); card != before.cards.cend(); ++card)
            etags.insert(card.key(), card->etag);
        std::optional<DavResult<BookChanges>> answer;
        QEventLoop waiting;
        const QMetaObject::Connection connection = QObject::connect(
            &client, &CardDavClient::synced, &waiting, [&](const DavResult<BookChanges>& got) {
                answer.emplace(got);
                waiting.quit();
            });
        requests = 0;
        const double program = cpuSeconds();
        const double server = processSeconds(radicale.processId());
        QElapsedTimer wall;
        wall.start();
        client.sync(QUrl(url), User, Password, before.syncToken, etags);
        waiting.exec();
        QObject::disconnect(connection);
        const DavResult<BookChanges>& changes = *answer;
        if (!changes) {
            std::fprintf(stderr, "the sync failed: %s\n", qPrintable(changes.error().message));
            std::exit(1);
        }
        QElapsedTimer planning;
        planning.start();
        const SyncPlan plan = BookSync::plan(directory.list().lines(), before, changes.value(),
                                             rules, us, BookSync::roomLeft(directory));
        const auto applied = BookSync::apply(directory, ledger, url, plan, ledgerPath);
        if (!applied) {
            std::fprintf(stderr, "the apply failed: %s\n", qPrintable(applied.error().message));
            std::exit(1);
        }
        run.planApplyMs = double(planning.nsecsElapsed()) / 1e6;
        run.wallMs = double(wall.nsecsElapsed()) / 1e6;
        run.programMs = (cpuSeconds() - program) * 1000;
        run.serverMs = (processSeconds(radicale.processId()) - server) * 1000;
        run.roundTrips = requests;
        run.count = applied.value();
        return run;
    };
    const auto print = [](const char* what, const Run& run) {
        std::printf("%-34s %9.0f ms  %4d round trips  program %7.0f ms (plan and apply %6.0f ms)"
                    "  server %7.0f ms  %s\n",
                    what, run.wallMs, run.roundTrips, run.programMs, run.planApplyMs, run.serverMs,
                    qPrintable(BookSync::summary(run.count)));
    };

    print(qPrintable(QStringLiteral("first sync of %1 contacts").arg(contacts)), sync());
    print("nothing changed", sync());
    // Ten cards changed by another client, each under its own name.
    const QStringList hrefs = ledger.book(url).cards.keys();
    for (int i = 0; i < 10; ++i) {
        const QString href = hrefs.value(i * int(hrefs.size() / 10));
        // Radicale names each card of an upload by its UID, "c17".
        static const QRegularExpression uid(QStringLiteral("c(\\d+)\\.vcf$"));
        const int card = uid.match(href).captured(1).toInt();
        if (!radicale.putCard(href, cardText(card, 1)))
            std::fprintf(stderr, "card %s was not changed\n", qPrintable(href));
    }
    print("ten contacts changed", sync());
    return 0;
}
