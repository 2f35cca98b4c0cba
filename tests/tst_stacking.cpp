/*
 * Sends menu commands, resizes and the closing of the editor to a started form, and reads the
 * outcome from a fake view that logs its calls in order. Opening the editor while the mark is on
 * lends it the topmost state and sets OntopResetPending, and EditorClosed uses that marker to give
 * the state back. About and Settings put the state aside only while they are shown. To close the
 * editor, a test first clears editorOpen and then calls EditorClosed.
 */
#include "StartedForm.h"

#include <QTest>

// The topmost state of the main window and the directory editor through every
// event that touches it: the check mark, both windows, the marker and the file.
class TestStacking : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void resizeAppliesTheCheckMark_data();
    void resizeAppliesTheCheckMark();
    void alwaysOnTopTogglesAndIsWritten();
    void minimizeOnUseOnlyChangesTheMark();
    void editorBorrowsTheTopmostStateAndGivesItBack();
    void editorWithoutAlwaysOnTopBorrowsNothing();
    void modalDialogsPutTheStateAside_data();
    void modalDialogsPutTheStateAside();
    void alwaysOnTopDuringTheLoanEndsIt();
    void modalDialogDuringTheLoanGivesItBackToTheEditor();
};

namespace {
// Serves as the starting file and also as the exact bytes expected once the state has come back.
const QByteArray OnTop = "[Tarnivel]\r\nAlwaysOnTop=-1\r\n";
}

void TestStacking::resizeAppliesTheCheckMark_data()
{
    QTest::addColumn<bool>("on");
    QTest::newRow("on") << true;
    QTest::newRow("off") << false;
}

void TestStacking::resizeAppliesTheCheckMark()
{
    QFETCH(bool, on);
    StartedForm s({}, on ? OnTop : QByteArray("[Tarnivel]\r\n"));
    s.form.ResizeHandler();
    QCOMPARE(s.view.topmost, on);
    // Switched off, the resize still makes an explicit call; it does not just leave the window as
    // it was.
    QCOMPARE(s.view.log.first(), on ? QStringLiteral("topmost") : QStringLiteral("not topmost"));
    // Also while the editor holds the loan: the mark decides.
    s.form.setOntopResetPending(true);
    // Neither the pending marker nor a minimized window may change what the resize applies.
    s.view.minimized = true;
    s.form.ResizeHandler();
    QCOMPARE(s.view.topmost, on);
}

void TestStacking::alwaysOnTopTogglesAndIsWritten()
{
    StartedForm s({}, OnTop);
    // One command changes the mark, the window and the file together, so all three are checked
    // after each toggle.
    s.form.AlwaysOnTopCommand();
    QVERIFY(!s.form.mnuOntop());
    QVERIFY(!s.view.topmost);
    QCOMPARE(s.readFile(QStringLiteral("TARNIVEL.INI")),
             QByteArray("[Tarnivel]\r\nAlwaysOnTop= 0\r\n"));
    s.form.AlwaysOnTopCommand();
    QVERIFY(s.form.mnuOntop());
    QVERIFY(s.view.topmost);
    QCOMPARE(s.readFile(QStringLiteral("TARNIVEL.INI")), OnTop);
}

void TestStacking::minimizeOnUseOnlyChangesTheMark()
{
    StartedForm s;
    s.form.MinimizeOnUseCommand();
    s.form.MinimizeOnUseCommand();
    QVERIFY(!s.form.mnuMinimize());
    // The window is not touched by this command; the mark is only stored, and two toggles end at
    // off.
    QCOMPARE(s.view.log, QStringList());
    QCOMPARE(s.readFile(QStringLiteral("TARNIVEL.INI")),
             QByteArray("[Tarnivel]\r\nMinimizeOnUse= 0\r\n"));
}

void TestStacking::editorBorrowsTheTopmostStateAndGivesItBack()
{
    StartedForm s({}, OnTop);
    // Set by hand so that the main window has a state to lose in the hand-over.
    s.view.topmost = true;
    s.form.DirectoryEntriesCommand();
    // The main window gives up the state before the editor takes it, and the Tab comes last.
    QCOMPARE(s.view.log, (QStringList{"not topmost", "editor topmost", "editor", "editor tab"}));
    // The mark stays on during the loan, so the marker is what shows that the main window is still
    // owed the state.
    QVERIFY(s.form.mnuOntop());
    QVERIFY(s.form.OntopResetPending());
    QVERIFY(!s.view.topmost && s.view.editorTopmost);
    // Opening it again runs the hand-over again, Tab included.
    s.view.log.clear();
    s.form.DirectoryEntriesCommand();
    QCOMPARE(s.view.log.count(QStringLiteral("editor tab")), 1);
    // The editor closes: the main window is topmost again.
    s.view.editorOpen = false;
    s.view.log.clear();
    s.form.EditorClosed();
    QVERIFY(s.form.mnuOntop());
    QVERIFY(s.view.topmost);
    QVERIFY(!s.form.OntopResetPending());
    QCOMPARE(s.readFile(QStringLiteral("TARNIVEL.INI")), OnTop);
}

void TestStacking::editorWithoutAlwaysOnTopBorrowsNothing()
{
    StartedForm s;
    // A marker left set must be cleared when the editor opens with the mark off. Otherwise
    // EditorClosed could make the main window topmost although the user never asked for it.
    s.form.setOntopResetPending(true);
    s.form.DirectoryEntriesCommand();
    QCOMPARE(s.view.log, QStringList{QStringLiteral("editor")});
    QVERIFY(!s.form.OntopResetPending());
    s.form.EditorClosed();
    QVERIFY(!s.form.mnuOntop());
    // Still a single entry, so closing the editor made no further call to the view.
    QCOMPARE(s.view.log, QStringList{QStringLiteral("editor")});
}

void TestStacking::modalDialogsPutTheStateAside_data()
{
    QTest::addColumn<bool>("settings");
    QTest::addColumn<bool>("on");
    QTest::newRow("About, on") << false << true;
    QTest::newRow("Settings, on") << true << true;
    QTest::newRow("About, off") << false << false;
}

void TestStacking::modalDialogsPutTheStateAside()
{
    QFETCH(bool, settings);
    QFETCH(bool, on);
    StartedForm s({}, on ? OnTop : QByteArray("[Tarnivel]\r\n"));
    s.view.topmost = on;
    s.view.editorOpen = true;
    // Both start as true so that a callback that never runs fails the checks for false below.
    bool markWhileShown = true;
    bool topmostWhileShown = true;
    // The state is put aside only while the dialog is up, so it has to be caught from inside; when
    // the command returns it is already restored.
    auto whileShown = [&] {
        markWhileShown = s.form.mnuOntop();
        topmostWhileShown = s.view.topmost;
    };
    s.view.whileAboutShown = whileShown;
    s.view.whileSettingsShown = whileShown;
    // The mark goes off and on again around the dialog, and neither change may reach the file.
    const QByteArray before = s.readFile(QStringLiteral("TARNIVEL.INI"));
    if (settings)
        s.form.SettingsCommand();
    else
        s.form.AboutCommand();
    QCOMPARE(markWhileShown, false);
    QCOMPARE(topmostWhileShown, false);
    QCOMPARE(s.form.mnuOntop(), on);
    QCOMPARE(s.view.topmost, on);
    // An open editor has to give up the topmost state too. With the mark off there is nothing to
    // put aside, and the dialog's own entry is the whole log.
    if (on)
        QVERIFY(s.view.log.contains(QStringLiteral("editor not topmost")));
    else
        QCOMPARE(s.view.log,
                 QStringList{settings ? QStringLiteral("settings") : QStringLiteral("about")});
    QCOMPARE(s.readFile(QStringLiteral("TARNIVEL.INI")), before);
}

void TestStacking::alwaysOnTopDuringTheLoanEndsIt()
{
    StartedForm s({}, OnTop);
    s.form.DirectoryEntriesCommand();
    s.form.AlwaysOnTopCommand(); // off, by the user's choice
    // The marker has to go together with the mark, or closing the editor would undo the user's
    // choice.
    QVERIFY(!s.form.OntopResetPending());
    s.view.editorOpen = false;
    s.form.EditorClosed();
    QVERIFY(!s.form.mnuOntop());
    QVERIFY(!s.view.topmost);
    QCOMPARE(s.readFile(QStringLiteral("TARNIVEL.INI")),
             QByteArray("[Tarnivel]\r\nAlwaysOnTop= 0\r\n"));
}

void TestStacking::modalDialogDuringTheLoanGivesItBackToTheEditor()
{
    StartedForm s({}, OnTop);
    s.form.DirectoryEntriesCommand();
    // The dialog interrupts the loan without ending it. Afterwards the editor is topmost again,
    // not the main window, and the marker is still set, so closing the editor can give the state
    // back as usual.
    s.form.AboutCommand();
    QVERIFY(s.form.mnuOntop());
    QVERIFY(s.view.editorTopmost);
    QVERIFY(!s.view.topmost);
    QVERIFY(s.form.OntopResetPending());
    s.view.editorOpen = false;
    s.form.EditorClosed();
    QVERIFY(s.view.topmost);
}

QTEST_GUILESS_MAIN(TestStacking)
#include "tst_stacking.moc"
