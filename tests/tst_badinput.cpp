/*
 * Starts the program on damaged, huge, unreadable or unwritable files and checks that it comes up
 * and that the user's entries survive. A test lays out a folder, starts the program there through
 * StartedForm or StartedIn, forces a write with the directory editor or a menu command, then
 * compares the bytes on disk with the messages and the list in memory. The files at stake are
 * TARNIVEL.DIR, its mirror TARNIVEL.DI$ and TARNIVEL.INI. Some cases depend on the system and the
 * user: pipes, /proc, file modes and ownership, with skips for root or for anyone else.
 */
#include "directory/AnsiText.h"
#include "directory/DirectoryFile.h"
#include "FakePlatform.h"
#include "FileLimit.h"
#include "FormStores.h"
#include "StartedForm.h"
#include "ui/DirectoryEditor.h"
#include "WriteCounter.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The lines of a directory file, as a sorted multiset, to compare contents
// regardless of order and line ends.
QList<QByteArray> linesOf(const QByteArray& contents)
{
    // Lines are split by the program's own DirectoryLines() and encoded back to bytes, so both
    // sides of a comparison go through the same conversion. Duplicates are kept, so a lost repeat
    // would show.
    QList<QByteArray> lines;
    for (const QString& line : DirectoryLines(contents))
        lines << AnsiText::encode(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The same seed gives the same bytes in every run, so a failure can be repeated.
QByteArray randomBytes(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    // Left uninitialised because the loop below writes each byte.
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& b : bytes)
        b = char(random.bounded(256));
    return bytes;
}

// The program started on the files a folder already holds.
struct StartedIn
{
    // Unlike StartedForm, this writes no files first, attaches no dial and leaves the log alone,
    // so a test can read the messages of the start itself.
    explicit StartedIn(const QString& folder)
        : stores(fake.platform().dialogs, ProgramConstants::inFolder(folder)),
          form(fake.platform(), ProgramConstants::inFolder(folder), stores.settings,
               stores.directory),
          shell(form)
    {
        // The view has to be in place before StartUp(), which runs the program's start on it.
        form.setView(&view);
        started = shell.StartUp({});
    }
    // Members are built in this order, and the form takes references to the doubles and the
    // stores, so they must stay above it. Destruction runs the other way round.
    FakePlatform fake;
    FakeMainView view;
    FormStores stores;
    MainForm form;
    Shell shell;
    bool started = false;
};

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
    void unreadableDirectoryFileWritesNeitherFile_data();
    void unreadableDirectoryFileWritesNeitherFile();
    void folderWhereNothingCanBeWritten();
    void leftoversOfKilledSavesGoAtTheNextStart_data();
    void leftoversOfKilledSavesGoAtTheNextStart();
    void everyTemporaryFileIsOneTheStartTakesAway();
    void fullDiskDuringAnEditorChange();
};

void TestBadInput::strangeDirectoryFilesLoseNoLine_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("random bytes") << randomBytes(64 * 1024, 1);
    // The third line is 99,999 blanks and a "c", with no line end, so a long indent and an
    // unfinished last line are covered as well.
    QTest::newRow("lines of 100,000 characters") << QByteArray(100000, 'a') + "\r\n" +
                                                        QByteArray(100000, 'b') + "\n" +
                                                        QByteArray(99999, ' ') + "c";
    QByteArray many;
    // 7919 shares no factor with 40000, so each number from 0 to 39999 comes up once, but out of
    // order: i = 5 gives 39595 and i = 6 gives 7514.
    for (int i = 0; i < 40000; ++i)
        many += "line " + QByteArray::number(i * 7919 % 40000) + "\r\n";
    QTest::newRow("40,000 lines") << many;
    // The length is given because a plain literal would end at its first NUL. The 12 includes the
    // literal's own closing NUL, so the last line is four NULs.
    QTest::newRow("NUL bytes") << QByteArray("a\0b\r\n\0\r\n\0\0\0", 12);
}

// Adds one entry to make the program write the list back, then compares the file with the old
// lines plus the new one, regardless of order.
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
    // "New" filled out to 45 takes 42 blanks; 25 more stand before the number.
    expected << QByteArray("New") + QByteArray(42 + 25, ' ') + "1";
    std::sort(expected.begin(), expected.end());
    // The count is taken after the save. Below the maximum the new entry must have gone in.
    if (s.form.SSList1().count() < DirectoryList::MaxEntries) {
        QCOMPARE(linesOf(s.readFile(QStringLiteral("TARNIVEL.DIR"))), expected);
    } else {
        // The full list refuses the new entry and keeps every line.
        expected.removeOne(QByteArray("New") + QByteArray(42 + 25, ' ') + "1");
        // A refused entry need not cause a write, so the list is written out here to see what it
        // holds.
        QVERIFY(s.directory.saveFile(s.form.constants().DirectoryFilePath));
        QCOMPARE(linesOf(s.readFile(QStringLiteral("TARNIVEL.DIR"))), expected);
    }
}

void TestBadInput::strangeSettingsFilesStartAnyway_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<int>("dialWait");
    QTest::addColumn<int>("commPort");
    // 3 and 1 are expected wherever the file gives no usable value for the two settings.
    QTest::newRow("random bytes") << randomBytes(4096, 2) << 3 << 1;
    QTest::newRow("random bytes in the section")
        << "[Tarnivel]\r\n" + randomBytes(4096, 3) << 3 << 1;
    // The two settings differ in how they treat a number that is too large: DialWaitSecs comes out
    // as 3, while CommPort stops at the lowest 16-bit value.
    QTest::newRow("far beyond 32 bits")
        << QByteArray(
               "[Tarnivel]\r\nDialWaitSecs=99999999999999999999999\r\n"
               "CommPort=-99999999999999999999\r\nForecolor=123456789012345678901234567890\r\n")
        << 3 << -32768;
    // The value is a 2 followed by 1,048,576 nines; CommPort is to stop at 32767, the highest
    // 16-bit value.
    QTest::newRow("a line of a megabyte")
        << "[Tarnivel]\r\nCommPort=2" + QByteArray(1 << 20, '9') + "\r\n"
        << 3 << 32767;
}

// Checks the values the start settled on, then has the program write a setting and looks for the
// old text in the new file.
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
    // Compares the first 1000 bytes, or all of a shorter file. They may stand anywhere, as the
    // write adds to the file.
    QVERIFY(s.readFile(QStringLiteral("TARNIVEL.INI")).contains(contents.left(1000)));
}

void TestBadInput::pipesAreNotWaitedOn()
{
    // Used for its folder and files; the program under test is the second one, started below once
    // the files have been replaced.
    StartedForm s;
    QFile::remove(s.path(QStringLiteral("TARNIVEL.INI")));
    QFile::remove(s.path(QStringLiteral("TARNIVEL.DIR")));
    // Opening a pipe for reading normally blocks until something opens it for writing. Nothing
    // does here, so a plain open would hang the test.
    QCOMPARE(mkfifo(qPrintable(s.path(QStringLiteral("TARNIVEL.INI"))), 0600), 0);
    QCOMPARE(mkfifo(qPrintable(s.path(QStringLiteral("TARNIVEL.DIR"))), 0600), 0);
    FakePlatform fake;
    const ProgramConstants constants = ProgramConstants::inFolder(s.dir.path());
    FormStores stores(fake.platform().dialogs, constants);
    MainForm form(fake.platform(), constants, stores.settings, stores.directory);
    Shell shell(form);
    QVERIFY(shell.StartUp({})); // returns: nothing waits on the pipes
    // This double is new, so its first message comes from this start.
    QVERIFY(fake.messages().first().contains(QStringLiteral("Unable to read")));
    // A save that renamed a new file into place would have left an ordinary file here.
    QVERIFY(!QFileInfo(s.path(QStringLiteral("TARNIVEL.INI"))).isFile()); // left alone
}

void TestBadInput::unreadableDirectoryFileWritesNeitherFile_data()
{
    QTest::addColumn<QString>("inPlace");
    QTest::addColumn<QString>("why");
    QTest::newRow("a folder") << "folder"
                              << "A folder of that name is in the way.";
    QTest::newRow("a pipe") << "pipe"
                            << "It is not an ordinary file.";
    QTest::newRow("a file the user may not read") << "unreadable"
                                                  << "Permission denied";
}

// When the directory file cannot be read, the list starts empty. Writing that list out would
// replace the mirror, the last good copy, so both files must stay as they are while the user's
// changes live in memory only.
void TestBadInput::unreadableDirectoryFileWritesNeitherFile()
{
    QFETCH(QString, inPlace);
    QFETCH(QString, why);
    // File modes do not stop root from reading, so the row would prove nothing.
    if (inPlace == u"unreadable" && ::geteuid() == 0)
        QSKIP("root reads every file");
    QTemporaryDir dir;
    const QString directory = dir.filePath(QStringLiteral("TARNIVEL.DIR"));
    const QString mirror = dir.filePath(QStringLiteral("TARNIVEL.DI$"));
    const QByteArray copy = entryLine("Ann", "1") + entryLine("Bob", "2");
    QVERIFY(writeBytes(mirror, copy)); // the user's one other copy
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("TARNIVEL.INI")), "[Tarnivel]\r\n"));
    if (inPlace == u"folder")
        QVERIFY(QDir().mkdir(directory));
    else if (inPlace == u"pipe")
        QCOMPARE(mkfifo(qPrintable(directory), 0600), 0);
    else
        QVERIFY(writeBytes(directory, copy) && ::chmod(qPrintable(directory), 0) == 0);

    StartedIn program(dir.path());
    QVERIFY(program.started);
    FakePlatform& fake = program.fake;
    MainForm& form = program.form;
    // One message for the start, not one for each file.
    QCOMPARE(fake.messages().size(), 1);
    QVERIFY2(fake.messages().first().contains(
                 QStringLiteral("Unable to read %1:\n%2").arg(directory, why)),
             qPrintable(fake.messages().first()));

    // Every change the user makes stays in the list, and each says once why
    // neither file is written.
    DirectoryEditor editor(form);
    editor.Text1 = QStringLiteral("Cy");
    editor.Text2 = QStringLiteral("3");
    // Clears the start's message, so that the count below covers the editor's changes only.
    fake.log.clear();
    editor.cmdSave_Click();
    // One, not three: Ann and Bob were never loaded.
    QCOMPARE(form.SSList1().count(), 1);
    form.SSList1().setSelectedIndex(0);
    // The first click only asks; the entry goes with the second.
    editor.cmdDelete_Click();
    editor.cmdDelete_Click(); // confirmed
    QCOMPARE(form.SSList1().count(), 0);
    const QStringList messages = fake.messages();
    // One for the added entry and one for the deleted one. Each names the unreadable file, the
    // reason and the mirror.
    QCOMPARE(messages.size(), 2);
    for (const QString& message : messages)
        QVERIFY2(message.contains(directory) && message.contains(why) && message.contains(mirror),
                 qPrintable(message));
    // Still Ann and Bob, though the list in memory has been through one entry and back to none.
    QCOMPARE(readBytes(mirror), copy);
    // What stood in the way must still be there. For the unreadable file the mode is restored
    // first, through the comma operator, or readBytes() would return "<missing>".
    if (inPlace == u"folder")
        QVERIFY(QFileInfo(directory).isDir());
    else if (inPlace == u"pipe")
        QVERIFY(!QFileInfo(directory).isFile() && QFileInfo::exists(directory));
    else
        QCOMPARE((::chmod(qPrintable(directory), 0600), readBytes(directory)), copy);
}

void TestBadInput::folderWhereNothingCanBeWritten()
{
    // Nothing can be created in /proc, not even by root.
    FakePlatform fake;
    const ProgramConstants constants = ProgramConstants::inFolder(QStringLiteral("/proc"));
    FormStores stores(fake.platform().dialogs, constants);
    MainForm form(fake.platform(), constants, stores.settings, stores.directory);
    Shell shell(form);
    // The start must succeed although no settings file can be created.
    QVERIFY(shell.StartUp({}));
    QVERIFY(!QFileInfo::exists(QStringLiteral("/proc/TARNIVEL.INI"))); // the failure is silent
    QVERIFY(form.mnuOntop()); // and the value stays in effect
    fake.log.clear();
    DirectoryEditor editor(form);
    editor.Text1 = QStringLiteral("Ann");
    editor.Text2 = QStringLiteral("1");
    editor.cmdSave_Click();
    const QStringList messages = fake.messages();
    // One message for each file that failed. Their order shows that the mirror is tried before the
    // directory file.
    QCOMPARE(messages.size(), 2);
    QVERIFY(messages[0].contains(QStringLiteral("/proc/TARNIVEL.DI$")));
    QVERIFY(messages[1].contains(QStringLiteral("/proc/TARNIVEL.DIR")));
    // The entry stays in the list even though neither file took it.
    QCOMPARE(form.SSList1().count(), 1);
}

void TestBadInput::fullDiskDuringAnEditorChange()
{
    // Gives the directory and its mirror the same known content, so that a truncated or
    // half-written file would show in the comparisons.
    const QByteArray old = entryLine("Ann", "1");
    StartedForm s(old);
    s.writeFile(QStringLiteral("TARNIVEL.DI$"), old);
    DirectoryEditor editor(s.form);
    editor.Text1 = QString(30, u'x');
    editor.Text2 = QStringLiteral("2");
    {
        // The editor's save and the settings write both have to happen within this block, while
        // the limit holds.
        FileLimit limit(8); // less than any of the files
        editor.cmdSave_Click();
        s.form.MinimizeOnUseCommand();
    }
    // Both come from the editor's save, for the mirror and for the directory. The failed settings
    // write says nothing.
    QCOMPARE(s.fake.messages().size(), 2);
    QCOMPARE(s.readFile(QStringLiteral("TARNIVEL.DIR")), old);
    QCOMPARE(s.readFile(QStringLiteral("TARNIVEL.DI$")), old);
    QCOMPARE(s.readFile(QStringLiteral("TARNIVEL.INI")), QByteArray("[Tarnivel]\r\n"));
    // The list and the setting keep the new state in memory, while the files keep the old one.
    QCOMPARE(s.form.SSList1().count(), 2);
    QVERIFY(s.form.mnuMinimize());
    // Hidden files are counted too, so a temporary file with a leading dot would not slip by.
    QCOMPARE(QDir(s.dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3); // no leftovers
}

// A leftover is one of the program's three file names, in its exact case, followed by ".saving-"
// and exactly six characters. It must also be an ordinary file of the user's own. Each row that
// expects no removal breaks one of these conditions.
void TestBadInput::leftoversOfKilledSavesGoAtTheNextStart_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind"); // file, link, folder, foreign
    QTest::addColumn<bool>("removed");

    QTest::newRow("the directory's") << "TARNIVEL.DIR.saving-Ab1xZ9"
                                     << "file" << true;
    QTest::newRow("the mirror's") << "TARNIVEL.DI$.saving-000000"
                                  << "file" << true;
    QTest::newRow("the settings file's") << "TARNIVEL.INI.saving-qqqqqq"
                                         << "file" << true;
    QTest::newRow("the user's backup") << "TARNIVEL.DIR.backup"
                                       << "file" << false;
    QTest::newRow("six letters without our mark") << "TARNIVEL.DIR.abcdef"
                                                  << "file" << false;
    QTest::newRow("five letters") << "TARNIVEL.DIR.saving-abcde"
                                  << "file" << false;
    QTest::newRow("seven letters") << "TARNIVEL.DIR.saving-abcdefg"
                                   << "file" << false;
    QTest::newRow("another program's file") << "OTHER.DIR.saving-abcdef"
                                            << "file" << false;
    QTest::newRow("small letters of our name") << "tarnivel.dir.saving-abcdef"
                                               << "file" << false;
    QTest::newRow("a link") << "TARNIVEL.DIR.saving-link01"
                            << "link" << false;
    QTest::newRow("a folder") << "TARNIVEL.DIR.saving-fold01"
                              << "folder" << false;
    QTest::newRow("another user's") << "TARNIVEL.DIR.saving-other1"
                                    << "foreign" << false;
}

// Puts one candidate in the folder, starts the program and looks whether it is still there. The
// target file stands by to show whether a link was followed.
void TestBadInput::leftoversOfKilledSavesGoAtTheNextStart()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, removed);
    // Only root may give files away, so this row runs for root alone.
    if (kind == u"foreign" && ::geteuid() != 0)
        QSKIP("giving a file to another user needs root");
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    const QString target = dir.filePath(QStringLiteral("target"));
    const QByteArray entries = entryLine("Ann", "1");
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("TARNIVEL.DIR")), entries));
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("TARNIVEL.INI")), "[Tarnivel]\r\n"));
    QVERIFY(writeBytes(target, entries));
    if (kind == u"link")
        QVERIFY(QFile::link(target, path));
    else if (kind == u"folder")
        QVERIFY(QDir().mkdir(path));
    else
        QVERIFY(writeBytes(path, entries));
    // Done after the content is written; the folder itself keeps its owner.
    if (kind == u"foreign")
        QCOMPARE(::chown(qPrintable(path), 65534, 65534), 0);

    StartedIn program(dir.path());
    QVERIFY(program.started);

    // exists() follows links and is false for one whose target is gone, so isSymLink() is asked as
    // well.
    QCOMPARE(QFileInfo::exists(path) || QFileInfo(path).isSymLink(), !removed);
    QCOMPARE(readBytes(target), entries); // nothing is followed through a link
    // The clean-up must leave the directory file itself alone, and its one entry is loaded.
    QCOMPARE(program.form.SSList1().count(), 1);
}

void TestBadInput::everyTemporaryFileIsOneTheStartTakesAway()
{
    // Each save names its temporary file as the next start recognises it,
    // whichever file it writes.
    StartedForm s(entryLine("Ann", "1"));
    // Set up after the first start, so that the files written by StartedForm and by that start are
    // not counted.
    WriteCounter written(s.dir.path());
    QVERIFY(written.ok());
    DirectoryEditor editor(s.form);
    editor.Text1 = QStringLiteral("Bob");
    editor.Text2 = QStringLiteral("2");
    editor.cmdSave_Click();
    s.form.MinimizeOnUseCommand(); // a settings write
    // A save shows up twice, once as its temporary file is created and once as that is renamed
    // into place. Taking out the final names leaves the temporary ones.
    QStringList temporary = written.names();
    temporary.removeAll(QStringLiteral("TARNIVEL.DIR"));
    temporary.removeAll(QStringLiteral("TARNIVEL.DI$"));
    temporary.removeAll(QStringLiteral("TARNIVEL.INI"));
    // One each for the directory, the mirror and the settings. A save that wrote its file directly
    // would make this fewer.
    QCOMPARE(temporary.size(), 3);
    // Left behind as a killed save would leave them.
    for (const QString& name : temporary)
        QVERIFY(writeBytes(s.path(name), "left behind"));

    // A second program on the same folder plays the next start.
    StartedIn program(s.dir.path());
    QVERIFY(program.started);
    // entryList() sorts by name, and "$" comes before "R", which puts the mirror ahead of the
    // directory file.
    QCOMPARE(QDir(s.dir.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("TARNIVEL.DI$"), QStringLiteral("TARNIVEL.DIR"),
                          QStringLiteral("TARNIVEL.INI")}));
}

// No widgets are made here, as the window is a double, so the test runs without a display.
QTEST_GUILESS_MAIN(TestBadInput)
#include "tst_badinput.moc"
