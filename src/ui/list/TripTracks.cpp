#include "ui/list/TripTracks.h"

#include "infra/DiagnosticLog.h"

#include <QMetaObject>

#include <algorithm>

namespace {

// A trip's fixes and G-sensor samples are a few hundred kilobytes an hour; a handful of trips is plenty
// for going back and forth on a card.
constexpr std::size_t kCachedTrips = 6;

}  // namespace

TripTracks::~TripTracks()
{
    StopReading();
}

void TripTracks::StopReading()
{
    if (m_cancel)
        *m_cancel = true;
    if (m_thread.joinable())
        m_thread.join();
    m_cancel.reset();
    m_reading.clear();
}

void TripTracks::SetTrips(const std::vector<TripSummary>& trips)
{
    m_trips = trips;
    emit Changed();
}

const TripSummary* TripTracks::TripOf(const std::string& path) const
{
    for (const TripSummary& trip : m_trips)
        if (trip.paths.size() > 1 && std::find(trip.paths.begin(), trip.paths.end(), path) != trip.paths.end())
            return &trip;
    return nullptr;
}

std::shared_ptr<const TripTrack> TripTracks::TrackOf(const std::string& path)
{
    const TripSummary* trip = TripOf(path);
    if (!trip || trip->trackPaths.empty())
        return nullptr;
    for (const auto& [paths, track] : m_cache)
        if (paths == trip->trackPaths)
            return track;
    if (m_reading == trip->trackPaths)
        return nullptr;
    // Another trip's reading is no longer wanted.
    StopReading();
    m_reading = trip->trackPaths;
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    WriteLog("Reading the track of a trip of " + std::to_string(m_reading.size()) + " recordings", "TripTracks",
             "TrackOf", kLogType, kLogLevelNormal);
    m_thread = std::thread([this, paths = m_reading, cancel = m_cancel] {
        auto track = std::make_shared<const TripTrack>(ReadTripTrack(paths, cancel.get()));
        if (*cancel)
            return;
        // This object joins the thread before it goes, so it is there to post to; a call still queued when
        // it goes is dropped with it.
        QMetaObject::invokeMethod(this, [this, paths, track, cancel] {
            if (*cancel || m_reading != paths)
                return;
            m_reading.clear();
            m_cache.emplace_back(paths, track);
            if (m_cache.size() > kCachedTrips)
                m_cache.pop_front();
            emit Changed();
        }, Qt::QueuedConnection);
    });
    return nullptr;
}
