// tessaro-cli trips PATH... [--json] [--gap S]: the drives on a card, each the recordings whose times
// chain, with its length, distance, top speed and Event recordings.

#include "Command.h"

#include "analysis/CardTrips.h"
#include "Json.h"

#include <cmath>
#include <cstdio>

namespace {

// Rounds to whole seconds, then formats as H:MM:SS with the hours not wrapped at 24. For example,
// 3725.6 rounds to 3726 and prints as "1:02:06".
std::string Length(double seconds)
{
    const long long whole = std::llround(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    return text;
}

int RunTrips(const std::vector<std::string>& arguments)
{
    bool json = false;
    double gap = kDefaultTripGapSeconds;
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--json") {
            json = true;
        } else if (argument == "--gap") {
            // ParseGapOption moves i past the value it takes, so the loop's ++i goes on to the
            // next argument.
            if (const std::optional<std::string> problem = ParseGapOption(arguments, i, gap))
                return UsageError("trips", *problem);
        } else if (argument.starts_with("--")) {
            return UsageError("trips", "unknown option " + argument);
        } else {
            paths.push_back(argument);
        }
    }
    if (paths.empty())
        return UsageError("trips", "no card, folder or file given");

    // G-sensor samples are dropped once read, since the figures and listing here use only the GPS.
    const CardTrips card = ReadCardTrips(paths, gap, false);
    // The wording shows the case: a non-empty skipped list means files were found but none of them
    // could be read.
    if (card.items.empty())
        return Refuse(card.skipped.empty() ? "no recordings found" : "no readable recordings found");

    const DisplayUnits units = CurrentDisplayUnits();
    // As in the other commands, the object is filled in both modes and written only with --json.
    Json out = {{"gapSeconds", gap}, {"trips", Json::array()}, {"skipped", Json::array()}};
    for (std::size_t t = 0; t < card.trips.size(); ++t) {
        const Trip& trip = card.trips[t];
        const TripFigures figures = card.FiguresOf(trip);
        // Trip and recording times are shown in the current display settings, the same way for
        // JSON and text.
        const std::string start = ShownTimeText(ShowCameraTime(trip.start, units));
        const std::string end = ShownTimeText(ShowCameraTime(trip.end, units));
        const double distance = DistanceInUnit(figures.distanceKm, units.speed);
        const double topSpeed = SpeedInUnit(figures.topSpeedKmh, units.speed);
        if (json) {
            Json files = Json::array();
            // trip.recordings holds indices into card.items, not the items themselves.
            for (const std::size_t index : trip.recordings) {
                const RecordingItem& item = *card.items[index];
                files.push_back({{"path", item.path},
                                 {"kind", GetRecordingTypeLabel(item.type)},
                                 {"start", ShownTimeText(ShowCameraTime(item.startTime, units))},
                                 {"duration", item.duration},
                                 {"channels", item.channelCount}});
            }
            // Trip numbers start at 1, which is the number export --trip expects.
            Json entry = {{"number", t + 1}, {"start", start}, {"end", end}, {"seconds", trip.Seconds()},
                          {"recordings", trip.recordings.size()}, {"events", trip.events}};
            // Without GPS, distance and speed are left out rather than reported as zero.
            if (figures.hasGps) {
                // Distance is rounded to three decimals and speed to one; for example, 12.34567
                // becomes 12.346 and 87.25 becomes 87.3.
                entry["distance"] = std::round(distance * 1000.0) / 1000.0;
                entry["distanceUnit"] = DistanceUnitSymbol(units.speed);
                entry["topSpeed"] = std::round(topSpeed * 10.0) / 10.0;
                entry["speedUnit"] = SpeedUnitSymbol(units.speed);
            }
            entry["files"] = std::move(files);
            out["trips"].push_back(std::move(entry));
            continue;
        }
        // Counts of exactly 1 drop the plural "s".
        std::printf("trip %zu  %s  to %s  %s  %zu recording%s, %zu event%s", t + 1, start.c_str(), end.c_str(),
                    Length(trip.Seconds()).c_str(), trip.recordings.size(), trip.recordings.size() == 1 ? "" : "s",
                    trip.events, trip.events == 1 ? "" : "s");
        if (figures.hasGps)
            std::printf("  %.1f %s  top %.1f %s", distance, DistanceUnitSymbol(units.speed), topSpeed,
                        SpeedUnitSymbol(units.speed));
        std::printf("\n");
        for (const std::size_t index : trip.recordings) {
            const RecordingItem& item = *card.items[index];
            std::printf("  %s  %-8s  %s\n", ShownTimeText(ShowCameraTime(item.startTime, units)).c_str(),
                        GetRecordingTypeLabel(item.type).c_str(), item.path.c_str());
        }
    }
    // Skipped files come after all trips in both modes, and in text each has its reason in
    // parentheses.
    for (const auto& [path, reason] : card.skipped) {
        if (json)
            out["skipped"].push_back({{"path", path}, {"reason", reason}});
        else
            std::printf("skipped  %s  (%s)\n", path.c_str(), reason.c_str());
    }
    if (json)
        std::fputs(JsonLine(out).c_str(), stdout);
    // Unlike incidents, skipped files do not change the exit status once at least one recording
    // was readable.
    return kExitSuccess;
}

// The registration runs during static initialisation and adds the trips command to the list that
// Commands returns.
const CommandRegistration registration{{"trips", "PATH... [--json] [--gap S]", RunTrips,
     "Groups the recordings into trips: recordings of the same cameras whose times chain, each starting at most "
     "S seconds (5 unless given) after the one before ended; Event recordings in a drive belong to it. Tells each "
     "trip's start, end, length, recordings, events, distance and top speed."}};

}  // namespace
