/*
 * Turns a recording's metadata into display text: the kind's label, the reason an item cannot be
 * played, and the start as "YYYY-MM-DD" and "HH:MM:SS", on the camera's clock at construction and
 * in the chosen zone through GetShownStart.
 */
#include "recording/RecordingItem.h"

#include "infra/StringIds.h"
#include "infra/StringTable.h"

#include <cstdio>
#include <utility>

namespace {

template <typename... Args>
std::string Format(const char* format, Args... args)
{
    // snprintf truncates to the 64-byte buffer instead of overflowing; the patterns used here stay
    // far shorter.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

void SetDateAndTimeTexts(const DateTime& moment, std::string& date, std::string& time)
{
    const DateTime::Fields fields = moment.ToFields();
    // %.2d pads to two digits, so August gives "08"; an invalid start whose fields are -1 prints
    // as "-1--1--1".
    date = Format("%d-%.2d-%.2d", fields.year, fields.month, fields.day);
    time = Format("%.2d:%.2d:%.2d", fields.hour, fields.minute, fields.second);
}

}  // namespace

std::string GetRecordingTypeLabel(int type)
{
    switch (type) {
    case Event: return LoadString(StringId::kEventText);
    case Always: return LoadString(StringId::kAlwaysText);
    case Parking: return LoadString(StringId::kParkingText);
    case ParkingMotion: return LoadString(StringId::kParkingMotionText);
    // Unlike the other kinds, this label is not translated.
    case Unknown: return "Unknown";
    default: return {};
    }
}

std::string GetUnreadableText(const RecordingItem& item)
{
    if (item.IsPlayable())
        return {};
    // The item's string id is the format, and the system's text for the error number fills its
    // placeholder.
    return FormatString(item.unreadable, {SystemErrorText(item.unreadableError)});
}

RecordingItem::RecordingItem(DateTime start, int32_t kind, std::string filePath, std::string name)
    : startTime(start), path(std::move(filePath)), fileName(std::move(name)), type(kind)
{
    SetDateAndTimeTexts(startTime, dateText, timeText);
}

ShownStart GetShownStart(const DateTime& cameraStart, const DisplayUnits& units)
{
    const ShownTime shown = ShowCameraTime(cameraStart, units);
    ShownStart start;
    start.clock = shown.clock;
    SetDateAndTimeTexts(shown.at, start.dateText, start.timeText);
    return start;
}
