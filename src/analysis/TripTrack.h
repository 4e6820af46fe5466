#pragma once

// A trip's track and G-sensor trace for the map and the graph: the GPS fixes and G-sensor samples of the
// recordings that make a trip's track (Trip::track), read once and laid on the trip's time. Reading is
// done on a thread; the rest are pure functions.

#include "recording/RecordingItem.h"

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// One recording of a trip's track.
struct TripPart {
    std::string path;
    double start = 0.0;     // epoch seconds on the camera's clock
    double duration = 0.0;  // seconds
    std::vector<GpsSample> fixes;  // fix i is second i of the recording
    std::vector<GSensorSample> gSensor;
    std::vector<double> gSensorTimes;  // seconds into the recording, as RecordingItem keeps them
};

struct TripTrack {
    std::vector<TripPart> parts;  // in time order
};

// Reads the recordings' samples; one that cannot be read is left out. cancel, when set, stops before the
// next file and what was read by then comes back.
TripTrack ReadTripTrack(const std::vector<std::string>& paths, const std::atomic<bool>* cancel = nullptr);

// A run of the track drawn one way: inside the playing recording's time or outside it. A point without a
// fix is none and breaks the line. Where one stretch ends and the next begins they share the point, so
// the line is drawn without a gap.
struct TrackPoint {
    double latitude = 0.0, longitude = 0.0;
    bool operator==(const TrackPoint&) const = default;
};
struct TrackStretch {
    bool current = false;
    std::vector<std::optional<TrackPoint>> points;
};

// The trip's fixes in time order, cut where they enter or leave the playing recording's time
// [currentStart, currentEnd) (epoch seconds). An Event recording, which the track leaves out, stresses
// the fixes of the drive's own files at its time. A jump further than a car can go in the time between two
// fixes (a glitch, or files whose clocks disagree) breaks the line rather than draw a road that was not
// driven.
std::vector<TrackStretch> SplitTripTrack(const TripTrack& track, double currentStart, double currentEnd);

// The trip's G-sensor samples one after another, with where each recording begins.
struct TripTrace {
    std::vector<GSensorSample> samples;
    std::vector<double> times;             // epoch seconds of each sample, ascending
    std::vector<std::size_t> boundaries;   // the first sample of every recording after the first
};
TripTrace JoinTripTrace(const TripTrack& track);

// The sample shown at a moment (epoch seconds): the last one at or before it, the first before the trip
// starts; none for an empty trace or a moment that is not a number.
std::optional<std::size_t> TripTraceIndexAt(const TripTrace& trace, double seconds);
