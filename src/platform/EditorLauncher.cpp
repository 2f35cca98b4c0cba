#include "EditorLauncher.h"

#include <QProcess>
#include <QStandardPaths>

QList<QStringList> EditorLauncher::candidates()
{
    QList<QStringList> commands;
    commands.append({QStringLiteral("notepad.exe")});
    const QString visual = qEnvironmentVariable("VISUAL");
    if (!visual.trimmed().isEmpty())
        commands.append(QProcess::splitCommand(visual));
    for (const char* editor : {"gnome-text-editor", "gedit", "kate", "kwrite", "mousepad", "pluma",
                               "xed", "featherpad", "leafpad", "geany", "xedit"})
        commands.append({QString::fromLatin1(editor)});
    return commands;
}

bool EditorLauncher::startTextEditor()
{
    for (const QStringList& command : candidates()) {
        if (command.isEmpty())
            continue;
        const QString program = QStandardPaths::findExecutable(command.first());
        if (program.isEmpty())
            continue;
        if (QProcess::startDetached(program, command.mid(1)))
            return true;
    }
    return false;
}
