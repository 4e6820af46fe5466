#pragma once

// Playing a trip as one drive: which recording takes over when the one playing ends, when to have it
// ready, and the trip's own clock (the trip's start is 0) against the files' clocks. Pure functions over
// the scanned list, grouped by GroupIntoTrips; the players use them, and know nothing of trips themselves.

#include "analysis/Trips.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The recordings a trip plays through, in time order: its track (an Event recording repeats seconds the
// drive's own files hold, so it is not played through), each with where it starts on the trip's clock.
struct TripTimeline {
    struct Part {
        std::size_t index = 0;   // position in the list given to TimelineOf
        double offset = 0.0;     // seconds from the trip's first recording's start to this one's
        double duration = 0.0;   // seconds
    };
    std::vector<Part> parts;

    double Seconds() const;  // from the first part's start to the last part's end
    // The part playing the list's recording `index`; nullopt when it is not one of them.
    std::optional<std::size_t> PartOf(std::size_t index) const;
    // The list position of the recording that takes over from `index` at its end; nullopt at the trip's
    // last recording or for one that is not played through.
    std::optional<std::size_t> NextAfter(std::size_t index) const;
};

// The timeline of the trip that the list's recording `current` belongs to; empty when it is no part of a
// trip's track or its trip has nothing else (a lone recording, an Event recording inside a drive).
TripTimeline TimelineOf(std::span<const TripRecording> recordings, std::size_t current,
                        double maxGapSeconds = kDefaultTripGapSeconds);

// The next recording is loaded this long before the one playing ends: enough for the engine to open it
// and show its first picture (about a second on a slow machine), short enough that two recordings are
// held at once only briefly.
constexpr double kPreloadLeadSeconds = 4.0;

// Whether the next recording should be loaded now: `position` (0..1) of a recording of `duration`
// seconds leaves at most `leadSeconds` to play. A recording shorter than the lead loads its successor at
// once; an unknown length (0) or position never does.
bool ShouldPreload(float position, double duration, double leadSeconds = kPreloadLeadSeconds);

// A moment of the trip as a place in one of its recordings.
struct TripMoment {
    std::size_t index = 0;    // position in the list
    float position = 0.0f;    // 0..1 within that recording
};
// The trip's clock at `position` of the list's recording `index`; nullopt when it is not part of the
// timeline.
std::optional<double> TripSecondsAt(const TripTimeline& timeline, std::size_t index, float position);
// The recording and its position playing at `seconds` of the trip's clock (kept within the trip); a
// moment in a gap between two recordings is the next one's start. Nullopt for an empty timeline.
std::optional<TripMoment> MomentAt(const TripTimeline& timeline, double seconds);

// What grouping needs of a recording, read from its file's header rather than its whole metadata: the
// length of its front camera and how many cameras it has, the same whether or not the item's metadata is
// read. A file whose header cannot be read keeps what the item knows (no length: a trip of its own).
TripRecording ReadTripRecording(const RecordingItem& item);
