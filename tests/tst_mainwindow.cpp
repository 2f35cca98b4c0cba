// Mouse events go through the window system, as from an X server: a
// double-click arrives as press, release, press, double-click, release, and a
// press reaches whatever widget lies under the pointer.
#define QTEST_QPA_MOUSE_HANDLING

#include "AccessibilityProbe.h"
#include "dialing/DialCycle.h"
#include "dialing/LinkedDialingRules.h"
#include "dialing/ModemLine.h"
#include "import/DialingRulesDialog.h"
#include "platform/WindowMenu.h"
#include "StartedForm.h"
#include "ui/PopupAccessibility.h"
#include "windows/MainWindow.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// The real main window on the offscreen platform, over doubles of the platform.
class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        Q_INIT_RESOURCE(resources);
        PopupAccessibility::install();
    }
    void controlsSitWhereTheLayoutPutsThem_data();
    void controlsSitWhereTheLayoutPutsThem();
    void pictureButtonsHaveNamesAndPictures();
    void optionsMenuHoldsItsItems();
    void clickingAnEntryShowsItsNumber();
    void escapeAborts();
    void panelsShowTheFormsTexts();
    void mouseOnTheList_data();
    void mouseOnTheList();
    void buttonsOnTheOtherControls_data();
    void buttonsOnTheOtherControls();
    void keysInTheList_data();
    void keysInTheList();
    void emptyListSaysHowToAddEntries_data();
    void emptyListSaysHowToAddEntries();
    void dialRequestOnAnEntryWithoutNumber_data();
    void dialRequestOnAnEntryWithoutNumber();
    void controlsSpeakToScreenReaders_data();
    void controlsSpeakToScreenReaders();
    void panelsAnnounceEveryText();
    void optionsPopupIsReachableByKeyboard();
    void eachOptionsItemRunsItsCommand_data();
    void eachOptionsItemRunsItsCommand();
    void dialingRulesFromTheWindowMenu_data();
    void dialingRulesFromTheWindowMenu();
    void aboutBoxShowsTheVersion();
};

namespace {
// Three entries: Ann and Bob with numbers, Zed without the separator.
const QByteArray ThreeEntries =
    entryLine("Ann", "555-0101") + entryLine("Bob", "555-0202") + "Zed without separator\r\n";
const QString Marker = QStringLiteral("Hanging up modem"); // a status no action here writes

// Whether a picture has pixels that are neither transparent nor all alike.
bool drawsSomething(const QImage& image)
{
    if (image.isNull())
        return false;
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0)
                colours.insert(image.pixel(x, y));
        }
    }
    return colours.size() > 1;
}

// The real main window over doubles of the platform, with its dial cycle: a
// dial that starts stays in its nine-second dial wait for the whole test.
// A check in a constructor cannot end the test, so each test checks ready
// first.
struct Window
{
    explicit Window(const QByteArray& directory = {})
        : s(directory, "[Tarnivel]\r\nDialWaitSecs=9\r\n"), line(s.lineContext, s.fake.comm),
          cycle(s.form, s.shell, line), window(s.form, s.shell, rules)
    {
        s.form.setView(&window);
        window.show();
        window.activateWindow();
        ready = QTest::qWaitForWindowActive(&window);
    }
    template <typename T> T* find(const char* name)
    {
        return window.findChild<T*>(QString::fromLatin1(name));
    }
    QListView* list() const { return window.list(); }
    QWidget* viewport() const { return window.list()->viewport(); }
    // The middle of an entry, or of the empty area below the last one (-1).
    QPoint at(int row) const
    {
        if (row < 0)
            return QPoint(viewport()->width() / 2, viewport()->height() - 4);
        return list()->visualRect(list()->model()->index(row, 0)).center();
    }
    bool dialing() { return s.form.dial().DialInProgress() && cycle.TimerDial().isActive(); }
    int selected() { return s.form.SSList1().selectedIndex(); }
    // Keys as the keyboard sends them: to the window with the focus, through
    // its shortcuts first.
    void type(const QKeySequence& keys) { QTest::keySequence(window.windowHandle(), keys); }
    // The user clicks an entry, and the status then shows a text that only a
    // run of the selection handler replaces.
    void userSelects(int row)
    {
        QTest::mouseClick(viewport(), Qt::LeftButton, {}, at(row));
        QCOMPARE(selected(), row);
        s.form.setStatus(Marker);
        s.fake.log.clear();
    }
    // Where a test of the list starts: entry `before` selected by a left
    // click (as userSelects), or, with none selected (-1), the focus frame on
    // entry `frame` and the list with the focus; the status shows Marker.
    // Whether the list's area below its first entry shows anything: the hint
    // of an empty list lies in its middle.
    bool middleShowsSomething() const
    {
        const QImage image = viewport()->grab().toImage();
        const int top = image.height() / 4;
        return drawsSomething(image.copy(0, top, image.width(), image.height() - 2 * top));
    }
    void selectOrFrame(int before, int frame)
    {
        if (before >= 0) {
            userSelects(before);
            return;
        }
        list()->setFocus();
        list()->selectionModel()->setCurrentIndex(list()->model()->index(frame, 0),
                                                  QItemSelectionModel::NoUpdate);
        s.form.setStatus(Marker);
    }
    // The entry the list shows highlighted, or -1.
    int highlighted() const
    {
        const QModelIndexList rows = list()->selectionModel()->selectedIndexes();
        return rows.isEmpty() ? -1 : rows.first().row();
    }

    LinkedDialingRules rules;
    StartedForm s;
    ModemLine line;
    DialCycle cycle;
    MainWindow window;
    bool ready = false;
};
} // namespace

void TestMainWindow::controlsSitWhereTheLayoutPutsThem_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("twips");
    QTest::newRow("cmdDial") << QStringLiteral("cmdDial") << QRect(0, 0, 504, 456);
    QTest::newRow("cmdPad") << QStringLiteral("cmdPad") << QRect(492, 0, 504, 456);
    QTest::newRow("cmdAbort") << QStringLiteral("cmdAbort") << QRect(978, 0, 504, 456);
    QTest::newRow("cmdConfig") << QStringLiteral("cmdConfig") << QRect(1476, 0, 504, 456);
    QTest::newRow("cmdHelp") << QStringLiteral("cmdHelp") << QRect(1964, 0, 504, 456);
    QTest::newRow("cmdExit") << QStringLiteral("cmdExit") << QRect(2458, 0, 500, 456);
    QTest::newRow("Panel3D1") << QStringLiteral("Panel3D1") << QRect(0, 384, 2964, 3924);
    QTest::newRow("SSList1") << QStringLiteral("SSList1") << QRect(192, 590, 2580, 2736);
    QTest::newRow("Panel3D4, centred") << QStringLiteral("Panel3D4") << QRect(192, 3439, 2580, 384);
    QTest::newRow("Panel3D2") << QStringLiteral("Panel3D2") << QRect(192, 3936, 2580, 240);
    QTest::newRow("Command1, out of sight")
        << QStringLiteral("Command1") << QRect(816, 4848, 996, 420);
}

void TestMainWindow::controlsSitWhereTheLayoutPutsThem()
{
    QFETCH(QString, name);
    QFETCH(QRect, twips);
    Window w;
    QVERIFY(w.ready);
    QWidget* control = w.window.findChild<QWidget*>(name);
    QVERIFY(control);
    const double perPixel = 1440.0 / w.window.logicalDpiY();
    const QRect expected(qRound(twips.x() / perPixel), qRound(twips.y() / perPixel),
                         qRound(twips.width() / perPixel), qRound(twips.height() / perPixel));
    QVERIFY2(std::abs(control->x() - expected.x()) <= 1 &&
                 std::abs(control->y() - expected.y()) <= 1 &&
                 std::abs(control->width() - expected.width()) <= 1 &&
                 std::abs(control->height() - expected.height()) <= 1,
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(control->x())
                            .arg(control->y())
                            .arg(control->width())
                            .arg(control->height())));
}

void TestMainWindow::pictureButtonsHaveNamesAndPictures()
{
    Window w;
    QVERIFY(w.ready);
    const QStringList names{"Dial", "Scratch Pad", "Abort", "Options", "Help", "Exit"};
    const char* objects[] = {"cmdDial", "cmdPad", "cmdAbort", "cmdConfig", "cmdHelp", "cmdExit"};
    for (int i = 0; i < 6; ++i) {
        auto* button = w.find<QPushButton>(objects[i]);
        QVERIFY(button);
        QCOMPARE(button->accessibleName(), names[i]);
        QVERIFY(button->text().isEmpty());
        // Every size a screen may ask for, between the drawings and beyond
        // the largest, at one and two device pixels a pixel.
        const QIcon icon = button->icon();
        for (const int side : {button->iconSize().width(), 16, 30, 52, 100}) {
            for (const qreal ratio : {1.0, 2.0}) {
                const QImage image = icon.pixmap(QSize(side, side), ratio).toImage();
                QCOMPARE(image.size(), QSize(side, side) * ratio);
                QVERIFY2(drawsSomething(image), objects[i]);
            }
        }
        QVERIFY(icon.pixmap(52, QIcon::Disabled).toImage() != icon.pixmap(52).toImage());
    }
    const QIcon own = w.window.windowIcon();
    QVERIFY(!own.availableSizes().isEmpty());
    for (const QSize& size : own.availableSizes())
        QVERIFY(drawsSomething(own.pixmap(size).toImage()));
}

void TestMainWindow::optionsMenuHoldsItsItems()
{
    Window w;
    QVERIFY(w.ready);
    QStringList items;
    for (QAction* action : w.window.optionsMenu()->actions())
        items << (action->isSeparator() ? QStringLiteral("-")
                                        : action->objectName() + u'=' + action->text());
    QCOMPARE(items, (QStringList{
                        "mnuMinimize=Minimize on &Use", "mnuOntop=Always on &Top",
                        "mnuActiveCap=Hot &Caption", "-", "mnuSettings=&Settings Change...", "-",
                        "mnuDirectory=&Directory Entries...", "-", "mnuManualDial=&Manual Dial...",
                        "-", "mnuHangup=&Hangup Modem...", "-", "mnuAbout=&About..."}));
    w.s.form.setMnuOntop(true);
    QVERIFY(w.window.optionsMenu()->findChild<QAction*>(QStringLiteral("mnuOntop"))->isChecked());
}

void TestMainWindow::clickingAnEntryShowsItsNumber()
{
    Window w(entryLine("Ann", "555-0101") + entryLine("Bob", "555-0202"));
    QVERIFY(w.ready);
    QListView* list = w.window.list();
    const QRect second = list->visualRect(list->model()->index(1, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(w.s.form.SSList1().selectedIndex(), 1);
    QCOMPARE(w.find<QLabel>("Panel3D4")->text(), QStringLiteral("555-0202"));
    // The program selecting an entry moves the list's highlight too.
    w.s.select(0);
    QCOMPARE(list->selectionModel()->selectedIndexes().first().row(), 0);
    QCOMPARE(w.s.form.status(), QStringLiteral("555-0101"));
    // A right press opens the editor and leaves the selection alone; one on a
    // button does nothing.
    QTest::mouseClick(w.find<QPushButton>("cmdDial"), Qt::RightButton);
    QVERIFY(!w.window.isDirectoryEditorOpen());
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, second.center());
    QCOMPARE(w.s.form.SSList1().selectedIndex(), 0);
    QVERIFY(w.window.isDirectoryEditorOpen());
}

void TestMainWindow::escapeAborts()
{
    Window w;
    QVERIFY(w.ready);
    w.cycle.DialRequest();
    QVERIFY(w.dialing());
    QTest::keyClick(w.window.list(), Qt::Key_Escape);
    QVERIFY(w.cycle.AbortRequested());
}

void TestMainWindow::panelsShowTheFormsTexts()
{
    Window w;
    QVERIFY(w.ready);
    QCOMPARE(w.find<QLabel>("Panel3D4")->text(), QStringLiteral("Select directory entry"));
    QCOMPARE(w.find<QLabel>("Panel3D2")->text(), QStringLiteral("Move mouse for tips here"));
    QTest::mouseMove(w.find<QPushButton>("cmdHelp"), QPoint(5, 5));
    QTRY_COMPARE(w.find<QLabel>("Panel3D2")->text(), QStringLiteral("Help for Tarnivel Pro97"));
    QTest::mouseMove(w.window.list()->viewport(), QPoint(5, 5));
    QTRY_COMPARE(w.find<QLabel>("Panel3D2")->text(), QStringLiteral("Double-click entry to dial"));
    w.s.form.setStatus(QStringLiteral("Dialing number"));
    QCOMPARE(w.find<QLabel>("Panel3D4")->text(), QStringLiteral("Dialing number"));
    QCOMPARE(w.window.windowTitle(), QStringLiteral("Tarnivel Pro97"));
}

// Only the left button selects and dials, and no click takes the selection
// away. Each row starts with one entry selected by a left click (or none,
// with the focus frame on an entry) and "Hanging up modem" in the status.
void TestMainWindow::mouseOnTheList_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("target"); // an entry, or -1: the empty area below the last
    QTest::addColumn<int>("before"); // selected by a left click; -1: none
    QTest::addColumn<int>("frame");  // with none selected, the entry under the focus frame
    QTest::addColumn<int>("after");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("beeps");
    QTest::addColumn<bool>("dials");
    QTest::addColumn<bool>("editor");

    const QString click = QStringLiteral("click");
    const QString dclick = QStringLiteral("double-click");
    const QString drag = QStringLiteral("drag to the empty area");
    const Qt::KeyboardModifiers none;
    const QString ann = QStringLiteral("555-0101");
    const QString bob = QStringLiteral("555-0202");
    const QString invalid = QStringLiteral("Invalid directory entry");
    const QString prompt = QStringLiteral("Lift telephone handset");
    auto row = [](const char* name) -> QTestData& {
        return QTest::newRow(name);
    };

    row("left click on another entry selects it")
        << click << Qt::LeftButton << none << 1 << 0 << -1 << 1 << bob << 0 << false << false;
    row("left click on the selected entry shows its number again")
        << click << Qt::LeftButton << none << 0 << 0 << -1 << 0 << ann << 0 << false << false;
    row("Ctrl+left click on the selected entry keeps it")
        << click << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ControlModifier) << 0 << 0 << -1
        << 0 << ann << 0 << false << false;
    row("Shift+left click on the selected entry keeps it")
        << click << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ShiftModifier) << 0 << 0 << -1 << 0
        << ann << 0 << false << false;
    row("Ctrl+left click on another entry selects it")
        << click << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ControlModifier) << 1 << 0 << -1
        << 1 << bob << 0 << false << false;
    row("left click below the last entry runs nothing")
        << click << Qt::LeftButton << none << -1 << 0 << -1 << 0 << Marker << 0 << false << false;
    row("left click below the last entry, entry without number selected")
        << click << Qt::LeftButton << none << -1 << 2 << -1 << 2 << Marker << 0 << false << false;
    row("left click below the last entry, none selected")
        << click << Qt::LeftButton << none << -1 << -1 << 1 << -1 << Marker << 0 << false << false;
    row("left click on the entry under the focus frame runs the handler once")
        << click << Qt::LeftButton << none << 2 << -1 << 2 << 2 << invalid << 1 << false << false;
    row("left drag from the selected entry to the empty area keeps it")
        << drag << Qt::LeftButton << none << 0 << 0 << -1 << 0 << ann << 0 << false << false;
    row("left double-click on the selected entry dials")
        << dclick << Qt::LeftButton << none << 0 << 0 << -1 << 0 << prompt << 0 << true << false;
    row("left double-click on another entry dials it")
        << dclick << Qt::LeftButton << none << 1 << 0 << -1 << 1 << prompt << 0 << true << false;
    row("Ctrl+left double-click on the selected entry dials")
        << dclick << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ControlModifier) << 0 << 0 << -1
        << 0 << prompt << 0 << true << false;
    row("left double-click below the last entry does nothing")
        << dclick << Qt::LeftButton << none << -1 << 0 << -1 << 0 << Marker << 0 << false << false;
    row("right click on another entry opens the editor only")
        << click << Qt::RightButton << none << 1 << 0 << -1 << 0 << Marker << 0 << false << true;
    row("Ctrl+right click on another entry opens the editor only")
        << click << Qt::RightButton << Qt::KeyboardModifiers(Qt::ControlModifier) << 1 << 0 << -1
        << 0 << Marker << 0 << false << true;
    row("right double-click on the selected entry never dials")
        << dclick << Qt::RightButton << none << 0 << 0 << -1 << 0 << Marker << 0 << false << true;
    row("right double-click on another entry never dials")
        << dclick << Qt::RightButton << none << 1 << 0 << -1 << 0 << Marker << 0 << false << true;
    row("right click below the last entry opens the editor")
        << click << Qt::RightButton << none << -1 << 0 << -1 << 0 << Marker << 0 << false << true;
    for (const auto& [name, button] :
         {std::pair{"middle", Qt::MiddleButton}, std::pair{"back", Qt::BackButton},
          std::pair{"forward", Qt::ForwardButton}}) {
        QTest::addRow("%s click on another entry does nothing", name)
            << click << button << none << 1 << 0 << -1 << 0 << Marker << 0 << false << false;
        QTest::addRow("Shift+%s click on another entry does nothing", name)
            << click << button << Qt::KeyboardModifiers(Qt::ShiftModifier) << 1 << 0 << -1 << 0
            << Marker << 0 << false << false;
        QTest::addRow("%s double-click on the selected entry never dials", name)
            << dclick << button << none << 0 << 0 << -1 << 0 << Marker << 0 << false << false;
        QTest::addRow("%s double-click on the entry under the focus frame", name)
            << dclick << button << none << 1 << -1 << 1 << -1 << Marker << 0 << false << false;
    }
}

void TestMainWindow::mouseOnTheList()
{
    QFETCH(QString, action);
    QFETCH(Qt::MouseButton, button);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, target);
    QFETCH(int, before);
    QFETCH(int, frame);
    Window w(ThreeEntries);
    QVERIFY(w.ready);
    w.selectOrFrame(before, frame);

    if (action == u"click") {
        QTest::mouseClick(w.viewport(), button, modifiers, w.at(target));
    } else if (action == u"double-click") {
        QTest::mouseDClick(w.viewport(), button, modifiers, w.at(target));
    } else {
        QTest::mousePress(w.viewport(), button, modifiers, w.at(target));
        QTest::mouseMove(w.viewport(), w.at(-1));
        QTest::mouseRelease(w.viewport(), button, modifiers, w.at(-1));
    }

    QTEST(w.selected(), "after");
    QCOMPARE(w.highlighted(), w.selected());
    QTEST(w.s.form.status(), "status");
    QTEST(w.s.fake.beeps(), "beeps");
    QTEST(w.dialing(), "dials");
    QTEST(w.window.isDirectoryEditorOpen(), "editor");
}

// Mouse buttons on the panels and a picture button: a right press on the
// list or a panel opens the directory editor; no other button does anything
// there, and only the left button presses a picture button.
void TestMainWindow::buttonsOnTheOtherControls_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("editor");
    QTest::addColumn<bool>("dials");
    for (const char* control : {"Panel3D4", "Panel3D2", "Panel3D1"}) {
        QTest::addRow("right on %s", control)
            << QString::fromLatin1(control) << Qt::RightButton << true << false;
        QTest::addRow("middle on %s", control)
            << QString::fromLatin1(control) << Qt::MiddleButton << false << false;
        QTest::addRow("back on %s", control)
            << QString::fromLatin1(control) << Qt::BackButton << false << false;
    }
    QTest::newRow("left on cmdDial")
        << QStringLiteral("cmdDial") << Qt::LeftButton << false << true;
    QTest::newRow("right on cmdDial")
        << QStringLiteral("cmdDial") << Qt::RightButton << false << false;
    QTest::newRow("middle on cmdDial")
        << QStringLiteral("cmdDial") << Qt::MiddleButton << false << false;
    QTest::newRow("forward on cmdDial")
        << QStringLiteral("cmdDial") << Qt::ForwardButton << false << false;
}

void TestMainWindow::buttonsOnTheOtherControls()
{
    QFETCH(QString, control);
    QFETCH(Qt::MouseButton, button);
    Window w(ThreeEntries);
    QVERIFY(w.ready);
    w.userSelects(0);
    auto* target = w.find<QWidget>(qPrintable(control));
    // On the background panel, a point that no other control covers.
    const QPoint at =
        control == u"Panel3D1" ? QPoint(4, target->height() / 2) : target->rect().center();
    QTest::mouseClick(target, button, {}, at);
    QTest::mouseDClick(target, button, {}, at);
    QTEST(w.window.isDirectoryEditorOpen(), "editor");
    QTEST(w.dialing(), "dials");
    QCOMPARE(w.selected(), 0);
    QCOMPARE(w.s.fake.beeps(), 0);
}

// Keys in the list, which has the focus: the list sees Enter and Space before
// it handles them itself. "frame" puts the focus frame on an entry while
// none is selected.
void TestMainWindow::keysInTheList_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<int>("before"); // selected by a left click; -1: none
    QTest::addColumn<int>("frame");
    QTest::addColumn<int>("after");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("beeps");
    QTest::addColumn<bool>("dials");

    const QString ann = QStringLiteral("555-0101");
    const QString bob = QStringLiteral("555-0202");
    const QString invalid = QStringLiteral("Invalid directory entry");
    const QString prompt = QStringLiteral("Lift telephone handset");
    auto row = [](const char* name, const char* keys) -> QTestData& {
        return QTest::newRow(name) << QKeySequence(QString::fromLatin1(keys));
    };

    row("Space, none selected: the entry under the frame", "Space")
        << -1 << 1 << 1 << bob << 0 << false;
    row("Space twice, none selected: the second dials", "Space, Space")
        << -1 << 1 << 1 << prompt << 0 << true;
    row("Ctrl+Space, none selected: the entry under the frame", "Ctrl+Space")
        << -1 << 1 << 1 << bob << 0 << false;
    row("Enter, none selected: nothing", "Return") << -1 << 1 << -1 << Marker << 0 << false;
    row("keypad Enter, none selected: nothing", "Enter") << -1 << 1 << -1 << Marker << 0 << false;
    row("Space on the entry without number, none selected", "Space")
        << -1 << 2 << 2 << invalid << 1 << false;
    row("Space, an entry selected: dials", "Space") << 0 << -1 << 0 << prompt << 0 << true;
    row("Enter, an entry selected: dials", "Return") << 0 << -1 << 0 << prompt << 0 << true;
    row("keypad Enter, an entry selected: dials", "Enter") << 0 << -1 << 0 << prompt << 0 << true;
    row("Ctrl+Space, an entry selected: dials and keeps it", "Ctrl+Space")
        << 0 << -1 << 0 << prompt << 0 << true;
    row("Shift+Space, an entry selected: dials", "Shift+Space")
        << 0 << -1 << 0 << prompt << 0 << true;
    row("Ctrl+Enter, an entry selected: dials", "Ctrl+Return")
        << 0 << -1 << 0 << prompt << 0 << true;
    row("Enter on the entry without number: not dialed", "Return")
        << 2 << -1 << 2 << invalid << 1 << false;
    row("Down, none selected: the entry after the frame", "Down")
        << -1 << 0 << 1 << bob << 0 << false;
    row("Ctrl+Down moves the selection", "Ctrl+Down") << 0 << -1 << 1 << bob << 0 << false;
    row("Up on the first entry keeps it", "Up") << 0 << -1 << 0 << Marker << 0 << false;
    row("Ctrl+A keeps the one selection", "Ctrl+A") << 1 << -1 << 1 << Marker << 0 << false;
    row("a letter selects the entry it begins", "B") << 0 << -1 << 1 << bob << 0 << false;
    row("End selects the last entry", "End") << 0 << -1 << 2 << invalid << 1 << false;
}

void TestMainWindow::keysInTheList()
{
    QFETCH(QKeySequence, keys);
    QFETCH(int, before);
    QFETCH(int, frame);
    Window w(ThreeEntries);
    QVERIFY(w.ready);
    w.selectOrFrame(before, frame);
    QCOMPARE(QApplication::focusWidget(), w.list());

    w.type(keys);

    QTEST(w.selected(), "after");
    QCOMPARE(w.highlighted(), w.selected());
    QTEST(w.s.form.status(), "status");
    QTEST(w.s.fake.beeps(), "beeps");
    QTEST(w.dialing(), "dials");
}

// A dial request on an entry without the separator: refused with a beep while
// idle, since the number shown belongs to another entry; during a dial cycle
// it only answers busy, as every request does. The press that starts a
// double-click still runs the selection handler, which beeps.
// An empty list says in its middle, and to a screen reader, how entries get
// into it; the keys do there what they did, and the first entry takes the
// hint away.
void TestMainWindow::emptyListSaysHowToAddEntries_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<int>("beeps");
    auto row = [](const char* keys, int beeps) {
        QTest::newRow(keys) << QKeySequence(QString::fromLatin1(keys)) << beeps;
    };
    row("Space", 0);
    row("Return", 0);
    row("Down", 0);
    row("End", 0);
    row("Ctrl+Space", 0);
    row("A", 0);
}

void TestMainWindow::emptyListSaysHowToAddEntries()
{
    QFETCH(QKeySequence, keys);
    Window w;
    QVERIFY(w.ready);
    const QString hint =
        QStringLiteral("No entries yet. Add them with Directory Entries... in the Options menu, "
                       "or drop a contacts file (vCard or CSV) here.");
    QVERIFY(w.middleShowsSomething());
    QCOMPARE(AccessibilityProbe::text(w.list(), QAccessible::Description), hint);

    w.list()->setFocus();
    w.s.form.setStatus(Marker);
    w.type(keys);
    QCOMPARE(w.selected(), -1);
    QCOMPARE(w.s.form.status(), Marker);
    QTEST(w.s.fake.beeps(), "beeps");
    QVERIFY(!w.dialing());
    QVERIFY(w.list()->hasFocus());
    QVERIFY(w.middleShowsSomething());

    QCOMPARE(
        w.s.form.SSList1().insert(QString::fromLatin1(entryLine("Ann", "555-0101").chopped(2))), 0);
    QTRY_VERIFY(!w.middleShowsSomething());
    QCOMPARE(AccessibilityProbe::text(w.list(), QAccessible::Description),
             QStringLiteral("Double-click entry to dial"));
    w.s.form.SSList1().removeAt(0);
    QTRY_VERIFY(w.middleShowsSomething());
    QCOMPARE(AccessibilityProbe::text(w.list(), QAccessible::Description), hint);
}

void TestMainWindow::dialRequestOnAnEntryWithoutNumber_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<bool>("cycleRunning");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("beeps");

    const QString invalid = QStringLiteral("Invalid directory entry");
    const QString busy = QStringLiteral("Busy, please wait...");
    for (const bool running : {false, true}) {
        const char* when = running ? "during a cycle" : "idle";
        QTest::addRow("double-click, %s", when) << QStringLiteral("double-click") << running
                                                << (running ? busy : invalid) << (running ? 1 : 2);
        QTest::addRow("Enter, %s", when) << QStringLiteral("Return") << running
                                         << (running ? busy : invalid) << (running ? 0 : 1);
        QTest::addRow("Space, %s", when) << QStringLiteral("Space") << running
                                         << (running ? busy : invalid) << (running ? 0 : 1);
        QTest::addRow("Dial button, %s", when) << QStringLiteral("Dial button") << running
                                               << (running ? busy : invalid) << (running ? 0 : 1);
    }
}

void TestMainWindow::dialRequestOnAnEntryWithoutNumber()
{
    QFETCH(QString, request);
    QFETCH(bool, cycleRunning);
    Window w(ThreeEntries);
    QVERIFY(w.ready);
    if (cycleRunning) {
        QTest::mouseDClick(w.viewport(), Qt::LeftButton, {}, w.at(0));
        QVERIFY(w.dialing());
    }
    w.userSelects(2);
    QCOMPARE(w.s.form.dial().CurrentNumber(),
             cycleRunning ? QStringLiteral("555-0101") : QString());

    if (request == u"double-click")
        QTest::mouseDClick(w.viewport(), Qt::LeftButton, {}, w.at(2));
    else if (request == u"Dial button")
        QTest::mouseClick(w.find<QPushButton>("cmdDial"), Qt::LeftButton);
    else
        w.type(QKeySequence(request));

    QTEST(w.s.form.status(), "status");
    QTEST(w.s.fake.beeps(), "beeps");
    QCOMPARE(w.dialing(), cycleRunning);
    QCOMPARE(w.s.fake.comm.log, QStringList()); // nothing reached the modem
}

// What a screen reader reads from each control: a text panel's name is its
// text, its role the description; a picture button's name says what it is
// and its description is its tip.
void TestMainWindow::controlsSpeakToScreenReaders_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    auto row = [](const char* control, QAccessible::Role role, const char* name,
                  const char* description) {
        QTest::newRow(control) << QString::fromLatin1(control) << role << QString::fromLatin1(name)
                               << QString::fromLatin1(description);
    };
    row("Panel3D4", QAccessible::StaticText, "Select directory entry", "Status");
    row("Panel3D2", QAccessible::StaticText, "Move mouse for tips here", "Tip");
    row("cmdDial", QAccessible::Button, "Dial", "Dial highlighted entry");
    row("cmdPad", QAccessible::Button, "Scratch Pad", "Scratch pad for notes");
    row("cmdAbort", QAccessible::Button, "Abort", "Abort this outgoing call");
    row("cmdConfig", QAccessible::Button, "Options", "Change options and settings");
    row("cmdHelp", QAccessible::Button, "Help", "Help for Tarnivel Pro97");
    row("cmdExit", QAccessible::Button, "Exit", "Exit program and terminate");
    row("SSList1", QAccessible::List, "Directory", "Double-click entry to dial");
    row("frmTarnivel", QAccessible::Window, "Tarnivel Pro97", "");
    row("Command1", QAccessible::Button, "Command1", "");
}

void TestMainWindow::controlsSpeakToScreenReaders()
{
    QFETCH(QString, control);
    Window w(ThreeEntries);
    QVERIFY(w.ready);
    QObject* object = control == u"frmTarnivel" ? &w.window : w.find<QWidget>(qPrintable(control));
    QVERIFY(object);
    QTEST(AccessibilityProbe::role(object), "role");
    QTEST(AccessibilityProbe::text(object, QAccessible::Name), "name");
    QTEST(AccessibilityProbe::text(object, QAccessible::Description), "description");
}

// Every text the panels show reaches a listening screen reader as it
// changes: the number after a click, the prompt after a double-click, the tip
// after a pointer move.
void TestMainWindow::panelsAnnounceEveryText()
{
    Window w(ThreeEntries);
    QVERIFY(w.ready);
    if (!AccessibilityProbe::start())
        QSKIP("This platform offers no accessibility");
    AccessibilityProbe::forget();
    auto* status = w.find<QLabel>("Panel3D4");
    auto* tip = w.find<QLabel>("Panel3D2");

    QTest::mouseClick(w.viewport(), Qt::LeftButton, {}, w.at(1));
    QTest::mouseDClick(w.viewport(), Qt::LeftButton, {}, w.at(1));
    QTest::mouseMove(w.find<QPushButton>("cmdHelp"), QPoint(5, 5));
    QTRY_COMPARE(tip->text(), QStringLiteral("Help for Tarnivel Pro97"));
    QTest::mouseClick(w.find<QPushButton>("cmdAbort"), Qt::LeftButton);

    QCOMPARE(AccessibilityProbe::namesAnnounced(status),
             (QStringList{"555-0202", "Lift telephone handset"}));
    QVERIFY(AccessibilityProbe::namesAnnounced(tip).contains(
        QStringLiteral("Help for Tarnivel Pro97")));
    QCOMPARE(AccessibilityProbe::text(status, QAccessible::Name), status->text());
    QCOMPARE(AccessibilityProbe::text(tip, QAccessible::Name), tip->text());
    QCOMPARE(AccessibilityProbe::text(status, QAccessible::Description), QStringLiteral("Status"));
}

// The Options button is reached with the keyboard and opens the popup with
// Space; a screen reader finds the popup under the application while it is
// open, its items named and showing their check marks, and the arrow keys
// and Enter choose one.
void TestMainWindow::optionsPopupIsReachableByKeyboard()
{
    Window w(ThreeEntries);
    QVERIFY(w.ready);
    w.s.form.setMnuOntop(true);
    auto* options = w.find<QPushButton>("cmdConfig");
    w.list()->setFocus();
    for (int i = 0; i < 12 && QApplication::focusWidget() != options; ++i)
        w.type(QKeySequence(QStringLiteral("Shift+Tab")));
    QCOMPARE(QApplication::focusWidget(), options);

    QStringList items;
    QList<bool> checked;
    bool reached = false;
    QTimer poll; // the popup runs its own event loop; look at it once it is up
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup)
            return;
        poll.stop();
        const QList<QAccessibleInterface*> menus = AccessibilityProbe::menusUnderApplication();
        reached = menus.size() == 1 && menus.first()->object() == popup;
        QAccessibleInterface* face = reached ? menus.first() : nullptr;
        for (int i = 0; face && i < face->childCount(); ++i) {
            QAccessibleInterface* item = face->child(i);
            if (item->role() == QAccessible::MenuItem) {
                items << item->text(QAccessible::Name);
                checked << bool(item->state().checked);
            }
        }
        QTest::keyClick(popup, Qt::Key_Down); // the first item
        QTest::keyClick(popup, Qt::Key_Return);
    });
    poll.start();
    w.type(QKeySequence(QStringLiteral("Space")));

    QVERIFY(reached);
    QCOMPARE(items, (QStringList{"Minimize on Use", "Always on Top", "Hot Caption",
                                 "Settings Change...", "Directory Entries...", "Manual Dial...",
                                 "Hangup Modem...", "About..."}));
    QCOMPARE(checked, (QList<bool>{false, true, false, false, false, false, false, false}));
    QVERIFY(w.s.form.mnuMinimize()); // Minimize on Use, chosen with the keys
    QVERIFY(!QApplication::activePopupWidget());
    QVERIFY(AccessibilityProbe::menusUnderApplication().isEmpty());
}

// Each item of the Options popup, chosen by its access key, runs its own
// command; a modal window it opens is closed again.
void TestMainWindow::eachOptionsItemRunsItsCommand_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("effect");
    QTest::newRow("mnuMinimize") << int(Qt::Key_U) << "minimize on use";
    QTest::newRow("mnuOntop") << int(Qt::Key_T) << "always on top";
    QTest::newRow("mnuActiveCap") << int(Qt::Key_C) << "hot caption";
    QTest::newRow("mnuSettings") << int(Qt::Key_S) << "frmSettings";
    QTest::newRow("mnuDirectory") << int(Qt::Key_D) << "directory editor";
    QTest::newRow("mnuManualDial") << int(Qt::Key_M) << "manual dial";
    QTest::newRow("mnuHangup") << int(Qt::Key_H) << "hang-up";
    QTest::newRow("mnuAbout") << int(Qt::Key_A) << "frmVoskAbt";
}

void TestMainWindow::eachOptionsItemRunsItsCommand()
{
    QFETCH(int, key);
    QFETCH(QString, effect);
    Window w(ThreeEntries);
    QVERIFY(w.ready);
    const bool ontop = w.s.form.mnuOntop();
    QSignalSpy hangUp(&w.s.form, &MainForm::modemHangupRequested);
    QString modal;
    QTimer poll; // the popup and a modal window run their own event loops
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            QTest::keyClick(popup, Qt::Key(key));
        } else if (QWidget* box = QApplication::activeModalWidget()) {
            modal = box->objectName();
            box->close();
        }
    });
    poll.start();
    QTest::mouseClick(w.find<QPushButton>("cmdConfig"), Qt::LeftButton);
    poll.stop();

    const QStringList log = w.s.fake.log;
    const bool manualDial =
        !log.filter(QStringLiteral("input|1.  Enter telephone number.")).isEmpty();
    QCOMPARE(w.s.form.mnuMinimize(), effect == u"minimize on use");
    QCOMPARE(w.s.form.mnuOntop(), effect == u"always on top" ? !ontop : ontop);
    QCOMPARE(w.s.form.mnuActiveCap(), effect == u"hot caption");
    QCOMPARE(w.window.isDirectoryEditorOpen(), effect == u"directory editor");
    QCOMPARE(manualDial, effect == u"manual dial");
    QCOMPARE(hangUp.size(), effect == u"hang-up" ? 1 : 0);
    QCOMPARE(modal, effect.startsWith(u"frm") ? effect : QString());
    if (effect == u"hang-up")
        QTRY_VERIFY_WITH_TIMEOUT(!w.s.form.dial().DialInProgress(), 10000);
}

// Dialing Rules, chosen by its access key in the window menu that Shift+F10
// opens: the region found by typing its name, blanks and all. OK writes the
// key that changed, every other line of the settings file kept; Cancel and
// Escape write nothing.
void TestMainWindow::dialingRulesFromTheWindowMenu_data()
{
    QTest::addColumn<QString>("typed");   // into the region box
    QTest::addColumn<QString>("outside"); // into the outside line's box
    QTest::addColumn<QString>("close");   // "ok", "cancel", "escape"
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("after");
    const QByteArray before = "[Tarnivel]\r\nDialWaitSecs=9\r\n; the user's own note\r\n"
                              "[Ports]\r\nCOM1=/dev/ttyS0\r\n";
    QTest::newRow("United States, OK")
        << "United States"
        << ""
        << "ok"
        << "United States (US)"
        << QByteArray("[Tarnivel]\r\nDialWaitSecs=9\r\n; the user's own note\r\nHomeRegion=US\r\n"
                      "[Ports]\r\nCOM1=/dev/ttyS0\r\n");
    QTest::newRow("a region and an outside line, OK")
        << "united kingdom"
        << "9,"
        << "ok"
        << "United Kingdom (GB)"
        << QByteArray("[Tarnivel]\r\nDialWaitSecs=9\r\n; the user's own note\r\nHomeRegion=GB\r\n"
                      "OutsideLine=9,\r\n[Ports]\r\nCOM1=/dev/ttyS0\r\n");
    QTest::newRow("Cancel") << "United States"
                            << "9,"
                            << "cancel"
                            << "United States (US)" << before;
    QTest::newRow("Escape") << "United States"
                            << ""
                            << "escape"
                            << "United States (US)" << before;
    QTest::newRow("nothing changed, OK") << ""
                                         << ""
                                         << "ok"
                                         << "Not set" << before;
}

void TestMainWindow::dialingRulesFromTheWindowMenu()
{
    QFETCH(QString, typed);
    QFETCH(QString, outside);
    QFETCH(QString, close);
    QFETCH(QString, shown);
    QFETCH(QByteArray, after);
    Window w;
    QVERIFY(w.ready);
    const QByteArray before = "[Tarnivel]\r\nDialWaitSecs=9\r\n; the user's own note\r\n"
                              "[Ports]\r\nCOM1=/dev/ttyS0\r\n";
    w.s.writeFile(QStringLiteral("TARNIVEL.INI"), before);
    QMenu* menu = w.window.windowMenu()->menu();
    const auto item = [menu] {
        for (QAction* action : menu->actions()) {
            if (action->text() == QStringLiteral("&Dialing Rules..."))
                return action;
        }
        return static_cast<QAction*>(nullptr);
    };
    QVERIFY(item());
    // The item's access key is its own in the menu.
    int sameKey = 0;
    for (QAction* action : menu->actions())
        sameKey += QKeySequence::mnemonic(action->text()) == QKeySequence(Qt::ALT | Qt::Key_D);
    QCOMPARE(sameKey, 1);

    QObject::connect(
        menu, &QMenu::aboutToShow, menu,
        [menu] { QTimer::singleShot(0, menu, [menu] { QTest::keyClick(menu, Qt::Key_D); }); },
        Qt::SingleShotConnection);
    bool opened = false;
    QString regionShown;
    QString label;
    auto* driver = new QTimer(&w.window);
    driver->setInterval(10);
    QObject::connect(driver, &QTimer::timeout, driver, [&] {
        auto* dialog = qobject_cast<DialingRulesDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isActiveWindow())
            return;
        driver->stop();
        opened = true;
        auto* region = dialog->findChild<QComboBox*>(QStringLiteral("cboHomeRegion"));
        auto* line = dialog->findChild<QLineEdit*>(QStringLiteral("txtOutsideLine"));
        const auto labels =
            QAccessible::queryAccessibleInterface(region)->relations(QAccessible::Label);
        if (labels.size() == 1)
            label = labels.first().first->text(QAccessible::Name);
        QTest::keyClicks(region, typed);
        regionShown = region->currentText();
        if (!outside.isEmpty()) {
            QTest::keyClick(dialog->windowHandle(), Qt::Key_O, Qt::AltModifier);
            QTest::keyClicks(line, outside);
        }
        if (close == u"ok")
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cmdOK")),
                              Qt::LeftButton);
        else if (close == u"cancel")
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cmdCancel")),
                              Qt::LeftButton);
        else
            QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
    });
    driver->start();
    QTest::keyClick(w.window.windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
    QTRY_VERIFY(opened);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(label, "Home region:");
    QCOMPARE(regionShown, shown);
    QCOMPARE(w.s.readFile("TARNIVEL.INI"), after);
    QCOMPARE(w.s.fake.messages(), QStringList());
}

QTEST_MAIN(TestMainWindow)
// The About box, as its Options item opens it: its title
// as ever, and the version the program was built as on a line under it, which
// a screen reader hears too.
void TestMainWindow::aboutBoxShowsTheVersion()
{
    Window w;
    QVERIFY(w.ready);
    QString title;
    QString version;
    QString heard;
    bool inside = false;
    // Looks until the box is up, as the stacking steps come before it.
    QTimer look;
    look.setInterval(10);
    connect(&look, &QTimer::timeout, this, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box || box->objectName() != QStringLiteral("frmVoskAbt") || !box->isVisible())
            return;
        look.stop();
        title = box->findChild<QLabel*>(QStringLiteral("Label1"))->text();
        auto* line = box->findChild<QLabel*>(QStringLiteral("lblVersion"));
        QVERIFY(line);
        version = line->text();
        heard = QAccessible::queryAccessibleInterface(line)->text(QAccessible::Name);
        inside = QRect(QPoint(0, 0), box->size()).contains(line->geometry()) &&
                 !line->geometry().intersects(
                     box->findChild<QLabel*>(QStringLiteral("Label1"))->geometry()) &&
                 !line->geometry().intersects(
                     box->findChild<QPushButton*>(QStringLiteral("Command1"))->geometry());
        QTest::keyClick(box, Qt::Key_Return);
    });
    look.start();
    w.s.form.OptionsItemChosen(OptionsCommand::About);
    QTRY_VERIFY(!look.isActive());
    QCOMPARE(title, "Tarnivel Pro97");
    QCOMPARE(version, QStringLiteral("Version ") + QStringLiteral(TARNIVEL_VERSION));
    QCOMPARE(heard, version);
    QVERIFY(inside);
}

#include "tst_mainwindow.moc"
