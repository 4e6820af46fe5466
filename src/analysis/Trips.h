#pragma once

#include "recording/RecordingItem.h"

#include <cstddef>
#include <span>
#include <vector>

// Drives, not files: the camera cuts a drive into one-minute recordings, and what led to an incident is
// often in the file before it. Recordings whose times chain (each starts within a short gap of the end of
// the one before) and that have the same channel layout are one trip. Pure functions over the scanned list.

// A camera closes one file and opens the next within a second or two; five seconds also bridges a slow
// card. A longer pause is a stop (the engine off, a parked car).
constexpr double kDefaultTripGapSeconds = 5.0;

// What grouping needs of one recording.
struct TripRecording {
    DateTime start;          // on the camera's clock
    double duration = 0.0;   // seconds; 0 when not known
    int channelCount = 0;
    int type = Unknown;
    bool playable = true;

    static TripRecording Of(const RecordingItem& item);
};

struct Trip {
    // Positions in the list given to GroupIntoTrips, in time order (equal starts in list order): every
    // recording of the trip, Event recordings included.
    std::vector<std::size_t> recordings;
    // Those whose tracks make the drive's: an Event recording repeats minutes that the drive's own files
    // hold, so it is left out unless the trip has nothing else.
    std::vector<std::size_t> track;
    std::size_t events = 0;  // how many of them are Event recordings
    DateTime start, end;     // end is the latest end of its recordings
    double Seconds() const;
};

// Every recording of the list in exactly one trip, the trips in time order. Recordings chain when they
// have the same channel count and each starts no later than `maxGapSeconds` after the trip's end so far
// (overlaps chain too). Always and Parking recordings do not chain with each other, a parked car being no
// drive; an Event recording joins the trip it falls in or follows, whatever its kind, since the camera
// writes it in the middle of either. A recording whose time is not known (no valid start, no duration)
// or that cannot be played is a trip of its own. The list need not be sorted.
std::vector<Trip> GroupIntoTrips(std::span<const TripRecording> recordings,
                                 double maxGapSeconds = kDefaultTripGapSeconds);

// Fixes further apart than a car can go are a glitch of the receiver (or of a file's clock), not a drive.
constexpr double kFastestPlausibleKmh = 350.0;

// Distance and top speed from the GPS fixes of recordings (items whose metadata is read, in time order,
// those of a trip's track).
struct TripFigures {
    double distanceKm = 0.0;
    double topSpeedKmh = 0.0;
    bool hasGps = false;  // at least one fix
};
TripFigures MeasureTrip(std::span<const RecordingItem* const> items);

// Great-circle distance between two fixes, in km.
double DistanceKm(const GpsSample& from, const GpsSample& to);
