/*
 * Drives the real editor window with keys, clicks, pastes and drops, and compares what it shows
 * with what the editor's logic and the files hold. A helper starts the program, shows the main
 * window and opens the editor by a right-click on the list. Tests then play lists of steps through
 * the window that has the focus, so shortcuts, tab order and key filters take part as they do for
 * a user. They depend on real window activation, so a test checks that the windows became active
 * before it goes on.
 */
#include "dialing/LinkedDialingRules.h"
#include "StartedForm.h"
#include "windows/MainWindow.h"

#include <QAccessible>
#include <QClipboard>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// The editor is a transient of the main window, which QWindow counts as
// active with it: wait for the window itself to hold the activation.
bool waitActive(QWidget* window)
{
    // Runs the event loop until the condition holds or the default time limit passes. It returns
    // false in the second case, so the result has to be checked.
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
}

// Already in sorted order, so index 0 is Ann and index 1 is Bob in the tests that use it.
const QByteArray AnnAndBob = entryLine("Ann", "555-0101") + entryLine("Bob", "555-0202");

// The main window of a started program, with the editor opened as a user
// opens it: a right-click on the list. A check in a constructor cannot end
// the test, so each test checks ready first.
struct Window
{
    explicit Window(const QByteArray& directory, int selected = -1,
                    const QByteArray& settings = "[Tarnivel]\r\n")
        : s(directory, settings), window(s.form, s.shell, rules)
    {
        // From here on the form reports to the real window. This comes before the selection and
        // the click, whose effects the window has to show.
        s.form.setView(&window);
        window.show();
        // Leaves ready false and the editor null, which the test sees in its first check.
        if (!waitActive(&window))
            return;
        // Selected before the editor opens, because the editor fills the boxes of its edit pane
        // from the selection when it loads.
        s.select(selected);
        QTest::mouseClick(window.list()->viewport(), Qt::RightButton);
        editor = window.directoryEditor();
        ready = editor && waitActive(editor);
    }
    // Looks in the editor first and then in the main window, and returns null if neither has such
    // a child. The editor must exist, so ready has to be checked before this is used.
    template <typename T> T* find(const QString& name) const
    {
        T* found = editor->findChild<T*>(name);
        if (!found)
            found = window.findChild<T*>(name);
        return found;
    }
    QLineEdit* box(const QString& name) const { return find<QLineEdit>(name); }
    QPushButton* button(const QString& name) const { return find<QPushButton>(name); }
    QString focused() const
    {
        // No widget has the focus while none of the program's windows is active; an empty name
        // stands for that.
        const QWidget* at = QApplication::focusWidget();
        return at ? at->objectName() : QString();
    }

    // Steps as a person makes them: "<Tab>", "<Alt+S>", "<Shift+Tab>" are key
    // presses ("<Delete \x7f>" with the text the X server gives the key), any
    // other step is typed key by key. The keys go in through the active
    // window, as the platform brings them: shortcuts first, then the widget
    // with the focus.
    void perform(const QStringList& steps) const
    {
        for (const QString& step : steps) {
            // Asked for anew at each step, because the step before may have moved the focus to
            // another window.
            QWindow* target = QGuiApplication::focusWindow();
            QVERIFY2(target, qPrintable(step));
            // The length check lets a lone "<" or "<>" be typed as ordinary text.
            if (step.size() > 2 && step.startsWith(u'<') && step.endsWith(u'>')) {
                const QString inner = step.mid(1, step.size() - 2);
                const qsizetype blank = inner.indexOf(u' ');
                // For "Delete \x7f" the blank is at 6, which gives the key "Delete" and the text
                // "\x7f". Without a blank the index is -1, and left(-1) returns the whole string,
                // so "Alt+S" is parsed complete.
                const QKeyCombination key = QKeySequence(inner.left(blank))[0];
                if (blank < 0)
                    QTest::keyClick(target, key.key(), key.keyboardModifiers());
                else
                    QTest::sendKeyEvent(QTest::Click, target, key.key(), inner.mid(blank + 1),
                                        key.keyboardModifiers());
                // An access key presses its button, which comes up a moment later.
                QTRY_VERIFY(!buttonDown());
            } else {
                // Each character goes in as its Latin-1 code, so typed steps have to keep to that
                // range.
                for (const QChar c : step)
                    QTest::keyClick(target, c.toLatin1());
            }
        }
    }

    bool buttonDown() const
    {
        // Closing may already have destroyed the editor. The list is then empty, no button counts
        // as down, and the wait in perform ends.
        const QList<QPushButton*> buttons =
            editor ? editor->findChildren<QPushButton*>() : QList<QPushButton*>();
        return std::any_of(buttons.begin(), buttons.end(),
                           [](QPushButton* b) { return b->isDown(); });
    }

    // The order of these members is needed: the window is built on the form, the shell and the
    // rules, so it comes after them and is destroyed before them.
    LinkedDialingRules rules;
    StartedForm s;
    MainWindow window;
    // Turns null by itself when the editor is destroyed, which lets a test wait for the closing.
    QPointer<DirectoryEditorWindow> editor;
    bool ready = false;
};

// A click with any button goes in through the window, as the platform brings
// it: the press, the release and, for the right button, the context menu.
void click(QWidget* widget, Qt::MouseButton button, QPoint at)
{
    QWidget* top = widget->window();
    // The position is translated into the coordinates of the top-level window, since the event is
    // sent to that window and finds its widget from there.
    QTest::mouseClick(top->windowHandle(), button, {}, widget->mapTo(top, at));
}

// A point of the widget where no other control lies over it.
QPoint pointOn(QWidget* widget)
{
    QWidget* top = widget->window();
    // Tries a grid of points 4 pixels apart. childAt returns the topmost child, so a match means
    // that nothing covers the widget there. The search starts at 2, so a point found is never
    // null, and the null point returned at the end can stand for failure.
    for (int y = 2; y < widget->height(); y += 4) {
        for (int x = 2; x < widget->width(); x += 4) {
            if (top->childAt(widget->mapTo(top, QPoint(x, y))) == widget)
                return {x, y};
        }
    }
    return {};
}

// Picks an item of the popup menu that is about to open, by its access key.
void chooseInNextPopup(Qt::Key key)
{
    // Call this before the click that opens the menu. The timer fires as soon as an event loop
    // runs again, even one run by the open menu, and the check then waits for the popup before the
    // key is sent.
    QTimer::singleShot(0, qApp, [key] {
        QTRY_VERIFY(QApplication::activePopupWidget());
        QTest::keyClick(QApplication::activePopupWidget(), key);
    });
}

} // namespace

// The tests share the application and its clipboard but no window or form. Those that use the
// clipboard put in their own text first.
class TestDirectoryEditorWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test. Qt needs this explicit call when resources are linked in
    // from a static library, as the linker may otherwise leave them out.
    void initTestCase() { Q_INIT_RESOURCE(resources); }
    void opensWithItsCaptionBoxesAndFocus();
    void tabOrderFollowsThePanes();
    void focusArrivingSelectsToTheEnd_data();
    void focusArrivingSelectsToTheEnd();
    void clickPlacesTheInsertionPoint_data();
    void clickPlacesTheInsertionPoint();
    void returningToTheWindowKeepsTheBox();
    void typedEntryIsSaved_data();
    void typedEntryIsSaved();
    void keysInTheBoxes_data();
    void keysInTheBoxes();
    void noControlCharacterEntersABox_data();
    void noControlCharacterEntersABox();
    void typingStopsAt35ButTheProgramMayWriteMore();
    void openersBringTheOpenEditorBack_data();
    void openersBringTheOpenEditorBack();
    void closeClosesAndSelectsTheFirstEntry();
    void alwaysOnTopMovesTheFocusOnByTab();
    void screenReaderReachesEveryControl_data();
    void screenReaderReachesEveryControl();
};

void TestDirectoryEditorWindow::opensWithItsCaptionBoxesAndFocus()
{
    Window w(entryLine("Ann", "555-0101"), 0);
    QVERIFY(w.ready);
    QCOMPARE(w.editor->windowTitle(),
             QStringLiteral("Add or Change Tarnivel Pro97 Entries        "));
    QCOMPARE(w.box("Text1")->text(), QStringLiteral("Last, First Middle"));
    QCOMPARE(w.box("Text2")->text(), QStringLiteral("1-800-234-5678"));
    QCOMPARE(w.box("Text3")->text(), QStringLiteral("Ann"));
    QCOMPARE(w.box("Text4")->text(), QStringLiteral("555-0101"));
    QCOMPARE(w.button("cmdDelete")->text(), QStringLiteral("&Delete"));
    QCOMPARE(w.button("cmdClose")->text(), QStringLiteral("&Close"));
    QCOMPARE(w.focused(), QStringLiteral("Text1"));
    // The layout is measured in units of 1440 to the inch. At 96 dpi a pixel is 15 units, so 230
    // is about 15.3 pixels and 696 is 46.4. The tolerance of 1 allows for rounding either way.
    const double perPixel = 1440.0 / w.editor->logicalDpiY();
    // x() and y() count from the parent widget, so the parent is checked before the position.
    QCOMPARE(w.box("Text1")->parentWidget()->objectName(), QStringLiteral("Frame3D2"));
    QVERIFY(std::abs(w.box("Text1")->x() - 230 / perPixel) <= 1);
    QVERIFY(std::abs(w.box("Text2")->y() - 696 / perPixel) <= 1);
}

void TestDirectoryEditorWindow::tabOrderFollowsThePanes()
{
    Window w({});
    QVERIFY(w.ready);
    QStringList forward{w.focused()};
    // There are eight stops, so the eighth Tab must come round to Text1 again.
    for (int i = 0; i < 8; ++i) {
        w.perform({"<Tab>"});
        forward << w.focused();
    }
    QCOMPARE(forward, (QStringList{"Text1", "Text2", "cmdSave", "Text3", "Text4", "cmdSaveEdited",
                                   "cmdDelete", "cmdClose", "Text1"}));
    QStringList backward{w.focused()};
    for (int i = 0; i < 8; ++i) {
        w.perform({"<Shift+Tab>"});
        // Each name is put in front, so the walk backwards builds its list in forward order and
        // the two lists can be compared directly.
        backward.prepend(w.focused());
    }
    QCOMPARE(backward, forward);
}

// However the focus arrives, except by a click, the text from the insertion
// point on is selected; a text the program put in has its insertion point at
// the start, so typing replaces it.
void TestDirectoryEditorWindow::focusArrivingSelectsToTheEnd_data()
{
    QTest::addColumn<bool>("alwaysOnTop");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");

    const QStringList none;
    // In each row the typed text is the whole expected content. Had the focus arrived without
    // selecting, the old text would still follow the new.
    QTest::newRow("opening") << false << none << "Text1"
                             << "Smith"
                             << "Smith";
    QTest::newRow("Enter from Text1") << false << QStringList{"<Return>"} << "Text2"
                                      << "555-0100"
                                      << "555-0100";
    QTest::newRow("Tab into Text2") << false << QStringList{"<Tab>"} << "Text2"
                                    << "555-0100"
                                    << "555-0100";
    QTest::newRow("Shift+Tab back into Text1")
        << false << QStringList{"<Tab>", "<Shift+Tab>"} << "Text1"
        << "Smith"
        << "Smith";
    QTest::newRow("Tab into Text3") << false << QStringList{"<Tab>", "<Tab>", "<Tab>"} << "Text3"
                                    << "Annie"
                                    << "Annie";
    QTest::newRow("Enter from Text3")
        << false << QStringList{"<Tab>", "<Tab>", "<Tab>", "<Return>"} << "Text4"
        << "555-0199"
        << "555-0199";
    // Going backwards from Text1 the stops are cmdClose, cmdDelete, cmdSaveEdited and Text4, hence
    // four steps.
    QTest::newRow("Shift+Tab round into Text4")
        << false << QStringList{"<Shift+Tab>", "<Shift+Tab>", "<Shift+Tab>", "<Shift+Tab>"}
        << "Text4"
        << "555-0199"
        << "555-0199";
    // The untouched placeholder is refused and the focus goes to cmdClose, the last stop, so one
    // Tab wraps round to Text1. The box then holds the name with added blanks, and typing has to
    // replace those too.
    QTest::newRow("Tab after a refused Save New Entry")
        << false << QStringList{"<Alt+S>", "<Tab>"} << "Text1"
        << "Smith"
        << "Smith";
    // The second Alt+D confirms the first. The delete also leaves the focus on cmdClose, one Tab
    // before Text1.
    QTest::newRow("Tab after Delete")
        << false << QStringList{"<Alt+D>", "<Alt+D>", "<Tab>"} << "Text1"
        << "Smith"
        << "Smith";
    // With this setting the editor opens with the focus already moved on to Text2, so no step is
    // needed to get there.
    QTest::newRow("Always on Top hand-over") << true << none << "Text2"
                                             << "555-0100"
                                             << "555-0100";
    QTest::newRow("Shift+Tab after the hand-over") << true << QStringList{"<Shift+Tab>"} << "Text1"
                                                   << "Smith"
                                                   << "Smith";
}

void TestDirectoryEditorWindow::focusArrivingSelectsToTheEnd()
{
    QFETCH(bool, alwaysOnTop);
    QFETCH(QStringList, steps);
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    Window w(AnnAndBob, 0, alwaysOnTop ? "[Tarnivel]\r\nAlwaysOnTop=-1\r\n" : "[Tarnivel]\r\n");
    QVERIFY(w.ready);
    w.perform(steps);
    QCOMPARE(w.focused(), box);
    w.perform({typed});
    QCOMPARE(w.box(box)->text(), expected);
    // The refused save is the one step in these rows that beeps.
    QCOMPARE(w.s.fake.beeps(), steps.contains(QStringLiteral("<Alt+S>")) ? 1 : 0);
}

void TestDirectoryEditorWindow::clickPlacesTheInsertionPoint_data()
{
    QTest::addColumn<QString>("box");
    QTest::newRow("Text1, the box with the focus") << "Text1";
    QTest::newRow("Text2") << "Text2";
    QTest::newRow("Text3") << "Text3";
    QTest::newRow("Text4") << "Text4";
}

void TestDirectoryEditorWindow::clickPlacesTheInsertionPoint()
{
    QFETCH(QString, box);
    // The name has 24 characters, short of the 35 a user may enter, so the character typed at the
    // end of the test still fits.
    Window w(entryLine("Northside Community Swim", "555-0199"), 0);
    QVERIFY(w.ready);
    QLineEdit* line = w.box(box);
    QString text = line->text();
    // Near the fourth character.
    const int x = line->fontMetrics().horizontalAdvance(text.left(3));
    const QPoint at(line->contentsRect().left() + 3 + x, line->height() / 2);
    const int position = line->cursorPositionAt(at);
    // A place strictly inside the text cannot be mistaken for the start or the end, where the
    // insertion point might stand for other reasons.
    QVERIFY(position > 0 && position < text.size());
    click(line, Qt::LeftButton, at);
    QCOMPARE(w.focused(), box);
    QTRY_COMPARE(line->cursorPosition(), position);
    QTest::qWait(20); // nothing later takes the click's place back
    QVERIFY(!line->hasSelectedText());
    // A hyphen is typed because the number boxes accept it as well as the name boxes.
    w.perform({"-"});
    QCOMPARE(line->text(), text.insert(position, u'-'));
}

// The window losing and regaining the activation moves no focus: the box
// keeps its insertion point.
void TestDirectoryEditorWindow::returningToTheWindowKeepsTheBox()
{
    Window w({});
    QVERIFY(w.ready);
    // "Sm" replaces the selected placeholder and Home puts the insertion point before it. If
    // coming back selected the text again, the X typed later would replace it and leave "X"
    // instead of "XSm".
    w.perform({"Sm", "<Home>"});
    w.window.activateWindow();
    QVERIFY(waitActive(&w.window));
    w.editor->activateWindow();
    QVERIFY(waitActive(w.editor));
    QCOMPARE(w.focused(), QStringLiteral("Text1"));
    w.perform({"X"});
    QCOMPARE(w.box("Text1")->text(), QStringLiteral("XSm"));
}

// What a new user does first, on a freshly opened editor, in each pane.
void TestDirectoryEditorWindow::typedEntryIsSaved_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QByteArray>("expected");
    // Return moves from the name box to the number box, and the focus selects what is there, so
    // the samples need not be deleted first.
    QTest::newRow("new entry, Alt+S")
        << QStringList{"Corner Bakery", "<Return>", "555-0123", "<Alt+S>"}
        << entryLine("Ann", "555-0101") + entryLine("Bob", "555-0202") +
               entryLine("Corner Bakery", "555-0123");
    QTest::newRow("edited entry, Alt+E")
        << QStringList{"<Tab>", "<Tab>", "<Tab>", "Annie", "<Return>", "555-0199", "<Alt+E>"}
        << entryLine("Annie", "555-0199") + entryLine("Bob", "555-0202");
    // Four steps back reach Text4 and a fifth reaches Text3, so the number is typed before the
    // name. The result must be the same as in the row above.
    QTest::newRow("edited entry by Shift+Tab, Alt+E")
        << QStringList{"<Shift+Tab>", "<Shift+Tab>", "<Shift+Tab>", "<Shift+Tab>",
                       "555-0199",    "<Shift+Tab>", "Annie",       "<Alt+E>"}
        << entryLine("Annie", "555-0199") + entryLine("Bob", "555-0202");
}

void TestDirectoryEditorWindow::typedEntryIsSaved()
{
    QFETCH(QStringList, steps);
    QFETCH(QByteArray, expected);
    Window w(AnnAndBob, 0);
    QVERIFY(w.ready);
    w.perform(steps);
    QCOMPARE(w.s.fake.beeps(), 0);
    QCOMPARE(w.s.readFile(QStringLiteral("TARNIVEL.DIR")), expected);
    QCOMPARE(w.s.readFile(QStringLiteral("TARNIVEL.DI$")), expected);
    // Each entry ends in one CR LF, so counting those gives the rows to expect: 3 after the new
    // entry, 2 after an edit.
    QCOMPARE(w.window.list()->model()->rowCount(), expected.count("\r\n"));
    QCOMPARE(w.focused(), QStringLiteral("cmdClose"));
}

// Only a key that types a character meets the number filter; the others keep
// their meaning in every box.
void TestDirectoryEditorWindow::keysInTheBoxes_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<int>("beeps");
    QTest::addColumn<QString>("focus");

    // Text2 holds "1-800-234-5678", Text4 "555-0101"; Home leaves the
    // insertion point at the start with nothing selected.
    const QStringList text2{"<Tab>", "<Home>"};
    // Four steps back from Text1 lead to Text4.
    const QStringList text4{"<Shift+Tab>", "<Shift+Tab>", "<Shift+Tab>", "<Shift+Tab>", "<Home>"};
    // The return type is written out because a lambda would otherwise return a QTestData by value.
    // The reference lets each row go on streaming its remaining columns.
    auto row = [](const char* name, const QStringList& before,
                  const QStringList& keys) -> QTestData& {
        return QTest::newRow(name) << before + keys;
    };
    row("digit", text2, {"7"}) << "Text2"
                               << "71-800-234-5678" << 1 << 0 << "Text2";
    row("letters, # and + beep", text2, {"a", "#", "W", "+"})
        << "Text2"
        << "1-800-234-5678" << 0 << 4 << "Text2";
    // There is no Home here, so the first key replaces the whole number. The a, the # and the x
    // are refused with a beep each, and the other 12 characters remain with the insertion point
    // after them.
    row("mixed typing", {"<Tab>"}, {"9a(5)#-1.2*3, x"}) << "Text2"
                                                        << "9(5)-1.2*3, " << 12 << 3 << "Text2";
    // The key brings the text \x7f with it. It must act as Delete and remove the 1, not meet the
    // filter as a character and beep.
    row("Delete as X11 sends it", text2, {"<Delete \x7f>"}) << "Text2"
                                                            << "-800-234-5678" << 0 << 0 << "Text2";
    row("Delete", text2, {"<Delete>", "<Delete>"}) << "Text2"
                                                   << "800-234-5678" << 0 << 0 << "Text2";
    row("Delete in Text4", text4, {"<Delete \x7f>"}) << "Text4"
                                                     << "55-0101" << 0 << 0 << "Text4";
    // The sample number has 14 characters, so 13 are left and the insertion point stands after the
    // last.
    row("Backspace", text2, {"<End>", "<Backspace>"}) << "Text2"
                                                      << "1-800-234-567" << 13 << 0 << "Text2";
    row("Right", text2, {"<Right>", "<Right>"}) << "Text2"
                                                << "1-800-234-5678" << 2 << 0 << "Text2";
    row("End then Left", text2, {"<End>", "<Left>"}) << "Text2"
                                                     << "1-800-234-5678" << 13 << 0 << "Text2";
    row("Home after End in Text4", text4, {"<End>", "<Home>"}) << "Text4"
                                                               << "555-0101" << 0 << 0 << "Text4";
    row("Tab", text2, {"<Tab>"}) << "Text2"
                                 << "1-800-234-5678" << 0 << 0 << "cmdSave";
    row("Shift+Tab", text2, {"<Shift+Tab>"}) << "Text2"
                                             << "1-800-234-5678" << 0 << 0 << "Text1";
    row("Tab in Text4", text4, {"<Tab>"}) << "Text4"
                                          << "555-0101" << 0 << 0 << "cmdSaveEdited";
    // In Text2 Return neither moves on nor saves; in Text1 and Text3 it goes to the number box.
    row("Enter presses no button", text2, {"<Return>"}) << "Text2"
                                                        << "1-800-234-5678" << 0 << 0 << "Text2";
    row("names take anything", {}, {"O'Brien #2"}) << "Text1"
                                                   << "O'Brien #2" << 10 << 0 << "Text1";
    // The focus selected the whole placeholder and no Home undid that, so one Delete empties the
    // box.
    row("Delete in a name", {}, {"<Delete \x7f>"}) << "Text1" << QString() << 0 << 0 << "Text1";
}

void TestDirectoryEditorWindow::keysInTheBoxes()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(int, cursor);
    QFETCH(int, beeps);
    QFETCH(QString, focus);
    Window w(AnnAndBob, 0);
    QVERIFY(w.ready);
    w.perform(steps);
    QCOMPARE(w.box(box)->text(), text);
    QCOMPARE(w.box(box)->cursorPosition(), cursor);
    QCOMPARE(w.s.fake.beeps(), beeps);
    QCOMPARE(w.focused(), focus);
    // No key in these rows may save or delete an entry, so both are still there.
    QCOMPARE(w.s.form.SSList1().count(), 2);
    // The editor's logic holds what the box shows.
    const DirectoryEditor& e = w.editor->editor();
    const QStringList held{e.Text1, e.Text2, e.Text3, e.Text4};
    // The digit at the end of the box name picks the field: "Text2" gives 2, less 1 is index 1,
    // which is e.Text2.
    QCOMPARE(held.at(box.back().digitValue() - 1), text);
}

// Whatever route a text takes into a box, no control character arrives: a
// run of them inside becomes one blank, at either end it goes; and the user
// puts in 35 characters at most.
void TestDirectoryEditorWindow::noControlCharacterEntersABox_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("incoming");
    QTest::addColumn<QString>("expected");

    const QStringList routes{"a key's text", "input method",  "Ctrl+V", "Shift+Insert",
                             "menu Paste",   "middle button", "drop"};
    struct Case
    {
        const char* name;
        const char* box;
        QString incoming;
        QString expected;
        // True for a text that typing would not let through whole, so it is tried on the pasting
        // and dropping routes and not on the two typed ones.
        bool pastedOnly;
    };
    // A key whose text starts with a control code types nothing at all.
    const auto keyTypes = [](const QString& text) {
        // front() needs at least one character, and each incoming text below has one.
        return text.front().isPrint();
    };
    // In the third case the leading tab goes and the run of DEL and \x01 becomes one blank. The
    // two halves of 20 with a line feed between them make 41 characters, cut to 35: 20 x, the
    // blank and 14 y.
    const QList<Case> cases{
        {"line break in a name", "Text3", "Smith\nJones", "Smith Jones", false},
        {"CR LF in a name", "Text3", "Smith\r\nJones", "Smith Jones", false},
        {"tab and DEL in a name", "Text3", "\tSmith\x7f\x01Jones", "Smith Jones", false},
        {"line end after a number", "Text4", "555-0100\n", "555-0100", false},
        {"line ends around a number", "Text4", "\r\n555-0100\r\n", "555-0100", false},
        {"nothing but line ends", "Text4", "\r\n\r\n", "", false},
        {"40 characters", "Text3", QString(40, u'x'), QString(35, u'x'), false},
        {"40 characters with line ends", "Text3", QString(20, u'x') + "\n" + QString(20, u'y'),
         QString(20, u'x') + " " + QString(14, u'y'), false},
        // The number filter holds for typing only.
        {"letters into a number box", "Text4", "555-0100 ext. 7\n", "555-0100 ext. 7", true},
    };
    // Seven routes by nine cases, less those skipped. The key's text route keeps 5 cases, the
    // input method 8 and the other five routes all 9, which makes 58 rows.
    for (const QString& route : routes) {
        for (const Case& c : cases) {
            const bool typed = route == u"a key's text" || route == u"input method";
            if ((c.pastedOnly && typed) || (route == u"a key's text" && !keyTypes(c.incoming)))
                continue;
            QTest::addRow("%s: %s", qPrintable(route), c.name)
                << route << c.box << c.incoming << c.expected;
        }
    }
}

void TestDirectoryEditorWindow::noControlCharacterEntersABox()
{
    QFETCH(QString, route);
    QFETCH(QString, box);
    QFETCH(QString, incoming);
    QFETCH(QString, expected);
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The middle button pastes the selection, which X11 has and other platforms may not. Skipping
    // ends this row alone.
    if (route == u"middle button" && !clipboard->supportsSelection())
        QSKIP("this platform has no selection to paste");

    Window w({}); // nothing selected: the edit pane's boxes are empty
    QVERIFY(w.ready);
    QLineEdit* line = w.box(box);
    const QPoint middle = line->rect().center();
    // The stops after Text1 are Text2, cmdSave, Text3 and Text4.
    const int tabs = box == u"Text3" ? 3 : 4;
    for (int i = 0; i < tabs; ++i)
        w.perform({"<Tab>"});
    QCOMPARE(w.focused(), box);
    QVERIFY(line->text().isEmpty());

    if (route == u"a key's text") {
        // The whole text arrives with a single key event and goes through the window, so it passes
        // shortcuts and focus as a real key does.
        QTest::sendKeyEvent(QTest::Click, w.editor->windowHandle(), Qt::Key_unknown, incoming,
                            Qt::NoModifier);
    } else if (route == u"input method") {
        // An input method delivers finished text by an event of its own, with no key press, so it
        // reaches the box by a different path from typing.
        QInputMethodEvent event;
        event.setCommitString(incoming);
        QApplication::sendEvent(line, &event);
    } else if (route == u"Ctrl+V") {
        clipboard->setText(incoming);
        w.perform({"<Ctrl+V>"});
    } else if (route == u"Shift+Insert") {
        clipboard->setText(incoming);
        w.perform({"<Shift+Ins>"});
    } else if (route == u"menu Paste") {
        clipboard->setText(incoming);
        // Set up before the right-click, so that it is waiting when the menu opens. P is the
        // access key of Paste.
        chooseInNextPopup(Qt::Key_P);
        click(line, Qt::RightButton, middle);
        // The menu has to be gone before the box is read, since the paste happens when the item is
        // chosen.
        QTRY_VERIFY(!QApplication::activePopupWidget());
    } else if (route == u"middle button") {
        clipboard->setText(incoming, QClipboard::Selection);
        click(line, Qt::MiddleButton, middle);
    } else if (route == u"drop") {
        // The events point to this object and do not own it, so it has to live until the drop has
        // been handled.
        QMimeData data;
        data.setText(incoming);
        QDragEnterEvent enter(middle, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(line, &enter);
        // A drop is delivered to a widget that accepted the drag first, so a refusal here would
        // make the rest meaningless.
        QVERIFY(enter.isAccepted());
        QDragMoveEvent move(middle, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(line, &move);
        QDropEvent drop(middle, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(line, &drop);
    }
    QCOMPARE(line->text(), expected);
    // Control characters and surplus length are dropped silently. A beep would mean that the
    // number filter had seen the text.
    QCOMPARE(w.s.fake.beeps(), 0);
    // What the box shows is what Save Edited Entry would take.
    const DirectoryEditor& e = w.editor->editor();
    QCOMPARE(box == u"Text3" ? e.Text3 : e.Text4, expected);
}

void TestDirectoryEditorWindow::typingStopsAt35ButTheProgramMayWriteMore()
{
    Window w({});
    QVERIFY(w.ready);
    // The first x replaces the selected placeholder, so all 35 places are free and the last five
    // keys have no effect.
    w.perform({QString(40, u'x')});
    QCOMPARE(w.box("Text1")->text(), QString(35, u'x'));

    // The placeholder name left as it is: refused, and filled out to 45.
    Window fresh({});
    QVERIFY(fresh.ready);
    fresh.perform({"<Alt+S>"});
    // The 18 characters of the placeholder get 27 blanks. That is more than the 35 a user can
    // enter, so the limit must not cut what the program writes.
    QCOMPARE(fresh.box("Text1")->text(), QStringLiteral("Last, First Middle").leftJustified(45));
    QCOMPARE(fresh.s.fake.beeps(), 1);
    QCOMPARE(fresh.focused(), QStringLiteral("cmdClose"));
}

// Every opener brings the open editor to the front, also after the window
// manager minimized it, and keeps what its boxes hold.
void TestDirectoryEditorWindow::openersBringTheOpenEditorBack_data()
{
    QTest::addColumn<QString>("opener");
    QTest::addColumn<bool>("minimized");
    // Five openers, each tried with the editor shown and minimized, give ten rows.
    for (const char* opener : {"SSList1", "Panel3D4", "Panel3D2", "Panel3D1", "mnuDirectory"}) {
        QTest::addRow("%s, shown", opener) << opener << false;
        QTest::addRow("%s, minimized", opener) << opener << true;
    }
}

void TestDirectoryEditorWindow::openersBringTheOpenEditorBack()
{
    QFETCH(QString, opener);
    QFETCH(bool, minimized);
    Window w(AnnAndBob, 0);
    QVERIFY(w.ready);
    // Text typed but not saved. If an opener loaded the boxes again, Text3 would go back to Ann
    // and the check at the end would fail.
    w.perform({"<Tab>", "<Tab>", "<Tab>", "typed"});
    if (minimized) {
        w.editor->showMinimized();
        QTRY_VERIFY(w.editor->isMinimized());
    }
    // The main window has to be in front before the opener is used, or the check for the active
    // editor at the end would prove nothing.
    w.window.activateWindow();
    QVERIFY(waitActive(&w.window));

    if (opener == u"mnuDirectory") {
        // The directory command sits in the menu that cmdConfig opens, so the choice is queued
        // before the button is clicked.
        chooseInNextPopup(Qt::Key_D);
        QTest::mouseClick(w.window.findChild<QPushButton*>(QStringLiteral("cmdConfig")),
                          Qt::LeftButton);
    } else if (opener == u"SSList1") {
        click(w.window.list()->viewport(), Qt::RightButton, {5, 5});
    } else {
        QWidget* panel = w.window.findChild<QWidget*>(opener);
        // The panel may be covered in part by other controls, and a click on one of those would
        // not reach it. The check makes sure an open spot was found.
        QVERIFY(!pointOn(panel).isNull());
        click(panel, Qt::RightButton, pointOn(panel));
    }
    // The same object as before: the opener brought the editor back and did not make a second one.
    QCOMPARE(w.window.directoryEditor(), w.editor.data());
    QTRY_VERIFY(!w.editor->isMinimized());
    QVERIFY(w.editor->isVisible());
    QVERIFY(waitActive(w.editor));
    QCOMPARE(w.box("Text3")->text(), QStringLiteral("typed"));
    QCOMPARE(w.box("Text1")->text(), QStringLiteral("Last, First Middle"));
}

void TestDirectoryEditorWindow::closeClosesAndSelectsTheFirstEntry()
{
    Window w(AnnAndBob);
    QVERIFY(w.ready);
    QTest::mouseClick(w.button("cmdClose"), Qt::LeftButton);
    // The editor may be destroyed a little after the click, when events are next handled, so the
    // test waits for the pointer to turn null.
    QTRY_VERIFY(w.editor.isNull());
    QVERIFY(!w.window.isDirectoryEditorOpen());
    // Nothing was selected on opening, so the selection of Ann and her number in the status come
    // from the closing.
    QCOMPARE(w.s.form.SSList1().selectedIndex(), 0);
    QCOMPARE(w.s.form.status(), QStringLiteral("555-0101"));
}

void TestDirectoryEditorWindow::alwaysOnTopMovesTheFocusOnByTab()
{
    // Built by hand without the Window helper, because the editor must be examined right after the
    // command returns, with no wait and no event handled in between.
    StartedForm s({}, "[Tarnivel]\r\nAlwaysOnTop=-1\r\n");
    const LinkedDialingRules rules;
    MainWindow window(s.form, s.shell, rules);
    s.form.setView(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    s.form.DirectoryEntriesCommand();
    DirectoryEditorWindow* editor = window.directoryEditor();
    QVERIFY(editor);
    // The focus has moved on before the command returned.
    QCOMPARE(editor->focusWidget()->objectName(), QStringLiteral("Text2"));
    // The reset stays pending while the editor is open; closing the editor is what carries it out.
    QVERIFY(s.form.OntopResetPending());
}

// What a screen reader gets for each control, found by walking the window's
// accessible tree down from the window, as the reader does.
void TestDirectoryEditorWindow::screenReaderReachesEveryControl_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    const QStringList none;
    using A = QAccessible;
    // The frames are groupings with a name and no value. The names expected for the buttons are
    // their captions without the access key mark.
    QTest::newRow("SSFrame1") << none << "SSFrame1" << A::Grouping << "Edit Current Entry"
                              << QString();
    QTest::newRow("Frame3D2") << none << "Frame3D2" << A::Grouping << "Add New Entry" << QString();
    QTest::newRow("Frame3D1") << none << "Frame3D1" << A::Grouping << "Delete Current Entry"
                              << QString();
    QTest::newRow("SSFrame2") << none << "SSFrame2" << A::Grouping << "Dialog" << QString();
    QTest::newRow("Text1") << none << "Text1" << A::EditableText << "New name"
                           << "Last, First Middle";
    QTest::newRow("Text2") << none << "Text2" << A::EditableText << "New number"
                           << "1-800-234-5678";
    QTest::newRow("Text3") << none << "Text3" << A::EditableText << "Name of the current entry"
                           << "Ann";
    QTest::newRow("Text4") << none << "Text4" << A::EditableText << "Number of the current entry"
                           << "555-0101";
    QTest::newRow("Text1 as typed")
        << QStringList{"Smith"} << "Text1" << A::EditableText << "New name"
        << "Smith";
    QTest::newRow("cmdSave") << none << "cmdSave" << A::Button << "Save New Entry" << QString();
    QTest::newRow("cmdSaveEdited")
        << none << "cmdSaveEdited" << A::Button << "Save Edited Entry" << QString();
    QTest::newRow("cmdDelete") << none << "cmdDelete" << A::Button << "Delete" << QString();
    QTest::newRow("cmdClose") << none << "cmdClose" << A::Button << "Close" << QString();
    // Alt+D turns the confirm state on, and the names given to a screen reader must change along
    // with the captions.
    QTest::newRow("cmdDelete, confirm state")
        << QStringList{"<Alt+D>"} << "cmdDelete" << A::Button << "Confirm Delete" << QString();
    QTest::newRow("cmdClose, confirm state")
        << QStringList{"<Alt+D>"} << "cmdClose" << A::Button << "Cancel" << QString();
}

void TestDirectoryEditorWindow::screenReaderReachesEveryControl()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, control);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, name);
    QFETCH(QString, value);
    Window w(AnnAndBob, 0);
    QVERIFY(w.ready);
    w.perform(steps);

    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(w.editor);
    QVERIFY(window);
    QCOMPARE(window->text(QAccessible::Name),
             QStringLiteral("Add or Change Tarnivel Pro97 Entries        "));
    QWidget* widget = w.editor->findChild<QWidget*>(control);
    QVERIFY(widget);
    QAccessibleInterface* found = nullptr;
    // A search level by level: interfaces are taken from the front and their children added at the
    // back until the widget turns up. A control that is missing from the tree leaves found null,
    // even if the widget itself exists.
    QList<QAccessibleInterface*> pending{window};
    while (!pending.isEmpty() && !found) {
        QAccessibleInterface* at = pending.takeFirst();
        if (at->object() == widget)
            found = at;
        for (int i = 0; i < at->childCount(); ++i)
            pending << at->child(i);
    }
    QVERIFY2(found, "not reachable from the window");
    QCOMPARE(found->role(), role);
    QCOMPARE(found->text(QAccessible::Name), name);
    // For frames and buttons the expected value is empty; a text box gives its current text, as
    // the row that types "Smith" first shows.
    QCOMPARE(found->text(QAccessible::Value), value);
    QVERIFY(!found->state().invisible);
    // Compared with the widget itself, so the row for the box with the focus must report it and
    // the others must not.
    QCOMPARE(found->state().focused, widget->hasFocus());
}

// Widgets need a full QApplication, which this main creates, and the tests need a platform where
// windows can become active.
QTEST_MAIN(TestDirectoryEditorWindow)
#include "tst_directoryeditorwindow.moc"
