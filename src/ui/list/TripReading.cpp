/*
 * Reads the card's trips on a worker thread started by the constructor, turns each trip into a
 * TripSummary of paths, times, counts and figures, and hands them to done on that thread. The
 * destructor sets the cancel flag, which ReadCardTrips is also given, and then joins, so no call
 * of done outlives the object.
 */
#include "ui/list/TripReading.h"

#include "analysis/CardTrips.h"

TripReading::TripReading(std::vector<std::string> paths, double gapSeconds,
                         std::function<void(std::vector<TripSummary>)> done)
{
    m_thread = std::thread([this, paths = std::move(paths), gapSeconds, done = std::move(done)] {
        const CardTrips card = ReadCardTrips(paths, gapSeconds, false, &m_cancel);
        // A cancel seen after reading drops the result, so done is then never called.
        if (m_cancel)
            return;
        std::vector<TripSummary> trips;
        trips.reserve(card.trips.size());
        for (const Trip& trip : card.trips) {
            TripSummary summary{{}, {}, trip.start, trip.end, trip.Seconds(), trip.recordings.size(), trip.events,
                                card.FiguresOf(trip)};
            for (const std::size_t index : trip.recordings)
                summary.paths.push_back(card.items[index]->path);
            for (const std::size_t index : trip.track)
                summary.trackPaths.push_back(card.items[index]->path);
            trips.push_back(std::move(summary));
        }
        done(std::move(trips));
    });
}

TripReading::~TripReading()
{
    m_cancel = true;
    if (m_thread.joinable())
        m_thread.join();
}
