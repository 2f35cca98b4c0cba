/*
 * Drives the logic of the settings dialog by calling its handlers as clicks and typing would. Each
 * test builds a started main form over some settings text, loads the dialog from it, and then
 * looks at the form's settings and list, the stored file and the log of the fake dialogs. What is
 * held fixed is above all the moment a choice takes effect: a port at once, a colour as a preview
 * that Cancel takes back, and the file only with an accepted OK.
 */
#include "StartedForm.h"
#include "ui/SettingsForm.h"

#include <QTest>

namespace {
// The order of the members matters: s is built first because logic is made from s.form, and it is
// destroyed last.
struct Dialog
{
    // AlwaysOnTop is not one of the dialog's keys, so with this text an exact comparison also
    // shows that other lines are kept.
    explicit Dialog(const QByteArray& settings = "[Tarnivel]\r\nAlwaysOnTop=-1\r\n")
        : s({}, settings)
    {
        logic.Load();
    }
    QByteArray ini() const { return s.readFile(QStringLiteral("TARNIVEL.INI")); }
    StartedForm s;
    SettingsForm logic{s.form};
};
} // namespace

class TestSettingsForm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void okWithNothingChangedWritesAllSixKeys();
    void storedPortOutsideTheButtonsShowsCom1();
    void emptyDialWaitReadsAsZero();
    void dialWaitOutOfRangeIsRefused();
    void dialWaitValue_data();
    void dialWaitValue();
    void dialWaitFilter_data();
    void dialWaitFilter();
    void coloursPreviewUntilCancelOrOk();
    void portClickTakesEffectAtOnceButIsNotStored();
    void speakerphoneSetsThePromptOnOk();
    void boldFollowsTheBoxOnOkOnly();
};

void TestSettingsForm::okWithNothingChangedWritesAllSixKeys()
{
    Dialog d;
    QVERIFY(d.logic.cmdOK_Click());
    // OK writes its keys even when they equal the defaults. The file had none of them, so they
    // follow the AlwaysOnTop line in the order they are written.
    QCOMPARE(d.ini(), QByteArray("[Tarnivel]\r\nAlwaysOnTop=-1\r\nForecolor= 16777215\r\n"
                                 "Backcolor= 0\r\nCommPort= 1\r\nSpeakerphone= 0\r\n"
                                 "DialWaitSecs= 3\r\nBoldFont=-1\r\n"));
    QCOMPARE(d.s.fake.log, QStringList());
}

void TestSettingsForm::storedPortOutsideTheButtonsShowsCom1()
{
    // Port 7 has no button, so the first one is shown. OK then stores what is shown, and the 7 is
    // replaced by 1 although nobody clicked a port.
    Dialog d("[Tarnivel]\r\nCommPort=7\r\n");
    QCOMPARE(d.logic.selectedPort(), 1);
    QVERIFY(d.logic.cmdOK_Click());
    QVERIFY(d.ini().contains("CommPort= 1\r\n"));
    QCOMPARE(d.s.form.settings.CommPort, 1);
}

void TestSettingsForm::emptyDialWaitReadsAsZero()
{
    Dialog d;
    // An empty box is a valid entry of 0; it neither brings a refusal nor keeps the old 3.
    d.logic.Text1Changed(QString());
    QVERIFY(d.logic.cmdOK_Click());
    QCOMPARE(d.s.form.settings.DialWaitSecs, 0);
    QVERIFY(d.ini().contains("DialWaitSecs= 0\r\n"));
}

void TestSettingsForm::dialWaitOutOfRangeIsRefused()
{
    Dialog d;
    const QByteArray before = d.ini();
    // Two characters fit the box, but 12 is outside 0 to 9. The refusal empties the box and leaves
    // both the setting of 3 and the file alone, so the Cancel that follows has nothing to undo.
    d.logic.Text1Changed(QStringLiteral("12"));
    QVERIFY(!d.logic.cmdOK_Click());
    QCOMPARE(
        d.s.fake.messages(),
        QStringList{QStringLiteral(
            "Tarnivel Pro97|Invalid Entry for Dial Wait.  Must be integer from 0 to 9.|none")});
    QVERIFY(d.logic.Text1.isEmpty());
    QCOMPARE(d.s.form.settings.DialWaitSecs, 3);
    QCOMPARE(d.ini(), before);
    d.logic.cmdCancel_Click();
    QCOMPARE(d.s.form.settings.DialWaitSecs, 3);
    QCOMPARE(d.ini(), before);
    // A text longer than two characters empties the box.
    d.logic.Text1Changed(QStringLiteral("123"));
    QVERIFY(d.logic.Text1.isEmpty());
}

void TestSettingsForm::dialWaitValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("digit") << QStringLiteral("7") << 7.0;
    QTest::newRow("empty") << QString() << 0.0;
    QTest::newRow("no number") << QStringLiteral("x") << 0.0;
    // Halves go to the even neighbour, so 2.5 gives 2 while 3.5 gives 4. In the same way 9.5 gives
    // 10, which is already out of range.
    QTest::newRow("two and a half to even") << QStringLiteral("2.5") << 2.0;
    QTest::newRow("three and a half to even") << QStringLiteral("3.5") << 4.0;
    QTest::newRow("nine and a half") << QStringLiteral("9.5") << 10.0;
    QTest::newRow("number then text") << QStringLiteral("4x") << 4.0;
    QTest::newRow("leading blanks") << QStringLiteral("  5") << 5.0;
    // A negative number is not raised to 0, which keeps it apart from an empty box.
    QTest::newRow("negative") << QStringLiteral("-1") << -1.0;
}

void TestSettingsForm::dialWaitValue()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(SettingsForm::DialWaitValue(text), value);
}

void TestSettingsForm::dialWaitFilter_data()
{
    QTest::addColumn<int>("character");
    QTest::addColumn<bool>("passes");
    QTest::addColumn<int>("beeps");
    QTest::newRow("0") << int('0') << true << 0;
    QTest::newRow("9") << int('9') << true << 0;
    QTest::newRow("Enter, quietly") << 13 << false << 0;
    QTest::newRow("letter") << int('a') << false << 1;
    // The filter itself refuses Backspace and Ctrl+V, which arrive as the control characters 8 and
    // 22. Editing keys therefore have to be handled without asking it.
    QTest::newRow("Backspace") << 8 << false << 1;
    QTest::newRow("minus") << int('-') << false << 1;
    QTest::newRow("point") << int('.') << false << 1;
    QTest::newRow("Ctrl+V") << 22 << false << 1;
}

void TestSettingsForm::dialWaitFilter()
{
    QFETCH(int, character);
    QFETCH(bool, passes);
    QFETCH(int, beeps);
    // A new dialog for each row starts the count of beeps at 0.
    Dialog d;
    QCOMPARE(d.logic.Text1KeyTyped(character), passes);
    QCOMPARE(d.s.fake.beeps(), beeps);
}

void TestSettingsForm::coloursPreviewUntilCancelOrOk()
{
    Dialog d;
    const QByteArray before = d.ini();
    // The fake picker gives out these answers in turn and acts as cancelled once none is left,
    // which the second half of this test relies on.
    d.s.fake.colourAnswers = {255};
    d.logic.cmdForecolor_Click();
    QCOMPARE(d.s.fake.log.first(),
             QStringLiteral("colour|16777215")); // starts from the list's colour
    // The list shows the picked colour before OK, so Cancel has to bring back the old one.
    QCOMPARE(d.s.form.listForecolor(), 255);
    d.logic.cmdCancel_Click();
    QCOMPARE(d.s.form.listForecolor(), 16777215);
    QCOMPARE(d.ini(), before);

    Dialog again("[Tarnivel]\r\n");
    again.s.fake.colourAnswers = {65280};
    again.logic.cmdBackcolor_Click();
    again.logic.cmdForecolor_Click(); // the picker cancelled: the colour stays
    QCOMPARE(again.s.form.listForecolor(), 16777215);
    QVERIFY(again.logic.cmdOK_Click());
    QCOMPARE(again.s.form.settings.Backcolor, 65280);
    QVERIFY(again.ini().contains("Backcolor= 65280\r\n"));
}

void TestSettingsForm::portClickTakesEffectAtOnceButIsNotStored()
{
    Dialog d;
    const QByteArray before = d.ini();
    d.logic.OptionClicked(3);
    QCOMPARE(d.s.form.settings.CommPort, 3);
    d.logic.cmdCancel_Click();
    QCOMPARE(d.s.form.settings.CommPort, 3); // the next dial uses COM3
    QCOMPARE(d.ini(), before);
    // A second dialog takes the port from the form's settings and not from the file, which holds
    // no CommPort here.
    SettingsForm reopened(d.s.form);
    reopened.Load();
    QCOMPARE(reopened.selectedPort(), 3);
}

void TestSettingsForm::speakerphoneSetsThePromptOnOk()
{
    Dialog d;
    d.logic.cbSPhone_Click(true);
    QCOMPARE(d.s.form.dialPrompt(), QStringLiteral("Lift telephone handset")); // not before OK
    // A refused OK still applies the speakerphone choice to the prompt, although the dial wait of
    // 12 keeps the settings from being stored.
    d.logic.Text1Changed(QStringLiteral("12"));
    QVERIFY(!d.logic.cmdOK_Click());
    QCOMPARE(d.s.form.dialPrompt(), QStringLiteral("Turn on speakerphone")); // even when refused
    d.logic.Text1Changed(QStringLiteral("2"));
    QVERIFY(d.logic.cmdOK_Click());
    QVERIFY(d.ini().contains("Speakerphone=-1\r\n"));

    // A hand-edited 1 shows checked and counts as -1 from the moment it shows.
    Dialog stored("[Tarnivel]\r\nSpeakerphone=1\r\n");
    QVERIFY(stored.logic.cbSPhone());
    QVERIFY(stored.logic.cmdOK_Click());
    QCOMPARE(stored.s.form.dialPrompt(), QStringLiteral("Turn on speakerphone"));
}

void TestSettingsForm::boldFollowsTheBoxOnOkOnly()
{
    // The stored 5 is read as -1, so the box starts checked and Cancel leaves the setting at -1,
    // not at 5.
    Dialog d("[Tarnivel]\r\nBoldFont=5\r\n");
    QVERIFY(d.logic.cbBoldFont);
    d.logic.cbBoldFont = false;
    d.logic.cmdCancel_Click();
    QVERIFY(d.s.form.listBold());
    QCOMPARE(d.s.form.settings.BoldFont, -1);

    Dialog ok("[Tarnivel]\r\nBoldFont=5\r\n");
    // The file holds the 5 until this OK replaces it with -1. The second OK, with the box cleared,
    // turns the list's bold off and stores 0.
    QVERIFY(ok.logic.cmdOK_Click());
    QVERIFY(ok.ini().contains("BoldFont=-1\r\n"));
    ok.logic.cbBoldFont = false;
    QVERIFY(ok.logic.cmdOK_Click());
    QVERIFY(!ok.s.form.listBold());
    QVERIFY(ok.ini().contains("BoldFont= 0\r\n"));
}

QTEST_GUILESS_MAIN(TestSettingsForm)
#include "tst_settingsform.moc"
