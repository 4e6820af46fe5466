/*
 * Finds the evidence module among the candidate paths, loads it once, and keeps either its write
 * function or the reason it cannot be used; every request is then handed to that function.
 */
#include "output/EvidenceModule.h"

#include "evidence/EvidenceModuleEntry.h"
#include "infra/DiagnosticLog.h"
#include "output/ProgramModule.h"

#include <QFileInfo>
#include <QLibrary>

namespace {

struct LoadedModule {
    WriteEvidenceVideoFunction write = nullptr;
    std::string fault;  // why write is null
};

LoadedModule LoadModule()
{
    const QStringList candidates =
        ProgramModuleCandidates(kEvidenceModuleFile, QStringLiteral(TESSARO_EVIDENCE_MODULE_BUILT));
    // The first file that exists decides: if it lacks the symbol, the search stops with its error
    // rather than trying the later candidates.
    for (const QString& path : candidates) {
        if (!QFileInfo::exists(path))
            continue;
        QLibrary module(path);  // stays loaded for the program's life
        if (auto write = reinterpret_cast<WriteEvidenceVideoFunction>(module.resolve(kWriteEvidenceVideoSymbol))) {
            WriteLog("evidence module: " + path.toStdString(), "EvidenceModule", "Load", kLogType, kLogLevelNormal);
            return {write, {}};
        }
        return {nullptr, "the evidence video module is unusable: " + module.errorString().toStdString()};
    }
    return {nullptr, "the evidence video module is missing: " + candidates.join(", ").toStdString()};
}

}  // namespace

Result WriteEvidenceVideoThroughModule(const EvidenceRequest& request, const EvidenceProgress& progress)
{
    // A function-local static is initialised once, even when the first calls come from several
    // threads, so a failed load is not retried: each later call logs and returns the same fault.
    static const LoadedModule module = LoadModule();
    if (!module.write) {
        WriteLog(module.fault, "EvidenceModule", "Load", kLogType, kLogLevelNormal);
        return Result::Failure(module.fault);
    }
    return module.write(request, progress);
}
