#include "StartedForm.h"
#include "ui/SettingsDialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

class TestSettingsDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opensAgainstTheRightEdge();
    void dialWaitBoxKeys();
    void portButtonsNameTheirDevices();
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
    QCOMPARE(dialog.findChild<QRadioButton*>(QStringLiteral("Option3D1"))->toolTip(),
             QStringLiteral("/dev/ttyS0"));
    QCOMPARE(dialog.findChild<QRadioButton*>(QStringLiteral("Option3D2"))->toolTip(),
             QStringLiteral("/dev/ttyACM0"));
    qunsetenv("TARNIVEL_COM2");
    QTest::mouseClick(dialog.findChild<QRadioButton*>(QStringLiteral("Option3D4")), Qt::LeftButton);
    QCOMPARE(s.form.settings.CommPort, 4);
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
