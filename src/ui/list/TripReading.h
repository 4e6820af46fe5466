#pragma once

// The list's trips need every recording's length, cameras and GPS fixes, which the scan does not read:
// they are read here, on a thread of its own, while the window keeps playing. What comes back holds
// values only (paths, times, figures), never the items read, which go with the thread.

#include "analysis/Trips.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

struct TripSummary {
    std::vector<std::string> paths;  // every recording of the trip, in time order
    std::vector<std::string> trackPaths;  // those that make its track (Trip::track)
    DateTime start, end;
    double seconds = 0.0;
    std::size_t recordings = 0;
    std::size_t events = 0;
    TripFigures figures;
};

class TripReading {
public:
    // Starts at once; done is called on the reading thread with the trips, unless cancelled first.
    TripReading(std::vector<std::string> paths, double gapSeconds,
                std::function<void(std::vector<TripSummary>)> done);
    // Cancels (the file being read is finished) and waits for the thread.
    ~TripReading();
    TripReading(const TripReading&) = delete;
    TripReading& operator=(const TripReading&) = delete;

private:
    std::atomic<bool> m_cancel{false};
    std::thread m_thread;
};
