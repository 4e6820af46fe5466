// tessaro-cli incidents: what it writes for a generated recording with placed incidents, a recording
// without samples and a file that is not a recording, in text and JSON.

#include "support/GeneratedFiles.h"
#include "support/RiffBuilder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

// Takes the arguments by value so it can put the program path in front of them.
ProgramRun RunCli(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), TESSARO_CLI);
    return RunProgram(arguments);
}

// Three inputs shared by every test in this file; dir owns the folder they live in.
struct Files {
    TempDir dir;
    std::string placed;     // an impact at 5 s and a hard brake of 30 km/h/s at 12 s
    std::string quiet;      // video only: no samples at all
    std::string notAVideo;  // text
};

const Files& TheFiles()
{
    // The lambda runs on the first call only, since C++ runs a function-local static's initializer
    // once; the files then last for the whole process.
    static const std::unique_ptr<Files> files = [] {
        auto made = std::make_unique<Files>();
        // MakeRecording generates the file from these options and gives back its path.
        made->placed = MakeRecording(made->dir.path(),
                                     {"--seconds", "20", "--seed", "3", "--channels", "1", "--impacts", "5", "--brakes", "12:30"});
        riff::CameraFile file;
        file.totalFrames = 30;
        file.chunks = {{"00dc", std::string(32000, 'v')}};  // above the size of an aborted file
        made->quiet = made->dir / "REC_20120820_160000_F.avi";
        WriteFileBytes(made->quiet, file.Bytes());
        made->notAVideo = made->dir / "notes.avi";
        WriteFileBytes(made->notAVideo, "these are not the bytes of a recording");
        return made;
    }();
    return *files;
}

TEST(IncidentsCommand, JsonListsEachRecordingsIncidentsAndNamesTheUnreadable)
{
    const Files& f = TheFiles();
    const ProgramRun run = RunCli({"incidents", "--json", f.placed, f.quiet, f.notAVideo});
    // One unreadable input makes the exit code 1, yet the JSON on standard output is still
    // complete.
    EXPECT_EQ(run.exitCode, 1) << "a file was not a recording";
    const nlohmann::json out = nlohmann::json::parse(run.out);
    EXPECT_EQ(out.at("sensitivity"), 1.0);
    // Only files that could be read appear under recordings; notes.avi goes under unreadable.
    ASSERT_EQ(out.at("recordings").size(), 2u);

    const nlohmann::json& placed = out["recordings"][0];
    EXPECT_EQ(placed.at("path"), f.placed);
    EXPECT_EQ(placed.at("duration"), 20);
    const nlohmann::json& incidents = placed.at("incidents");
    ASSERT_EQ(incidents.size(), 2u) << incidents.dump();
    EXPECT_EQ(incidents[0].at("kind"), "impact");
    // The impact is found from the samples, so its time may be off by up to half a second; the
    // brake's time is checked exactly.
    EXPECT_NEAR(incidents[0].at("time").get<double>(), 5.0, 0.5);
    EXPECT_GT(incidents[0].at("strength").get<double>(), 1.5);
    EXPECT_EQ(incidents[0].at("unit"), "g");
    EXPECT_EQ(incidents[1].at("kind"), "hard braking");
    EXPECT_EQ(incidents[1].at("time").get<double>(), 12.0);
    EXPECT_NEAR(incidents[1].at("strength").get<double>(), 30.0, 0.1);
    EXPECT_EQ(incidents[1].at("unit"), "km/h/s");

    EXPECT_EQ(out["recordings"][1].at("path"), f.quiet);
    EXPECT_TRUE(out["recordings"][1].at("incidents").empty()) << "a recording without samples has none";

    ASSERT_EQ(out.at("unreadable").size(), 1u);
    EXPECT_EQ(out["unreadable"][0].at("path"), f.notAVideo);
    EXPECT_NE(out["unreadable"][0].at("reason").get<std::string>().find("notes.avi"), std::string::npos);
    // In JSON mode the reason is part of the output, so standard error stays empty.
    EXPECT_TRUE(run.err.empty()) << run.err;
}

TEST(IncidentsCommand, TextListsTimeKindAndStrengthAndTheSensitivityCounts)
{
    const Files& f = TheFiles();
    const ProgramRun run = RunCli({"incidents", f.placed, f.notAVideo, f.quiet});
    EXPECT_EQ(run.exitCode, 1);
    const std::string expectedStart = f.placed + "\n";
    // Text output begins with the path of the first readable file, followed by its incidents.
    EXPECT_EQ(run.out.substr(0, expectedStart.size()), expectedStart);
    EXPECT_NE(run.out.find(" s  impact "), std::string::npos) << run.out;
    // Time and strength are printed padded, with one decimal each.
    EXPECT_NE(run.out.find("   12.0 s  hard braking   30.0 km/h/s\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(f.quiet + "\n  no incidents\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("notes.avi"), std::string::npos) << "the unreadable file is told on standard error";
    EXPECT_NE(run.err.find("notes.avi"), std::string::npos) << run.err;

    // A quarter of the sensitivity needs four times the strength: the 30 km/h/s brake is no longer hard,
    // the jolt (about 7 g from its peak to its rebound) still is.
    const ProgramRun dull = RunCli({"incidents", f.placed, "--sensitivity", "0.25"});
    EXPECT_EQ(dull.exitCode, 0) << dull.err;
    EXPECT_NE(dull.out.find("impact"), std::string::npos) << dull.out;
    EXPECT_EQ(dull.out.find("hard braking"), std::string::npos) << dull.out;
}

TEST(IncidentsCommand, MisusedCommandLinesAreUsageErrors)
{
    const Files& f = TheFiles();
    // Each line is a misuse: no file, a missing value, a sensitivity of 0 or 5, a sensitivity that
    // is not a number or has trailing text, or an unknown option.
    const std::vector<std::vector<std::string>> lines = {
        {"incidents"},
        {"incidents", "--json"},
        {"incidents", f.placed, "--sensitivity"},
        {"incidents", f.placed, "--sensitivity", "0"},
        {"incidents", f.placed, "--sensitivity", "5"},
        {"incidents", f.placed, "--sensitivity", "nan"},
        {"incidents", f.placed, "--sensitivity", "2x"},
        {"incidents", f.placed, "--fast"},
    };
    for (const auto& line : lines) {
        // Names the failing line by its third and last words, or by its last word when it has two.
        SCOPED_TRACE(line.size() > 2 ? line[2] + " " + line.back() : line.back());
        const ProgramRun run = RunCli(line);
        EXPECT_EQ(run.exitCode, 2);
        // A usage error writes nothing to standard output and writes the incidents usage line to
        // standard error.
        EXPECT_TRUE(run.out.empty());
        EXPECT_NE(run.err.find("usage: tessaro-cli incidents FILE..."), std::string::npos) << run.err;
    }
    const ProgramRun help = RunCli({"--help"});
    EXPECT_NE(help.out.find("  incidents FILE... [--json] [--sensitivity F]\n"), std::string::npos) << help.out;
}

}  // namespace
