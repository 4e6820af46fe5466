/*
 * Groups recordings into trips by chaining start times, channel counts and kinds, and measures
 * distance and top speed from GPS fixes. GroupIntoTrips sorts indices by known start, then walks
 * them once. It keeps the open trip's end, kind and channel count, and starts a new trip whenever
 * a recording does not join. A second pass derives each trip's track. MeasureTrip adds DistanceKm
 * steps between consecutive plausible fixes.
 */
#include "analysis/Trips.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

constexpr double kEarthRadiusKm = 6371.0088;

enum class ChainKind { Any, Driving, Parking };

// Event chains with either kind; Parking and ParkingMotion are Parking; every other type is
// Driving.
ChainKind KindOf(const TripRecording& recording)
{
    switch (recording.type) {
    case Event:
        return ChainKind::Any;
    case Parking:
    case ParkingMotion:
        return ChainKind::Parking;
    default:
        return ChainKind::Driving;
    }
}

bool HasKnownTime(const TripRecording& recording)
{
    // Only a playable recording with a finite valid start and a positive finite duration can be
    // placed in time.
    return recording.playable && recording.start.IsValid() && std::isfinite(recording.start.value) &&
           std::isfinite(recording.duration) && recording.duration > 0.0;
}

}  // namespace

TripRecording TripRecording::Of(const RecordingItem& item)
{
    // Duration is kept only when metadata has been loaded, so an unread item has duration 0 and
    // therefore no known time.
    return {item.startTime, item.metadataLoaded ? static_cast<double>(item.duration) : 0.0, item.channelCount,
            item.type, item.IsPlayable()};
}

double Trip::Seconds() const
{
    // Zero unless both ends are valid.
    return start.IsValid() && end.IsValid() ? EpochSeconds(end) - EpochSeconds(start) : 0.0;
}

std::vector<Trip> GroupIntoTrips(std::span<const TripRecording> recordings, double maxGapSeconds)
{
    // A gap that is not a number or is negative falls back to the default.
    if (!std::isfinite(maxGapSeconds) || maxGapSeconds < 0.0)
        maxGapSeconds = kDefaultTripGapSeconds;
    std::vector<std::size_t> order(recordings.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::vector<double> starts(recordings.size(), 0.0);
    for (std::size_t i = 0; i < recordings.size(); ++i)
        if (HasKnownTime(recordings[i]))
            starts[i] = EpochSeconds(recordings[i].start);
    // Recordings without a known time go last, in list order, each on its own.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const bool knownA = HasKnownTime(recordings[a]);
        const bool knownB = HasKnownTime(recordings[b]);
        if (knownA != knownB)
            return knownA;
        // Known recordings sort by start; stable_sort keeps list order for equal starts and among
        // unknown ones.
        return knownA && starts[a] < starts[b];
    });

    std::vector<Trip> trips;
    double tripEnd = 0.0;
    ChainKind tripKind = ChainKind::Any;
    int tripChannels = 0;
    bool open = false;  // whether the last trip takes more recordings
    for (const std::size_t index : order) {
        const TripRecording& recording = recordings[index];
        const bool known = HasKnownTime(recording);
        const ChainKind kind = KindOf(recording);
        // Example with a 5 s gap: a trip ending at 100 s takes a recording starting at 104, or at
        // 95 as an overlap, but not at 106; the 1e-6 absorbs rounding at exactly 105.
        const bool joins = open && known && recording.channelCount == tripChannels &&
                           (kind == ChainKind::Any || tripKind == ChainKind::Any || kind == tripKind) &&
                           starts[index] - tripEnd <= maxGapSeconds + 1e-6;
        if (!joins) {
            trips.emplace_back();
            trips.back().start = known ? recording.start : DateTime{};
            tripEnd = starts[index];
            // The kind stays Any until a known recording sets it below, so a trip opened by an
            // Event takes the kind of the next non-Event recording that joins.
            tripKind = ChainKind::Any;
            tripChannels = recording.channelCount;
            // An unknown recording closes its trip at once, so the next recording always starts a
            // new trip.
            open = known;
        }
        Trip& trip = trips.back();
        trip.recordings.push_back(index);
        if (recording.type == Event)
            ++trip.events;
        if (!known)
            continue;
        if (tripKind == ChainKind::Any)
            tripKind = kind;
        // The end only grows, so a short file inside a longer one does not pull it back.
        tripEnd = std::max(tripEnd, starts[index] + recording.duration);
        trip.end = FromEpochSeconds(tripEnd);
    }
    for (Trip& trip : trips) {
        for (const std::size_t index : trip.recordings)
            if (recordings[index].type != Event)
                trip.track.push_back(index);
        // A trip made only of Event recordings uses them as its track.
        if (trip.track.empty())
            trip.track = trip.recordings;
    }
    return trips;
}

double DistanceKm(const GpsSample& from, const GpsSample& to)
{
    constexpr double kRadians = 3.14159265358979323846 / 180.0;
    const double lat1 = from.latitude * kRadians;
    const double lat2 = to.latitude * kRadians;
    const double dLat = lat2 - lat1;
    const double dLon = (to.longitude - from.longitude) * kRadians;
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(lat1) * std::cos(lat2) * std::sin(dLon / 2) * std::sin(dLon / 2);
    // h is capped at 1 so rounding cannot push asin outside its domain.
    return 2.0 * kEarthRadiusKm * std::asin(std::sqrt(std::min(1.0, h)));
}

TripFigures MeasureTrip(std::span<const RecordingItem* const> items)
{
    TripFigures figures;
    const GpsSample* previous = nullptr;
    double previousTime = 0.0;
    for (const RecordingItem* item : items) {
        if (!item || !item->startTime.IsValid())
            continue;
        const double start = EpochSeconds(item->startTime);
        for (std::size_t i = 0; i < item->gpsSamples.size(); ++i) {
            const GpsSample& fix = item->gpsSamples[i];
            if (!fix.valid || !std::isfinite(fix.latitude) || !std::isfinite(fix.longitude) ||
                std::abs(fix.latitude) > 90.0 || std::abs(fix.longitude) > 180.0)
                continue;
            figures.hasGps = true;
            // A speed above the plausible limit is left out of the top speed, but the fix still
            // counts for distance.
            if (std::isfinite(fix.speed) && fix.speed <= kFastestPlausibleKmh)
                figures.topSpeedKmh = std::max(figures.topSpeedKmh, fix.speed);
            const double time = start + static_cast<double>(i);  // GPS sample i is second i
            // A step counts only when time moves forward and its speed is plausible; e.g. 0.2 km
            // over 10 s is 72 km/h and is added.
            if (previous && time > previousTime) {
                const double km = DistanceKm(*previous, fix);
                if (km / ((time - previousTime) / 3600.0) <= kFastestPlausibleKmh)
                    figures.distanceKm += km;
            }
            // The previous fix advances on every later fix, including one whose step was rejected,
            // so distance resumes from where the receiver now reports.
            if (!previous || time > previousTime) {
                previous = &fix;
                previousTime = time;
            }
        }
    }
    return figures;
}
