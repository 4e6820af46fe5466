// tessaro-cli trips and export --trip: a card with a drive cut into files (an Event beside one of them),
// a one-camera recording straight after it, a second drive later, and a file that is not a recording.

#include "support/GeneratedFiles.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>

namespace {

// Takes the arguments by value so it can put the program path in front of them.
ProgramRun RunCli(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), TESSARO_CLI);
    return RunProgram(arguments);
}

// Counts matches that may overlap, because each search restarts one character after the last
// match: Count("aaa", "aa") is 2.
std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

struct Card {
    TempDir dir;
    std::string root;
    // Compared with the number of track points and CSV GPS rows that export --trip 1 writes.
    std::size_t firstDriveFixes = 0;  // valid fixes of the first drive's four REC files
};

const Card& TheCard()
{
    // Generated once, on the first call; an EXPECT failure in here is charged to whichever test
    // first asks for the card.
    static const std::unique_ptr<Card> card = [] {
        auto made = std::make_unique<Card>();
        made->root = made->dir / "card";
        // 15:30:12, :16, :20, :24 (3 s each, 1 s apart), an Event from 15:30:17; then at 15:30:28, 1 s after
        // the drive's end, a recording of the front camera alone.
        EXPECT_EQ(RunSampleCard({"drive", made->root, "--recordings", "4", "--seconds", "3", "--events", "2"}).exitCode, 0);
        // The front-only file and the not-a-recording file are placed in this folder.
        const std::string infinite = made->root + "/CL_BLACKBOX/MP4_INFINITE";
        MakeRecording(infinite, {"--seconds", "3", "--channels", "1", "--seed", "9"}, "REC_20120820_153028_F.avi");
        // Second drive: two 3 s files 4 s apart from 17:00:00, within the default gap, so one
        // trip.
        EXPECT_EQ(RunSampleCard({"drive", made->root, "--recordings", "2", "--seconds", "3", "--gap", "4", "--start",
                                 "20120820_170000", "--seed", "5"})
                      .exitCode,
                  0);
        // A file that is not a recording, which trips lists as skipped.
        WriteFileBytes(infinite + "/REC_20120820_180000_F.avi", "not the bytes of a recording");
        for (const auto& entry : std::filesystem::directory_iterator(infinite)) {
            const std::string name = entry.path().filename().string();
            // Keeps only .json sidecars whose names sort from the first drive's first REC file up
            // to its REC_20120820_153024_F. EVT names sort before "REC", and the 153028, 170000
            // and 180000 files sort after the upper bound.
            if (entry.path().extension() != ".json" || name < "REC_20120820_153012" || name > "REC_20120820_153024_F.json")
                continue;
            const nlohmann::json sidecar = nlohmann::json::parse(ReadFileBytes(entry.path()));
            for (const auto& fix : sidecar.at("gps"))
                made->firstDriveFixes += fix.at("valid").get<bool>() ? 1 : 0;
        }
        return made;
    }();
    return *card;
}

TEST(TripsCommand, JsonGroupsTheDrivesAndNamesWhatItSkipped)
{
    const Card& card = TheCard();
    const ProgramRun run = RunCli({"trips", card.root, "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json out = nlohmann::json::parse(run.out);
    const nlohmann::json& trips = out.at("trips");
    ASSERT_EQ(trips.size(), 3u) << out.dump(1);

    const nlohmann::json& drive = trips[0];
    // Trip 1 runs from 15:30:12 to 15:30:27, the end of the last 3 s file that starts at 15:30:24,
    // so 15 s. The Event counts among its five recordings and as its one event.
    EXPECT_EQ(drive.at("start"), "2012-08-20 15:30:12");
    EXPECT_EQ(drive.at("end"), "2012-08-20 15:30:27");
    EXPECT_EQ(drive.at("seconds"), 15.0);
    EXPECT_EQ(drive.at("recordings"), 5);
    EXPECT_EQ(drive.at("events"), 1);
    EXPECT_GT(drive.at("distance").get<double>(), 0.0);
    EXPECT_EQ(drive.at("distanceUnit"), "km");
    EXPECT_GT(drive.at("topSpeed").get<double>(), 0.0);
    std::vector<std::string> names;
    for (const auto& file : drive.at("files"))
        names.push_back(std::filesystem::path(file.at("path").get<std::string>()).filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"REC_20120820_153012_F.avi", "REC_20120820_153016_F.avi",
                                               "EVT_20120820_153017_F.avi", "REC_20120820_153020_F.avi",
                                               "REC_20120820_153024_F.avi"}));

    EXPECT_EQ(trips[1].at("recordings"), 1) << "one camera only is another trip";
    EXPECT_EQ(trips[1].at("files")[0].at("channels"), 1);
    EXPECT_EQ(trips[2].at("start"), "2012-08-20 17:00:00");
    EXPECT_EQ(trips[2].at("recordings"), 2) << "4 s between the files is within the 5 s allowed";
    ASSERT_EQ(out.at("skipped").size(), 1u);
    // Only the text file at 18:00:00 is skipped.
    EXPECT_NE(out["skipped"][0].at("path").get<std::string>().find("REC_20120820_180000_F.avi"), std::string::npos);
}

TEST(TripsCommand, GapOptionSplitsDrivesAndTextOutputFollowsTheUnits)
{
    const Card& card = TheCard();
    // With no gap allowed, the drive's files (1 s apart) are trips of their own, except where the Event
    // (15:30:17 to :20) runs up to the next file and joins the two.
    const ProgramRun strict = RunCli({"trips", card.root, "--json", "--gap", "0"});
    ASSERT_EQ(strict.exitCode, 0) << strict.err;
    // 3 + 1 + 2 trips: the first drive's four files with the Event joining two of them, the
    // front-only file, and the second drive split in two.
    EXPECT_EQ(nlohmann::json::parse(strict.out).at("trips").size(), 3u + 1u + 2u);
    // 3 s keeps the first drive (1 s between files) and splits the second (4 s).
    const ProgramRun three = RunCli({"trips", card.root, "--json", "--gap", "3"});
    ASSERT_EQ(three.exitCode, 0) << three.err;
    EXPECT_EQ(nlohmann::json::parse(three.out).at("trips").size(), 1u + 1u + 2u);

    const ProgramRun loose = RunCli({"trips", card.root, "--units", "mph"});
    ASSERT_EQ(loose.exitCode, 0) << loose.err;
    // In text mode each trip shows its start, its end, its length as h:mm:ss, then its counts.
    EXPECT_NE(loose.out.find("trip 1  2012-08-20 15:30:12  to 2012-08-20 15:30:27  0:00:15  5 recordings, 1 event"),
              std::string::npos)
        << loose.out;
    // With miles, the distance ends in mi and the top speed in mph.
    EXPECT_TRUE(std::regex_search(loose.out, std::regex(R"(trip 3  2012-08-20 17:00:00 .* 2 recordings, 0 events  [0-9.]+ mi  top [0-9.]+ mph)")))
        << loose.out;
    EXPECT_NE(loose.out.find("skipped  "), std::string::npos);

    for (const std::vector<std::string>& bad : {std::vector<std::string>{"trips", card.root, "--gap", "-1"},
                                               {"trips", card.root, "--gap"},
                                               {"trips"},
                                               {"export", card.root, "--trip", "0", "--gpx", card.dir / "x.gpx"}}) {
        // A negative or missing gap, no path at all, or trip 0 (trips count from 1) are each usage
        // errors.
        EXPECT_EQ(RunCli(bad).exitCode, 2) << bad.back();
    }
}

TEST(TripsCommand, ExportTripWritesOneSegmentARecordingWithoutTheEvent)
{
    const Card& card = TheCard();
    const std::string gpx = card.dir / "drive.gpx";
    const std::string csv = card.dir / "drive.csv";
    const std::string kml = card.dir / "drive.kml";
    const ProgramRun run = RunCli({"export", card.root, "--trip", "1", "--gpx", gpx, "--csv", csv, "--kml", kml});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    const std::string track = ReadFileBytes(gpx);
    // One segment for each of the drive's four REC files.
    EXPECT_EQ(Count(track, "<trkseg>"), 4u) << "the Event repeats the drive's seconds";
    // Every valid fix of those files becomes one track point.
    EXPECT_EQ(Count(track, "<trkpt "), card.firstDriveFixes);
    EXPECT_NE(track.find("<name>Trip 1: REC_20120820_153012_F.avi</name>"), std::string::npos);
    EXPECT_EQ(Count(ReadFileBytes(kml), "<Placemark>"), 4u);

    // The CSV's seconds run on from one file to the next: the fourth file starts 12 s after the first.
    const std::string rows = ReadFileBytes(csv);
    EXPECT_EQ(Count(rows, "\ngps,"), card.firstDriveFixes);
    // The fourth file starts at 15:30:24, 12 s after the first, so its fixes carry seconds 12 to
    // 14 and clocks 153024 to 153026.
    EXPECT_TRUE(std::regex_search(rows, std::regex(R"(\ngps,1[2-4],15302[4-6],)"))) << rows;
    // That file's G-sensor rows also carry seconds from 12 on.
    EXPECT_TRUE(std::regex_search(rows, std::regex(R"(\ngsensor,12\.)")));

    const std::string missing = card.dir / "none.gpx";
    const ProgramRun beyond = RunCli({"export", card.root, "--trip", "9", "--gpx", missing});
    // A trip number past the last trip is a failure on the input (1), not a usage error, and no
    // file is written.
    EXPECT_EQ(beyond.exitCode, 1);
    EXPECT_NE(beyond.err.find("no trip 9"), std::string::npos) << beyond.err;
    EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
