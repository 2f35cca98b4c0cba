/*
 * Builds real windows over a started form, shows them and fails when a control's text is cut off.
 * One test opens each window in turn; the other puts status and tip texts through the form into
 * the main window. Both wait until the window is exposed, then pass it to cutTexts, whose list
 * must be empty.
 */
#include "dialing/LinkedDialingRules.h"
#include "shell/Shell.h"
#include "StartedForm.h"
#include "ui/AboutBox.h"
#include "ui/SettingsDialog.h"
#include "ui/TextFit.h"
#include "windows/DirectoryEditorWindow.h"
#include "windows/MainWindow.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

// Every text of every window shows whole, with whichever sans fonts the
// machine has (run once with DejaVu alone and once with Liberation alone) and
// at each scale factor (QT_SCALE_FACTOR, set for each run).
class TestTextFits : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs a slot with its _data twin by name and runs it once for each row, so the two
    // must be renamed together.
    void everyTextShowsWhole_data();
    void everyTextShowsWhole();
    void panelTextsShowWhole_data();
    void panelTextsShowWhole();
};

namespace {

// The controls of a window whose text does not show whole, with what they say.
QStringList cutTexts(QWidget* window)
{
    QStringList cut;
    for (QWidget* control : window->findChildren<QWidget*>()) {
        // Controls kept below the window's edge (the hidden Command1) show nothing.
        const QRect place(control->mapTo(window, QPoint(0, 0)), control->size());
        // The place is in window coordinates because a control's own geometry is relative to its
        // parent, which may be a nested box.
        if (!control->isVisibleTo(window) || !window->rect().intersects(place) ||
            TextFit::fits(control))
            continue;
        // Stays empty for a control of another kind; it is still reported, by object name and
        // width.
        QString text;
        if (auto* label = qobject_cast<QLabel*>(control))
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(control))
            text = button->text();
        else if (auto* box = qobject_cast<QGroupBox*>(control))
            text = box->title();
        cut << QStringLiteral("%1 \"%2\" (%3 px wide, %4 font)")
                   .arg(control->objectName(), text)
                   .arg(control->width())
                   .arg(control->fontInfo().family());
    }
    return cut;
}

} // namespace

void TestTextFits::everyTextShowsWhole_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("main window") << "main";
    QTest::newRow("settings dialog") << "settings";
    QTest::newRow("directory editor") << "editor";
    QTest::newRow("directory editor, confirming a deletion") << "confirm";
    QTest::newRow("About box") << "about";
}

void TestTextFits::everyTextShowsWhole()
{
    QFETCH(QString, window);
    StartedForm s(entryLine("Corner Bakery", "555-0123"));
    QVERIFY(s.started);
    s.select(0);
    const LinkedDialingRules rules;
    // Declared after the form and the rules, so it is destroyed before them even when a QVERIFY
    // returns early.
    std::unique_ptr<QWidget> shown;
    if (window == u"main")
        shown = std::make_unique<MainWindow>(s.form, s.shell, rules);
    else if (window == u"settings")
        shown = std::make_unique<SettingsDialog>(s.form);
    else if (window == u"editor" || window == u"confirm")
        shown = std::make_unique<DirectoryEditorWindow>(s.form, s.form, rules);
    else
        shown = std::make_unique<AboutBox>();
    shown->show();
    QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
    // The click comes once the window is exposed, and is handled before cutTexts measures, so this
    // row checks the texts of the confirming state.
    if (window == u"confirm")
        QTest::mouseClick(shown->findChild<QPushButton*>(QStringLiteral("cmdDelete")),
                          Qt::LeftButton);
    const QStringList cut = cutTexts(shown.get());
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
}

void TestTextFits::panelTextsShowWhole_data()
{
    QTest::addColumn<QString>("text");
    // What the program writes into the status and tip panels.
    for (const char* text :
         {"Select directory entry", "Lift telephone handset", "Turn on speakerphone",
          "Dialing number", "Waiting for modem OK", "Hanging up modem", "Busy, please wait...",
          "Invalid directory entry", "Select entry from directory.", "Error"})
        QTest::newRow(text) << QString::fromLatin1(text);
    // Counts through the enum's values from 0 to Surface, inclusive; a control numbered after
    // Surface would get no row.
    for (int control = 0; control <= int(MainForm::Control::Surface); ++control) {
        const QString tip = MainForm::TipText(MainForm::Control(control));
        QTest::newRow(qPrintable(QStringLiteral("tip: ") + tip)) << tip;
    }
}

void TestTextFits::panelTextsShowWhole()
{
    QFETCH(QString, text);
    StartedForm s;
    QVERIFY(s.started);
    const LinkedDialingRules rules;
    MainWindow window(s.form, s.shell, rules);
    // The test writes to the form, not to the panels, so the window must be its view before the
    // texts are set.
    s.form.setView(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    s.form.setStatus(text);
    // The same text goes to both panels, so a row fails if either one cuts it.
    s.form.setTip(text);
    const QStringList cut = cutTexts(&window);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
}

QTEST_MAIN(TestTextFits)
#include "tst_textfits.moc"
