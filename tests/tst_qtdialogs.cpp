#include "AccessibilityProbe.h"
#include "platform/QtDialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>

// The program's message and input boxes as Qt shows them, read the way a
// screen reader reads them while they are up, and answered from the keyboard.
class TestQtDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void messageBoxSpeaksItsTitleAndText_data();
    void messageBoxSpeaksItsTitleAndText();
    void inputBoxNamesItsBoxByThePrompt();
    void choiceAnswersByItsKeys_data();
    void choiceAnswersByItsKeys();
    void messageBeforeTheWindowShowsIsCentredOnTheScreen();
    void offeredBoxTakesNoKeysUntilTurnedTo();
    void messageTextIsSelectedAndCopied_data();
    void messageTextIsSelectedAndCopied();
};

namespace {
// Runs whileUp once a modal box is on screen; the box runs its own event loop.
void whenModalShows(const std::function<void(QWidget*)>& whileUp)
{
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, whileUp] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box || !box->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        whileUp(box);
    });
    poll->start();
}
// A style that leaves a message box's text to be read only, as some styles
// do (Fusion lets it be selected).
class UnselectableMessages final : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override
    {
        if (hint == SH_MessageBox_TextInteractionFlags)
            return Qt::LinksAccessibleByMouse;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};
} // namespace

void TestQtDialogs::messageBoxSpeaksItsTitleAndText_data()
{
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown"); // the text as the box shows it
    QTest::newRow("no icon") << int(MessageIcon::None) << QStringLiteral("Tarnivel Pro97")
                             << QStringLiteral("Unable to locate NOTEPAD.EXE in system path.")
                             << QStringLiteral("Unable to locate NOTEPAD.EXE in system path.");
    QTest::newRow("information, two lines")
        << int(MessageIcon::Information) << QStringLiteral("Tarnivel Pro")
        << QStringLiteral("No arguments.\r\nUse the settings menu.")
        << QStringLiteral("No arguments.\nUse the settings menu.");
    QTest::newRow("exclamation") << int(MessageIcon::Exclamation)
                                 << QStringLiteral("Tarnivel Pro97")
                                 << QStringLiteral("Comm port  1  not currently available.")
                                 << QStringLiteral("Comm port  1  not currently available.");
    QTest::newRow("a file name that looks like markup")
        << int(MessageIcon::Exclamation) << QStringLiteral("Tarnivel Pro97")
        << QStringLiteral("Unable to read /home/a/<b>x</b><img src=y>.DIR")
        << QStringLiteral("Unable to read /home/a/<b>x</b><img src=y>.DIR");
    QTest::newRow("critical") << int(MessageIcon::Critical) << QStringLiteral("Tarnivel Pro97")
                              << QStringLiteral("Directory file missing.")
                              << QStringLiteral("Directory file missing.");
}

void TestQtDialogs::messageBoxSpeaksItsTitleAndText()
{
    QFETCH(int, icon);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QtDialogs dialogs;
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QString value;
    QStringList labels;
    whenModalShows([&](QWidget* box) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(box);
        role = face->role();
        name = face->text(QAccessible::Name);
        value = face->text(QAccessible::Value);
        for (int i = 0; i < face->childCount(); ++i) {
            // An empty label (the place of the icon) is passed over.
            const QString label = face->child(i)->text(QAccessible::Name);
            if (face->child(i)->role() == QAccessible::StaticText && !label.isEmpty())
                labels << label;
        }
        QTest::keyClick(box, Qt::Key_Return); // OK
    });
    dialogs.message(title, text, MessageIcon(icon));

    QCOMPARE(role, QAccessible::AlertMessage);
    QCOMPARE(name, title);
    QCOMPARE(value, shown);
    QCOMPARE(labels, QStringList{shown});
    QVERIFY(!QApplication::activeModalWidget());
}

// Manual Dial's box: the text box is named by the prompt above it, and its
// value is the number offered, selected, so that typing replaces it.
void TestQtDialogs::inputBoxNamesItsBoxByThePrompt()
{
    QtDialogs dialogs;
    QString title;
    QString name;
    QString value;
    whenModalShows([&](QWidget* box) {
        title = AccessibilityProbe::text(box, QAccessible::Name);
        auto* edit = box->findChild<QLineEdit*>();
        name = AccessibilityProbe::text(edit, QAccessible::Name);
        value = AccessibilityProbe::text(edit, QAccessible::Value);
        QTest::keyClicks(edit, QStringLiteral("9"));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    const QString typed = dialogs.inputText(
        QStringLiteral("1.  Enter telephone number.\r\n2.  Click OK button to dial."),
        QStringLiteral("Dial Number Manually    "), QStringLiteral("555-0101"));
    QCOMPARE(title, QStringLiteral("Dial Number Manually    "));
    QCOMPARE(name, QStringLiteral("1.  Enter telephone number.\n2.  Click OK button to dial."));
    QCOMPARE(value, QStringLiteral("555-0101"));
    QCOMPARE(typed, QStringLiteral("9"));
}

// A box with buttons of its own: Enter presses the default (the first
// unless the question names another, as a destructive one names its keeping
// answer), Escape the one named for it, an access key its button.
void TestQtDialogs::choiceAnswersByItsKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("escapeButton");
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<int>("chosen");
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << 1 << 0 << 0;
    QTest::newRow("Enter, the second the default")
        << int(Qt::Key_Return) << int(Qt::NoModifier) << 1 << 1 << 1;
    QTest::newRow("keypad Enter, the second the default")
        << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 1 << 1 << 1;
    QTest::newRow("Escape, the second the escape")
        << int(Qt::Key_Escape) << int(Qt::NoModifier) << 1 << 0 << 1;
    QTest::newRow("Escape, the first the escape")
        << int(Qt::Key_Escape) << int(Qt::NoModifier) << 0 << 0 << 0;
    QTest::newRow("Alt+U") << int(Qt::Key_U) << int(Qt::AltModifier) << 0 << 0 << 1;
}

void TestQtDialogs::choiceAnswersByItsKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, escapeButton);
    QFETCH(int, defaultButton);
    QFETCH(int, chosen);
    QtDialogs dialogs;
    QString text;
    whenModalShows([&](QWidget* box) {
        text = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text();
        QTest::keyClick(box->windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    });
    QCOMPARE(dialogs.choose(QStringLiteral("Tarnivel Pro97"), QStringLiteral("6 entries added"),
                            MessageIcon::Information,
                            {QStringLiteral("OK"), QStringLiteral("&Undo Import")}, escapeButton,
                            defaultButton),
             chosen);
    QCOMPARE(text, "6 entries added");
}

void TestQtDialogs::messageBeforeTheWindowShowsIsCentredOnTheScreen()
{
    // At start-up the main window is not shown, and not yet centred either.
    QWidget window;
    window.setGeometry(0, 0, 197, 286);
    QtDialogs dialogs;
    dialogs.setParentWindow(&window);
    QRect shownAt;
    whenModalShows([&](QWidget* box) {
        shownAt = box->frameGeometry();
        QTest::keyClick(box, Qt::Key_Return);
    });
    dialogs.message(QStringLiteral("Tarnivel Pro97"),
                    QStringLiteral("Invalid DialWait entry in INI file."),
                    MessageIcon::Exclamation);
    const QPoint screen = QGuiApplication::primaryScreen()->availableGeometry().center();
    QVERIFY2((shownAt.center() - screen).manhattanLength() <= 2,
             qPrintable(QStringLiteral("box at %1,%2 %3x%4")
                            .arg(shownAt.x())
                            .arg(shownAt.y())
                            .arg(shownAt.width())
                            .arg(shownAt.height())));
}

// A number another program handed over: the box neither takes the keyboard
// nor answers keys, Enter among them, and has no default button, until the
// user turns to it with a click; then it is the box as ever.
void TestQtDialogs::offeredBoxTakesNoKeysUntilTurnedTo()
{
    QtDialogs dialogs;
    bool refusesKeyboard = false;
    bool shownWithoutActivating = false;
    QString label;
    QString textAfterKeys;
    bool stillUpAfterEnter = false;
    bool defaultBefore = true;
    bool okDefaultAfter = false;
    whenModalShows([&](QWidget* box) {
        refusesKeyboard = box->windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus);
        shownWithoutActivating = box->testAttribute(Qt::WA_ShowWithoutActivating);
        label = box->findChild<QLabel*>()->text();
        auto* edit = box->findChild<QLineEdit*>();
        auto* ok = box->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        defaultBefore = ok->isDefault();
        // Keys typed for another window that reach the box all the same.
        QTest::keyClicks(edit, QStringLiteral("abc"));
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClick(box, Qt::Key_Enter);
        textAfterKeys = edit->text();
        stillUpAfterEnter = box->isVisible();
        // The user turns to the box.
        QTest::mouseClick(edit, Qt::LeftButton);
        okDefaultAfter = ok->isDefault();
        QTest::keyClick(edit, Qt::Key_Return);
    });
    const QString typed = dialogs.offeredText(
        QStringLiteral("This number came from a link or another program.\r\n\r\n1.  Enter "
                       "telephone number.\r\n2.  Click OK button to dial."),
        QStringLiteral("Dial Number Manually    "), QStringLiteral("1 (212) 555-0100"));
    QVERIFY(refusesKeyboard);
    QVERIFY(shownWithoutActivating);
    QCOMPARE(label, QStringLiteral("This number came from a link or another program.\n\n1.  Enter "
                                   "telephone number.\n2.  Click OK button to dial."));
    QCOMPARE(textAfterKeys, QStringLiteral("1 (212) 555-0100"));
    QVERIFY(stillUpAfterEnter);
    QVERIFY(!defaultBefore);
    QVERIFY(okDefaultAfter);
    QCOMPARE(typed, QStringLiteral("1 (212) 555-0100"));
}

// A message can hold what the user is to copy (a line to save in a file):
// its text is selected with the mouse and copied with Ctrl+C. The keyboard
// still starts on the button and answers the box with Return.
void TestQtDialogs::messageTextIsSelectedAndCopied_data()
{
    QTest::addColumn<bool>("unselectableStyle");
    QTest::newRow("under the application's style") << false;
    QTest::newRow("under a style that leaves message text unselectable") << true;
}

void TestQtDialogs::messageTextIsSelectedAndCopied()
{
    QFETCH(bool, unselectableStyle);
    const QString styleName = QApplication::style()->name();
    if (unselectableStyle)
        QApplication::setStyle(new UnselectableMessages(styleName));
    const auto restoreStyle = qScopeGuard([&] {
        if (unselectableStyle)
            QApplication::setStyle(styleName);
    });
    QtDialogs dialogs;
    const QString text = QStringLiteral("then restart it: systemctl --user restart wireplumber");
    QApplication::clipboard()->clear();
    bool active = false;
    QString focusedFirst;
    QString selected;
    QString copied;
    bool closedByReturn = false;
    whenModalShows([&](QWidget* box) {
        active = QTest::qWaitForWindowActive(box); // the box gives its focus once active
        focusedFirst = box->focusWidget()
                           ? QString::fromLatin1(box->focusWidget()->metaObject()->className())
                           : QString();
        QLabel* label = nullptr;
        for (QLabel* candidate : box->findChildren<QLabel*>()) {
            if (candidate->text() == text)
                label = candidate;
        }
        if (label) {
            // Dragged over from its first letter to past its end.
            const QRect area = label->contentsRect();
            const QPoint from(area.left() + 1, area.center().y());
            const QPoint to(area.right(), area.center().y());
            QTest::mousePress(label, Qt::LeftButton, Qt::NoModifier, from);
            for (int x = from.x() + 10; x < to.x(); x += 10)
                QTest::mouseMove(label, QPoint(x, from.y()));
            QTest::mouseMove(label, to);
            QTest::mouseRelease(label, Qt::LeftButton, Qt::NoModifier, to);
            selected = label->selectedText();
            QTest::keySequence(box->windowHandle(), QKeySequence::Copy);
            copied = QApplication::clipboard()->text();
        }
        QTest::keyClick(box->windowHandle(), Qt::Key_Return);
        closedByReturn = !box->isVisible();
        if (!closedByReturn)
            QTest::keyClick(box, Qt::Key_Escape);
    });
    dialogs.message(QStringLiteral("Tarnivel Pro97"), text, MessageIcon::Exclamation);

    QVERIFY(active);
    QCOMPARE(focusedFirst, QStringLiteral("QPushButton"));
    QCOMPARE(selected, text);
    QCOMPARE(copied, text);
    QVERIFY(closedByReturn);
    QVERIFY(!QApplication::activeModalWidget());
}

QTEST_MAIN(TestQtDialogs)
#include "tst_qtdialogs.moc"
