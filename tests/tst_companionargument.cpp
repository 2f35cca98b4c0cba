#include "dialing/LinkedDialingRules.h"
#include "open/CompanionArgument.h"
#include "platform/HandOver.h"

#include <QFile>
#include <QtTest>

// What tarnivel-open takes its one argument for: a browser's tel: link is a
// number whatever it holds; only file: URLs and paths name contacts files.
class TestCompanionArgument : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void tellsNumbersFromFiles_data();
    void tellsNumbersFromFiles();
    void aLinkReachesTheBoxAsTheModemDialsIt_data();
    void aLinkReachesTheBoxAsTheModemDialsIt();
    void withoutAHomeRegionAPhoneTakesTheInternationalForm_data();
    void withoutAHomeRegionAPhoneTakesTheInternationalForm();
};

void TestCompanionArgument::initTestCase()
{
    // Files a link might try to name, in the companion's working folder.
    for (const char* name : {"evil.vcf", "tel:evil.vcf", "030"}) {
        // The names are relative, so the files land in the current folder, where the relative
        // arguments of the table are looked up as well. They stay empty; their being there is all
        // that counts.
        QFile file(QString::fromLatin1(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
}

void TestCompanionArgument::tellsNumbersFromFiles_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("isFile");
    QTest::addColumn<QString>("path");

    // Not looked at for a number: the test compares path only when a file came back.
    const QString number; // what a number's row expects as its path
    // Links: numbers, however they look.
    QTest::newRow("tel: link") << "tel:+1-212-555-0100" << false << number;
    QTest::newRow("tel:// as pages write it") << "tel://+1-212-555-0100" << false << number;
    QTest::newRow("tel: with a slash") << "tel:030/1234567" << false << number;
    // A file of just this name exists, made by initTestCase, so neither the suffix nor the file on
    // disk may outweigh the scheme.
    QTest::newRow("tel: ending in .vcf") << "tel:evil.vcf" << false << number;
    QTest::newRow("tel: ending in .csv, capital scheme") << "TEL:evil.csv" << false << number;
    QTest::newRow("tel: naming an absolute path") << "tel:/etc/passwd" << false << number;
    // Numbers as people write them.
    QTest::newRow("plain number") << "+1 (212) 555-0100" << false << number;
    // A slash inside the text does not make it a path; the paths below begin with "/", "./" or
    // "../".
    QTest::newRow("plain number with a slash") << "0301/1234567" << false << number;
    // Files.
    QTest::newRow("file: URL") << "file:///home/user/My%20Contacts.vcf" << true
                               << "/home/user/My Contacts.vcf";
    QTest::newRow("file: URL of localhost") << "file://localhost/tmp/a.csv" << true << "/tmp/a.csv";
    // Still a file, not a number: the optional is filled but holds an empty path.
    QTest::newRow("file: URL of another host") << "file://server/share/a.vcf" << true << QString();
    QTest::newRow("absolute path") << "/home/user/contacts" << true << "/home/user/contacts";
    QTest::newRow("relative path") << "./contacts" << true << "./contacts";
    QTest::newRow("parent path") << "../contacts" << true << "../contacts";
    QTest::newRow("vCard by its name") << "Friends.VCF" << true << "Friends.VCF";
    QTest::newRow("CSV by its name") << "export.csv" << true << "export.csv";
    QTest::newRow("vcard suffix") << "a.vcard" << true << "a.vcard";
    // Digits that would pass for a number; the file 030 made by initTestCase is what tips the row.
    QTest::newRow("a file that is there") << "030" << true << "030";
}

void TestCompanionArgument::tellsNumbersFromFiles()
{
    QFETCH(QString, argument);
    QFETCH(bool, isFile);
    QFETCH(QString, path);
    const std::optional<QString> file = CompanionArgument::contactsFileOf(argument);
    QCOMPARE(file.has_value(), isFile);
    if (file)
        QCOMPARE(*file, path);
}

// A link's number as the companion hands it over: what the modem dials, its
// pauses and tones as the link has them, carried by the hand-over unchanged.
void TestCompanionArgument::aLinkReachesTheBoxAsTheModemDialsIt_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("outsideLine");
    QTest::addColumn<QString>("offered");

    QTest::newRow("pauses and a tone") << "tel:+16465550100,,123456#"
                                       << "US"
                                       << ""
                                       << "1 (646) 555-0100,,123456#";
    QTest::newRow("pauses and a tone behind an outside line") << "tel:+16465550100,,123456#"
                                                              << "US"
                                                              << "9,"
                                                              << "9,1 (646) 555-0100,,123456#";
    // The escapes are decoded first: %2C%2C becomes two pauses and %23 the closing #. From GB the
    // + turns into 00.
    QTest::newRow("percent-encoded, from GB") << "tel:+1-646-555-0100%2C%2C12*3%23"
                                              << "GB"
                                              << ""
                                              << "00 1 646-555-0100,,12*3#";
    // The emergency number gets the outside line like the others, but no country code: "9," and
    // 999 give 9,999.
    QTest::newRow("an emergency number") << "tel:999"
                                         << "GB"
                                         << "9,"
                                         << "9,999";
}

void TestCompanionArgument::aLinkReachesTheBoxAsTheModemDialsIt()
{
    QFETCH(QString, link);
    QFETCH(QString, home);
    QFETCH(QString, outsideLine);
    QFETCH(QString, offered);
    QVERIFY(!CompanionArgument::contactsFileOf(link));
    const Result<DialableNumber> dial =
        LinkedDialingRules().toDialable(DialingRules{home, outsideLine}, link);
    // On a refusal the error text is compared instead, so a failure prints the reason. value()
    // below is then not reached, as QCOMPARE leaves the function.
    QCOMPARE(dial ? dial.value().number : dial.error().message, offered);
    QCOMPARE(dial.value().doubt, QString());
    // numberOfRequest takes the request without its last byte, hence chopped(1).
    QCOMPARE(HandOver::numberOfRequest(HandOver::request(offered).chopped(1)), offered);
}

// Without a home region, a number in international form goes to a phone
// line as it is; a modem line, and a number without its country code, still
// need the rules, and the message says where to set them.
void TestCompanionArgument::withoutAHomeRegionAPhoneTakesTheInternationalForm_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("home");
    QTest::addColumn<bool>("phoneLine");
    QTest::addColumn<QString>("offered"); // or the start of the refusal
    const QString noRegion = QStringLiteral("Tarnivel does not know your home region. Choose it "
                                            "in Dialing Rules in Tarnivel's window menu");
    QTest::newRow("a link, phone line") << "tel:+1-212-555-0100"
                                        << "" << true << "+12125550100";
    QTest::newRow("a number as written, phone line") << "+44 20 7946 0018"
                                                     << "" << true << "+442079460018";
    QTest::newRow("a link, modem line") << "tel:+1-212-555-0100"
                                        << "" << false << noRegion;
    QTest::newRow("a national number, phone line") << "(212) 555-0100"
                                                   << "" << true << noRegion;
    QTest::newRow("an extension, phone line") << "tel:+1-212-555-0100;ext=12"
                                              << "" << true << noRegion;
    QTest::newRow("with a home region, phone line as the modem")
        << "tel:+1-212-555-0100"
        << "US" << true << "1 (212) 555-0100";
}

void TestCompanionArgument::withoutAHomeRegionAPhoneTakesTheInternationalForm()
{
    QFETCH(QString, link);
    QFETCH(QString, home);
    QFETCH(bool, phoneLine);
    QFETCH(QString, offered);
    const Result<DialableNumber> dial = CompanionArgument::numberToHandOver(
        LinkedDialingRules(), DialingRules{home, {}}, phoneLine, link);
    if (!dial) {
        QVERIFY2(dial.error().message.startsWith(offered), qPrintable(dial.error().message));
        return;
    }
    QCOMPARE(dial.value().number, offered);
    // Tarnivel takes it over the hand-over.
    QCOMPARE(HandOver::numberOfRequest(HandOver::request(offered).chopped(1)), offered);
}

QTEST_GUILESS_MAIN(TestCompanionArgument)
#include "tst_companionargument.moc"
