#include "StartedForm.h"
#include "ui/MainWindow.h"

#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

namespace {
struct Window
{
    explicit Window(const QByteArray& directory, int selected = -1)
        : s(directory), window(s.form, s.shell)
    {
        s.form.setView(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        s.select(selected);
        s.form.DirectoryEntriesCommand();
        editor = window.directoryEditor();
        QVERIFY(editor);
        QVERIFY(QTest::qWaitForWindowExposed(editor));
    }
    QLineEdit* box(const char* name)
    {
        return editor->findChild<QLineEdit*>(QString::fromLatin1(name));
    }
    QPushButton* button(const char* name)
    {
        return editor->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    StartedForm s;
    MainWindow window;
    QPointer<DirectoryEditorWindow> editor;
};
} // namespace

class TestDirectoryEditorWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Q_INIT_RESOURCE(resources); }
    void opensWithItsCaptionBoxesAndFocus();
    void tabOrderFollowsThePanes();
    void numberBoxesFilterTypedKeys();
    void enterMovesToTheNumberBox();
    void typingStopsAt35ButTheProgramMayWriteMore();
    void addingThroughTheWindowWritesTheFiles();
    void reopeningKeepsTheBoxes();
    void closeClosesAndSelectsTheFirstEntry();
    void alwaysOnTopMovesTheFocusOnByTab();
};

void TestDirectoryEditorWindow::opensWithItsCaptionBoxesAndFocus()
{
    Window w(entryLine("Ann", "555-0101"), 0);
    QCOMPARE(w.editor->windowTitle(),
             QStringLiteral("Add or Change Tarnivel Pro97 Entries        "));
    QCOMPARE(w.box("Text1")->text(), QStringLiteral("Last, First Middle"));
    QCOMPARE(w.box("Text2")->text(), QStringLiteral("1-800-234-5678"));
    QCOMPARE(w.box("Text3")->text(), QStringLiteral("Ann"));
    QCOMPARE(w.box("Text4")->text(), QStringLiteral("555-0101"));
    QCOMPARE(w.button("cmdDelete")->text(), QStringLiteral("&Delete"));
    QCOMPARE(w.button("cmdClose")->text(), QStringLiteral("&Close"));
    QCOMPARE(w.editor->focusWidget(), w.box("Text1"));
    const double perPixel = 1440.0 / w.editor->logicalDpiY();
    QCOMPARE(w.box("Text1")->parentWidget()->objectName(), QStringLiteral("Frame3D2"));
    QVERIFY(std::abs(w.box("Text1")->x() - 230 / perPixel) <= 1);
    QVERIFY(std::abs(w.box("Text2")->y() - 696 / perPixel) <= 1);
}

void TestDirectoryEditorWindow::tabOrderFollowsThePanes()
{
    Window w({});
    QStringList order;
    QWidget* at = w.box("Text1");
    for (int i = 0; i < 8; ++i) {
        order << at->objectName();
        do
            at = at->nextInFocusChain();
        while (at->focusPolicy() == Qt::NoFocus || at->objectName().isEmpty());
    }
    QCOMPARE(order, (QStringList{"Text1", "Text2", "cmdSave", "Text3", "Text4", "cmdSaveEdited",
                                 "cmdDelete", "cmdClose"}));
}

void TestDirectoryEditorWindow::numberBoxesFilterTypedKeys()
{
    Window w({});
    QLineEdit* number = w.box("Text2");
    number->clear();
    number->setFocus();
    QTest::keyClicks(number, QStringLiteral("9a(5)#-1.2*3, x"));
    QCOMPARE(number->text(), QStringLiteral("9(5)-1.2*3, "));
    QCOMPARE(w.s.fake.beeps(), 3);
    QTest::keyClick(number, Qt::Key_Backspace);
    QCOMPARE(number->text(), QStringLiteral("9(5)-1.2*3,"));
    QCOMPARE(w.editor->editor().Text2, QStringLiteral("9(5)-1.2*3,"));
    // Names take anything.
    QLineEdit* name = w.box("Text1");
    name->clear();
    QTest::keyClicks(name, QStringLiteral("O'Brien #2"));
    QCOMPARE(name->text(), QStringLiteral("O'Brien #2"));
    QCOMPARE(w.s.fake.beeps(), 3);
}

void TestDirectoryEditorWindow::enterMovesToTheNumberBox()
{
    Window w({});
    w.box("Text1")->setFocus();
    QTest::keyClick(w.box("Text1"), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w.box("Text2"));
    w.box("Text3")->setFocus();
    QTest::keyClick(w.box("Text3"), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w.box("Text4"));
    QCOMPARE(w.s.form.SSList1().count(), 0); // Enter presses no button
}

void TestDirectoryEditorWindow::typingStopsAt35ButTheProgramMayWriteMore()
{
    Window w({});
    QLineEdit* name = w.box("Text1");
    name->clear();
    QTest::keyClicks(name, QString(40, u'x'));
    QCOMPARE(name->text().size(), 35);
    name->clear();
    QTest::keyClicks(name, QStringLiteral("Last, First Middle"));
    w.editor->editor().Text2 = QStringLiteral("5");
    QTest::mouseClick(w.button("cmdSave"), Qt::LeftButton);
    QCOMPARE(name->text().size(), 45); // the refused placeholder, filled out
    QCOMPARE(QApplication::focusWidget(), w.button("cmdClose"));
}

void TestDirectoryEditorWindow::addingThroughTheWindowWritesTheFiles()
{
    Window w({});
    w.box("Text1")->clear();
    QTest::keyClicks(w.box("Text1"), QStringLiteral("Corner Bakery"));
    w.box("Text2")->clear();
    QTest::keyClicks(w.box("Text2"), QStringLiteral("555-0123"));
    QTest::mouseClick(w.button("cmdSave"), Qt::LeftButton);
    const QByteArray expected = "Corner Bakery" + QByteArray(57, ' ') + "555-0123\r\n";
    QCOMPARE(w.s.readFile(QStringLiteral("TARNIVEL.DIR")), expected);
    QCOMPARE(w.s.readFile(QStringLiteral("TARNIVEL.DI$")), expected);
    QVERIFY(w.box("Text1")->text().isEmpty());
    QCOMPARE(w.window.list()->model()->rowCount(), 1);
}

void TestDirectoryEditorWindow::reopeningKeepsTheBoxes()
{
    Window w(entryLine("Ann", "1"));
    QTest::keyClicks(w.box("Text3"), QStringLiteral("typed"));
    w.s.form.DirectoryEntriesCommand();
    QCOMPARE(w.window.directoryEditor(), w.editor.data());
    QCOMPARE(w.box("Text3")->text(), QStringLiteral("typed"));
    QCOMPARE(w.box("Text1")->text(), QStringLiteral("Last, First Middle"));
}

void TestDirectoryEditorWindow::closeClosesAndSelectsTheFirstEntry()
{
    Window w(entryLine("Ann", "555-0101") + entryLine("Bob", "555-0202"));
    QTest::mouseClick(w.button("cmdClose"), Qt::LeftButton);
    QTRY_VERIFY(w.editor.isNull());
    QVERIFY(!w.window.isDirectoryEditorOpen());
    QCOMPARE(w.s.form.SSList1().selectedIndex(), 0);
    QCOMPARE(w.s.form.status(), QStringLiteral("555-0101"));
}

void TestDirectoryEditorWindow::alwaysOnTopMovesTheFocusOnByTab()
{
    StartedForm s({}, "[Tarnivel]\r\nAlwaysOnTop=-1\r\n");
    MainWindow window(s.form, s.shell);
    s.form.setView(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    s.form.DirectoryEntriesCommand();
    DirectoryEditorWindow* editor = window.directoryEditor();
    QVERIFY(editor);
    // The focus has moved on before the command returned.
    QCOMPARE(editor->focusWidget()->objectName(), QStringLiteral("Text2"));
    QVERIFY(s.form.OntopResetPending());
}

QTEST_MAIN(TestDirectoryEditorWindow)
#include "tst_directoryeditorwindow.moc"
