/*
 * Builds and checks the JSON manifests that tie an exported file to its sources by SHA-256.
 * Writing hashes each source and then the output, stores source paths as absolute normalized paths
 * and the output by file name only, and writes each path as text plus, when it is not UTF-8, as
 * hex bytes. Checking reads the manifest back, recovers each path with the hex form preferred,
 * rehashes each named file and collects one line per mismatch. The output must be complete before
 * WriteExportManifest runs, because its hash is taken then.
 */
#include "recording/ExportManifest.h"

#include "infra/FileIo.h"
#include "infra/Sha256.h"
#include "infra/Version.h"

#include <nlohmann/json.hpp>

#include <ctime>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The current moment as "YYYY-MM-DDTHH:MM:SSZ"; gmtime_r gives UTC whatever the local zone, and
// the 20 characters fit the buffer.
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
    // When the absolute form cannot be worked out, the path is recorded as given rather than
    // failing the export.
    return error ? path : absolute.lexically_normal().string();
}

// The default strict dump throws type_error on invalid UTF-8; that exception is the test.
bool IsUtf8(const std::string& text)
{
    try {
        (void)nlohmann::json(text).dump();
        return true;
    } catch (const nlohmann::json::type_error&) {
        return false;
    }
}

// A path as JSON text where it is UTF-8; a name in another encoding (a card written elsewhere) is also kept
// byte for byte as hex digits beside its readable form, so that the check finds the very file.
void PutPath(nlohmann::ordered_json& object, const std::string& key, const std::string& path)
{
    // The text form is always written; for a non-UTF-8 path the final dump replaces the bad bytes
    // with U+FFFD, so only the Hex key keeps the exact name.
    object[key] = path;
    if (IsUtf8(path))
        return;
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : path)
        hex += {digits[byte >> 4], digits[byte & 15]};
    object[key + "Hex"] = hex;
}

std::string GetPath(const nlohmann::json& object, const std::string& key)
{
    if (!object.is_object())
        return {};
    // The hex form wins over the text when both exist, because the text may have lost bytes.
    if (const auto hex = object.find(key + "Hex"); hex != object.end() && hex->is_string()) {
        const std::string digits = hex->get<std::string>();
        const auto nibble = [](char c) {
            return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        };
        std::string path;
        // An odd trailing digit is ignored, and an uppercase digit makes nibble return -1, so the
        // whole path comes back empty.
        for (size_t i = 0; i + 1 < digits.size(); i += 2) {
            const int high = nibble(digits[i]), low = nibble(digits[i + 1]);
            if (high < 0 || low < 0)
                return {};  // not what this program writes
            path += static_cast<char>(high * 16 + low);
        }
        return path;
    }
    const auto text = object.find(key);
    return text != object.end() && text->is_string() ? text->get<std::string>() : std::string();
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
        // The first source that cannot be hashed aborts the export's manifest: nothing is written.
        if (Result hashed = Sha256OfFile(source.path, digest); !hashed)
            return hashed;
        nlohmann::ordered_json entry;
        PutPath(entry, "path", Absolute(source.path));
        entry["sha256"] = digest;
        // A range is recorded only when both bounds are set; -1 marks the whole recording.
        if (source.start >= 0 && source.end >= 0)
            entry["range"] = {{"startSeconds", source.start}, {"endSeconds", source.end}};
        list.push_back(entry);
    }
    manifest["sources"] = list;
    std::string digest;
    if (Result hashed = Sha256OfFile(outputPath, digest); !hashed)
        return hashed;
    // The output by its name: it lies beside the manifest, wherever the two are moved together.
    nlohmann::ordered_json output;
    PutPath(output, "file", fs::path(outputPath).filename().string());
    output["sha256"] = digest;
    manifest["output"] = output;
    return ReplaceFileContents(ManifestPathFor(outputPath),
                               manifest.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

ManifestCheck VerifyExportManifest(const std::string& manifestPath)
{
    ManifestCheck check;
    std::string bytes;
    int error = 0;
    if (ReadWholeFile(manifestPath, bytes, error) != ReadStatus::Read) {
        // ENOENT is reported when the read gives no error number of its own.
        check.read = Result::Failure("cannot read " + manifestPath, error ? error : ENOENT);
        return check;
    }
    // With exceptions off, malformed JSON yields a discarded value, which the is_object test below
    // rejects.
    const nlohmann::json manifest = nlohmann::json::parse(bytes, nullptr, false);
    // Missing or non-string fields give an empty hash, which never matches a digest and is
    // reported as "recorded none".
    const auto text = [](const nlohmann::json& object, const char* key) -> std::string {
        if (!object.is_object() || !object.contains(key) || !object[key].is_string())
            return {};
        return object[key].get<std::string>();
    };
    // Only an output file name and a sources array are required; a missing hash does not reject
    // the manifest but becomes a difference.
    if (!manifest.is_object() || !manifest.contains("output") || GetPath(manifest["output"], "file").empty() ||
        !manifest.contains("sources") || !manifest["sources"].is_array()) {
        check.read = Result::Failure(manifestPath + " is not an export manifest");
        return check;
    }
    const auto compare = [&check](const std::string& what, const std::string& path, const std::string& expected) {
        // Every attempted file counts, unreadable ones included.
        ++check.filesChecked;
        std::string digest;
        if (Result hashed = Sha256OfFile(path, digest); !hashed)
            check.differences.push_back(what + " " + path + ": " + hashed.Describe());
        else if (digest != expected)
            check.differences.push_back(what + " " + path + " has changed: SHA-256 " + digest + ", recorded " +
                                        (expected.empty() ? "none" : expected));
    };
    // A file name only, so that a manifest cannot point the check anywhere but beside itself.
    const std::string outputName = fs::path(GetPath(manifest["output"], "file")).filename().string();
    // For a manifest given by bare name, parent_path is empty and the output is looked up relative
    // to the working directory.
    compare("output", (fs::path(manifestPath).parent_path() / outputName).string(), text(manifest["output"], "sha256"));
    for (const nlohmann::json& source : manifest["sources"])
        compare("source", GetPath(source, "path"), text(source, "sha256"));
    return check;
}
