#pragma once

#include <QString>

// The program-wide texts and file paths. Built once at start-up, from the
// folders where the program's files live, and the same for the whole run.
struct ProgramConstants
{
    QString AppTitle;
    QString LineBreak;
    QString DirectoryFilePath;
    QString MirrorFilePath;
    QString HelpFilePath;
    QString IniFilePath;
    QString BusyText;
    QString HotCaptionTitle;
    QString HotCaptionHelp;

    // folder: where the program's files live, normally the executable's
    // folder; helpFolder: where its help file lies.
    static ProgramConstants inFolders(const QString& folder, const QString& helpFolder);
    static ProgramConstants inFolder(const QString& folder) { return inFolders(folder, folder); }

    // The folder with exactly one "/" at its end.
    static QString FolderWithSeparator(const QString& folder);
};
