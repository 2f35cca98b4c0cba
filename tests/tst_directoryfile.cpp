#include "directory/DirectoryFile.h"
#include "directory/DirectoryList.h"
#include "FileLimit.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"

class TestDirectoryFile : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }
    static QByteArray read(const QString& path) { return readBytes(path); }
    static void write(const QString& path, const QByteArray& bytes)
    {
        QVERIFY(writeBytes(path, bytes));
    }
    static QStringList entries(const DirectoryList& list)
    {
        QStringList all;
        for (int i = 0; i < list.count(); ++i)
            all << list.at(i);
        return all;
    }

private Q_SLOTS:
    void everyByteSurvivesLoadAndSave();
    void splitsLinesAndDropsBlankOnes_data();
    void splitsLinesAndDropsBlankOnes();
    void savesSortedWithCrLf();
    void sortsIgnoringCaseAndKeepsEqualLinesInOrder_data();
    void sortsIgnoringCaseAndKeepsEqualLinesInOrder();
    void selectionFollowsItsEntry();
    void emptyFileAndEmptyList();
    void fileExistsOnlyForFiles();
    void failedSaveReportsAndKeepsOldFile_data();
    void failedSaveReportsAndKeepsOldFile();
    void linesBeyondTheListLimitAreNeverLost();
};

void TestDirectoryFile::everyByteSurvivesLoadAndSave()
{
    // Every byte but CR and LF, in one line, sorted by value after a marker so
    // the line is not blank.
    QByteArray line = "X";
    for (int b = 0; b < 256; ++b) {
        if (b != '\r' && b != '\n')
            line += char(b);
    }
    QCOMPARE(line.size(), 255);
    const QString file = path(QStringLiteral("bytes.dir"));
    write(file, line + "\r\n");
    DirectoryList list;
    QVERIFY(LoadDirectory(file, list).ok);
    QCOMPARE(list.count(), 1);
    QVERIFY(SaveDirectory(file, list).ok);
    QCOMPARE(read(file), line + "\r\n");
}

void TestDirectoryFile::splitsLinesAndDropsBlankOnes_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
    QTest::newRow("lone LF") << QByteArray("a\nb\n") << QStringList{"a", "b"};
    QTest::newRow("lone CR") << QByteArray("a\rb\r") << QStringList{"a", "b"};
    QTest::newRow("mixed") << QByteArray("a\r\nb\nc\rd") << QStringList{"a", "b", "c", "d"};
    QTest::newRow("LF CR is two line ends") << QByteArray("a\n\rb") << QStringList{"a", "b"};
    QTest::newRow("blank lines dropped")
        << QByteArray("\r\n   \r\na\r\n\r\n\n") << QStringList{"a"};
    QTest::newRow("blanks kept around text") << QByteArray("  a  \r\n") << QStringList{"  a  "};
    QTest::newRow("tabs are not blank") << QByteArray("\t\r\n") << QStringList{"\t"};
    QTest::newRow("last line without line end") << QByteArray("a\r\nb") << QStringList{"a", "b"};
    QTest::newRow("NUL kept") << QByteArray("a\0b\r\n", 5)
                              << QStringList{QString::fromUtf16(u"a\0b", 3)};
}

void TestDirectoryFile::splitsLinesAndDropsBlankOnes()
{
    QFETCH(QByteArray, contents);
    QFETCH(QStringList, lines);
    QCOMPARE(DirectoryLines(contents), lines);
}

void TestDirectoryFile::savesSortedWithCrLf()
{
    const QString file = path(QStringLiteral("unsorted.dir"));
    write(file, "zeta\nAlpha\r\n\r\n  gamma\rbeta");
    DirectoryList list;
    QVERIFY(LoadDirectory(file, list).ok);
    QVERIFY(SaveDirectory(file, list).ok);
    // A line with leading blanks sorts by its blanks.
    QCOMPARE(read(file), QByteArray("  gamma\r\nAlpha\r\nbeta\r\nzeta\r\n"));
}

void TestDirectoryFile::sortsIgnoringCaseAndKeepsEqualLinesInOrder_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("C") << QStringLiteral("C");
    QTest::newRow("English") << QStringLiteral("en_US");
    QTest::newRow("German") << QStringLiteral("de_DE");
}

void TestDirectoryFile::sortsIgnoringCaseAndKeepsEqualLinesInOrder()
{
    QFETCH(QString, locale);
    QLocale::setDefault(QLocale(locale));
    DirectoryList list;
    QLocale::setDefault(QLocale::c());
    list.load({QStringLiteral("bob"), QStringLiteral("ALICE"), QStringLiteral("Bob"),
               QStringLiteral("alice"), QStringLiteral("BOB")});
    QCOMPARE(entries(list), (QStringList{"ALICE", "alice", "bob", "Bob", "BOB"}));
    list.insert(QStringLiteral("boB"));
    list.insert(QStringLiteral("Carol"));
    list.insert(QStringLiteral("aaron"));
    QCOMPARE(entries(list),
             (QStringList{"aaron", "ALICE", "alice", "bob", "Bob", "BOB", "boB", "Carol"}));
}

void TestDirectoryFile::selectionFollowsItsEntry()
{
    DirectoryList list;
    list.load({QStringLiteral("b"), QStringLiteral("d")});
    QSignalSpy changed(&list, &DirectoryList::selectionChanged);
    list.setSelectedIndex(1);
    QCOMPARE(changed.count(), 1);
    list.insert(QStringLiteral("a"));
    QCOMPARE(list.selectedIndex(), 2);
    QCOMPARE(list.at(2), QStringLiteral("d"));
    list.insert(QStringLiteral("e"));
    QCOMPARE(list.selectedIndex(), 2);
    list.removeAt(0);
    QCOMPARE(list.selectedIndex(), 1);
    list.removeAt(1);
    QCOMPARE(list.selectedIndex(), -1);
    list.setSelectedIndex(7);
    QCOMPARE(list.selectedIndex(), -1);
}

void TestDirectoryFile::emptyFileAndEmptyList()
{
    const QString file = path(QStringLiteral("empty.dir"));
    write(file, {});
    DirectoryList list;
    list.load({QStringLiteral("old")});
    QVERIFY(LoadDirectory(file, list).ok);
    QCOMPARE(list.count(), 0);
    QVERIFY(SaveDirectory(file, list).ok);
    QCOMPARE(read(file), QByteArray());
    QVERIFY(QFileInfo::exists(file));
}

void TestDirectoryFile::fileExistsOnlyForFiles()
{
    const QString file = path(QStringLiteral("exists.dir"));
    write(file, "a\r\n");
    QVERIFY(FileExists(file));
    QVERIFY(!FileExists(path(QStringLiteral("absent.dir"))));
    QVERIFY(!FileExists(m_dir.path()));
}

void TestDirectoryFile::failedSaveReportsAndKeepsOldFile_data()
{
    QTest::addColumn<bool>("diskFull");
    QTest::newRow("disk full") << true;
    QTest::newRow("folder in the way") << false;
}

void TestDirectoryFile::failedSaveReportsAndKeepsOldFile()
{
    QFETCH(bool, diskFull);
    const QString file = path(diskFull ? QStringLiteral("full.dir") : QStringLiteral("folder.dir"));
    const QByteArray old = "old entry\r\n";
    if (diskFull)
        write(file, old);
    else
        QVERIFY(QDir().mkdir(file));
    DirectoryList list;
    for (int i = 0; i < 100; ++i)
        list.insert(QStringLiteral("entry number %1").arg(i));
    FileResult result;
    {
        FileLimit limit(64);
        result = SaveDirectory(file, list);
    }
    QVERIFY(!result.ok);
    QVERIFY(!result.error.isEmpty());
    if (diskFull)
        QCOMPARE(read(file), old);
    else
        QVERIFY(QFileInfo(file).isDir());
    QCOMPARE(list.count(), 100); // the list in memory stays changed
}

void TestDirectoryFile::linesBeyondTheListLimitAreNeverLost()
{
    const int total = DirectoryList::MaxEntries + 5;
    QByteArray contents;
    for (int i = total - 1; i >= 0; --i)
        contents += "entry " + QByteArray::number(i).rightJustified(6, '0') + "\r\n";
    const QString file = path(QStringLiteral("huge.dir"));
    write(file, contents);

    DirectoryList list;
    QVERIFY(LoadDirectory(file, list).ok);
    QCOMPARE(list.count(), DirectoryList::MaxEntries);
    QCOMPARE(list.overflowCount(), 5);
    QCOMPARE(list.insert(QStringLiteral("one more")), -1);
    // After a deletion a new line fits, and the save still holds every line, sorted.
    list.removeAt(0);
    QVERIFY(list.insert(QStringLiteral("entry 099999")) >= 0);
    QVERIFY(SaveDirectory(file, list).ok);
    const QList<QByteArray> saved = read(file).split('\n');
    QCOMPARE(saved.size(), total + 1);
    QCOMPARE(saved[0], QByteArray("entry 000001\r"));
    QCOMPARE(saved[total - 2], QByteArray("entry 032771\r"));
    QCOMPARE(saved[total - 1], QByteArray("entry 099999\r"));
}

QTEST_GUILESS_MAIN(TestDirectoryFile)
#include "tst_directoryfile.moc"
