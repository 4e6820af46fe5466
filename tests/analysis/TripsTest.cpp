/*
 * Tests how GroupIntoTrips gathers a card's recordings into trips, and how MeasureTrip computes a
 * trip's distance and top speed. Rec builds TripRecordings at second offsets from one clock time.
 * The grouping table compares each trip's recording positions and its count of Events. A shuffled
 * 400-file card checks properties that hold for any grouping. The figures tests build recordings
 * driving north at a steady speed, then plant bad fixes to show which steps the distance leaves
 * out.
 */
#include "analysis/Trips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// A recording starting `at` seconds after 2012-08-20 10:00:00 on the camera's clock.
TripRecording Rec(double at, double duration = 60, int type = Always, int channels = 2, bool playable = true)
{
    DateTime start = DateTime::FromCalendar(2012, 8, 20, 10, 0, 0);
    // Adding seconds over 86400 implies DateTime's value counts days.
    start.value += at / 86400.0;
    // The aggregate order is start, duration, channels, type, playable.
    return {start, duration, channels, type, playable};
}

TripRecording NoTime(int type = Always)
{
    // A default DateTime gives a recording with no known start. The table expects it in a trip of
    // its own, after the timed ones.
    return {DateTime{}, 60, 2, type, true};
}

struct GroupingCase {
    std::string name;
    std::vector<TripRecording> recordings;
    std::vector<std::vector<std::size_t>> trips;  // positions of each trip's recordings, in time order
    std::vector<std::size_t> events;              // Event recordings of each trip
    // With the default, the table's cases show that a 5 s pause between one file's end and the
    // next start still joins, and 6 s splits.
    double gap = kDefaultTripGapSeconds;
};

// In the long-file case, Rec(0, 300) ends at 300, so Rec(303) is 3 s after the latest end, even
// though the Event before it ended at 90. In the last case, Rec(0) and Rec(120) are split by a 60
// s pause. The untimed, zero-length and unplayable recordings then follow in list order.
const std::vector<GroupingCase> kGroupingCases = {
    {"empty list", {}, {}, {}},
    {"three minutes back to back", {Rec(0), Rec(60), Rec(120)}, {{0, 1, 2}}, {0}},
    {"gap exactly at the limit joins", {Rec(0), Rec(65)}, {{0, 1}}, {0}},
    {"gap a second over the limit splits", {Rec(0), Rec(66)}, {{0}, {1}}, {0, 0}},
    {"a longer gap allowed by the option", {Rec(0), Rec(80)}, {{0, 1}}, {0}, 20.0},
    {"no gap allowed: only touching files chain", {Rec(0), Rec(60), Rec(121)}, {{0, 1}, {2}}, {0, 0}, 0.0},
    {"channel layout changes mid-drive", {Rec(0), Rec(60, 60, Always, 1), Rec(120, 60, Always, 1)},
     {{0}, {1, 2}}, {0, 0}},
    {"an Event written beside a drive's file belongs to it",
     {Rec(0), Rec(60), Rec(75, 20, Event), Rec(120)}, {{0, 1, 2, 3}}, {1}},
    {"an Event between two files keeps the drive whole", {Rec(0), Rec(62, 30, Event), Rec(94)}, {{0, 1, 2}}, {1}},
    {"an Event after the drive, beyond the gap, stands alone", {Rec(0), Rec(70, 30, Event)}, {{0}, {1}}, {0, 1}},
    {"parking after driving is another trip", {Rec(0), Rec(60, 60, Parking), Rec(120, 60, ParkingMotion)},
     {{0}, {1, 2}}, {0, 0}},
    {"an Event at a parked car joins the parking", {Rec(0, 60, Parking), Rec(61, 20, Event), Rec(82, 60, Parking)},
     {{0, 1, 2}}, {1}},
    {"an Event first, then the drive it starts", {Rec(0, 30, Event), Rec(31), Rec(91)}, {{0, 1, 2}}, {1}},
    {"unsorted input, two drives", {Rec(180), Rec(0), Rec(1000), Rec(60), Rec(120), Rec(1060)},
     {{1, 3, 4, 0}, {2, 5}}, {0, 0}},
    {"equal starts keep list order", {Rec(0, 60, Event), Rec(0), Rec(60)}, {{0, 1, 2}}, {1}},
    {"a long file's end counts, not the last one's", {Rec(0, 300), Rec(60, 30, Event), Rec(303)}, {{0, 1, 2}}, {1}},
    {"unknown start, no duration, unplayable: each alone, last",
     {Rec(0), NoTime(), Rec(60, 0), Rec(120), Rec(60, 60, Always, 2, false)}, {{0}, {3}, {1}, {2}, {4}},
     {0, 0, 0, 0, 0}},
};

TEST(TripGrouping, CasesOfTheTable)
{
    for (const GroupingCase& c : kGroupingCases) {
        SCOPED_TRACE(c.name);
        const std::vector<Trip> trips = GroupIntoTrips(c.recordings, c.gap);
        std::vector<std::vector<std::size_t>> members;
        std::vector<std::size_t> events;
        // Only membership and Event counts are compared; trip times are checked by the tests
        // below.
        for (const Trip& trip : trips) {
            members.push_back(trip.recordings);
            events.push_back(trip.events);
        }
        EXPECT_EQ(members, c.trips);
        EXPECT_EQ(events, c.events);
    }
}

TEST(TripGrouping, EveryRecordingInExactlyOneTripAndTimesSpanIt)
{
    // A card's worth with pauses, Events, a second camera unplugged for a while, shuffled.
    std::vector<TripRecording> recordings;
    double at = 0;
    for (int i = 0; i < 400; ++i) {
        // Files 100 to 149 and 250 to 299 have one camera, so the layout changes four times.
        const int channels = (i / 50) % 3 == 2 ? 1 : 2;
        recordings.push_back(Rec(at, 60, i % 17 == 0 ? Event : Always, channels));
        // After every 23rd file comes a 600 s pause. Otherwise the next file starts 0 to 3 s after
        // this one ends, within the default gap.
        at += i % 23 == 0 ? 600 : 60 + i % 4;
    }
    // Reversing the list means the grouping must sort by time itself.
    std::reverse(recordings.begin(), recordings.end());
    const std::vector<Trip> trips = GroupIntoTrips(recordings);
    std::vector<int> seen(recordings.size(), 0);
    for (const Trip& trip : trips) {
        ASSERT_FALSE(trip.recordings.empty());
        for (std::size_t k = 0; k < trip.recordings.size(); ++k) {
            const std::size_t index = trip.recordings[k];
            ++seen[index];
            const double start = EpochSeconds(recordings[index].start);
            // The small tolerance absorbs rounding from storing times as fractions of a day.
            EXPECT_GE(start, EpochSeconds(trip.start) - 1e-3);
            EXPECT_LE(start + 60, EpochSeconds(trip.end) + 1e-3);
            EXPECT_EQ(recordings[index].channelCount, recordings[trip.recordings.front()].channelCount);
            if (k > 0) {
                EXPECT_GE(start, EpochSeconds(recordings[trip.recordings[k - 1]].start));
            }
        }
        EXPECT_GE(trip.Seconds(), 60.0);
    }
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int n) { return n == 1; }));
    // With 18 long pauses and four layout changes the count lands between these loose bounds.
    EXPECT_GT(trips.size(), 10u);
    EXPECT_LT(trips.size(), 60u);
}

TEST(TripGrouping, TripTimesAreTheFirstStartAndTheLatestEnd)
{
    const std::vector<TripRecording> recordings = {Rec(60), Rec(0), Rec(100, 45, Event)};
    const std::vector<Trip> trips = GroupIntoTrips(recordings);
    ASSERT_EQ(trips.size(), 1u);
    EXPECT_EQ(trips[0].start.ToFields().second, 0);
    const DateTime::Fields end = trips[0].end.ToFields();
    // The end is the Event's 100 + 45 = 145 s, later than the drive's last file, which ends at 120
    // s.
    EXPECT_EQ(end.minute * 60 + end.second, 145);
    EXPECT_DOUBLE_EQ(trips[0].Seconds(), 145.0);
    // The Event's minutes are the drive's: its track is the other two files'.
    EXPECT_EQ(trips[0].track, (std::vector<std::size_t>{1, 0}));

    const std::vector<TripRecording> eventsOnly = {Rec(0, 30, Event), Rec(31, 30, Event)};
    // A trip made only of Events uses those Events as its track.
    EXPECT_EQ(GroupIntoTrips(eventsOnly).at(0).track, (std::vector<std::size_t>{0, 1}));
}

// ---- Distance and top speed ----

constexpr double kKmPerDegreeLatitude = 6371.0088 * 3.14159265358979323846 / 180.0;

// A recording driving north at `kmh` from latitude `from`, one fix a second.
RecordingItem Driving(int minute, int seconds, double from, double kmh, int type = Always)
{
    RecordingItem item(DateTime::FromCalendar(2012, 8, 20, 10, minute, 0), type, "x.avi", "x.avi");
    for (int i = 0; i < seconds; ++i)
        item.gpsSamples.push_back({from + i * kmh / 3600.0 / kKmPerDegreeLatitude, 127.0, kmh, 0, true});
    // Marking the metadata loaded lets MeasureTrip use these fixes as they stand.
    item.metadataLoaded = true;
    item.duration = seconds;
    return item;
}

TEST(TripFigures, DistanceAcrossFilesWithoutGlitches)
{
    RecordingItem first = Driving(0, 60, 37.0, 72.0);
    // The second file starts one step past the first's last fix, so the step across the files is
    // also 20 m.
    const double next = first.gpsSamples.back().latitude + 72.0 / 3600.0 / kKmPerDegreeLatitude;
    RecordingItem second = Driving(1, 60, next, 72.0);
    second.gpsSamples[10].valid = false;                    // a tunnel: the next step spans two seconds
    second.gpsSamples[30].latitude += 1.0;                  // a jump of 111 km in a second
    second.gpsSamples[40].speed = 900.0;                    // a speed no car has
    second.gpsSamples[41].longitude = std::numeric_limits<double>::quiet_NaN();
    const RecordingItem* items[] = {&first, &second};

    const TripFigures figures = MeasureTrip(items);
    EXPECT_TRUE(figures.hasGps);
    // The 900 km/h reading is not taken as the top speed.
    EXPECT_DOUBLE_EQ(figures.topSpeedKmh, 72.0);
    // 120 fixes 20 m apart, 119 steps: 2.38 km. The steps into and out of the jump are not counted (40 m);
    // the tunnel's and the unreadable fix's steps span two seconds and are.
    EXPECT_NEAR(figures.distanceKm, 2.38 - 0.04, 0.001);
}

TEST(TripFigures, NoFixesNoFigures)
{
    RecordingItem quiet = Driving(0, 60, 37.0, 50.0);
    for (GpsSample& fix : quiet.gpsSamples)
        fix.valid = false;
    const RecordingItem* items[] = {&quiet};
    const TripFigures figures = MeasureTrip(items);
    // With every fix invalid there is no GPS, and both figures stay at zero; an empty list gives
    // zero distance too.
    EXPECT_FALSE(figures.hasGps);
    EXPECT_EQ(figures.distanceKm, 0.0);
    EXPECT_EQ(figures.topSpeedKmh, 0.0);
    EXPECT_EQ(MeasureTrip({}).distanceKm, 0.0);
}

}  // namespace
