/*
 * Tests the trip-wide GPS track and G-sensor trace built from several recordings. SplitTripTrack
 * cuts the fixes into stretches flagged as inside or outside a playing time span. JoinTripTrace
 * puts every part's G-sensor samples on one clock and records where each file begins, and
 * TripTraceIndexAt finds the sample for an absolute moment. ReadTripTrack loads the parts from
 * files. Made-up parts encode each fix's second into the trip in its latitude, so every stretch
 * can be checked as a short list of integers.
 */
#include "analysis/TripTrack.h"

#include "support/SampleCard.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Every part start and every playing span below is this base plus an offset, so the functions
// under test always see absolute epoch seconds.
constexpr double kStart = 1345476612.0;  // 2012-08-20 15:30:12

// A recording of `seconds` fixes from `at` seconds into the trip; fix i at latitude (at + i) / 10000 (11 m a
// second, 40 km/h). The
// fixes listed in `gaps` have none.
TripPart Part(double at, int seconds, std::vector<int> gaps = {})
{
    TripPart part;
    // The path only labels the part; two parts at the same whole-second offset would share it.
    part.path = "REC_" + std::to_string(int(at)) + ".avi";
    part.start = kStart + at;
    part.duration = seconds;
    // With one fix a second, fix i's latitude times 10000 is at + i, the integer the expectation
    // tables list.
    for (int i = 0; i < seconds; ++i)
        part.fixes.push_back({(at + i) / 10000.0, 127.0, 40.0, 0, true});
    // Gap indices address fixes directly and must be below `seconds`.
    for (const int gap : gaps)
        part.fixes[std::size_t(gap)].valid = false;
    return part;
}

// A stretch as the latitudes of its points times 10000, -1 for a point without a fix.
std::vector<int> Latitudes(const TrackStretch& stretch)
{
    std::vector<int> out;
    for (const auto& point : stretch.points)
        out.push_back(point ? int(std::lround(point->latitude * 10000.0)) : -1);
    return out;
}

// The span is given as offsets into the trip. Each expected stretch pairs its current flag with
// its points as Latitudes would print them.
struct SplitCase {
    std::string name;
    std::vector<TripPart> parts;
    double currentFrom, currentTo;  // seconds into the trip
    std::vector<std::pair<bool, std::vector<int>>> stretches;
};

TEST(TripTrackSplit, StretchesInAndOutOfThePlayingRecording)
{
    // The first case shows the span is half-open: playing 0 to 3 holds fixes 0, 1, 2, and fix 3 is
    // quiet. Edge points such as 2 and 5 appear in both neighbouring stretches so the line stays
    // unbroken. In the tunnel case the second part holds fixes 2 to 5 with 3 and 4 missing, giving
    // {1, 2, -1, -1, 5}.
    const std::vector<SplitCase> cases = {
        {"first of three files playing", {Part(0, 3), Part(3, 3), Part(6, 3)}, 0, 3,
         {{true, {0, 1, 2}}, {false, {2, 3, 4, 5, 6, 7, 8}}}},
        {"middle file: quiet, stressed, quiet, joined at the edges", {Part(0, 3), Part(3, 3), Part(6, 3)}, 3, 6,
         {{false, {0, 1, 2}}, {true, {2, 3, 4, 5}}, {false, {5, 6, 7, 8}}}},
        {"last file playing", {Part(0, 3), Part(3, 3), Part(6, 3)}, 6, 9,
         {{false, {0, 1, 2, 3, 4, 5}}, {true, {5, 6, 7, 8}}}},
        {"a second gap between files: one line on", {Part(0, 3), Part(4, 3)}, 0, 3,
         {{true, {0, 1, 2}}, {false, {2, 4, 5, 6}}}},
        {"no fix where the playing file begins: no joining point", {Part(0, 3), Part(3, 3, {0})}, 3, 6,
         {{false, {0, 1, 2}}, {true, {-1, 4, 5}}}},
        {"no fix at the end of the one before: no joining point", {Part(0, 3, {2}), Part(3, 3)}, 3, 6,
         {{false, {0, 1, -1}}, {true, {3, 4, 5}}}},
        {"a tunnel inside the playing file breaks its line only", {Part(0, 2), Part(2, 4, {1, 2})}, 2, 6,
         {{false, {0, 1}}, {true, {1, 2, -1, -1, 5}}}},
        {"an Event inside a file stresses the drive's fixes of its time", {Part(0, 10)}, 4, 7,
         {{false, {0, 1, 2, 3}}, {true, {3, 4, 5, 6}}, {false, {6, 7, 8, 9}}}},
        {"a playing file outside the trip stresses nothing", {Part(0, 3), Part(3, 3)}, 100, 160,
         {{false, {0, 1, 2, 3, 4, 5}}}},
        {"no fixes at all", {Part(0, 0), Part(0, 0)}, 0, 60, {}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        TripTrack track{c.parts};
        // Only the playing span's absolute times are passed; the track itself carries each part's
        // start.
        const std::vector<TrackStretch> stretches = SplitTripTrack(track, kStart + c.currentFrom, kStart + c.currentTo);
        // Asserting the count first keeps the indexing into c.stretches in range.
        ASSERT_EQ(stretches.size(), c.stretches.size());
        for (std::size_t i = 0; i < stretches.size(); ++i) {
            EXPECT_EQ(stretches[i].current, c.stretches[i].first) << "stretch " << i;
            EXPECT_EQ(Latitudes(stretches[i]), c.stretches[i].second) << "stretch " << i;
        }
    }
}

TEST(TripTrackSplit, AJumpNoCarCouldMakeBreaksTheLine)
{
    // A jump of 0.1 degrees (11 km) in a second is no drive.
    TripPart first = Part(0, 3);
    TripPart second = Part(3, 3);
    // Shifting by 0.1 degrees turns the second file's latitudes into 1003, 1004 and 1005 on the
    // Latitudes scale.
    for (GpsSample& fix : second.fixes)
        fix.latitude += 0.1;
    // In the first case the jump appears as a -1 between 2 and 1003 inside a single quiet stretch.
    // In the second, the current stretch starts at 1003 and does not repeat 2.
    const struct {
        const char* name;
        double currentFrom, currentTo;
        std::vector<std::pair<bool, std::vector<int>>> stretches;
    } cases[] = {
        {"inside a stretch", 100, 160, {{false, {0, 1, 2, -1, 1003, 1004, 1005}}}},
        {"where the played file begins: no joining point", 3, 6, {{false, {0, 1, 2}}, {true, {1003, 1004, 1005}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<TrackStretch> stretches =
            SplitTripTrack(TripTrack{{first, second}}, kStart + c.currentFrom, kStart + c.currentTo);
        ASSERT_EQ(stretches.size(), c.stretches.size());
        for (std::size_t i = 0; i < stretches.size(); ++i) {
            EXPECT_EQ(stretches[i].current, c.stretches[i].first) << "stretch " << i;
            EXPECT_EQ(Latitudes(stretches[i]), c.stretches[i].second) << "stretch " << i;
        }
    }
}

TEST(TripTrackSplit, FixesOutOfRangeOrNotNumbersBreakTheLine)
{
    TripPart part = Part(0, 4);
    part.fixes[1].latitude = std::numeric_limits<double>::quiet_NaN();
    part.fixes[2].longitude = 200.0;
    const std::vector<TrackStretch> stretches = SplitTripTrack(TripTrack{{part}}, kStart, kStart + 4);
    ASSERT_EQ(stretches.size(), 1u);
    // The NaN latitude and the out-of-range longitude each become a hole. All four seconds are
    // current, so there is one stretch.
    EXPECT_EQ(Latitudes(stretches[0]), (std::vector<int>{0, -1, -1, 3}));
}

// Two G-sensor samples a second.
TripPart TracePart(double at, int seconds)
{
    TripPart part = Part(at, seconds);
    for (int i = 0; i < seconds * 2; ++i) {
        // x holds the sample's own offset into the trip, so a joined sample shows which file it
        // came from: 2.0 is the second file's first.
        part.gSensor.push_back({at + i / 2.0, 0.0, 1.0});
        // Sample times run from each file's own start in half-second steps.
        part.gSensorTimes.push_back(i / 2.0);
    }
    return part;
}

TEST(TripTrace, JoinedInTimeOrderWithTheBoundariesOfEveryFile)
{
    TripPart silent = Part(4, 2);  // a file without G-sensor data adds no boundary
    // Samples are 4 + 4 + 0 + 2 = 10. Boundaries mark the first sample of each later file that has
    // samples, so the silent part adds none.
    const TripTrace trace = JoinTripTrace(TripTrack{{TracePart(0, 2), TracePart(2, 2), silent, TracePart(6, 1)}});
    ASSERT_EQ(trace.samples.size(), 10u);
    EXPECT_EQ(trace.boundaries, (std::vector<std::size_t>{4, 8}));
    EXPECT_DOUBLE_EQ(trace.samples[4].x, 2.0) << "the second file's first sample";
    // The last part starts at 6 s, and its second sample is half a second in.
    EXPECT_DOUBLE_EQ(trace.times[9], kStart + 6.5);
    EXPECT_TRUE(std::is_sorted(trace.times.begin(), trace.times.end()));
}

TEST(TripTrace, SamplesWithoutTimesSpreadOverTheirFileAndOverlapsStayInOrder)
{
    TripPart untimed = Part(0, 2);
    // Four samples with no times over a 2 s file are spread half a second apart, which puts sample
    // 1 at 0.5 s.
    untimed.gSensor.assign(4, {});
    TripPart early = TracePart(1, 2);  // starts a second before the first file ends
    const TripTrace trace = JoinTripTrace(TripTrack{{untimed, early}});
    ASSERT_EQ(trace.times.size(), 8u);
    EXPECT_DOUBLE_EQ(trace.times[1], kStart + 0.5);
    // The early file's first sample would fall at 1.0 s, before the first file's last at 1.5 s, so
    // it is held at 1.5 s.
    EXPECT_DOUBLE_EQ(trace.times[4], kStart + 1.5) << "held at the first file's last sample, not before it";
    EXPECT_TRUE(std::is_sorted(trace.times.begin(), trace.times.end()));
}

TEST(TripTrace, IndexAtAMoment)
{
    const TripTrace trace = JoinTripTrace(TripTrack{{TracePart(0, 2), TracePart(3, 2)}});
    // The table shows the lookup picks the last sample at or before the moment: 0.49 s gives
    // sample 0 and 0.5 s gives sample 1. Moments outside the trip clamp to its ends.
    const struct {
        double at;  // seconds into the trip
        std::optional<std::size_t> index;
    } cases[] = {
        {-5.0, 0},      // before the trip: its first sample
        {0.0, 0},       {0.49, 0}, {0.5, 1},
        {2.7, 3},       // between the files: the last sample of the first
        {3.0, 4},       // the second file's first sample
        {100.0, 7},     // after the trip: its last sample
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TripTraceIndexAt(trace, kStart + c.at), c.index) << "at " << c.at;
    // An empty trace has no sample to clamp to, so the lookup returns nothing.
    EXPECT_EQ(TripTraceIndexAt(TripTrace{}, kStart), std::nullopt);
}

TEST(TripTrackReading, ReadsTheFilesOfADriveInTimeOrderAndSkipsWhatIsNoRecording)
{
    TempDir dir;
    const fs::path card = dir.path() / "card";
    // The sample card holds one drive of three 4-second recordings.
    ASSERT_EQ(RunSampleCard({"drive", card.string(), "--recordings", "3", "--seconds", "4"}).exitCode, 0);
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(card))
        if (entry.path().extension() == ".avi")
            paths.push_back(entry.path().string());
    // Reverse name order hands the files newest first, so the start check below shows that reading
    // sorts them.
    std::sort(paths.rbegin(), paths.rend());  // newest first: reading puts them in order
    ASSERT_EQ(paths.size(), 3u);
    // The name looks like a recording but the contents are not one, so the file is expected to be
    // dropped and three parts remain.
    WriteFileBytes(dir.path() / "REC_20120820_153100_F.avi", "not a recording");
    paths.push_back((dir.path() / "REC_20120820_153100_F.avi").string());

    const TripTrack track = ReadTripTrack(paths);
    ASSERT_EQ(track.parts.size(), 3u);
    for (std::size_t i = 0; i < track.parts.size(); ++i) {
        SCOPED_TRACE(track.parts[i].path);
        EXPECT_FALSE(track.parts[i].fixes.empty());
        EXPECT_FALSE(track.parts[i].gSensor.empty());
        if (i > 0) {
            EXPECT_GT(track.parts[i].start, track.parts[i - 1].start);
        }
    }
    const TripTrace trace = JoinTripTrace(track);
    // Three files with G-sensor data give two boundaries.
    EXPECT_EQ(trace.boundaries.size(), 2u);

    // The cancel flag is set before the call, so reading stops and returns no parts.
    std::atomic<bool> cancel{true};
    EXPECT_TRUE(ReadTripTrack(paths, &cancel).parts.empty());
}

}  // namespace
