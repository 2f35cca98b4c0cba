/*
 * Drives the address books window and its dialogs with key presses and mouse clicks on widgets
 * found by object name, then checks what reached the server double, the settings and the
 * directory. A test sets the server's next answer before the step that asks for it, and waits with
 * the QTRY macros where the window needs the event loop to catch up. The keyboard tests send keys
 * to whichever widget has the focus, so they depend on an active window. The review's default
 * button is tested on a dialog built directly from a hand-made plan.
 */
#include "BookRig.h"
#include "books/AddBookDialog.h"
#include "books/AddressBooksWindow.h"
#include "books/SyncReviewDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <memory>

namespace {

const QString Book = QStringLiteral("https://dav.example.org/ann/friends/");

// Builds a directory line as the tests expect it: "Ada Lovelace" is filled out from 12 characters
// to 45, then come 25 blanks, so the number starts at position 70, counted from 0.
QString lineOf(const QString& name, const QString& number)
{
    return QString(name).leftJustified(45) + QString(25, u' ') + number;
}

// A complete answer from the server with one changed card in it. The token is what the next sync
// is expected to send back.
BookChanges oneCard(const QString& name, const QString& number, const QByteArray& token = "t1")
{
    BookChanges changes;
    changes.complete = true;
    changes.syncToken = token;
    // vCard lines end in CRLF, so the card is spelled out with them. Name and number go in
    // unescaped: callers must not pass characters that vCard gives a meaning, such as a comma.
    changes.changed = {{QStringLiteral("/ann/friends/a.vcf"), "\"1\"",
                        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + name.toUtf8() +
                            "\r\nTEL:" + number.toUtf8() + "\r\nEND:VCARD\r\n"}};
    return changes;
}

struct Rig : BookRig
{
    // The home region matters to the expected lines: the cards carry "212 555 0101" without a
    // country code, and the directory is to show "1 (212) 555-0101".
    explicit Rig(const QByteArray& ini = "[Tarnivel]\r\nHomeRegion=US\r\n") : BookRig(ini)
    {
        window = std::make_unique<AddressBooksWindow>(*runner, server, fake.platform().dialogs,
                                                      QStringLiteral("Tarnivel Pro97"), nullptr);
        window->show();
        // QApplication::focusWidget() is null while no window of the program is active, and type()
        // and key() rely on it.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    // Finds a visible widget by object name in any window of the program. findChild() looks at
    // descendants only, so a dialog itself is found through its parent window. Do not keep the
    // pointer past the dialog's closing.
    template <typename T> T* find(const char* name) const
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* found = top->findChild<T*>(QString::fromLatin1(name));
                found && found->isVisible())
                return found;
        }
        // Null for a widget that is absent or hidden, which lets QTRY_VERIFY poll for one to
        // appear or go away.
        return nullptr;
    }

    // The window that has the keyboard gets the keys, as a person's would.
    static void type(const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); }
    // The focus is looked up anew at each call, so after a Tab the next key goes to the widget
    // that Tab reached.
    static void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }

    // A member of the derived struct, so it is destroyed before the runner, server and other
    // BookRig members it was given.
    std::unique_ptr<AddressBooksWindow> window;
};

} // namespace

class tst_AddressBooksWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void aBookIsAddedByKeyboardAlone();
    void aBookIsAddedByMouse();
    void whatIsMissingOrFailedIsToldAsWritten_data();
    void whatIsMissingOrFailedIsToldAsWritten();
    void theReviewsDefaultKeepsTheDirectoryWhereEntriesWouldGo_data();
    void theReviewsDefaultKeepsTheDirectoryWhereEntriesWouldGo();
    void aPasswordIsAskedForWithoutShowingIt();
    void removeAsksFirstAndKeepsByDefault();
};

// Qt Test calls this after each test and each data row, failed ones included. A dialog left open
// could be found by name, or hold the focus, in the next test.
void tst_AddressBooksWindow::cleanup()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (qobject_cast<QDialog*>(top) && top->isVisible())
            top->close();
    }
}

// Walks the whole path without the mouse: open, fill in, find, choose, add, review, apply. The
// checks on focus are part of the test, since a key sent to the wrong widget would break the path
// for a keyboard user.
void tst_AddressBooksWindow::aBookIsAddedByKeyboardAlone()
{
    Rig rig;
    // Two books, so that unchecking one can be told from adding everything found.
    rig.server.nextDiscovery = QList<AddressBookInfo>{
        {QUrl(Book), QStringLiteral("Friends"), {}},
        {QUrl(QStringLiteral("https://dav.example.org/ann/work/")), QStringLiteral("Work"), {}}};
    rig.server.nextSync = oneCard(QStringLiteral("Ada Lovelace"), QStringLiteral("212 555 0101"));

    // Alt+D is sent to the window itself, as the add button's shortcut; later keys go to the
    // focus.
    QTest::keyClick(rig.window.get(), Qt::Key_D, Qt::AltModifier);
    QTRY_VERIFY(rig.find<QLineEdit>("txtServer") && rig.find<QLineEdit>("txtServer")->hasFocus());
    Rig::type(QStringLiteral("ann@example.org"));
    Rig::key(Qt::Key_Tab);
    Rig::type(QStringLiteral("ann"));
    Rig::key(Qt::Key_Tab);
    QVERIFY(rig.find<QLineEdit>("txtPassword")->hasFocus());
    QCOMPARE(rig.find<QLineEdit>("txtPassword")->echoMode(), QLineEdit::Password);
    Rig::type(QStringLiteral("app pw"));
    Rig::key(Qt::Key_Return);
    // Only the discovery has been asked for so far; no sync runs before a book is added.
    QCOMPARE(rig.server.asked.size(), 1);
    QCOMPARE(rig.server.asked[0].server, QStringLiteral("ann@example.org"));
    QCOMPARE(rig.server.asked[0].password, QStringLiteral("app pw"));

    // The books come up checked, and the list takes the keyboard: Down and
    // Space uncheck the second, Enter adds the first.
    auto* books = rig.find<QListWidget>("lstBooks");
    // The pointer is fetched once, so the list must already be showing when Enter returns; the
    // wait is for its rows and the focus.
    QTRY_VERIFY(books && books->count() == 2 && books->hasFocus());
    // Down moves from the first row to the second, which is why item 1 is the one unchecked.
    Rig::key(Qt::Key_Down);
    Rig::key(Qt::Key_Space);
    QCOMPARE(books->item(1)->checkState(), Qt::Unchecked);
    Rig::key(Qt::Key_Return);
    // The dialog has to be gone before the settings are read, as the added book is saved by then.
    QTRY_VERIFY(!rig.find<QLineEdit>("txtServer"));
    QCOMPARE(rig.settings->values().Books.size(), 1);
    QCOMPARE(rig.settings->values().Books.first().url, Book);

    // The first sync's changes come up for a look; Enter applies them.
    QTRY_VERIFY(rig.find<QTreeWidget>("lstChanges"));
    QVERIFY(rig.find<QTreeWidget>("lstChanges")->hasFocus());
    Rig::key(Qt::Key_Return);
    // The spaced number from the card arrives in the directory in the home region's form.
    QTRY_COMPARE(
        rig.directory->list().lines(),
        QStringList{lineOf(QStringLiteral("Ada Lovelace"), QStringLiteral("1 (212) 555-0101"))});
    auto* list = rig.find<QTreeWidget>("lstAddressBooks");
    // Column 2 tells the outcome of the last sync; only its beginning is compared.
    QTRY_VERIFY(list->topLevelItemCount() == 1 &&
                list->topLevelItem(0)->text(2).startsWith(QStringLiteral("1 added")));
}

void tst_AddressBooksWindow::aBookIsAddedByMouse()
{
    Rig rig;
    rig.server.nextDiscovery = QList<AddressBookInfo>{{QUrl(Book), QStringLiteral("Friends"), {}}};
    rig.server.nextSync = oneCard(QStringLiteral("Ada Lovelace"), QStringLiteral("212 555 0101"));
    QTest::mouseClick(rig.find<QPushButton>("cmdAddBook"), Qt::LeftButton);
    QTRY_VERIFY(rig.find<QLineEdit>("txtServer"));
    // Any text will do here, since the server double answers from nextDiscovery whatever is typed.
    // The click comes first, as a person's would.
    for (const char* box : {"txtServer", "txtUser", "txtPassword"}) {
        QTest::mouseClick(rig.find<QLineEdit>(box), Qt::LeftButton);
        QTest::keyClicks(rig.find<QLineEdit>(box), QStringLiteral("x"));
    }
    QTest::mouseClick(rig.find<QPushButton>("cmdFind"), Qt::LeftButton);
    // The add button stays disabled until the discovery has brought books, so its state shows when
    // the answer is in.
    QTRY_VERIFY(rig.find<QPushButton>("cmdAdd")->isEnabled());
    QTest::mouseClick(rig.find<QPushButton>("cmdAdd"), Qt::LeftButton);
    QTRY_VERIFY(rig.find<QPushButton>("cmdApply"));
    QTest::mouseClick(rig.find<QPushButton>("cmdApply"), Qt::LeftButton);
    QTRY_COMPARE(rig.directory->list().lines().size(), 1);

    // Sync Now by mouse: the next sync asks with the token the first gave.
    rig.server.nextSync = BookChanges{};
    QTest::mouseClick(rig.find<QPushButton>("cmdSyncNow"), Qt::LeftButton);
    // Three requests in all: the discovery, the first sync and this one. The token "t1" came with
    // the first sync's answer, through oneCard().
    QTRY_COMPARE(rig.server.asked.size(), 3);
    QCOMPARE(rig.server.asked.last().syncToken, QByteArray("t1"));
}

// Two rows leave a field empty, with no failure from the server; the third has the server refuse
// with text that looks like HTML.
void tst_AddressBooksWindow::whatIsMissingOrFailedIsToldAsWritten_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("note");
    QTest::newRow("no server") << QString() << QStringLiteral("pw") << QString()
                               << QStringLiteral("Type the server's address");
    QTest::newRow("no password") << QStringLiteral("dav.example.org") << QString() << QString()
                                 << QStringLiteral("Type your password");
    QTest::newRow("the server's words, as markup")
        << QStringLiteral("dav.example.org") << QStringLiteral("pw")
        << QStringLiteral("<b>Locked</b> <img src=x>")
        << QStringLiteral("<b>Locked</b> <img src=x>");
}

void tst_AddressBooksWindow::whatIsMissingOrFailedIsToldAsWritten()
{
    QFETCH(QString, server);
    QFETCH(QString, password);
    QFETCH(QString, failure);
    QFETCH(QString, note);
    Rig rig;
    // Armed only for the row with a failure. The other rows must be stopped before the server is
    // asked.
    if (!failure.isEmpty())
        rig.server.nextDiscovery =
            DavResult<QList<AddressBookInfo>>(DavFailure{DavFailure::Kind::Unauthorized, failure});
    rig.window->openAdd();
    QTRY_VERIFY(rig.find<QLineEdit>("txtServer"));
    // An empty string sends no keys, which leaves the field as empty as the row wants it.
    QTest::keyClicks(rig.find<QLineEdit>("txtServer"), server);
    QTest::keyClicks(rig.find<QLineEdit>("txtUser"), QStringLiteral("ann"));
    QTest::keyClicks(rig.find<QLineEdit>("txtPassword"), password);
    QTest::keyClick(rig.find<QLineEdit>("txtPassword"), Qt::Key_Return);
    auto* label = rig.find<QLabel>("lblFindNote");
    // The note may go on after the expected words, so only its start is compared.
    QTRY_VERIFY2(label->text().startsWith(note), qPrintable(label->text()));
    // In rich or automatic format the label would interpret the server's tags, and the user would
    // not see the words as sent.
    QCOMPARE(label->textFormat(), Qt::PlainText);
    // A screen reader is told the same words as are shown.
    QCOMPARE(label->accessibleName(), label->text());
    QVERIFY(!rig.find<QPushButton>("cmdAdd")->isEnabled());
    // A missing field costs no request; the refused discovery costs exactly one.
    QCOMPARE(rig.server.asked.size(), failure.isEmpty() ? 0 : 1);
}

void tst_AddressBooksWindow::theReviewsDefaultKeepsTheDirectoryWhereEntriesWouldGo_data()
{
    QTest::addColumn<bool>("takesOut");
    QTest::addColumn<bool>("applied");
    QTest::newRow("only additions: Enter applies") << false << true;
    QTest::newRow("entries taken out: Enter keeps the directory") << true << false;
}

// Enter is pressed on the list, not on a button, so the dialog's default decides. With additions
// only it accepts; once a line would be removed it rejects, and a hasty Enter takes nothing out.
void tst_AddressBooksWindow::theReviewsDefaultKeepsTheDirectoryWhereEntriesWouldGo()
{
    QFETCH(bool, takesOut);
    QFETCH(bool, applied);
    SyncPlan plan;
    plan.added = {lineOf(QStringLiteral("Ada Lovelace"), QStringLiteral("212-555-0101"))};
    if (takesOut)
        plan.removed = {lineOf(QStringLiteral("Bob Ray"), QStringLiteral("212-555-0199"))};
    // Present in both rows, so a refused card is shown not to change the default by itself.
    plan.refused = {{QStringLiteral("<i>Fax</i>"), QStringLiteral("555"), QStringLiteral("a fax")}};
    SyncReviewDialog review(QStringLiteral("Friends"), plan, nullptr);
    review.show();
    QVERIFY(QTest::qWaitForWindowExposed(&review));
    QTRY_VERIFY(review.changeList()->hasFocus());
    // Markup from a card is shown as its characters.
    const QList<QTreeWidgetItem*> fax = review.changeList()->findItems(
        QStringLiteral("<i>Fax</i>"), Qt::MatchExactly | Qt::MatchRecursive);
    // The search is recursive, so the entry is found under a heading too. An exact match proves
    // that the tags survive in the item's text.
    QCOMPARE(fax.size(), 1);
    QTest::keyClick(review.changeList(), Qt::Key_Return);
    QCOMPARE(review.result(), applied ? QDialog::Accepted : QDialog::Rejected);
    QVERIFY(!review.isVisible());
}

void tst_AddressBooksWindow::aPasswordIsAskedForWithoutShowingIt()
{
    // The book comes from the settings with a user and a name but no password, so the first sync
    // has to ask for one.
    Rig rig(QByteArray("[Tarnivel]\r\nHomeRegion=US\r\n[AddressBooks]\r\nBook1=") + Book.toUtf8() +
            "\r\nBook1User=ann\r\nBook1Name=Friends\r\n");
    QTest::keyClick(rig.window.get(), Qt::Key_S, Qt::AltModifier); // Sync Now
    QInputDialog* ask = nullptr;
    // The assignment inside the macro is deliberate: it is repeated with each poll and keeps the
    // dialog once found.
    QTRY_VERIFY((ask = rig.find<QInputDialog>("dlgBookPassword")));
    QCOMPARE(ask->textEchoMode(), QLineEdit::Password);
    QVERIFY(ask->labelText().contains(QStringLiteral("Friends")));
    rig.server.nextSync = BookChanges{};
    // Being visible is not enough. Until the focus is inside the dialog, the typed password would
    // go to the window behind it.
    QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->window() == ask);
    Rig::type(QStringLiteral("typed pw"));
    Rig::key(Qt::Key_Return);
    QTRY_COMPARE(rig.server.asked.size(), 1);
    QCOMPARE(rig.server.asked[0].password, QStringLiteral("typed pw"));
}

// Tries both ways to remove, the Delete key and the button, and both answers. The first is
// cancelled and must leave the book; the second must take it out of the settings and the list.
void tst_AddressBooksWindow::removeAsksFirstAndKeepsByDefault()
{
    Rig rig(QByteArray("[Tarnivel]\r\nHomeRegion=US\r\n[AddressBooks]\r\nBook1=") + Book.toUtf8() +
            "\r\nBook1User=ann\r\nBook1Name=Friends\r\n");
    auto* list = rig.find<QTreeWidget>("lstAddressBooks");
    QTRY_COMPARE(list->topLevelItemCount(), 1);
    // Item views receive mouse events on their viewport, and visualItemRect() is in the viewport's
    // coordinates. The click selects the book to remove.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->topLevelItem(0)).center());
    // Answers are positions among the offered buttons and have to be set before the question comes
    // up.
    rig.fake.choiceAnswers = {1}; // Cancel
    // Delete on the list asks as Remove... does.
    QTest::keyClick(list, Qt::Key_Delete);
    QVERIFY2(
        rig.fake.log.join(u'\n').contains(QStringLiteral("Remove the address book \"Friends\"")),
        qPrintable(rig.fake.log.join(u'\n')));
    // The dialog double logs the default button, which must be the one that keeps the book.
    QVERIFY(rig.fake.log.contains(QStringLiteral("default|Cancel")));
    QCOMPARE(rig.settings->values().Books.size(), 1);
    rig.fake.choiceAnswers = {0}; // Remove
    QTest::mouseClick(rig.find<QPushButton>("cmdRemoveBook"), Qt::LeftButton);
    QCOMPARE(rig.settings->values().Books.size(), 0);
    QTRY_COMPARE(list->topLevelItemCount(), 0);
}

// Real widgets need a QApplication, which this main function creates.
QTEST_MAIN(tst_AddressBooksWindow)
#include "tst_addressbookswindow.moc"
