// The manifests beside exported files, through tessaro-cli as a user meets them: every export (evidence
// video, clip, track) gets one naming its source with the range and both SHA-256 values, and `verify`
// says 0 while nothing changed and 1, naming the file, once the export or its source changed or went.

#include "support/GeneratedFiles.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

namespace {

ProgramRun RunCli(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), TESSARO_CLI);
    return RunProgram(arguments);
}

std::string Sha256sum(const std::string& path)
{
    return RunProgram({"sha256sum", path}).out.substr(0, 64);
}

TEST(Manifest, EveryExportHasOneThatVerifiesUntilAFileChanges)
{
    TempDir dir;
    const std::string recording = MakeRecording(dir.path(), {"--seconds", "4", "--seed", "5"});
    struct Case {
        std::vector<std::string> command;
        std::string output;
        const char* kind;
        bool ranged;
    } cases[] = {
        {{"evidence", recording, "1", "3", dir / "e.mp4", "--layout", "pip"}, dir / "e.mp4", "evidence video", true},
        {{"clip", recording, "1", "3", dir / "c.avi"}, dir / "c.avi", "clip", true},
        {{"export", recording, "--gpx", dir / "t.gpx"}, dir / "t.gpx", "track", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const ProgramRun made = RunCli(c.command);
        ASSERT_EQ(made.exitCode, 0) << made.err;
        const std::string manifestPath = c.output + ".manifest.json";
        const nlohmann::json manifest = nlohmann::json::parse(ReadFileBytes(manifestPath));
        EXPECT_EQ(manifest["kind"], c.kind);
        EXPECT_FALSE(manifest["version"].get<std::string>().empty());
        EXPECT_FALSE(manifest["exportedAt"].get<std::string>().empty());
        EXPECT_EQ(manifest["output"]["file"], std::filesystem::path(c.output).filename().string());
        EXPECT_EQ(manifest["output"]["sha256"], Sha256sum(c.output));
        ASSERT_EQ(manifest["sources"].size(), 1u);
        EXPECT_EQ(manifest["sources"][0]["path"], recording);
        EXPECT_EQ(manifest["sources"][0]["sha256"], Sha256sum(recording));
        EXPECT_EQ(manifest["sources"][0].contains("range"), c.ranged);
        if (c.ranged) {
            EXPECT_EQ(manifest["sources"][0]["range"]["startSeconds"], 1.0);
            EXPECT_EQ(manifest["sources"][0]["range"]["endSeconds"], 3.0);
        }
        const ProgramRun verified = RunCli({"verify", manifestPath});
        EXPECT_EQ(verified.exitCode, 0) << verified.out << verified.err;
    }

    // One byte of the evidence video changed; the clip gone; then the source changed under all three.
    const std::string video = ReadFileBytes(dir / "e.mp4");
    WriteFileBytes(dir / "e.mp4", video.substr(0, video.size() - 1) + char(video.back() ^ 1));
    ProgramRun verified = RunCli({"verify", dir / "e.mp4.manifest.json"});
    EXPECT_EQ(verified.exitCode, 1);
    EXPECT_NE(verified.out.find("output " + dir / "e.mp4" + " has changed"), std::string::npos) << verified.out;
    std::filesystem::remove(dir / "c.avi");
    verified = RunCli({"verify", dir / "c.avi.manifest.json"});
    EXPECT_EQ(verified.exitCode, 1);
    EXPECT_NE(verified.out.find(dir / "c.avi"), std::string::npos) << verified.out;

    std::string source = ReadFileBytes(recording);
    source[source.size() / 2] ^= 0x40;
    WriteFileBytes(recording, source);
    verified = RunCli({"verify", dir / "t.gpx.manifest.json"});
    EXPECT_EQ(verified.exitCode, 1);
    EXPECT_NE(verified.out.find("source " + recording + " has changed"), std::string::npos) << verified.out;
}

// A card written elsewhere may name its files in another encoding than UTF-8: the manifest still names
// them byte for byte, and the check finds them.
TEST(Manifest, NamesThatAreNotUtf8)
{
    TempDir dir;
    const std::string recording = MakeRecording(dir.path(), {"--seconds", "2"}, "REC_20120820_153012_F\xbf\xb5.avi");
    const std::string track = dir / "\xc7\xd1\xb1\xdb.gpx";  // Korean in code page 949
    ASSERT_EQ(RunCli({"export", recording, "--gpx", track}).exitCode, 0);
    const nlohmann::json manifest = nlohmann::json::parse(ReadFileBytes(track + ".manifest.json"));
    EXPECT_EQ(manifest["output"]["fileHex"], "c7d1b1db2e677078");
    const ProgramRun verified = RunCli({"verify", track + ".manifest.json"});
    EXPECT_EQ(verified.exitCode, 0) << verified.out << verified.err;
    WriteFileBytes(recording, "changed");
    EXPECT_EQ(RunCli({"verify", track + ".manifest.json"}).exitCode, 1);
}

TEST(Manifest, VerifyRefusesWhatIsNotAManifest)
{
    TempDir dir;
    WriteFileBytes(dir / "x.gpx", "track");
    // Not JSON, JSON of another kind, a missing file, an output name that tries to leave the folder.
    const std::pair<const char*, const char*> cases[] = {
        {"garbage.json", "not json {"},
        {"other.json", R"({"name": "something else"})"},
        {"escape.json", R"({"output": {"file": "../../etc/passwd", "sha256": "00"}, "sources": []})"},
        {"badhex.json", R"({"output": {"file": "x", "fileHex": "zz", "sha256": "00"}, "sources": []})"},
    };
    for (const auto& [name, text] : cases) {
        WriteFileBytes(dir / name, text);
        const ProgramRun verified = RunCli({"verify", dir / name});
        EXPECT_EQ(verified.exitCode, 1) << name;
    }
    // The escaping name is looked for beside the manifest only.
    const ProgramRun escaped = RunCli({"verify", dir / "escape.json"});
    EXPECT_NE(escaped.out.find(dir / "passwd"), std::string::npos) << escaped.out;
    EXPECT_EQ(RunCli({"verify", dir / "missing.json"}).exitCode, 1);
    EXPECT_EQ(RunCli({"verify"}).exitCode, 2);
}

}  // namespace
