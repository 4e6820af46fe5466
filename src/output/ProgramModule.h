#pragma once

// Modules the program loads at run time instead of linking (the map's browser, the evidence writer):
// each costs the program's start nothing until it is first used.

#include <QStringList>

// The places a module is looked for, in order: beside the program, the installed library folder
// relative to it, and the build tree it was built in (for the tests).
QStringList ProgramModuleCandidates(const QString& fileName, const QString& builtPath);
