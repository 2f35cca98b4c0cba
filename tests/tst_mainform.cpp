/*
 * Drives the main form's logic by calling its handlers directly, as a window would, with no real
 * window behind it. Each test builds its own StartedForm, optionally from directory text, so
 * nothing carries over between tests. The effects are read in three places: the form's own texts
 * and flags, s.fake for beeps, messages and started programs, and s.view for what the form asked
 * of its window. The dial state in s.dial is set by hand, so a test can put the form in the middle
 * of a dial without running one. Tables carry controls as int and the tests cast them back.
 */
#include "FileLimit.h"
#include "StartedForm.h"

#include <QTest>

class TestMainForm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void selectionShowsTheNumber();
    void invalidEntryBeepsAndKeepsTheNumber();
    void firstSelectionRepaintsOnce();
    void dialButtonWithoutSelection_data();
    void dialButtonWithoutSelection();
    void invalidEntryIsNotDialed();
    void windowMenuDispatch_data();
    void windowMenuDispatch();
    void scratchPadFailureIsReported();
    void optionsPopupRefusedWhileDialing();
    void optionsPopupRunsTheChosenCommandAfterClosing();
    void rightPressOpensTheEditor_data();
    void rightPressOpensTheEditor();
    void tipsFollowThePointer_data();
    void tipsFollowThePointer();
    void statusPanelIsCentred_data();
    void statusPanelIsCentred();
    void abortOnlyMattersDuringADial();
    void failedSaveNamesTheFileAndKeepsIt();
};

void TestMainForm::selectionShowsTheNumber()
{
    // Bob's number has a blank on either side; the checks below expect it without them.
    StartedForm s(entryLine("Ann", "555-0101") + entryLine("Bob", " 555-0202 "));
    s.select(1);
    QCOMPARE(s.form.dial().CurrentNumber(), QStringLiteral("555-0202"));
    QCOMPARE(s.form.status(), QStringLiteral("555-0202"));
    QCOMPARE(s.form.caption(), QStringLiteral("Tarnivel Pro97"));
    QCOMPARE(s.fake.beeps(), 0);
    // A press on the entry already selected shows its number again.
    s.form.setStatus(QStringLiteral("Hanging up modem"));
    // The selection does not change here, so the handler is called directly. The status set just
    // before shows that it really writes the number anew.
    s.form.SelectionHandler();
    QCOMPARE(s.form.status(), QStringLiteral("555-0202"));
    // Clearing the selection changes nothing.
    s.select(-1);
    QCOMPARE(s.form.status(), QStringLiteral("555-0202"));
}

void TestMainForm::invalidEntryBeepsAndKeepsTheNumber()
{
    StartedForm s(entryLine("Ann", "555-0101") + "Zed without separator\r\n");
    s.select(0);
    s.select(1);
    QCOMPARE(s.fake.beeps(), 1);
    QCOMPARE(s.form.status(), QStringLiteral("Invalid directory entry"));
    // Ann's number stays the current one although the other entry is now selected. A dial must
    // therefore not rely on the current number alone, which invalidEntryIsNotDialed checks.
    QCOMPARE(s.form.dial().CurrentNumber(), QStringLiteral("555-0101"));
}

void TestMainForm::firstSelectionRepaintsOnce()
{
    StartedForm s(entryLine("Ann", "1") + entryLine("Bob", "2"));
    QVERIFY(!s.form.ListPaintedOnce());
    s.select(0);
    s.select(1);
    s.select(0);
    // Three selections, one repaint: the first one sets the flag that holds back the later ones.
    QCOMPARE(s.view.log.count(QStringLiteral("repaintList")), 1);
    QVERIFY(s.form.ListPaintedOnce());
}

void TestMainForm::dialButtonWithoutSelection_data()
{
    QTest::addColumn<bool>("dialing");
    QTest::addColumn<QString>("status");
    QTest::newRow("idle") << false << QStringLiteral("Select entry to dial");
    // During a dial the click only beeps; the status goes on showing how far the dial has come.
    QTest::newRow("during a dial") << true << QStringLiteral("Waiting for modem OK");
}

void TestMainForm::dialButtonWithoutSelection()
{
    QFETCH(bool, dialing);
    QFETCH(QString, status);
    StartedForm s(entryLine("Ann", "1"));
    s.dial.inProgress = dialing;
    s.form.setStatus(QStringLiteral("Waiting for modem OK"));
    s.form.cmdDial_Click();
    QCOMPARE(s.fake.beeps(), 1);
    QCOMPARE(s.form.status(), status);
    // The focus returns to the list as the first thing asked of the view.
    QCOMPARE(s.view.log.first(), QStringLiteral("focusList"));
}

void TestMainForm::invalidEntryIsNotDialed()
{
    StartedForm s(entryLine("Ann", "555") + "No separator\r\n");
    s.select(0);
    s.select(1);
    // Selecting the bad entry has already beeped. Emptying the log makes the one beep counted
    // below that of the Dial button.
    s.fake.log.clear();
    s.form.cmdDial_Click();
    QCOMPARE(s.fake.beeps(), 1);
    QCOMPARE(s.form.status(), QStringLiteral("Invalid directory entry"));
    QVERIFY(!s.form.dial().DialInProgress());
}

void TestMainForm::windowMenuDispatch_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("handled");
    QTest::addColumn<QString>("effect");
    QTest::newRow("100 scratch pad") << 100 << true << QStringLiteral("editor");
    QTest::newRow("200 help") << 200 << true << QStringLiteral("help|");
    QTest::newRow("300 about") << 300 << true << QStringLiteral("about");
    QTest::newRow("400 hot caption info")
        << 400 << true << QStringLiteral("message|Hot Caption Feature is OFF|");
    QTest::newRow("minimize and the like") << 2 << false << QString();
    QTest::newRow("500") << 500 << false << QString();
}

void TestMainForm::windowMenuDispatch()
{
    QFETCH(int, command);
    QFETCH(bool, handled);
    QFETCH(QString, effect);
    StartedForm s;
    // Starts as the opposite of what is expected, so a handler that never sets it fails. For
    // command 500 it starts true and must come back false.
    bool result = !handled;
    s.form.WindowMenuCommand(command, result);
    QCOMPARE(result, handled);
    // Effects land in different logs, the scratch pad in the fake's and the About box in the
    // view's, so the search takes both together.
    const QStringList all = s.fake.log + s.view.log;
    if (effect.isEmpty()) {
        QCOMPARE(s.fake.log, QStringList());
        QVERIFY(!s.view.log.contains(QStringLiteral("about")));
    } else {
        // Compares beginnings only, so that "help|" matches whatever follows the bar.
        QVERIFY2(std::any_of(all.cbegin(), all.cend(),
                             [&](const QString& entry) { return entry.startsWith(effect); }),
                 qPrintable(all.join(u'\n')));
    }
}

void TestMainForm::scratchPadFailureIsReported()
{
    StartedForm s;
    // Makes the start of the editor fail, which must give exactly one message. Once it is set back
    // below, the same click logs the start and no message.
    s.fake.editorStarts = false;
    s.form.cmdPad_Click();
    QCOMPARE(s.fake.messages(),
             QStringList{QStringLiteral(
                 "Tarnivel Pro97|Unable to locate NOTEPAD.EXE in system path.|none")});
    s.fake.log.clear();
    s.fake.editorStarts = true;
    s.form.cmdPad_Click();
    QCOMPARE(s.fake.log, QStringList{QStringLiteral("editor")});
}

void TestMainForm::optionsPopupRefusedWhileDialing()
{
    StartedForm s;
    s.dial.inProgress = true;
    s.form.cmdConfig_Click();
    QVERIFY(!s.view.log.contains(QStringLiteral("popup")));
    QCOMPARE(s.fake.beeps(), 1);
    QCOMPARE(s.form.status(), QStringLiteral("Busy, please wait..."));
    // The refusal is written to the status and to the progress text alike.
    QCOMPARE(s.form.progressText(), QStringLiteral("Busy, please wait..."));
}

void TestMainForm::optionsPopupRunsTheChosenCommandAfterClosing()
{
    StartedForm s;
    bool openWhileShown = false;
    // Called while the popup is up, the only time at which the flag can be seen set; by the time
    // cmdConfig_Click() returns it must be cleared again.
    s.view.whilePopupShown = [&] {
        openWhileShown = s.form.PopupOpen();
    };
    s.view.popupAnswer = OptionsCommand::Minimize;
    s.form.cmdConfig_Click();
    QVERIFY(openWhileShown);
    QVERIFY(!s.form.PopupOpen());
    QVERIFY(s.form.mnuMinimize());
    // An option that is on is stored as -1. No other key is written to the file.
    QCOMPARE(s.readFile(QStringLiteral("TARNIVEL.INI")),
             QByteArray("[Tarnivel]\r\nMinimizeOnUse=-1\r\n"));
    // Dismissed without a choice: nothing happens.
    s.view.popupAnswer.reset();
    // The option was left on by the first popup, so a dismissed one that still ran a command could
    // show up as a change here.
    s.form.cmdConfig_Click();
    QVERIFY(s.form.mnuMinimize());
}

void TestMainForm::rightPressOpensTheEditor_data()
{
    QTest::addColumn<int>("control");
    QTest::addColumn<bool>("popupOpen");
    QTest::addColumn<bool>("opens");
    using C = MainForm::Control;
    // The list and the panels are tried with the popup open, to show that it does not hold them
    // back as it does the bare surface below.
    QTest::newRow("list") << int(C::SSList1) << true << true;
    QTest::newRow("status panel") << int(C::Panel3D4) << true << true;
    QTest::newRow("tip panel") << int(C::Panel3D2) << true << true;
    QTest::newRow("background panel") << int(C::Panel3D1) << true << true;
    QTest::newRow("surface, popup closed") << int(C::Surface) << false << true;
    QTest::newRow("surface, popup open") << int(C::Surface) << true << false;
    QTest::newRow("a button") << int(C::cmdDial) << false << false;
}

void TestMainForm::rightPressOpensTheEditor()
{
    QFETCH(int, control);
    QFETCH(bool, popupOpen);
    QFETCH(bool, opens);
    StartedForm s;
    s.form.setPopupOpen(popupOpen);
    s.form.RightPressed(MainForm::Control(control));
    // In the view's log "editor" is the directory editor; the scratch pad logs the same word, but
    // in the fake's log.
    QCOMPARE(s.view.log.contains(QStringLiteral("editor")), opens);
}

void TestMainForm::tipsFollowThePointer_data()
{
    QTest::addColumn<int>("control");
    QTest::addColumn<QString>("tip");
    using C = MainForm::Control;
    QTest::newRow("dial") << int(C::cmdDial) << QStringLiteral("Dial highlighted entry");
    QTest::newRow("pad") << int(C::cmdPad) << QStringLiteral("Scratch pad for notes");
    QTest::newRow("abort") << int(C::cmdAbort) << QStringLiteral("Abort this outgoing call");
    QTest::newRow("config") << int(C::cmdConfig) << QStringLiteral("Change options and settings");
    QTest::newRow("help") << int(C::cmdHelp) << QStringLiteral("Help for Tarnivel Pro97");
    QTest::newRow("exit") << int(C::cmdExit) << QStringLiteral("Exit program and terminate");
    QTest::newRow("list") << int(C::SSList1) << QStringLiteral("Double-click entry to dial");
    QTest::newRow("status") << int(C::Panel3D4) << QStringLiteral("Reports program status");
    QTest::newRow("tip") << int(C::Panel3D2) << QStringLiteral("Move mouse for tips here");
    QTest::newRow("background") << int(C::Panel3D1)
                                << QStringLiteral("Right-click to change entries");
    // The bare surface and the background panel give the same tip, as a right press on either can
    // open the editor.
    QTest::newRow("surface") << int(C::Surface) << QStringLiteral("Right-click to change entries");
}

void TestMainForm::tipsFollowThePointer()
{
    QFETCH(int, control);
    QFETCH(QString, tip);
    StartedForm s;
    s.form.MouseMoved(MainForm::Control(control));
    QCOMPARE(s.form.tip(), tip);
}

void TestMainForm::statusPanelIsCentred_data()
{
    QTest::addColumn<double>("listHeight");
    QTest::addColumn<double>("tipTop");
    QTest::addColumn<int>("top");
    // The list ends at 590 + 2736 = 3326, which leaves 610 above the tip panel. Less the panel's
    // own 384 that is 226, and half of it, 113, puts the top at 3439.
    QTest::newRow("the window's own sizes") << 2736.0 << 3936.0 << 3439;
    QTest::newRow("a shorter list") << 2700.0 << 3936.0 << 3421;
    // The list ends at 3327, leaving 609 - 384 = 225 to share; half of that is cut to 112, and the
    // top is 3439 again.
    QTest::newRow("odd gap drops the remainder") << 2737.0 << 3936.0 << 3439;
    QTest::newRow("half a twip rounds to even, down") << 2736.0 << 3936.5 << 3439;
    // 3937.5 - 3326 = 611.5 rounds to 612; less 384 that is 228, and 3326 + 114 = 3440. Cutting
    // the half off would give 3439, so this row tells rounding from cutting.
    QTest::newRow("half a twip rounds to even, up") << 2736.0 << 3937.5 << 3440;
}

void TestMainForm::statusPanelIsCentred()
{
    QFETCH(double, listHeight);
    QFETCH(double, tipTop);
    QFETCH(int, top);
    QCOMPARE(MainForm::StatusPanelTop(590, listHeight, 384, tipTop), top);
}

void TestMainForm::abortOnlyMattersDuringADial()
{
    StartedForm s;
    s.form.cmdAbort_Click();
    QVERIFY(!s.dial.abortRequested);
    // An idle abort still hands the focus back to the list, and asks nothing else of the view.
    QCOMPARE(s.view.log, QStringList{QStringLiteral("focusList")});
    s.dial.inProgress = true;
    s.form.cmdAbort_Click();
    QVERIFY(s.dial.abortRequested);
}

void TestMainForm::failedSaveNamesTheFileAndKeepsIt()
{
    const QByteArray old = entryLine("Ann", "1");
    StartedForm s(old);
    // With these the list holds 51 entries. The new texts alone come to over 350 characters, far
    // beyond the limit set below.
    for (int i = 0; i < 50; ++i)
        s.form.SSList1().insert(QStringLiteral("Entry %1").arg(i));
    bool saved = true;
    {
        // The limit applies inside this block only, so the reads and the second save after it are
        // not affected.
        FileLimit limit(100);
        saved = s.directory.saveFile(s.form.constants().DirectoryFilePath).ok();
    }
    QVERIFY(!saved);
    // The old content must survive whole, so a save may not cut the file short before the new
    // content is written.
    QCOMPARE(s.readFile(QStringLiteral("TARNIVEL.DIR")), old);
    QCOMPARE(s.fake.messages().size(), 1);
    const QString message = s.fake.messages().first();
    QVERIFY(message.startsWith(QStringLiteral("Tarnivel Pro97|Unable to save ") +
                               s.form.constants().DirectoryFilePath + u':'));
    // This is the system's own text for the error, so the check depends on messages being in
    // English.
    QVERIFY2(message.contains(QStringLiteral("File too large")), qPrintable(message));
    QVERIFY(message.endsWith(QStringLiteral("|exclamation")));
    QCOMPARE(s.form.SSList1().count(), 51);
    // Saved again once there is room.
    QVERIFY(s.directory.saveFile(s.form.constants().MirrorFilePath));
    // The mirror file gets one line end for each of the 51 entries, which shows that the failed
    // save lost none of them.
    QCOMPARE(s.readFile(QStringLiteral("TARNIVEL.DI$")).count("\r\n"), 51);
}

// Runs with a QCoreApplication only, so nothing in these tests may create a widget.
QTEST_GUILESS_MAIN(TestMainForm)
#include "tst_mainform.moc"
