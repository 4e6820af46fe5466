// tessaro-cli verify MANIFEST: checks an exported file and the recordings it came from against the
// manifest written beside it when it was exported.

#include "Command.h"

#include "recording/ExportManifest.h"

#include <cstdio>

namespace {

int RunVerify(const std::vector<std::string>& arguments)
{
    if (arguments.size() != 1)
        return UsageError("verify", "needs MANIFEST");
    const ManifestCheck check = VerifyExportManifest(arguments[0]);
    if (!check.read)
        return Refuse(check.read.Describe());
    if (!check.Matches()) {
        for (const std::string& difference : check.differences)
            std::printf("%s\n", difference.c_str());
        std::printf("%s: %zu of %d files differ from the manifest\n", arguments[0].c_str(), check.differences.size(),
                    check.filesChecked);
        return kExitRefused;
    }
    std::printf("%s: all %d files match\n", arguments[0].c_str(), check.filesChecked);
    return kExitSuccess;
}

const CommandRegistration registration{{"verify", "MANIFEST", RunVerify,
     "Checks an exported file and its source recordings against the manifest (<file>.manifest.json) written "
     "beside it: exit 0 when every SHA-256 matches, 1 with each file that is missing or changed."}};

}  // namespace
