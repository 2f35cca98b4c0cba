/*
 * Checks which editor commands EditorLauncher offers, in which order, and what it really starts,
 * without needing an editor on the machine. Each test gets an empty folder from init(), fills it
 * with stub programs through addStub() and hands the launcher an environment whose search path
 * leads only there. The order is compared as text through shown(). A real start is proved by the
 * file that a stub writes, which the tests wait for because the stub runs on its own.
 */
#include "platform/EditorLauncher.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"

// The Scratch Pad's editor, chosen from a search path of stub programs.
class TestEditorLauncher : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString bin() const { return m_dir->filePath(QStringLiteral("bin")); }
    QString started() const { return m_dir->filePath(QStringLiteral("started")); }

    // A program in bin that writes its name and arguments, one a line, to
    // the file "started". It finds nothing on the search path of the tests.
    void addStub(const QString& name, const QString& interpreter = QStringLiteral("/bin/sh"))
    {
        const QString path = bin() + u'/' + name;
        // The text goes to a ".tmp" file that is then renamed, so a test waiting for "started"
        // finds no file or the whole one, not half a text. /bin/mv has its full path because the
        // search path holds only stubs. arg() leaves printf's %s alone, as only %1 and %2 are
        // place markers.
        const QString script = QStringLiteral(R"(#!%1
for a in "$0" "$@"; do printf '%s\n' "$a"; done >'%2.tmp'
exec /bin/mv '%2.tmp' '%2'
)")
                                   .arg(interpreter, started());
        // A QVERIFY that fails in this helper returns from the helper only; the test is marked as
        // failed but still runs on.
        QVERIFY(writeBytes(path, QFile::encodeName(script)));
        QVERIFY(
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    QProcessEnvironment environment(const QString& visual, const QString& editor) const
    {
        // Starting empty keeps the tester's own VISUAL, EDITOR and PATH out of the result.
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), bin() + QStringLiteral(":/nonexistent"));
        // Null leaves the variable out, while an empty text sets it to nothing; the row "blank
        // VISUAL" uses the second for EDITOR.
        if (!visual.isNull())
            env.insert(QStringLiteral("VISUAL"), visual);
        if (!editor.isNull())
            env.insert(QStringLiteral("EDITOR"), editor);
        return env;
    }
    // Each command as one line, with the stub folder left out of paths.
    QStringList shown(const QList<QStringList>& commands) const
    {
        QStringList lines;
        // The words {bin/x-terminal-emulator, -e, bin/vi} become "x-terminal-emulator -e vi".
        // Joining hides where one argument ends, so passesArgumentsWithoutAShell() checks that by
        // itself.
        for (const QStringList& command : commands)
            lines << command.join(u' ').replace(bin() + u'/', QString());
        return lines;
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("bin")));
    }

    void choosesAnEditorThatOpensAWindow_data();
    void choosesAnEditorThatOpensAWindow();
    void startsTheFirstThatStarts();
    void passesArgumentsWithoutAShell();
    void reportsWhenNothingCanStart();
};

void TestEditorLauncher::choosesAnEditorThatOpensAWindow_data()
{
    QTest::addColumn<QStringList>("stubs"); // the programs on the search path
    QTest::addColumn<QString>("visual");    // a null text: unset
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QStringList>("commands");

    const QString unset;
    const QString xte = QStringLiteral("x-terminal-emulator -e ");
    const QStringList all{"notepad.exe", "gedit", "mousepad", "x-terminal-emulator", "nano", "vi"};

    // VISUAL names a terminal editor, so it moves ahead of nano but stays behind the graphical
    // ones, and vi is not offered a second time.
    QTest::newRow("notepad.exe first")
        << all << "vi" << unset
        << QStringList{"notepad.exe", "gedit", "mousepad", xte + "vi", xte + "nano"};
    // mid(1) drops notepad.exe. mousepad moves from its usual place after gedit to the front and
    // is not repeated there.
    QTest::newRow("graphical VISUAL before the others")
        << all.mid(1) << "mousepad" << unset
        << QStringList{"mousepad", "gedit", xte + "nano", xte + "vi"};
    // The command with arguments and the plain one differ, so both are offered: if the first can't
    // start, the second is still there.
    QTest::newRow("graphical VISUAL with arguments")
        << QStringList{"mousepad"} << "mousepad --new-window" << unset
        << QStringList{"mousepad --new-window", "mousepad"};
    QTest::newRow("graphical EDITOR")
        << QStringList{"gedit", "kate"} << unset << "kate" << QStringList{"kate", "gedit"};
    QTest::newRow("graphical VISUAL before graphical EDITOR")
        << QStringList{"gedit", "kate"} << "gedit"
        << "kate" << QStringList{"gedit", "kate"};
    QTest::newRow("graphical editors in their order")
        << QStringList{"xedit", "geany", "gnome-text-editor"} << unset << unset
        << QStringList{"gnome-text-editor", "geany", "xedit"};
    QTest::newRow("terminal VISUAL only in a terminal, after graphical editors")
        << QStringList{"gedit", "x-terminal-emulator", "vi"} << "vi" << unset
        << QStringList{"gedit", xte + "vi"};
    QTest::newRow("terminal VISUAL with arguments")
        << QStringList{"x-terminal-emulator", "vi"} << "vi -n" << unset
        << QStringList{xte + "vi -n", xte + "vi"};
    QTest::newRow("VISUAL before EDITOR")
        << QStringList{"x-terminal-emulator", "nano", "vi"} << "vi"
        << "nano" << QStringList{xte + "vi", xte + "nano"};
    QTest::newRow("EDITOR without VISUAL")
        << QStringList{"x-terminal-emulator", "nano", "vi", "ed"} << unset << "ed"
        << QStringList{xte + "ed", xte + "nano", xte + "vi"};
    QTest::newRow("nano, then vi") << QStringList{"x-terminal-emulator", "vi", "nano"} << unset
                                   << unset << QStringList{xte + "nano", xte + "vi"};
    QTest::newRow("VISUAL not on the path")
        << QStringList{"x-terminal-emulator", "vi"} << "emacs" << unset << QStringList{xte + "vi"};
    // The stub "gedit-like" only begins like the wanted name and must not be taken for it.
    QTest::newRow("graphical VISUAL not on the path is no terminal editor")
        << QStringList{"x-terminal-emulator", "vi", "gedit-like"} << "gedit" << unset
        << QStringList{xte + "vi"};
    QTest::newRow("blank VISUAL") << QStringList{"x-terminal-emulator", "vi"} << "   "
                                  << "" << QStringList{xte + "vi"};
    QTest::newRow("terminal editors without a terminal") << QStringList{"vi", "nano"} << "vi"
                                                         << "nano" << QStringList{};
    QTest::newRow("a terminal without an editor")
        << QStringList{"x-terminal-emulator"} << unset << unset << QStringList{};
    QTest::newRow("nothing on the path") << QStringList{} << "vi" << unset << QStringList{};
}

void TestEditorLauncher::choosesAnEditorThatOpensAWindow()
{
    QFETCH(QStringList, stubs);
    QFETCH(QString, visual);
    QFETCH(QString, editor);
    QFETCH(QStringList, commands);
    for (const QString& stub : stubs)
        addStub(stub);
    const EditorLauncher launcher(environment(visual, editor));
    QCOMPARE(shown(launcher.candidates()), commands);
}

void TestEditorLauncher::startsTheFirstThatStarts()
{
    // notepad.exe is found but cannot start: its interpreter is missing.
    addStub(QStringLiteral("notepad.exe"), QStringLiteral("/nonexistent/sh"));
    addStub(QStringLiteral("gedit"));
    EditorLauncher launcher(environment({}, {}));
    // The result must be true although the first candidate fails, which shows that the launcher
    // goes on to gedit.
    QVERIFY(launcher.startTextEditor());
    QTRY_COMPARE(readBytes(started()), (bin() + QStringLiteral("/gedit\n")).toUtf8());
}

void TestEditorLauncher::passesArgumentsWithoutAShell()
{
    addStub(QStringLiteral("x-terminal-emulator"));
    addStub(QStringLiteral("vi"));
    // A shell would expand $HOME, split at the blank and stop at the ";".
    EditorLauncher launcher(environment(QStringLiteral("vi \"a b\" $HOME;x *"), {}));
    QVERIFY(launcher.startTextEditor());
    // The terminal stub runs nothing; it records what it was given, one argument a line. The
    // quotes keep "a b" together and are gone on arrival, while "$HOME;x" and "*" come through as
    // typed.
    QTRY_COMPARE(readBytes(started()), (bin() + QStringLiteral("/x-terminal-emulator\n-e\n") +
                                        bin() + QStringLiteral("/vi\na b\n$HOME;x\n*\n"))
                                           .toUtf8());
}

void TestEditorLauncher::reportsWhenNothingCanStart()
{
    // vi is found, but without a terminal to open it in there is no candidate, so the start must
    // report false.
    addStub(QStringLiteral("vi"));
    EditorLauncher launcher(environment(QStringLiteral("vi"), {}));
    QVERIFY(!launcher.startTextEditor());
}

QTEST_GUILESS_MAIN(TestEditorLauncher)
#include "tst_editorlauncher.moc"
