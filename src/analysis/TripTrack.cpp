/*
 * Loads the GPS and G-sensor data of a trip's recordings and lays it on epoch time for the map and
 * the graph. ReadTripTrack produces time-ordered TripParts. SplitTripTrack cuts their fixes into
 * stretches inside or outside the playing recording's span. JoinTripTrace concatenates the
 * G-sensor samples with ascending times, which TripTraceIndexAt searches by binary search.
 */
#include "analysis/TripTrack.h"

#include "analysis/Trips.h"

#include "recording/LoadRecording.h"

#include <algorithm>
#include <cmath>

namespace {

bool IsFix(const GpsSample& fix)
{
    // A fix must be flagged valid and have finite, in-range coordinates; anything else becomes a
    // none point that breaks the line.
    return fix.valid && std::isfinite(fix.latitude) && std::isfinite(fix.longitude) &&
           std::abs(fix.latitude) <= 90.0 && std::abs(fix.longitude) <= 180.0;
}

}  // namespace

TripTrack ReadTripTrack(const std::vector<std::string>& paths, const std::atomic<bool>* cancel)
{
    TripTrack track;
    for (const std::string& path : paths) {
        // Cancellation is checked only between files, so one load always finishes.
        if (cancel && *cancel)
            break;
        std::string reason;
        const std::unique_ptr<RecordingItem> item = LoadRecording(path, reason);
        // A recording without a valid start has no place on the trip's time, so it is skipped.
        if (!item || !item->startTime.IsValid())
            continue;
        track.parts.push_back({path, EpochSeconds(item->startTime), static_cast<double>(item->duration),
                               std::move(item->gpsSamples), std::move(item->gSensorSamples),
                               std::move(item->gSensorTimes)});
    }
    // Stable, so files with equal starts keep the order of paths.
    std::stable_sort(track.parts.begin(), track.parts.end(),
                     [](const TripPart& a, const TripPart& b) { return a.start < b.start; });
    return track;
}

std::vector<TrackStretch> SplitTripTrack(const TripTrack& track, double currentStart, double currentEnd)
{
    std::vector<TrackStretch> stretches;
    std::optional<TrackPoint> last;  // the newest point, carried into the next stretch
    const GpsSample* lastFix = nullptr;
    double lastFixTime = 0.0;
    for (const TripPart& part : track.parts) {
        for (std::size_t i = 0; i < part.fixes.size(); ++i) {
            const GpsSample& fix = part.fixes[i];
            const double time = part.start + static_cast<double>(i);
            const bool current = time >= currentStart && time < currentEnd;
            std::optional<TrackPoint> point;
            bool jump = false;
            if (IsFix(fix)) {
                point = TrackPoint{fix.latitude, fix.longitude};
                // The gap is at least one second, so fixes at the same second never divide by
                // zero; e.g. 1 km in 1 s is 3600 km/h, over kFastestPlausibleKmh, which makes a
                // jump.
                const double hours = std::max(time - lastFixTime, 1.0) / 3600.0;
                jump = lastFix && DistanceKm(*lastFix, fix) / hours > kFastestPlausibleKmh;
                // The last fix moves on even after a jump, so the line resumes from the new
                // position.
                lastFix = &fix;
                lastFixTime = time;
            }
            // A stretch starts at the first point and whenever current flips; it opens with the
            // previous point so the two stretches meet, unless either point is missing or the step
            // is a jump.
            if (stretches.empty() || stretches.back().current != current) {
                stretches.push_back({current, {}});
                if (last && point && !jump)
                    stretches.back().points.push_back(last);
            } else if (jump && last) {
                // Inside one stretch a jump inserts a none before the new point, breaking the
                // line.
                stretches.back().points.push_back(std::nullopt);
            }
            stretches.back().points.push_back(point);
            last = point;
        }
    }
    return stretches;
}

TripTrace JoinTripTrace(const TripTrack& track)
{
    TripTrace trace;
    for (const TripPart& part : track.parts) {
        if (part.gSensor.empty())
            continue;
        // The first recording with samples records no boundary; every later one records the index
        // of its first sample.
        if (!trace.samples.empty())
            trace.boundaries.push_back(trace.samples.size());
        // The previous recording's last time is the floor for this part's times, which keeps the
        // vector sorted for TripTraceIndexAt.
        const double floor = trace.times.empty() ? -INFINITY : trace.times.back();
        for (std::size_t i = 0; i < part.gSensor.size(); ++i) {
            // Without a time the samples are spread over the recording's length.
            const double offset = i < part.gSensorTimes.size()
                                      ? part.gSensorTimes[i]
                                      : part.duration * static_cast<double>(i) / static_cast<double>(part.gSensor.size());
            trace.samples.push_back(part.gSensor[i]);
            // Times stay ascending where two files overlap by a moment.
            trace.times.push_back(std::max(floor, part.start + (std::isfinite(offset) ? offset : 0.0)));
        }
    }
    return trace;
}

std::optional<std::size_t> TripTraceIndexAt(const TripTrace& trace, double seconds)
{
    if (trace.times.empty() || std::isnan(seconds))
        return std::nullopt;
    const auto after = std::upper_bound(trace.times.begin(), trace.times.end(), seconds);
    // Example: with times 10, 11, 12 and seconds 11.5, upper_bound points at 12, giving index 1;
    // seconds 5 gives 0.
    if (after == trace.times.begin())
        return 0;
    return static_cast<std::size_t>(after - trace.times.begin()) - 1;
}
