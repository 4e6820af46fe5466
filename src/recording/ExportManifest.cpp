#include "recording/ExportManifest.h"

#include "infra/FileIo.h"
#include "infra/Sha256.h"
#include "infra/Version.h"

#include <nlohmann/json.hpp>

#include <ctime>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::string UtcNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

std::string Absolute(const std::string& path)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

}  // namespace

std::string ManifestPathFor(const std::string& outputPath)
{
    return outputPath + ".manifest.json";
}

Result WriteExportManifest(const std::string& outputPath, const std::string& kind,
                           const std::vector<ManifestSource>& sources)
{
    nlohmann::ordered_json manifest;
    manifest["manifestVersion"] = 1;
    manifest["program"] = "Tessaro Viewer";
    manifest["version"] = kTessaroVersion;
    manifest["build"] = kTessaroBuild;
    manifest["exportedAt"] = UtcNow();
    manifest["kind"] = kind;
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const ManifestSource& source : sources) {
        std::string digest;
        if (Result hashed = Sha256OfFile(source.path, digest); !hashed)
            return hashed;
        nlohmann::ordered_json entry;
        entry["path"] = Absolute(source.path);
        entry["sha256"] = digest;
        if (source.start >= 0 && source.end >= 0)
            entry["range"] = {{"startSeconds", source.start}, {"endSeconds", source.end}};
        list.push_back(entry);
    }
    manifest["sources"] = list;
    std::string digest;
    if (Result hashed = Sha256OfFile(outputPath, digest); !hashed)
        return hashed;
    // The output by its name: it lies beside the manifest, wherever the two are moved together.
    manifest["output"] = {{"file", fs::path(outputPath).filename().string()}, {"sha256", digest}};
    return ReplaceFileContents(ManifestPathFor(outputPath), manifest.dump(2) + "\n");
}

ManifestCheck VerifyExportManifest(const std::string& manifestPath)
{
    ManifestCheck check;
    std::string bytes;
    int error = 0;
    if (ReadWholeFile(manifestPath, bytes, error) != ReadStatus::Read) {
        check.read = Result::Failure("cannot read " + manifestPath, error ? error : ENOENT);
        return check;
    }
    const nlohmann::json manifest = nlohmann::json::parse(bytes, nullptr, false);
    const auto text = [](const nlohmann::json& object, const char* key) -> std::string {
        if (!object.is_object() || !object.contains(key) || !object[key].is_string())
            return {};
        return object[key].get<std::string>();
    };
    if (!manifest.is_object() || !manifest.contains("output") || text(manifest["output"], "file").empty() ||
        !manifest.contains("sources") || !manifest["sources"].is_array()) {
        check.read = Result::Failure(manifestPath + " is not an export manifest");
        return check;
    }
    const auto compare = [&check](const std::string& what, const std::string& path, const std::string& expected) {
        ++check.filesChecked;
        std::string digest;
        if (Result hashed = Sha256OfFile(path, digest); !hashed)
            check.differences.push_back(what + " " + path + ": " + hashed.Describe());
        else if (digest != expected)
            check.differences.push_back(what + " " + path + " has changed: SHA-256 " + digest + ", recorded " +
                                        (expected.empty() ? "none" : expected));
    };
    // A file name only, so that a manifest cannot point the check anywhere but beside itself.
    const std::string outputName = fs::path(text(manifest["output"], "file")).filename().string();
    compare("output", (fs::path(manifestPath).parent_path() / outputName).string(), text(manifest["output"], "sha256"));
    for (const nlohmann::json& source : manifest["sources"])
        compare("source", text(source, "path"), text(source, "sha256"));
    return check;
}
