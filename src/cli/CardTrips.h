#pragma once

// The trips of a card for the command-line tool: every recording of the folders and files read with its
// metadata, grouped into trips. Files that are not readable recordings (one that needs a repair, an
// aborted file) are left out and named.

#include "analysis/Trips.h"
#include "recording/CFileLoader.h"

#include <optional>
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
// trips needs only the GPS).
CardTrips ReadCardTrips(const std::vector<std::string>& paths, double gapSeconds, bool keepGSensor);

// Takes "--gap S" from the arguments at i (a number of seconds from 0 to 3600); the problem, if any.
std::optional<std::string> ParseGapOption(const std::vector<std::string>& arguments, std::size_t& i, double& gap);
