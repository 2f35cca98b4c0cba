/*
 * Takes directory files through LoadDirectory, DirectoryList and SaveDirectory and checks the
 * bytes on disk, the order of the entries and the selected index. Loading splits Windows-1252
 * bytes into lines, drops blank ones and sorts the rest; saving writes the sorted lines back with
 * CR LF. A list keeps the collation of the default locale in force when it was constructed, so
 * tests that depend on a locale set it before creating the list and restore the C locale right
 * after. The tests share one temporary folder and use different file names within it.
 */
#include "directory/AnsiText.h"
#include "directory/DirectoryFile.h"
#include "directory/DirectoryList.h"
#include "FileLimit.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <random>

#include "TestFiles.h"

class TestDirectoryFile : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object and removes its folder when destroyed. Rows of one test
    // reuse the same file name, so each row overwrites the file of the row before.
    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }
    static QByteArray read(const QString& path) { return readBytes(path); }
    static void write(const QString& path, const QByteArray& bytes)
    {
        // A failed QVERIFY returns from this helper alone. The calling test is marked as failed
        // but still runs on.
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
    void holdsAndSavesEachCharacterAsItsWindows1252Byte_data();
    void holdsAndSavesEachCharacterAsItsWindows1252Byte();
    void splitsLinesAndDropsBlankOnes_data();
    void splitsLinesAndDropsBlankOnes();
    void savesSortedWithCrLf();
    void sortsIgnoringCaseAndKeepsEqualLinesInOrder_data();
    void sortsIgnoringCaseAndKeepsEqualLinesInOrder();
    void loadsLargeFilesInTheCollatorsOrder_data();
    void loadsLargeFilesInTheCollatorsOrder();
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
    // 256 values less CR and LF leave 254, and the marker makes 255. NUL and the five bytes
    // without a Windows-1252 character are among them, so neither may end the line or turn into
    // something else.
    QCOMPARE(line.size(), 255);
    const QString file = path(QStringLiteral("bytes.dir"));
    write(file, line + "\r\n");
    DirectoryList list;
    QVERIFY(LoadDirectory(file, list).ok);
    QCOMPARE(list.count(), 1);
    QVERIFY(SaveDirectory(file, list).ok);
    QCOMPARE(read(file), line + "\r\n");
}

void TestDirectoryFile::holdsAndSavesEachCharacterAsItsWindows1252Byte_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("plain ASCII, not a multiple of four")
        << QStringLiteral("abcdefghi") << QByteArray("abcdefghi");
    QTest::newRow("Latin-1 letters")
        << QStringLiteral("Jos\u00e9 M\u00fcller \u00c5") << QByteArray("Jos\xe9 M\xfcller \xc5");
    QTest::newRow("euro sign first") << QStringLiteral("\u20acuro") << QByteArray("\x80uro");
    QTest::newRow("euro sign after eight ASCII")
        << QStringLiteral("Price is\u20ac 5") << QByteArray("Price is\x80 5");
    QTest::newRow("curly quotes, dash, ellipsis") << QStringLiteral("\u201cA\u201d \u2013 b\u2026")
                                                  << QByteArray("\x93"
                                                                "A\x94 \x96 b\x85");
    // These five bytes have no character in Windows-1252. They map to the code points of the same
    // number and back, without which a load and save would change them.
    QTest::newRow("undefined bytes keep their number")
        << QStringLiteral("a\u0081\u008d\u008f\u0090\u009d") << QByteArray("a\x81\x8d\x8f\x90\x9d");
    // Characters without a byte become a question mark, one for one. U+0085 is among them although
    // byte 0x85 exists, because that byte stands for the ellipsis; only the five undefined bytes
    // keep their number.
    QTest::newRow("not in the code page") << QStringLiteral("\u0141\u00f3d\u017a \u0085 \u4e2d")
                                          << QByteArray("?\xf3"
                                                        "d? ? ?");
}

void TestDirectoryFile::holdsAndSavesEachCharacterAsItsWindows1252Byte()
{
    QFETCH(QString, entry);
    QFETCH(QByteArray, bytes);
    DirectoryList list;
    list.insert(entry);
    // The list shows what the file holds.
    QCOMPARE(list.at(0), AnsiText::decode(bytes));
    // What the letter search looks at: the first character alone.
    QCOMPARE(list.firstCharacter(0), list.at(0).at(0));
    const QString file = path(QStringLiteral("encoded.dir"));
    QVERIFY(SaveDirectory(file, list).ok);
    QCOMPARE(read(file), bytes + "\r\n");
}

void TestDirectoryFile::splitsLinesAndDropsBlankOnes_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
    QTest::newRow("lone LF") << QByteArray("a\nb\n") << QStringList{"a", "b"};
    QTest::newRow("lone CR") << QByteArray("a\rb\r") << QStringList{"a", "b"};
    QTest::newRow("mixed") << QByteArray("a\r\nb\nc\rd") << QStringList{"a", "b", "c", "d"};
    // The CR after the LF ends a second, empty line, which is then dropped as blank, so two lines
    // remain.
    QTest::newRow("LF CR is two line ends") << QByteArray("a\n\rb") << QStringList{"a", "b"};
    QTest::newRow("blank lines dropped")
        << QByteArray("\r\n   \r\na\r\n\r\n\n") << QStringList{"a"};
    QTest::newRow("blanks kept around text") << QByteArray("  a  \r\n") << QStringList{"  a  "};
    QTest::newRow("tabs are not blank") << QByteArray("\t\r\n") << QStringList{"\t"};
    QTest::newRow("last line without line end") << QByteArray("a\r\nb") << QStringList{"a", "b"};
    // The length of 5 is needed because QByteArray would otherwise stop at the NUL and hold only
    // "a". The expected string gives its length of 3 for the same reason.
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
    // One input holds all three line ends, an empty line and a last line without an end. The save
    // must bring them to a single form, CR LF after each entry including the last.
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
    // The default locale matters only while the list is constructed. Putting C back before the
    // load also keeps the setting from reaching later tests.
    QLocale::setDefault(QLocale(locale));
    DirectoryList list;
    QLocale::setDefault(QLocale::c());
    list.load({QStringLiteral("bob"), QStringLiteral("ALICE"), QStringLiteral("Bob"),
               QStringLiteral("alice"), QStringLiteral("BOB")});
    QCOMPARE(entries(list), (QStringList{"ALICE", "alice", "bob", "Bob", "BOB"}));
    // An inserted line goes behind the entries it equals, so "boB" lands after "BOB", just as if
    // it had come last in the loaded file.
    list.insert(QStringLiteral("boB"));
    list.insert(QStringLiteral("Carol"));
    list.insert(QStringLiteral("aaron"));
    QCOMPARE(entries(list),
             (QStringList{"aaron", "ALICE", "alice", "bob", "Bob", "BOB", "boB", "Carol"}));
}

void TestDirectoryFile::loadsLargeFilesInTheCollatorsOrder_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("C") << QStringLiteral("C");
    QTest::newRow("English") << QStringLiteral("en_US");
    QTest::newRow("German: umlauts beside their vowels") << QStringLiteral("de_DE");
    QTest::newRow("Swedish: umlauts after z") << QStringLiteral("sv_SE");
    QTest::newRow("Danish: aa sorts as one letter") << QStringLiteral("da_DK");
    QTest::newRow("Czech: ch sorts as one letter") << QStringLiteral("cs_CZ");
    QTest::newRow("Turkish: dotted and dotless i") << QStringLiteral("tr_TR");
    QTest::newRow("Canadian French: accents from the end") << QStringLiteral("fr_CA");
}

// A large file of random lines in every shape a directory can hold: names
// that differ only in case or accents, letters that sort as two ("ß", "æ",
// "½") or two that sort as one, control characters the collation skips, the
// bytes Windows-1252 leaves undefined, leading blanks, equal lines, and entries
// whose first 70 characters are alike. The list must hold them in exactly the
// order a stable sort with the locale's collator gives.
void TestDirectoryFile::loadsLargeFilesInTheCollatorsOrder()
{
    QFETCH(QString, locale);
    const QLocale collation(locale);
    // The seed comes from the locale name alone, so each row draws its own sequence of lines
    // without depending on the time of the run.
    std::mt19937 random(unsigned(qHash(locale)));
    // Gives a number from 0 to size - 1. The size must not be 0, which is why the shapes that copy
    // an earlier line first check that there is one.
    auto pick = [&random](int size) {
        return int(random() % unsigned(size));
    };
    // Some words are written as two adjacent literals because a hex escape takes in every hex
    // digit that follows: "\xc5berg" would read the b and e as part of the escape.
    const QList<QByteArray> stems = {
        "M\xfcller",
        "Mueller",
        "muller",
        "MULLER",
        "Stra\xdf" // NOLINT(bugprone-suspicious-missing-comma): one word, its "e" apart
        "e",
        "Strasse",
        "strase",
        "\xd8ster",
        "Oster",
        "Aaberg",
        "\xc5"
        "berg",
        "Aby",
        "Chmel",
        "Cihla",
        "Hrad",
        "Ilhan",
        "\xddlmaz",
        "Iris",
        "iris",
        "\xc6r\xf8",
        "Aero",
        "\x8cuvre",
        "Oeuvre",
        "Zo\xeb",
        "Zoe",
        "Jos\xe9",
        "JOSE",
        "jose",
        "C\xf4te",
        "cote",
        "Cot\xe9",
        "O'Brien",
        "obrien",
        "van der Berg",
        "Smith-Jones",
        "\x8a\x9eic",
        "Sizic",
        "\xbd price",
        "1/2 price",
        "\x85 more",
        "... more",
        "\x99 Mark",
        "TM Mark",
        "\x80uro",
        "a\x01"
        "b",
        "ab",
        "\t tab",
        "\x81\x8d\x8f\x90\x9d",
        "12",
        "012",
        "-12",
        "#5",
        "(555)",
        "!",
    };
    const QByteArray letters = "abcdeghilnorstuyzABCHIORSZ \xe4\xc4\xe5\xe9\xc9\xf6\xd6\xfc"
                               "\xdf\xe6\xf8\xe7\x9a\x8e\x9f\xff\xfd.,'-()*0123456789\x01\x85";
    QList<QByteArray> lines;
    for (int i = 0; i < 6000; ++i) {
        QByteArray line;
        // Shapes 0 and 1 each come up about once in ten lines and reuse an earlier one. Shape 2
        // adds a tail of up to 39 letters, the others up to 7. The first line falls to the last
        // branch whatever its shape.
        const int shape = pick(10);
        if (shape == 0 && !lines.isEmpty()) {
            line = lines[pick(int(lines.size()))]; // an equal line
        } else if (shape == 1 && !lines.isEmpty()) {
            line = lines[pick(int(lines.size()))]; // the same but for case
            for (char& c : line) {
                // About half the characters change case. The cast to uchar keeps bytes above 0x7F
                // from becoming negative and so huge code points. Bytes 0x80 to 0x9F count as
                // control characters here and stay as they are.
                if (pick(2))
                    c = QChar::isLower(uchar(c)) ? char(QChar::toUpper(uchar(c)))
                                                 : char(QChar::toLower(uchar(c)));
            }
        } else {
            // About a quarter of the lines start with one to three blanks, which count in the
            // sort.
            line = QByteArray(pick(4) == 0 ? pick(3) + 1 : 0, ' ') + stems[pick(int(stems.size()))];
            for (int n = pick(shape == 2 ? 40 : 8); n > 0; --n)
                line += letters[pick(int(letters.size()))];
            if (pick(2)) {
                // Builds the entry layout: a text of up to 45 characters is filled to 45, 25
                // blanks follow and the number starts at index 70. Longer texts are not cut. With
                // only 100 different numbers, lines can agree up to the number and differ in its
                // last two digits.
                line = line.leftJustified(45, ' ') + QByteArray(25, ' ');
                line += QByteArray::number(5550000 + pick(100));
            }
        }
        lines.append(line);
    }
    const QString file = path(QStringLiteral("random.dir"));
    write(file, lines.join("\r\n") + "\r\n");

    QStringList expected = DirectoryLines(read(file));
    // No generated line is blank or contains CR or LF, so splitting must give back all 6000. A
    // different count would mean that the comparison below pairs the wrong lines.
    QCOMPARE(expected.size(), lines.size());
    QCollator collator(collation);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The reference order works on the same decoded lines in file order. A stable sort is needed
    // because lines that differ only in case compare as equal and must keep their places.
    std::stable_sort(
        expected.begin(), expected.end(),
        [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });

    // The list is created under the tested locale but loaded under C. It can match the reference
    // only by keeping the collation it took at construction.
    QLocale::setDefault(collation);
    DirectoryList list;
    QLocale::setDefault(QLocale::c());
    QVERIFY(LoadDirectory(file, list).ok);
    const QStringList loaded = entries(list);
    // Stops at the first entry out of place and shows both texts, since the index alone would say
    // little about which collation rule was missed.
    for (qsizetype i = 0; i < expected.size(); ++i) {
        if (loaded[i] != expected[i])
            QFAIL(qPrintable(QStringLiteral("line %1: \"%2\", the collator wants \"%3\"")
                                 .arg(i)
                                 .arg(loaded[i], expected[i])));
    }
}

void TestDirectoryFile::selectionFollowsItsEntry()
{
    DirectoryList list;
    list.load({QStringLiteral("b"), QStringLiteral("d")});
    QSignalSpy changed(&list, &DirectoryList::selectionChanged);
    // Selects "d". The spy was attached after the load, so it counts just this one change.
    list.setSelectedIndex(1);
    QCOMPARE(changed.count(), 1);
    // "a" sorts before the selected entry and moves it from 1 to 2, while "e" sorts behind it and
    // leaves the index alone. Removing index 0 later moves it back to 1.
    list.insert(QStringLiteral("a"));
    QCOMPARE(list.selectedIndex(), 2);
    QCOMPARE(list.at(2), QStringLiteral("d"));
    list.insert(QStringLiteral("e"));
    QCOMPARE(list.selectedIndex(), 2);
    list.removeAt(0);
    QCOMPARE(list.selectedIndex(), 1);
    // Index 1 is now "d" itself. Removing the selected entry clears the selection instead of
    // passing it to the neighbour that takes its place.
    list.removeAt(1);
    QCOMPARE(list.selectedIndex(), -1);
    // Only "b" and "e" are left, so 7 is out of range and leaves nothing selected.
    list.setSelectedIndex(7);
    QCOMPARE(list.selectedIndex(), -1);
}

void TestDirectoryFile::emptyFileAndEmptyList()
{
    const QString file = path(QStringLiteral("empty.dir"));
    write(file, {});
    DirectoryList list;
    // Starts with an entry in the list so that the count of 0 shows that a load replaces the
    // contents, even when the file has none.
    list.load({QStringLiteral("old")});
    QVERIFY(LoadDirectory(file, list).ok);
    QCOMPARE(list.count(), 0);
    // Reading past the end gives an empty string and a null character, so callers may ask for
    // index 0 of an empty list.
    QCOMPARE(list.at(0), QString());
    QCOMPARE(list.firstCharacter(0), QChar());
    // Saving an empty list leaves a file of zero bytes in place; it does not remove the file.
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
    // The two rows need different things at the path: a file with known bytes that must survive,
    // or a folder that no save can replace with a file.
    if (diskFull)
        write(file, old);
    else
        QVERIFY(QDir().mkdir(file));
    DirectoryList list;
    for (int i = 0; i < 100; ++i)
        list.insert(QStringLiteral("entry number %1").arg(i));
    FileResult result;
    {
        // The limit lives only inside this block, so it is gone before the checks below read the
        // file.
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
    // The largest number expected in the save, 32771, is total - 1. That makes total 32772 and
    // MaxEntries 32767.
    const int total = DirectoryList::MaxEntries + 5;
    QByteArray contents;
    // The file runs in descending order, so keeping its first lines and keeping the first sorted
    // ones give different results. Six digits with leading zeros make text order and number order
    // agree.
    for (int i = total - 1; i >= 0; --i)
        contents += "entry " + QByteArray::number(i).rightJustified(6, '0') + "\r\n";
    const QString file = path(QStringLiteral("huge.dir"));
    write(file, contents);

    DirectoryList list;
    QVERIFY(LoadDirectory(file, list).ok);
    QCOMPARE(list.count(), DirectoryList::MaxEntries);
    // The five lines over the limit are the last in sorted order, 32767 to 32771, not the last
    // five of the file. Entry 000000 is therefore in the list and is the one removed below; a cut
    // before sorting would have removed 000005.
    QCOMPARE(list.overflowCount(), 5);
    QCOMPARE(list.insert(QStringLiteral("one more")), -1);
    // After a deletion a new line fits, and the save still holds every line, sorted.
    list.removeAt(0);
    // The insert fits because the removal left a free place that no overflow line moved into.
    QVERIFY(list.insert(QStringLiteral("entry 099999")) >= 0);
    QVERIFY(SaveDirectory(file, list).ok);
    const QList<QByteArray> saved = read(file).split('\n');
    // One line was removed and one added, so total lines are saved. Splitting at LF leaves a CR on
    // each and adds an empty piece after the last, hence total + 1.
    QCOMPARE(saved.size(), total + 1);
    QCOMPARE(saved[0], QByteArray("entry 000001\r"));
    // The overflow lines come back in their sorted places: 32771 is the highest of them and stands
    // just before the inserted 099999.
    QCOMPARE(saved[total - 2], QByteArray("entry 032771\r"));
    QCOMPARE(saved[total - 1], QByteArray("entry 099999\r"));
}

QTEST_GUILESS_MAIN(TestDirectoryFile)
#include "tst_directoryfile.moc"
