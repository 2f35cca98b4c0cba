/*
 * Drives a BookSyncRunner through whole syncs of one address book, with the test playing both the
 * server and the user. A test builds a Rig from settings and directory text, sets the answer the
 * server gives next, then starts a sync with addBook, sync, syncAll or startSchedule. The runner's
 * signals tell what it wants from the user, and givePassword or answerReview carries the sync on.
 * The results are read back from the status, the requests the server got, the kept secrets and the
 * files. Spies and server answers have to be in place before the step that uses them.
 */
#include "BookRig.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString Book = QStringLiteral("https://dav.example.org/ann/friends/");

// Builds one server entry. The id gives both the path and the quoted tag, so ada with version 1
// becomes /ann/friends/ada.vcf and "ada1". Passing version 2 keeps the path and changes the tag,
// which is how a test makes an existing card look edited.
BookCard card(const QString& id, const QString& name, const QStringList& phones,
              const QByteArray& version = "1")
{
    QByteArray text = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + name.toUtf8() + "\r\n";
    // Each number gets its own TEL line, so one card can lead to several directory lines.
    for (const QString& phone : phones)
        text += "TEL;TYPE=CELL:" + phone.toUtf8() + "\r\n";
    text += "END:VCARD\r\n";
    return {QStringLiteral("/ann/friends/%1.vcf").arg(id), "\"" + id.toUtf8() + version + "\"",
            text};
}

// A full listing of the book, as opposed to a list of differences. The token is what the runner
// should send back at its next sync.
BookChanges complete(const QList<BookCard>& cards, const QByteArray& token = "t1")
{
    BookChanges changes;
    changes.complete = true;
    changes.changed = cards;
    changes.syncToken = token;
    return changes;
}

// The inherited constructors take the settings text and, after it, the directory text, both of
// which may be left out.
struct Rig : BookRig
{
    using BookRig::BookRig;

    void addBook(const QString& password = QStringLiteral("app pw"))
    {
        runner->addBooks(QStringLiteral("ann"), password,
                         {{QUrl(Book), QStringLiteral("Friends"), {}}});
    }
};

// Builds a directory line in its fixed columns: the name padded to 45, then 25 blanks, so the
// number starts after 70 characters. A name longer than 45 is not cut and would push the number to
// the right.
QString lineOf(const QString& name, const QString& number)
{
    return QString(name).leftJustified(45) + QString(25, u' ') + number;
}

} // namespace

// Qt Test runs the private slots one by one, and each builds its own Rig, so no test depends on
// what another left behind. The slot ending in _data only supplies the rows for the test of the
// same name.
class tst_BookSyncRunner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void anAddedBookIsKeptWithoutItsPasswordAndLookedAtFirst();
    void theSecondSyncAsksForChangesAndAppliesItself();
    void aScheduledSyncAsksNobody_data();
    void aScheduledSyncAsksNobody();
    void aRefusedPasswordIsAskedForAgain();
    void withoutASecretServiceThePasswordLivesInMemoryOnly();
    void aDialGoesFirst();
    void aDirectoryChangedByAnotherProgramIsLeftAsItIs();
    void aRemovedBookTakesItsEntriesAndPasswordAlong();
    void theScheduleFollowsTheSettings();
};

void tst_BookSyncRunner::anAddedBookIsKeptWithoutItsPasswordAndLookedAtFirst()
{
    Rig rig("[Tarnivel]\r\nHomeRegion=US\r\n",
            lineOf(QStringLiteral("Corner Bakery"), QStringLiteral("555-0123")).toLatin1() +
                "\r\n");
    QSignalSpy reviews(rig.runner.get(), &BookSyncRunner::reviewWanted);
    rig.server.nextSync = complete({card(QStringLiteral("ada"), QStringLiteral("Ada Lovelace"),
                                         {QStringLiteral("+1 212 555 0101")})});
    rig.addBook(QStringLiteral("app pw"));

    QTRY_COMPARE(reviews.count(), 1);
    // The server got the password typed; the settings file names only the
    // book and the user; the keyring keeps the password.
    QCOMPARE(rig.server.asked.size(), 1);
    QCOMPARE(rig.server.asked[0].password, QStringLiteral("app pw"));
    // An empty token means nothing is known yet, so the first request is for the whole book.
    QCOMPARE(rig.server.asked[0].syncToken, QByteArray());
    const QByteArray ini = rig.fileText(QStringLiteral("TARNIVEL.INI"));
    QVERIFY2(ini.contains(Book.toUtf8()) && ini.contains("ann"), ini.constData());
    QVERIFY(!ini.contains("app pw"));
    QCOMPARE(rig.secrets.secrets.value(BookSyncRunner::secretKey(Book, QStringLiteral("ann"))),
             QStringLiteral("app pw"));
    // Nothing is written before the user has looked.
    QCOMPARE(rig.lines().size(), 1);
    // An open review still counts as part of the running sync.
    QCOMPARE(rig.status(), BookSyncRunner::Status::Syncing);

    rig.runner->answerReview(Book, true);
    // No waiting is needed here: outside a dial, answerReview has written the directory by the
    // time it returns. The line that was there stays, so 1 and 1 make 2.
    QCOMPARE(rig.lines().size(), 2);
    QVERIFY2(rig.lines().contains(
                 lineOf(QStringLiteral("Ada Lovelace"), QStringLiteral("1 (212) 555-0101"))),
             qPrintable(rig.lines().join(u'|')));
    QCOMPARE(rig.status(), BookSyncRunner::Status::Synced);
    QVERIFY(rig.fileText(QStringLiteral("TARNIVEL.DIR")).contains("Ada Lovelace"));
}

void tst_BookSyncRunner::theSecondSyncAsksForChangesAndAppliesItself()
{
    Rig rig;
    rig.server.nextSync = complete(
        {card(QStringLiteral("ada"), QStringLiteral("Ada Lovelace"),
              {QStringLiteral("212 555 0101")}),
         card(QStringLiteral("bob"), QStringLiteral("Bob Ray"), {QStringLiteral("212 555 0199")})});
    rig.addBook();
    // Syncing alone could also be the state before the request went out. That nextSync is empty
    // shows the server has handed over its answer.
    QTRY_VERIFY(rig.status() == BookSyncRunner::Status::Syncing && !rig.server.nextSync);
    // Gives the event loop a turn before the review is answered.
    QTest::qWait(0);
    rig.runner->answerReview(Book, true);
    QCOMPARE(rig.lines().size(), 2);

    // The book was forgotten and read again: the ledger on disk holds the token.
    QSignalSpy reviews(rig.runner.get(), &BookSyncRunner::reviewWanted);
    // Only differences this time, with complete left unset: bob has a new tag and number, ada is
    // named by path as gone. A card missing from such a list is not a removed one.
    BookChanges changes;
    changes.syncToken = "t2";
    changes.changed = {card(QStringLiteral("bob"), QStringLiteral("Bob Ray"),
                            {QStringLiteral("212 555 0142")}, "2")};
    changes.removed = {QStringLiteral("/ann/friends/ada.vcf")};
    rig.server.nextSync = changes;
    rig.runner->sync(Book, BookSyncRunner::Trigger::User);
    QTRY_COMPARE(rig.status(), BookSyncRunner::Status::Synced);
    QCOMPARE(rig.server.asked.last().syncToken, QByteArray("t1"));
    // Only the first sync of a book is shown to the user; this one changes one line and drops
    // another without asking.
    QCOMPARE(reviews.count(), 0);
    QCOMPARE(rig.lines(),
             QStringList{lineOf(QStringLiteral("Bob Ray"), QStringLiteral("1 (212) 555-0142"))});
}

void tst_BookSyncRunner::aScheduledSyncAsksNobody_data()
{
    QTest::addColumn<bool>("passwordKept");
    QTest::addColumn<BookSyncRunner::Status>("status");
    QTest::newRow("no password kept") << false << BookSyncRunner::Status::NeedsPassword;
    QTest::newRow("a first sync to look at") << true << BookSyncRunner::Status::WaitsForReview;
}

void tst_BookSyncRunner::aScheduledSyncAsksNobody()
{
    QFETCH(bool, passwordKept);
    QFETCH(BookSyncRunner::Status, status);
    // The book is already in the settings, so the runner knows it from the start and addBook,
    // which would hand over a password, is not used.
    Rig rig(QByteArray("[Tarnivel]\r\nHomeRegion=US\r\n[AddressBooks]\r\nBook1=") + Book.toUtf8() +
            "\r\nBook1User=ann\r\nBook1Name=Friends\r\n");
    if (passwordKept)
        rig.secrets.secrets.insert(BookSyncRunner::secretKey(Book, QStringLiteral("ann")),
                                   QStringLiteral("pw"));
    rig.server.nextSync = complete({card(QStringLiteral("ada"), QStringLiteral("Ada Lovelace"),
                                         {QStringLiteral("212 555 0101")})});
    QSignalSpy passwords(rig.runner.get(), &BookSyncRunner::passwordWanted);
    QSignalSpy reviews(rig.runner.get(), &BookSyncRunner::reviewWanted);

    rig.runner->syncAll(BookSyncRunner::Trigger::Schedule);
    QTRY_COMPARE(rig.status(), status);
    QCOMPARE(passwords.count(), 0);
    QCOMPARE(reviews.count(), 0);
    QVERIFY(rig.lines().isEmpty());
    // Since no signal was sent, the note in the book's state is what tells the user why the sync
    // stopped.
    QVERIFY(!rig.runner->states().first().note.isEmpty());

    // The user's Sync Now then asks what is missing.
    rig.server.nextSync = complete({card(QStringLiteral("ada"), QStringLiteral("Ada Lovelace"),
                                         {QStringLiteral("212 555 0101")})});
    rig.runner->sync(Book, BookSyncRunner::Trigger::User);
    // The sum makes sure that exactly one question is asked, and the next check tells which: the
    // password in the first row, the review in the second.
    QTRY_COMPARE(passwords.count() + reviews.count(), 1);
    QCOMPARE(passwords.count(), passwordKept ? 0 : 1);
}

void tst_BookSyncRunner::aRefusedPasswordIsAskedForAgain()
{
    Rig rig;
    QSignalSpy passwords(rig.runner.get(), &BookSyncRunner::passwordWanted);
    QSignalSpy reviews(rig.runner.get(), &BookSyncRunner::reviewWanted);
    rig.server.nextSync = DavResult<BookChanges>(DavFailure{
        DavFailure::Kind::Unauthorized, QStringLiteral("The user name or password is wrong.")});
    rig.addBook(QStringLiteral("typo"));
    QTRY_COMPARE(passwords.count(), 1);
    // The second argument of the signal carries the server's reason.
    QCOMPARE(passwords[0][1].toString(), QStringLiteral("The user name or password is wrong."));

    rig.server.nextSync = complete({});
    // The new password takes the waiting sync further by itself; no second call of sync is needed.
    // Even a book without cards asks for its first review.
    rig.runner->givePassword(Book, QStringLiteral("right one"));
    QTRY_COMPARE(reviews.count(), 1);
    QCOMPARE(rig.server.asked.last().password, QStringLiteral("right one"));
    QCOMPARE(rig.secrets.secrets.value(BookSyncRunner::secretKey(Book, QStringLiteral("ann"))),
             QStringLiteral("right one"));

    // No password given: the sync is given up, nothing is written.
    rig.runner->answerReview(Book, false);
    rig.server.nextSync = DavResult<BookChanges>(
        DavFailure{DavFailure::Kind::Unauthorized, QStringLiteral("Refused again.")});
    rig.runner->sync(Book, BookSyncRunner::Trigger::User);
    QTRY_COMPARE(passwords.count(), 2);
    // An empty password stands for a cancelled question.
    rig.runner->givePassword(Book, {});
    QCOMPARE(rig.status(), BookSyncRunner::Status::NeedsPassword);
    QVERIFY(rig.lines().isEmpty());
}

void tst_BookSyncRunner::withoutASecretServiceThePasswordLivesInMemoryOnly()
{
    Rig rig;
    // Has to be set before addBook, which hands over the password to keep.
    rig.secrets.mode = FakeSecretStore::Mode::NoService;
    QSignalSpy notices(rig.runner.get(), &BookSyncRunner::notice);
    QSignalSpy passwords(rig.runner.get(), &BookSyncRunner::passwordWanted);
    rig.server.nextSync = complete({});
    rig.addBook(QStringLiteral("pw in memory"));
    QTRY_COMPARE(notices.count(), 1);
    QTRY_COMPARE(rig.server.asked.size(), 1);
    rig.runner->answerReview(Book, true);

    // The next sync of this run takes the password from memory, and none of
    // it is in a file.
    rig.server.nextSync = complete({});
    rig.runner->sync(Book, BookSyncRunner::Trigger::User);
    QTRY_COMPARE(rig.server.asked.size(), 2);
    QCOMPARE(rig.server.asked[1].password, QStringLiteral("pw in memory"));
    QCOMPARE(passwords.count(), 0);
    // Looks through each file listed in the folder rather than only the settings, so a password
    // written to some other file is found too, and the failure names that file.
    for (const QString& name : QDir(rig.dir.path()).entryList(QDir::Files))
        QVERIFY2(!rig.fileText(name).contains("pw in memory"), qPrintable(name));
}

void tst_BookSyncRunner::aDialGoesFirst()
{
    Rig rig;
    bool dialing = false;
    // The probe holds a reference, so changing dialing is enough for the runner to see it the next
    // time it looks.
    rig.runner->setDialProbe([&dialing] { return dialing; });
    QSignalSpy reviews(rig.runner.get(), &BookSyncRunner::reviewWanted);
    rig.addBook();
    // No answer was prepared, so the request stays open until answerSync. That leaves room to
    // start the dial between question and answer.
    QTRY_VERIFY(rig.server.syncWaiting());
    // The answer comes during a dial: nobody is asked until it has ended.
    dialing = true;
    rig.server.answerSync(complete({card(QStringLiteral("ada"), QStringLiteral("Ada Lovelace"),
                                         {QStringLiteral("212 555 0101")})}));
    // Three recheck periods give the runner several chances to ask too early; a shorter wait could
    // pass without proving anything.
    QTest::qWait(3 * BookSyncRunner::DialRecheckMs);
    QCOMPARE(reviews.count(), 0);
    dialing = false;
    QTRY_COMPARE(reviews.count(), 1);

    // Approved during the next dial: written once it is over.
    dialing = true;
    rig.runner->answerReview(Book, true);
    QTest::qWait(3 * BookSyncRunner::DialRecheckMs);
    QVERIFY(rig.lines().isEmpty());
    dialing = false;
    QTRY_COMPARE(rig.lines().size(), 1);

    // A password missing during a dial is asked for once it is over.
    Rig again(rig.fileText(QStringLiteral("TARNIVEL.INI")));
    // The second rig takes over the settings with the book in them, but not the secrets, so its
    // password is missing.
    again.runner->setDialProbe([&dialing] { return dialing; });
    QSignalSpy asked(again.runner.get(), &BookSyncRunner::passwordWanted);
    dialing = true;
    again.runner->sync(Book, BookSyncRunner::Trigger::User);
    QTest::qWait(3 * BookSyncRunner::DialRecheckMs);
    QCOMPARE(asked.count(), 0);
    dialing = false;
    QTRY_COMPARE(asked.count(), 1);
}

void tst_BookSyncRunner::aDirectoryChangedByAnotherProgramIsLeftAsItIs()
{
    Rig rig("[Tarnivel]\r\nHomeRegion=US\r\n",
            lineOf(QStringLiteral("Corner Bakery"), QStringLiteral("555-0123")).toLatin1() +
                "\r\n");
    QSignalSpy reviews(rig.runner.get(), &BookSyncRunner::reviewWanted);
    QSignalSpy notices(rig.runner.get(), &BookSyncRunner::notice);
    rig.server.nextSync = complete({card(QStringLiteral("ada"), QStringLiteral("Ada Lovelace"),
                                         {QStringLiteral("212 555 0101")})});
    rig.addBook();
    QTRY_COMPARE(reviews.count(), 1);
    // Another program writes the directory while the user looks.
    const QByteArray theirs = "Theirs" + QByteArray(64, ' ') + "555-0199\r\n";
    // The 6 letters and 64 blanks put this number in the same column as lineOf does. The new text
    // also lacks Corner Bakery, so the last check shows that neither that line nor Ada is written
    // into it.
    rig.writeFile(QStringLiteral("TARNIVEL.DIR"), theirs);
    rig.runner->answerReview(Book, true);
    QCOMPARE(rig.status(), BookSyncRunner::Status::Failed);
    QCOMPARE(notices.count(), 1);
    QVERIFY(!rig.runner->states().first().note.isEmpty());
    QCOMPARE(rig.fileText(QStringLiteral("TARNIVEL.DIR")), theirs);
}

void tst_BookSyncRunner::aRemovedBookTakesItsEntriesAndPasswordAlong()
{
    Rig rig("[Tarnivel]\r\nHomeRegion=US\r\n",
            lineOf(QStringLiteral("Corner Bakery"), QStringLiteral("555-0123")).toLatin1() +
                "\r\n");
    rig.server.nextSync =
        complete({card(QStringLiteral("ada"), QStringLiteral("Ada Lovelace"),
                       {QStringLiteral("212 555 0101"), QStringLiteral("212 555 0102")})});
    rig.addBook();
    QTRY_VERIFY(!rig.server.nextSync);
    QTest::qWait(0);
    rig.runner->answerReview(Book, true);
    // Corner Bakery plus one line for each of Ada's two numbers.
    QCOMPARE(rig.lines().size(), 3);

    const Result<int> removed = rig.runner->removeBook(Book);
    QVERIFY(removed);
    // The count is of directory lines, not cards: one card, two lines.
    QCOMPARE(removed.value(), 2);
    QCOMPARE(rig.lines(),
             QStringList{lineOf(QStringLiteral("Corner Bakery"), QStringLiteral("555-0123"))});
    QVERIFY(rig.runner->states().isEmpty());
    // The lower-case word is part of the book's address, so its absence shows that the address is
    // gone from the settings.
    QVERIFY(!rig.fileText(QStringLiteral("TARNIVEL.INI")).contains("friends"));
    // The keyring is waited for, while the directory and settings are already done when removeBook
    // returns.
    QTRY_VERIFY(rig.secrets.secrets.isEmpty());
}

void tst_BookSyncRunner::theScheduleFollowsTheSettings()
{
    Rig rig(QByteArray("[Tarnivel]\r\nHomeRegion=US\r\n[AddressBooks]\r\nBook1=") + Book.toUtf8() +
            "\r\nBook1User=ann\r\nSyncAtStart=-1\r\nSyncEveryMinutes=60\r\n");
    rig.secrets.secrets.insert(BookSyncRunner::secretKey(Book, QStringLiteral("ann")),
                               QStringLiteral("pw"));
    QVERIFY(rig.runner->scheduled());
    rig.runner->startSchedule();
    QVERIFY(rig.server.asked.isEmpty()); // the start waits for nothing
    // Twice the start delay leaves slack for a slow machine.
    QTRY_COMPARE_WITH_TIMEOUT(rig.server.asked.size(), 1, 2 * BookSyncRunner::StartDelayMs);

    QVERIFY(rig.runner->setScheduled(false));
    QVERIFY(!rig.runner->scheduled());
    const QByteArray ini = rig.fileText(QStringLiteral("TARNIVEL.INI"));
    // Switching off clears both the sync at start and the repeated one. The values are written
    // with a blank before the 0, which the search text has to match.
    QVERIFY2(ini.contains("SyncAtStart= 0") && ini.contains("SyncEveryMinutes= 0"),
             ini.constData());
}

// The runner needs an event loop for its timers and signals but no display, so a core application
// is enough.
QTEST_GUILESS_MAIN(tst_BookSyncRunner)
#include "tst_booksyncrunner.moc"
