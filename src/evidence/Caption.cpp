/*
 * Builds one caption line from a recording's samples. It joins, by three spaces, the shown time of
 * the current whole second, then speed and optionally position from that second's GPS sample (or a
 * no-fix label), then the latest G-sensor reading at or before the moment.
 */
#include "evidence/Caption.h"

#include "infra/StringIds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// snprintf truncates anything longer than 95 characters; arguments beyond those the format uses
// are ignored.
std::string Format(const char* format, double a, double b = 0, double c = 0)
{
    char text[96];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

}  // namespace

std::string CaptionText(const RecordingItem& item, double seconds, const CaptionOptions& options)
{
    // Negative moments count as 0, and flooring keeps the time and the GPS index on the same
    // second. At 12.7 s, the time shown is start plus 12 s and GPS sample 12 is used.
    const double wholeSeconds = std::floor(std::max(0.0, seconds));
    std::string line;
    if (item.startTime.IsValid()) {
        // The start time's value counts days, so each second adds 1/86400; 43200 s adds 0.5.
        const DateTime at{item.startTime.value + wholeSeconds / 86400.0, DateTime::Valid};
        line = ShownTimeText(ShowCameraTime(at, options.units));
    }

    const auto second = static_cast<size_t>(wholeSeconds);
    const GpsSample* gps = second < item.gpsSamples.size() && item.gpsSamples[second].valid
                               ? &item.gpsSamples[second]
                               : nullptr;
    const auto add = [&line](const std::string& part) { line += (line.empty() ? "" : "   ") + part; };
    if (!gps) {
        add(LoadString(StringId::kEvidenceNoFix, options.language));
    } else {
        add(LoadString(StringId::kEvidenceSpeed, options.language) + " " + SpeedWithUnit(gps->speed, options.units.speed));
        if (options.withLocation)
            add(Format("%.5f", std::fabs(gps->latitude)) + (gps->latitude < 0 ? "S " : "N ") +
                Format("%.5f", std::fabs(gps->longitude)) + (gps->longitude < 0 ? "W" : "E"));
    }

    // The last G-sensor record at or before the moment.
    const auto after = std::upper_bound(item.gSensorTimes.begin(), item.gSensorTimes.end(), seconds);
    const size_t count = std::min(item.gSensorSamples.size(), item.gSensorTimes.size());
    // upper_bound finds the first record later than the moment; the one before it is the last at
    // or before. With times {0, 0.5, 1.0} and seconds 0.7, that is record 1. A moment before the
    // first record, or an index past either array, adds no G part.
    if (after != item.gSensorTimes.begin() && static_cast<size_t>(after - item.gSensorTimes.begin()) <= count) {
        const GSensorSample& g = item.gSensorSamples[static_cast<size_t>(after - item.gSensorTimes.begin()) - 1];
        add(Format("G X %+.2f Y %+.2f", g.x, g.y) + Format(" Z %+.2f", g.z));
    }
    return line;
}
