// A phone's worth of contacts brought in: a vCard file of 5,000 contacts with
// two numbers each, dropped on the main window's list, to the filled import
// window; then Import, to both directory files written.

#include "dialing/ModuleDialingRules.h"
#include "import/ImportWindow.h"
#include "StartedForm.h"
#include "windows/MainWindow.h"

#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <cstdio>
#include <random>

namespace {

// The drop returns no pointer to the window it leads to, so it is looked for among the
// application's top-level widgets. Null means none is showing yet, which the wait in main() relies
// on.
ImportWindow* importWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // The cast gives null for other kinds of widget, and a hidden import window is passed over
        // as well.
        if (auto* window = qobject_cast<ImportWindow*>(widget); window && window->isVisible())
            return window;
    }
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Qt needs this call when resources are linked in from a static library, where they may not
    // register themselves.
    Q_INIT_RESOURCE(resources);
    std::mt19937 random(11);
    std::uniform_int_distribution<int> letter('a', 'z');
    auto word = [&] {
        QByteArray w(1, char(letter(random) - 32));
        for (int j = 0; j < 7; ++j)
            w += char(letter(random));
        return w;
    };
    QByteArray vcf;
    // The last contact, 4999, gets CELL 5999 and HOME 1000 + 34993 % 9000 = 8993. No number comes
    // twice within either kind.
    for (int i = 0; i < 5000; ++i) {
        const QByteArray given = word();
        const QByteArray family = word();
        vcf += "BEGIN:VCARD\r\nVERSION:3.0\r\nN:" + family + ";" + given + ";;;\r\nFN:" + given +
               " " + family + "\r\nTEL;TYPE=CELL:+1 212 555 " +
               QByteArray::number(1000 + i % 9000) + "\r\nTEL;TYPE=HOME:+1 646 555 " +
               QByteArray::number(1000 + (i * 7) % 9000) + "\r\nEMAIL:" + given.toLower() +
               "@example.com\r\nEND:VCARD\r\n";
    }
    // A directory the user has kept for a while: 1,000 entries.
    QByteArray directory;
    // These names are drawn on from the same generator, so changing the number of contacts above
    // changes them too.
    for (int i = 0; i < 1000; ++i)
        directory += entryLine(word().constData(), QByteArray::number(5550000 + i).constData());

    StartedForm s(directory, "[Tarnivel]\r\nHomeRegion=US\r\n");
    s.writeFile(QStringLiteral("contacts.vcf"), vcf);
    // The numbers are made dialable through the module, as the program does.
    const ModuleDialingRules rules;
    MainWindow window(s.form, s.shell, rules);
    s.form.setView(&window);
    window.show();
    // Waits until the main window is on the screen, so that its first showing is not counted in
    // the drop.
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;

    // The parts of it: reading the file, and making the entries (the
    // dialing rules for each number, the duplicates).
    QElapsedTimer part;
    part.start();
    Result<ContactSource, ContactFailure> read =
        ContactFile::readFile(s.path(QStringLiteral("contacts.vcf")));
    if (!read) {
        std::printf("%s\n", qPrintable(read.error().message));
        return 1;
    }
    // Moves the contacts out of the result instead of copying them, so read holds nothing of use
    // afterwards. This comes after the check because a failed result has no value.
    ContactSource source = std::move(read).value();
    const double readMs = double(part.nsecsElapsed()) / 1e6;
    part.restart();
    {
        // The block ends the object's life before the clock is read, so its clearing away counts
        // too, and it is gone before the drop begins. The source is moved in; the drop is given
        // only the file's address.
        ContactImport entries(s.directory, s.fake.platform().dialogs, s.form.constants().AppTitle,
                              std::move(source), rules,
                              DialingRules::fromSettingsFile(s.form.constants().IniFilePath));
    }
    std::printf("of which reading the file %.0f ms, making the entries %.0f ms\n", readMs,
                double(part.nsecsElapsed()) / 1e6);

    // Both events hold only a pointer to this object, so it must outlive them.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(s.path(QStringLiteral("contacts.vcf")))});
    QElapsedTimer clock;
    clock.start();
    // The events go to the viewport, as that is the part of a Qt scroll area that receives drops.
    QWidget* list = window.list()->viewport();
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // sendEvent() delivers at once and returns after the handler. The enter comes before the drop,
    // as in a real drag.
    QApplication::sendEvent(list, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list, &drop);
    // Runs the event loop for up to 60 seconds, as the window need not be there when the drop
    // returns. If none comes, the messages the fake platform collected are printed to tell why.
    if (!QTest::qWaitFor([] { return importWindow() != nullptr; }, 60000)) {
        std::printf("no import window: %s\n", qPrintable(s.fake.messages().join(u'\n')));
        return 1;
    }
    ImportWindow* import = importWindow();
    if (!QTest::qWaitForWindowExposed(import))
        return 1;
    // Read only once the window is exposed, so the figure reaches to the window on the screen.
    const double openMs = double(clock.nsecsElapsed()) / 1e6;
    std::printf("drop of %lld bytes (5,000 contacts) to the filled import window: %.0f ms, %d "
                "entries, %d checked\n",
                static_cast<long long>(vcf.size()), openMs, import->import().rowCount(),
                import->import().checkedCount());

    // click() emits its signal before it returns, so slots connected directly have run when the
    // time is taken.
    clock.restart();
    import->findChild<QPushButton*>(QStringLiteral("cmdImport"))->click();
    const double importMs = double(clock.nsecsElapsed()) / 1e6;
    std::printf("Import of them into a directory of 1,000 entries, both files written: %.0f ms "
                "(%d entries now)\n",
                importMs, s.form.SSList1().count());
    return 0;
}
