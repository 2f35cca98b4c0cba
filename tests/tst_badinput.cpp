#include "directory/AnsiText.h"
#include "directory/DirectoryEditor.h"
#include "directory/DirectoryFile.h"
#include "FakePlatform.h"
#include "FileLimit.h"
#include "StartedForm.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTest>

#include <sys/stat.h>

namespace {

// The lines of a directory file, as a sorted multiset, to compare contents
// regardless of order and line ends.
QList<QByteArray> linesOf(const QByteArray& contents)
{
    QList<QByteArray> lines;
    for (const QString& line : DirectoryLines(contents))
        lines << AnsiText::encode(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

QByteArray randomBytes(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& b : bytes)
        b = char(random.bounded(256));
    return bytes;
}

} // namespace

class TestBadInput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void strangeDirectoryFilesLoseNoLine_data();
    void strangeDirectoryFilesLoseNoLine();
    void strangeSettingsFilesStartAnyway_data();
    void strangeSettingsFilesStartAnyway();
    void pipesAreNotWaitedOn();
    void folderInPlaceOfTheDirectoryFile();
    void folderWhereNothingCanBeWritten();
    void fullDiskDuringAnEditorChange();
};

void TestBadInput::strangeDirectoryFilesLoseNoLine_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("random bytes") << randomBytes(64 * 1024, 1);
    QTest::newRow("lines of 100,000 characters") << QByteArray(100000, 'a') + "\r\n" +
                                                        QByteArray(100000, 'b') + "\n" +
                                                        QByteArray(99999, ' ') + "c";
    QByteArray many;
    for (int i = 0; i < 40000; ++i)
        many += "line " + QByteArray::number(i * 7919 % 40000) + "\r\n";
    QTest::newRow("40,000 lines") << many;
    QTest::newRow("NUL bytes") << QByteArray("a\0b\r\n\0\r\n\0\0\0", 12);
}

void TestBadInput::strangeDirectoryFilesLoseNoLine()
{
    QFETCH(QByteArray, contents);
    StartedForm s(contents);
    QVERIFY(s.started);
    // A change makes the program write the whole list back.
    DirectoryEditor editor(s.form);
    editor.Text1 = QStringLiteral("New");
    editor.Text2 = QStringLiteral("1");
    editor.cmdSave_Click();
    QList<QByteArray> expected = linesOf(contents);
    expected << QByteArray("New") + QByteArray(42 + 25, ' ') + "1";
    std::sort(expected.begin(), expected.end());
    if (s.form.SSList1().count() < DirectoryList::MaxEntries) {
        QCOMPARE(linesOf(s.readFile(QStringLiteral("TARNIVEL.DIR"))), expected);
    } else {
        // The full list refuses the new entry and keeps every line.
        expected.removeOne(QByteArray("New") + QByteArray(42 + 25, ' ') + "1");
        QVERIFY(s.form.SaveDirectoryFile(s.form.DirectoryFilePath));
        QCOMPARE(linesOf(s.readFile(QStringLiteral("TARNIVEL.DIR"))), expected);
    }
}

void TestBadInput::strangeSettingsFilesStartAnyway_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<int>("dialWait");
    QTest::addColumn<int>("commPort");
    QTest::newRow("random bytes") << randomBytes(4096, 2) << 3 << 1;
    QTest::newRow("random bytes in the section")
        << "[Tarnivel]\r\n" + randomBytes(4096, 3) << 3 << 1;
    QTest::newRow("far beyond 32 bits")
        << QByteArray(
               "[Tarnivel]\r\nDialWaitSecs=99999999999999999999999\r\n"
               "CommPort=-99999999999999999999\r\nForecolor=123456789012345678901234567890\r\n")
        << 3 << -32768;
    QTest::newRow("a line of a megabyte")
        << "[Tarnivel]\r\nCommPort=2" + QByteArray(1 << 20, '9') + "\r\n"
        << 3 << 32767;
}

void TestBadInput::strangeSettingsFilesStartAnyway()
{
    QFETCH(QByteArray, contents);
    QFETCH(int, dialWait);
    QFETCH(int, commPort);
    StartedForm s({}, contents);
    QVERIFY(s.started);
    QCOMPARE(s.form.settings.DialWaitSecs, dialWait);
    QCOMPARE(s.form.settings.CommPort, commPort);
    // A write keeps every other byte of the file.
    s.form.MinimizeOnUseCommand();
    QVERIFY(s.readFile(QStringLiteral("TARNIVEL.INI")).contains(contents.left(1000)));
}

void TestBadInput::pipesAreNotWaitedOn()
{
    StartedForm s;
    QFile::remove(s.path(QStringLiteral("TARNIVEL.INI")));
    QFile::remove(s.path(QStringLiteral("TARNIVEL.DIR")));
    QCOMPARE(mkfifo(qPrintable(s.path(QStringLiteral("TARNIVEL.INI"))), 0600), 0);
    QCOMPARE(mkfifo(qPrintable(s.path(QStringLiteral("TARNIVEL.DIR"))), 0600), 0);
    FakePlatform fake;
    MainForm form(fake.platform());
    Shell shell(form, s.dir.path());
    QVERIFY(shell.StartUp({})); // returns: nothing waits on the pipes
    QVERIFY(fake.messages().first().contains(QStringLiteral("Can't locate")));
    QVERIFY(!QFileInfo(s.path(QStringLiteral("TARNIVEL.INI"))).isFile()); // left alone
}

void TestBadInput::folderInPlaceOfTheDirectoryFile()
{
    StartedForm s;
    QFile::remove(s.path(QStringLiteral("TARNIVEL.DIR")));
    QVERIFY(QDir().mkdir(s.path(QStringLiteral("TARNIVEL.DIR"))));
    FakePlatform fake;
    MainForm form(fake.platform());
    Shell shell(form, s.dir.path());
    QVERIFY(shell.StartUp({}));
    QVERIFY(fake.messages().first().contains(QStringLiteral("Can't locate")));
    DirectoryEditor editor(form);
    editor.Text1 = QStringLiteral("Ann");
    editor.Text2 = QStringLiteral("1");
    editor.cmdSave_Click();
    QCOMPARE(form.SSList1().count(), 1);
    const QString report = fake.messages().last();
    QVERIFY2(report.contains(form.DirectoryFilePath) &&
                 report.contains(QStringLiteral("A folder of that name is in the way.")),
             qPrintable(report));
    QVERIFY(QFileInfo(s.path(QStringLiteral("TARNIVEL.DIR"))).isDir());
    QVERIFY(QFileInfo(s.path(QStringLiteral("TARNIVEL.DI$"))).isFile());
}

void TestBadInput::folderWhereNothingCanBeWritten()
{
    // Nothing can be created in /proc, not even by root.
    FakePlatform fake;
    MainForm form(fake.platform());
    Shell shell(form, QStringLiteral("/proc"));
    QVERIFY(shell.StartUp({}));
    QVERIFY(!QFileInfo::exists(QStringLiteral("/proc/TARNIVEL.INI"))); // the failure is silent
    QVERIFY(form.mnuOntop()); // and the value stays in effect
    fake.log.clear();
    DirectoryEditor editor(form);
    editor.Text1 = QStringLiteral("Ann");
    editor.Text2 = QStringLiteral("1");
    editor.cmdSave_Click();
    const QStringList messages = fake.messages();
    QCOMPARE(messages.size(), 2);
    QVERIFY(messages[0].contains(QStringLiteral("/proc/TARNIVEL.DI$")));
    QVERIFY(messages[1].contains(QStringLiteral("/proc/TARNIVEL.DIR")));
    QCOMPARE(form.SSList1().count(), 1);
}

void TestBadInput::fullDiskDuringAnEditorChange()
{
    const QByteArray old = entryLine("Ann", "1");
    StartedForm s(old);
    s.writeFile(QStringLiteral("TARNIVEL.DI$"), old);
    DirectoryEditor editor(s.form);
    editor.Text1 = QString(30, u'x');
    editor.Text2 = QStringLiteral("2");
    {
        FileLimit limit(8); // less than any of the files
        editor.cmdSave_Click();
        s.form.MinimizeOnUseCommand();
    }
    QCOMPARE(s.fake.messages().size(), 2);
    QCOMPARE(s.readFile(QStringLiteral("TARNIVEL.DIR")), old);
    QCOMPARE(s.readFile(QStringLiteral("TARNIVEL.DI$")), old);
    QCOMPARE(s.readFile(QStringLiteral("TARNIVEL.INI")), QByteArray("[Tarnivel]\r\n"));
    QCOMPARE(s.form.SSList1().count(), 2);
    QVERIFY(s.form.mnuMinimize());
    QCOMPARE(QDir(s.dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3); // no leftovers
}

QTEST_GUILESS_MAIN(TestBadInput)
#include "tst_badinput.moc"
