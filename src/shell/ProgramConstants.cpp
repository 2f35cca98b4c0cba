/*
 * Builds the program's fixed texts and file paths as one value; the directory, its mirror and the
 * settings share a folder and base name, while the help file takes a folder of its own.
 */
#include "ProgramConstants.h"

QString ProgramConstants::FolderWithSeparator(const QString& folder)
{
    // Only the last character is looked at: "/a" becomes "/a/", "/a/" stays, and an empty folder
    // becomes "/", the root.
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

ProgramConstants ProgramConstants::inFolders(const QString& folder, const QString& helpFolder)
{
    ProgramConstants c;
    c.AppTitle = QStringLiteral("Tarnivel Pro97");
    c.LineBreak = QStringLiteral("\r\n");
    const QString base = FolderWithSeparator(folder) + QStringLiteral("TARNIVEL");
    c.DirectoryFilePath = base + QStringLiteral(".DIR");
    c.MirrorFilePath = base + QStringLiteral(".DI$");
    c.HelpFilePath = FolderWithSeparator(helpFolder) + QStringLiteral("TARNIVEL.HLP");
    c.IniFilePath = base + QStringLiteral(".INI");
    c.BusyText = QStringLiteral("Busy, please wait...");
    c.HotCaptionTitle = QStringLiteral("Hot Caption Feature is ");
    c.HotCaptionHelp = QStringLiteral(
        "When minimized with focus, Tarnivel Pro97's hot caption displays dialing directory "
        "entries.  Press Home, End, PgUp, PgDn, or arrow keys to scroll directory.  Press "
        "spacebar to dial selection, then turn phone on.  Hit escape key to abort dialing in "
        "progress.");
    return c;
}
