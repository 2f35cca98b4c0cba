#pragma once

#include "platform/Platform.h"

#include <QStringList>

// Starts a text editor without waiting for it and never through a shell:
// "notepad.exe" when the search path has one, then the editor named by
// $VISUAL, then the usual graphical editors of Linux desktops.
class EditorLauncher final : public ProgramLauncher
{
public:
    bool startTextEditor() override;

    // The commands tried, in order, each split into program and arguments.
    static QList<QStringList> candidates();
};
