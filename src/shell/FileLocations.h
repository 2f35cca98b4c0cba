#pragma once

#include <QString>

// Where the program keeps its files. A copy whose folder is the user's to
// write (the build folder, a copy unpacked in a home folder) keeps them beside
// the executable. An installed copy keeps them in the user's data folder and
// reads its help from the install's data folder.
//
// A copy counts as installed when its folder cannot be written, or when its
// help file lies in the install's data folder (../share/tarnivel from the
// executable) and not beside it. Write permission alone cannot tell, because
// root may write to /usr/bin; the help file's place does, for every user.
struct FileLocations
{
    QString dataFolder; // TARNIVEL.DIR, TARNIVEL.DI$, TARNIVEL.INI
    QString helpFolder; // TARNIVEL.HLP
    bool installed = false;
    // Why the user's data folder cannot hold the files (something that is
    // not a folder is in its place, or it cannot be made); empty when it can.
    QString problem;

    // executableFolder: the folder of the running program.
    // userDataFolder: the user's data folder for the program
    // ($XDG_DATA_HOME/tarnivel); it is created, private to the user, when the
    // copy is installed and it is missing. Whatever is already there is left
    // as it is: a folder, or a link to one, is used; anything else is the
    // problem.
    // installDataFromBin: the install's data folder relative to the
    // executable's.
    static FileLocations resolve(const QString& executableFolder, const QString& userDataFolder,
                                 const QString& installDataFromBin);
    // The same, for the running program and the real user.
    static FileLocations forThisProgram(const QString& executableFolder);
};
