/*
 * Checks the logic of the directory editor without a window, by calling its click methods directly
 * and looking at what comes of them. The form is started over a small directory file, an entry is
 * selected if wanted, and the editor then loads its four text boxes from that state. The checks
 * read back the boxes, the form's selection and status, the beeps, the focus requests and the two
 * files on disk. A save leaves the same lines in both files, while a delete leaves the second file
 * holding the list as it stood before.
 */
#include "StartedForm.h"
#include "ui/DirectoryEditor.h"

#include <QSignalSpy>
#include <QTest>

namespace {

using Control = DirectoryEditor::Control;

// The editor opened over a started program.
struct Editing
{
    // The order of steps matters. The selection is made before Load, which fills Text3 and Text4
    // from it, and -1 leaves nothing selected. The signal is connected before Load as well, so any
    // focus request made from then on is recorded.
    explicit Editing(const QByteArray& directory, int selected = -1) : s(directory)
    {
        s.select(selected);
        // Emptied so that what a test later finds in the log came after this point, not from
        // start-up or the selection above.
        s.view.log.clear();
        QObject::connect(&editor, &DirectoryEditor::focusRequested,
                         [this](Control c) { focus << c; });
        editor.Load();
    }
    QByteArray dir() const { return s.readFile(QStringLiteral("TARNIVEL.DIR")); }
    QByteArray mirror() const { return s.readFile(QStringLiteral("TARNIVEL.DI$")); }

    // Declared before the editor because the editor is constructed on s.form. Members are
    // destroyed in reverse order, so the form also outlives the editor.
    StartedForm s;
    DirectoryEditor editor{s.form};
    // The controls the editor asked to focus, in the order of asking. An empty list means it left
    // the focus where it was.
    QList<Control> focus;
};

QByteArray line(const char* name, const char* number)
{
    return entryLine(name, number);
}

} // namespace

// A slot ending in _data supplies the rows for the slot of the same name without the ending, which
// then runs once per row. Tests that need a started program build their own, so no list, file or
// beep count carries over from one to the next.
class TestDirectoryEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loadFillsThePanes();
    void saveNewWritesBothFilesAndKeepsTheSelection();
    void saveNewRefusesThePlaceholderName_data();
    void saveNewRefusesThePlaceholderName();
    void saveNewKeepsTrailingBlanksOfTheNumber();
    void emptyBoxesOnlyBeep_data();
    void emptyBoxesOnlyBeep();
    void saveEditedReplacesTheEntrySelectedAtThePress();
    void saveEditedWithoutSelectionBeeps();
    void deleteAsksFirstAndCanBeCancelled();
    void deleteTakesTheEntrySelectedAtTheSecondPress();
    void deletingTheOnlyEntryLeavesAnEmptyFile();
    void savesLeaveTheConfirmStateAlone();
    void numberFilter_data();
    void numberFilter();
    void insertableTextHoldsNoControlCharacter_data();
    void insertableTextHoldsNoControlCharacter();
    void closeSelectsTheFirstEntry();
    void closingFromOutsideRunsTheClosePath();
    void fullListRefusesNewEntries();
};

void TestDirectoryEditor::loadFillsThePanes()
{
    // Northside comes first in the file and yet has index 1, because the list holds its entries
    // sorted: Ann is at 0.
    Editing e(line("Northside Community Swim Center", "555-0199") + line("Ann", "555-0101"), 1);
    QCOMPARE(e.editor.Text1, QStringLiteral("Last, First Middle"));
    QCOMPARE(e.editor.Text2, QStringLiteral("1-800-234-5678"));
    QCOMPARE(e.editor.Text3, QStringLiteral("Northside Community Swim Center"));
    QCOMPARE(e.editor.Text4, QStringLiteral("555-0199"));
    QCOMPARE(e.editor.cmdDeleteCaption(), QStringLiteral("&Delete"));
    QCOMPARE(e.editor.cmdCloseCaption(), QStringLiteral("&Close"));

    // Without a selection there is no current entry to edit, so both boxes of that pane stay
    // empty.
    Editing none(line("Ann", "1"));
    QVERIFY(none.editor.Text3.isEmpty() && none.editor.Text4.isEmpty());
}

// A new entry goes in at its sorted place, and the selection follows the entry, not the index. Bob
// is selected at 0, "Adams, Al" sorts before him, and Bob is then found selected at 1.
void TestDirectoryEditor::saveNewWritesBothFilesAndKeepsTheSelection()
{
    Editing e(line("Bob", "555-0202"), 0);
    e.editor.Text1 = QStringLiteral("Adams, Al");
    e.editor.Text2 = QStringLiteral("555-0303");
    e.editor.cmdSave_Click();
    const QByteArray expected = line("Adams, Al", "555-0303") + line("Bob", "555-0202");
    QCOMPARE(e.dir(), expected);
    QCOMPARE(e.mirror(), expected);
    QCOMPARE(e.s.form.SSList1().selectedIndex(), 1); // still Bob
    QCOMPARE(e.s.form.SSList1().at(1).left(3), QStringLiteral("Bob"));
    QVERIFY(e.editor.Text1.isEmpty() && e.editor.Text2.isEmpty());
    // One request, to cmdClose, and no beep: the signs of a save that went through.
    QCOMPARE(e.focus, QList<Control>{Control::cmdClose});
    QCOMPARE(e.s.fake.beeps(), 0);
}

void TestDirectoryEditor::saveNewRefusesThePlaceholderName_data()
{
    // The comparison minds the case of letters and also catches the placeholder with more text
    // after it. The third row differs from the first in its capitals alone and is accepted.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("added");
    QTest::newRow("left unchanged") << QStringLiteral("Last, First Middle") << false;
    QTest::newRow("with Jr after it") << QStringLiteral("Last, First Middle Jr") << false;
    QTest::newRow("small letters") << QStringLiteral("last, first middle") << true;
}

void TestDirectoryEditor::saveNewRefusesThePlaceholderName()
{
    QFETCH(QString, name);
    QFETCH(bool, added);
    Editing e({});
    // Text2 keeps the sample number from Load, so the number box is not empty and the name alone
    // decides the result.
    e.editor.Text1 = name;
    e.editor.cmdSave_Click();
    QCOMPARE(e.s.form.SSList1().count(), added ? 1 : 0);
    QCOMPARE(e.s.fake.beeps(), added ? 0 : 1);
    // The focus goes to cmdClose whether the name was accepted or refused. The beep and the entry
    // count tell the two cases apart.
    QCOMPARE(e.focus, QList<Control>{Control::cmdClose});
    if (!added) {
        // A refused name stays in its box, filled up with blanks to 45 characters: the 18 of
        // "Last, First Middle" get 27 blanks, the 21 of the "Jr" row get 24.
        QCOMPARE(e.editor.Text1, name.size() < 30 ? name + QString(45 - name.size(), u' ') : name);
        QCOMPARE(e.editor.Text2, QStringLiteral("1-800-234-5678"));
        QCOMPARE(e.dir(), QByteArray()); // written by start-up's fixture only
    }
}

void TestDirectoryEditor::saveNewKeepsTrailingBlanksOfTheNumber()
{
    Editing e({});
    e.editor.Text1 = QStringLiteral("Ann");
    e.editor.Text2 = QStringLiteral("  555-0101  ");
    e.editor.cmdSave_Click();
    // The three letters of Ann and 42 blanks make the name field of 45, and 25 more blanks bring
    // the number to offset 70. The two blanks typed before the number are dropped, the two after
    // it reach the file.
    QCOMPARE(e.dir(), QByteArray("Ann") + QByteArray(42 + 25, ' ') + "555-0101  \r\n");
    e.s.select(0);
    // Selecting the entry gives the dial the number without the blanks that the file still holds.
    QCOMPARE(e.s.form.dial().CurrentNumber(), QStringLiteral("555-0101"));
}

void TestDirectoryEditor::emptyBoxesOnlyBeep_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("number");
    // Three blanks count as no name at all, just like an empty box.
    QTest::newRow("blank name") << QStringLiteral("   ") << QStringLiteral("5");
    QTest::newRow("empty number") << QStringLiteral("Ann") << QString();
}

void TestDirectoryEditor::emptyBoxesOnlyBeep()
{
    QFETCH(QString, name);
    QFETCH(QString, number);
    // Ann is selected, so the beep from cmdSaveEdited_Click comes from the box contents and not
    // from a missing selection.
    Editing e(line("Ann", "1"), 0);
    e.editor.Text1 = name;
    e.editor.Text2 = number;
    e.editor.Text3 = name;
    e.editor.Text4 = number;
    e.editor.cmdSave_Click();
    e.editor.cmdSaveEdited_Click();
    QCOMPARE(e.s.fake.beeps(), 2);
    // Unlike the refused placeholder name, an empty box moves no focus and leaves the text of the
    // box as it was, without filling it up.
    QCOMPARE(e.focus, QList<Control>());
    QCOMPARE(e.editor.Text1, name);
    QCOMPARE(e.s.form.SSList1().count(), 1);
}

void TestDirectoryEditor::saveEditedReplacesTheEntrySelectedAtThePress()
{
    Editing e(line("Ann", "555-0101") + line("Bob", "555-0202") + line("Cy", "555-0303"), 0);
    QCOMPARE(e.editor.Text3, QStringLiteral("Ann"));
    // The boxes still show Ann while Bob is now selected. The save looks up the selection at the
    // moment of the press, so Bob's entry is the one replaced and Ann's survives.
    e.s.select(1); // Bob, after the pane was filled from Ann
    QCOMPARE(e.s.form.status(), QStringLiteral("555-0202"));
    e.editor.Text3 = QStringLiteral("  Zed  ");
    e.editor.Text4 = QStringLiteral("  555-0909  ");
    e.editor.cmdSaveEdited_Click();
    // Two leading blanks typed make a name field two shorter than 45.
    const QByteArray expected = line("Ann", "555-0101") + line("Cy", "555-0303") + "Zed" +
                                QByteArray(40 + 25, ' ') + "555-0909\r\n";
    // Zed is sorted to the end, and the number has lost its blanks on both sides, whereas Save New
    // Entry keeps those after the number. The name field is 45 less the 2 leading blanks, which
    // leaves 3 letters and 40 blanks.
    QCOMPARE(e.dir(), expected);
    QCOMPARE(e.mirror(), expected);
    // The edited entry does not become the selected one; after the save nothing is selected.
    QCOMPARE(e.s.form.SSList1().selectedIndex(), -1);
    QCOMPARE(e.s.form.status(), QStringLiteral("555-0202")); // until the user selects again
    QVERIFY(e.editor.Text3.isEmpty() && e.editor.Text4.isEmpty());
    QCOMPARE(e.focus, QList<Control>{Control::cmdClose});
}

// With no entry to replace, the save beeps, leaves the typed text in the boxes and touches neither
// file. The second file is not even created.
void TestDirectoryEditor::saveEditedWithoutSelectionBeeps()
{
    Editing e(line("Ann", "1"));
    e.editor.Text3 = QStringLiteral("Typed");
    e.editor.Text4 = QStringLiteral("2");
    e.editor.cmdSaveEdited_Click();
    QCOMPARE(e.s.fake.beeps(), 1);
    QCOMPARE(e.editor.Text3, QStringLiteral("Typed"));
    QCOMPARE(e.editor.Text4, QStringLiteral("2"));
    QCOMPARE(e.dir(), line("Ann", "1"));
    QVERIFY(!QFileInfo::exists(e.s.path(QStringLiteral("TARNIVEL.DI$"))));
}

// The first press of Delete just turns the confirm state on, which gives both buttons new
// captions. In that state cmdClose takes the request back and the editor stays open, with the
// entry and the files untouched.
void TestDirectoryEditor::deleteAsksFirstAndCanBeCancelled()
{
    Editing e(line("Ann", "1"), 0);
    QSignalSpy closing(&e.editor, &DirectoryEditor::closeRequested);
    e.editor.cmdDelete_Click();
    QVERIFY(e.editor.confirmState());
    QCOMPARE(e.editor.cmdDeleteCaption(), QStringLiteral("Confirm &Delete"));
    QCOMPARE(e.editor.cmdCloseCaption(), QStringLiteral("&Cancel"));
    e.editor.cmdClose_Click();
    QVERIFY(!e.editor.confirmState());
    QCOMPARE(e.editor.cmdDeleteCaption(), QStringLiteral("&Delete"));
    QCOMPARE(closing.count(), 0); // Cancel does not close
    QCOMPARE(e.s.form.SSList1().count(), 1);
    QVERIFY(!QFileInfo::exists(e.s.path(QStringLiteral("TARNIVEL.DI$"))));
    // With nothing selected Delete beeps, in either state.
    e.editor.cmdDelete_Click();
    e.s.select(-1);
    e.editor.cmdDelete_Click();
    QCOMPARE(e.s.fake.beeps(), 1);
    QVERIFY(e.editor.confirmState());
}

// The entry is looked up at the second press. Ann is selected at the first and Bob at the second,
// so Bob goes and Ann stays.
void TestDirectoryEditor::deleteTakesTheEntrySelectedAtTheSecondPress()
{
    Editing e(line("Ann", "555-0101") + line("Bob", "555-0202") + line("Cy", "555-0303"), 0);
    e.editor.cmdDelete_Click();
    e.s.select(1);
    e.editor.cmdDelete_Click();
    QCOMPARE(e.dir(), line("Ann", "555-0101") + line("Cy", "555-0303"));
    // The second file receives the list from before the delete, so all three entries are still in
    // it.
    QCOMPARE(e.mirror(),
             line("Ann", "555-0101") + line("Bob", "555-0202") + line("Cy", "555-0303"));
    QCOMPARE(e.s.form.status(), QStringLiteral("Select entry from directory."));
    // The status line asks for a new selection, but the dial keeps the number of the deleted
    // entry.
    QCOMPARE(e.s.form.dial().CurrentNumber(), QStringLiteral("555-0202"));
    QCOMPARE(e.s.form.SSList1().selectedIndex(), -1);
    QVERIFY(!e.editor.confirmState());
    QCOMPARE(e.focus, QList<Control>{Control::cmdClose});
}

void TestDirectoryEditor::deletingTheOnlyEntryLeavesAnEmptyFile()
{
    Editing e(line("Ann", "1"), 0);
    e.editor.cmdDelete_Click();
    e.editor.cmdDelete_Click();
    // The directory file becomes empty, while the second file still has the one entry that was
    // deleted.
    QCOMPARE(e.dir(), QByteArray());
    QCOMPARE(e.mirror(), line("Ann", "1"));
}

// Neither save turns the confirm state off. Cy makes the count 3 with Ann still selected, Al then
// replaces Ann and clears the selection, and the last press of Delete therefore beeps and leaves 3
// entries.
void TestDirectoryEditor::savesLeaveTheConfirmStateAlone()
{
    Editing e(line("Ann", "1") + line("Bob", "2"), 0);
    e.editor.cmdDelete_Click();
    e.editor.Text1 = QStringLiteral("Cy");
    e.editor.Text2 = QStringLiteral("3");
    e.editor.cmdSave_Click();
    QVERIFY(e.editor.confirmState());
    e.editor.Text3 = QStringLiteral("Al");
    e.editor.Text4 = QStringLiteral("4");
    e.editor.cmdSaveEdited_Click();
    QVERIFY(e.editor.confirmState());
    e.editor.cmdDelete_Click(); // nothing selected after the edit
    QCOMPARE(e.s.fake.beeps(), 1);
    QCOMPARE(e.s.form.SSList1().count(), 3);
}

void TestDirectoryEditor::numberFilter_data()
{
    QTest::addColumn<int>("character");
    QTest::addColumn<bool>("passes");
    for (char c = '0'; c <= '9'; ++c)
        QTest::addRow("digit %c", c) << int(c) << true;
    // Looping over a QByteArray stops at the last character. A loop over the bare literal would
    // also visit its closing NUL.
    for (const char c : QByteArray("- ().*,"))
        QTest::addRow("'%c'", c) << int(c) << true;
    // Backspace, Enter and Ctrl+V arrive as the control codes 8, 13 and 22. The filter must let
    // them through or they would beep like a letter.
    QTest::newRow("Backspace") << 8 << true;
    QTest::newRow("Enter") << 13 << true;
    QTest::newRow("Ctrl+V") << 22 << true;
    QTest::newRow("letter") << int('a') << false;
    QTest::newRow("capital") << int('W') << false;
    QTest::newRow("#") << int('#') << false;
    QTest::newRow("+") << int('+') << false;
    QTest::newRow("/") << int('/') << false;
    QTest::newRow("e acute") << 0xE9 << false;
}

void TestDirectoryEditor::numberFilter()
{
    QFETCH(int, character);
    QFETCH(bool, passes);
    Editing e({});
    // The return value says whether the character may go in. The filter itself beeps on a refusal,
    // so the caller need not.
    QCOMPARE(e.editor.NumberKeyTyped(character), passes);
    QCOMPARE(e.s.fake.beeps(), passes ? 0 : 1);
}

void TestDirectoryEditor::insertableTextHoldsNoControlCharacter_data()
{
    QTest::addColumn<QString>("piece");
    QTest::addColumn<QString>("expected");
    // A run of control characters inside the text becomes one blank, and a run at either end
    // disappears. Real blanks are left alone: "a \n b" has one blank on each side of the line
    // feed, which makes three in the result.
    QTest::newRow("plain") << "Smith, Ann"
                           << "Smith, Ann";
    QTest::newRow("LF inside") << "Smith\nJones"
                               << "Smith Jones";
    QTest::newRow("CR LF inside") << "Smith\r\nJones"
                                  << "Smith Jones";
    QTest::newRow("lone CR inside") << "Smith\rJones"
                                    << "Smith Jones";
    QTest::newRow("line end at the end") << "555-0100\n"
                                         << "555-0100";
    QTest::newRow("line ends at both ends") << "\r\n555-0100\r\n"
                                            << "555-0100";
    QTest::newRow("tab inside") << "Ann\tSmith"
                                << "Ann Smith";
    // The text is put together from pieces because "\x7fb" would be read as a single hex escape,
    // and a NUL inside a plain literal would end the string early.
    QTest::newRow("DEL and NUL run") << QStringLiteral("a\x7f") + QChar(0) + "b"
                                     << "a b";
    QTest::newRow("blanks beside a run stay") << "a \n b"
                                              << "a   b";
    QTest::newRow("blanks at the ends stay") << " a "
                                             << " a ";
    QTest::newRow("only control codes") << "\r\n\t"
                                        << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("e acute and the euro sign stay") << "Caf\u00e9 \u20ac"
                                                    << "Caf\u00e9 \u20ac";
}

void TestDirectoryEditor::insertableTextHoldsNoControlCharacter()
{
    QFETCH(QString, piece);
    QFETCH(QString, expected);
    QCOMPARE(DirectoryEditor::InsertableText(piece), expected);
}

void TestDirectoryEditor::closeSelectsTheFirstEntry()
{
    Editing e(line("Ann", "555-0101") + line("Bob", "555-0202"), 1);
    QSignalSpy closing(&e.editor, &DirectoryEditor::closeRequested);
    // Overwrites the status, so that finding the number there later proves that closing wrote it.
    e.s.form.setStatus(QStringLiteral("something else"));
    e.editor.cmdClose_Click();
    QCOMPARE(closing.count(), 1);
    QCOMPARE(e.s.form.SSList1().selectedIndex(), 0);
    QCOMPARE(e.s.form.status(), QStringLiteral("555-0101"));
    QVERIFY(e.s.view.log.contains(QStringLiteral("repaintList")));
    // The first entry already selected: its number is shown again.
    Editing again(line("Ann", "555-0101"), 0);
    again.s.form.setStatus(QStringLiteral("something else"));
    again.editor.cmdClose_Click();
    QCOMPARE(again.s.form.status(), QStringLiteral("555-0101"));
    // An empty directory: nothing is selected, nothing reported.
    Editing empty({});
    QSignalSpy emptyClosing(&empty.editor, &DirectoryEditor::closeRequested);
    empty.editor.cmdClose_Click();
    QCOMPARE(emptyClosing.count(), 1);
    QCOMPARE(empty.s.fake.log, QStringList());
}

// Closing from outside is not held up by the confirm state. Where cmdClose would just cancel, this
// path clears the state, asks to close once and deletes nothing.
void TestDirectoryEditor::closingFromOutsideRunsTheClosePath()
{
    Editing e(line("Ann", "1"), 0);
    QSignalSpy closing(&e.editor, &DirectoryEditor::closeRequested);
    e.s.form.setOntopResetPending(true);
    e.editor.cmdDelete_Click();
    e.editor.ClosedFromOutside();
    QVERIFY(!e.editor.confirmState());
    QCOMPARE(closing.count(), 1);
    QVERIFY(!e.s.form.OntopResetPending()); // the hand-back ran
    QVERIFY(e.s.form.mnuOntop());
    QCOMPARE(e.s.form.SSList1().count(), 1);
}

void TestDirectoryEditor::fullListRefusesNewEntries()
{
    QByteArray many;
    // Fills the list exactly to its limit, so that one more entry is one too many.
    for (int i = 0; i < DirectoryList::MaxEntries; ++i)
        many += "entry " + QByteArray::number(i) + "\r\n";
    Editing e(many);
    e.editor.Text1 = QStringLiteral("One more");
    e.editor.Text2 = QStringLiteral("5");
    e.editor.cmdSave_Click();
    // A full list is reported by a message, and the directory file keeps its bytes. The name stays
    // in its box and is compared trimmed, since blanks may have been added to it.
    QCOMPARE(e.s.fake.messages().size(), 1);
    QVERIFY(e.s.fake.messages().first().endsWith(QStringLiteral("|exclamation")));
    QCOMPARE(e.dir(), many);
    QCOMPARE(e.editor.Text1.trimmed(), QStringLiteral("One more"));
}

// The guiless main creates no GUI application, which is enough as no widget is made here. The moc
// output is included below because the test class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestDirectoryEditor)
#include "tst_directoryeditor.moc"
