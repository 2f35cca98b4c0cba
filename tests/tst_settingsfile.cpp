/*
 * Checks how settings text is parsed, edited and stored, from raw bytes up to files on disk.
 * Table-driven tests hand byte arrays straight to ProfileFile, where neither reading nor editing
 * needs a file, while the tests of WriteSetting and ReadSettings go through real files in one
 * temporary folder. ParseSettings is checked on text alone, for defaults, limits and the port
 * table. Edited files are compared byte for byte, so blanks, line ends and key order are held
 * fixed too.
 */
#include "FileLimit.h"
#include "settings/ProfileFile.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"

class TestSettingsFile : public QObject
{
    Q_OBJECT

private:
    // One folder serves the whole run, so a test that writes needs a file name of its own or has
    // to remove the old file first.
    QTemporaryDir m_dir;
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    static QByteArray read(const QString& path) { return readBytes(path); }
    // QVERIFY returns from the function it stands in, so a failed write ends this helper but not
    // the test that called it.
    static void write(const QString& path, const QByteArray& bytes)
    {
        QVERIFY(writeBytes(path, bytes));
    }

private Q_SLOTS:
    void readsValueTexts_data();
    void readsValueTexts();
    void writesInPlaceKeepingTheRest_data();
    void writesInPlaceKeepingTheRest();
    void writtenValuesReadBack_data();
    void writtenValuesReadBack();
    void firstWriteCreatesExactFile();
    void settingsTakeDefaultsAndClamp();
    void failedWriteLeavesOldFileWhole();
    void folderInPlaceOfFileGivesDefaultsAndStaysUntouched();
    void portDevicesAreReadFromTheirSection_data();
    void portDevicesAreReadFromTheirSection();
};

void TestSettingsFile::readsValueTexts_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<int>("expected");
    const QByteArray head = "[Tarnivel]\r\n";
    // The key read is Pause3, whose default is 2000.
    QTest::newRow("missing file") << QByteArray() << 2000;
    QTest::newRow("missing section") << QByteArray("[Other]\r\nPause3=5\r\n") << 2000;
    QTest::newRow("missing key") << head + "Pause1=5\r\n" << 2000;
    // An empty or blank value counts as a missing key and gives the default. A value with text but
    // no leading number gives 0 instead, as the row with abc shows.
    QTest::newRow("empty value") << head + "Pause3=\r\n" << 2000;
    QTest::newRow("blanks only") << head + "Pause3=   \r\n" << 2000;
    QTest::newRow("written positive") << head + "Pause3= 5\r\n" << 5;
    QTest::newRow("written negative") << head + "Pause3=-1\r\n" << -1;
    QTest::newRow("plus sign") << head + "Pause3=+7\r\n" << 7;
    QTest::newRow("blanks around") << head + "Pause3=  42  \r\n" << 42;
    QTest::newRow("digits then text") << head + "Pause3=12abc\r\n" << 12;
    QTest::newRow("text gives zero") << head + "Pause3=abc\r\n" << 0;
    QTest::newRow("sign alone") << head + "Pause3=-\r\n" << 0;
    // The digits must follow the sign directly. The blank ends the number before it has begun, so
    // the result is 0 and not -5.
    QTest::newRow("blank after sign") << head + "Pause3=- 5\r\n" << 0;
    QTest::newRow("decimal point stops") << head + "Pause3=2.9\r\n" << 2;
    QTest::newRow("lower-case names") << QByteArray("[tarnivel]\r\npause3=9\r\n") << 9;
    QTest::newRow("blanks around the key") << head + "  Pause3 =8\r\n" << 8;
    QTest::newRow("LF line ends") << QByteArray("[Tarnivel]\nPause3=6\n") << 6;
    QTest::newRow("lone CR line ends") << QByteArray("[Tarnivel]\rPause3=6\r") << 6;
    QTest::newRow("no line end at the end") << head + "Pause3=4" << 4;
    QTest::newRow("first of two") << head + "Pause3=1\r\nPause3=2\r\n" << 1;
    QTest::newRow("key in a later section") << head + "[Other]\r\nPause3=1\r\n" << 2000;
    // Numbers beyond the int range stop at its ends instead of wrapping round.
    QTest::newRow("above 32 bits") << head + "Pause3=99999999999\r\n" << 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int: the plain literal would
    // have a wider type than the int column accepts.
    QTest::newRow("below 32 bits") << head + "Pause3=-99999999999\r\n" << -2147483647 - 1;
    // A Windows editor's UTF-8 byte-order mark before the first line.
    QTest::newRow("byte-order mark") << "\xEF\xBB\xBF" + head + "Pause3=3\r\n" << 3;
    QTest::newRow("byte-order mark, then blanks")
        << QByteArray("\xEF\xBB\xBF  [Tarnivel]\nPause3=3") << 3;
    // The three bytes are skipped at the start of the contents only. Here they belong to the key
    // name, which then no longer matches Pause3.
    QTest::newRow("a mark further on is text") << head + "\xEF\xBB\xBFPause3=3\r\n" << 2000;
}

void TestSettingsFile::readsValueTexts()
{
    QFETCH(QByteArray, contents);
    QFETCH(int, expected);
    // No row stores 2000 as text, so a result of 2000 can only be the default.
    QCOMPARE(ProfileFile::readInt(contents, "Tarnivel", "Pause3", 2000), expected);
}

void TestSettingsFile::writesInPlaceKeepingTheRest_data()
{
    // Both columns hold whole files, so a row also fails when anything outside the written line
    // changes.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    // Each row writes CommPort = 2.
    QTest::newRow("empty file") << QByteArray() << QByteArray("[Tarnivel]\r\nCommPort= 2\r\n");
    QTest::newRow("present key replaced in place")
        << QByteArray("[Tarnivel]\r\nA=1\r\nCommPort=-1\r\nB=2\r\n")
        << QByteArray("[Tarnivel]\r\nA=1\r\nCommPort= 2\r\nB=2\r\n");
    // The key's spelling and the blank before the equals sign stay; the blank after it belongs to
    // the value, so " 7" becomes " 2". The CommPort under [Other] keeps its 3.
    QTest::newRow("file's spelling and line ends kept")
        << QByteArray("; mine\n[TARNIVEL]\ncommport = 7\n[Other]\nCommPort=3\n")
        << QByteArray("; mine\n[TARNIVEL]\ncommport = 2\n[Other]\nCommPort=3\n");
    // The new line goes after the last line with text and before the blank line, which goes on
    // separating the two sections.
    QTest::newRow("missing key added at the end of its section")
        << QByteArray("[Tarnivel]\r\nA=1\r\n\r\n[Other]\r\nX=1\r\n")
        << QByteArray("[Tarnivel]\r\nA=1\r\nCommPort= 2\r\n\r\n[Other]\r\nX=1\r\n");
    // The open last line has to be closed first, or the new key would run into the value of A.
    QTest::newRow("missing key in a section with no line end")
        << QByteArray("[Tarnivel]\r\nA=1") << QByteArray("[Tarnivel]\r\nA=1\r\nCommPort= 2\r\n");
    QTest::newRow("missing section added at the end")
        << QByteArray("[Other]\r\nX=1")
        << QByteArray("[Other]\r\nX=1\r\n[Tarnivel]\r\nCommPort= 2\r\n");
    QTest::newRow("byte-order mark kept, its section found")
        << QByteArray("\xEF\xBB\xBF[Tarnivel]\r\nCommPort=1\r\n")
        << QByteArray("\xEF\xBB\xBF[Tarnivel]\r\nCommPort= 2\r\n");
    // The section goes after the mark, which has to stay the first thing in the file to count as
    // one.
    QTest::newRow("a file of a byte-order mark alone")
        << QByteArray("\xEF\xBB\xBF") << QByteArray("\xEF\xBB\xBF[Tarnivel]\r\nCommPort= 2\r\n");
    // The key is added to the first section although the second already has it, and the second
    // keeps its old value.
    QTest::newRow("only the first of two sections")
        << QByteArray("[Tarnivel]\r\n[Tarnivel]\r\nCommPort=1\r\n")
        << QByteArray("[Tarnivel]\r\nCommPort= 2\r\n[Tarnivel]\r\nCommPort=1\r\n");
}

void TestSettingsFile::writesInPlaceKeepingTheRest()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QCOMPARE(ProfileFile::withValue(before, "Tarnivel", "CommPort", FormatSettingValue(2)), after);
}

void TestSettingsFile::writtenValuesReadBack_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("text");
    // A number that is not negative has a blank in the place of the sign.
    QTest::newRow("zero") << 0 << QByteArray(" 0");
    QTest::newRow("five") << 5 << QByteArray(" 5");
    QTest::newRow("minus one") << -1 << QByteArray("-1");
    QTest::newRow("white") << 16777215 << QByteArray(" 16777215");
    QTest::newRow("most negative") << -2147483647 - 1 << QByteArray("-2147483648");
}

void TestSettingsFile::writtenValuesReadBack()
{
    QFETCH(int, value);
    QFETCH(QByteArray, text);
    const QString ini = path("readback.ini");
    // The rows share one file name, so what the previous row left has to go.
    QFile::remove(ini);
    // This makes the second call replace an existing line. A shorter text such as " 0" must leave
    // none of the digits of 123 behind.
    WriteSetting(ini, "Forecolor", 123);
    WriteSetting(ini, "Forecolor", value);
    QCOMPARE(read(ini), "[Tarnivel]\r\nForecolor=" + text + "\r\n");
    // No row writes 77, so a key that is not found cannot pass by chance.
    QCOMPARE(ProfileFile::readInt(read(ini), "Tarnivel", "Forecolor", 77), value);
}

void TestSettingsFile::firstWriteCreatesExactFile()
{
    const QString ini = path("first.ini");
    WriteSetting(ini, "AlwaysOnTop", -1);
    QCOMPARE(read(ini), QByteArray("[Tarnivel]\r\nAlwaysOnTop=-1\r\n"));
    // Toggling twice ends at " 0", with its blank.
    WriteSetting(ini, "MinimizeOnUse", -1);
    WriteSetting(ini, "MinimizeOnUse", 0);
    QCOMPARE(read(ini), QByteArray("[Tarnivel]\r\nAlwaysOnTop=-1\r\nMinimizeOnUse= 0\r\n"));
}

void TestSettingsFile::settingsTakeDefaultsAndClamp()
{
    const Settings d = ParseSettings({});
    QCOMPARE(d.CommPort, 1);
    QCOMPARE(d.Speakerphone, 0);
    QCOMPARE(d.DialWaitSecs, 3);
    QVERIFY(!d.MinimizeOnUse && !d.AlwaysOnTop && !d.ActiveCaption);
    QCOMPARE(d.Forecolor, 16777215);
    QCOMPARE(d.Backcolor, 0);
    QCOMPARE(d.BoldFont, -1);
    QCOMPARE(d.RTSEnabled, -1);
    QCOMPARE(d.Pause1, 0);
    QCOMPARE(d.Pause2, 0);
    QCOMPARE(d.Pause3, 2000);
    QCOMPARE(d.Pause4, 2000);

    // Numbers beyond 16 bits end at the nearest limit: 70000 becomes 32767 and -70000 becomes
    // -32768. Flags take one form, so BoldFont=5 becomes -1 and AlwaysOnTop=2 is true. Forecolor
    // has a text, though no number, so it gives 0 and not its default of 16777215.
    const Settings s = ParseSettings("[Tarnivel]\r\nBoldFont=5\r\nCommPort=70000\r\n"
                                     "Pause4=-70000\r\nAlwaysOnTop=2\r\nForecolor=abc\r\n"
                                     "DialWaitSecs=12\r\n");
    QCOMPARE(s.BoldFont, -1);
    QCOMPARE(s.CommPort, 32767);
    QCOMPARE(s.Pause4, -32768);
    QVERIFY(s.AlwaysOnTop);
    QCOMPARE(s.Forecolor, 0);
    QCOMPARE(s.DialWaitSecs, 12); // checked by start-up, not by the reader
    // A stored 0 must win over the default of -1.
    QCOMPARE(ParseSettings("[Tarnivel]\r\nBoldFont=0\r\n").BoldFont, 0);
}

void TestSettingsFile::failedWriteLeavesOldFileWhole()
{
    const QString ini = path("full.ini");
    QByteArray old = "[Tarnivel]\r\nCommPort= 1\r\n";
    // This filler alone is longer than the 64 bytes allowed below.
    old += QByteArray(200, ';') + "\r\n";
    write(ini, old);
    {
        FileLimit limit(64); // the new file would not fit
        WriteSetting(ini, "Speakerphone", -1);
    }
    QCOMPARE(read(ini), old);
    // The pattern also finds a temporary file left beside the old one, if its name begins with
    // full.ini.
    QCOMPARE(
        QDir(m_dir.path()).entryList({QStringLiteral("full.ini*")}, QDir::Files | QDir::Hidden),
        QStringList{QStringLiteral("full.ini")});
}

void TestSettingsFile::folderInPlaceOfFileGivesDefaultsAndStaysUntouched()
{
    const QString ini = path("folder.ini");
    // A folder cannot be read or written as a file, so reading has to fall back to the defaults
    // and writing has to give up without removing it.
    QVERIFY(QDir().mkdir(ini));
    QCOMPARE(ReadSettings(ini).Pause3, 2000);
    WriteSetting(ini, "AlwaysOnTop", -1);
    QVERIFY(QFileInfo(ini).isDir());
}

void TestSettingsFile::portDevicesAreReadFromTheirSection_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("com2");
    QTest::addColumn<int>("devices");
    QTest::newRow("a device") << QByteArray("[Ports]\r\nCOM2=/dev/ttyACM0\r\n")
                              << QStringLiteral("/dev/ttyACM0") << 1;
    QTest::newRow("names in any case, blanks dropped")
        << QByteArray("[ports]\r\n com2 = /dev/ttyACM0 \r\n") << QStringLiteral("/dev/ttyACM0")
        << 1;
    QTest::newRow("the first line of a port counts")
        << QByteArray("[Ports]\r\nCOM2=/dev/a\r\nCOM2=/dev/b\r\n") << QStringLiteral("/dev/a") << 1;
    // None of the five lines makes an entry: COM2 has no device, COM0 and COM256 are out of range,
    // and COMx and modem give no port number.
    QTest::newRow("empty values, other keys and numbers out of range are no choice")
        << QByteArray(
               "[Ports]\r\nCOM2=\r\nCOM0=/dev/x\r\nCOM256=/dev/y\r\nCOMx=/dev/z\r\nmodem=1\r\n")
        << QString() << 0;
    QTest::newRow("only its own section")
        << QByteArray("[Tarnivel]\r\nCOM2=/dev/ttyACM0\r\n") << QString() << 0;
}

void TestSettingsFile::portDevicesAreReadFromTheirSection()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, com2);
    QFETCH(int, devices);
    const Settings s = ParseSettings(file);
    // For a port without an entry, value gives an empty string, which compares equal to the null
    // QString in the rows.
    QCOMPARE(s.PortDevices.value(2), com2);
    // The size covers the whole table, so an entry under a wrong number is noticed as well.
    QCOMPARE(s.PortDevices.size(), devices);
}

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
