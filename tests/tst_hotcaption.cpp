/*
 * Checks Hot Caption: a minimized main window shows the selected entry as its caption, takes keys
 * to move, search and dial, and keeps the bell off. Minimized tests the form alone: the test sets
 * the view's minimized flag, calls ResizeHandler() and passes keys straight to HotCaptionKey().
 * HotWindow puts a real MainWindow over the same kind of StartedForm, so that state changes and
 * keys arrive as window events. In both, the outcome is read from the form's selection, caption
 * and dial state and from the fakes' record of the bell and the messages.
 */
#include "dialing/DialCycle.h"
#include "dialing/LinkedDialingRules.h"
#include "dialing/ModemLine.h"
#include "platform/WindowMenu.h"
#include "StartedForm.h"
#include "windows/MainWindow.h"

#include <QApplication>
#include <QFontDatabase>
#include <QListView>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {

// On is written as -1. Off is written as a space and a 0, as commandAndInformationMessages()
// checks.
const QByteArray HotOn = "[Tarnivel]\r\nActiveCaption=-1\r\n";

// Makes "Entry A", "Entry B" and so on, all with the number 555. Thirteen entries, the most used
// here, end at "Entry M"; a count above 26 would run past the letters.
QByteArray entries(int count)
{
    QByteArray all;
    for (int i = 0; i < count; ++i)
        all += entryLine(QByteArray("Entry ").append(char('A' + i)).constData(), "555");
    return all;
}

// A minimized window with Hot Caption on.
struct Minimized
{
    // The entry is selected before the window counts as minimized, so ResizeHandler() already
    // finds it for the caption. The log is cleared last, and a test then sees only what its own
    // keys cause. A selected of -1 leaves nothing selected.
    explicit Minimized(const QByteArray& directory, int selected = -1)
        : s(directory, HotOn), line(s.lineContext, s.fake.comm), cycle(s.form, s.shell, line)
    {
        s.select(selected);
        s.view.minimized = true;
        s.form.ResizeHandler();
        s.fake.log.clear();
    }
    void key(int code, bool shift = false) { s.form.HotCaptionKey(code, shift, false, false); }
    int selected() { return s.form.SSList1().selectedIndex(); }

    // The order matters: line and cycle are built from parts of s, so s has to be made first and
    // destroyed last.
    StartedForm s;
    ModemLine line;
    DialCycle cycle;
};

// The real main window on the offscreen platform, Hot Caption on, the first of
// its entries selected.
struct HotWindow
{
    // The form gets the real window as its view before the window is shown. The normal size is
    // noted here, while nothing has been rolled up yet, because restored() compares with it later.
    explicit HotWindow(const QByteArray& settings = HotOn)
        : s(entryLine("Adams", "555-0101") + entryLine("Baker", "555-0102"), settings),
          window(s.form, s.shell, rules)
    {
        s.form.setView(&window);
        window.show();
        window.activateWindow();
        normalSize = window.size();
        normalHeight = window.height();
        s.select(0);
    }
    bool active() { return QTest::qWaitForWindowActive(&window); }
    // Minimized as the window manager's minimize button does it; true once
    // the window is rolled up.
    bool minimizeFromTheWindowManager()
    {
        // The window does not stay minimized in the window manager's sense: it takes itself out of
        // that state and shrinks to one row, which needs a few turns of the event loop.
        window.setWindowState(Qt::WindowMinimized);
        return QTest::qWaitFor([this] { return rolledUp(); });
    }
    bool rolledUp() const
    {
        // All three are needed. The height is that of the contents without the title bar,
        // appearsMinimized() is the window's own idea of its state, and isMinimized() is Qt's,
        // which must be false for the caption to stay on screen.
        return window.height() == 1 && window.appearsMinimized() && !window.isMinimized();
    }
    // Compares the width as well, since rolling up changes it to fit the caption.
    bool restored() const { return window.size() == normalSize && !window.appearsMinimized(); }
    QString caption() const { return window.windowTitle(); }
    // Presses a key where a person's key goes: the window's focus.
    void press(int key, Qt::KeyboardModifiers modifiers = {})
    {
        // With no focused child the window itself gets the key.
        QWidget* target = window.focusWidget() ? window.focusWidget() : &window;
        QTest::keyClick(target, Qt::Key(key), modifiers);
    }
    // Presses a key and returns the popup menu it opened, closed again, or
    // with `choose` typed into it.
    QWidget* pressForPopup(int key, Qt::KeyboardModifiers modifiers, int choose = 0)
    {
        // A QPointer turns null if the menu is deleted, so the caller never gets a dangling
        // pointer to it.
        QPointer<QWidget> opened;
        // Queued before the key is pressed, because the press may not return while the menu is
        // open. The timer then runs inside the menu's event loop and closes it or picks from it.
        // With no popup up, the result stays null.
        QTimer::singleShot(0, &window, [&opened, choose] {
            opened = QApplication::activePopupWidget();
            if (!opened)
                return;
            if (choose)
                QTest::keyClick(opened, Qt::Key(choose));
            else
                opened->close();
        });
        press(key, modifiers);
        return opened;
    }

    // The window is built from s and rules, so it is declared after them and goes first when the
    // test ends.
    LinkedDialingRules rules;
    StartedForm s;
    MainWindow window;
    QSize normalSize;
    int normalHeight = 0;
};

// Captions are 30 characters wide: 5 letters and 25 spaces.
const QString Adams = QStringLiteral("Adams") + QString(25, u' ');
const QString Baker = QStringLiteral("Baker") + QString(25, u' ');

} // namespace

class TestHotCaption : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void captions_data();
    void captions();
    void bellIsOffOnlyWhileMinimizedWithHotCaption();
    void bellComesBackOnEveryWayOut_data();
    void bellComesBackOnEveryWayOut();
    void movementKeys_data();
    void movementKeys();
    void letterSearch();
    void spaceDialsOnlyWithoutModifiers();
    void escapeAbortsADialWait();
    void keysNeedHotCaptionAndAMinimizedWindow();
    void commandAndInformationMessages();

    // The real window.
    void initTestCase() { Q_INIT_RESOURCE(resources); }
    void windowMenuOpensFromItsKeys_data();
    void windowMenuOpensFromItsKeys();
    void minimizingRollsTheWindowUp_data();
    void minimizingRollsTheWindowUp();
    void switchingAwayAndBackKeepsTheHotCaption();
    void restoreRollsTheWindowDown_data();
    void restoreRollsTheWindowDown();
    void aWindowManagersLateSizeIsNoRestore();
};

void TestHotCaption::captions_data()
{
    QTest::addColumn<bool>("hotCaption");
    QTest::addColumn<bool>("minimized");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("caption");
    // 7 letters and 23 spaces make the 30 characters of a caption.
    QTest::newRow("minimized, entry selected")
        << true << true << 0 << QStringLiteral("Dentist") + QString(23, u' ');
    // The space between Hot and Caption is a no-break one, so an ordinary space in its place would
    // fail the comparison.
    QTest::newRow("minimized, nothing selected")
        << true << true << -1 << QStringLiteral("Tarnivel Hot\u00A0Caption");
    QTest::newRow("Hot Caption off") << false << true << 0 << QStringLiteral("Tarnivel Pro97");
    QTest::newRow("restored") << true << false << 0 << QStringLiteral("Tarnivel Pro97");
}

void TestHotCaption::captions()
{
    QFETCH(bool, hotCaption);
    QFETCH(bool, minimized);
    QFETCH(int, selected);
    QFETCH(QString, caption);
    // The entry as the editor saves a 7-letter name.
    StartedForm s(entryLine("Dentist", "555-0150"),
                  hotCaption ? HotOn : QByteArray("[Tarnivel]\r\n"));
    s.select(selected);
    s.view.minimized = minimized;
    s.form.ResizeHandler();
    QCOMPARE(s.form.caption(), caption);
    // The selection handler sets the same caption.
    if (selected >= 0) {
        // Emptied first, so that a handler that set nothing would be noticed. With Hot Caption off
        // or the window restored, the handler has to put the program's title back.
        s.form.setCaption(QString());
        s.form.SelectionHandler();
        QCOMPARE(s.form.caption(), caption);
    }
}

void TestHotCaption::bellIsOffOnlyWhileMinimizedWithHotCaption()
{
    StartedForm s(entryLine("Ann", "1"), HotOn);
    s.view.minimized = true;
    s.form.ResizeHandler();
    QVERIFY(!s.fake.bellOn);
    // The log is not cleared here, so it holds everything since the form was started: one "bell
    // on", then one "bell off" for the minimizing, and nothing more.
    QCOMPARE(s.fake.log, (QStringList{"bell on", "bell off"}));
    s.view.minimized = false;
    s.form.ResizeHandler();
    QVERIFY(s.fake.bellOn);

    // No settings are passed, and Hot Caption is off without them: minimizing must leave both the
    // bell and the title as they were.
    StartedForm off(entryLine("Ann", "1"));
    off.view.minimized = true;
    off.form.ResizeHandler();
    QVERIFY(off.fake.bellOn);
    QCOMPARE(off.form.caption(), QStringLiteral("Tarnivel Pro97"));
}

void TestHotCaption::bellComesBackOnEveryWayOut_data()
{
    // The numbers are the cases of the switch in the test below.
    QTest::addColumn<int>("way");
    QTest::newRow("Exit button") << 0;
    QTest::newRow("close box") << 1;
    QTest::newRow("SIGTERM") << 2;
    QTest::newRow("after a dial") << 3;
}

void TestHotCaption::bellComesBackOnEveryWayOut()
{
    QFETCH(int, way);
    Minimized m(entryLine("Ann", "1"), 0);
    // Without this the last check would prove nothing, as the bell could have been on all along.
    QVERIFY(!m.s.fake.bellOn);
    switch (way) {
    case 0:
        m.s.shell.ExitCommand();
        break;
    case 1:
        m.s.shell.CloseRequest(Shell::WindowClose);
        break;
    case 2:
        m.s.shell.CloseRequest(Shell::TaskManager);
        break;
    case 3:
        // An exit that was put off during a dial: the flag is set by hand, and the shell acts on
        // it when it next checks.
        m.s.form.dial().setDelayedUnload(true);
        m.s.shell.CheckDelayedUnload();
        break;
    }
    // The program has to end once, not once for each handler that takes part in closing.
    QCOMPARE(m.s.fake.endCount, 1);
    QVERIFY(m.s.fake.bellOn);
}

// A page is ten entries, and the result is kept within the list: of 13 entries, Page Down goes
// from 2 to 12 and from 1 to 11; of 8, it goes from 3 to 7 and not to 13. An index of -1 means
// that nothing is selected.
void TestHotCaption::movementKeys_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");
    using F = MainForm;
    QTest::newRow("8: Page Down at 3") << 8 << 3 << int(F::KeyPageDown) << 7;
    QTest::newRow("8: Page Down at the end") << 8 << 7 << int(F::KeyPageDown) << 7;
    QTest::newRow("13: Page Down at 2") << 13 << 2 << int(F::KeyPageDown) << 12;
    QTest::newRow("13: Page Down at 1") << 13 << 1 << int(F::KeyPageDown) << 11;
    QTest::newRow("13: Page Up at 12") << 13 << 12 << int(F::KeyPageUp) << 2;
    QTest::newRow("13: Page Up at 10") << 13 << 10 << int(F::KeyPageUp) << 0;
    QTest::newRow("8: Page Up at 5") << 8 << 5 << int(F::KeyPageUp) << 0;
    QTest::newRow("8: Page Up at 0") << 8 << 0 << int(F::KeyPageUp) << 0;
    QTest::newRow("8: End") << 8 << 2 << int(F::KeyEnd) << 7;
    QTest::newRow("8: Home") << 8 << 5 << int(F::KeyHome) << 0;
    QTest::newRow("8: Up") << 8 << 5 << int(F::KeyUp) << 4;
    QTest::newRow("8: Left at 0") << 8 << 0 << int(F::KeyLeft) << 0;
    QTest::newRow("8: Down") << 8 << 5 << int(F::KeyDown) << 6;
    QTest::newRow("8: Right at the end") << 8 << 7 << int(F::KeyRight) << 7;
    // From no selection, Page Up goes to the first entry, whereas Up further down leaves the
    // selection at -1.
    QTest::newRow("nothing selected: Page Up") << 8 << -1 << int(F::KeyPageUp) << 0;
    QTest::newRow("nothing selected: Home") << 8 << -1 << int(F::KeyHome) << 0;
    QTest::newRow("nothing selected: Page Down of 8") << 8 << -1 << int(F::KeyPageDown) << 7;
    // Counted from -1, ten further is 9. With 8 entries the same step stops at 7.
    QTest::newRow("nothing selected: Page Down of 13") << 13 << -1 << int(F::KeyPageDown) << 9;
    QTest::newRow("nothing selected: Down") << 8 << -1 << int(F::KeyDown) << 0;
    QTest::newRow("nothing selected: Right") << 8 << -1 << int(F::KeyRight) << 0;
    QTest::newRow("nothing selected: Up") << 8 << -1 << int(F::KeyUp) << -1;
    QTest::newRow("nothing selected: End") << 8 << -1 << int(F::KeyEnd) << 7;
    // An empty list has no first or last entry to go to, so even Home and End must leave -1.
    QTest::newRow("empty: Page Down") << 0 << -1 << int(F::KeyPageDown) << -1;
    QTest::newRow("empty: Home") << 0 << -1 << int(F::KeyHome) << -1;
    QTest::newRow("empty: Down") << 0 << -1 << int(F::KeyDown) << -1;
    QTest::newRow("empty: End") << 0 << -1 << int(F::KeyEnd) << -1;
    // E is the letter that the names made by entries() begin with, so it would match if there were
    // an entry.
    QTest::newRow("empty: letter") << 0 << -1 << int('E') << -1;
}

void TestHotCaption::movementKeys()
{
    QFETCH(int, count);
    QFETCH(int, selected);
    QFETCH(int, key);
    QFETCH(int, expected);
    Minimized m(entries(count), selected);
    m.key(key);
    QCOMPARE(m.selected(), expected);
    // Left out when the selection stays where it was, as nothing then has to set the caption anew.
    if (expected >= 0 && expected != selected) {
        // The selection handler ran: caption, status and CurrentNumber follow.
        QCOMPARE(m.s.form.caption(), m.s.form.SSList1().at(expected).left(30));
        // The entries share one number, so this shows that the number was filled in, not which
        // entry it came from.
        QCOMPARE(m.s.form.dial().CurrentNumber(), QStringLiteral("555"));
    }
}

void TestHotCaption::letterSearch()
{
    Minimized m(entryLine("Adams", "1") + entryLine("Baker", "2") + entryLine("Brown", "3") +
                entryLine("Clark", "4"));
    // The second B goes on to Brown and the third wraps round to Baker. Z matches nothing and
    // leaves Clark selected.
    const QList<QPair<char, QString>> presses{
        {'B', "Baker"}, {'B', "Brown"}, {'B', "Baker"}, {'C', "Clark"}, {'Z', "Clark"}};
    for (const auto& [letter, name] : presses) {
        m.key(letter);
        QCOMPARE(m.s.form.caption().trimmed(), name);
    }
    // The letter is remembered even though it found nothing.
    QCOMPARE(m.s.form.letterSearch().TypeAheadKey, int('Z'));
    // After a letter that matched nothing, the next one searches from the top.
    m.key('A');
    QCOMPARE(m.s.form.caption().trimmed(), QStringLiteral("Adams"));
}

void TestHotCaption::spaceDialsOnlyWithoutModifiers()
{
    Minimized m(entryLine("Ann", "555-0101"), 0);
    m.key(MainForm::KeySpace, true);
    QVERIFY(!m.s.form.dial().DialInProgress());
    m.key(MainForm::KeySpace);
    QVERIFY(m.s.form.dial().DialInProgress());
    QCOMPARE(m.s.form.status(), QStringLiteral("Lift telephone handset"));
    QCOMPARE(m.selected(), 0); // Space moves nothing
    // Stops the wait for the handset, so that the dial does not run on while the rest is tested.
    m.cycle.TimerDial().stop();

    // With no entry selected there is no number, and Space must not start a dial.
    Minimized none(entryLine("Ann", "555-0101"));
    none.key(MainForm::KeySpace);
    QVERIFY(!none.s.form.dial().DialInProgress());
}

void TestHotCaption::escapeAbortsADialWait()
{
    Minimized m(entryLine("Ann", "555-0101"), 0);
    m.key(MainForm::KeySpace);
    QVERIFY(m.cycle.TimerDial().isActive());
    m.key(MainForm::KeyEscape);
    // Escape only asks for the abort. The dial ends later, from the event loop, which is why the
    // next check waits.
    QVERIFY(m.cycle.AbortRequested());
    QTRY_VERIFY(!m.s.form.dial().DialInProgress());
    QVERIFY(m.s.fake.comm.log.isEmpty()); // the port never opened
}

// Takes away one condition at a time and shows that Down then does nothing. With both back, a
// single Down must end at 1; had an earlier key been stored up, it would end further on.
void TestHotCaption::keysNeedHotCaptionAndAMinimizedWindow()
{
    Minimized m(entries(3), 0);
    m.s.view.minimized = false;
    m.key(MainForm::KeyDown);
    QCOMPARE(m.selected(), 0);
    m.s.view.minimized = true;
    m.s.form.setMnuActiveCap(false);
    m.key(MainForm::KeyDown);
    QCOMPARE(m.selected(), 0);
    m.s.form.setMnuActiveCap(true);
    m.key(int('1')); // not one of the keys
    m.key(MainForm::KeyDown);
    QCOMPARE(m.selected(), 1);
}

void TestHotCaption::commandAndInformationMessages()
{
    StartedForm s;
    const QString help = s.form.constants().HotCaptionHelp;
    // Starts false, so the command itself must have set it. It tells the caller that the form has
    // dealt with the menu command.
    bool handled = false;
    s.form.WindowMenuCommand(MainForm::CommandHotCaptionInfo, handled);
    QVERIFY(handled);
    QCOMPARE(s.fake.messages().last(),
             QStringLiteral("Hot Caption Feature is OFF|Activate hot caption feature by clicking "
                            "options button and selecting 'Hot Caption'.  ") +
                 help + QStringLiteral("|none"));
    // The command switches the setting over, writes it to the INI file at once and shows a message
    // only when turning it on.
    s.form.HotCaptionCommand();
    QVERIFY(s.form.mnuActiveCap());
    // The title here ends in spaces that the information command's title lacks, and the comparison
    // includes them.
    QCOMPARE(s.fake.messages().last(),
             QStringLiteral("Hot Caption Feature is ON        |") + help + QStringLiteral("|none"));
    QCOMPARE(s.readFile(QStringLiteral("TARNIVEL.INI")),
             QByteArray("[Tarnivel]\r\nActiveCaption=-1\r\n"));
    s.form.WindowMenuCommand(MainForm::CommandHotCaptionInfo, handled);
    QCOMPARE(s.fake.messages().last(),
             QStringLiteral("Hot Caption Feature is ON|") + help + QStringLiteral("|none"));
    // Counts the messages before the setting is switched off, since comparing the last one would
    // not reveal a repeat.
    const int shown = int(s.fake.messages().size());
    s.form.HotCaptionCommand();
    QCOMPARE(s.fake.messages().size(), shown); // turning it off shows nothing
    QCOMPARE(s.readFile(QStringLiteral("TARNIVEL.INI")),
             QByteArray("[Tarnivel]\r\nActiveCaption= 0\r\n"));
    QCOMPARE(s.form.caption(), QStringLiteral("Tarnivel Pro97")); // no caption change
}

void TestHotCaption::windowMenuOpensFromItsKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("rolledUp");
    // The modifiers are declared as Qt::KeyboardModifiers and not as the single enum, because the
    // data stream needs exactly the type that the column was added with.
    const struct
    {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{"Alt+Space", Qt::Key_Space, Qt::AltModifier},
                {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier},
                {"Menu key", Qt::Key_Menu, Qt::NoModifier}};
    for (const auto& k : keys) {
        QTest::addRow("%s", k.name) << k.key << k.modifiers << false;
        QTest::addRow("%s, rolled up", k.name) << k.key << k.modifiers << true;
    }
}

void TestHotCaption::windowMenuOpensFromItsKeys()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, rolledUp);
    HotWindow w;
    QVERIFY(w.active());
    if (rolledUp)
        QVERIFY(w.minimizeFromTheWindowManager());
    // Kept for comparison afterwards: the plain title or Adams, depending on whether the window is
    // rolled up.
    const QString caption = w.caption();
    QWidget* opened = w.pressForPopup(key, modifiers);
    QVERIFY(opened);
    // Has to be the window's own menu, since a popup from the focused list would also have been
    // returned.
    QCOMPARE(opened, w.window.windowMenu()->menu());
    // The key opened the menu and did nothing else: no dial, no scrolling.
    QVERIFY(!w.s.form.dial().DialInProgress());
    QCOMPARE(w.s.form.SSList1().selectedIndex(), 0);
    QCOMPARE(w.caption(), caption);
    QCOMPARE(w.rolledUp(), rolledUp);
    // Restore is offered exactly while the window is minimized.
    const QList<QAction*> items = w.window.windowMenu()->menu()->actions();
    // Looks the items up by position, so a change in the menu's order has to be followed here.
    QCOMPARE(items.at(0)->isEnabled(), rolledUp);
    QCOMPARE(items.at(1)->isEnabled(), !rolledUp);
}

void TestHotCaption::minimizingRollsTheWindowUp_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QByteArray>("settings");
    // Each way of minimizing is run with and without Always on Top, so the test below can see that
    // rolling up leaves the hint as the menu has it.
    const QByteArray onTop = "[Tarnivel]\r\nAlwaysOnTop=-1\r\nActiveCaption=-1\r\n";
    for (const char* way : {"window manager", "window menu", "Minimize on Use"}) {
        QTest::addRow("%s", way) << QString::fromLatin1(way) << HotOn;
        QTest::addRow("%s, Always on Top", way) << QString::fromLatin1(way) << onTop;
    }
}

void TestHotCaption::minimizingRollsTheWindowUp()
{
    QFETCH(QString, way);
    QFETCH(QByteArray, settings);
    HotWindow w(settings);
    QVERIFY(w.active());
    // HotWindow has no modem line or dial cycle of its own, and the way through Minimize on Use
    // needs them for its dial. Declared after w, they are destroyed before the form they refer to.
    ModemLine line(w.s.lineContext, w.s.fake.comm);
    DialCycle cycle(w.s.form, w.s.shell, line);
    if (way == u"window manager") {
        QVERIFY(w.minimizeFromTheWindowManager());
    } else if (way == u"window menu") {
        // N picks Minimize in the open menu.
        QVERIFY(w.pressForPopup(Qt::Key_F10, Qt::ShiftModifier, Qt::Key_N));
    } else {
        // With this option on, starting a dial minimizes the window by itself.
        w.s.form.setMnuMinimize(true);
        w.press(Qt::Key_Return); // a dial from the list
        QVERIFY(w.s.form.dial().DialInProgress());
        cycle.TimerDial().stop();
    }
    QTRY_VERIFY(w.rolledUp());
    QCOMPARE(w.caption(), Adams);
    // As wide as the title bar needs to show the caption whole, in the
    // title font, and within the screen.
    QFont titleFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    // Measured in bold, so that a title bar that draws its text bold has room for it too.
    titleFont.setBold(true);
    QVERIFY2(w.window.width() > QFontMetrics(titleFont).horizontalAdvance(Adams),
             qPrintable(QString::number(w.window.width())));
    QVERIFY(w.window.width() > w.normalSize.width());
    QVERIFY(w.window.frameGeometry().right() <= w.window.screen()->availableGeometry().right());
    QVERIFY(!w.s.fake.bellOn);
    // Compares the hint on the native window with the menu's setting, so it has to be there in one
    // half of the rows and absent in the other.
    QCOMPARE(bool(w.window.windowHandle()->flags() & Qt::WindowStaysOnTopHint),
             w.s.form.mnuOntop());
    // Keys must still reach the window when it is one row high, and using them must not unroll it.
    w.press(Qt::Key_Down);
    QCOMPARE(w.caption(), Baker);
    QCOMPARE(w.s.form.status(), QStringLiteral("555-0102"));
    QVERIFY(w.rolledUp());
}

void TestHotCaption::switchingAwayAndBackKeepsTheHotCaption()
{
    HotWindow w;
    QVERIFY(w.active());
    QVERIFY(w.minimizeFromTheWindowManager());
    QWidget other;
    other.show();
    // The first round moves down to Baker and the second back up to Adams, so each return to the
    // window is followed by a key that has something to change.
    for (int round = 0; round < 2; ++round) {
        other.activateWindow();
        QTRY_VERIFY(other.isActiveWindow());
        w.window.activateWindow();
        QTRY_VERIFY(w.window.isActiveWindow());
        QVERIFY(w.rolledUp());
        QVERIFY(!w.s.fake.bellOn);
        w.press(round == 0 ? Qt::Key_Down : Qt::Key_Up);
        QCOMPARE(w.caption(), round == 0 ? Baker : Adams);
    }
    // Minimized once more by the window manager, it stays rolled up.
    w.window.setWindowState(Qt::WindowMinimized);
    // rolledUp() was true before this request as well, so the test first waits until the window
    // has left the minimized state again.
    QTRY_VERIFY(!w.window.isMinimized());
    QVERIFY(w.rolledUp());
    QCOMPARE(w.caption(), Adams);
}

void TestHotCaption::restoreRollsTheWindowDown_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("Restore in the window menu") << QStringLiteral("menu");
    QTest::newRow("the window manager maximizes it") << QStringLiteral("maximize");
    QTest::newRow("the window manager lets it grow") << QStringLiteral("grow");
}

void TestHotCaption::restoreRollsTheWindowDown()
{
    QFETCH(QString, way);
    HotWindow w;
    QVERIFY(w.active());
    QVERIFY(w.minimizeFromTheWindowManager());
    // The three ways differ in kind: a command of the program's own, a change of window state, and
    // a mere change of size with no state change at all.
    if (way == u"menu")
        QVERIFY(w.pressForPopup(Qt::Key_F10, Qt::ShiftModifier, Qt::Key_R));
    else if (way == u"maximize")
        w.window.setWindowState(Qt::WindowMaximized);
    else
        w.window.resize(w.window.width(), w.normalHeight);
    QTRY_VERIFY(w.restored());
    // Maximizing is taken as the wish to restore, so the window returns to its normal size and
    // does not fill the screen.
    QVERIFY(!w.window.isMaximized());
    QCOMPARE(w.caption(), QStringLiteral("Tarnivel Pro97"));
    QVERIFY(w.s.fake.bellOn);
    // The keys are the list's again: Down moves the list's selection, Enter
    // would dial; the hot caption's letters do nothing.
    w.press(Qt::Key_Down);
    QCOMPARE(w.caption(), QStringLiteral("Tarnivel Pro97"));
    // Down has moved from Adams to Baker in the list, while the title stays the program's.
    QCOMPARE(w.s.form.SSList1().selectedIndex(), 1);
}

// Openbox, bringing the window back from its icon at a fractional scale,
// gives the window its old height less a pixel and tells so only after the
// roll-up has asked for one row. The window did not grow: that is not the
// user's restore, and the roll-up asks for its row again.
void TestHotCaption::aWindowManagersLateSizeIsNoRestore()
{
    HotWindow w;
    QVERIFY(w.active());
    QVERIFY(w.minimizeFromTheWindowManager());
    const QSize rolledUp = w.window.size();
    // One pixel below the normal height. It is far taller than the one row asked for, so the
    // height alone looks like a restore.
    const QSize late(w.normalSize.width(), w.normalHeight - 1);
    {
        // The window manager's size, its notice held back.
        struct Hold : QObject
        {
            bool eventFilter(QObject*, QEvent* event) override
            {
                // Returning true keeps the event from the window: its size changes, but its resize
                // handler does not hear of it yet.
                return event->type() == QEvent::Resize;
            }
        } hold;
        w.window.installEventFilter(&hold);
        w.window.resize(late);
        QCOMPARE(w.window.size(), late);
        w.window.removeEventFilter(&hold);
    }
    // Gives the normal size as the old one, so the window is told that it shrank by a pixel. That
    // comparison is what tells a late notice from growth.
    QResizeEvent notice(late, w.normalSize);
    QApplication::sendEvent(&w.window, &notice);
    // The window asks for its single row again from the event loop, so the size is waited for.
    QTRY_COMPARE(w.window.size(), rolledUp);
    QVERIFY(w.rolledUp());
    QCOMPARE(w.caption(), Adams);
    // Grown after that, it is the user's restore.
    w.window.resize(w.window.width(), w.normalHeight);
    // Shows that turning the late notice away has not made the window deaf to real growth, here
    // from one row to the normal height.
    QTRY_VERIFY(w.restored());
}

QTEST_MAIN(TestHotCaption)
#include "tst_hotcaption.moc"
