#include "output/ProgramModule.h"

#include <QCoreApplication>
#include <QDir>

// Returns the module's possible paths in order: beside the program, under the relative module
// folder fixed at build time, then the given build path. Duplicates are removed and the first of
// each is kept.
QStringList ProgramModuleCandidates(const QString& fileName, const QString& builtPath)
{
    const QDir programFolder(QCoreApplication::applicationDirPath());
    QStringList candidates{
        programFolder.absoluteFilePath(fileName),
        QDir::cleanPath(programFolder.absoluteFilePath(QStringLiteral(TESSARO_MODULE_DIR_FROM_BIN "/") + fileName)),
        builtPath};
    candidates.removeDuplicates();
    return candidates;
}
