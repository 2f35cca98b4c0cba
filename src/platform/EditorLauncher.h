#pragma once

#include "platform/Platform.h"

#include <QProcessEnvironment>
#include <QStringList>

// Starts a text editor in a window of its own, without waiting for it and
// never through a shell. A start that opens no window is no success, so a
// terminal editor runs only inside a terminal emulator. In this order:
//
// 1. "notepad.exe" on the search path;
// 2. a graphical editor: $VISUAL, then $EDITOR, when it names one of the
//    graphicalEditors(); then those editors in their order;
// 3. a terminal editor inside x-terminal-emulator: $VISUAL, then $EDITOR
//    (both name terminal editors, by the usual convention, unless they name
//    a graphical one), then nano, then vi.
class EditorLauncher final : public ProgramLauncher
{
public:
    // PATH, VISUAL and EDITOR are read from environment, which the editor
    // also gets.
    explicit EditorLauncher(
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

    bool startTextEditor() override;

    // The commands to try, in order: each the program's full path, then its
    // arguments. Only programs found on the search path are listed.
    QList<QStringList> candidates() const;

    // The desktop editors that open a window of their own.
    static const QStringList& graphicalEditors();

private:
    QString find(const QString& program) const;
    // $name split into program and arguments; empty when unset or blank.
    QStringList commandOf(const char* name) const;

    QProcessEnvironment m_environment;
    QStringList m_path;
};
