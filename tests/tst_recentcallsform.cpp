/*
 * Checks the list of recent calls against a log on disk: which row is selected after a deletion or
 * a new reading, how a call is handed on for a new directory entry, and what happens when the log
 * cannot be changed. Each test builds a Program, which writes its calls first and makes the form
 * from them. From then on the log can change without the form until reload, and two of the tests
 * depend on that.
 */
#include "dialing/CallLog.h"
#include "dialing/DialCycle.h"
#include "dialing/ModemLine.h"
#include "dialing/RecentCallsForm.h"
#include "StartedForm.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include <memory>

namespace {

// A call of the log; i makes it newer and tells it by its name.
CallRecord call(int i)
{
    // Times lie i minutes after 9:00 UTC and numbers keep two digits, so call(1) is 09:01 with
    // 555-0101. The same i builds an equal record, which lets a test name a logged call for
    // removal.
    CallRecord c;
    c.time = QDateTime(QDate(2027, 1, 4), QTime(9, 0).addSecs(i * 60), QTimeZone::utc());
    c.name = QStringLiteral("Caller %1").arg(i);
    c.number = QStringLiteral("555-01%1").arg(i, 2, 10, QLatin1Char('0'));
    c.line = QStringLiteral("COM1 /dev/ttyS0");
    return c;
}

// The form over a log of count calls (Caller 0 the oldest), its dial cycle
// over the serial double.
struct Program
{
    explicit Program(int count)
        : log(s.dir.path(), s.path(QStringLiteral("TARNIVEL.INI"))),
          line(s.lineContext, s.fake.comm), cycle(s.form, s.shell, line)
    {
        // The oldest call goes in first, and the form is made only afterwards, as it has to show
        // them without a reload. Once an append fails, written stays false and the rest are
        // skipped.
        for (int i = 0; i < count; ++i)
            written = written && log.append(call(i)).ok();
        form = std::make_unique<RecentCallsForm>(s.form, cycle, log);
        s.fake.log.clear();
    }
    QString nameAt(int row) const { return form->calls().calls().at(row).name; }

    // The order matters: log, line and cycle are built from s, and the form, made from cycle and
    // log, is destroyed before them.
    StartedForm s;
    CallLog log;
    ModemLine line;
    DialCycle cycle;
    std::unique_ptr<RecentCallsForm> form;
    bool written = true;
};

} // namespace

class TestRecentCallsForm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theSelectionStaysWhereItCan_data();
    void theSelectionStaysWhereItCan();
    void aCallIsOfferedToTheDirectoryAfterTheWindowCloses();
    void aChangeTheLogRefusesIsTold_data();
    void aChangeTheLogRefusesIsTold();
};

void TestRecentCallsForm::theSelectionStaysWhereItCan_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("after");
    QTest::addColumn<QString>("nameAfter");

    // Newest first: row 0 is Caller 2.
    QTest::newRow("the newest deleted") << 0 << "delete" << 0 << "Caller 1";
    QTest::newRow("a middle one deleted") << 1 << "delete" << 1 << "Caller 0";
    QTest::newRow("the oldest deleted: the new oldest") << 2 << "delete" << 1 << "Caller 1";
    QTest::newRow("read again: the same row") << 1 << "reload" << 1 << "Caller 1";
    // Callers 0 and 1 leave the log while the form still lists them, so row 2 is gone after the
    // reload and the selection falls to row 0.
    QTest::newRow("read again with fewer calls: the last row") << 2 << "shrink" << 0 << "Caller 2";
}

void TestRecentCallsForm::theSelectionStaysWhereItCan()
{
    QFETCH(int, selected);
    QFETCH(QString, change);
    QFETCH(int, after);
    QFETCH(QString, nameAfter);
    Program p(3);
    QVERIFY(p.written);
    // The first call is selected as the window opens.
    QCOMPARE(p.form->currentRow(), 0);
    p.form->setCurrentRow(selected);
    QSignalSpy moved(p.form.get(), &RecentCallsForm::currentRowChanged);
    if (change == u"delete") {
        p.form->deleteCall();
    } else {
        if (change == u"shrink") {
            QVERIFY(p.log.remove(call(0)));
            QVERIFY(p.log.remove(call(1)));
        }
        p.form->reload();
    }
    QCOMPARE(p.form->currentRow(), after);
    QCOMPARE(p.nameAt(after), nameAfter);
    // The list is told where the selection is, even where it stayed.
    QVERIFY(!moved.isEmpty());
    QCOMPARE(moved.constLast().at(0).toInt(), after);
    QVERIFY(p.s.fake.messages().isEmpty());
}

void TestRecentCallsForm::aCallIsOfferedToTheDirectoryAfterTheWindowCloses()
{
    Program p(2);
    QStringList heard;
    // Both signals write to one list, so the comparison proves their order too. With two calls row
    // 1 is the older, Caller 0.
    connect(p.form.get(), &RecentCallsForm::closeRequested, this,
            [&heard] { heard << QStringLiteral("close"); });
    connect(
        p.form.get(), &RecentCallsForm::newEntryOffered, this,
        [&heard](const QString& name, const QString& number) { heard << name + u'|' + number; });
    p.form->setCurrentRow(1);
    p.form->addToDirectory();
    QCOMPARE(heard, (QStringList{QStringLiteral("close"), QStringLiteral("Caller 0|555-0100")}));
}

void TestRecentCallsForm::aChangeTheLogRefusesIsTold_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("delete") << "delete";
    QTest::newRow("clear") << "clear";
}

// The log replaced by a folder after the window read it: the calls stay, and
// a message says which file could not be changed.
void TestRecentCallsForm::aChangeTheLogRefusesIsTold()
{
    QFETCH(QString, change);
    Program p(2);
    // The file has to go first, since mkdir fails on a taken name. A folder cannot be written as a
    // file, whatever rights the account has.
    QVERIFY(QFile::remove(p.log.path()));
    QVERIFY(QDir().mkdir(p.log.path()));
    if (change == u"delete") {
        p.form->deleteCall();
    } else {
        p.s.fake.choiceAnswers = {0};
        p.form->clearCalls();
    }
    QCOMPARE(p.form->calls().rowCount(), 2);
    QCOMPARE(p.s.fake.messages().constLast(),
             QStringLiteral("Tarnivel Pro97|Unable to change %1.|exclamation").arg(p.log.path()));
}

QTEST_GUILESS_MAIN(TestRecentCallsForm)
#include "tst_recentcallsform.moc"
