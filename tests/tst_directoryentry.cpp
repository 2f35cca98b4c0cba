/*
 * Checks how a name and a number become one directory line and come apart again. Typed names go
 * through PadEntryName, BuildEntry joins the result to the number, and ParseEntryNumber and
 * SplitEntryForEditor read finished lines back. The expected texts fix the layout by count: a name
 * under 30 characters is filled as if to 45, and a run of at least 25 blanks parts it from the
 * number. Slots ending in _data supply the rows for the slot named like them without that ending.
 */
#include "directory/DirectoryEntry.h"

#include <QTest>

using namespace DirectoryEntry;

namespace {
QString blanks(int n)
{
    return QString(n, u' ');
}
} // namespace

class TestDirectoryEntry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void workedExamplesByteForByte();
    void padsShortNames_data();
    void padsShortNames();
    void parsesNumbers_data();
    void parsesNumbers();
    void splitsForEditor_data();
    void splitsForEditor();
};

void TestDirectoryEntry::workedExamplesByteForByte()
{
    // The name has 13 characters, so 32 blanks fill it to 45 and the separator adds 25. That makes
    // 57 blanks, puts the number at index 70 and gives a length of 70 + 8 = 78.
    const QString bakery =
        BuildEntry(PadEntryName(QStringLiteral("Corner Bakery")), QStringLiteral("555-0123"));
    QCOMPARE(bakery, QStringLiteral("Corner Bakery") + blanks(57) + QStringLiteral("555-0123"));
    QCOMPARE(bakery.size(), 78);
    QCOMPARE(ParseEntryNumber(bakery).value(), QStringLiteral("555-0123"));
    QCOMPARE(SplitEntryForEditor(bakery).name, QStringLiteral("Corner Bakery"));

    // With 31 characters the name gets no filling, only the 25 separator blanks. The number starts
    // at index 56 and the line ends at 64, so numbers line up only behind filled names.
    const QString swim = BuildEntry(PadEntryName(QStringLiteral("Northside Community Swim Center")),
                                    QStringLiteral("555-0199"));
    QCOMPARE(swim, QStringLiteral("Northside Community Swim Center") + blanks(25) +
                       QStringLiteral("555-0199"));
    QCOMPARE(swim.size(), 64);
    QCOMPARE(ParseEntryNumber(swim).value(), QStringLiteral("555-0199"));
    const EditorFields fields = SplitEntryForEditor(swim);
    QCOMPARE(fields.name, QStringLiteral("Northside Community Swim Center"));
    QCOMPARE(fields.number, QStringLiteral("555-0199"));
}

void TestDirectoryEntry::padsShortNames_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("field");
    const QString n29(29, u'a');
    const QString n30(30, u'b');
    QTest::newRow("29 characters filled to 45") << n29 << n29 + blanks(16);
    QTest::newRow("30 characters unchanged") << n30 << n30;
    // The filling is counted before the leading blanks go: six typed characters need 39 more to
    // reach 45, and dropping the three in front leaves 42.
    QTest::newRow("three leading blanks give 42")
        << blanks(3) + QStringLiteral("Ann") << QStringLiteral("Ann") + blanks(39);
    QTest::newRow("long name keeps its leading blanks")
        << blanks(2) + QString(31, u'c') << blanks(2) + QString(31, u'c');
    QTest::newRow("tab is no blank")
        << QStringLiteral("\tAnn") << QStringLiteral("\tAnn") + blanks(41);
}

void TestDirectoryEntry::padsShortNames()
{
    QFETCH(QString, typed);
    QFETCH(QString, field);
    QCOMPARE(PadEntryName(typed), field);
}

void TestDirectoryEntry::parsesNumbers_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("number");
    QTest::newRow("ends with its separator")
        << QStringLiteral("Ann") + blanks(25) << true << QString();
    QTest::newRow("trailing blanks of the number dropped")
        << QStringLiteral("Ann") + blanks(25) + QStringLiteral("555  ") << true
        << QStringLiteral("555");
    QTest::newRow("two runs keep the inner blanks")
        << QStringLiteral("A") + blanks(25) + QStringLiteral("1") + blanks(25) + QStringLiteral("2")
        << true << QStringLiteral("1") + blanks(25) + QStringLiteral("2");
    // The first run of 25 or more blanks ends the name. A name with such a run inside is cut
    // there, and its rest turns up in the number.
    QTest::newRow("name holding 25 blanks")
        << QStringLiteral("Big") + blanks(25) + QStringLiteral("Shop") + blanks(30) +
               QStringLiteral("555")
        << true << QStringLiteral("Shop") + blanks(30) + QStringLiteral("555");
    QTest::newRow("24 blanks are no separator")
        << QStringLiteral("Ann") + blanks(24) + QStringLiteral("555") << false << QString();
    QTest::newRow("tabs are no blanks")
        << QStringLiteral("Ann") + QString(25, u'\t') + QStringLiteral("555") << false << QString();
}

void TestDirectoryEntry::parsesNumbers()
{
    QFETCH(QString, entry);
    QFETCH(bool, valid);
    QFETCH(QString, number);
    const auto parsed = ParseEntryNumber(entry);
    // QCOMPARE leaves the slot when it fails, so the dereference below is reached only when a
    // value is present.
    QCOMPARE(parsed.has_value(), valid);
    if (valid)
        QCOMPARE(*parsed, number);
}

void TestDirectoryEntry::splitsForEditor_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("number");
    QTest::newRow("invalid short line gives itself twice")
        << QStringLiteral("  just text ") << QStringLiteral("just text")
        << QStringLiteral("just text");
    // The line has 50 characters and no separator. The name takes indexes 0 to 34 and the number
    // 15 to 49, so the middle 20 characters appear in both.
    QTest::newRow("invalid long line: first and last 35")
        << QString(20, u'a') + QString(30, u'b') << QString(20, u'a') + QString(15, u'b')
        << QString(5, u'a') + QString(30, u'b');
    QTest::newRow("long name keeps blanks in the entry, not the editor")
        << blanks(2) + QString(31, u'c') + blanks(25) + QStringLiteral("9") << QString(31, u'c')
        << QStringLiteral("9");
}

void TestDirectoryEntry::splitsForEditor()
{
    QFETCH(QString, entry);
    QFETCH(QString, name);
    QFETCH(QString, number);
    const EditorFields fields = SplitEntryForEditor(entry);
    QCOMPARE(fields.name, name);
    QCOMPARE(fields.number, number);
}

QTEST_GUILESS_MAIN(TestDirectoryEntry)
#include "tst_directoryentry.moc"
