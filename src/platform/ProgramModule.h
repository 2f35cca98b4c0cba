#pragma once

#include "platform/Result.h"

#include <QString>

// A module of the program's own, loaded the first time it is needed so that
// what it links costs the start nothing: looked for where the environment
// variable names it, else beside the executable (the build folder, a copy
// unpacked in a home folder), else in the install's private library folder,
// by a path relative to the executable so that the install tree can move.
namespace ProgramModule {

QString path(const QString& fileName, const char* variable, const QString& libFromBin);

// The module at path, loaded for the program's life, and its entry point
// named entry. The loader's own words say what went wrong (a missing file, a
// file that is no library, a missing entry point, a library it needs).
Result<void*> entry(const QString& path, const char* entry);

} // namespace ProgramModule
