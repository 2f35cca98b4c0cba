#include "dialing/CallLog.h"
#include "dialing/DialCycle.h"
#include "dialing/LinkedDialingRules.h"
#include "dialing/ModemLine.h"
#include "dialing/RecentCalls.h"
#include "platform/PlainText.h"
#include "platform/QtDialogs.h"
#include "platform/WindowMenu.h"
#include "StartedForm.h"
#include "windows/MainWindow.h"
#include "windows/RecentCallsWindow.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>
#include <QWindow>

#include <tuple>

Q_DECLARE_METATYPE(CallRecord::Source)
Q_DECLARE_METATYPE(CallRecord::Outcome)

namespace {

const QByteArray QuickSettings = "[Tarnivel]\r\nDialWaitSecs=0\r\nPause3=20\r\nPause4=10\r\n";

// The program with its window, a dial cycle on a modem line over the serial
// double (which answers every dial with OK), and its log of calls in its folder.
struct Program
{
    explicit Program(const QByteArray& settings = QuickSettings)
        : s(entryLine("Ann", "555-0101") + entryLine("Bob", "555.0202"), settings),
          window(s.form, s.shell, rules), line(s.lineContext, s.fake.comm),
          cycle(s.form, s.shell, line), log(s.dir.path(), s.path(QStringLiteral("TARNIVEL.INI")))
    {
        cycle.setCallRecorder([this](const CallRecord& call) { std::ignore = log.append(call); });
        window.setRecentCalls(&log, &cycle);
        s.form.setView(&window);
        s.fake.comm.onOutput = [this](const QByteArray& data) {
            if (data.startsWith("ATD"))
                s.fake.comm.feed(data + "\r\nOK\r\n");
        };
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    bool idle()
    {
        return QTest::qWaitFor(
            [this] { return !s.form.dial().DialInProgress() && !cycle.TimerDial().isActive(); });
    }
    QStringList dialsSent() const { return s.fake.comm.entries(QStringLiteral("Output=ATD")); }
    // Opens Recent Calls by its key on the main window.
    RecentCallsWindow* openByKey()
    {
        window.activateWindow();
        if (!QTest::qWaitFor([this] { return window.isActiveWindow(); }))
            return nullptr;
        QTest::keyClick(window.windowHandle(), Qt::Key_F9);
        if (!QTest::qWaitFor([this] {
                return window.recentCallsWindow() && window.recentCallsWindow()->isActiveWindow();
            }))
            return nullptr;
        return window.recentCallsWindow();
    }

    StartedForm s;
    LinkedDialingRules rules;
    MainWindow window;
    ModemLine line;
    DialCycle cycle;
    CallLog log;
};

template <typename T> T* child(QWidget* window, const char* name)
{
    return window->findChild<T*>(QString::fromLatin1(name));
}

CallRecord aCall(CallRecord::Source source, const QString& line, CallRecord::Outcome outcome,
                 const QString& detail, const QString& number = QStringLiteral("555-0101"))
{
    CallRecord call;
    call.time = QDateTime::currentDateTime();
    call.source = source;
    call.number = number;
    call.line = line;
    call.outcome = outcome;
    call.detail = detail;
    return call;
}

const QString ModemAt = QStringLiteral("COM1 /dev/ttyUSB0");
const QString PhoneAt = QStringLiteral("COM2 bluetooth:AA:BB:CC:DD:EE:FF");

QStringList row(QTreeView* list, int r)
{
    QStringList cells;
    for (int c = 0; c < list->model()->columnCount(); ++c)
        cells << list->model()->index(r, c).data().toString();
    return cells;
}

} // namespace

class TestRecentCalls : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aCallIsDialedAgainFromTheWindow_data();
    void aCallIsDialedAgainFromTheWindow();
    void theWindowMenuOpensIt();
    void f9OpensItWhileRolledUp();
    void aCallIsAddedToTheDirectory_data();
    void aCallIsAddedToTheDirectory();
    void callsAreDeletedAndCleared();
    void nothingIsRecordedWhenTurnedOff();
    void aLogThatCannotBeKeptSaysWhy();
    void outsideTextShowsAsItIs();
    void anOutcomeReadsTheSameOnEitherLine_data();
    void anOutcomeReadsTheSameOnEitherLine();
    void theLineIsNamed_data();
    void theLineIsNamed();
    void aRedialKeepsWhereTheNumberCameFrom_data();
    void aRedialKeepsWhereTheNumberCameFrom();
    void theColumnsShowWholeOnTheScreen();
};

// Dialed from the list, the call shows first; each way of choosing it dials
// the same number again, byte for byte, and the window makes way for the call.
void TestRecentCalls::aCallIsDialedAgainFromTheWindow_data()
{
    QTest::addColumn<QString>("way");
    for (const char* way : {"Enter", "keypad Enter", "Alt+C", "double-click", "Call clicked"})
        QTest::newRow(way) << QString::fromLatin1(way);
}

void TestRecentCalls::aCallIsDialedAgainFromTheWindow()
{
    QFETCH(QString, way);
    Program p;
    p.s.select(1);
    p.s.form.ListKeyPressed(13);
    QVERIFY(p.idle());
    RecentCallsWindow* window = p.openByKey();
    QVERIFY(window);
    auto* list = child<QTreeView>(window, "lstCalls");
    QCOMPARE(list->model()->rowCount(), 1);
    QCOMPARE(row(list, 0).mid(1), (QStringList{"Bob", "555.0202", "COM1 (modem)", "Dialed"}));
    QVERIFY(list->hasFocus());
    QCOMPARE(list->currentIndex().row(), 0);

    if (way == u"Enter")
        QTest::keyClick(list, Qt::Key_Return);
    else if (way == u"keypad Enter")
        QTest::keyClick(list, Qt::Key_Enter, Qt::KeypadModifier);
    else if (way == u"Alt+C")
        QTest::keyClick(window->windowHandle(), Qt::Key_C, Qt::AltModifier);
    else if (way == u"double-click") {
        // As a person double-clicks: a click, and a second press at once.
        const QRect cell = list->visualRect(list->model()->index(0, 1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    } else
        QTest::mouseClick(child<QPushButton>(window, "cmdCall"), Qt::LeftButton);
    // An access key presses its button a moment later, as the button shows itself pressed.
    QTRY_VERIFY(!p.window.recentCallsWindow());
    QVERIFY(p.idle());
    QCOMPARE(p.dialsSent(), (QStringList{"Output=ATDT5550202;<CR>", "Output=ATDT5550202;<CR>"}));
    const QList<CallRecord> calls = p.log.read();
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls[0].source, CallRecord::Source::Redial);
    QCOMPARE(calls[0].name, "Bob");
}

// The window menu's item, chosen by its access key, opens the same window;
// a screen reader hears the list and its buttons by name.
void TestRecentCalls::theWindowMenuOpensIt()
{
    Program p;
    QMenu* menu = p.window.windowMenu()->menu();
    QObject::connect(
        menu, &QMenu::aboutToShow, menu,
        [menu] { QTimer::singleShot(0, menu, [menu] { QTest::keyClick(menu, Qt::Key_E); }); },
        Qt::SingleShotConnection);
    p.window.activateWindow();
    QTRY_VERIFY(p.window.isActiveWindow());
    QTest::keyClick(p.window.windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
    QTRY_VERIFY(p.window.recentCallsWindow() && p.window.recentCallsWindow()->isVisible());
    RecentCallsWindow* window = p.window.recentCallsWindow();
    QCOMPARE(window->windowTitle(), "Recent Calls");
    QCOMPARE(QAccessible::queryAccessibleInterface(child<QTreeView>(window, "lstCalls"))
                 ->text(QAccessible::Name),
             "Recent calls");
    auto* note = child<QLabel>(window, "lblNote");
    QCOMPARE(QAccessible::queryAccessibleInterface(note)->text(QAccessible::Name), "No calls yet.");
    // With nothing to call, only Close can be pressed.
    for (const char* name : {"cmdCall", "cmdAddToDirectory", "cmdDelete", "cmdClear"})
        QVERIFY2(!child<QPushButton>(window, name)->isEnabled(), name);
    QTest::keyClick(child<QTreeView>(window, "lstCalls"), Qt::Key_Escape);
    QTRY_VERIFY(!p.window.recentCallsWindow());
}

// Rolled up by the hot caption, the window gives its letters to the hot
// caption's search; F9 is none of its keys, and still opens Recent Calls.
void TestRecentCalls::f9OpensItWhileRolledUp()
{
    Program p(QuickSettings + "ActiveCaption=-1\r\n");
    p.s.select(0);
    p.window.activateWindow();
    QTRY_VERIFY(p.window.isActiveWindow());
    p.window.setWindowState(Qt::WindowMinimized);
    QTRY_VERIFY(p.window.appearsMinimized() && p.window.height() == 1);
    QWidget* focused = p.window.focusWidget() ? p.window.focusWidget() : &p.window;
    QTest::keyClick(focused, Qt::Key_F9);
    QTRY_VERIFY(p.window.recentCallsWindow() && p.window.recentCallsWindow()->isVisible());
    p.window.recentCallsWindow()->close();
}

// Add to Directory opens the editor with the call's name and number in its
// add pane, for the user to save.
void TestRecentCalls::aCallIsAddedToTheDirectory_data()
{
    QTest::addColumn<QString>("region");
    QTest::addColumn<QString>("called"); // a number dialed elsewhere, or none for Bob from the list
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("number");  // in the editor's box; none where it stays shut
    QTest::addColumn<QString>("focused"); // or the message shown instead
    QTest::newRow("an entry") << "" << QString() << "Bob"
                              << "555.0202"
                              << "cmdSave";
    QTest::newRow("a number the directory holds as written") << ""
                                                             << "(212) 555-0150"
                                                             << ""
                                                             << "(212) 555-0150"
                                                             << "Text1";
    // A phone was sent the international form; the directory holds no "+":
    // the number as the modem dials it from the home region.
    QTest::newRow("an international number, from the US") << "US"
                                                          << "+44 20 7946 0018"
                                                          << ""
                                                          << "011 44 20 7946 0018"
                                                          << "Text1";
    QTest::newRow("an international number, no home region")
        << ""
        << "+44 20 7946 0018"
        << ""
        << ""
        << "\"+44 20 7946 0018\" cannot be kept in the directory as it is written";
    // Where the rules know a word number, its keypad digits, in the box for
    // the user to see before saving; the old way left the letters out.
    QTest::newRow("a word number, from the US") << "US"
                                                << "1-800-FLOWERS"
                                                << ""
                                                << "1 (800) 356-9377"
                                                << "Text1";
}

void TestRecentCalls::aCallIsAddedToTheDirectory()
{
    QFETCH(QString, region);
    QFETCH(QString, called);
    QFETCH(QString, name);
    QFETCH(QString, number);
    QFETCH(QString, focused);
    Program p(QuickSettings +
              (region.isEmpty() ? QByteArray() : "HomeRegion=" + region.toLatin1() + "\r\n"));
    if (called.isEmpty()) {
        p.s.select(1);
        p.s.form.ListDoubleClicked();
        QVERIFY(p.idle());
    } else {
        CallRecord call;
        call.time = QDateTime::currentDateTime();
        call.source = CallRecord::Source::ManualDial;
        call.number = called;
        call.line = QStringLiteral("COM1 bluetooth:AA:BB:CC:DD:EE:FF");
        QVERIFY(p.log.append(call));
    }
    RecentCallsWindow* window = p.openByKey();
    QVERIFY(window);
    QTest::keyClick(window->windowHandle(), Qt::Key_A, Qt::AltModifier);
    if (number.isEmpty()) {
        // Said why, and nothing else opened.
        QTRY_VERIFY(!p.s.fake.messages().isEmpty());
        QVERIFY2(p.s.fake.messages().constLast().contains(focused),
                 qPrintable(p.s.fake.messages().constLast()));
        QVERIFY(!p.window.directoryEditor() || !p.window.directoryEditor()->isVisible());
        return;
    }
    QTRY_VERIFY(p.window.directoryEditor() && p.window.directoryEditor()->isVisible());
    DirectoryEditorWindow* editor = p.window.directoryEditor();
    QCOMPARE(editor->editor().Text1, name);
    QCOMPARE(editor->editor().Text2, number);
    QCOMPARE(child<QLineEdit>(editor, "Text2")->text(), number);
    QTRY_COMPARE(editor->focusWidget()->objectName(), focused);
    QVERIFY(!p.window.recentCallsWindow());
}

// Delete takes the current call out of the log; Clear, once confirmed,
// empties it; Escape in the confirmation keeps every call.
void TestRecentCalls::callsAreDeletedAndCleared()
{
    Program p;
    for (int i = 0; i < 3; ++i) {
        p.s.select(i % 2);
        p.s.form.ListDoubleClicked();
        QVERIFY(p.idle());
    }
    RecentCallsWindow* window = p.openByKey();
    QVERIFY(window);
    auto* list = child<QTreeView>(window, "lstCalls");
    QCOMPARE(list->model()->rowCount(), 3);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(list->model()->rowCount(), 2);
    QCOMPARE(p.log.read().size(), 2);
    QCOMPARE(row(list, 0)[1], "Ann");
    QCOMPARE(row(list, 1)[1], "Ann");

    p.s.fake.choiceAnswers = {1};
    QTest::keyClick(window->windowHandle(), Qt::Key_L, Qt::AltModifier);
    QTRY_VERIFY(p.s.fake.log.contains("buttons|C&lear|Cancel"));
    // Asked in the window's own name, and Enter keeps the calls.
    QVERIFY2(p.s.fake.messages().constLast().startsWith(QStringLiteral(
                 "Recent Calls|Clear the list of recent calls? All 2 calls are removed from it.|")),
             qPrintable(p.s.fake.messages().constLast()));
    QVERIFY(p.s.fake.log.contains("default|Cancel"));
    QCOMPARE(p.log.read().size(), 2);
    p.s.fake.choiceAnswers = {0};
    QTest::keyClick(window->windowHandle(), Qt::Key_L, Qt::AltModifier);
    QTRY_COMPARE(list->model()->rowCount(), 0);
    QVERIFY(p.log.read().isEmpty());
    QCOMPARE(child<QLabel>(window, "lblNote")->text(), "No calls yet.");
    QVERIFY(!child<QPushButton>(window, "cmdCall")->isEnabled());
    window->close();
}

// CallLog=0 in the settings file: dials go on, nothing is written, and the
// window says why it is empty.
void TestRecentCalls::nothingIsRecordedWhenTurnedOff()
{
    Program p(QuickSettings + "CallLog=0\r\n");
    p.s.select(0);
    p.s.form.ListDoubleClicked();
    QVERIFY(p.idle());
    QCOMPARE(p.dialsSent().size(), 1);
    QVERIFY(!QFile::exists(p.log.path()));
    RecentCallsWindow* window = p.openByKey();
    QVERIFY(window);
    QCOMPARE(child<QLabel>(window, "lblNote")->text(),
             QStringLiteral("Calls are not recorded: CallLog is off in %1.")
                 .arg(p.s.path(QStringLiteral("TARNIVEL.INI"))));
    window->close();
}

// Something other than an ordinary file of the user's in the log's place: the
// dial goes on, and the window says why no call is listed, not "No calls yet."
void TestRecentCalls::aLogThatCannotBeKeptSaysWhy()
{
    Program p(QuickSettings);
    QVERIFY(QDir().mkpath(p.log.path()));
    p.s.select(0);
    p.s.form.ListDoubleClicked();
    QVERIFY(p.idle());
    QCOMPARE(p.dialsSent().size(), 1);
    RecentCallsWindow* window = p.openByKey();
    QVERIFY(window);
    auto* note = child<QLabel>(window, "lblNote");
    QCOMPARE(note->text(), QStringLiteral("Calls cannot be recorded: %1 is a folder. Remove it or "
                                          "put it right, and the next call starts a new log.")
                               .arg(p.log.path()));
    QVERIFY(note->isVisible());
    // A screen reader hears it.
    QCOMPARE(note->accessibleName(), note->text());
    window->close();
}

// A phone's name and a service's reason are chosen by whoever owns the phone:
// markup in them shows as the characters they are, in the list and in the
// outcome's tip as a person's hover shows it (no picture is loaded), in the
// status panel and in a message box.
void TestRecentCalls::outsideTextShowsAsItIs()
{
    const QString markup = QStringLiteral(
        "<h1><font color=red>PHONE LOCKED</font></h1><img src=/usr/share/icons/x.png>&amp;");
    Program p;
    CallRecord call;
    call.time = QDateTime::currentDateTime();
    call.source = CallRecord::Source::ManualDial;
    call.name = markup;
    call.number = QStringLiteral("555-0101");
    call.line = QStringLiteral("COM1 bluetooth:AA:BB:CC:DD:EE:FF");
    call.outcome = CallRecord::Outcome::Failed;
    call.detail = QStringLiteral("The phone ") + markup + QStringLiteral(" refused the call.");
    QVERIFY(p.log.append(call));
    RecentCallsWindow* window = p.openByKey();
    QVERIFY(window);
    auto* list = child<QTreeView>(window, "lstCalls");
    QCOMPARE(row(list, 0).at(1), markup);

    const QRect cell = list->visualRect(list->model()->index(0, RecentCalls::OutcomeColumn));
    QTest::mouseMove(list->viewport(), cell.center());
    QHelpEvent hover(QEvent::ToolTip, cell.center(), list->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(list->viewport(), &hover);
    QLabel* tip = nullptr;
    QVERIFY(QTest::qWaitFor([&tip] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->inherits("QTipLabel") && w->isVisible())
                tip = qobject_cast<QLabel*>(w);
        }
        return tip != nullptr;
    }));
    QTextDocument shown;
    shown.setHtml(tip->text());
    QCOMPARE(shown.toPlainText(), call.detail);
    // No heading, no colour, no picture: one plain paragraph of text.
    for (QTextBlock block = shown.begin(); block.isValid(); block = block.next()) {
        QCOMPARE(block.blockFormat().headingLevel(), 0);
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            QVERIFY(!fragment.fragment().charFormat().isImageFormat());
            QVERIFY(!fragment.fragment().charFormat().hasProperty(QTextFormat::ForegroundBrush));
        }
    }
    QToolTip::hideText();
    window->close();

    // The status panel, where a line's reason is shown.
    p.s.form.setStatus(markup);
    auto* status = child<QLabel>(&p.window, "Panel3D4");
    QCOMPARE(status->textFormat(), Qt::PlainText);
    QCOMPARE(status->text(), markup);
    // A message box, where a failure is told.
    QtDialogs dialogs;
    Qt::TextFormat boxFormat = Qt::RichText;
    QString boxText;
    QTimer::singleShot(0, this, [&boxFormat, &boxText] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(label);
        boxFormat = label->textFormat();
        boxText = label->text();
        box->accept();
    });
    dialogs.message(QStringLiteral("Tarnivel Pro97"), call.detail, MessageIcon::Exclamation);
    QCOMPARE(boxFormat, Qt::PlainText);
    QCOMPARE(boxText, call.detail);
}

// The same answer reads the same in the list whether a modem or a phone gave
// it; the tip and a screen reader get the whole of it, the modem's own word
// among it. The log keeps what the line said.
void TestRecentCalls::anOutcomeReadsTheSameOnEitherLine_data()
{
    using O = CallRecord::Outcome;
    QTest::addColumn<QString>("line");
    QTest::addColumn<CallRecord::Outcome>("outcome");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("whole");
    QTest::newRow("modem: busy") << ModemAt << O::Aborted << "BUSY"
                                 << "Busy"
                                 << "The number is busy. (Modem: BUSY)";
    QTest::newRow("phone: busy") << PhoneAt << O::Failed << "The number is busy."
                                 << "Busy"
                                 << "The number is busy.";
    QTest::newRow("modem: no answer") << ModemAt << O::Aborted << "NO ANSWER"
                                      << "No answer"
                                      << "Nobody answered the call. (Modem: NO ANSWER)";
    QTest::newRow("phone: no answer") << PhoneAt << O::Failed << "Nobody answered the call."
                                      << "No answer"
                                      << "Nobody answered the call.";
    QTest::newRow("modem: no carrier")
        << ModemAt << O::Aborted << "NO CARRIER"
        << "No carrier"
        << "The call could not be placed (no carrier). (Modem: NO CARRIER)";
    QTest::newRow("phone: no carrier")
        << PhoneAt << O::Failed << "The phone could not place the call (NO CARRIER)."
        << "No carrier"
        << "The phone could not place the call (NO CARRIER).";
    QTest::newRow("modem: no dial tone") << ModemAt << O::Aborted << "NO DIALTONE"
                                         << "No dial tone"
                                         << "There was no dial tone. (Modem: NO DIALTONE)";
    QTest::newRow("modem: error") << ModemAt << O::Aborted << "ERROR"
                                  << "Refused"
                                  << "The line refused the call. (Modem: ERROR)";
    QTest::newRow("phone: error") << PhoneAt << O::Failed << "The phone refused the call (ERROR)."
                                  << "Refused"
                                  << "The phone refused the call (ERROR).";
    QTest::newRow("phone's service: refused")
        << PhoneAt << O::Failed
        << "The phone AA:BB:CC:DD:EE:FF refused the call (org.ofono.Error.Failed)."
        << "Refused"
        << "The phone AA:BB:CC:DD:EE:FF refused the call (org.ofono.Error.Failed).";
    QTest::newRow("modem: aborted") << ModemAt << O::Aborted << ""
                                    << "Aborted"
                                    << "The call was aborted.";
    QTest::newRow("phone: aborted") << PhoneAt << O::Aborted << ""
                                    << "Aborted"
                                    << "The call was aborted.";
    QTest::newRow("modem: dialed") << ModemAt << O::Dialed << ""
                                   << "Dialed"
                                   << "The call was dialed.";
    QTest::newRow("phone: dialed") << PhoneAt << O::Dialed << ""
                                   << "Dialed"
                                   << "The call was dialed.";
    QTest::newRow("modem: not available")
        << ModemAt << O::NotOpened << "Comm port  1  not currently available."
        << "Line not available"
        << "Comm port  1  not currently available.";
    QTest::newRow("phone: not available")
        << PhoneAt << O::NotOpened
        << "The phone AA:BB:CC:DD:EE:FF did not answer within a minute. Is it switched on, near, "
           "and with Bluetooth on?"
        << "Line not available"
        << "The phone AA:BB:CC:DD:EE:FF did not answer within a minute. Is it switched on, near, "
           "and with Bluetooth on?";
    QTest::newRow("phone: another failure")
        << PhoneAt << O::Failed << "The connection to the phone was lost."
        << "Failed"
        << "The connection to the phone was lost.";
    QTest::newRow("modem: ended after its word")
        << ModemAt << O::Ended << "BUSY"
        << "Program ended"
        << "The program ended during the call. (Modem: BUSY)";
}

void TestRecentCalls::anOutcomeReadsTheSameOnEitherLine()
{
    QFETCH(QString, line);
    QFETCH(CallRecord::Outcome, outcome);
    QFETCH(QString, detail);
    QFETCH(QString, shown);
    QFETCH(QString, whole);
    Program p;
    QVERIFY(p.log.append(aCall(CallRecord::Source::ManualDial, line, outcome, detail)));
    QCOMPARE(p.log.read().value(0).detail, detail);
    RecentCallsWindow* window = p.openByKey();
    QVERIFY(window);
    const auto closeIt = qScopeGuard([window] { window->close(); });
    auto* list = child<QTreeView>(window, "lstCalls");
    const QModelIndex cell = list->model()->index(0, RecentCalls::OutcomeColumn);
    QCOMPARE(cell.data().toString(), shown);
    QCOMPARE(cell.data(Qt::ToolTipRole).toString(), plainTip(whole));
    // A screen reader hears the cell, then the whole of it.
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(list);
    QVERIFY(table && table->tableInterface());
    QAccessibleInterface* heard = table->tableInterface()->cellAt(0, RecentCalls::OutcomeColumn);
    QVERIFY(heard);
    QCOMPARE(heard->text(QAccessible::Name), shown);
    QCOMPARE(heard->text(QAccessible::Description), whole);
}

// The line column says which line the call went out on, from what the log
// holds of it.
void TestRecentCalls::theLineIsNamed_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("whole");
    QTest::newRow("a modem") << ModemAt << "COM1 (modem)"
                             << "COM1: the modem on /dev/ttyUSB0";
    QTest::newRow("a phone") << PhoneAt << "COM2 (phone AA:BB:CC:DD:EE:FF)"
                             << "COM2: the phone AA:BB:CC:DD:EE:FF, through Bluetooth";
    QTest::newRow("a phone without its address") << "COM3 bluetooth:"
                                                 << "COM3 (phone)"
                                                 << "COM3: a phone, through Bluetooth";
    QTest::newRow("a port alone") << "COM4"
                                  << "COM4"
                                  << "COM4";
    QTest::newRow("nothing") << ""
                             << ""
                             << "";
}

void TestRecentCalls::theLineIsNamed()
{
    QFETCH(QString, line);
    QFETCH(QString, shown);
    QFETCH(QString, whole);
    Program p;
    QVERIFY(p.log.append(
        aCall(CallRecord::Source::ManualDial, line, CallRecord::Outcome::Dialed, QString())));
    RecentCallsWindow* window = p.openByKey();
    QVERIFY(window);
    const auto closeIt = qScopeGuard([window] { window->close(); });
    auto* list = child<QTreeView>(window, "lstCalls");
    QCOMPARE(list->model()->headerData(RecentCalls::LineColumn, Qt::Horizontal).toString(), "Line");
    const QModelIndex cell = list->model()->index(0, RecentCalls::LineColumn);
    QCOMPARE(cell.data().toString(), shown);
    QCOMPARE(cell.data(Qt::AccessibleDescriptionRole).toString(), whole);
    QCOMPARE(cell.data(Qt::ToolTipRole).toString(), plainTip(whole));
}

// A number typed or handed over, dialed again from the window (and again
// from the redial): each of its calls shows where the number came from.
void TestRecentCalls::aRedialKeepsWhereTheNumberCameFrom_data()
{
    QTest::addColumn<CallRecord::Source>("source");
    QTest::addColumn<QString>("name");
    QTest::newRow("Manual Dial") << CallRecord::Source::ManualDial << "(Manual Dial)";
    QTest::newRow("a link") << CallRecord::Source::Link << "(from a link)";
}

void TestRecentCalls::aRedialKeepsWhereTheNumberCameFrom()
{
    QFETCH(CallRecord::Source, source);
    QFETCH(QString, name);
    Program p;
    // An older call of the same number from an entry does not say it.
    CallRecord entry = aCall(CallRecord::Source::Directory, ModemAt, CallRecord::Outcome::Dialed,
                             QString(), QStringLiteral("555-0123"));
    entry.name = QStringLiteral("Corner Bakery");
    QVERIFY(p.log.append(entry));
    QVERIFY(p.log.append(aCall(source, ModemAt, CallRecord::Outcome::Dialed, QString(),
                               QStringLiteral("555-0123"))));
    for (int redial = 0; redial < 2; ++redial) {
        RecentCallsWindow* window = p.openByKey();
        QVERIFY(window);
        QTest::keyClick(child<QTreeView>(window, "lstCalls"), Qt::Key_Return);
        QTRY_VERIFY(!p.window.recentCallsWindow());
        QVERIFY(p.idle());
    }
    RecentCallsWindow* window = p.openByKey();
    QVERIFY(window);
    const auto closeIt = qScopeGuard([window] { window->close(); });
    auto* list = child<QTreeView>(window, "lstCalls");
    QCOMPARE(list->model()->rowCount(), 4);
    QStringList names;
    for (int r = 0; r < 4; ++r)
        names << row(list, r).at(RecentCalls::NameColumn);
    QCOMPARE(names, (QStringList{name, name, name, "Corner Bakery"}));
    // The log keeps what it kept: a redial of a typed number has no name.
    QCOMPARE(p.log.read().value(0).source, CallRecord::Source::Redial);
    QCOMPARE(p.log.read().value(0).name, QString());
}

// The window opens wide enough for every column, where the screen has the
// room, and never wider than the screen; widened, the name and the outcome
// take the room.
void TestRecentCalls::theColumnsShowWholeOnTheScreen()
{
    Program p;
    CallRecord failed = aCall(CallRecord::Source::Redial, PhoneAt, CallRecord::Outcome::Failed,
                              QStringLiteral("The phone did not answer in time."),
                              QStringLiteral("+44 20 7946 0018"));
    failed.name = QStringLiteral("Featherstonehaugh-Cholmondeley, Jane");
    QVERIFY(p.log.append(failed));
    QVERIFY(p.log.append(aCall(CallRecord::Source::ManualDial, ModemAt,
                               CallRecord::Outcome::Aborted, QStringLiteral("NO DIALTONE"))));
    RecentCallsWindow* window = p.openByKey();
    QVERIFY(window);
    const auto closeIt = qScopeGuard([window] { window->close(); });
    auto* list = child<QTreeView>(window, "lstCalls");
    const QRect screen = p.window.screen()->availableGeometry();
    QVERIFY2(
        window->frameGeometry().width() <= screen.width(),
        qPrintable(
            QStringLiteral("%1 on %2").arg(window->frameGeometry().width()).arg(screen.width())));
    QVERIFY(window->frameGeometry().height() <= screen.height());
    const QFontMetrics metrics(list->font());
    int needed = 0;
    for (int c = 0; c < RecentCalls::ColumnCount; ++c) {
        int widest = 0;
        for (int r = 0; r < list->model()->rowCount(); ++r)
            widest = std::max(
                widest, metrics.horizontalAdvance(list->model()->index(r, c).data().toString()));
        needed += widest;
        if (window->width() < screen.width() - 40) {
            // Room enough: every text whole, and no scroll bar across.
            QVERIFY2(list->columnWidth(c) > widest, qPrintable(QString::number(c)));
        }
    }
    if (needed + 120 < screen.width() - 40)
        QVERIFY(!list->horizontalScrollBar()->isVisible());

    QList<int> before;
    for (int c = 0; c < RecentCalls::ColumnCount; ++c)
        before << list->columnWidth(c);
    window->resize(window->width() + needed + 200, window->height());
    QTRY_VERIFY(list->columnWidth(RecentCalls::OutcomeColumn) > before[RecentCalls::OutcomeColumn]);
    QVERIFY(list->columnWidth(RecentCalls::NameColumn) > before[RecentCalls::NameColumn]);
    for (int c : {int(RecentCalls::TimeColumn), int(RecentCalls::NumberColumn),
                  int(RecentCalls::LineColumn)})
        QCOMPARE(list->columnWidth(c), before[c]);
    QVERIFY(!list->horizontalScrollBar()->isVisible());
}

QTEST_MAIN(TestRecentCalls)
#include "tst_recentcalls.moc"
