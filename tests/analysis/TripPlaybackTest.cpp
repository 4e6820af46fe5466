#include "analysis/TripPlayback.h"

#include "support/SampleCard.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

TripRecording Rec(double at, double duration = 60, int type = Always, int channels = 2)
{
    DateTime start = DateTime::FromCalendar(2012, 8, 20, 10, 0, 0);
    start.value += at / 86400.0;
    return {start, duration, channels, type, true};
}

// Two drives and an Event inside the first, listed out of time order as a sorted-by-type list would be.
const std::vector<TripRecording> kCard = {
    Rec(120),            // 0: drive 1, third file
    Rec(0),              // 1: drive 1, first file
    Rec(70, 20, Event),  // 2: an Event written during drive 1
    Rec(60),             // 3: drive 1, second file
    Rec(4000),           // 4: drive 2, alone
};

TEST(TripPlaybackTest, NextRecordingFollowsTheDrivesTimeNotTheListsOrder)
{
    struct Case {
        std::size_t current;
        std::optional<std::size_t> next;
    };
    for (const Case& c : std::vector<Case>{{1, 3}, {3, 0}, {0, std::nullopt}, {2, std::nullopt}, {4, std::nullopt}}) {
        const TripTimeline timeline = TimelineOf(kCard, c.current);
        EXPECT_EQ(timeline.NextAfter(c.current), c.next) << "current " << c.current;
    }
    // The Event recording is not played through, and a lone drive has no timeline at all.
    EXPECT_EQ(TimelineOf(kCard, 1).parts.size(), 3u);
    EXPECT_TRUE(TimelineOf(kCard, 2).parts.empty());
    EXPECT_TRUE(TimelineOf(kCard, 4).parts.empty());
    EXPECT_TRUE(TimelineOf(kCard, 99).parts.empty());
}

TEST(TripPlaybackTest, AGapOrAnotherCameraLayoutEndsTheRun)
{
    const std::vector<TripRecording> split = {Rec(0), Rec(60, 60, Always, 1), Rec(120)};
    EXPECT_EQ(TimelineOf(split, 0).NextAfter(0), std::nullopt);
    const std::vector<TripRecording> gap = {Rec(0), Rec(70)};
    EXPECT_EQ(TimelineOf(gap, 0).NextAfter(0), std::nullopt);
    EXPECT_EQ(TimelineOf(gap, 0, 10.0).NextAfter(0), std::size_t{1});
}

TEST(TripPlaybackTest, PreloadsOnlyInTheLastSecondsOfAKnownLength)
{
    struct Case {
        float position;
        double duration;
        bool preload;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case& c : std::vector<Case>{{0.0f, 60, false},
                                           {0.9f, 60, false},    // 6 s left
                                           {0.94f, 60, true},    // 3.6 s left
                                           {1.0f, 60, true},
                                           {0.0f, 3, true},      // shorter than the lead: at once
                                           {0.5f, 0, false},     // length unknown
                                           {nan, 60, false},
                                           {2.0f, 60, true}}) {
        EXPECT_EQ(ShouldPreload(c.position, c.duration), c.preload) << c.position << " of " << c.duration;
    }
}

TEST(TripPlaybackTest, TripClockAndFileClockMapBothWays)
{
    // Files of 60 s at 0, 62 and 124 s: two 2 s gaps between them.
    const std::vector<TripRecording> drive = {Rec(0), Rec(62), Rec(124)};
    const TripTimeline timeline = TimelineOf(drive, 1);
    ASSERT_EQ(timeline.parts.size(), 3u);
    EXPECT_DOUBLE_EQ(timeline.Seconds(), 184.0);
    EXPECT_DOUBLE_EQ(*TripSecondsAt(timeline, 1, 0.5f), 92.0);
    EXPECT_FALSE(TripSecondsAt(timeline, 7, 0.5f));

    struct Case {
        double seconds;
        std::size_t index;
        float position;
    };
    for (const Case& c : std::vector<Case>{{0, 0, 0.0f},
                                           {-5, 0, 0.0f},       // before the start: the start
                                           {30, 0, 0.5f},
                                           {61, 1, 0.0f},       // in a gap: the next file's start
                                           {92, 1, 0.5f},
                                           {154, 2, 0.5f},
                                           {500, 2, 0.999f}}) {  // past the end: the last picture
        const auto moment = MomentAt(timeline, c.seconds);
        ASSERT_TRUE(moment);
        EXPECT_EQ(moment->index, c.index) << c.seconds;
        EXPECT_NEAR(moment->position, c.position, 1e-4) << c.seconds;
    }
    EXPECT_FALSE(MomentAt(TripTimeline{}, 10));
}

TEST(TripPlaybackTest, ReadsLengthAndCamerasFromTheHeaderAlone)
{
    TempDir dir;
    const std::string path = MakeRecording(dir.path(), {"--seconds", "3", "--channels", "2"});
    RecordingItem item(DateTime::FromCalendar(2012, 8, 20, 15, 30, 12), Always, path, "REC_20120820_153012_F.avi");
    const TripRecording read = ReadTripRecording(item);
    EXPECT_NEAR(read.duration, 3.0, 0.05);
    EXPECT_EQ(read.channelCount, 2);

    RecordingItem missing(item.startTime, Always, dir / "gone.avi", "gone.avi");
    EXPECT_EQ(ReadTripRecording(missing).duration, 0.0);
}

}  // namespace
