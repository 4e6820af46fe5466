#pragma once

#include "infra/DateTime.h"
#include "infra/TimeZone.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

// How speeds and times are shown to the user: the speed in km/h or mph, and times either on the camera's
// own clock (as it wrote them in its file names) or in a time zone the user chose. Stored values never
// change: recordings, the card's files and the samples stay in the camera's units.

enum class SpeedUnit { KilometresPerHour, MilesPerHour };

// The camera's clock runs at this offset from UTC: the clock its GPS times are read in.
inline constexpr int kCameraClockUtcOffsetSeconds = 9 * 3600;

double SpeedInUnit(double kmh, SpeedUnit unit);
// "km/h" or "mph".
const char* SpeedUnitSymbol(SpeedUnit unit);
// "kmh"/"km/h" or "mph", in any case; nothing for anything else.
std::optional<SpeedUnit> ParseSpeedUnit(std::string_view text);
// The speed with one decimal and its unit: "52.3 km/h".
std::string SpeedWithUnit(double kmh, SpeedUnit unit);

// A distance in the unit that goes with the speed's (km or miles), and its symbol.
double DistanceInUnit(double km, SpeedUnit unit);
const char* DistanceUnitSymbol(SpeedUnit unit);

struct DisplayUnits {
    SpeedUnit speed = SpeedUnit::KilometresPerHour;
    std::shared_ptr<const TimeZone> zone;  // none: the camera's clock
};

// A moment as it is shown, with the clock it is shown on.
struct ShownTime {
    DateTime at;
    std::string clock;  // empty on the camera's clock; "UTC+01:00" for a zone
};

// A moment of the camera's clock on the chosen clock.
ShownTime ShowCameraTime(const DateTime& cameraTime, const DisplayUnits& units);
// "2024-03-14 09:15:02", then " UTC+01:00" when a zone is chosen; "" for an invalid moment.
std::string ShownTimeText(const ShownTime& shown);

// The units the whole program shows; set by the main window from its options and by the command-line tool
// from its flags, read from any thread.
void SetDisplayUnits(DisplayUnits units);
DisplayUnits CurrentDisplayUnits();
