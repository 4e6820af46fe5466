#pragma once

// The trips of a card: every recording of the folders and files read with its metadata, grouped into
// trips. Files that are not readable recordings (one that needs a repair, an aborted file) are left out
// and named. Reading a card's worth takes a while: the viewer does it on a thread of its own.

#include "analysis/Trips.h"
#include "recording/CFileLoader.h"

#include <atomic>
#include <string>
#include <vector>

struct CardTrips {
    RecordingList items;     // every readable recording, oldest first; the trips' positions point here
    std::vector<Trip> trips;
    std::vector<std::pair<std::string, std::string>> skipped;  // path, why
    double gapSeconds = kDefaultTripGapSeconds;

    std::vector<const RecordingItem*> TrackOf(const Trip& trip) const;
    TripFigures FiguresOf(const Trip& trip) const;
};

// keepGSensor: false drops the G-sensor samples once read (a card's worth of them is large, and a list of
// trips needs only the GPS). cancel, when given and set, stops the reading before the next file; what was
// read by then is grouped.
CardTrips ReadCardTrips(const std::vector<std::string>& paths, double gapSeconds, bool keepGSensor,
                        const std::atomic<bool>* cancel = nullptr);
