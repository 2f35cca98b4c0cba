// Mouse events go through the window system, to whatever lies under the pointer.
#define QTEST_QPA_MOUSE_HANDLING

#include "AccessibilityProbe.h"
#include "platform/PlainText.h"
#include "StartedForm.h"
#include "ui/PopupAccessibility.h"
#include "ui/SettingsDialog.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QTimer>

// Lets a QVariant hold the type, which the test data table needs for its column of paired phones.
Q_DECLARE_METATYPE(PairedPhone)

class TestSettingsDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { PopupAccessibility::install(); }
    void opensAgainstTheRightEdge();
    void dialWaitBoxKeys_data();
    void dialWaitBoxKeys();
    void dialWaitBoxFocusArrives_data();
    void dialWaitBoxFocusArrives();
    void portButtonsNameTheirDevices();
    void deviceChosenFromThePortMenu_data();
    void deviceChosenFromThePortMenu();
    void phoneChosenFromThePortMenu_data();
    void phoneChosenFromThePortMenu();
    void portMenuOpensBeforeThePhonesAreListed_data();
    void portMenuOpensBeforeThePhonesAreListed();
    void portMenuWithoutPhonesStaysNarrow_data();
    void portMenuWithoutPhonesStaysNarrow();
    void portMenuTicksOneChoice_data();
    void portMenuTicksOneChoice();
    void portButtonsActForScreenReaders();
    void escapeCancelsThePreview();
    void okClosesOnlyWithAValidWait();
    void controlsSpeakToScreenReaders_data();
    void controlsSpeakToScreenReaders();
};

namespace {
// The texts of a menu's items, separators left out.
QStringList menuTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator())
            texts << action->text();
    }
    return texts;
}

// The last line of every port button's tip: where its menu is.
const QString MenuHint = QStringLiteral(
    "\nRight-click (or press the Menu key) to choose a serial device or a paired phone.");

// The dialog on screen, active, over a started program whose dial wait is 3.
// A check in a constructor cannot end the test, so each test checks ready
// first.
struct Shown
{
    // The dialog works on the form inside s, so s is declared first and destroyed last.
    Shown() : dialog(s.form)
    {
        dialog.show();
        dialog.activateWindow();
        // Activation comes from the window system after a delay. Without the wait, keys could be
        // sent before any control has the focus.
        ready = QTest::qWaitForWindowActive(&dialog);
    }
    template <typename T> T* find(const char* name)
    {
        // Both the type and the object name must match, or the result is null. The object names
        // are thus part of what the tests rely on.
        return dialog.findChild<T*>(QString::fromLatin1(name));
    }
    QLineEdit* wait() { return find<QLineEdit>("Text1"); }
    // Keys as the keyboard sends them: to the focused control, shortcuts first.
    void type(const QKeySequence& keys) { QTest::keySequence(dialog.windowHandle(), keys); }
    QString focused() const
    {
        // Empty when no control of the program has the focus, as when its only window has closed.
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    }

    StartedForm s;
    SettingsDialog dialog;
    bool ready = false;
};
} // namespace

void TestSettingsDialog::opensAgainstTheRightEdge()
{
    // Both values differ from what a plain StartedForm gives (another port, a wait of 3), so the
    // checks below cannot pass on defaults.
    StartedForm s({}, "[Tarnivel]\r\nCommPort=3\r\nDialWaitSecs=5\r\n");
    SettingsDialog dialog(s.form);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The dialog has not been shown yet, so its place must be set when it is built. The sum is
    // used because QRect::right() is one less than x plus width.
    QCOMPARE(dialog.x() + dialog.width(), screen.x() + screen.width());
    // Centred from top to bottom, halves rounded down: a dialog 301 high on a screen of 800 starts
    // at 499 / 2 = 249.
    QCOMPARE(dialog.y(), screen.y() + (screen.height() - dialog.height()) / 2);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Tarnivel Pro97 Settings    "));
    QVERIFY(dialog.findChild<QRadioButton*>(QStringLiteral("Option3D3"))->isChecked());
    QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("Text1"))->text(), QStringLiteral("5"));
    QCOMPARE(dialog.findChild<QCheckBox*>(QStringLiteral("cbBoldFont"))->text(),
             QStringLiteral("    Bold Font"));
    // Command1 lies below the visible area.
    QVERIFY(dialog.findChild<QPushButton*>(QStringLiteral("Command1"))->y() > dialog.height());
}

// Keys in the dial-wait box, which the Tab key has just reached: only the
// characters that a key types go through the filter.
void TestSettingsDialog::dialWaitBoxKeys_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("beeps");
    QTest::addColumn<QString>("focus"); // empty: the dialog has closed
    // Returns the row so that the caller can go on adding its columns with <<.
    auto row = [](const char* name, const char* keys) -> QTestData& {
        // A comma in the text separates key presses, so "1, 2" is two keys in turn. A QKeySequence
        // holds at most four.
        return QTest::newRow(name) << QKeySequence(QString::fromLatin1(keys));
    };
    const QString box = QStringLiteral("Text1");
    // Each row starts with "3" in the box, selected, as dialWaitBoxKeys leaves it after Tab.
    row("a digit replaces the selected one", "7") << "7" << 0 << box;
    row("two digits", "1, 2") << "12" << 0 << box;
    row("a letter beeps", "A") << "3" << 1 << box;
    row("Shift and a letter beeps", "Shift+B") << "3" << 1 << box;
    row("a blank beeps", "Space") << "3" << 1 << box;
    // End first drops the selection and puts the cursor behind the 3, where Backspace would
    // normally delete it.
    row("Backspace beeps and deletes nothing", "End, Backspace") << "3" << 1 << box;
    row("Enter is swallowed quietly", "Return") << "3" << 0 << box;
    row("keypad Enter is swallowed quietly", "Enter") << "3" << 0 << box;
    row("Delete removes the selected digit", "Del") << "" << 0 << box;
    // Right drops the selection, Left goes in front of the 3, and Del then has a character to
    // remove.
    row("the arrows move, Delete deletes", "Right, Left, Del") << "" << 0 << box;
    // Home leaves the cursor at the start with nothing selected, so the 5 is put in front: "53".
    row("Home and End move", "End, Home, 5") << "53" << 0 << box;
    // This row and the next fix the tab order: Bold Font, the wait box, Backcolor.
    row("Tab moves to the next control", "Tab") << "3" << 0 << "cmdBackcolor";
    row("Shift+Tab moves to the one before", "Shift+Tab") << "3" << 0 << "cbBoldFont";
    row("Escape cancels the dialog", "Esc") << "3" << 0 << "";
}

void TestSettingsDialog::dialWaitBoxKeys()
{
    QFETCH(QKeySequence, keys);
    QFETCH(QString, focus);
    Shown d;
    QVERIFY(d.ready);
    // The box is reached by Tab and not by setFocus, because its selection depends on how the
    // focus arrives.
    d.find<QCheckBox>("cbBoldFont")->setFocus();
    d.type(QKeySequence(Qt::Key_Tab));
    QCOMPARE(d.focused(), QStringLiteral("Text1"));
    QCOMPARE(d.wait()->selectedText(), QStringLiteral("3"));

    d.type(keys);

    QTEST(d.wait()->text(), "text");
    // The count covers the whole test, so the Tab that led here must not beep either.
    QTEST(d.s.fake.beeps(), "beeps");
    // An empty focus column stands for a closed dialog; then the result is checked in place of the
    // focused control.
    QCOMPARE(d.dialog.isVisible(), !focus.isEmpty());
    if (focus.isEmpty())
        QCOMPARE(d.dialog.result(), int(QDialog::Rejected));
    else
        QCOMPARE(d.focused(), focus);
}

// Each way the focus reaches the dial-wait box: from the keyboard the first
// character is selected, so that a digit typed replaces it; a click places
// the insertion point where the user clicked.
void TestSettingsDialog::dialWaitBoxFocusArrives_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<int>("cursor");
    // One character selected from the start leaves the cursor behind it, at 1.
    QTest::newRow("Tab from Bold Font") << QStringLiteral("Tab") << QStringLiteral("3") << 1;
    QTest::newRow("Shift+Tab from Backcolor")
        << QStringLiteral("Shift+Tab") << QStringLiteral("3") << 1;
    QTest::newRow("a click after the digit") << QStringLiteral("click") << QString() << 1;
    QTest::newRow("a click before the digit") << QStringLiteral("click start") << QString() << 0;
}

void TestSettingsDialog::dialWaitBoxFocusArrives()
{
    QFETCH(QString, how);
    Shown d;
    QVERIFY(d.ready);
    QLineEdit* box = d.wait();
    if (how == u"Tab") {
        d.find<QCheckBox>("cbBoldFont")->setFocus();
        d.type(QKeySequence(Qt::Key_Tab));
    } else if (how == u"Shift+Tab") {
        d.find<QPushButton>("cmdBackcolor")->setFocus();
        d.type(QKeySequence(QStringLiteral("Shift+Tab")));
    } else {
        // The focus starts elsewhere, so that it is the click that brings it to the box.
        d.find<QPushButton>("cmdOK")->setFocus();
        // The box holds one digit at its left. A point near the right edge lies behind it and
        // gives cursor 1; a point at the left edge gives 0.
        const int x = how == u"click" ? box->width() - 3 : 1;
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(x, box->height() / 2));
    }
    QCOMPARE(d.focused(), QStringLiteral("Text1"));
    // Lets anything queued by the focus change run first, so that a selection made late would be
    // seen here.
    QCoreApplication::processEvents();
    QTEST(box->selectedText(), "selected");
    QTEST(box->cursorPosition(), "cursor");
}

// Each port's tip names its device and says where its menu is; a port the
// environment sets says so, in its tip, to a screen reader and on the
// dialog, since the choice made here does not apply to it.
void TestSettingsDialog::portButtonsNameTheirDevices()
{
    qputenv("TARNIVEL_COM2", "/dev/ttyACM0");
    const auto unset = qScopeGuard([] { qunsetenv("TARNIVEL_COM2"); });
    Shown d;
    QVERIFY(d.ready);
    const QString present = QFileInfo::exists(QStringLiteral("/dev/ttyS0"))
                                ? QStringLiteral(" (present)")
                                : QStringLiteral(" (not present)");
    auto* com1 = d.find<QRadioButton>("Option3D1");
    QCOMPARE(com1->toolTip(), plainTip(QStringLiteral("/dev/ttyS0") + present + MenuHint));
    QCOMPARE(AccessibilityProbe::text(com1, QAccessible::Description),
             QStringLiteral("/dev/ttyS0") + present + MenuHint);
    auto* com2 = d.find<QRadioButton>("Option3D2");
    const QString described = AccessibilityProbe::text(com2, QAccessible::Description);
    QVERIFY2(described.startsWith(QStringLiteral("/dev/ttyACM0 (")) &&
                 described.contains(QStringLiteral("\nSet by TARNIVEL_COM2: a device chosen "
                                                   "here applies once it is unset.\n")),
             qPrintable(described));
    auto* notes = d.find<QLabel>("PortNotes");
    QVERIFY(notes && notes->isVisible());
    QCOMPARE(notes->text(), QStringLiteral("COM2: set by TARNIVEL_COM2"));
    QCOMPARE(AccessibilityProbe::text(notes, QAccessible::Name), notes->text());
    // Shown on the dialog, above its lower edge.
    QVERIFY(notes->geometry().bottom() < d.dialog.height());
    QTest::mouseClick(d.find<QRadioButton>("Option3D4"), Qt::LeftButton);
    QCOMPARE(d.s.form.settings.CommPort, 4);
}

void TestSettingsDialog::deviceChosenFromThePortMenu_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // Both are the usual keys for a context menu, and both must lead to the port's menu.
    QTest::newRow("Menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier);
    QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
}

void TestSettingsDialog::deviceChosenFromThePortMenu()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    // A stand-in for /dev/serial/by-id holding one USB modem's stable name.
    StartedForm s({}, "[Tarnivel]\r\nCommPort=1\r\n[Other]\r\nkept=1\r\n");
    QDir().mkpath(s.path(QStringLiteral("by-id")));
    s.writeFile(QStringLiteral("ttyACM7"), {});
    const QString modem = s.path(QStringLiteral("by-id/usb-Test_Modem_0001-if00"));
    QVERIFY(QFile::link(s.path(QStringLiteral("ttyACM7")), modem));
    qputenv("TARNIVEL_SERIAL_BY_ID", s.path(QStringLiteral("by-id")).toLocal8Bit());

    SettingsDialog dialog(s.form);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* com3 = dialog.findChild<QRadioButton*>(QStringLiteral("Option3D3"));
    com3->setFocus();
    QStringList offered;
    QTimer::singleShot(0, this, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        for (QAction* action : menu->actions()) {
            offered << action->data().toString();
            if (action->data().toString() == modem)
                menu->setActiveAction(action);
        }
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::keyClick(com3, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    qunsetenv("TARNIVEL_SERIAL_BY_ID");

    // A plugged-in modem comes before the machine's ports with nothing behind them.
    QVERIFY2(!offered.isEmpty() && offered.first() == modem, qPrintable(offered.join(u',')));
    QVERIFY(com3->isChecked());
    QCOMPARE(s.form.settings.CommPort, 3);
    QCOMPARE(s.form.settings.PortDevices.value(3), modem);
    QCOMPARE(com3->toolTip(), plainTip(modem + QStringLiteral(" (present)") + MenuHint));
    // Kept at once, in a section of its own; everything else stays.
    QCOMPARE(s.readFile(QStringLiteral("TARNIVEL.INI")),
             "[Tarnivel]\r\nCommPort=1\r\n[Other]\r\nkept=1\r\n[Ports]\r\nCOM3=" +
                 QFile::encodeName(modem) + "\r\n");
    // The next start reads it back.
    QCOMPARE(ReadSettings(s.path(QStringLiteral("TARNIVEL.INI"))).PortDevices.value(3), modem);
}

void TestSettingsDialog::phoneChosenFromThePortMenu_data()
{
    QTest::addColumn<QList<PairedPhone>>("paired");
    QTest::addColumn<QString>("listFailure");
    QTest::addColumn<QString>("said");
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QString>("chosen"); // the name of the phone chosen
    const QList<PairedPhone> two = {{"00:1A:7D:DA:71:13", "Pixel 8"},
                                    {"F0:99:B6:12:34:56", "Ann's iPhone"}};
    QTest::newRow("two paired phones")
        << two << QString() << QString() << QStringList{"Pixel 8 (phone)", "Ann's iPhone (phone)"}
        << "Ann's iPhone";
    // An "&" in a name is shown as written, not taken for a mnemonic.
    QTest::newRow("a name with an ampersand")
        << QList<PairedPhone>{{"F0:99:B6:12:34:56", "Tom & Jerry"}} << QString() << QString()
        << QStringList{"Tom && Jerry (phone)"} << "Tom & Jerry";
    // In a few words; the whole reason is one step away.
    QTest::newRow("none paired") << QList<PairedPhone>() << QString() << "No paired phones"
                                 << QStringList() << QString();
    QTest::newRow("Bluetooth off")
        << QList<PairedPhone>() << "Bluetooth is off. Turn it on to dial through a phone."
        << "Bluetooth is off" << QStringList() << QString();
}

// Each port's menu offers the paired phones by name; one chosen is kept for
// the port as a device of its own kind. Without phones, the menu says why.
void TestSettingsDialog::phoneChosenFromThePortMenu()
{
    QFETCH(QList<PairedPhone>, paired);
    QFETCH(QString, listFailure);
    QFETCH(QString, said);
    QFETCH(QStringList, offered);
    QFETCH(QString, chosen);
    StartedForm s({}, "[Tarnivel]\r\nCommPort=1\r\n");
    s.fake.phones.phones = paired;
    if (!listFailure.isEmpty())
        s.fake.phones.listFailure = listFailure;
    SettingsDialog dialog(s.form);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* com2 = dialog.findChild<QRadioButton*>(QStringLiteral("Option3D2"));
    com2->setFocus();
    QStringList phones;
    QStringList disabled;
    QTimer::singleShot(0, this, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        // The phones are listed from the event loop, while the menu is open.
        const bool answered = QTest::qWaitFor([menu] {
            return !menuTexts(menu).contains(QStringLiteral("Looking for paired phones..."));
        });
        for (QAction* action : menu->actions()) {
            if (action->text().endsWith(QStringLiteral(" (phone)")))
                phones << action->text();
            else if (!action->isEnabled() && !action->isSeparator())
                disabled << action->text();
            if (action->data().toString() == u"bluetooth:F0:99:B6:12:34:56")
                menu->setActiveAction(action);
        }
        QTest::keyClick(menu, menu->activeAction() ? Qt::Key_Return : Qt::Key_Escape);
        QVERIFY(answered);
    });
    QTest::keyClick(com2, Qt::Key_F10, Qt::ShiftModifier);
    QCOMPARE(s.fake.phones.listed, 1);

    if (paired.isEmpty()) {
        QVERIFY2(disabled.contains(said), qPrintable(disabled.join(u'|')));
        QVERIFY(phones.isEmpty());
        QVERIFY(s.form.settings.PortDevices.isEmpty());
        return;
    }
    QCOMPARE(phones, offered);
    QCOMPARE(s.form.settings.CommPort, 2);
    QCOMPARE(s.form.settings.PortDevices.value(2), QStringLiteral("bluetooth:F0:99:B6:12:34:56"));
    // Named by the name the user knows it by, beside the address.
    QCOMPARE(com2->toolTip(),
             plainTip(chosen + QStringLiteral(" (phone, bluetooth:F0:99:B6:12:34:56)") + MenuHint));
    auto* notes = dialog.findChild<QLabel*>(QStringLiteral("PortNotes"));
    QVERIFY(notes->isVisible());
    QCOMPARE(notes->text(), QStringLiteral("COM2: ") + chosen + QStringLiteral(" (phone)"));
    QCOMPARE(s.readFile(QStringLiteral("TARNIVEL.INI")),
             "[Tarnivel]\r\nCommPort=1\r\n[Ports]\r\nCOM2=bluetooth:F0:99:B6:12:34:56\r\n"
             "[Phones]\r\nF0:99:B6:12:34:56=" +
                 chosen.toUtf8() + "\r\n");
    // The next start knows it by name.
    QCOMPARE(ReadSettings(s.path(QStringLiteral("TARNIVEL.INI")))
                 .PhoneNames.value(QStringLiteral("F0:99:B6:12:34:56")),
             chosen);
}

void TestSettingsDialog::portMenuOpensBeforeThePhonesAreListed_data()
{
    QTest::addColumn<QString>("listFailure");
    QTest::addColumn<QStringList>("answer"); // what takes the note's place
    QTest::newRow("the phones come, and one is chosen by the keyboard")
        << QString() << QStringList{"Pixel 8 (phone)", "Ann's iPhone (phone)"};
    QTest::newRow("the answer is a failure: said briefly, the reason one step away")
        << "Bluetooth is off. Turn it on to dial through a phone."
        << QStringList{"Bluetooth is off", "About phones..."};
}

// The Bluetooth service may be slow to list the paired phones: the menu opens
// at once with a note in their place, and the answer takes the note's place
// while the menu stays open, to be chosen from as any other item.
void TestSettingsDialog::portMenuOpensBeforeThePhonesAreListed()
{
    QFETCH(QString, listFailure);
    QFETCH(QStringList, answer);
    StartedForm s({}, "[Tarnivel]\r\nCommPort=1\r\n");
    s.fake.phones.phones = {{"00:1A:7D:DA:71:13", "Pixel 8"},
                            {"F0:99:B6:12:34:56", "Ann's iPhone"}};
    if (!listFailure.isEmpty())
        s.fake.phones.listFailure = listFailure;
    s.fake.phones.answerListAtOnce = false;
    SettingsDialog dialog(s.form);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* com2 = dialog.findChild<QRadioButton*>(QStringLiteral("Option3D2"));
    com2->setFocus();
    const QString note = QStringLiteral("Looking for paired phones...");
    QStringList before;
    bool noteEnabled = true;
    QStringList after;
    bool stillOpen = false;
    QStringList disabledAnswer;
    QTimer::singleShot(0, this, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        // A check that fails still closes the menu.
        const auto close = qScopeGuard([menu] {
            if (menu->isVisible())
                QTest::keyClick(menu, Qt::Key_Escape);
        });
        QVERIFY(s.fake.phones.listPending());
        before = menuTexts(menu);
        for (const QAction* action : menu->actions()) {
            if (action->text() == note)
                noteEnabled = action->isEnabled();
        }
        s.fake.phones.answerList();
        QVERIFY(QTest::qWaitFor([&] { return !menuTexts(menu).contains(note); }));
        after = menuTexts(menu);
        stillOpen = QApplication::activePopupWidget() == menu && menu->isVisible();
        for (const QAction* action : menu->actions()) {
            if (answer.contains(action->text()) && !action->isEnabled())
                disabledAnswer << action->text();
        }
        // Down to the second phone, as the keyboard goes; passed over when
        // there is none.
        for (qsizetype i = 0; i < menu->actions().size(); ++i) {
            if (menu->activeAction() &&
                menu->activeAction()->data().toString() == u"bluetooth:F0:99:B6:12:34:56")
                break;
            QTest::keyClick(menu, Qt::Key_Down);
        }
        QTest::keyClick(menu, menu->activeAction() && menu->activeAction()->data().toString() ==
                                                          u"bluetooth:F0:99:B6:12:34:56"
                                  ? Qt::Key_Return
                                  : Qt::Key_Escape);
    });
    QTest::keyClick(com2, Qt::Key_F10, Qt::ShiftModifier);

    // Open before the answer, the note disabled where the answer will go.
    const qsizetype at = before.indexOf(note);
    QVERIFY2(at >= 0, qPrintable(before.join(u'|')));
    QVERIFY(!noteEnabled);
    for (const QString& item : answer)
        QVERIFY2(!before.contains(item), qPrintable(before.join(u'|')));
    // The answer in the note's place, the rest of the menu as it was.
    QVERIFY(stillOpen);
    QStringList expected = before;
    expected.removeAt(at);
    for (qsizetype i = 0; i < answer.size(); ++i)
        expected.insert(at + i, answer.at(i));
    QCOMPARE(after, expected);

    if (!listFailure.isEmpty()) {
        QCOMPARE(disabledAnswer, answer.first(1));
        QVERIFY(s.form.settings.PortDevices.isEmpty());
        return;
    }
    QCOMPARE(disabledAnswer, QStringList());
    QCOMPARE(s.form.settings.CommPort, 2);
    QCOMPARE(s.form.settings.PortDevices.value(2), QStringLiteral("bluetooth:F0:99:B6:12:34:56"));
}

void TestSettingsDialog::portMenuWithoutPhonesStaysNarrow_data()
{
    QTest::addColumn<QString>("listFailure"); // empty: none paired
    QTest::addColumn<QString>("brief");
    QTest::addColumn<QString>("reason"); // the start of what "About phones..." says
    QTest::newRow("no Bluetooth service")
        << "Bluetooth is not available on this computer: the bluetooth service is not running. "
           "Start it (\"systemctl start bluetooth\"), or install BlueZ (the \"bluez\" package) "
           "if it is missing."
        << "No Bluetooth service"
        << "Bluetooth is not available on this computer: ";
    QTest::newRow("none paired") << QString() << "No paired phones"
                                 << "No phone paired with this computer offers hands-free calls.";
}

// Without a phone to offer, the menu says why in a few words, so that it
// stays as narrow as a menu should; "About phones..." gives the whole reason
// in a message, and chooses nothing.
void TestSettingsDialog::portMenuWithoutPhonesStaysNarrow()
{
    QFETCH(QString, listFailure);
    QFETCH(QString, brief);
    QFETCH(QString, reason);
    StartedForm s({}, "[Tarnivel]\r\nCommPort=1\r\n");
    if (!listFailure.isEmpty()) {
        s.fake.phones.listFailure = listFailure;
        s.fake.phones.listFailureBrief = brief;
    }
    SettingsDialog dialog(s.form);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* com1 = dialog.findChild<QRadioButton*>(QStringLiteral("Option3D1"));
    com1->setFocus();
    int width = 0;
    QStringList texts;
    QTimer::singleShot(0, this, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        const auto close = qScopeGuard([menu] {
            if (menu->isVisible())
                QTest::keyClick(menu, Qt::Key_Escape);
        });
        QVERIFY(QTest::qWaitFor([menu] {
            return !menuTexts(menu).contains(QStringLiteral("Looking for paired phones..."));
        }));
        QTRY_COMPARE(menu->width(), menu->sizeHint().width());
        width = menu->width();
        texts = menuTexts(menu);
        for (QAction* action : menu->actions()) {
            if (action->text() == u"About phones...")
                menu->setActiveAction(action);
        }
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::keyClick(com1, Qt::Key_Menu);
    QVERIFY2(texts.contains(brief), qPrintable(texts.join(u'|')));
    QVERIFY2(width > 0 && width < 500, qPrintable(QString::number(width)));
    const QStringList messages = s.fake.messages();
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().startsWith(QStringLiteral("Tarnivel Pro97|") + reason) &&
                 messages.first().endsWith(u"|information"),
             qPrintable(messages.first()));
    if (!listFailure.isEmpty())
        QCOMPARE(messages.first(), "Tarnivel Pro97|" + listFailure + "|information");
    QVERIFY(s.form.settings.PortDevices.isEmpty());
}

void TestSettingsDialog::portMenuTicksOneChoice_data()
{
    QTest::addColumn<bool>("modemChosen");
    QTest::newRow("nothing chosen: the standard device, even when it is listed") << false;
    QTest::newRow("a device chosen: that device alone") << true;
}

void TestSettingsDialog::portMenuTicksOneChoice()
{
    QFETCH(bool, modemChosen);
    StartedForm s;
    QDir().mkpath(s.path(QStringLiteral("by-id")));
    s.writeFile(QStringLiteral("ttyACM7"), {});
    const QString modem = s.path(QStringLiteral("by-id/usb-Test_Modem_0001-if00"));
    QVERIFY(QFile::link(s.path(QStringLiteral("ttyACM7")), modem));
    qputenv("TARNIVEL_SERIAL_BY_ID", s.path(QStringLiteral("by-id")).toLocal8Bit());
    // The device COM3 uses when nothing is chosen is the listed modem.
    qputenv("TARNIVEL_COM3", modem.toLocal8Bit());
    // Put straight into the settings before the dialog is built, as if it had been chosen earlier.
    if (modemChosen)
        s.form.settings.PortDevices.insert(3, modem);

    SettingsDialog dialog(s.form);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* com3 = dialog.findChild<QRadioButton*>(QStringLiteral("Option3D3"));
    com3->setFocus();
    QStringList ticked;
    bool exclusive = false;
    QTimer::singleShot(0, this, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        for (QAction* action : menu->actions()) {
            // The standard device's action carries empty data, so a tick on it adds an empty
            // string to the list.
            if (action->isChecked())
                ticked << action->data().toString();
            if (action->isCheckable())
                exclusive = action->actionGroup() && action->actionGroup()->isExclusive();
        }
        QTest::keyClick(menu, Qt::Key_Escape);
    });
    QTest::keyClick(com3, Qt::Key_Menu);
    qunsetenv("TARNIVEL_SERIAL_BY_ID");
    qunsetenv("TARNIVEL_COM3");

    // Exactly one tick is expected. With nothing chosen that is a list of one empty string, not an
    // empty list, although the modem listed above it is the very device the port would use.
    QCOMPARE(ticked, QStringList{modemChosen ? modem : QString()});
    QVERIFY(exclusive); // alternatives, as a screen reader tells them
}

// A screen reader learns that a port button has a menu and opens it with the
// button's action; walking down from the application, it finds the menu while
// it is open and no more once it has closed. The button's other action picks
// the port, as a click does.
void TestSettingsDialog::portButtonsActForScreenReaders()
{
    Shown d;
    QVERIFY(d.ready);
    QAccessibleInterface* com3 =
        QAccessible::queryAccessibleInterface(d.find<QRadioButton>("Option3D3"));
    QVERIFY(com3->state().hasPopup);
    QAccessibleActionInterface* actions = com3->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
    // Checked before the menu opens, so that a menu found later can only be the one opened here.
    QVERIFY(AccessibilityProbe::menusUnderApplication().isEmpty());

    QString menuName;
    QStringList items;
    QTimer poll; // the menu runs its own event loop; look at it once it is up
    // Looks again every 10 ms, since the menu need not be up when doAction returns.
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup)
            return;
        // Stopped before anything else, so that the menu is examined and closed just once.
        poll.stop();
        const QList<QAccessibleInterface*> menus = AccessibilityProbe::menusUnderApplication();
        // Only one menu may be found, and it must be the popup on screen; otherwise the name stays
        // empty and the comparison below fails.
        if (menus.size() == 1 && menus.first()->object() == popup) {
            menuName = popup->objectName();
            for (int i = 0; i < menus.first()->childCount(); ++i) {
                // Entries with another role, such as separators, are passed over.
                if (menus.first()->child(i)->role() == QAccessible::MenuItem)
                    items << menus.first()->child(i)->text(QAccessible::Name);
            }
        }
        QTest::keyClick(popup, Qt::Key_Escape);
    });
    poll.start();
    actions->doAction(QAccessibleActionInterface::showMenuAction());
    // Waits until the poll has seen the menu and the menu has gone; either alone could be true too
    // early.
    QTRY_VERIFY(!poll.isActive() && !QApplication::activePopupWidget());
    QCOMPARE(menuName, QStringLiteral("mnuPortDevice"));
    // The standard device comes last. COM3 stands for ttyS2, one number lower, as long as no
    // earlier test has left TARNIVEL_COM3 set.
    QVERIFY2(!items.isEmpty() && items.last() == u"Standard device (/dev/ttyS2)",
             qPrintable(items.join(u',')));
    QVERIFY(AccessibilityProbe::menusUnderApplication().isEmpty());

    // Shows that the next action really changes the port.
    QVERIFY(d.s.form.settings.CommPort != 3);
    actions->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(d.s.form.settings.CommPort, 3);
    QVERIFY(com3->state().checked);
}

void TestSettingsDialog::escapeCancelsThePreview()
{
    StartedForm s;
    SettingsDialog dialog(s.form);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The double answers the colour question with this value, so no real colour dialog opens.
    s.fake.colourAnswers = {255};
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("cmdBackcolor")),
                      Qt::LeftButton);
    // The list takes the new colour at once, before OK is pressed.
    QCOMPARE(s.form.listBackcolor(), 255);
    // After the choice the focus is on Command1, the button that lies below the visible area.
    QCOMPARE(QApplication::focusWidget(),
             dialog.findChild<QPushButton*>(QStringLiteral("Command1")));
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
    // Escape brings back the colour the list had before the dialog changed it.
    QCOMPARE(s.form.listBackcolor(), 0);
}

void TestSettingsDialog::okClosesOnlyWithAValidWait()
{
    Shown d;
    QVERIFY(d.ready);
    d.find<QCheckBox>("cbBoldFont")->setFocus();
    // The 1 replaces the selected 3 and the 2 is added behind it. The key filter checks
    // characters, not the range, so 12 gets as far as OK.
    d.type(QKeySequence(QStringLiteral("Tab, 1, 2")));
    QCOMPARE(d.wait()->text(), QStringLiteral("12"));
    QTest::mouseClick(d.find<QPushButton>("cmdOK"), Qt::LeftButton);
    QCOMPARE(
        d.s.fake.messages(),
        QStringList{QStringLiteral(
            "Tarnivel Pro97|Invalid Entry for Dial Wait.  Must be integer from 0 to 9.|none")});
    QVERIFY(d.dialog.isVisible());
    // A refused entry is cleared, and the dialog stays open for another try.
    QCOMPARE(d.wait()->text(), QString());
    QTest::mouseClick(d.find<QPushButton>("cmdOK"), Qt::LeftButton);
    QVERIFY(!d.dialog.isVisible());
    QCOMPARE(d.dialog.result(), int(QDialog::Accepted));
    // The emptied box is accepted by the second OK and counts as a wait of 0.
    QCOMPARE(d.s.form.settings.DialWaitSecs, 0);
}

// What a screen reader reads from each control of the dialog: every control
// is named, a box without a caption by its label.
void TestSettingsDialog::controlsSpeakToScreenReaders_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("value");
    // The two empty defaults mean different things to the test: an empty description must really
    // be empty, while an empty value is not checked.
    auto row = [](const char* control, QAccessible::Role role, const char* name,
                  const char* description = "", const char* value = "") {
        QTest::newRow(control) << QString::fromLatin1(control) << role << QString::fromLatin1(name)
                               << QString::fromLatin1(description) << QString::fromLatin1(value);
    };
    row("frmSettings", QAccessible::Dialog, "Tarnivel Pro97 Settings    ");
    row("cmdOK", QAccessible::Button, "OK");
    row("Frame3D1", QAccessible::Grouping, "Modem Port");
    // A port button is described by its device and whether it is there.
    row("Option3D1", QAccessible::RadioButton, "COM1", "/dev/ttyS0 (");
    row("Option3D4", QAccessible::RadioButton, "COM4", "/dev/ttyS3 (");
    row("cbSPhone", QAccessible::CheckBox, "Speakerphone Message");
    row("cbBoldFont", QAccessible::CheckBox, "Bold Font");
    row("Frame3D2", QAccessible::Grouping, "Dial Wait");
    // The box has no caption, so it takes the name of the frame around it.
    row("Text1", QAccessible::EditableText, "Dial Wait", "Seconds (0 to 9)", "3");
    row("cmdBackcolor", QAccessible::Button, "Backcolor", "Background colour of the list");
    row("cmdForecolor", QAccessible::Button, "Forecolor", "Text colour of the list");
    row("cmdCancel", QAccessible::Button, "Cancel");
}

void TestSettingsDialog::controlsSpeakToScreenReaders()
{
    QFETCH(QString, control);
    QFETCH(QString, value);
    Shown d;
    QVERIFY(d.ready);
    // The dialog is not among its own children, so find could not return it.
    QObject* object = control == u"frmSettings" ? &d.dialog : d.find<QWidget>(qPrintable(control));
    QVERIFY(object);
    QTEST(AccessibilityProbe::role(object), "role");
    QTEST(AccessibilityProbe::text(object, QAccessible::Name), "name");
    QFETCH(QString, description);
    const QString described = AccessibilityProbe::text(object, QAccessible::Description);
    if (description.isEmpty())
        QVERIFY2(described.isEmpty(), qPrintable(described));
    else
        QVERIFY2(described.startsWith(description), qPrintable(described));
    if (!value.isEmpty())
        QCOMPARE(AccessibilityProbe::text(object, QAccessible::Value), value);
}

// Widgets need a full QApplication, which this macro creates before it runs the tests.
QTEST_MAIN(TestSettingsDialog)
#include "tst_settingsdialog.moc"
