#include "StartedForm.h"
#include "ui/MainWindow.h"

#include <QAction>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTest>

// The real main window on the offscreen platform, over doubles of the platform.
class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Q_INIT_RESOURCE(resources); }
    void controlsSitWhereTheLayoutPutsThem_data();
    void controlsSitWhereTheLayoutPutsThem();
    void pictureButtonsHaveNamesAndPictures();
    void optionsMenuHoldsItsItems();
    void clickingAnEntryShowsItsNumber();
    void escapeAborts();
    void panelsShowTheFormsTexts();
};

namespace {
struct Window
{
    explicit Window(const QByteArray& directory = {}) : s(directory), window(s.form, s.shell)
    {
        s.form.setView(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    template <typename T> T* find(const char* name)
    {
        return window.findChild<T*>(QString::fromLatin1(name));
    }
    StartedForm s;
    MainWindow window;
};
} // namespace

void TestMainWindow::controlsSitWhereTheLayoutPutsThem_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("twips");
    QTest::newRow("cmdDial") << QStringLiteral("cmdDial") << QRect(0, 0, 504, 456);
    QTest::newRow("cmdPad") << QStringLiteral("cmdPad") << QRect(492, 0, 504, 456);
    QTest::newRow("cmdAbort") << QStringLiteral("cmdAbort") << QRect(978, 0, 504, 456);
    QTest::newRow("cmdConfig") << QStringLiteral("cmdConfig") << QRect(1476, 0, 504, 456);
    QTest::newRow("cmdHelp") << QStringLiteral("cmdHelp") << QRect(1964, 0, 504, 456);
    QTest::newRow("cmdExit") << QStringLiteral("cmdExit") << QRect(2458, 0, 500, 456);
    QTest::newRow("Panel3D1") << QStringLiteral("Panel3D1") << QRect(0, 384, 2964, 3924);
    QTest::newRow("SSList1") << QStringLiteral("SSList1") << QRect(192, 590, 2580, 2736);
    QTest::newRow("Panel3D4, centred") << QStringLiteral("Panel3D4") << QRect(192, 3439, 2580, 384);
    QTest::newRow("Panel3D2") << QStringLiteral("Panel3D2") << QRect(192, 3936, 2580, 240);
    QTest::newRow("Command1, out of sight")
        << QStringLiteral("Command1") << QRect(816, 4848, 996, 420);
}

void TestMainWindow::controlsSitWhereTheLayoutPutsThem()
{
    QFETCH(QString, name);
    QFETCH(QRect, twips);
    Window w;
    QWidget* control = w.window.findChild<QWidget*>(name);
    QVERIFY(control);
    const double perPixel = 1440.0 / w.window.logicalDpiY();
    const QRect expected(qRound(twips.x() / perPixel), qRound(twips.y() / perPixel),
                         qRound(twips.width() / perPixel), qRound(twips.height() / perPixel));
    QVERIFY2(std::abs(control->x() - expected.x()) <= 1 &&
                 std::abs(control->y() - expected.y()) <= 1 &&
                 std::abs(control->width() - expected.width()) <= 1 &&
                 std::abs(control->height() - expected.height()) <= 1,
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(control->x())
                            .arg(control->y())
                            .arg(control->width())
                            .arg(control->height())));
}

void TestMainWindow::pictureButtonsHaveNamesAndPictures()
{
    Window w;
    const QStringList names{"Dial", "Scratch Pad", "Abort", "Options", "Help", "Exit"};
    const char* objects[] = {"cmdDial", "cmdPad", "cmdAbort", "cmdConfig", "cmdHelp", "cmdExit"};
    for (int i = 0; i < 6; ++i) {
        auto* button = w.find<QPushButton>(objects[i]);
        QVERIFY(button);
        QCOMPARE(button->accessibleName(), names[i]);
        QVERIFY(button->text().isEmpty());
        QVERIFY(!button->icon().pixmap(24, 24).isNull());
    }
}

void TestMainWindow::optionsMenuHoldsItsItems()
{
    Window w;
    QStringList items;
    for (QAction* action : w.window.optionsMenu()->actions())
        items << (action->isSeparator() ? QStringLiteral("-")
                                        : action->objectName() + u'=' + action->text());
    QCOMPARE(items, (QStringList{
                        "mnuMinimize=Minimize on &Use", "mnuOntop=Always on &Top",
                        "mnuActiveCap=Hot &Caption", "-", "mnuSettings=&Settings Change...", "-",
                        "mnuDirectory=&Directory Entries...", "-", "mnuManualDial=&Manual Dial...",
                        "-", "mnuHangup=&Hangup Modem...", "-", "mnuAbout=&About..."}));
    w.s.form.setMnuOntop(true);
    QVERIFY(w.window.optionsMenu()->findChild<QAction*>(QStringLiteral("mnuOntop"))->isChecked());
}

void TestMainWindow::clickingAnEntryShowsItsNumber()
{
    Window w(entryLine("Ann", "555-0101") + entryLine("Bob", "555-0202"));
    QListView* list = w.window.list();
    const QRect second = list->visualRect(list->model()->index(1, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(w.s.form.SSList1().selectedIndex(), 1);
    QCOMPARE(w.find<QLabel>("Panel3D4")->text(), QStringLiteral("555-0202"));
    // The program selecting an entry moves the list's highlight too.
    w.s.select(0);
    QCOMPARE(list->selectionModel()->selectedIndexes().first().row(), 0);
    QCOMPARE(w.s.form.status(), QStringLiteral("555-0101"));
    // A right press opens the editor and leaves the selection alone; one on a
    // button does nothing.
    QTest::mouseClick(w.find<QPushButton>("cmdDial"), Qt::RightButton);
    QVERIFY(!w.window.isDirectoryEditorOpen());
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, second.center());
    QCOMPARE(w.s.form.SSList1().selectedIndex(), 0);
    QVERIFY(w.window.isDirectoryEditorOpen());
}

void TestMainWindow::escapeAborts()
{
    Window w;
    w.s.form.DialInProgress = true;
    QTest::keyClick(w.window.list(), Qt::Key_Escape);
    QVERIFY(w.s.form.AbortRequested);
}

void TestMainWindow::panelsShowTheFormsTexts()
{
    Window w;
    QCOMPARE(w.find<QLabel>("Panel3D4")->text(), QStringLiteral("Select directory entry"));
    QCOMPARE(w.find<QLabel>("Panel3D2")->text(), QStringLiteral("Move mouse for tips here"));
    QTest::mouseMove(w.find<QPushButton>("cmdHelp"), QPoint(5, 5));
    QTRY_COMPARE(w.find<QLabel>("Panel3D2")->text(), QStringLiteral("Help for Tarnivel Pro97"));
    QTest::mouseMove(w.window.list()->viewport(), QPoint(5, 5));
    QTRY_COMPARE(w.find<QLabel>("Panel3D2")->text(), QStringLiteral("Double-click entry to dial"));
    w.s.form.setStatus(QStringLiteral("Dialing number"));
    QCOMPARE(w.find<QLabel>("Panel3D4")->text(), QStringLiteral("Dialing number"));
    QCOMPARE(w.window.windowTitle(), QStringLiteral("Tarnivel Pro97"));
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
