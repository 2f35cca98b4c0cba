/*
 * Checks the debug logging of the program in two table-driven tests. The first asks each category
 * whether debug is on, first without filter rules and then under a wildcard rule. The second gives
 * run() an Action, which builds the objects it needs, performs the action on them and returns
 * whether it got to its end; the captured lines are then compared with the row's. Qt keeps filter
 * rules for the whole process, so both tests set the rules they depend on and do not count on what
 * an earlier row left.
 */
#include "dialing/DialCycle.h"
#include "FakeLine.h"
#include "LoggedLines.h"
#include "platform/HandOver.h"
#include "platform/HandOverServer.h"
#include "platform/Logging.h"
#include "settings/SettingsStore.h"
#include "StartedForm.h"

#include <QLocalSocket>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Gives back whatever its field holds when the call comes, so a row picks the answer by setting
// the field before the server is made.
struct NumberTarget final : HandOverTarget
{
    Answer answer = Answer::Taken;
    Answer handOver(const QString&) override { return answer; }
};

// What each row does that its area logs.
enum class Action
{
    OptionWritten,
    PhoneNameWritten,
    RegionWritten,
    NumberHandedOver,
    NumberRefusedBusy,
    DialAccepted,
    DialFailing,
};

// Runs the action on fresh objects of its own, so that it can run twice.
bool run(Action action)
{
    switch (action) {
    case Action::OptionWritten:
    case Action::PhoneNameWritten:
    case Action::RegionWritten: {
        QTemporaryDir dir;
        // A new temporary directory is empty, so load() finds no file and the action starts from
        // no earlier settings.
        SettingsStore store(dir.filePath(QStringLiteral("TARNIVEL.INI")));
        store.load();
        // This branch goes on to the plain return below, so its row rests on the log line alone;
        // the other two return the store's own result.
        if (action == Action::OptionWritten)
            store.setDialWaitSecs(5);
        else if (action == Action::RegionWritten)
            return store.setHomeRegion("US").ok();
        else
            return store
                .setPhoneName(QStringLiteral("00:1A:7D:DA:71:13"),
                              QStringLiteral("Jane Smith's phone"))
                .ok();
        return true;
    }
    case Action::NumberHandedOver:
    case Action::NumberRefusedBusy: {
        // Declared before the server, and so destroyed after it: the socket's path lies inside
        // this directory.
        QTemporaryDir dir;
        ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
        NumberTarget target;
        if (action == Action::NumberRefusedBusy)
            target.answer = HandOverTarget::Answer::Busy;
        HandOverServer server(target);
        // Nothing has made the "tarnivel" directory yet, so a listen() that succeeds has had to
        // create it.
        const QString path = dir.filePath(QStringLiteral("tarnivel/handover"));
        if (!server.listen(path))
            return false;
        QLocalSocket caller;
        QByteArray reply;
        // An answer may arrive in pieces, so they are collected until the newline that ends it.
        QObject::connect(&caller, &QLocalSocket::readyRead, [&] { reply += caller.readAll(); });
        caller.connectToServer(path);
        caller.write(HandOver::request(QStringLiteral("555-0100")));
        // readyRead comes only while an event loop runs, which qWaitFor does; without a full line
        // it gives up after Qt's default of five seconds.
        return QTest::qWaitFor([&] { return reply.endsWith('\n'); });
    }
    case Action::DialAccepted:
    case Action::DialFailing: {
        StartedForm s(entryLine("Ann", "555-0101"), "[Tarnivel]\r\nDialWaitSecs=0\r\n");
        FakeLine line;
        line.answerAtDial =
            action == Action::DialAccepted ? Line::Progress::Accepted : Line::Progress::Failed;
        DialCycle cycle(s.form, s.shell, line);
        // The spy has to be connected before the double-click, or it could miss the signal and the
        // wait would run out.
        QSignalSpy finished(&cycle, &DialCycle::finished);
        s.select(0);
        s.form.ListDoubleClicked();
        // A failed dial finishes too, so true means that the cycle ended, not that the call went
        // through.
        return QTest::qWaitFor([&] { return !finished.isEmpty(); });
    }
    }
    // Each case above returns, so only a value outside the enum gets here.
    return false;
}

} // namespace

class TestLogging : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void areasAreOffUntilTurnedOn_data();
    void areasAreOffUntilTurnedOn();
    void anAreaTurnedOnSaysWhatHappened_data();
    void anAreaTurnedOnSaysWhatHappened();
};

void TestLogging::areasAreOffUntilTurnedOn_data()
{
    QTest::addColumn<QString>("name");
    for (const char* name :
         {"tarnivel.phone.bus", "tarnivel.phone.dialogue", "tarnivel.modem", "tarnivel.dial",
          "tarnivel.handover", "tarnivel.settings", "tarnivel.books"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// Each area's lines (all of them qCDebug), as the program starts without
// QT_LOGGING_RULES, and as the rules a user is told of turn them on.
void TestLogging::areasAreOffUntilTurnedOn()
{
    QFETCH(QString, name);
    const QLoggingCategory* categories[] = {&lcPhoneBus(), &lcPhoneDialogue(), &lcModem(),
                                            &lcDial(),     &lcHandOver(),      &lcSettings(),
                                            &lcBooks()};
    const QLoggingCategory* category = nullptr;
    for (const QLoggingCategory* each : categories) {
        if (QLatin1String(each->categoryName()) == name)
            category = each;
    }
    // Still null if no category bears the row's name, so a renamed category fails here and is not
    // dereferenced below.
    QVERIFY(category);
    QLoggingCategory::setFilterRules(QString());
    // Qt leaves debug messages on for a category defined without a minimum level. This check holds
    // only while the definition names a higher one.
    QVERIFY(!category->isDebugEnabled());
    QLoggingCategory::setFilterRules(QStringLiteral("tarnivel.*=true"));
    QVERIFY(category->isDebugEnabled());
    // Rules outlive the test function, so they are emptied again for the rows and tests that
    // follow.
    QLoggingCategory::setFilterRules(QString());
}

void TestLogging::anAreaTurnedOnSaysWhatHappened_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("rules");
    QTest::addColumn<QStringList>("expected"); // lines, in order, among the area's
    QTest::addColumn<QString>("secret");       // what no line may hold
    QTest::newRow("an option written")
        << int(Action::OptionWritten) << "tarnivel.settings=true"
        << QStringList{"tarnivel.settings: writing Tarnivel DialWaitSecs = 5"} << QString();
    QTest::newRow("the home region written")
        << int(Action::RegionWritten) << "tarnivel.settings=true"
        << QStringList{"tarnivel.settings: wrote Tarnivel HomeRegion = US"} << QString();
    // The expected line names the section alone. "Jane", part of the name that run() writes, must
    // not turn up in any captured line.
    QTest::newRow("a phone's name written, not said")
        << int(Action::PhoneNameWritten) << "tarnivel.settings=true"
        << QStringList{"tarnivel.settings: wrote a key of Phones"} << "Jane";
    QTest::newRow("a number handed over")
        << int(Action::NumberHandedOver) << "tarnivel.handover=true"
        << QStringList{"tarnivel.handover: took a connection",
                       "tarnivel.handover: a request to dial 555-0100",
                       "tarnivel.handover: answered TAKEN"}
        << QString();
    // Leaves out the "took a connection" line of the row above: expected lines need not be all
    // that the area logs.
    QTest::newRow("a number refused as busy")
        << int(Action::NumberRefusedBusy) << "tarnivel.handover=true"
        << QStringList{"tarnivel.handover: a request to dial 555-0100",
                       "tarnivel.handover: answered REFUSED busy"}
        << QString();
    // run() sets DialWaitSecs=0, and the first line shows the wait that comes of it: 100 ms, not
    // none.
    QTest::newRow("a dial that went through")
        << int(Action::DialAccepted) << "tarnivel.dial=true"
        << QStringList{"tarnivel.dial: dial wait of 100 ms",
                       "tarnivel.dial: opening the line to dial 555-0101",
                       "tarnivel.dial: waiting on Test line", "tarnivel.dial: hanging up: accepted",
                       "tarnivel.dial: finished"}
        << QString();
    QTest::newRow("a dial that failed")
        << int(Action::DialFailing) << "tarnivel.dial=true"
        << QStringList{"tarnivel.dial: waiting on Test line", "tarnivel.dial: hanging up: failed",
                       "tarnivel.dial: finished"}
        << QString();
}

// Nothing with no rules, as the program starts for a user; the area's lines
// once the rules turn it on.
void TestLogging::anAreaTurnedOnSaysWhatHappened()
{
    QFETCH(int, action);
    QFETCH(QString, rules);
    QFETCH(QStringList, expected);
    QFETCH(QString, secret);
    // The part before "=" is the category: "tarnivel.dial=true" gives "tarnivel.dial: ", the
    // beginning of that area's lines.
    const QString area = rules.section(u'=', 0, 0) + QStringLiteral(": ");
    {
        // The block ends this capture before the next begins, so that lines of the silent run
        // cannot count for the second.
        LoggedLines logged{QString()};
        QVERIFY(run(Action(action)));
        QCOMPARE(logged.lines.filter(area), QStringList());
    }
    LoggedLines logged(rules);
    QVERIFY(run(Action(action)));
    const QStringList lines = logged.lines.filter(area);
    // The search goes on after the last match, so the expected lines must come in order while
    // others may lie between them. With matches at 0 and 2, the third is looked for from 3, and a
    // line expected twice must be logged twice.
    qsizetype from = 0;
    for (const QString& line : expected) {
        const qsizetype at = lines.indexOf(line, from);
        QVERIFY2(at >= 0, qPrintable(line + QStringLiteral(" not in:\n") + lines.join(u'\n')));
        from = at + 1;
    }
    // An empty text is contained in every line, so rows without a secret must skip this. The
    // search covers all captured lines, not just the area's.
    if (!secret.isEmpty())
        QVERIFY2(logged.lines.filter(secret).isEmpty(), qPrintable(logged.lines.join(u'\n')));
}

QTEST_MAIN(TestLogging)
#include "tst_logging.moc"
