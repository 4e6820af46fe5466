// tessaro-cli incidents PATH... [--json] [--sensitivity F]: the impacts and hard braking found in each
// recording's G-sensor samples and GPS speed.

#include "Command.h"
#include "Json.h"

#include "analysis/Incidents.h"
#include "recording/LoadRecording.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Impacts are measured in g; every other kind is measured in km/h per second, matching the two
// thresholds that Summary prints.
const char* StrengthUnit(IncidentKind kind)
{
    return kind == IncidentKind::Impact ? "g" : "km/h/s";
}

// Usage errors return before any file is opened. After that, every path is loaded and analysed on
// its own, so one bad file does not stop the rest. The exit status is 1 if any path was
// unreadable, even when all the others were answered.
int RunIncidents(const std::vector<std::string>& arguments)
{
    bool json = false;
    // This value is passed unchanged to FindIncidents for every file and is echoed at the top of
    // the JSON.
    double sensitivity = kDefaultSensitivity;
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--json") {
            json = true;
        } else if (argument == "--sensitivity") {
            if (i + 1 >= arguments.size())
                return UsageError("incidents", "--sensitivity needs a value");
            const std::string& text = arguments[++i];
            char* end = nullptr;
            sensitivity = std::strtod(text.c_str(), &end);
            // The empty check is needed because strtod of "" converts nothing and leaves end at
            // the terminating null, which would otherwise pass. The negated range test also
            // rejects "nan", since every comparison with NaN is false. For example, "0.2" is
            // refused and "4" is accepted.
            if (text.empty() || *end != '\0' || !(sensitivity >= kMinSensitivity && sensitivity <= kMaxSensitivity))
                return UsageError("incidents", "--sensitivity must be a number from 0.25 to 4");
        } else if (argument.starts_with("--")) {
            return UsageError("incidents", "unknown option " + argument);
        } else {
            paths.push_back(argument);
        }
    }
    if (paths.empty())
        return UsageError("incidents", "no file given");

    // Every file is read; one that is not a readable recording is named and the rest still answered.
    bool refusedAny = false;
    // The object is built in text mode too but only written when --json is given. Unreadable files
    // go into it instead of standard error, so standard output stays a single JSON line.
    Json out = {{"sensitivity", sensitivity}, {"recordings", Json::array()}, {"unreadable", Json::array()}};
    for (const std::string& path : paths) {
        std::string reason;
        const std::unique_ptr<RecordingItem> item = LoadRecording(path, reason);
        if (!item) {
            refusedAny = true;
            if (json)
                out["unreadable"].push_back({{"path", path}, {"reason", reason}});
            else
                Refuse(reason);
            continue;
        }
        const std::vector<Incident> incidents = FindIncidents(*item, sensitivity);
        if (json) {
            Json listed = Json::array();
            for (const Incident& incident : incidents)
                listed.push_back({{"kind", IncidentKindName(incident.kind)},
                                  {"time", incident.time},
                                  {"strength", incident.strength},
                                  {"unit", StrengthUnit(incident.kind)}});
            out["recordings"].push_back({{"path", item->path}, {"duration", item->duration}, {"incidents", listed}});
            continue;
        }
        std::printf("%s\n", item->path.c_str());
        if (incidents.empty())
            std::printf("  no incidents\n");
        for (const Incident& incident : incidents)
            std::printf("  %7.1f s  %-12s  %5.1f %s\n", incident.time, IncidentKindName(incident.kind),
                        incident.strength, StrengthUnit(incident.kind));
    }
    if (json)
        std::fputs(JsonLine(out).c_str(), stdout);
    return refusedAny ? kExitRefused : kExitSuccess;
}

std::string Summary()
{
    // The thresholds are formatted into the help text so it follows the constants. snprintf
    // truncates the text if it grows past 511 characters.
    char text[512];
    std::snprintf(text, sizeof text,
                  "Finds the impacts (the G-sensor's acceleration changing by %.1f g or more within a third of a "
                  "second) and hard braking (the GPS speed falling by %.0f km/h or more in a second) in each "
                  "recording: kind, time in seconds and strength. A sensitivity of 2 finds incidents half as "
                  "strong, 0.5 only those twice as strong. A file that is not a readable recording is named on "
                  "standard error (with --json, under \"unreadable\") and the exit status is 1.",
                  kImpactThresholdG, kHardBrakingThresholdKmhPerSecond);
    return text;
}

// Summary runs while this static object is initialised, before main.
const CommandRegistration registration{{"incidents", "FILE... [--json] [--sensitivity F]", RunIncidents, Summary()}};

}  // namespace
