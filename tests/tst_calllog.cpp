#include "dialing/CallLog.h"
#include "FileLimit.h"
#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "TestFiles.h"

Q_DECLARE_METATYPE(CallRecord)

// Failures show the call, not just that two differ.
char* toString(const CallRecord& call)
{
    // The fields stand in the order of the file's columns, parted by bars. QTest::toString()
    // allocates the text, and QCOMPARE, which calls this for a failed comparison, frees it.
    return QTest::toString(call.time.toString(Qt::ISODate) + u'|' +
                           CallRecord::sourceWord(call.source) + u'|' + call.name + u'|' +
                           call.number + u'|' + call.line + u'|' +
                           CallRecord::outcomeWord(call.outcome) + u'|' + call.detail);
}

namespace {

const QByteArray Header = "time\tsource\tname\tnumber\tline\toutcome\tdetail\n";

// The zone is a fixed offset from UTC, so results do not depend on where the test runs: 3600 is
// +01:00, and -5 * 3600 is -05:00.
QDateTime at(int year, int month, int day, int hour, int minute, int second, int offsetSeconds)
{
    return {QDate(year, month, day), QTime(hour, minute, second), QTimeZone(offsetSeconds)};
}

// The i-th of a series of ordinary calls, a minute apart.
CallRecord call(int i)
{
    // call(4) is "Entry 4" at 09:04:00+01:00 with the number 555-0004, padded to four digits.
    // detail stays empty, so these lines end in a tab.
    CallRecord c;
    c.time = at(2026, 12, 17, 9, 0, 0, 3600).addSecs(60LL * i);
    c.source = CallRecord::Source::Directory;
    c.name = QStringLiteral("Entry %1").arg(i);
    c.number = QStringLiteral("555-%1").arg(i, 4, 10, QLatin1Char('0'));
    c.line = QStringLiteral("COM1 /dev/ttyUSB0");
    c.outcome = CallRecord::Outcome::Dialed;
    return c;
}

QList<CallRecord> calls(std::initializer_list<int> numbers)
{
    QList<CallRecord> list;
    for (const int i : numbers)
        list.append(call(i));
    return list;
}

// Goes past CallLog, as a crash or a hand edit would, and adds no line end of its own. A short
// write counts as failure.
bool appendBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::Append) && file.write(bytes) == bytes.size();
}

} // namespace

class TestCallLog : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString iniPath() const { return m_dir->filePath(QStringLiteral("TARNIVEL.INI")); }
    // A new object each time means that nothing kept in memory can hide what the file says, and
    // that a key changed by setKey() is met by a log that has not seen the old value.
    CallLog log() const { return {m_dir->path(), iniPath()}; }
    void setKey(const QByteArray& value) const
    {
        QVERIFY(writeBytes(iniPath(), "[Tarnivel]\r\nCallLog=" + value + "\r\n"));
    }

private Q_SLOTS:
    void init();
    void writesTabSeparatedLinesAfterAHeader();
    void readsBackWhatItWrote_data();
    void readsBackWhatItWrote();
    void cutsLongFieldsAtWholeCharacters_data();
    void cutsLongFieldsAtWholeCharacters();
    void keepsOnlyTheNewestCalls();
    void readsOnlyTheEndOfAnOversizedFile();
    void skipsALineTornByACrash_data();
    void skipsALineTornByACrash();
    void refusedWriteLeavesEarlierCallsReadable();
    void settingsKeyTurnsTheLogOff_data();
    void settingsKeyTurnsTheLogOff();
    void logTurnedOffCanStillBeEmptied();
    void leavesAnythingButAnOwnFileAlone_data();
    void leavesAnythingButAnOwnFileAlone();
    void removesTheNewestEqualCallAndClears();
    void rewritesOnlyTheFileItRead_data();
    void rewritesOnlyTheFileItRead();
    void skipsLinesThatAreNoCall_data();
    void skipsLinesThatAreNoCall();
};

void TestCallLog::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestCallLog::writesTabSeparatedLinesAfterAHeader()
{
    CallRecord first;
    first.time = at(2026, 12, 17, 16, 30, 5, 3600);
    first.source = CallRecord::Source::Directory;
    first.name = QStringLiteral("Ann Lee");
    first.number = QStringLiteral("555-0100");
    first.line = QStringLiteral("COM1 /dev/ttyUSB0");
    first.outcome = CallRecord::Outcome::Dialed;
    CallRecord second;
    // By the clock on the wall this is earlier than the first call, but it is later in fact:
    // 10:31:40-05:00 is 15:31:40 UTC, and 16:30:05+01:00 is 15:30:05 UTC. The file keeps each
    // call's own offset.
    second.time = at(2026, 12, 17, 10, 31, 40, -5 * 3600);
    second.source = CallRecord::Source::ManualDial;
    second.number = QStringLiteral("+1 212 555 0199");
    second.line = QStringLiteral("COM2 /dev/ttyS1");
    second.outcome = CallRecord::Outcome::Failed;
    second.detail = QStringLiteral("NO DIALTONE");

    QVERIFY(log().append(first));
    QVERIFY(log().append(second));
    QCOMPARE(
        readBytes(log().path()),
        "time\tsource\tname\tnumber\tline\toutcome\tdetail\n"
        "2026-12-17T16:30:05+01:00\tdirectory\tAnn Lee\t555-0100\tCOM1 /dev/ttyUSB0\tdialed\t\n"
        "2026-12-17T10:31:40-05:00\tmanual\t\t+1 212 555 0199\tCOM2 /dev/ttyS1\tfailed\tNO "
        "DIALTONE\n");
    QCOMPARE(log().path(), m_dir->filePath(QStringLiteral("recent-calls.tsv")));
    // The log tells who was called: for the user's eyes only.
    struct stat st
    {};
    QCOMPARE(::stat(QFile::encodeName(log().path()).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0600U);
}

void TestCallLog::readsBackWhatItWrote_data()
{
    QTest::addColumn<CallRecord>("written");
    QTest::addColumn<CallRecord>("read");
    auto row = [](const char* name, CallRecord::Source source, CallRecord::Outcome outcome,
                  const QDateTime& time, const QString& field, const QString& expected) {
        CallRecord written = call(1);
        written.source = source;
        written.outcome = outcome;
        written.time = time;
        written.name = field;
        written.number = field;
        written.line = field;
        written.detail = field;
        CallRecord read = written;
        read.name = expected;
        read.number = expected;
        read.line = expected;
        read.detail = expected;
        QTest::newRow(name) << written << read;
    };
    using S = CallRecord::Source;
    using O = CallRecord::Outcome;
    row("plain fields", S::Directory, O::Dialed, at(2026, 1, 2, 3, 4, 5, 0),
        QStringLiteral("Ann Lee"), QStringLiteral("Ann Lee"));
    row("empty fields", S::ManualDial, O::Aborted, at(2026, 6, 30, 23, 59, 59, 19800), {}, {});
    row("tab inside", S::Link, O::NotOpened, at(2027, 2, 28, 0, 0, 0, -3 * 3600),
        QStringLiteral("Ann\tLee\t"), QStringLiteral("Ann Lee "));
    row("line ends inside", S::Redial, O::Failed, at(2026, 12, 17, 16, 30, 5, 3600),
        QStringLiteral("a\nb\r\nc\r"), QStringLiteral("a b  c "));
    row("control characters", S::Directory, O::Ended, at(2026, 12, 17, 16, 30, 5, 3600),
        QStringLiteral("\x01\x1b[2Jx\x7f\u0085\u009b"), QStringLiteral("  [2Jx   "));
    // A right-to-left override would show 0150-555 as 555-0510; a language
    // tag (beyond the first plane) is a format character as well.
    row("format characters", S::Directory, O::Dialed, at(2026, 12, 17, 16, 30, 5, 3600),
        QStringLiteral("Ann \u202e0150-555\u202c \u200b") + QString::fromUcs4(U"\U000E0041x"),
        QStringLiteral("Ann  0150-555    x"));
    row("letters beyond Latin", S::Directory, O::Dialed, at(2026, 12, 17, 16, 30, 5, 3600),
        QStringLiteral("Zoë Ørsted 電話 😀"), QStringLiteral("Zoë Ørsted 電話 😀"));
}

void TestCallLog::readsBackWhatItWrote()
{
    QFETCH(CallRecord, written);
    QFETCH(CallRecord, read);
    QVERIFY(log().append(call(0)));
    QVERIFY(log().append(written));
    QVERIFY(log().append(call(2)));
    // The order is that of the file and not of the times: the rows date the middle call from
    // January 2026 to February 2027, and it stays in the middle. The offset is checked apart,
    // since QDateTime takes two times as equal when they mean the same instant.
    QCOMPARE(log().read(), QList<CallRecord>({call(2), read, call(0)}));
    // Read back to the second, in the offset it was made in.
    QCOMPARE(log().read().at(1).time.offsetFromUtc(), written.time.offsetFromUtc());
}

void TestCallLog::cutsLongFieldsAtWholeCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("everyField");
    QTest::newRow("long name") << QString(5000, u'x') << false;
    QTest::newRow("every field long") << QString(5000, u'x') << true;
    // The limit is on bytes, while QString counts UTF-16 units. 3000 of these letters take 6000
    // bytes in UTF-8, the next row's take 9000, and the 1500 characters after that take 6000,
    // though each is two units in a QString.
    QTest::newRow("two-byte letters") << QString(3000, u'é') << true;
    QTest::newRow("three-byte letters") << QString(3000, u'電') << true;
    QTest::newRow("four-byte characters") << QStringLiteral("😀").repeated(1500) << true;
}

void TestCallLog::cutsLongFieldsAtWholeCharacters()
{
    QFETCH(QString, text);
    QFETCH(bool, everyField);
    CallRecord written = call(1);
    written.name = text;
    if (everyField) {
        written.number = text;
        written.line = text;
        written.detail = text;
    }
    QVERIFY(log().append(call(0)));
    QVERIFY(log().append(written));
    const QList<CallRecord> read = log().read();
    QCOMPARE(read.size(), 2);
    QCOMPARE(read.at(1), call(0));
    const CallRecord& back = read.at(0);
    QCOMPARE(back.time, written.time);
    const QList<QPair<QString, QString>> fields = {{back.name, written.name},
                                                   {back.number, written.number},
                                                   {back.line, written.line},
                                                   {back.detail, written.detail}};
    for (const auto& [got, wanted] : fields) {
        // Short fields must come back whole: in the "long name" row, the long name may not cost
        // the number or the line a single character.
        if (wanted.size() < 64) {
            QCOMPARE(got, wanted);
            continue;
        }
        // A cut field has to be a true beginning of the text. A cut inside a UTF-8 sequence would
        // show as a replacement character, and one inside a surrogate pair as a high surrogate at
        // the end.
        QVERIFY(!got.isEmpty());
        QVERIFY2(wanted.startsWith(got), qPrintable(got.right(10)));
        QVERIFY(!got.contains(QChar::ReplacementCharacter));
        QVERIFY(!got.back().isHighSurrogate());
    }
    for (const QByteArray& line : readBytes(log().path()).split('\n'))
        QVERIFY(line.size() + 1 <= CallLog::MaxLineBytes);
}

void TestCallLog::keepsOnlyTheNewestCalls()
{
    // Writes calls 0 to 1004, five more than the log keeps, so 0 to 4 must fall out. The header is
    // not counted as a call, which makes 1001 line ends for 1000 calls.
    for (int i = 0; i < CallLog::MaxCalls + 5; ++i)
        QVERIFY(log().append(call(i)));
    const QList<CallRecord> read = log().read();
    QCOMPARE(read.size(), CallLog::MaxCalls);
    QCOMPARE(read.first(), call(CallLog::MaxCalls + 4));
    QCOMPARE(read.last(), call(5));
    const QByteArray bytes = readBytes(log().path());
    QVERIFY(bytes.startsWith(Header));
    QCOMPARE(bytes.count('\n'), CallLog::MaxCalls + 1);
    // What is left is as it was written, to the byte.
    QVERIFY(bytes.endsWith("\tEntry 1004\t555-1004\tCOM1 /dev/ttyUSB0\tdialed\t\n"));
}

void TestCallLog::readsOnlyTheEndOfAnOversizedFile()
{
    // Three times what the log reads, of lines near the longest: the first
    // line read is cut wherever the end's window happens to begin.
    QByteArray bytes = Header;
    const QByteArray detail(900, 'd');
    for (int i = 0; i < 3 * CallLog::MaxCalls; ++i) {
        // Each line comes to some 960 bytes, nearly all of it detail, so the 3000 lines make a
        // file of nearly 3 MB. The log itself would not let it grow so large, hence the direct
        // write.
        bytes += call(i).time.toString(Qt::ISODate).toLatin1() + "\tdirectory\tEntry " +
                 QByteArray::number(i) + "\t555\tCOM1\tfailed\t" + detail + '\n';
    }
    QVERIFY(writeBytes(log().path(), bytes));

    QList<CallRecord> read = log().read();
    QCOMPARE(read.size(), CallLog::MaxCalls);
    QCOMPARE(read.first().name, QStringLiteral("Entry 2999"));
    QCOMPARE(read.last().name, QStringLiteral("Entry 2000"));

    // The next call leaves a log of the newest only.
    QVERIFY(log().append(call(3000)));
    read = log().read();
    QCOMPARE(read.size(), CallLog::MaxCalls);
    QCOMPARE(read.first(), call(3000));
    QCOMPARE(read.last().name, QStringLiteral("Entry 2001"));
    // A thousand of the three thousand long lines are left, about a third of the size, so the file
    // was cut down and not just read in part.
    QVERIFY(QFileInfo(log().path()).size() < bytes.size() / 2);
}

void TestCallLog::skipsALineTornByACrash_data()
{
    QTest::addColumn<QByteArray>("torn");
    QTest::addColumn<bool>("readOnceEnded");
    const QByteArray whole = call(9).time.toString(Qt::ISODate).toLatin1() +
                             "\tdirectory\tEntry 9\t555-0009\tCOM1 /dev/ttyUSB0\tdialed\t";
    // The time takes 25 bytes and "\tdirectory\t" 11, so 40 bytes end in "Entr", four letters into
    // the name. Seven bytes leave "2026-12".
    QTest::newRow("cut in the name") << whole.first(40) << false;
    QTest::newRow("cut in the time") << whole.first(7) << false;
    // Every byte of the call was written but its line end: once a line
    // follows, it holds a whole call.
    QTest::newRow("all but the line end") << whole << true;
}

void TestCallLog::skipsALineTornByACrash()
{
    QFETCH(QByteArray, torn);
    QFETCH(bool, readOnceEnded);
    for (int i = 0; i < 3; ++i)
        QVERIFY(log().append(call(i)));
    const QByteArray before = readBytes(log().path());
    QVERIFY(appendBytes(log().path(), torn));
    // A last line without its line end is not read, even when all its fields are there, since a
    // reader cannot tell whether more was to come.
    QCOMPARE(log().read(), calls({2, 1, 0}));

    QVERIFY(log().append(call(3)));
    // The append has to end the torn line before it writes its own, or call 3 would be joined to
    // the rest and lost with it. The ended line then counts if it is whole, which puts call 9
    // between 3 and 2. What was there before stays as it was, to the byte.
    QCOMPARE(log().read(), readOnceEnded ? calls({3, 9, 2, 1, 0}) : calls({3, 2, 1, 0}));
    QVERIFY(readBytes(log().path()).startsWith(before));
}

void TestCallLog::refusedWriteLeavesEarlierCallsReadable()
{
    QVERIFY(log().append(call(0)));
    QVERIFY(log().append(call(1)));
    const qint64 size = QFileInfo(log().path()).size();
    {
        // The disk fills in the middle of the next line.
        const FileLimit limit(rlim_t(size + 20));
        QVERIFY(!log().append(call(2)));
    }
    // Twenty bytes of the new line got in, "2026-12-17T09:02:00+", and stay there as a torn line.
    // append() reports the failure, reading passes over the piece, and the next append, once the
    // limit has gone with its block, starts on a line of its own.
    QCOMPARE(QFileInfo(log().path()).size(), size + 20);
    QCOMPARE(log().read(), calls({1, 0}));
    QVERIFY(log().append(call(3)));
    QCOMPARE(log().read(), calls({3, 1, 0}));
}

void TestCallLog::settingsKeyTurnsTheLogOff_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("on");
    QTest::newRow("no settings file") << QByteArray() << true;
    QTest::newRow("key missing") << QByteArray("[Tarnivel]\r\nCommPort=2\r\n") << true;
    QTest::newRow("empty value") << QByteArray("[Tarnivel]\r\nCallLog=\r\n") << true;
    QTest::newRow("zero") << QByteArray("[Tarnivel]\r\nCallLog=0\r\n") << false;
    QTest::newRow("zero written as the program writes")
        << QByteArray("[Tarnivel]\nCallLog= 0\n") << false;
    QTest::newRow("lower-case names") << QByteArray("[tarnivel]\r\ncalllog=0\r\n") << false;
    QTest::newRow("minus one") << QByteArray("[Tarnivel]\r\nCallLog=-1\r\n") << true;
    QTest::newRow("one") << QByteArray("[Tarnivel]\r\nCallLog=1\r\n") << true;
    QTest::newRow("off") << QByteArray("[Tarnivel]\r\nCallLog=off\r\n") << false;
    QTest::newRow("Off, with blanks") << QByteArray("[Tarnivel]\r\nCallLog= Off \r\n") << false;
    QTest::newRow("no") << QByteArray("[Tarnivel]\r\nCallLog=no\r\n") << false;
    QTest::newRow("false") << QByteArray("[Tarnivel]\r\nCallLog=FALSE\r\n") << false;
    QTest::newRow("disabled") << QByteArray("[Tarnivel]\r\nCallLog=disabled\r\n") << false;
    QTest::newRow("on") << QByteArray("[Tarnivel]\r\nCallLog=on\r\n") << true;
    QTest::newRow("a slip of the keyboard") << QByteArray("[Tarnivel]\r\nCallLog=ofg\r\n") << true;
    QTest::newRow("zero in another section") << QByteArray("[Ports]\r\nCallLog=0\r\n") << true;
}

void TestCallLog::settingsKeyTurnsTheLogOff()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, on);
    if (!settings.isEmpty())
        QVERIFY(writeBytes(iniPath(), settings));
    QCOMPARE(log().enabled(), on);
    const Result<void> appended = log().append(call(0));
    QCOMPARE(appended.ok(), on);
    if (!on)
        QCOMPARE(appended.error().message,
                 QStringLiteral("Calls are not recorded: CallLog is off in %1.").arg(iniPath()));
    QCOMPARE(QFileInfo::exists(log().path()), on);
    QCOMPARE(log().read(), on ? calls({0}) : QList<CallRecord>());
}

void TestCallLog::logTurnedOffCanStillBeEmptied()
{
    setKey("-1");
    for (int i = 0; i < 3; ++i)
        QVERIFY(log().append(call(i)));
    // Turned off while the program runs: the next call is not recorded.
    setKey("0");
    const QByteArray before = readBytes(log().path());
    QVERIFY(!log().append(call(3)));
    QCOMPARE(readBytes(log().path()), before);
    QCOMPARE(log().read(), calls({2, 1, 0}));

    // The key stops new calls from being recorded, but reading, removing and clearing go on
    // working, so the user can still get rid of what is there.
    QVERIFY(log().remove(call(1)));
    QCOMPARE(log().read(), calls({2, 0}));
    QVERIFY(log().clear());
    QCOMPARE(readBytes(log().path()), Header);
}

void TestCallLog::leavesAnythingButAnOwnFileAlone_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("problem");
    QTest::newRow("link to a log") << QStringLiteral("link") << QStringLiteral("is a link");
    QTest::newRow("link to nowhere") << QStringLiteral("dangling") << QStringLiteral("is a link");
    QTest::newRow("folder") << QStringLiteral("folder") << QStringLiteral("is a folder");
    QTest::newRow("named pipe") << QStringLiteral("fifo")
                                << QStringLiteral("is not an ordinary file");
    QTest::newRow("another user's file")
        << QStringLiteral("foreign") << QStringLiteral("belongs to another user");
}

void TestCallLog::leavesAnythingButAnOwnFileAlone()
{
    QFETCH(QString, kind);
    QFETCH(QString, problem);
    QVERIFY(log().problem().isEmpty()); // no log yet is no problem
    const QString path = log().path();
    const QString target = m_dir->filePath(QStringLiteral("elsewhere.tsv"));
    const QByteArray targetBytes =
        Header + "2026-12-17T16:30:05+01:00\tdirectory\tAnn\t555\tCOM1\tdialed\t\n";
    if (kind == u"link") {
        QVERIFY(writeBytes(target, targetBytes));
        QVERIFY(QFile::link(target, path));
    } else if (kind == u"dangling") {
        QVERIFY(QFile::link(target, path));
    } else if (kind == u"folder") {
        QVERIFY(QDir(m_dir->path()).mkdir(QString::fromLatin1(CallLog::FileName)));
    } else if (kind == u"foreign") {
        if (::geteuid() != 0)
            QSKIP("Only root can give a file to another user.");
        QVERIFY(writeBytes(path, targetBytes));
        QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    } else {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }
    // Said, with the log's path, for Recent Calls to show.
    QVERIFY2(log().problem().startsWith(QStringLiteral("Calls cannot be recorded: ") + path + u' ' +
                                        problem),
             qPrintable(log().problem()));

    const Result<void> appended = log().append(call(0));
    QVERIFY(!appended);
    // Why, in the words Recent Calls shows.
    QCOMPARE(appended.error().message, log().problem());
    QVERIFY(log().read().isEmpty());
    const Result<void> removed = log().remove(call(0));
    QVERIFY(!removed);
    QCOMPARE(removed.error().message, QStringLiteral("Unable to change %1.").arg(path));
    const Result<void> cleared = log().clear();
    QVERIFY(!cleared);
    QCOMPARE(cleared.error().message, QStringLiteral("Unable to change %1.").arg(path));

    const QFileInfo info(path);
    QCOMPARE(info.isSymLink(), kind == u"link" || kind == u"dangling");
    QCOMPARE(info.isDir(), kind == u"folder");
    QCOMPARE(readBytes(target), kind == u"link" ? targetBytes : QByteArray("<missing>"));
    if (kind == u"foreign")
        QCOMPARE(readBytes(path), targetBytes);
    if (kind == u"folder")
        QVERIFY(QDir(path).isEmpty());
}

void TestCallLog::removesTheNewestEqualCallAndClears()
{
    // Removed as the program held it: with the tab the log turned to a blank.
    CallRecord tabbed = call(1);
    tabbed.name = QStringLiteral("Ann\tLee");
    CallRecord blanked = tabbed;
    blanked.name = QStringLiteral("Ann Lee");
    for (const CallRecord& c : {tabbed, call(2), tabbed, call(3)})
        QVERIFY(log().append(c));

    // tabbed was written twice, before and after call 2. The newer one goes and the older stays,
    // read back with a blank for its tab. The match is made on the text as the log writes it, so
    // tabbed and blanked both find it.
    QVERIFY(log().remove(tabbed));
    QCOMPARE(log().read(), QList<CallRecord>({call(3), call(2), blanked}));
    const QByteArray before = readBytes(log().path());
    QVERIFY(!log().remove(call(4)));
    QCOMPARE(readBytes(log().path()), before);
    QVERIFY(log().remove(blanked));
    QCOMPARE(log().read(), calls({3, 2}));

    QVERIFY(log().clear());
    QCOMPARE(readBytes(log().path()), Header);
    QVERIFY(log().read().isEmpty());
    QVERIFY(!log().remove(call(3)));
    QVERIFY(log().append(call(5)));
    QCOMPARE(log().read(), calls({5}));

    // Clearing no log leaves none.
    QVERIFY(QFile::remove(log().path()));
    QVERIFY(log().clear());
    QVERIFY(!QFileInfo::exists(log().path()));
}

void TestCallLog::rewritesOnlyTheFileItRead_data()
{
    QTest::addColumn<QString>("swap");
    QTest::newRow("still the file read") << QString();
    QTest::newRow("a link to a file outside put in its place") << QStringLiteral("link");
    QTest::newRow("another file renamed into its place") << QStringLiteral("file");
}

// A trim, a Delete or a Clear writes the log anew and renames it over the
// name it read: between the read and the rename another program may put a
// link to a file elsewhere in the log's place, which must neither be
// followed nor replaced.
void TestCallLog::rewritesOnlyTheFileItRead()
{
    QFETCH(QString, swap);
    QVERIFY(log().append(call(0)));
    const QString path = log().path();
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    struct stat read
    {};
    QCOMPARE(::fstat(fd, &read), 0);
    ::close(fd);
    const QString victim = m_dir->filePath(QStringLiteral("victim.txt"));
    QVERIFY(writeBytes(victim, "the victim's own\n"));
    if (swap == u"link") {
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::link(victim, path));
    } else if (swap == u"file") {
        const QString other = m_dir->filePath(QStringLiteral("other.tsv"));
        QVERIFY(writeBytes(other, "other\n"));
        QCOMPARE(::rename(QFile::encodeName(other).constData(), native.constData()), 0);
    }

    QString error;
    const bool replaced = AtomicFile::replaceSame(path, read, Header, &error);
    QCOMPARE(replaced, swap.isEmpty());
    QCOMPARE(readBytes(victim), QByteArray("the victim's own\n"));
    if (swap.isEmpty()) {
        QCOMPARE(readBytes(path), Header);
        struct stat now
        {};
        QCOMPARE(::stat(native.constData(), &now), 0);
        QCOMPARE(now.st_mode & 07777, read.st_mode & 07777);
    } else {
        QVERIFY(!error.isEmpty());
        QCOMPARE(QFileInfo(path).isSymLink(), swap == u"link");
        if (swap == u"file")
            QCOMPARE(readBytes(path), QByteArray("other\n"));
    }
    // Nothing of the attempt is left beside the log.
    QCOMPARE(AtomicFile::removeLeftovers({path}), QStringList());
}

void TestCallLog::skipsLinesThatAreNoCall_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("isCall");
    const QByteArray time = "2026-12-17T12:00:00+01:00";
    QTest::newRow("blank line") << QByteArray() << false;
    QTest::newRow("blanks only") << QByteArray(" \t ") << false;
    // A call has exactly seven fields. This line lacks the tab before the detail, and the next row
    // has one tab too many.
    QTest::newRow("six fields") << time + "\tdirectory\tAnn\t555\tCOM1\tdialed" << false;
    QTest::newRow("eight fields") << time + "\tdirectory\tAnn\t555\tCOM1\tdialed\t\t" << false;
    QTest::newRow("unknown source") << time + "\tphonebook\tAnn\t555\tCOM1\tdialed\t" << false;
    QTest::newRow("unknown outcome") << time + "\tdirectory\tAnn\t555\tCOM1\tbusy\t" << false;
    QTest::newRow("words upper-case") << time + "\tDIRECTORY\tAnn\t555\tCOM1\tDIALED\t" << false;
    QTest::newRow("time in words")
        << QByteArray("yesterday\tdirectory\tAnn\t555\tCOM1\tdialed\t") << false;
    QTest::newRow("impossible date")
        << QByteArray("2026-13-45T12:00:00+01:00\tdirectory\tAnn\t555\tCOM1\tdialed\t") << false;
    QTest::newRow("header again") << QByteArray("time\tsource\tname\tnumber\tline\toutcome\tdetail")
                                  << false;
    QTest::newRow("longer than any line written")
        << time + "\tdirectory\t" + QByteArray(2000, 'A') + "\t555\tCOM1\tdialed\t" << false;
    // The length is given because the text starts with a zero byte, which would otherwise end it
    // at once.
    QTest::newRow("binary bytes") << QByteArray("\x00\xff\xfe\t\x01", 5) << false;
    QTest::newRow("written by hand with CR LF")
        << time + "\tredial\tAnn\t555\tCOM1\taborted\tgave up\r" << true;
}

void TestCallLog::skipsLinesThatAreNoCall()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, isCall);
    QVERIFY(log().append(call(0)));
    // The doubtful line stands between two good calls, which shows that passing over it costs
    // neither of them. The CR of the last row is dropped from the detail, leaving "gave up".
    QVERIFY(appendBytes(log().path(), line + '\n'));
    QVERIFY(log().append(call(1)));

    const QList<CallRecord> read = log().read();
    QCOMPARE(read.size(), isCall ? 3 : 2);
    QCOMPARE(read.first(), call(1));
    QCOMPARE(read.last(), call(0));
    if (isCall) {
        QCOMPARE(read.at(1).source, CallRecord::Source::Redial);
        QCOMPARE(read.at(1).outcome, CallRecord::Outcome::Aborted);
        QCOMPARE(read.at(1).detail, QStringLiteral("gave up"));
    }
}

QTEST_GUILESS_MAIN(TestCallLog)
#include "tst_calllog.moc"
