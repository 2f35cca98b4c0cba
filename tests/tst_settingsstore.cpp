#include "settings/SettingsStore.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include "TestFiles.h"

class TestSettingsStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void eachSetterWritesItsKeyAtOnce_data();
    void eachSetterWritesItsKeyAtOnce();
    void keysReadAtEachUseSeeAHandEdit();
    void readsTheBooksOfAHandEdit_data();
    void readsTheBooksOfAHandEdit();
    void readsTheBooksSyncOfAHandEdit_data();
    void readsTheBooksSyncOfAHandEdit();
    void bookWritesChangeOnlyTheirKeys_data();
    void bookWritesChangeOnlyTheirKeys();
    void refusesABookWithoutABooksUrl_data();
    void refusesABookWithoutABooksUrl();
};

using Change = std::function<void(SettingsStore&)>;

void TestSettingsStore::eachSetterWritesItsKeyAtOnce_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("flag on is -1") << Change([](SettingsStore& s) { s.setAlwaysOnTop(true); })
                                   << QByteArray("AlwaysOnTop") << QByteArray("AlwaysOnTop=-1");
    QTest::newRow("flag off is 0") << Change([](SettingsStore& s) { s.setMinimizeOnUse(false); })
                                   << QByteArray("MinimizeOnUse") << QByteArray("MinimizeOnUse= 0");
    QTest::newRow("speakerphone") << Change([](SettingsStore& s) { s.setSpeakerphone(true); })
                                  << QByteArray("Speakerphone") << QByteArray("Speakerphone=-1");
    QTest::newRow("bold font off") << Change([](SettingsStore& s) { s.setBoldFont(false); })
                                   << QByteArray("BoldFont") << QByteArray("BoldFont= 0");
    QTest::newRow("number") << Change([](SettingsStore& s) { s.setDialWaitSecs(7); })
                            << QByteArray("DialWaitSecs") << QByteArray("DialWaitSecs= 7");
    QTest::newRow("port's device") << Change([](SettingsStore& s) {
        QVERIFY(s.setPortDevice(3, QStringLiteral("/dev/ttyUSB0")));
    }) << QByteArray("COM3") << QByteArray("[Ports]\r\nCOM3=/dev/ttyUSB0");
    QTest::newRow("home region") << Change([](SettingsStore& s) { QVERIFY(s.setHomeRegion("DE")); })
                                 << QByteArray("HomeRegion") << QByteArray("HomeRegion=DE");
}

void TestSettingsStore::eachSetterWritesItsKeyAtOnce()
{
    QFETCH(Change, change);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, line);
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("TARNIVEL.INI"));
    // A line the store does not own, with its own line end, stays as it is.
    const QByteArray before = "; mine\n[Tarnivel]\r\nCallLog=off\n";
    QVERIFY(writeBytes(ini, before));
    SettingsStore store(ini);
    store.load();
    QSignalSpy changed(&store, &SettingsStore::changed);
    change(store);
    const QByteArray after = readBytes(ini);
    QVERIFY2(after.startsWith(before), after.constData());
    QVERIFY2(after.contains(QByteArray(line + "\r\n")), after.constData());
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().first().toByteArray(), key);
    // The value holds in memory as written.
    QCOMPARE(ParseSettings(after).DialWaitSecs, store.values().DialWaitSecs);
    QCOMPARE(ParseSettings(after).PortDevices, store.values().PortDevices);
}

void TestSettingsStore::keysReadAtEachUseSeeAHandEdit()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("TARNIVEL.INI"));
    QVERIFY(writeBytes(ini, "[Tarnivel]\r\nDialWaitSecs=5\r\nHomeRegion=us\r\n"));
    SettingsStore store(ini);
    store.load();
    QCOMPARE(store.readAtEachUse().homeRegion, QStringLiteral("us"));
    QVERIFY(store.readAtEachUse().callLog);
    // Edited by hand while the program runs.
    QVERIFY(writeBytes(ini, "[Tarnivel]\r\nDialWaitSecs=2\r\nHomeRegion=FR\r\nOutsideLine=9,\r\n"
                            "CallLog=no\r\n"));
    const SettingsStore::ReadAtEachUse now = store.readAtEachUse();
    QCOMPARE(now.homeRegion, QStringLiteral("FR"));
    QCOMPARE(now.outsideLine, QStringLiteral("9,"));
    QVERIFY(!now.callLog);
    // The values read once at start-up stay as they were read.
    QCOMPARE(store.values().DialWaitSecs, 5);
}

namespace {

// The books as "url | user | name", in order, so that a failure shows them.
QStringList shown(const QList<BookSetting>& books)
{
    QStringList lines;
    for (const BookSetting& book : books)
        lines.append(book.url + QStringLiteral(" | ") + book.user + QStringLiteral(" | ") +
                     book.name);
    return lines;
}

QString bookLine(const char* url, const char* user = "", const char* name = "")
{
    return QString::fromUtf8(url) + QStringLiteral(" | ") + QString::fromUtf8(user) +
           QStringLiteral(" | ") + QString::fromUtf8(name);
}

} // namespace

void TestSettingsStore::readsTheBooksOfAHandEdit_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QStringList>("books");
    const QByteArray a = "https://dav.example.org/ann/";
    const QByteArray b = "https://dav.example.org/bob/";
    QTest::newRow("numbered as written")
        << "Book1=" + a + "\r\nBook1User=ann\r\nBook1Name=Ann's\r\nBook2=" + b + "\r\n"
        << QStringList{bookLine(a, "ann", "Ann's"), bookLine(b)};
    QTest::newRow("holes and numbers out of order")
        << "Book7=" + b + "\nBook7User=bob\nBook3=" + a + "\n"
        << QStringList{bookLine(a), bookLine(b, "bob")};
    QTest::newRow("a repeated URL counts once, at its lowest number")
        << "Book2=" + a + "\nBook2User=first\nBook1=" + b + "\nBook5=" + a + "\nBook5User=again\n"
        << QStringList{bookLine(b), bookLine(a, "first")};
    QTest::newRow("the letter case of the host makes no other book")
        << QByteArray("Book1=https://Dav.Example.ORG/ann/\nBook2=HTTPS://dav.example.org/ann/\n")
        << QStringList{bookLine("https://Dav.Example.ORG/ann/")};
    QTest::newRow("the first line of a key counts")
        << "Book1=" + a + "\nBook1=" + b + "\nBook1User=ann\nBook1User=bob\n"
        << QStringList{bookLine(a, "ann")};
    QTest::newRow("letter case and leading zeros in keys")
        << "book01=" + a + "\nBOOK1USER=ann\nbook001name=Ann\n"
        << QStringList{bookLine(a, "ann", "Ann")};
    QTest::newRow("a number without a URL")
        << QByteArray("Book4User=ann\nBook4Name=Ann\nBook5=\nBook5User=bob\n") << QStringList();
    QTest::newRow("keys that are no book's")
        << "Book0=" + a + "\nBook-1=" + a + "\nBook=" + a + "\nBook1x=" + a +
               "\nBook1Password=x\n" + "Book1234567890=" + a + "\nBook999999999=" + b + "\n"
        << QStringList{bookLine(b)};
    QTest::newRow("only http and https")
        << QByteArray("Book1=ftp://dav.example.org/\nBook2=file:///etc/passwd\n"
                      "Book3=javascript:alert(1)\nBook4=mailto:ann@example.org\n"
                      "Book5=dav.example.org/ann/\nBook6=http://dav.example.org/\n")
        << QStringList{bookLine("http://dav.example.org/")};
    QTest::newRow("no host, a password, a blank, a control character")
        << QByteArray("Book1=https:///ann/\nBook2=https://ann:secret@dav.example.org/\n"
                      "Book3=https://dav.example.org/a b/\nBook4=https://dav.example.org/\x7f/\n"
                      "Book5=https://dav.example.org/\xe2\x80\xae/\n"
                      "Book6=https://ann@dav.example.org/\n")
        << QStringList{bookLine("https://ann@dav.example.org/")};
    const QByteArray longest = "https://dav.example.org/" + QByteArray(2048 - 24, 'x');
    QTest::newRow("a URL at its bound, and past it")
        << "Book1=" + longest + "\nBook2=" + longest + "y\n"
        << QStringList{bookLine(longest.constData())};
    QTest::newRow("control characters in names, and names past their bound")
        << "Book1=" + a + "\nBook1User=an\x01n\x1b[2J\nBook1Name=" + QByteArray(300, 'n') + "\n"
        << QStringList{bookLine(a, "an n [2J", QByteArray(256, 'n').constData())};
    QTest::newRow("in another section") << "[Other]\nBook1=" + a + "\n" << QStringList();
}

void TestSettingsStore::readsTheBooksOfAHandEdit()
{
    QFETCH(QByteArray, section);
    QFETCH(QStringList, books);
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("TARNIVEL.INI"));
    QVERIFY(writeBytes(ini, "[Tarnivel]\r\nCommPort=2\r\n[AddressBooks]\r\n" + section));
    SettingsStore store(ini);
    store.load();
    QCOMPARE(shown(store.values().Books), books);
}

void TestSettingsStore::readsTheBooksSyncOfAHandEdit_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<bool>("atStart");
    QTest::addColumn<int>("minutes");
    QTest::newRow("missing") << QByteArray() << false << 0;
    QTest::newRow("as written") << QByteArray("SyncAtStart=-1\nSyncEveryMinutes= 30\n") << true
                                << 30;
    QTest::newRow("off") << QByteArray("SyncAtStart= 0\nSyncEveryMinutes= 0\n") << false << 0;
    QTest::newRow("a day at most") << QByteArray("SyncEveryMinutes=99999999999\n") << false << 1440;
    QTest::newRow("below zero") << QByteArray("SyncEveryMinutes=-5\n") << false << 0;
    QTest::newRow("garbage") << QByteArray("SyncAtStart=yes\nSyncEveryMinutes=often\n") << false
                             << 0;
    QTest::newRow("a number, then words")
        << QByteArray("SyncEveryMinutes=15 minutes\n") << false << 15;
}

void TestSettingsStore::readsTheBooksSyncOfAHandEdit()
{
    QFETCH(QByteArray, section);
    QFETCH(bool, atStart);
    QFETCH(int, minutes);
    const Settings read = ParseSettings("[AddressBooks]\n" + section);
    QCOMPARE(read.BookSyncAtStart, atStart);
    QCOMPARE(read.BookSyncEveryMinutes, minutes);
}

using BookChange = std::function<Result<void>(SettingsStore&)>;

void TestSettingsStore::bookWritesChangeOnlyTheirKeys_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<BookChange>("change");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QByteArrayList>("keys");
    const QByteArray mine = "; mine\n[Tarnivel]\r\nCallLog=off\n[Ports]\nCOM1=/dev/ttyS0\n";
    const BookSetting ann{QStringLiteral("https://dav.example.org/ann/"), QStringLiteral("ann"),
                          QStringLiteral("Ann's")};
    auto add = [](const BookSetting& book) {
        return BookChange([book](SettingsStore& s) { return s.addBook(book); });
    };
    auto remove = [](const char* url) {
        return BookChange(
            [url](SettingsStore& s) { return s.removeBook(QString::fromLatin1(url)); });
    };
    const QByteArrayList annKeys{"Book1", "Book1User", "Book1Name"};

    QTest::newRow("the first book makes the section")
        << mine << add(ann)
        << mine + "[AddressBooks]\r\nBook1=https://dav.example.org/ann/\r\nBook1User=ann\r\n"
                  "Book1Name=Ann's\r\n"
        << annKeys;
    QTest::newRow("a new book takes the number after the highest")
        << QByteArray("[AddressBooks]\nBook2=https://b/\n; a note\nBook5User=x\n\n[Ports]\n")
        << add(ann)
        << QByteArray("[AddressBooks]\nBook2=https://b/\n; a note\nBook5User=x\n"
                      "Book6=https://dav.example.org/ann/\r\nBook6User=ann\r\nBook6Name=Ann's\r\n"
                      "\n[Ports]\n")
        << QByteArrayList{"Book6", "Book6User", "Book6Name"};
    QTest::newRow("a known URL changes in place, under the keys as spelled")
        << mine + "[AddressBooks]\nbook01=https://DAV.example.org/ann/\nBOOK01USER = old\n"
                  "Book2=https://b/\nBook2User=bob\n"
        << add(ann)
        << mine + "[AddressBooks]\nbook01=https://dav.example.org/ann/\nBOOK01USER =ann\n"
                  "Book2=https://b/\nBook2User=bob\nBook1Name=Ann's\r\n"
        << annKeys;
    QTest::newRow("names with letters of any language, = and ;")
        << mine
        << add({QStringLiteral("https://dav.example.org/jörg/"), QStringLiteral("jörg=admin"),
                QStringLiteral("Jörgs Bücher; 仕事")})
        << mine +
               "[AddressBooks]\r\nBook1=https://dav.example.org/jörg/\r\nBook1User=jörg=admin\r\n"
               "Book1Name=Jörgs Bücher; 仕事\r\n"
        << annKeys;
    QTest::newRow("a removed book leaves no key behind")
        << mine + "[AddressBooks]\r\nSyncAtStart=-1\r\nBook1=https://dav.example.org/ann/\r\n"
                  "Book1User=ann\r\n; Bob's\r\nBook1Name=Ann's\r\nBook2=https://b/\r\n"
                  "Book2User=bob\r\n[Phones]\r\nAA:BB=Pixel\r\n"
        << remove("https://dav.example.org/ann/")
        << mine + "[AddressBooks]\r\nSyncAtStart=-1\r\n; Bob's\r\nBook2=https://b/\r\n"
                  "Book2User=bob\r\n[Phones]\r\nAA:BB=Pixel\r\n"
        << annKeys;
    QTest::newRow("removed from each number a hand edit gave it, and from no other")
        << QByteArray("[AddressBooks]\nBook1=https://A/\nBook1=https://b/\nBook3=https://b/\n"
                      "Book3User=x\nBook3User=y\nBook4=https://a/\nbook04name=A")
        << remove("https://a/")
        << QByteArray("[AddressBooks]\nBook3=https://b/\nBook3User=x\nBook3User=y\n")
        << QByteArrayList{"Book1", "Book4", "Book4Name"};
    QTest::newRow("removing a URL that is no book's changes nothing")
        << mine + "[AddressBooks]\nBook1=https://b/\nBook1=https://a/\n"
        << remove("https://a/") << mine + "[AddressBooks]\nBook1=https://b/\nBook1=https://a/\n"
        << QByteArrayList();
    QTest::newRow("the sync's keys")
        << mine + "[AddressBooks]\nBook1=https://b/\n"
        << BookChange([](SettingsStore& s) { return s.setBookSync(true, 30); })
        << mine + "[AddressBooks]\nBook1=https://b/\nSyncAtStart=-1\r\nSyncEveryMinutes= 30\r\n"
        << QByteArrayList{"SyncAtStart", "SyncEveryMinutes"};
    QTest::newRow("the sync's period clamped, in place")
        << QByteArray("[AddressBooks]\nSyncEveryMinutes=7\nSyncAtStart=-1\n")
        << BookChange([](SettingsStore& s) { return s.setBookSync(false, 5000); })
        << QByteArray("[AddressBooks]\nSyncEveryMinutes= 1440\nSyncAtStart= 0\n")
        << QByteArrayList{"SyncAtStart", "SyncEveryMinutes"};
}

void TestSettingsStore::bookWritesChangeOnlyTheirKeys()
{
    QFETCH(QByteArray, before);
    QFETCH(BookChange, change);
    QFETCH(QByteArray, after);
    QFETCH(QByteArrayList, keys);
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("TARNIVEL.INI"));
    QVERIFY(writeBytes(ini, before));
    SettingsStore store(ini);
    store.load();
    QSignalSpy changed(&store, &SettingsStore::changed);
    const Result<void> done = change(store);
    QVERIFY2(done, qPrintable(done.ok() ? QString() : done.error().message));
    QCOMPARE(readBytes(ini), after);
    QByteArrayList signalled;
    for (const QList<QVariant>& signal : changed)
        signalled.append(signal.first().toByteArray());
    QCOMPARE(signalled, keys);
    // What the store holds is what the file now says.
    const Settings read = ParseSettings(after);
    QCOMPARE(shown(store.values().Books), shown(read.Books));
    QCOMPARE(store.values().BookSyncAtStart, read.BookSyncAtStart);
    QCOMPARE(store.values().BookSyncEveryMinutes, read.BookSyncEveryMinutes);
}

void TestSettingsStore::refusesABookWithoutABooksUrl_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("empty") << QString();
    QTest::newRow("no scheme") << QStringLiteral("dav.example.org/ann/");
    QTest::newRow("another scheme") << QStringLiteral("webdav://dav.example.org/ann/");
    QTest::newRow("a password in it") << QStringLiteral("https://ann:hunter2@dav.example.org/");
    QTest::newRow("a line end in it") << QStringLiteral("https://dav.example.org/\r\nBook9=x");
    QTest::newRow("past its bound")
        << QStringLiteral("https://dav.example.org/") + QString(2048, u'x');
}

void TestSettingsStore::refusesABookWithoutABooksUrl()
{
    QFETCH(QString, url);
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("TARNIVEL.INI"));
    const QByteArray before = "[AddressBooks]\r\nBook1=https://b/\r\n";
    QVERIFY(writeBytes(ini, before));
    SettingsStore store(ini);
    store.load();
    QSignalSpy changed(&store, &SettingsStore::changed);
    QVERIFY(!store.addBook({url, QStringLiteral("ann"), QStringLiteral("Ann")}));
    QCOMPARE(readBytes(ini), before);
    QCOMPARE(changed.size(), 0);
    QCOMPARE(store.values().Books.size(), 1);
}

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
