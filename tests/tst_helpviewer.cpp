/*
 * Checks what a help viewer puts on screen when its file cannot be opened, when it can, and after
 * quit(). Each test gives a fresh viewer one path in a temporary folder, calls showContents(), and
 * looks at message(), the box for a failure, and window(), the browser for the page. The two can
 * be open together.
 */
#include "platform/TextHelpViewer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include <sys/stat.h>
#include <unistd.h>

#include "TestFiles.h"

// The help viewer as the Help button and the first start use it.
class TestHelpViewer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and each data row. Replacing the old QTemporaryDir deletes its folder,
    // so nothing made for one row is left for the next.
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    void saysWhenItCannotShowTheFile_data();
    void saysWhenItCannotShowTheFile();
    void showsTheContentsPage();
    void quitClosesItsWindows();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString help() const { return m_dir->filePath(QStringLiteral("TARNIVEL.HLP")); }
};

void TestHelpViewer::saysWhenItCannotShowTheFile_data()
{
    QTest::addColumn<QString>("kind");
    // The reasons for a missing and an unreadable file are the system's own error texts, so these
    // rows match only where those texts are in English.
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
    // "missing" has no branch: the folder is new and empty, so the path already leads nowhere.
    if (kind == u"folder") {
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("TARNIVEL.HLP")));
    } else if (kind == u"pipe") {
        // Mode 0600 lets the owner read the pipe, so it is refused for its kind and not for its
        // permissions.
        QCOMPARE(::mkfifo(QFile::encodeName(help()).constData(), 0600), 0);
    } else if (kind == u"unreadable") {
        if (::geteuid() == 0)
            QSKIP("root reads every file");
        QVERIFY(writeBytes(help(), "<html><title>Tarnivel Help</title></html>"));
        QVERIFY(QFile::setPermissions(help(), QFile::WriteOwner));
    }

    TextHelpViewer viewer;
    viewer.showContents(help());
    QMessageBox* box = viewer.message();
    QVERIFY(box);
    QVERIFY(box->isVisible());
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

void TestHelpViewer::quitClosesItsWindows()
{
    TextHelpViewer viewer;
    // The failing call comes first so that its box is still open when the page appears, and quit()
    // has two windows to close.
    viewer.showContents(help()); // missing: the message
    QVERIFY(writeBytes(help(), "<html><title>Tarnivel Help</title></html>"));
    viewer.showContents(help()); // there now: the help
    QVERIFY(viewer.message() && viewer.message()->isVisible());
    QVERIFY(viewer.window() && viewer.window()->isVisible());
    viewer.quit();
    // Closing may finish in the event loop and may delete the window, so the check polls and
    // accepts a null pointer or a hidden window.
    QTRY_VERIFY(!viewer.message() || !viewer.message()->isVisible());
    QTRY_VERIFY(!viewer.window() || !viewer.window()->isVisible());
}

QTEST_MAIN(TestHelpViewer)
#include "tst_helpviewer.moc"
