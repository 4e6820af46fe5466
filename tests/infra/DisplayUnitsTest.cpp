#include "infra/DisplayUnits.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

DisplayUnits InZone(const char* name)
{
    std::optional<TimeZone> zone = TimeZone::Load(name);
    EXPECT_TRUE(zone) << name;
    DisplayUnits units;
    if (zone)
        units.zone = std::make_shared<const TimeZone>(std::move(*zone));
    return units;
}

TEST(DisplayUnits, SpeedsInEitherUnit)
{
    EXPECT_EQ(SpeedWithUnit(100.0, SpeedUnit::KilometresPerHour), "100.0 km/h");
    EXPECT_EQ(SpeedWithUnit(100.0, SpeedUnit::MilesPerHour), "62.1 mph");
    EXPECT_NEAR(SpeedInUnit(160.9344, SpeedUnit::MilesPerHour), 100.0, 1e-9);
    struct Case {
        const char* text;
        std::optional<SpeedUnit> unit;
    } cases[] = {{"kmh", SpeedUnit::KilometresPerHour}, {"KM/H", SpeedUnit::KilometresPerHour},
                 {"Mph", SpeedUnit::MilesPerHour},      {"knots", std::nullopt},
                 {"", std::nullopt},                    {"mph ", std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(ParseSpeedUnit(c.text), c.unit) << c.text;
}

// The camera's clock is UTC+9. Moments are chosen at the edges: the day a zone changes to summer time, a
// date that moves back a day, half-hour zones.
TEST(DisplayUnits, CameraTimesShownInAZoneFollowItsOffsetOnTheDay)
{
    struct Case {
        const char* zone;
        int year, month, day, hour, minute;  // on the camera's clock
        const char* shown;
    } cases[] = {
        {"UTC", 2024, 3, 14, 9, 15, "2024-03-14 00:15:00 UTC"},
        // 2024-03-31 01:00 UTC Berlin moves to summer time: 00:59 UTC is still winter, 01:30 UTC is summer.
        {"Europe/Berlin", 2024, 3, 31, 9, 59, "2024-03-31 01:59:00 UTC+01:00"},
        {"Europe/Berlin", 2024, 3, 31, 10, 30, "2024-03-31 03:30:00 UTC+02:00"},
        {"America/New_York", 2024, 1, 1, 5, 0, "2023-12-31 15:00:00 UTC-05:00"},
        {"America/New_York", 2024, 7, 1, 5, 0, "2024-06-30 16:00:00 UTC-04:00"},
        {"Asia/Kolkata", 2024, 7, 1, 12, 0, "2024-07-01 08:30:00 UTC+05:30"},
        {"Asia/Seoul", 2012, 8, 20, 15, 30, "2012-08-20 15:30:00 UTC+09:00"},
    };
    for (const Case& c : cases) {
        const DateTime camera = DateTime::FromCalendar(c.year, c.month, c.day, c.hour, c.minute, 0);
        EXPECT_EQ(ShownTimeText(ShowCameraTime(camera, InZone(c.zone))), c.shown) << c.zone;
    }
    // The camera's own clock is shown as it was written, without a zone; an invalid start stays invalid.
    const DateTime camera = DateTime::FromCalendar(2012, 8, 20, 15, 30, 12);
    EXPECT_EQ(ShownTimeText(ShowCameraTime(camera, DisplayUnits{})), "2012-08-20 15:30:12");
    EXPECT_EQ(ShownTimeText(ShowCameraTime(DateTime{}, InZone("Europe/Berlin"))), "");
}

TEST(DisplayUnits, OnlyRealZoneFilesInsideTheDatabaseAreLoaded)
{
    for (const char* name : {"", "/etc/localtime", "../zoneinfo/UTC", "Europe/../Europe/Berlin", "Europe/", "Mars/Base",
                             "Europe//Berlin", "Europe/Berlin\n"})
        EXPECT_FALSE(TimeZone::Load(name)) << name;

    // Files in the database's folder that are not zones: text, a truncated header, counts past the end.
    TempDir dir;
    std::string berlin = ReadFileBytes("/usr/share/zoneinfo/Europe/Berlin");
    ASSERT_GT(berlin.size(), 200u);
    WriteFileBytes(dir / "Text", "not a zone\n");
    WriteFileBytes(dir / "Short", berlin.substr(0, 30));
    WriteFileBytes(dir / "Cut", berlin.substr(0, berlin.size() / 3));
    std::string huge = berlin;
    huge[32] = '\x7f';  // the transition count of the first header
    WriteFileBytes(dir / "Huge", huge);
    for (const char* name : {"Text", "Short", "Cut", "Huge"})
        EXPECT_FALSE(TimeZone::Load(name, dir.path().string())) << name;
    WriteFileBytes(dir / "Copy", berlin);
    const std::optional<TimeZone> copy = TimeZone::Load("Copy", dir.path().string());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->OffsetAt(1720000000), 2 * 3600);  // July 2024
}

}  // namespace
