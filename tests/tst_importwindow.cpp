#include "dialing/LinkedDialingRules.h"
#include "dialing/ModuleDialingRules.h"
#include "import/ContactFile.h"
#include "import/ImportWindow.h"
#include "PendingEvents.h"
#include "platform/WindowMenu.h"
#include "StartedForm.h"
#include "ui/DirectoryEditor.h"
#include "windows/MainWindow.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <QWindow>

#include "WriteCounter.h"

namespace {

// The settings each Program starts with. Numbers are therefore judged as dialed from the United
// States until a test chooses another region.
const QByteArray HomeUS = "[Tarnivel]\r\nHomeRegion=US\r\n";

// TARNIVEL_CONTACTS_DIR has to be a string literal supplied by the build; the name is joined to it
// without a check that the file exists.
QString fixture(const QString& name)
{
    return QDir(QStringLiteral(TARNIVEL_CONTACTS_DIR)).filePath(name);
}

// For drags that carry the contents themselves, where there is no file name for the program to go
// by.
QByteArray fixtureBytes(const QString& name)
{
    return readBytes(fixture(name));
}

// A drop as the window system delivers it: enter, move, drop at one point.
// True when the widget took the drop.
bool drop(QWidget* target, const QMimeData& mime, QPoint at = {5, 5})
{
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, &mime, Qt::LeftButton,
                          Qt::NoModifier);
    // sendEvent returns after the event has been handled, so the acceptance can be read at once.
    // QApplication remembers the widget that accepted the enter and sends the move and the drop to
    // it, so the three events have to come in this order.
    QApplication::sendEvent(target, &enter);
    // A drag refused on entering gets no drop, just as on a real desktop.
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(at, Qt::CopyAction | Qt::LinkAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent dropped(QPointF(at), Qt::CopyAction | Qt::LinkAction, &mime, Qt::LeftButton,
                       Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
    return dropped.isAccepted();
}

// What a file manager puts on the clipboard of a drag: the URL and the path as text.
void dragFile(QMimeData& mime, const QString& path)
{
    // Both forms are set on purpose of the checks: a text box that treated the drag as text would
    // insert the path, and the editor test would notice.
    mime.setUrls({QUrl::fromLocalFile(path)});
    mime.setText(path);
}

// Counts visible windows only, so one that has been closed but not yet deleted is taken as gone.
// The first match is returned, which is enough while tests open one import window at a time.
ImportWindow* importWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<ImportWindow*>(widget); window && window->isVisible())
            return window;
    }
    return nullptr;
}

struct Program
{
    // The numbers are made dialable by the rules linked in, or as the program
    // does, by those of the module.
    enum class Rules
    {
        Linked,
        Module,
    };

    explicit Program(const QByteArray& directory = {}, Rules rules = Rules::Linked,
                     const QByteArray& settings = HomeUS)
        : s(directory, settings),
          window(s.form, s.shell,
                 rules == Rules::Linked ? static_cast<const DialingRulesEngine&>(linked) : module)
    {
        s.form.setView(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    QWidget* listSurface() { return window.list()->viewport(); }
    // Drops a fixture file on the list as a file manager does; the import
    // window it opens, or nullptr when the drop was refused or none opened.
    ImportWindow* dropFileOnList(const QString& name)
    {
        QMimeData mime;
        dragFile(mime, fixture(name));
        if (!drop(listSurface(), mime))
            return nullptr;
        if (!QTest::qWaitFor([] { return importWindow() != nullptr; }))
            return nullptr;
        return importWindow();
    }
    LinkedDialingRules linked;
    ModuleDialingRules module;
    StartedForm s;
    MainWindow window;
};

// A directory file that leaves room for room more entries.
QByteArray directoryWithRoomFor(int room)
{
    QByteArray directory;
    // With room 2 this writes MaxEntries - 2 lines, from "Entry 0" to "Entry " and MaxEntries - 3.
    // The names differ while the number is the same throughout.
    for (int i = 0; i < DirectoryList::MaxEntries - room; ++i)
        directory +=
            entryLine(QByteArray("Entry " + QByteArray::number(i)).constData(), "555-0100");
    return directory;
}

// Searches the children at any depth, by type and object name together. Null means there is no
// such widget, and some tests rely on that to show that a part was left out.
template <typename T> T* child(QWidget* window, const char* name)
{
    return window->findChild<T*>(QString::fromLatin1(name));
}

} // namespace

class TestImportWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Q_INIT_RESOURCE(resources); }
    void cleanup()
    {
        // A window a failed check left open must not stand in the next test's way.
        while (ImportWindow* window = importWindow())
            delete window;
    }
    void dropsOnTheListOpenTheImportWindow_data();
    void dropsOnTheListOpenTheImportWindow();
    void importAddsTheCheckedEntriesOnce();
    void cancelChangesNothing_data();
    void cancelChangesNothing();
    void dropsOnTheEditor_data();
    void dropsOnTheEditor();
    void guessedColumnsAreShownAndCanBeChanged();
    void theWindowSaysHowManyFit();
    void rulesThatCannotBeLoadedAreToldOnEachRow();
    void aDroppedLinkIsNotFollowed();
    void theWindowFitsALaptopScreen_data();
    void theWindowFitsALaptopScreen();
    void theRulesAreSetInTheWindow();
    void aHandedOverFileTakesNoKeysUntilTurnedTo();
    void theLastImportIsUndone_data();
    void theLastImportIsUndone();
    void manyAreCheckedAtOnce();
    void oneButtonKeepsTheFirstThatFit();
    void aNumberInTheDirectoryIsFoundHoweverWritten_data();
    void aNumberInTheDirectoryIsFoundHoweverWritten();
    void aSettledRegionIsWrittenOnce_data();
    void aSettledRegionIsWrittenOnce();
};

// An empty dataType drags the fixture as a file; otherwise its bytes are dragged under that type.
// Zero rows means that no import window may open. A message is written as title, text and icon
// with bars between them. Being taken and being importable are separate: a broken file is taken
// and then reported.
void TestImportWindow::dropsOnTheListOpenTheImportWindow_data()
{
    QTest::addColumn<QString>("file");     // a fixture dragged as a file
    QTest::addColumn<QString>("dataType"); // or the fixture's bytes as this type
    QTest::addColumn<bool>("taken");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("heading");

    QTest::newRow("a vCard file") << "web-30.vcf"
                                  << "" << true << 7 << ""
                                  << "Entries from web-30.vcf:";
    QTest::newRow("a CSV file") << "outlook.csv"
                                << "" << true << 5 << ""
                                << "Entries from outlook.csv:";
    QTest::newRow("vCard data") << "phone-21.vcf"
                                << "text/x-vcard" << true << 6 << ""
                                << "Entries from the dropped contacts:";
    QTest::newRow("vCard data of the newer type") << "desktop-40.vcf"
                                                  << "text/vcard" << true << 5 << ""
                                                  << "Entries from the dropped contacts:";
    QTest::newRow("CSV data") << "google.csv"
                              << "text/csv" << true << 5 << ""
                              << "Entries from the dropped CSV text:";
    // Refused while still being dragged, so there is no message either.
    QTest::newRow("a text file") << "letter.txt"
                                 << "" << false << 0 << ""
                                 << "";
    // The bytes are those of a good vCard file. The declared type decides, not the contents.
    QTest::newRow("plain text") << "web-30.vcf"
                                << "text/plain" << false << 0 << ""
                                << "";
    QTest::newRow("a broken file")
        << "broken-utf8.vcf"
        << "" << true << 0
        << "Tarnivel Pro97|\"broken-utf8.vcf\" cannot be read: Line 3 is not UTF-8 text, as a "
           "vCard file of version 3.0 must be. Nothing was imported.|exclamation"
        << "";
    QTest::newRow("an empty file")
        << "empty.vcf"
        << "" << true << 0
        << "Tarnivel Pro97|\"empty.vcf\" is empty. Nothing was imported.|exclamation"
        << "";
}

void TestImportWindow::dropsOnTheListOpenTheImportWindow()
{
    QFETCH(QString, file);
    QFETCH(QString, dataType);
    QFETCH(bool, taken);
    QFETCH(int, rows);
    QFETCH(QString, message);
    QFETCH(QString, heading);
    Program p(entryLine("Baker, Ann", "555-0101"));
    const QByteArray before = p.s.readFile("TARNIVEL.DIR");

    QMimeData mime;
    if (dataType.isEmpty())
        dragFile(mime, fixture(file));
    else
        mime.setData(dataType, fixtureBytes(file));
    QCOMPARE(drop(p.listSurface(), mime), taken);

    if (rows > 0) {
        // The opening follows the drop after a moment, hence the polling.
        QTRY_VERIFY(importWindow());
        ImportWindow* window = importWindow();
        QVERIFY(window->isModal());
        QCOMPARE(window->import().rowCount(), rows);
        // The list, the count label and the import behind them have to agree, so the widgets are
        // compared with the import's own figures as well as with the expected ones.
        QCOMPARE(child<QTreeView>(window, "lstImport")->model()->rowCount(), rows);
        QCOMPARE(child<QLabel>(window, "lblCount")->text(), window->import().countText());
        QCOMPARE(child<QLabel>(window, "lblFile")->text(), heading);
        // Closed before the checks below, which thereby also show that closing writes nothing and
        // brings up no message.
        window->close();
    } else {
        handlePendingEvents();
        QVERIFY(!importWindow());
    }
    // The complete record is compared, so an unexpected message fails a row that expects none.
    QCOMPARE(p.s.fake.messages(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(p.s.readFile("TARNIVEL.DIR"), before);
}

void TestImportWindow::importAddsTheCheckedEntriesOnce()
{
    Program p(entryLine("Baker, Ann", "555-0101"));
    ImportWindow* window = p.dropFileOnList(QStringLiteral("web-30.vcf"));
    QVERIFY2(window, "the drop was refused or opened no import window");
    auto* list = child<QTreeView>(window, "lstImport");
    auto* count = child<QLabel>(window, "lblCount");
    QCOMPARE(count->text(), "6 of 7 checked");

    // The first row starts current: Space unchecks it, Down and Space check the fax.
    QCOMPARE(list->currentIndex().row(), 0);
    QTest::keyClick(list, Qt::Key_Space);
    QCOMPARE(count->text(), "5 of 7 checked");
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Space);
    QCOMPARE(count->text(), "6 of 7 checked");

    // While the report is up, the window is gone for good: a screen reader
    // that presses its Import button once more presses nothing.
    QPointer<QPushButton> import = child<QPushButton>(window, "cmdImport");
    bool pressed = false;
    p.s.fake.whileMessageShown = [&import, &pressed](const QString&) {
        if (!import || std::exchange(pressed, true))
            return;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(import);
        if (face && face->actionInterface())
            face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // The press lets the button go a moment later, as the user reads.
        QVERIFY(QTest::qWaitFor([&import] { return !import || !import->isDown(); }));
    };
    QTest::mouseClick(import, Qt::LeftButton);
    QTRY_VERIFY(!importWindow());
    QCOMPARE(p.s.fake.messages(), QStringList{"Tarnivel Pro97|6 entries added|information"});
    const QByteArray written = p.s.readFile("TARNIVEL.DIR");
    QCOMPARE(written.count("\r\n"), 7);
    QVERIFY(!written.contains("1 (212) 555-0142"));
    QVERIFY(written.contains(entryLine("\xC5ngstr\xF6m, Zo\xEB (Fax)", "011 46 8 123 456 78")));
    QCOMPARE(p.s.readFile("TARNIVEL.DI$"), written);
    QCOMPARE(p.window.list()->model()->rowCount(), 7);
}

void TestImportWindow::cancelChangesNothing_data()
{
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("Cancel clicked") << false;
    QTest::newRow("Escape pressed") << true;
}

void TestImportWindow::cancelChangesNothing()
{
    QFETCH(bool, byEscape);
    Program p(entryLine("Baker, Ann", "555-0101"));
    const QByteArray before = p.s.readFile("TARNIVEL.DIR");
    ImportWindow* window = p.dropFileOnList(QStringLiteral("phone-21.vcf"));
    QVERIFY2(window, "the drop was refused or opened no import window");
    // Escape goes to the list and not to a button, so the list has to let it through to the
    // window.
    if (byEscape)
        QTest::keyClick(child<QTreeView>(window, "lstImport"), Qt::Key_Escape);
    else
        QTest::mouseClick(child<QPushButton>(window, "cmdCancel"), Qt::LeftButton);
    QTRY_VERIFY(!importWindow());
    QCOMPARE(p.s.readFile("TARNIVEL.DIR"), before);
    // The fixture's reader returns this text for a file that is not there. Since a save leaves
    // TARNIVEL.DI$ behind, its absence shows that nothing was written, not merely that the same
    // bytes were written again.
    QCOMPARE(p.s.readFile("TARNIVEL.DI$"), QByteArray("<missing>"));
    QCOMPARE(p.s.form.SSList1().count(), 1);
    QVERIFY(p.s.fake.messages().isEmpty());
}

// The same targets are tried with a file and with plain text, because the boxes have to go on
// taking ordinary text while files go to the import from anywhere on the editor.
void TestImportWindow::dropsOnTheEditor_data()
{
    QTest::addColumn<QString>("target"); // a box, or "" for the window's own surface
    QTest::addColumn<bool>("file");      // a contacts file, or plain text
    QTest::addColumn<bool>("imports");

    QTest::newRow("a file on the window") << "" << true << true;
    QTest::newRow("a file on the name box") << "Text1" << true << true;
    QTest::newRow("a file on a number box") << "Text4" << true << true;
    QTest::newRow("text on the name box") << "Text1" << false << false;
    QTest::newRow("text on the window") << "" << false << false;
}

void TestImportWindow::dropsOnTheEditor()
{
    QFETCH(QString, target);
    QFETCH(bool, file);
    QFETCH(bool, imports);
    Program p(entryLine("Baker, Ann", "555-0101"));
    p.s.form.DirectoryEntriesCommand();
    DirectoryEditorWindow* editor = p.window.directoryEditor();
    QVERIFY(editor);
    QVERIFY(QTest::qWaitForWindowExposed(editor));
    // Stays null for the window's own surface, and the later checks use that to tell the two kinds
    // of target apart.
    auto* box = target.isEmpty() ? nullptr : editor->findChild<QLineEdit*>(target);
    QWidget* on = box ? static_cast<QWidget*>(box) : editor;
    const QString boxBefore = box ? box->text() : QString();

    QMimeData mime;
    if (file)
        dragFile(mime, fixture(QStringLiteral("web-30.vcf")));
    else
        mime.setText(QStringLiteral("Smith"));
    // The point is in the target's own coordinates: close to the left edge and halfway down for a
    // box, near the corner for the window.
    const bool taken = drop(on, mime, box ? QPoint(2, box->height() / 2) : QPoint(5, 5));

    if (imports) {
        QVERIFY(taken);
        QTRY_VERIFY(importWindow());
        // The import window belongs to the editor it was dropped on, not to the main window.
        QCOMPARE(importWindow()->parentWidget(), editor);
        QCOMPARE(importWindow()->import().rowCount(), 7);
        // The drag also carried the path as text, and none of it may have ended up in the box.
        if (box)
            QCOMPARE(box->text(), boxBefore);
        importWindow()->close();
    } else {
        handlePendingEvents();
        QVERIFY(!importWindow());
        // Text still drops into a box as text; the window's surface takes none.
        QCOMPARE(taken, box != nullptr);
        // The place where the word lands in the box is left open, so the check asks only that it
        // is there.
        if (box)
            QVERIFY2(box->text().contains(u"Smith"), qPrintable(box->text()));
    }
    QVERIFY(editor->isVisible());
}

void TestImportWindow::guessedColumnsAreShownAndCanBeChanged()
{
    Program p;
    ImportWindow* window = p.dropFileOnList(QStringLiteral("unknown-columns.csv"));
    QVERIFY2(window, "the drop was refused or opened no import window");
    QVERIFY(child<QGroupBox>(window, "fraColumns")->isVisible());
    // The boxes are numbered from 1 in the order of the file's columns.
    auto* name = child<QComboBox>(window, "cboColumn1");
    auto* comment = child<QComboBox>(window, "cboColumn2");
    auto* telephone = child<QComboBox>(window, "cboColumn3");
    QCOMPARE(name->currentText(), "Full name");
    QCOMPARE(comment->currentText(), "Not used");
    QCOMPARE(telephone->currentText(), "Number");
    QCOMPARE(child<QLabel>(window, "lblCount")->text(), "2 of 2 checked");

    // The comment column taken for numbers too: "friend" cannot be dialed.
    comment->setFocus();
    // End chooses the last item of the box, which the next check confirms to be "Number".
    QTest::keyClick(comment, Qt::Key_End);
    QCOMPARE(comment->currentText(), "Number");
    // The change takes effect at once: the list grows from 2 rows to 3. The new row cannot be
    // dialed and so stays unchecked. It comes first, as its column stands before the telephone
    // column.
    QCOMPARE(child<QLabel>(window, "lblCount")->text(), "2 of 3 checked");
    QCOMPARE(window->import().rows()[0].note, "\"friend\" is not a telephone number.");
    // Has to be closed first, or importWindow() could return this window instead of the one the
    // next drop opens.
    window->close();

    // Column names of a known export: nothing to check, nothing shown.
    QMimeData known;
    dragFile(known, fixture(QStringLiteral("outlook.csv")));
    QVERIFY(drop(p.listSurface(), known));
    QTRY_VERIFY(importWindow());
    QVERIFY(!child<QGroupBox>(importWindow(), "fraColumns"));
}

void TestImportWindow::theWindowSaysHowManyFit()
{
    Program p(directoryWithRoomFor(2));
    ImportWindow* window = p.dropFileOnList(QStringLiteral("desktop-40.vcf"));
    QVERIFY2(window, "the drop was refused or opened no import window");
    auto* room = child<QLabel>(window, "lblRoom");
    auto* import = child<QPushButton>(window, "cmdImport");
    // The file gives 5 rows, all checked at the start, against room for 2. Import stays disabled
    // as long as more are checked than fit.
    QCOMPARE(room->text(), "Only 2 more entries fit.");
    QVERIFY(!import->isEnabled());

    auto* list = child<QTreeView>(window, "lstImport");
    // Unchecks the first three rows, and 5 - 3 = 2 fills the room exactly. The notice goes and the
    // button comes alive without the window being opened anew.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(list, Qt::Key_Space);
        QTest::keyClick(list, Qt::Key_Down);
    }
    QCOMPARE(room->text(), QString());
    QVERIFY(import->isEnabled());
    QTest::keyClick(import, Qt::Key_Space);
    QTRY_VERIFY(!importWindow());
    // The directory is now full to its last place, so the limit itself is still allowed.
    QCOMPARE(p.s.form.SSList1().count(), DirectoryList::MaxEntries);
    QCOMPARE(p.s.fake.messages(), QStringList{"Tarnivel Pro97|2 entries added|information"});
}

void TestImportWindow::rulesThatCannotBeLoadedAreToldOnEachRow()
{
    const QTemporaryDir empty;
    // The folder is empty, so loading this path is bound to fail.
    const QString module = empty.filePath(QStringLiteral("tarnivel-dialingrules.so"));
    // Set before Program is built, since the module's rules are one of its members. The guard is
    // also declared before it, so the variable outlives Program and is removed even when a check
    // leaves the test early.
    qputenv("TARNIVEL_DIALINGRULES_MODULE", QFile::encodeName(module));
    const auto restore = qScopeGuard([] { qunsetenv("TARNIVEL_DIALINGRULES_MODULE"); });
    Program p({}, Program::Rules::Module);
    ImportWindow* window = p.dropFileOnList(QStringLiteral("web-30.vcf"));
    QVERIFY2(window, "the drop was refused or opened no import window");
    auto* list = child<QTreeView>(window, "lstImport");
    QCOMPARE(child<QLabel>(window, "lblCount")->text(), "0 of 7 checked");

    // The latter part is the system loader's own wording, with the path in front. The comparison
    // therefore depends on the loader and on its messages being in English.
    const QString why = QStringLiteral("The dialing rules cannot be loaded: ") + module +
                        QStringLiteral(": cannot open shared object file: No such file or "
                                       "directory");
    // The reason stands in column 3 of each row. The contacts are still listed, so the user can
    // see what was in the file.
    for (int row = 0; row < list->model()->rowCount(); ++row)
        QCOMPARE(list->model()->index(row, 3).data().toString(), why);
    // A refused number cannot be checked from the keyboard either.
    QTest::keyClick(list, Qt::Key_Space);
    QCOMPARE(child<QLabel>(window, "lblCount")->text(), "0 of 7 checked");
    window->close();
}

void TestImportWindow::aDroppedLinkIsNotFollowed()
{
    Program p;
    QTemporaryDir folder;
    const QString link = folder.filePath(QStringLiteral("contacts.vcf"));
    // The target is a fixture that other tests import, and the link has the same ending as a
    // contacts file. The drag is accepted, and being a link is all that speaks against it.
    QVERIFY(QFile::link(fixture(QStringLiteral("web-30.vcf")), link));
    QMimeData mime;
    dragFile(mime, link);
    QVERIFY(drop(p.listSurface(), mime));
    QTRY_COMPARE(p.s.fake.messages(),
                 QStringList{"Tarnivel Pro97|\"contacts.vcf\" cannot be read: it is a link; "
                             "Tarnivel reads only the file itself. Nothing was "
                             "imported.|exclamation"});
    QVERIFY(!importWindow());
}

// Here the file column holds the contents, not a name, because two of the three files are put
// together in the test. The rest column is the sentence about columns without a box, and is empty
// where that label is missing.
void TestImportWindow::theWindowFitsALaptopScreen_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("mime");
    QTest::addColumn<int>("askedColumns"); // -1: no grid
    QTest::addColumn<QString>("rest");

    QTest::newRow("Outlook's 92 columns, all known")
        << fixtureBytes("outlook-full.csv") << "text/csv" << -1 << QString();
    // 400 columns whose names tell nothing, each filled: each gets its box,
    // and the boxes scroll instead of stretching the window past the screen.
    QByteArray header = "Who";
    QByteArray row = "Jane Smith";
    // Adds "Field 2" to "Field 400" after "Who", which makes 400 columns. Column 2 gets the one
    // telephone number and the others an x, so that none is passed over as empty.
    for (int c = 2; c <= 400; ++c) {
        header += ",Field " + QByteArray::number(c);
        row += c == 2 ? ",+1 212 555 0142" : ",x";
    }
    QTest::newRow("400 unknown columns") << header + "\r\n" + row + "\r\n"
                                         << "text/csv" << 400 << QString();
    // Known and empty columns are not asked about.
    QTest::newRow("two guesses among known columns")
        << QByteArray("Who,Tel#,Home Phone,Nickname,Birthday\r\n"
                      "Jane Smith,212 555 0142,212 555 0143,Jay,\r\n")
        << "text/csv" << 3 << "The other 2 columns are known by their names, or empty.";
}

void TestImportWindow::theWindowFitsALaptopScreen()
{
    // A 1366x768 screen with a panel: whatever the file, the entries, the
    // count and the buttons are on it.
    QFETCH(QByteArray, file);
    QFETCH(QString, mime);
    QFETCH(int, askedColumns);
    QFETCH(QString, rest);
    Program p;
    QMimeData data;
    data.setData(mime, file);
    QVERIFY(drop(p.listSurface(), data));
    QTRY_VERIFY(importWindow());
    ImportWindow* window = importWindow();
    // Closes the window on every way out of the test, failed checks included. It is declared after
    // Program and so runs before the main window is destroyed.
    const auto closeIt = qScopeGuard([window] { window->close(); });

    auto* grid = child<QGroupBox>(window, "fraColumns");
    // The group must exist exactly when a row expects boxes: -1 stands for no group at all, which
    // is not the same as a group without boxes.
    QCOMPARE(grid != nullptr, askedColumns >= 0);
    if (grid) {
        // For the row with five columns, 3 boxes here and the "other 2 columns" in the label add
        // up to the whole file.
        QCOMPARE(grid->findChildren<QComboBox*>().size(), askedColumns);
        auto* known = child<QLabel>(window, "lblKnownColumns");
        QCOMPARE(known ? known->text() : QString(), rest);
    }
    // 768 less 32 for the panel leaves 736 pixels of height.
    const QSize laptop(1366, 768 - 32);
    // The size hint leaves out the window frame, while frameGeometry below counts it. So the hint
    // is held to 736 - 40 = 696 and the framed window to the full 736.
    QVERIFY2(window->minimumSizeHint().height() <= laptop.height() - 40,
             qPrintable(QString::number(window->minimumSizeHint().height())));
    QVERIFY2(window->frameGeometry().height() <= laptop.height() &&
                 window->frameGeometry().width() <= laptop.width(),
             qPrintable(QStringLiteral("%1x%2")
                            .arg(window->frameGeometry().width())
                            .arg(window->frameGeometry().height())));
    // The column boxes must not take the list's space; the window could fit the screen and still
    // show no entries.
    QVERIFY(child<QTreeView>(window, "lstImport")->height() > 80);
    for (const char* name : {"lblCount", "cmdImport", "cmdCancel", "cmdCheckAll"}) {
        auto* widget = child<QWidget>(window, name);
        // A widget may sit inside other widgets, so its corner is first converted to the window's
        // coordinates. The whole rectangle has to lie inside, which also catches a button that is
        // cut off at the edge.
        const QRect shown(widget->mapTo(window, QPoint(0, 0)), widget->size());
        QVERIFY2(widget->isVisible() && window->rect().contains(shown), name);
    }
}

// The home region and outside line, set in the window by their keys: every
// number is judged again, and both are kept in the settings file. Enter in the
// outside line's box sets it and imports nothing.
void TestImportWindow::theRulesAreSetInTheWindow()
{
    Program p;
    QMimeData mime;
    mime.setData(QStringLiteral("text/vcard"), "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Jane Smith\r\n"
                                               "TEL;TYPE=HOME:030 1234567\r\n"
                                               "TEL;TYPE=CELL:+1 212 555 0142\r\nEND:VCARD\r\n");
    QVERIFY(drop(p.listSurface(), mime));
    QTRY_VERIFY(importWindow());
    ImportWindow* window = importWindow();
    const auto closeIt = qScopeGuard([window] { window->close(); });
    auto* region = child<QComboBox>(window, "cboHomeRegion");
    auto* outside = child<QLineEdit>(window, "txtOutsideLine");
    auto* list = child<QTreeView>(window, "lstImport");
    const auto numbers = [list] {
        QStringList shown;
        for (int row = 0; row < list->model()->rowCount(); ++row)
            shown << list->model()->index(row, ContactImport::NumberColumn).data().toString();
        return shown;
    };
    QCOMPARE(region->currentText(), "United States (US)");
    // A screen reader names the box by its label.
    const auto labels =
        QAccessible::queryAccessibleInterface(region)->relations(QAccessible::Label);
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first().first->text(QAccessible::Name), "Home region:");
    QCOMPARE(numbers(), (QStringList{"030 1234567", "1 (212) 555-0142"}));

    QWindow* keys = window->windowHandle();
    QTest::keyClick(keys, Qt::Key_R, Qt::AltModifier);
    QTRY_VERIFY(region->hasFocus());
    QTest::keyClicks(region, QStringLiteral("Germany"));
    QCOMPARE(region->currentText(), "Germany (DE)");
    // Nothing is judged or written at each letter: only the settled choice.
    QCOMPARE(numbers(), (QStringList{"030 1234567", "1 (212) 555-0142"}));
    QCOMPARE(p.s.readFile("TARNIVEL.INI"), HomeUS);
    // Enter there confirms the choice, and imports nothing.
    QTest::keyClick(keys, Qt::Key_Return);
    QCOMPARE(numbers(), (QStringList{"030 1234567", "00 1 212-555-0142"}));
    QVERIFY(p.s.readFile("TARNIVEL.INI").contains("HomeRegion=DE\r\n"));
    QTest::keyClick(keys, Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(window->isVisible());
    QCOMPARE(region->currentText(), "Germany (DE)");
    QCOMPARE(p.s.form.SSList1().count(), 0);

    QTest::keyClick(keys, Qt::Key_O, Qt::AltModifier);
    QTRY_VERIFY(outside->hasFocus());
    QTest::keyClicks(outside, QStringLiteral("0;,"));
    QCOMPARE(outside->text(), "0,");
    QTest::keyClick(outside, Qt::Key_Return);
    QVERIFY(window->isVisible());
    QCOMPARE(numbers(), (QStringList{"0,030 1234567", "0,00 1 212-555-0142"}));
    QVERIFY(p.s.readFile("TARNIVEL.INI").contains("OutsideLine=0,\r\n"));
    QCOMPARE(p.s.form.SSList1().count(), 0);
    QCOMPARE(p.s.fake.messages(), QStringList());
}

// The last import undone from its report, or later from the window menu by
// its keys: its entries leave the list, and both files are written as the
// editor writes them; an entry deleted since is not looked for.
void TestImportWindow::theLastImportIsUndone_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QList<int>>("answers"); // the report's button, then the menu's box's
    QTest::addColumn<bool>("undone");
    QTest::addColumn<QStringList>("messages");
    const QString added = QStringLiteral("Tarnivel Pro97|6 entries added|information");
    const QString ask = QStringLiteral("Tarnivel Pro97|Remove the 6 entries that the last import "
                                       "added?|none");
    QTest::newRow("Undo Import in the report")
        << "report" << QList<int>{1} << true
        << QStringList{added, "Tarnivel Pro97|6 entries removed|information"};
    QTest::newRow("the window menu later, Remove")
        << "menu" << QList<int>{0, 0} << true
        << QStringList{added, ask, "Tarnivel Pro97|6 entries removed|information"};
    QTest::newRow("the window menu later, Escape")
        << "menu" << QList<int>{0} << false << QStringList{added, ask};
    QTest::newRow("the window menu, one entry deleted since")
        << "deleted" << QList<int>{0, 0} << true
        << QStringList{added, ask,
                       "Tarnivel Pro97|5 entries removed. The other 1 of the last import were "
                       "changed or deleted since, and are left as they are.|information"};
    // Another program added a line to the directory file since: the undo
    // would write the list over it, so it is refused and the line kept.
    QTest::newRow("the file changed by another program since")
        << "outside" << QList<int>{0, 0} << false
        << QStringList{added, ask,
                       "Tarnivel Pro97|%1 was changed by another program since Tarnivel last "
                       "read or wrote it, so the import was not undone: writing the list now "
                       "would lose that change. Remove the entries in the directory editor, or "
                       "start Tarnivel again to read the file anew.|exclamation"};
    // The user's own entry was imported again as a copy, and one of the two
    // deleted since: the one left is the user's, never the import's to take.
    QTest::newRow("a copy of the user's own entry, one of the two deleted since")
        << "duplicate" << QList<int>{0, 0} << true
        << QStringList{"Tarnivel Pro97|7 entries added|information",
                       "Tarnivel Pro97|Remove the 7 entries that the last import added?|none",
                       "Tarnivel Pro97|6 entries removed. The other 1 of the last import were "
                       "changed or deleted since, and are left as they are.|information"};
}

void TestImportWindow::theLastImportIsUndone()
{
    QFETCH(QString, way);
    QFETCH(QList<int>, answers);
    QFETCH(bool, undone);
    QFETCH(QStringList, messages);
    // Where the user's entry is one the file holds too, the import offers a copy.
    Program p(way == QStringLiteral("duplicate") ? entryLine("Corner Bakery", "555-0123")
                                                 : entryLine("Baker, Ann", "555-0101"));
    const QByteArray before = p.s.readFile("TARNIVEL.DIR");
    QMenu* menu = p.window.windowMenu()->menu();
    const auto undoItem = [menu] {
        for (QAction* action : menu->actions()) {
            if (action->text() == QStringLiteral("&Undo Last Import..."))
                return action;
        }
        return static_cast<QAction*>(nullptr);
    };
    // Opens the window menu by its key and chooses by the item's access key;
    // whether the item could be chosen.
    const auto chooseUndo = [&p, menu, &undoItem] {
        bool enabled = false;
        QObject::connect(
            menu, &QMenu::aboutToShow, menu,
            [menu, &enabled, &undoItem] {
                QTimer::singleShot(0, menu, [menu, &enabled, &undoItem] {
                    enabled = undoItem()->isEnabled();
                    QTest::keyClick(menu, enabled ? Qt::Key_U : Qt::Key_Escape);
                });
            },
            Qt::SingleShotConnection);
        p.window.activateWindow();
        [&p] {
            QTRY_VERIFY(p.window.isActiveWindow());
        }();
        QTest::keyClick(p.window.windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
        return enabled;
    };
    QVERIFY(undoItem());
    QVERIFY2(!chooseUndo(), "nothing to undo, and the item could be chosen");

    p.s.fake.choiceAnswers = answers;
    ImportWindow* window = p.dropFileOnList(QStringLiteral("web-30.vcf"));
    QVERIFY2(window, "the drop was refused or opened no import window");
    if (way == QStringLiteral("duplicate")) // Check All: the copy of the bakery's entry too
        QTest::mouseClick(child<QPushButton>(window, "cmdCheckAll"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(window, "cmdImport"), Qt::LeftButton);
    QTRY_VERIFY(!importWindow());
    QVERIFY(p.s.fake.log.contains("buttons|OK|&Undo Import"));
    DirectoryList& list = p.s.form.SSList1();
    const QByteArray outsideLine = "Zed, from another program                         555-0199\r\n";
    if (way == QStringLiteral("deleted")) {
        list.removeAt(list.count() - 1);
    } else if (way == QStringLiteral("duplicate")) {
        // One of the two copies of the bakery's entry, as the editor deletes one.
        int copy = 0;
        while (copy + 1 < list.count() && list.at(copy) != list.at(copy + 1))
            ++copy;
        QVERIFY(list.at(copy).startsWith(QStringLiteral("Corner Bakery")));
        list.removeAt(copy);
        QVERIFY(p.s.directory.saveBothFiles());
    } else if (way == QStringLiteral("outside")) {
        QFile file(p.s.path(QStringLiteral("TARNIVEL.DIR")));
        QVERIFY(file.open(QIODevice::Append));
        QCOMPARE(file.write(outsideLine), outsideLine.size());
        file.close();
        messages.last() = messages.last().arg(p.s.path(QStringLiteral("TARNIVEL.DIR")));
    }
    if (way != QStringLiteral("report")) {
        QCOMPARE(list.count(), way == QStringLiteral("deleted") ? 6 : 7);
        QVERIFY(chooseUndo());
        QTRY_COMPARE(p.s.fake.messages().size(), messages.size());
        // Enter keeps the entries; only Remove, chosen, takes them.
        QVERIFY(p.s.fake.log.contains("buttons|&Remove|Cancel"));
        QVERIFY(p.s.fake.log.contains("default|Cancel"));
    }
    QCOMPARE(p.s.fake.messages(), messages);
    QCOMPARE(list.count(), undone ? 1 : 7);
    QCOMPARE(p.window.list()->model()->rowCount(), list.count());
    QCOMPARE(p.s.readFile("TARNIVEL.DIR") == before, undone);
    if (way == QStringLiteral("outside")) {
        // Neither file was written.
        QVERIFY(p.s.readFile("TARNIVEL.DIR").endsWith(outsideLine));
        QVERIFY(!p.s.readFile("TARNIVEL.DI$").contains(outsideLine));
        return;
    }
    QCOMPARE(p.s.readFile("TARNIVEL.DI$"), p.s.readFile("TARNIVEL.DIR"));
    // Undone, there is nothing more to undo; kept, it can still be undone.
    QCOMPARE(chooseUndo(), !undone);
}

// A file another program handed over: its window takes no key, access keys
// and shortcuts among them, until the user turns to it by a click.
void TestImportWindow::aHandedOverFileTakesNoKeysUntilTurnedTo()
{
    Program p(entryLine("Baker, Ann", "555-0101"));
    const QByteArray before = p.s.readFile("TARNIVEL.DIR");
    Result<ContactSource, ContactFailure> read =
        ContactFile::readFile(fixture(QStringLiteral("web-30.vcf")));
    QVERIFY(read);
    QPointer<ImportWindow> window =
        ImportWindow::openOffered(p.s.form, p.linked, std::move(read).value(), &p.window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto* count = child<QLabel>(window, "lblCount");
    QCOMPARE(count->text(), "6 of 7 checked");
    QWindow* keys = window->windowHandle();
    // Qt makes a modal window the active one when the window it blocks has
    // the keyboard (the user typing in Tarnivel's own main window): keys
    // typed there then reach it all the same.
    QApplication::setActiveWindow(window);
    QTRY_VERIFY(window->isActiveWindow());
    for (const Qt::Key key : {Qt::Key_N, Qt::Key_A, Qt::Key_I, Qt::Key_Space, Qt::Key_Return}) {
        QTest::keyClick(keys, key,
                        key == Qt::Key_Space || key == Qt::Key_Return ? Qt::NoModifier
                                                                      : Qt::AltModifier);
        handlePendingEvents();
        QVERIFY2(window, "a key imported and closed the held window");
        QCOMPARE(count->text(), "6 of 7 checked");
    }
    QVERIFY(!QApplication::activePopupWidget());
    QCOMPARE(p.s.readFile("TARNIVEL.DIR"), before);

    // The user turns to it: its keys are its own again.
    auto* list = child<QTreeView>(window, "lstImport");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualRect(list->model()->index(0, 0)).center());
    QTest::keyClick(keys, Qt::Key_N, Qt::AltModifier);
    QTRY_COMPARE(count->text(), "0 of 7 checked");
    window->close();
}

// Check All, Check None and Check by Kind, by the mouse and by their keys;
// Enter in the list presses nothing.
void TestImportWindow::manyAreCheckedAtOnce()
{
    Program p(entryLine("Baker, Ann", "555-0101"));
    const QByteArray before = p.s.readFile("TARNIVEL.DIR");
    ImportWindow* window = p.dropFileOnList(QStringLiteral("web-30.vcf"));
    QVERIFY2(window, "the drop was refused or opened no import window");
    auto* count = child<QLabel>(window, "lblCount");
    auto* list = child<QTreeView>(window, "lstImport");
    QCOMPARE(count->text(), "6 of 7 checked");

    // Keys go in through the window, as the platform brings them: access
    // keys first, then the widget with the focus.
    QWindow* keys = window->windowHandle();
    QTest::mouseClick(child<QPushButton>(window, "cmdCheckNone"), Qt::LeftButton);
    QCOMPARE(count->text(), "0 of 7 checked");
    QVERIFY(!child<QPushButton>(window, "cmdImport")->isEnabled());
    QTest::keyClick(keys, Qt::Key_A, Qt::AltModifier);
    QTRY_COMPARE(count->text(), "7 of 7 checked");
    QTest::keyClick(keys, Qt::Key_N, Qt::AltModifier);
    QTRY_COMPARE(count->text(), "0 of 7 checked");

    // The menu lists the kinds in the list's order; the first is cell.
    auto* kinds = child<QMenu>(window, "mnuKinds");
    QStringList offered;
    QObject::connect(
        kinds, &QMenu::aboutToShow, kinds,
        [kinds, &offered] {
            QTimer::singleShot(0, kinds, [kinds, &offered] {
                for (const QAction* action : kinds->actions())
                    offered << action->text();
                QTest::keyClick(kinds, Qt::Key_Down);
                QTest::keyClick(kinds, Qt::Key_Return);
            });
        },
        Qt::SingleShotConnection);
    QTest::keyClick(keys, Qt::Key_K, Qt::AltModifier);
    QTRY_COMPARE(count->text(), "2 of 7 checked");
    QCOMPARE(offered, (QStringList{"Cell", "Work", "Other", "Home", "Fax"}));
    QStringList checked;
    for (const ContactImport::Row& row : window->import().rows()) {
        if (row.checked)
            checked << row.name;
    }
    QCOMPARE(checked, (QStringList{"Smith, Jane (Cell)", "\u00C5ngstr\u00F6m, Zo\u00EB (Cell)"}));

    // Enter in the list, with a row just toggled, imports nothing.
    list->setFocus();
    QTest::keyClick(keys, Qt::Key_Space);
    QCOMPARE(count->text(), "1 of 7 checked"); // the first row, a cell, unchecked
    QTest::keyClick(keys, Qt::Key_Return);
    QTest::keyClick(keys, Qt::Key_Enter, Qt::KeypadModifier);
    handlePendingEvents();
    QCOMPARE(importWindow(), window);
    QCOMPARE(p.s.fake.messages(), QStringList());
    QCOMPARE(p.s.readFile("TARNIVEL.DIR"), before);
}

// A directory with room for two more: one press keeps the first two checked.
void TestImportWindow::oneButtonKeepsTheFirstThatFit()
{
    Program p(directoryWithRoomFor(2));
    ImportWindow* window = p.dropFileOnList(QStringLiteral("desktop-40.vcf"));
    QVERIFY2(window, "the drop was refused or opened no import window");
    auto* first = child<QPushButton>(window, "cmdCheckFirst");
    auto* import = child<QPushButton>(window, "cmdImport");
    QVERIFY(first->isVisible());
    // The label names the room left in the directory, and the ampersand makes F its access key.
    QCOMPARE(first->text(), "Check only the &first 2");
    QVERIFY(!import->isEnabled());

    QTest::keyClick(window->windowHandle(), Qt::Key_F, Qt::AltModifier);
    QTRY_COMPARE(child<QLabel>(window, "lblCount")->text(), "2 of 5 checked");
    // What is checked now fits, so the button and the notice about the room both disappear.
    QVERIFY(!first->isVisible());
    QCOMPARE(child<QLabel>(window, "lblRoom")->text(), QString());
    QVERIFY(import->isEnabled());
    // The choice goes by the order of the list. With 2 checked in all, the first two being on
    // leaves the last three off.
    QCOMPARE(window->import().rows().at(0).checked, true);
    QCOMPARE(window->import().rows().at(1).checked, true);
    QCOMPARE(window->import().rows().at(2).checked, false);
}

// A contact's number already in the directory under its name starts
// unchecked however either is written: judged by what the dialing rules make
// of both, or by the digits where they cannot make a number of one of them.
void TestImportWindow::aNumberInTheDirectoryIsFoundHoweverWritten_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QByteArray>("held");     // the directory's number
    QTest::addColumn<QByteArray>("imported"); // the file's
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QString>("note");
    const QString same = QStringLiteral("The same name and number are in the directory.");
    QTest::newRow("dashes against brackets")
        << HomeUS << QByteArray("212-555-0101") << QByteArray("(212) 555-0101") << false << same;
    QTest::newRow("international against dashes")
        << HomeUS << QByteArray("212-555-0101") << QByteArray("+1 212 555 0101") << false << same;
    QTest::newRow("with the trunk 1 against international")
        << HomeUS << QByteArray("1 212 555 0101") << QByteArray("+12125550101") << false << same;
    QTest::newRow("behind an outside line")
        << QByteArray(HomeUS + "OutsideLine=9,\r\n") << QByteArray("212 555 0101")
        << QByteArray("+1 (212) 555-0101") << false << same;
    QTest::newRow("another number")
        << HomeUS << QByteArray("212-555-0101") << QByteArray("(212) 555-0102") << true << "";
    QTest::newRow("another country, the same digits")
        << HomeUS << QByteArray("212-555-0101") << QByteArray("+44 20 7946 0101") << true << "";
    QTest::newRow("local numbers the rules cannot widen, by their digits")
        << HomeUS << QByteArray("555 0101") << QByteArray("555-0101") << false << same;
    QTest::newRow("local numbers the rules cannot widen, other digits")
        << HomeUS << QByteArray("555-0101") << QByteArray("555 0102") << true << "";
    // From Germany the same number is written with its trunk 0.
    QTest::newRow("another home region")
        << QByteArray("[Tarnivel]\r\nHomeRegion=DE\r\n") << QByteArray("030/1234567")
        << QByteArray("+49 30 1234567") << false << same;
}

void TestImportWindow::aNumberInTheDirectoryIsFoundHoweverWritten()
{
    QFETCH(QByteArray, settings);
    QFETCH(QByteArray, held);
    QFETCH(QByteArray, imported);
    QFETCH(bool, checked);
    QFETCH(QString, note);
    Program p(entryLine("Baker, Ann", held.constData()), Program::Rules::Linked, settings);
    QMimeData mime;
    mime.setData(QStringLiteral("text/vcard"),
                 "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Baker;Ann;;;\r\nTEL;TYPE=HOME:" + imported +
                     "\r\nEND:VCARD\r\n");
    QVERIFY(drop(p.listSurface(), mime));
    QTRY_VERIFY(importWindow());
    ImportWindow* window = importWindow();
    const auto closeIt = qScopeGuard([window] { window->close(); });
    auto* list = child<QTreeView>(window, "lstImport");
    QCOMPARE(list->model()->rowCount(), 1);
    const QModelIndex name = list->model()->index(0, ContactImport::NameColumn);
    QCOMPARE(name.data().toString(), "Baker, Ann");
    QCOMPARE(name.data(Qt::CheckStateRole).value<Qt::CheckState>(),
             checked ? Qt::Checked : Qt::Unchecked);
    QCOMPARE(list->model()->index(0, ContactImport::NoteColumn).data().toString(), note);
    QCOMPARE(child<QLabel>(window, "lblCount")->text(),
             checked ? QStringLiteral("1 of 1 checked") : QStringLiteral("0 of 1 checked"));
}

// A region typed by its name, blanks and all, is taken once the user settles
// on it: the numbers are judged again and the settings file written once,
// whichever way it settles. Cancel puts the file back as it was.
void TestImportWindow::aSettledRegionIsWrittenOnce_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("settle"); // how the user settles on it
    QTest::addColumn<QString>("number"); // the cell number as then shown
    QTest::addColumn<QByteArray>("kept");
    QTest::newRow("United Kingdom, Enter") << "United Kingdom"
                                           << "United Kingdom (GB)"
                                           << "enter"
                                           << "00 1 212-555-0142" << QByteArray("HomeRegion=GB");
    QTest::newRow("in small letters, Tab to the next box")
        << "united kingdom"
        << "United Kingdom (GB)"
        << "tab"
        << "00 1 212-555-0142" << QByteArray("HomeRegion=GB");
    QTest::newRow("a pause after typing") << "New Zealand"
                                          << "New Zealand (NZ)"
                                          << "pause"
                                          << "00 1 212-555-0142" << QByteArray("HomeRegion=NZ");
    QTest::newRow("back to the region it had") << "United States"
                                               << "United States (US)"
                                               << "enter"
                                               << "1 (212) 555-0142" << QByteArray();
}

void TestImportWindow::aSettledRegionIsWrittenOnce()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, settle);
    QFETCH(QString, number);
    QFETCH(QByteArray, kept);
    const QByteArray before = HomeUS + "OutsideLine=\r\n; kept as written\r\nPause3=20\r\n";
    Program p({}, Program::Rules::Linked, before);
    QMimeData mime;
    mime.setData(QStringLiteral("text/vcard"), "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Jane Smith\r\n"
                                               "TEL;TYPE=CELL:+1 212 555 0142\r\nEND:VCARD\r\n");
    QVERIFY(drop(p.listSurface(), mime));
    QTRY_VERIFY(importWindow());
    ImportWindow* window = importWindow();
    auto* region = child<QComboBox>(window, "cboHomeRegion");
    auto* list = child<QTreeView>(window, "lstImport");
    const auto cell = [list] {
        return list->model()->index(0, ContactImport::NumberColumn).data().toString();
    };
    WriteCounter writes(p.s.dir.path());
    QVERIFY(writes.ok());
    QWindow* keys = window->windowHandle();
    QTest::keyClick(keys, Qt::Key_R, Qt::AltModifier);
    QTRY_VERIFY(region->hasFocus());
    QTest::keyClicks(region, typed);
    QCOMPARE(region->currentText(), shown);
    QVERIFY(window->isVisible()); // a blank opened no popup over it
    QCOMPARE(writes.names(), QStringList());
    if (settle == u"enter")
        QTest::keyClick(keys, Qt::Key_Return);
    else if (settle == u"tab")
        QTest::keyClick(keys, Qt::Key_Tab);
    QTRY_COMPARE(cell(), number);
    QCOMPARE(writes.names().count(QStringLiteral("TARNIVEL.INI")), kept.isEmpty() ? 0 : 1);
    const QByteArray after = p.s.readFile("TARNIVEL.INI");
    QCOMPARE(after, kept.isEmpty() ? before : QByteArray(before).replace("HomeRegion=US", kept));

    QTest::keyClick(keys, Qt::Key_Escape);
    QTRY_VERIFY(!importWindow());
    QCOMPARE(p.s.readFile("TARNIVEL.INI"), before);
    QCOMPARE(writes.names().count(QStringLiteral("TARNIVEL.INI")), kept.isEmpty() ? 0 : 1);
    QCOMPARE(p.s.fake.messages(), QStringList());
}

// Widgets need a full QApplication, so unlike the socket test this one has to have a window
// system, or a platform plugin in its place.
QTEST_MAIN(TestImportWindow)
#include "tst_importwindow.moc"
