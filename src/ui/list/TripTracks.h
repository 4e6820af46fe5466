#pragma once

// The trips the list shows, for the panes that draw a whole trip (the map, the G-sensor graph): which trip
// a recording belongs to, and that trip's track and trace, read on a thread of its own the first time a
// pane asks and kept for the next few trips. While the list shows its flat list there are no trips here,
// and the panes show the recording alone.
//
// User-interface thread only (the reading thread hands its result back through the event loop).

#include "analysis/TripTrack.h"
#include "ui/list/TripReading.h"

#include <QObject>

#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class TripTracks : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~TripTracks() override;

    // The list's trips (none: the flat list). Tracks already read stay cached.
    void SetTrips(const std::vector<TripSummary>& trips);
    // The trip of more than one recording that holds path; null when there is none.
    const TripSummary* TripOf(const std::string& path) const;
    // That trip's track when it has been read; otherwise null, and it is being read: Changed() follows.
    std::shared_ptr<const TripTrack> TrackOf(const std::string& path);

signals:
    // The trips changed or a track was read: ask again.
    void Changed();

private:
    void StopReading();

    std::vector<TripSummary> m_trips;
    // Read tracks, newest last, by their recordings' paths.
    std::deque<std::pair<std::vector<std::string>, std::shared_ptr<const TripTrack>>> m_cache;
    std::vector<std::string> m_reading;  // the paths being read; empty when none
    std::shared_ptr<std::atomic<bool>> m_cancel;
    std::thread m_thread;
};
