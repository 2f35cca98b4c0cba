#include "open/CompanionArgument.h"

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
};

void TestCompanionArgument::initTestCase()
{
    // Files a link might try to name, in the companion's working folder.
    for (const char* name : {"evil.vcf", "tel:evil.vcf", "030"}) {
        QFile file(QString::fromLatin1(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
}

void TestCompanionArgument::tellsNumbersFromFiles_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("isFile");
    QTest::addColumn<QString>("path");

    const QString number; // what a number's row expects as its path
    // Links: numbers, however they look.
    QTest::newRow("tel: link") << "tel:+1-212-555-0100" << false << number;
    QTest::newRow("tel:// as pages write it") << "tel://+1-212-555-0100" << false << number;
    QTest::newRow("tel: with a slash") << "tel:030/1234567" << false << number;
    QTest::newRow("tel: ending in .vcf") << "tel:evil.vcf" << false << number;
    QTest::newRow("tel: ending in .csv, capital scheme") << "TEL:evil.csv" << false << number;
    QTest::newRow("tel: naming an absolute path") << "tel:/etc/passwd" << false << number;
    // Numbers as people write them.
    QTest::newRow("plain number") << "+1 (212) 555-0100" << false << number;
    QTest::newRow("plain number with a slash") << "0301/1234567" << false << number;
    // Files.
    QTest::newRow("file: URL") << "file:///home/user/My%20Contacts.vcf" << true
                               << "/home/user/My Contacts.vcf";
    QTest::newRow("file: URL of localhost") << "file://localhost/tmp/a.csv" << true << "/tmp/a.csv";
    QTest::newRow("file: URL of another host") << "file://server/share/a.vcf" << true << QString();
    QTest::newRow("absolute path") << "/home/user/contacts" << true << "/home/user/contacts";
    QTest::newRow("relative path") << "./contacts" << true << "./contacts";
    QTest::newRow("parent path") << "../contacts" << true << "../contacts";
    QTest::newRow("vCard by its name") << "Friends.VCF" << true << "Friends.VCF";
    QTest::newRow("CSV by its name") << "export.csv" << true << "export.csv";
    QTest::newRow("vcard suffix") << "a.vcard" << true << "a.vcard";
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

QTEST_GUILESS_MAIN(TestCompanionArgument)
#include "tst_companionargument.moc"
