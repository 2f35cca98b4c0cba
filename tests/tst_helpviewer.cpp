/*
 * Opens a help file through TextHelpViewer and checks what comes up: a message box when the file
 * cannot be shown, or else a browser window beside its owner. What a test puts at the path from
 * help() before it calls showContents() decides which of the two appears, and message() and
 * window() tell them apart by being null or not. HelpPlacement::beside() is first checked on plain
 * rectangles, then through the real window. Closing is waited for in the event loop, as it need
 * not be finished when quit() returns.
 */
#include "platform/HelpPlacement.h"
#include "platform/TextHelpViewer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>

#include <sys/stat.h>
#include <unistd.h>

#include "TestFiles.h"

// The help viewer as the Help button and the first start use it.
class TestHelpViewer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and each data row. Replacing the pointer deletes the previous folder,
    // so a pipe or an unreadable file left by one row is gone before the next.
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    void saysWhenItCannotShowTheFile_data();
    void saysWhenItCannotShowTheFile();
    void showsTheContentsPage();
    void quitClosesItsWindows();
    void helpGoesBesideItsOwner_data();
    void helpGoesBesideItsOwner();
    void comesUpBesideTheOwnerAndStaysWhereTheUserPutsIt();
    void newHereIsInSight_data();
    void newHereIsInSight();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString help() const { return m_dir->filePath(QStringLiteral("TARNIVEL.HLP")); }
};

// The reasons for a missing and an unreadable file are the system's own error texts in English; a
// folder and a pipe share one text of the viewer's.
void TestHelpViewer::saysWhenItCannotShowTheFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "missing"
                             << "No such file or directory";
    QTest::newRow("a folder") << "folder"
                              << "It is not an ordinary file.";
    // Opening a pipe would wait for a writer for ever.
    QTest::newRow("a pipe") << "pipe"
                            << "It is not an ordinary file.";
    QTest::newRow("unreadable") << "unreadable"
                                << "Permission denied";
}

void TestHelpViewer::saysWhenItCannotShowTheFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    // "missing" has no branch: the empty folder is already its case.
    if (kind == u"folder") {
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("TARNIVEL.HLP")));
    } else if (kind == u"pipe") {
        // Mode 0600 lets the user open the pipe, so the refusal must come from its kind and not
        // from its permissions.
        QCOMPARE(::mkfifo(QFile::encodeName(help()).constData(), 0600), 0);
    } else if (kind == u"unreadable") {
        // Permissions do not hold root back, so the file would open and no message would come.
        if (::geteuid() == 0)
            QSKIP("root reads every file");
        QVERIFY(writeBytes(help(), "<html><title>Tarnivel Help</title></html>"));
        // Taking away the right to read comes after the writing. The folder keeps its permissions,
        // so the file can still be deleted with it.
        QVERIFY(QFile::setPermissions(help(), QFile::WriteOwner));
    }

    TextHelpViewer viewer;
    viewer.showContents(help());
    QMessageBox* box = viewer.message();
    QVERIFY(box);
    QVERIFY(box->isVisible());
    // A box that is not modal leaves the main window usable, and showContents() returns while the
    // box is still up, which the lines below rely on.
    QVERIFY(!box->isModal());
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(box->windowTitle(), QStringLiteral("Tarnivel Help"));
    QCOMPARE(box->text(),
             QStringLiteral("Unable to open the help file %1:\n%2").arg(help(), reason));
    QVERIFY(!viewer.window());

    // Asked again, the same message comes to the front: no pile of boxes.
    viewer.showContents(help());
    QCOMPARE(viewer.message(), box);
}

void TestHelpViewer::showsTheContentsPage()
{
    QVERIFY(writeBytes(help(), "<html><head><title>Tarnivel Help</title></head>"
                               "<body><h1><a name=\"contents\"></a>Contents</h1></body></html>"));
    TextHelpViewer viewer;
    viewer.showContents(help());
    QVERIFY(!viewer.message());
    QTextBrowser* browser = viewer.window();
    QVERIFY(browser);
    QVERIFY(browser->isVisible());
    QCOMPARE(browser->windowTitle(), QStringLiteral("Tarnivel Help"));
    QVERIFY(browser->toPlainText().contains(QStringLiteral("Contents")));
}

// One viewer gets both windows: the message from the failed try stays up when the second try
// succeeds. quit() has to close the two of them.
void TestHelpViewer::quitClosesItsWindows()
{
    TextHelpViewer viewer;
    viewer.showContents(help()); // missing: the message
    QVERIFY(writeBytes(help(), "<html><title>Tarnivel Help</title></html>"));
    viewer.showContents(help()); // there now: the help
    QVERIFY(viewer.message() && viewer.message()->isVisible());
    QVERIFY(viewer.window() && viewer.window()->isVisible());
    viewer.quit();
    // A window that is gone and one that is merely hidden both count as closed.
    QTRY_VERIFY(!viewer.message() || !viewer.message()->isVisible());
    QTRY_VERIFY(!viewer.window() || !viewer.window()->isVisible());
}

// Frames: the help beside an always-on-top main window, never under it.
void TestHelpViewer::helpGoesBesideItsOwner_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("owner");
    QTest::addColumn<QRect>("help");
    // Left of the owner are 584 pixels, right of it 1366 - 783 = 583, so the help goes left. A gap
    // of 8 puts it at 584 - 8 - 576 = 0, and centring it on the owner gives 241 + 153 - 260 = 134.
    QTest::newRow("1366x768, main window centred")
        << QRect(0, 0, 1366, 768) << QRect(584, 241, 199, 307) << QRect(0, 134, 576, 520);
    // The left side has 357 pixels against 355; less the gap of 8, that leaves a width of 349.
    QTest::newRow("1366x768 at 150 %: narrowed, as high as the screen")
        << QRect(0, 0, 911, 512) << QRect(357, 102, 199, 307) << QRect(0, 0, 349, 512);
    QTest::newRow("more room on the right")
        << QRect(0, 0, 1366, 768) << QRect(100, 200, 199, 307) << QRect(307, 93, 576, 520);
    // The work area starts at 1366, 30, so a placement that took 0, 0 for the corner would land on
    // the wrong screen.
    QTest::newRow("a panel above the work area, a second screen to the right")
        << QRect(1366, 30, 1366, 738) << QRect(1950, 256, 199, 307) << QRect(1366, 149, 576, 520);
    // Neither 220 pixels on the left nor 221 on the right hold a width of 280. The help is set
    // against the right edge, 640 - 280 = 360, and covers part of the owner, which ends at 418.
    QTest::newRow("too little room either side: the narrowest, kept on screen")
        << QRect(0, 0, 640, 480) << QRect(220, 86, 199, 307) << QRect(360, 0, 280, 480);
}

void TestHelpViewer::helpGoesBesideItsOwner()
{
    QFETCH(QRect, available);
    QFETCH(QRect, owner);
    const QRect placed = HelpPlacement::beside(available, owner, QSize(576, 520));
    QTEST(placed, "help");
    QVERIFY(available.contains(placed));
}

// The real help window opened for a main window: beside it on its screen;
// shown again while it is up, it stays where the user moved it; opened anew,
// it goes beside the main window where that is now.
void TestHelpViewer::comesUpBesideTheOwnerAndStaysWhereTheUserPutsIt()
{
    QVERIFY(QFile::copy(QStringLiteral(TARNIVEL_HELP_FILE), help()));
    QWidget owner;
    owner.resize(197, 286);
    const QRect screen = owner.screen()->availableGeometry();
    // Half of 197 by 286, which centres the owner on its screen.
    owner.move(screen.center() - QPoint(98, 143));
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));

    TextHelpViewer viewer;
    viewer.setOwner(&owner);
    viewer.showContents(help());
    QTextBrowser* browser = viewer.window();
    QVERIFY(browser && browser->isVisible());
    QVERIFY(!browser->frameGeometry().intersects(owner.frameGeometry()));
    QVERIFY(screen.contains(browser->frameGeometry()));

    // A spot that the placement would not choose. The position is read back and not assumed, since
    // a window manager may shift it.
    browser->move(screen.topLeft() + QPoint(5, 5));
    const QPoint moved = browser->pos();
    viewer.showContents(help());
    QCOMPARE(viewer.window(), browser);
    QCOMPARE(browser->pos(), moved);

    viewer.quit();
    // window() has to become null first, or the next showContents() would reuse the old window at
    // its old place.
    QTRY_VERIFY(!viewer.window());
    // In the corner there is room on the right alone, so the side where the help must appear is
    // known.
    owner.move(screen.topLeft() + QPoint(10, 10));
    viewer.showContents(help());
    QVERIFY(viewer.window());
    QVERIFY(!viewer.window()->frameGeometry().intersects(owner.frameGeometry()));
    QVERIFY(viewer.window()->x() > owner.frameGeometry().right());
}

// The first start's words for a newcomer show without scrolling, in the
// sizes that the placement gives the help window.
void TestHelpViewer::newHereIsInSight_data()
{
    // The placement deals in frames, and these are the sizes inside them: 576 by 520 less 16 by 40
    // gives 560 by 480, and 349 by 512 gives 333 by 472.
    QTest::addColumn<QSize>("size");
    QTest::newRow("as wanted") << QSize(560, 480);
    QTest::newRow("1366x768 at 150 %") << QSize(333, 472);
    QTest::newRow("the narrowest") << QSize(HelpPlacement::NarrowestWidth - 16, 400);
}

void TestHelpViewer::newHereIsInSight()
{
    QFETCH(QSize, size);
    QVERIFY(QFile::copy(QStringLiteral(TARNIVEL_HELP_FILE), help()));
    TextHelpViewer viewer;
    viewer.showContents(help());
    QTextBrowser* browser = viewer.window();
    QVERIFY(browser);
    browser->resize(size);
    QVERIFY(QTest::qWaitForWindowExposed(browser));
    // The cursor is null when the words are not in the document; without the check, its block
    // would be meaningless.
    const QTextCursor start = browser->document()->find(QStringLiteral("New here?"));
    QVERIFY(!start.isNull());
    // The whole paragraph, from its first line to its last.
    QTextCursor end(start.block());
    end.movePosition(QTextCursor::EndOfBlock);
    // cursorRect() answers in the viewport's coordinates, so both ends of the paragraph are in
    // sight when the viewport's own rectangle holds them.
    const QRect view = browser->viewport()->rect();
    QVERIFY2(view.contains(browser->cursorRect(start)) && view.contains(browser->cursorRect(end)),
             qPrintable(QStringLiteral("paragraph ends at %1 of %2")
                            .arg(browser->cursorRect(end).bottom())
                            .arg(view.height())));
}

QTEST_MAIN(TestHelpViewer)
#include "tst_helpviewer.moc"
