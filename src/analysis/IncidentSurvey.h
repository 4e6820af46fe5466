#pragma once

// The incidents of every recording of a list, found on a thread of its own at low priority, so that the
// list shows at once and playback keeps its share of the machine. The owner takes the results as they come.

#include "analysis/Incidents.h"

#include <atomic>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// What one recording holds.
struct RecordingIncidents {
    std::string path;
    bool read = false;  // false: the file could not be read, nothing is known
    std::size_t count = 0;
    std::optional<Incident> strongest;
};

// The summary of one recording's incidents.
RecordingIncidents SummariseIncidents(std::string path, const std::vector<Incident>& incidents);

class IncidentSurvey {
public:
    // Starts at once; reads the recordings in the order given.
    IncidentSurvey(std::vector<std::string> paths, double sensitivity);
    // Cancels and waits for the thread (it stops before its next file).
    ~IncidentSurvey();
    IncidentSurvey(const IncidentSurvey&) = delete;
    IncidentSurvey& operator=(const IncidentSurvey&) = delete;

    // The results found since the last call, in the order of the paths.
    std::vector<RecordingIncidents> TakeNew();
    // Every path has been read (or the survey was cancelled); TakeNew may still hold the last results.
    bool IsFinished() const { return m_finished; }
    void Cancel() { m_cancel = true; }

private:
    void Run(std::vector<std::string> paths, double sensitivity);

    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_finished{false};
    std::mutex m_lock;
    std::vector<RecordingIncidents> m_new;  // guarded by m_lock
    std::thread m_thread;
};
