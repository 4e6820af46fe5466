// The caption under an evidence video's picture, as data: at a given moment it says what the recording's
// samples say at that moment (its second's GPS record, the last G-sensor record so far), in the units and
// language chosen, with or without the position.

#include "evidence/Caption.h"

#include <gtest/gtest.h>

namespace {

// Three seconds: a fix at 0 and 2, none at 1; G-sensor records at 0.0, 0.5, 1.0, 1.5, 2.0.
RecordingItem ThreeSeconds()
{
    RecordingItem item(DateTime::FromCalendar(2012, 8, 20, 23, 59, 59), Always, "/card/REC.avi", "REC.avi");
    item.gpsSamples = {{37.5, 127.25, 52.34, 235959, true}, {0, 0, 0, 0, false}, {-33.875, -151.2, 100.0, 1, true}};
    for (int i = 0; i < 5; ++i) {
        item.gSensorTimes.push_back(0.5 * i);
        item.gSensorSamples.push_back({0.25 * i, -0.5, 1.0 - 0.125 * i});
    }
    return item;
}

TEST(Caption, SaysTheRecordingsDataAtTheMoment)
{
    const RecordingItem item = ThreeSeconds();
    const CaptionOptions english;
    struct Case {
        double seconds;
        const char* expected;
    } cases[] = {
        {0.0, "2012-08-20 23:59:59   Speed 52.3 km/h   37.50000N 127.25000E   G X +0.00 Y -0.50 Z +1.00"},
        // The last G record at or before the moment; the time is that of the whole second, across midnight.
        {0.49, "2012-08-20 23:59:59   Speed 52.3 km/h   37.50000N 127.25000E   G X +0.00 Y -0.50 Z +1.00"},
        {0.5, "2012-08-20 23:59:59   Speed 52.3 km/h   37.50000N 127.25000E   G X +0.25 Y -0.50 Z +0.88"},
        {1.2, "2012-08-21 00:00:00   No GPS fix   G X +0.50 Y -0.50 Z +0.75"},
        // Southern and western hemispheres.
        {2.99, "2012-08-21 00:00:01   Speed 100.0 km/h   33.87500S 151.20000W   G X +1.00 Y -0.50 Z +0.50"},
        // Past the last GPS record: no fix, the last G record holds.
        {3.5, "2012-08-21 00:00:02   No GPS fix   G X +1.00 Y -0.50 Z +0.50"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CaptionText(item, c.seconds, english), c.expected) << "at " << c.seconds << " s";
}

TEST(Caption, LeavesThePositionOutWhenAskedAndFollowsUnitsAndLanguage)
{
    const RecordingItem item = ThreeSeconds();
    CaptionOptions options;
    options.withLocation = false;
    EXPECT_EQ(CaptionText(item, 0.0, options), "2012-08-20 23:59:59   Speed 52.3 km/h   G X +0.00 Y -0.50 Z +1.00");

    options.units.speed = SpeedUnit::MilesPerHour;
    options.units.zone = std::make_shared<const TimeZone>(*TimeZone::Load("UTC"));
    options.language = Language::Korean;
    // 23:59:59 on the camera's clock (UTC+9) is 14:59:59 UTC.
    EXPECT_EQ(CaptionText(item, 0.0, options),
              "2012-08-20 14:59:59 UTC   \xEC\x86\x8D\xEB\x8F\x84 32.5 mph   G X +0.00 Y -0.50 Z +1.00");
    EXPECT_EQ(CaptionText(item, 1.0, options),
              "2012-08-20 15:00:00 UTC   GPS \xEC\x88\x98\xEC\x8B\xA0 \xEC\x97\x86\xEC\x9D\x8C   G X +0.50 Y -0.50 Z +0.75");
}

TEST(Caption, ARecordingWithoutSamplesOrStartStillGivesALine)
{
    RecordingItem item(DateTime{}, Unknown, "/card/x.avi", "x.avi");
    EXPECT_EQ(CaptionText(item, 1.0, {}), "No GPS fix");
    // More G records than times (a damaged text stream): never read past either list.
    item.gSensorSamples.resize(3);
    item.gSensorTimes = {0.0};
    EXPECT_EQ(CaptionText(item, 5.0, {}), "No GPS fix   G X +0.00 Y +0.00 Z +0.00");
    EXPECT_EQ(CaptionText(item, -1.0, {}), "No GPS fix");
}

}  // namespace
