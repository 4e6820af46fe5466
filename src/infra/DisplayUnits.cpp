/*
 * Converts speeds and distances between km/h and mph, formats them, and shows camera-clock times
 * either unchanged or on a user-chosen zone's clock. ShowCameraTime turns a valid DateTime into
 * whole seconds since 1970 on the camera's clock, shifts them to UTC by the fixed camera offset,
 * asks the zone for its offset at that instant, and rebuilds a DateTime from the shifted seconds;
 * ShownTimeText prints that result with the zone's label. The program-wide DisplayUnits value is
 * copied in and out whole under one mutex, so a reader never sees a speed unit from one setting
 * paired with a zone from another.
 */
#include "infra/DisplayUnits.h"

#include <cmath>
#include <cstdio>
#include <mutex>

namespace {

constexpr double kKilometresPerMile = 1.609344;
// Subtracting this from a DateTime value gives days since 1970: 25569.5 becomes 0.5 days, which is
// 43200 s, noon of 1970-01-01 on that clock.
constexpr long long kDaysFrom1899To1970 = 25569;  // 1899-12-30 .. 1970-01-01

// Guards g_units; both accessors below take it for the whole copy.
std::mutex g_unitsMutex;
DisplayUnits g_units;

// Lower-cases only the ASCII letters A to Z and leaves every other byte as it is, so the result
// does not depend on the locale.
std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

}  // namespace

double SpeedInUnit(double kmh, SpeedUnit unit)
{
    // 100 km/h gives 100 / 1.609344 = 62.14 mph; any other unit returns the value unchanged.
    return unit == SpeedUnit::MilesPerHour ? kmh / kKilometresPerMile : kmh;
}

double DistanceInUnit(double km, SpeedUnit unit)
{
    // 16.09344 km with mph gives 10 mi.
    return unit == SpeedUnit::MilesPerHour ? SpeedInUnit(km, unit) : km;  // the same factor as the speed's
}

const char* DistanceUnitSymbol(SpeedUnit unit)
{
    return unit == SpeedUnit::MilesPerHour ? "mi" : "km";
}

const char* SpeedUnitSymbol(SpeedUnit unit)
{
    return unit == SpeedUnit::MilesPerHour ? "mph" : "km/h";
}

std::optional<SpeedUnit> ParseSpeedUnit(std::string_view text)
{
    const std::string lower = Lower(text);
    // After lowering, "KMH" and "Km/H" match here; "kph" or an empty string falls through to
    // nothing.
    if (lower == "kmh" || lower == "km/h")
        return SpeedUnit::KilometresPerHour;
    if (lower == "mph")
        return SpeedUnit::MilesPerHour;
    return std::nullopt;
}

std::string SpeedWithUnit(double kmh, SpeedUnit unit)
{
    char text[48];
    // 52.34 km/h in mph prints as "32.5 mph".
    std::snprintf(text, sizeof text, "%.1f %s", SpeedInUnit(kmh, unit), SpeedUnitSymbol(unit));
    return text;
}

ShownTime ShowCameraTime(const DateTime& cameraTime, const DisplayUnits& units)
{
    // An invalid moment, or no zone chosen, comes back as it was with an empty clock label.
    if (!cameraTime.IsValid() || !units.zone)
        return {cameraTime, {}};
    // Whole seconds since 1970 on the camera's clock, then in UTC, then on the zone's clock.
    const long long cameraSeconds = std::llround((cameraTime.value - kDaysFrom1899To1970) * 86400.0);
    // With the offset of 9 h (32400 s), 09:00:00 on the camera's clock is 00:00:00 UTC of the same
    // day.
    const long long utc = cameraSeconds - kCameraClockUtcOffsetSeconds;
    // The offset is asked for at this UTC instant, so a zone whose offset changes over the year
    // gives the one in force at that moment.
    const int offset = units.zone->OffsetAt(utc);
    const DateTime::Fields f = FieldsFromEpochSeconds(utc + offset);
    return {DateTime::FromCalendar(f.year, f.month, f.day, f.hour, f.minute, f.second),
            UtcOffsetText(offset)};
}

std::string ShownTimeText(const ShownTime& shown)
{
    if (!shown.at.IsValid())
        return "";
    // ToFields rounds to the nearest second, so the printed time has no fraction.
    const DateTime::Fields f = shown.at.ToFields();
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", f.year, f.month, f.day, f.hour, f.minute,
                  f.second);
    // The label is joined with a single space only when one is set; the camera's clock adds
    // nothing.
    return shown.clock.empty() ? std::string(text) : std::string(text) + " " + shown.clock;
}

void SetDisplayUnits(DisplayUnits units)
{
    std::lock_guard lock(g_unitsMutex);
    // Copies taken earlier keep their own shared_ptr to the previous zone, so replacing it here
    // does not pull it away from a reader.
    g_units = std::move(units);
}

DisplayUnits CurrentDisplayUnits()
{
    std::lock_guard lock(g_unitsMutex);
    return g_units;
}
