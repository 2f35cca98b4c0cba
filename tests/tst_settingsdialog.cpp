#include "StartedForm.h"
#include "ui/SettingsDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

class TestSettingsDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opensAgainstTheRightEdge();
    void dialWaitBoxKeys();
    void portButtonsNameTheirDevices();
    void deviceChosenFromThePortMenu_data();
    void deviceChosenFromThePortMenu();
    void escapeCancelsThePreview();
    void okClosesOnlyWithAValidWait();
};

void TestSettingsDialog::opensAgainstTheRightEdge()
{
    StartedForm s({}, "[Tarnivel]\r\nCommPort=3\r\nDialWaitSecs=5\r\n");
    SettingsDialog dialog(s.form);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(dialog.x() + dialog.width(), screen.x() + screen.width());
    QCOMPARE(dialog.y(), screen.y() + (screen.height() - dialog.height()) / 2);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Tarnivel Pro97 Settings    "));
    QVERIFY(dialog.findChild<QRadioButton*>(QStringLiteral("Option3D3"))->isChecked());
    QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("Text1"))->text(), QStringLiteral("5"));
    QCOMPARE(dialog.findChild<QCheckBox*>(QStringLiteral("cbBoldFont"))->text(),
             QStringLiteral("    Bold Font"));
    // Command1 lies below the visible area.
    QVERIFY(dialog.findChild<QPushButton*>(QStringLiteral("Command1"))->y() > dialog.height());
}

void TestSettingsDialog::dialWaitBoxKeys()
{
    StartedForm s;
    SettingsDialog dialog(s.form);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* wait = dialog.findChild<QLineEdit*>(QStringLiteral("Text1"));
    wait->setFocus();
    QTRY_COMPARE(wait->selectedText(), QStringLiteral("3")); // the first character
    QTest::keyClick(wait, Qt::Key_A);
    QCOMPARE(wait->text(), QStringLiteral("3"));
    QCOMPARE(s.fake.beeps(), 1);
    QTest::keyClick(wait, Qt::Key_End);
    QTest::keyClick(wait, Qt::Key_Backspace); // swallowed, with a beep
    QCOMPARE(wait->text(), QStringLiteral("3"));
    QCOMPARE(s.fake.beeps(), 2);
    QTest::keyClick(wait, Qt::Key_Return); // nothing at all
    QVERIFY(dialog.isVisible());
    QCOMPARE(s.fake.beeps(), 2);
    QTest::keyClick(wait, Qt::Key_Home);
    QTest::keyClick(wait, Qt::Key_Delete);
    QCOMPARE(wait->text(), QString());
    QTest::keyClicks(wait, QStringLiteral("78"));
    QCOMPARE(wait->text(), QStringLiteral("78"));
}

void TestSettingsDialog::portButtonsNameTheirDevices()
{
    qputenv("TARNIVEL_COM2", "/dev/ttyACM0");
    StartedForm s;
    SettingsDialog dialog(s.form);
    const auto port = [&dialog](int n) {
        return dialog.findChild<QRadioButton*>(QStringLiteral("Option3D%1").arg(n));
    };
    const QString present = QFileInfo::exists(QStringLiteral("/dev/ttyS0"))
                                ? QStringLiteral(" (present)")
                                : QStringLiteral(" (not present)");
    QCOMPARE(port(1)->toolTip(), QStringLiteral("/dev/ttyS0") + present);
    QVERIFY(port(2)->toolTip().startsWith(QStringLiteral("/dev/ttyACM0 (")));
    qunsetenv("TARNIVEL_COM2");
    QTest::mouseClick(port(4), Qt::LeftButton);
    QCOMPARE(s.form.settings.CommPort, 4);
}

void TestSettingsDialog::deviceChosenFromThePortMenu_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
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

    QVERIFY2(offered.contains(modem), qPrintable(offered.join(u',')));
    QVERIFY(com3->isChecked());
    QCOMPARE(s.form.settings.CommPort, 3);
    QCOMPARE(s.form.settings.PortDevices.value(3), modem);
    QCOMPARE(com3->toolTip(), modem + QStringLiteral(" (present)"));
    // Kept at once, in a section of its own; everything else stays.
    QCOMPARE(s.readFile(QStringLiteral("TARNIVEL.INI")),
             "[Tarnivel]\r\nCommPort=1\r\n[Other]\r\nkept=1\r\n[Ports]\r\nCOM3=" +
                 QFile::encodeName(modem) + "\r\n");
    // The next start reads it back.
    QCOMPARE(ReadSettings(s.path(QStringLiteral("TARNIVEL.INI"))).PortDevices.value(3), modem);
}

void TestSettingsDialog::escapeCancelsThePreview()
{
    StartedForm s;
    SettingsDialog dialog(s.form);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    s.fake.colourAnswers = {255};
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("cmdBackcolor")),
                      Qt::LeftButton);
    QCOMPARE(s.form.listBackcolor(), 255);
    QCOMPARE(QApplication::focusWidget(),
             dialog.findChild<QPushButton*>(QStringLiteral("Command1")));
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(s.form.listBackcolor(), 0);
}

void TestSettingsDialog::okClosesOnlyWithAValidWait()
{
    StartedForm s;
    SettingsDialog dialog(s.form);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.logic().Text1 = QStringLiteral("12");
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("Text1"))->text(), QString());
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

QTEST_MAIN(TestSettingsDialog)
#include "tst_settingsdialog.moc"
