#include "dialing/CallLog.h"
#include "dialing/DialCycle.h"
#include "dialing/LinkedDialingRules.h"
#include "dialing/ModemLine.h"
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
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>
#include <QWindow>

namespace {

const QByteArray QuickSettings = "[Tarnivel]\r\nDialWaitSecs=0\r\nPause3=20\r\nPause4=10\r\n";

// The program with its window, a dial cycle on a modem line over the serial
// double (which answers every dial with OK), and its log of calls in its folder.
struct Program
{
    explicit Program(const QByteArray& settings = QuickSettings)
        : s(entryLine("Ann", "555-0101") + entryLine("Bob", "555.0202"), settings),
          window(s.form, s.shell, rules), line(s.form, s.fake.comm), cycle(s.form, s.shell, line),
          log(s.dir.path(), s.path(QStringLiteral("TARNIVEL.INI")))
    {
        cycle.setCallRecorder([this](const CallRecord& call) { log.append(call); });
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
    QCOMPARE(row(list, 0).mid(1), (QStringList{"Bob", "555.0202", "Dialed"}));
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

    const QRect cell = list->visualRect(list->model()->index(0, 3));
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

QTEST_MAIN(TestRecentCalls)
#include "tst_recentcalls.moc"
