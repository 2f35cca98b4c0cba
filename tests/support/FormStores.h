#pragma once

#include "directory/DirectoryStore.h"
#include "settings/SettingsStore.h"
#include "shell/ProgramConstants.h"

// The settings and directory stores of a program whose files are where
// constants say, as src/main.cpp builds them.
struct FormStores
{
    FormStores(Dialogs& dialogs, const ProgramConstants& constants)
        : settings(constants.IniFilePath),
          directory(dialogs, constants.AppTitle, constants.DirectoryFilePath,
                    constants.MirrorFilePath)
    {}

    SettingsStore settings;
    DirectoryStore directory;
};
