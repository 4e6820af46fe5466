// tessaro-cli export FILE --gpx OUT | --csv OUT | --kml OUT: the GPS track as GPX 1.1 or KML 2.2, or every
// GPS fix and G-sensor sample as CSV; any of the three, each to its own file. Seconds without a fix are
// left out of all of them. With --trip N, FILE is a card or folder and the track is that of its Nth trip
// (as `trips` numbers them), one GPX segment or KML place mark a recording.

#include "Command.h"

#include "analysis/CardTrips.h"
#include "recording/LoadRecording.h"

#include "recording/TrackExport.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

int RunExport(const std::vector<std::string>& arguments)
{
    static const std::pair<const char*, TrackFormat> kOptions[] = {
        {"--gpx", TrackFormat::Gpx}, {"--csv", TrackFormat::Csv}, {"--kml", TrackFormat::Kml}};
    std::string file;
    std::vector<std::pair<TrackFormat, std::string>> outputs;
    long trip = 0;
    double gap = kDefaultTripGapSeconds;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const auto option = std::find_if(std::begin(kOptions), std::end(kOptions),
                                         [&](const auto& known) { return argument == known.first; });
        if (option != std::end(kOptions)) {
            if (i + 1 >= arguments.size())
                return UsageError("export", argument + " needs an output file");
            outputs.emplace_back(option->second, arguments[++i]);
        } else if (argument == "--trip") {
            char* end = nullptr;
            trip = i + 1 < arguments.size() ? std::strtol(arguments[++i].c_str(), &end, 10) : 0;
            if (trip < 1 || !end || *end != '\0')
                return UsageError("export", "--trip needs a trip's number, from 1");
        } else if (argument == "--gap") {
            if (const std::optional<std::string> problem = ParseGapOption(arguments, i, gap))
                return UsageError("export", *problem);
        } else if (argument.starts_with("--")) {
            return UsageError("export", "unknown option " + argument);
        } else if (file.empty()) {
            file = argument;
        } else {
            return UsageError("export", "expects exactly one file");
        }
    }
    if (file.empty() || outputs.empty())
        return UsageError("export", "needs a file and --gpx OUT, --csv OUT or --kml OUT");

    if (trip > 0) {
        const CardTrips card = ReadCardTrips({file}, gap, true);
        if (static_cast<std::size_t>(trip) > card.trips.size())
            return Refuse("no trip " + std::to_string(trip) + " in " + file + " (it has " +
                          std::to_string(card.trips.size()) + ")");
        const std::vector<const RecordingItem*> track = card.TrackOf(card.trips[static_cast<std::size_t>(trip) - 1]);
        const std::string name = "Trip " + std::to_string(trip) + ": " + track.front()->fileName;
        for (const auto& [format, path] : outputs)
            if (const Result written = WriteTrack(track, name, format, path, "tessaro-cli"); !written)
                return Refuse("cannot write " + path + ": " + written.Describe());
        return kExitSuccess;
    }
    std::string reason;
    const std::unique_ptr<RecordingItem> item = LoadRecording(file, reason);
    if (!item)
        return Refuse(reason);
    for (const auto& [format, path] : outputs)
        if (const Result written = WriteTrack(*item, format, path, "tessaro-cli"); !written)
            return Refuse("cannot write " + path + ": " + written.Describe());
    return kExitSuccess;
}

const CommandRegistration registration{{"export", "FILE|CARD [--trip N [--gap S]] --gpx OUT | --csv OUT | --kml OUT", RunExport,
     "Writes the GPS track as GPX or KML, or every GPS fix and G-sensor sample as CSV; seconds without a fix are left out. "
     "With --trip N, the track of a card's Nth trip (as trips numbers them): a GPX segment or KML place mark a "
     "recording, CSV seconds from the trip's start."}};

}  // namespace
