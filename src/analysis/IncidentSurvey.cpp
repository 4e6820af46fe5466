/*
 * Finds the incidents of a list of recordings on a worker thread that the constructor starts. Each
 * path gives one result, appended under the lock; the owner drains the results with TakeNew, and
 * the destructor cancels the thread and joins it.
 */
#include "analysis/IncidentSurvey.h"

#include "infra/ThreadPriority.h"
#include "recording/LoadRecording.h"

RecordingIncidents SummariseIncidents(std::string path, const std::vector<Incident>& incidents)
{
    return {std::move(path), true, incidents.size(), StrongestIncident(incidents)};
}

// The thread starts in the initializer. m_thread is declared last, so the flags, mutex and list
// exist before Run begins.
IncidentSurvey::IncidentSurvey(std::vector<std::string> paths, double sensitivity)
    : m_thread(&IncidentSurvey::Run, this, std::move(paths), sensitivity)
{
}

IncidentSurvey::~IncidentSurvey()
{
    m_cancel = true;
    if (m_thread.joinable())
        m_thread.join();
}

std::vector<RecordingIncidents> IncidentSurvey::TakeNew()
{
    std::lock_guard lock(m_lock);
    // Hands back what is pending and leaves an empty list, so each result is returned exactly
    // once.
    return std::exchange(m_new, {});
}

void IncidentSurvey::Run(std::vector<std::string> paths, double sensitivity)
{
    (void)LowerThreadPriority();
    for (std::string& path : paths) {
        if (m_cancel)
            break;
        std::string reason;
        const std::unique_ptr<RecordingItem> item = LoadRecording(path, reason);
        // An unreadable file still yields a result, holding only its path with read false.
        RecordingIncidents found = item ? SummariseIncidents(std::move(path), FindIncidents(*item, sensitivity))
                                        : RecordingIncidents{std::move(path)};
        std::lock_guard lock(m_lock);
        m_new.push_back(std::move(found));
    }
    // This is set on cancel too, once the loop has stopped.
    m_finished = true;
}
