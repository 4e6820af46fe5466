/*
 * Reads recordings from the given files and folders into a card's list, sorts them by start time
 * and groups them into trips. Each trip holds positions into that list, and TrackOf and FiguresOf
 * turn a trip back into item pointers and its measured figures, so the list must stay in the order
 * it had when it was grouped.
 */
#include "analysis/CardTrips.h"

#include "recording/LoadRecording.h"

#include <filesystem>

// The pointers are borrowed from items and stay valid only while the card's items are alive and
// unchanged.
std::vector<const RecordingItem*> CardTrips::TrackOf(const Trip& trip) const
{
    std::vector<const RecordingItem*> track;
    for (const std::size_t index : trip.track)
        track.push_back(items[index].get());
    return track;
}

TripFigures CardTrips::FiguresOf(const Trip& trip) const
{
    return MeasureTrip(TrackOf(trip));
}

CardTrips ReadCardTrips(const std::vector<std::string>& paths, double gapSeconds, bool keepGSensor,
                        const std::atomic<bool>* cancel)
{
    CardTrips card;
    card.gapSeconds = gapSeconds;
    std::vector<std::string> files;
    for (const std::string& path : paths) {
        std::error_code error;
        // With the error_code form, a path that cannot be checked counts as not a directory, so it
        // is added as a file and LoadRecording decides whether it can be read.
        if (std::filesystem::is_directory(path, error)) {
            for (std::string& file : CFileLoader::CollectVideoFiles(path))
                files.push_back(std::move(file));
        } else {
            files.push_back(path);
        }
    }
    for (const std::string& file : files) {
        // Cancelling is checked only before each file, so a file that has begun loading is always
        // finished.
        if (cancel && *cancel)
            break;
        std::string reason;
        std::unique_ptr<RecordingItem> item = LoadRecording(file, reason);
        if (!item) {
            card.skipped.emplace_back(file, reason);
            continue;
        }
        if (!keepGSensor) {
            item->gSensorSamples = {};
            item->gSensorTimes = {};
        }
        card.items.push_back(std::move(item));
    }
    // The recordings are sorted and renumbered before they are turned into trip recordings,
    // because the trips' positions index card.items in exactly this order.
    CFileLoader::SortByStartTime(card.items);
    CFileLoader::RenumberRecordings(card.items);
    std::vector<TripRecording> recordings;
    recordings.reserve(card.items.size());
    for (const auto& item : card.items)
        recordings.push_back(TripRecording::Of(*item));
    card.trips = GroupIntoTrips(recordings, gapSeconds);
    return card;
}
