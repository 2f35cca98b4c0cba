/*
 * Builds an ordered list of commands that can open a text editor window and starts the first one
 * that will run. The constructor fixes the search folders from the environment's PATH, and find()
 * uses them to turn a program's name into a full path; what it cannot find never enters the list.
 * The editor is started with that same environment, so it sees the settings it was chosen by.
 */
#include "EditorLauncher.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

EditorLauncher::EditorLauncher(const QProcessEnvironment& environment) : m_environment(environment)
{
    if (!m_environment.contains(QStringLiteral("PATH")))
        return; // the system's search path
    // "/usr/bin::/bin" gives the folders "/usr/bin", "." and "/bin", in that order, which is also
    // the order of the search.
    for (const QString& folder : m_environment.value(QStringLiteral("PATH")).split(u':')) {
        // An empty entry is the current folder, as the shell has it.
        m_path << (folder.isEmpty() ? QStringLiteral(".") : folder);
    }
}

const QStringList& EditorLauncher::graphicalEditors()
{
    static const QStringList editors{
        QStringLiteral("gnome-text-editor"),
        QStringLiteral("gedit"),
        QStringLiteral("kate"),
        QStringLiteral("kwrite"),
        QStringLiteral("mousepad"),
        QStringLiteral("pluma"),
        QStringLiteral("xed"),
        QStringLiteral("featherpad"),
        QStringLiteral("leafpad"),
        QStringLiteral("geany"),
        QStringLiteral("gvim"),
        QStringLiteral("xedit"),
    };
    return editors;
}

QString EditorLauncher::find(const QString& program) const
{
    // A name with a slash skips the search path, as in a shell; a relative one is taken from the
    // current folder and made absolute.
    if (program.contains(u'/')) {
        const QFileInfo file(program);
        return file.isFile() && file.isExecutable() ? file.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(program, m_path);
}

QStringList EditorLauncher::commandOf(const char* name) const
{
    return QProcess::splitCommand(m_environment.value(QString::fromLatin1(name)));
}

QList<QStringList> EditorLauncher::candidates() const
{
    QList<QStringList> commands;
    // The program is looked up before the prefix is put in front, so a missing editor is dropped
    // instead of opening an empty terminal. Equal commands are listed once, at their first place:
    // "gedit" from $VISUAL is not repeated later, but "gedit -s" and "gedit" are different and
    // both stay.
    auto add = [this, &commands](QStringList command, const QStringList& before = {}) {
        if (command.isEmpty())
            return;
        const QString program = find(command.first());
        if (program.isEmpty())
            return;
        command.first() = program;
        command = before + command;
        if (!commands.contains(command))
            commands << command;
    };
    // Only the file name is compared, so "/usr/bin/kate --new" counts as graphical. An empty
    // command does not, and add() drops it later.
    auto isGraphical = [](const QStringList& command) {
        return !command.isEmpty() &&
               graphicalEditors().contains(QFileInfo(command.first()).fileName());
    };

    add({QStringLiteral("notepad.exe")});

    const QStringList visual = commandOf("VISUAL");
    const QStringList editor = commandOf("EDITOR");
    for (const QStringList& command : {visual, editor}) {
        if (isGraphical(command))
            add(command);
    }
    for (const QString& name : graphicalEditors())
        add({name});

    const QString terminal = find(QStringLiteral("x-terminal-emulator"));
    if (!terminal.isEmpty()) {
        const QStringList inTerminal{terminal, QStringLiteral("-e")};
        for (const QStringList& command : {visual, editor}) {
            if (!isGraphical(command))
                add(command, inTerminal);
        }
        add({QStringLiteral("nano")}, inTerminal);
        add({QStringLiteral("vi")}, inTerminal);
    }
    return commands;
}

bool EditorLauncher::startTextEditor()
{
    for (const QStringList& command : candidates()) {
        QProcess process;
        process.setProgram(command.first());
        process.setArguments(command.mid(1));
        process.setProcessEnvironment(m_environment);
        // True means that the process started, not that an editor is ready; the detached program
        // outlives this QProcess object.
        if (process.startDetached())
            return true;
    }
    return false;
}
