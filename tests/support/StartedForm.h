#pragma once

#include "FakeDial.h"
#include "FakePlatform.h"
#include "shell/Shell.h"
#include "TestFiles.h"
#include "ui/MainForm.h"
#include "windows/FormLineContext.h"

#include <QFile>
#include <QTemporaryDir>

// A program started in a temporary folder of its own, with doubles for the
// platform, the window and the dial (until a test attaches a dial cycle), and
// the given directory and settings files. The log of the doubles is cleared
// once start-up is done.
struct StartedForm
{
    explicit StartedForm(const QByteArray& directory = {},
                         const QByteArray& settings = "[Tarnivel]\r\n")
        : constants(ProgramConstants::inFolder(dir.path())), settingsStore(constants.IniFilePath),
          directory(fake.platform().dialogs, constants.AppTitle, constants.DirectoryFilePath,
                    constants.MirrorFilePath),
          form(fake.platform(), constants, settingsStore, this->directory), shell(form)
    {
        writeFile(QStringLiteral("TARNIVEL.DIR"), directory);
        writeFile(QStringLiteral("TARNIVEL.INI"), settings);
        form.setView(&view);
        form.setDial(&dial);
        started = shell.StartUp({});
        fake.log.clear();
        view.log.clear();
    }

    QString path(const QString& name) const { return dir.filePath(name); }
    void writeFile(const QString& name, const QByteArray& bytes) const
    {
        writeBytes(path(name), bytes);
    }
    QByteArray readFile(const QString& name) const { return readBytes(path(name)); }
    void select(int position) { form.SSList1().setSelectedIndex(position); }

    QTemporaryDir dir;
    FakePlatform fake;
    FakeMainView view;
    FakeDial dial;
    const ProgramConstants constants;
    SettingsStore settingsStore;
    DirectoryStore directory;
    MainForm form;
    Shell shell;
    // What a line built on this program is given.
    FormLineContext lineContext{form, settingsStore};
    bool started = false;
};

// An entry as the editor builds it: the name filled out to 45, 25 blanks, the number.
inline QByteArray entryLine(const char* name, const char* number)
{
    QByteArray line = name;
    if (line.size() < 30)
        line = line.leftJustified(45, ' ');
    return line + QByteArray(25, ' ') + number + "\r\n";
}
