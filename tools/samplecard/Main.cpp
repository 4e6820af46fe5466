// tessaro-samplecard: writes recordings, broken copies and whole demo cards in the camera's layout,
// each recording with a JSON sidecar that says what was written (for tests to compare against).
#include "devsupport/AviLayout.h"

#include "Card.h"
#include "FileOutput.h"
#include "Recording.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Printed to stderr when no command is given. Each command accepts only the options listed for it
// here; main reports anything else as an unknown option.
const char* const kUsage =
    "usage: tessaro-samplecard recording OUT.avi [--seconds N] [--kind REC|EVT|EVS|PRK|PAK|MDI]\n"
    "                                     [--channels 1|2] [--start YYYYMMDD_HHMMSS] [--seed N] [--no-gps]\n"
    "                                     [--front-keyint N] [--rear-keyint N] [--front-size WxH] [--rear-size WxH] [--unpadded]\n"
    "                                     [--real-size]\n"
    "                                     [--impacts S[:G],...] [--brakes S[:KMH_PER_S],...]\n"
    "       tessaro-samplecard powercut IN.avi OUT.avi [--cut-last]\n"
    "       tessaro-samplecard aborted OUT.avi [--seed N] [--start YYYYMMDD_HHMMSS]\n"
    "       tessaro-samplecard card DIR [--recordings N] [--seconds N] [--seed N]\n"
    "       tessaro-samplecard drive DIR [--recordings N] [--seconds N] [--gap S] [--start YYYYMMDD_HHMMSS]\n"
    "                                [--events K,...] [--seed N]\n";

// Result of ParseArguments: bare words in order, value options by name, and the flags present.
struct CommandLine {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;
    std::set<std::string> flags;
};

// Starts at argv[2] because argv[1] is the command. An argument not beginning with "--" is
// positional, so "-x" or a lone negative number lands there. A value option takes the next
// argument whatever it looks like. A repeated value option keeps its last value, and repeated
// flags collapse into one.
bool ParseArguments(int argc, char** argv, const std::set<std::string>& valueOptions,
                    const std::set<std::string>& flagOptions, CommandLine& line, std::string& reason)
{
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--", 0) != 0) {
            line.positional.push_back(arg);
        } else if (flagOptions.count(arg)) {
            line.flags.insert(arg);
        } else if (valueOptions.count(arg)) {
            if (i + 1 >= argc) {
                reason = arg + " needs a value";
                return false;
            }
            line.options[arg] = argv[++i];
        } else {
            reason = "unknown option " + arg;
            return false;
        }
    }
    return true;
}

// Leaves value untouched when the option is absent, so callers preload the default. The whole text
// must be a decimal number within low and high inclusive. from_chars rejects a sign, spaces and
// trailing characters, so "0", "20s" and "-1" for --seconds all fail with the same message.
bool ParseNumber(const CommandLine& line, const std::string& option, uint64_t low, uint64_t high,
                 uint64_t& value, std::string& reason)
{
    auto found = line.options.find(option);
    if (found == line.options.end())
        return true;
    const std::string& text = found->second;
    uint64_t parsed = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc() || end != text.data() + text.size() || parsed < low || parsed > high) {
        reason = option + " must be a whole number from " + std::to_string(low) + " to " + std::to_string(high);
        return false;
    }
    value = parsed;
    return true;
}

// "S[:STRENGTH],...": seconds with an optional strength each; `defaultStrength` where none is given.
bool ParseSecondsList(const std::string& option, const std::string& text, double defaultStrength,
                      std::vector<std::pair<int, double>>& out, std::string& reason)
{
    const std::string form = option + " takes whole seconds, each with an optional :STRENGTH, separated by commas";
    size_t begin = 0;
    // Using <= lets the item after the last comma be read. An empty text, an empty item or a
    // trailing comma gives an empty secondText and is rejected.
    while (begin <= text.size()) {
        // find returns npos after the last comma; clamping it to the end of the text makes substr
        // take the rest.
        const size_t comma = std::min(text.find(',', begin), text.size());
        const std::string item = text.substr(begin, comma - begin);
        const size_t colon = item.find(':');
        // With no colon, substr(0, npos) takes the whole item. For example, "5,8:2.5" yields (5,
        // defaultStrength) and (8, 2.5).
        const std::string secondText = item.substr(0, colon);
        int second = -1;
        // from_chars accepts a leading minus for int, so "-3" parses here and is left to the
        // caller's range check.
        auto [end, error] = std::from_chars(secondText.data(), secondText.data() + secondText.size(), second);
        if (secondText.empty() || error != std::errc() || end != secondText.data() + secondText.size()) {
            reason = form;
            return false;
        }
        double strength = defaultStrength;
        if (colon != std::string::npos) {
            const std::string strengthText = item.substr(colon + 1);
            char* strengthEnd = nullptr;
            // strtod sets strengthEnd just past the last character it used. Leftover characters,
            // an empty strength, and an infinite or NaN value are all refused.
            strength = std::strtod(strengthText.c_str(), &strengthEnd);
            if (strengthText.empty() || *strengthEnd != '\0' || !std::isfinite(strength)) {
                reason = form;
                return false;
            }
        }
        out.emplace_back(second, strength);
        begin = comma + 1;
    }
    return true;
}

// --impacts and --brakes, checked against the recording's length.
bool ReadPlacedIncidents(const CommandLine& line, int seconds, PlacedIncidents& placed, std::string& reason)
{
    if (auto impacts = line.options.find("--impacts"); impacts != line.options.end()) {
        std::vector<std::pair<int, double>> list;
        if (!ParseSecondsList("--impacts", impacts->second, 0.0, list, reason))
            return false;
        for (auto [second, g] : list) {
            // A g of 0.0 is the default passed above and means no strength was given, so it skips
            // the strength range. With seconds 20, impacts may sit at 1 to 19; with seconds 1 no
            // impact is allowed.
            if (second < 1 || second > seconds - 1 || (g != 0.0 && (g < 0.5 || g > 6.0))) {
                reason = "--impacts: seconds from 1 to " + std::to_string(seconds - 1) +
                         " (the jolt needs a sample before it and three after), strengths from 0.5 to 6 g";
                return false;
            }
            placed.impacts.push_back({second, g});
        }
    }
    if (auto brakes = line.options.find("--brakes"); brakes != line.options.end()) {
        std::vector<std::pair<int, double>> list;
        // The default brake rate comes from a default-constructed PlacedBrake.
        if (!ParseSecondsList("--brakes", brakes->second, PlacedBrake{}.kmhPerSecond, list, reason))
            return false;
        for (auto [second, rate] : list) {
            // The latest allowed start is seconds - 1 - kBrakeSeconds. When that is negative, as
            // with very short recordings, every brake is refused.
            if (second < 0 || second > seconds - 1 - kBrakeSeconds || rate < 1.0 || rate > kMaxBrakeKmhPerSecond) {
                reason = "--brakes: seconds from 0 to " + std::to_string(seconds - 1 - kBrakeSeconds) +
                         " (a brake lasts " + std::to_string(kBrakeSeconds) +
                         " s and needs the fix after it), from 1 to 40 km/h per second";
                return false;
            }
            placed.brakes.push_back({second, rate});
        }
    }
    return true;
}

bool CheckFolder(const fs::path& file, std::string& reason)
{
    // A bare file name is checked against the current directory. The error_code overload turns a
    // failed lookup into "does not exist" instead of throwing.
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        reason = "folder " + folder.string() + " does not exist";
        return false;
    }
    return true;
}

// Kind and start time default to what the output's name says when it is a camera name.
void DefaultsFromName(const fs::path& out, RecordingSpec& spec)
{
    // Expects names shaped KIND_YYYYMMDD_HHMMSS: three kind letters, an underscore, then fifteen
    // characters of time starting at offset 4.
    const std::string name = out.filename().string();
    const std::string kind = name.substr(0, 3);
    // The kind is taken only when it is a camera kind. The time is parsed separately, so an
    // unknown prefix can still supply the start. Options read later override both.
    if (name.size() > 4 && name[3] == '_' && IsCameraKind(kind))
        spec.kind = kind;
    if (name.size() >= 19 && name[3] == '_')
        if (auto start = CameraTime::Parse(name.substr(4, 15)))
            spec.start = *start;
}

bool ReadRecordingSpec(const CommandLine& line, RecordingSpec& spec, std::string& reason)
{
    // realSize is read first so its 60 seconds becomes a default that --seconds can still
    // override.
    spec.realSize = line.flags.count("--real-size") > 0;
    // A real camera's recordings last a minute.
    if (spec.realSize)
        spec.seconds = 60;
    // The current spec values serve as the defaults that ParseNumber keeps when an option is
    // missing.
    uint64_t seconds = static_cast<uint64_t>(spec.seconds), channels = static_cast<uint64_t>(spec.channels);
    if (!ParseNumber(line, "--seconds", 1, 3600, seconds, reason) ||
        !ParseNumber(line, "--channels", 1, 2, channels, reason) ||
        !ParseNumber(line, "--seed", 0, UINT64_MAX, spec.seed, reason))
        return false;
    // seconds must be stored before ReadPlacedIncidents, because the allowed incident seconds
    // depend on it.
    spec.seconds = static_cast<int>(seconds);
    if (!ReadPlacedIncidents(line, spec.seconds, spec.placed, reason))
        return false;
    spec.gps = !line.flags.count("--no-gps");
    spec.channels = static_cast<int>(channels);
    // Another writer's layout: key frames at other distances, another rear picture size, no pad bytes.
    uint64_t frontKeyInterval = 0, rearKeyInterval = 0;
    if (!ParseNumber(line, "--front-keyint", 1, 600, frontKeyInterval, reason) ||
        !ParseNumber(line, "--rear-keyint", 1, 600, rearKeyInterval, reason))
        return false;
    spec.frontKeyInterval = static_cast<int>(frontKeyInterval);
    spec.rearKeyInterval = static_cast<int>(rearKeyInterval);
    spec.padChunks = line.flags.count("--unpadded") == 0;
    for (const char* option : {"--front-size", "--rear-size"}) {
        const auto size = line.options.find(option);
        if (size == line.options.end())
            continue;
        unsigned width = 0, height = 0;
        char end = 0;
        // sscanf returns 3 when anything follows the height, so only an exact WIDTHxHEIGHT passes.
        // "640x480" is accepted; "640x481" and "640x480p" are not.
        if (std::sscanf(size->second.c_str(), "%ux%u%c", &width, &height, &end) != 2 || width < 16 ||
            height < 16 || width > 4096 || height > 4096 || width % 2 || height % 2) {
            reason = std::string(option) + " must be WIDTHxHEIGHT, even numbers from 16 to 4096";
            return false;
        }
        // The width and height go into the fields of whichever channel this option names.
        const bool front = std::string(option) == "--front-size";
        (front ? spec.frontWidth : spec.rearWidth) = static_cast<int>(width);
        (front ? spec.frontHeight : spec.rearHeight) = static_cast<int>(height);
    }
    if (auto kind = line.options.find("--kind"); kind != line.options.end()) {
        if (!IsCameraKind(kind->second)) {
            reason = "--kind must be one of REC, EVT, EVS, PRK, PAK, MDI";
            return false;
        }
        spec.kind = kind->second;
    }
    if (auto start = line.options.find("--start"); start != line.options.end()) {
        auto time = CameraTime::Parse(start->second);
        if (!time) {
            reason = "--start must be a real date and time written YYYYMMDD_HHMMSS";
            return false;
        }
        spec.start = *time;
    }
    return true;
}

bool RunRecording(const CommandLine& line, std::string& reason)
{
    if (line.positional.size() != 1) {
        reason = "recording needs exactly one output file";
        return false;
    }
    const fs::path out = line.positional[0];
    RecordingSpec spec;
    // Runs before ReadRecordingSpec so that --kind and --start can override what the name
    // supplied.
    DefaultsFromName(out, spec);
    GeneratedRecording recording;
    // The steps stop at the first failure. The output folder must already exist because nothing
    // creates it here. The sidecar records the output's file name.
    return ReadRecordingSpec(line, spec, reason) && CheckFolder(out, reason) &&
           GenerateRecording(spec, out.filename().string(), recording, reason) &&
           WriteRecordingFiles(out, recording, reason);
}

bool RunPowerCut(const CommandLine& line, std::string& reason)
{
    if (line.positional.size() != 2) {
        reason = "powercut needs an input and an output file";
        return false;
    }
    const fs::path in = line.positional[0], out = line.positional[1];
    const bool cutLast = line.flags.count("--cut-last") > 0;
    std::string bytes;
    // The output folder is checked before the input is read, so a bad destination fails before any
    // work.
    if (!CheckFolder(out, reason) || !ReadWholeFile(in, bytes, reason))
        return false;
    if (!avi::MakePowerCut(bytes, cutLast, reason)) {
        // Prefixes MakePowerCut's message with the input path.
        reason = in.string() + ": " + reason;
        return false;
    }
    if (!WriteFileAtomically(out, bytes, reason))
        return false;
    std::string groundTruth;
    // A separate error string stops a missing input sidecar from overwriting reason. Without an
    // input sidecar, only the cut recording is written.
    std::string ignored;
    if (ReadWholeFile(SidecarPath(in), groundTruth, ignored))
        return WriteFileAtomically(SidecarPath(out),
                                   PowerCutGroundTruth(groundTruth, cutLast, out.filename().string()), reason);
    return true;
}

bool RunAborted(const CommandLine& line, std::string& reason)
{
    if (line.positional.size() != 1) {
        reason = "aborted needs exactly one output file";
        return false;
    }
    const fs::path out = line.positional[0];
    RecordingSpec spec;
    // The name can supply kind and start, and main accepts only --seed and --start for this
    // command. Other fields keep their defaults, and GenerateAbortedFile fixes the length at one
    // second.
    DefaultsFromName(out, spec);
    std::string bytes;
    return ReadRecordingSpec(line, spec, reason) && CheckFolder(out, reason) &&
           GenerateAbortedFile(spec, out.filename().string(), bytes, reason) &&
           WriteFileAtomically(out, bytes, reason);
}

bool RunCard(const CommandLine& line, std::string& reason)
{
    if (line.positional.size() != 1) {
        reason = "card needs exactly one folder";
        return false;
    }
    CardSpec spec;
    // CardSpec's own defaults, 8 recordings of 20 seconds, are the fallbacks.
    uint64_t recordings = static_cast<uint64_t>(spec.recordings), seconds = static_cast<uint64_t>(spec.seconds);
    if (!ParseNumber(line, "--recordings", 1, 500, recordings, reason) ||
        !ParseNumber(line, "--seconds", 1, 3600, seconds, reason) ||
        !ParseNumber(line, "--seed", 0, UINT64_MAX, spec.seed, reason))
        return false;
    spec.recordings = static_cast<int>(recordings);
    spec.seconds = static_cast<int>(seconds);
    return WriteDemoCard(line.positional[0], spec, reason);
}

bool RunDrive(const CommandLine& line, std::string& reason)
{
    if (line.positional.size() != 1) {
        reason = "drive needs exactly one folder";
        return false;
    }
    DriveSpec spec;
    // These match DriveSpec's defaults.
    uint64_t recordings = 10, seconds = 20, gap = 1;
    if (!ParseNumber(line, "--recordings", 1, 500, recordings, reason) ||
        !ParseNumber(line, "--seconds", 1, 3600, seconds, reason) ||
        !ParseNumber(line, "--gap", 0, 3600, gap, reason) ||
        !ParseNumber(line, "--seed", 0, UINT64_MAX, spec.seed, reason))
        return false;
    spec.recordings = static_cast<int>(recordings);
    spec.seconds = static_cast<int>(seconds);
    spec.gap = static_cast<int>(gap);
    if (auto start = line.options.find("--start"); start != line.options.end()) {
        auto time = CameraTime::Parse(start->second);
        if (!time) {
            reason = "--start must be a real date and time written YYYYMMDD_HHMMSS";
            return false;
        }
        spec.start = *time;
    }
    // Parsed after --recordings so the upper bound is the count actually used. With --recordings
    // 4, "2,4" passes and "5" fails.
    if (auto events = line.options.find("--events"); events != line.options.end()) {
        std::string text = events->second;
        // Same loop shape as ParseSecondsList: <= reads the item after the last comma, and an
        // empty item fails from_chars.
        for (std::size_t at = 0; at <= text.size();) {
            const std::size_t comma = std::min(text.find(',', at), text.size());
            int position = 0;
            // Parses each item directly within the text, without copying it out.
            const auto [end, error] = std::from_chars(text.data() + at, text.data() + comma, position);
            if (error != std::errc() || end != text.data() + comma || position < 1 || position > spec.recordings) {
                reason = "--events: positions of recordings from 1 to " + std::to_string(spec.recordings) +
                         ", separated by commas";
                return false;
            }
            // Duplicates are kept, which is harmless because WriteDrive only checks membership.
            spec.events.push_back(position);
            at = comma + 1;
        }
    }
    return WriteDrive(line.positional[0], spec, reason);
}

}  // namespace

int main(int argc, char** argv)
{
    // Exit status is 2 when no command is given, 1 for any failure with the reason on stderr, and
    // 0 on success.
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string command = argv[1];
    CommandLine line;
    std::string reason;
    bool ok = false;
    // Each command gets its own sets of value options and flags. The command runs only if
    // ParseArguments succeeds.
    if (command == "recording") {
        ok = ParseArguments(argc, argv,
                            {"--seconds", "--kind", "--channels", "--start", "--seed", "--front-keyint",
                             "--rear-keyint", "--front-size", "--rear-size", "--impacts", "--brakes"},
                            {"--unpadded", "--no-gps", "--real-size"}, line, reason) &&
             RunRecording(line, reason);
    } else if (command == "powercut") {
        ok = ParseArguments(argc, argv, {}, {"--cut-last"}, line, reason) && RunPowerCut(line, reason);
    } else if (command == "aborted") {
        ok = ParseArguments(argc, argv, {"--seed", "--start"}, {}, line, reason) && RunAborted(line, reason);
    } else if (command == "card") {
        ok = ParseArguments(argc, argv, {"--recordings", "--seconds", "--seed"}, {}, line, reason) &&
             RunCard(line, reason);
    } else if (command == "drive") {
        ok = ParseArguments(argc, argv, {"--recordings", "--seconds", "--gap", "--start", "--events", "--seed"}, {},
                            line, reason) &&
             RunDrive(line, reason);
    } else {
        // ok stays false, so this message is printed below with status 1.
        reason = "unknown command " + command + " (run without arguments for the usage)";
    }
    if (!ok) {
        std::fprintf(stderr, "tessaro-samplecard: %s\n", reason.c_str());
        return 1;
    }
    return 0;
}
