/*
 * Runs the command-line program by dispatching to registered commands. Each command file
 * (VerifyCommand.cpp, for one) defines a namespace-scope CommandRegistration, which appends its
 * Command to a function-local registry. main matches the first argument against the registry's
 * names. It then strips --units and --tz from the remaining arguments, applies them to the whole
 * process, and hands the rest to the command's run function. Refuse and UsageError print to
 * standard error and return the exit statuses the help text lists. Usage and help are both
 * generated from the same registry, so they list every registered command in registration order.
 */
#include "Command.h"

#include "infra/DisplayUnits.h"
#include "infra/StringTable.h"
#include "infra/Version.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>

namespace {

// Holds argv from the start of main and is returned unchanged by CommandLine(); it is null until
// main has run.
char* const* g_commandLine = nullptr;

// A function-local static is built on first call, so registrations running during other files'
// static initialization find it constructed whatever order those files initialize in.
std::vector<Command>& Registry()
{
    static std::vector<Command> commands;
    return commands;
}

// Prints one line per registered command; main uses it for a missing command and for an unknown
// one.
void PrintUsage(std::FILE* out)
{
    std::fprintf(out, "usage:\n");
    for (const Command& command : Commands())
        std::fprintf(out, "  tessaro-cli %s %s\n", command.name.c_str(), command.usage.c_str());
}

// The help text; the manual page is made from it, so the two say the same.
void PrintHelp()
{
    std::printf("Usage: tessaro-cli COMMAND ARGUMENTS...\n"
                "The dash camera viewer's work without a window: lists, inspects, repairs, cuts and exports\n"
                "the recordings of a card, and finds their incidents.\n\n"
                "Commands:\n");
    for (const Command& command : Commands()) {
        std::printf("  %s %s\n", command.name.c_str(), command.usage.c_str());
        // The summary wrapped at the terminal's usual width, under the command.
        std::string line = "     ";
        std::istringstream words(command.summary);
        for (std::string word; words >> word;) {
            // A word stays on the current line only while the space before it and the word keep
            // the line within 78 characters. For example, a 74-character line plus " word" would
            // be 79, so the line is printed and the word starts a fresh indented line.
            if (line.size() + 1 + word.size() > 78) {
                std::printf("%s\n", line.c_str());
                line = "     ";
            }
            line += " " + word;
        }
        std::printf("%s\n", line.c_str());
    }
    std::printf("\n"
                "Options:\n"
                "  -h, --help     Displays this help.\n"
                "  -v, --version  Displays version information.\n"
                "  --units UNIT   Speeds in kmh (the default) or mph, in the text, the JSON and CSV tracks.\n"
                "  --tz ZONE      Times in a zone of the system's database (UTC, Europe/Berlin, ...) instead\n"
                "                 of the camera's clock, which its file names are written in; the zone's UTC\n"
                "                 offset is shown with each time. GPX and KML always carry UTC.\n"
                "\n"
                "Exit status:\n"
                "  0  Done.\n"
                "  1  Refused: a file that is not a recording, cannot be read or cannot be written; the\n"
                "     reason is on standard error and nothing was changed.\n"
                "  2  The command line was not understood; the usage is on standard error.\n"
                "\n"
                "Examples:\n"
                "  tessaro-cli scan /media/$USER/CARD --json\n"
                "      Every recording of a card, as JSON.\n"
                "  tessaro-cli clip REC_20120820_153012_F.avi 12 30 clip.avi\n"
                "      Seconds 12 to 30 of a recording, both cameras.\n"
                "  tessaro-cli export REC_20120820_153012_F.avi --kml track.kml\n"
                "      The route for a map program.\n"
                "  tessaro-cli incidents /media/$USER/CARD/CL_BLACKBOX/*/*.avi\n"
                "      The impacts and hard braking of every recording of a card.\n");
}

// Takes --units and --tz, which every command understands, out of the arguments and sets what they choose;
// the problem when one is not understood.
std::optional<std::string> TakeDisplayOptions(char** begin, char** end, std::vector<std::string>& rest)
{
    // Starts from DisplayUnits' defaults; each option given overrides one field, and a repeated
    // option keeps its last value.
    DisplayUnits units;
    for (char** at = begin; at != end; ++at) {
        const std::string argument = *at;
        if (argument != "--units" && argument != "--tz") {
            rest.push_back(argument);
            continue;
        }
        // An option at the very end with no value is a problem, not something passed on to the
        // command.
        if (at + 1 == end)
            return argument + " needs a value";
        // The value is consumed here, so it never reaches the command even if it looks like an
        // option itself.
        const std::string value = *++at;
        if (argument == "--units") {
            const std::optional<SpeedUnit> unit = ParseSpeedUnit(value);
            if (!unit)
                return "unknown speed unit '" + value + "' (kmh or mph)";
            units.speed = *unit;
        } else {
            std::optional<TimeZone> zone = TimeZone::Load(value);
            if (!zone)
                return "unknown time zone '" + value + "'";
            units.zone = std::make_shared<const TimeZone>(std::move(*zone));
        }
    }
    // Only reached when every option parsed, so a bad option returns early and leaves the display
    // settings untouched.
    SetDisplayUnits(std::move(units));
    return std::nullopt;
}

}  // namespace

char* const* CommandLine()
{
    return g_commandLine;
}

const std::vector<Command>& Commands()
{
    return Registry();
}

CommandRegistration::CommandRegistration(Command command)
{
    Registry().push_back(std::move(command));
}

int Refuse(const std::string& reason)
{
    std::fprintf(stderr, "tessaro-cli: %s\n", reason.c_str());
    return kExitRefused;
}

// The usage line is printed only when commandName matches a registered command; otherwise only the
// problem is shown.
int UsageError(const std::string& commandName, const std::string& problem)
{
    std::fprintf(stderr, "tessaro-cli %s: %s\n", commandName.c_str(), problem.c_str());
    for (const Command& command : Commands())
        if (command.name == commandName)
            std::fprintf(stderr, "usage: tessaro-cli %s %s\n", command.name.c_str(), command.usage.c_str());
    return kExitUsage;
}

// Expects i at "--gap" and, on success, leaves i at the value so the caller's loop steps past
// both; a missing value leaves i unchanged.
std::optional<std::string> ParseGapOption(const std::vector<std::string>& arguments, std::size_t& i, double& gap)
{
    if (i + 1 >= arguments.size())
        return "--gap needs a number of seconds";
    const std::string& text = arguments[++i];
    char* end = nullptr;
    gap = std::strtod(text.c_str(), &end);
    // strtod leaves end at the start of an empty string, where *end is already '\0', so emptiness
    // is checked separately. "1.5s" fails because *end is 's'. The negated range test also rejects
    // NaN. gap is written even when the check fails.
    if (text.empty() || *end != '\0' || !(gap >= 0.0 && gap <= 3600.0))
        return "--gap must be a number of seconds from 0 to 3600";
    return std::nullopt;
}

// Help and version are recognized only as the first argument; after a command name they pass
// through to that command as ordinary arguments.
int main(int argc, char** argv)
{
    g_commandLine = argv;
    SetCurrentLanguage(Language::English);
    if (argc < 2) {
        PrintUsage(stderr);
        return kExitUsage;
    }
    const std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        PrintHelp();
        return kExitSuccess;
    }
    if (name == "--version" || name == "-v") {
        std::printf("tessaro-cli %s\n", kTessaroVersionText);
        return kExitSuccess;
    }
    for (const Command& command : Commands()) {
        if (command.name != name)
            continue;
        std::vector<std::string> arguments;
        // Display options are parsed only once a command has matched, so an unknown command
        // reports only its own name.
        if (const std::optional<std::string> problem = TakeDisplayOptions(argv + 2, argv + argc, arguments))
            return UsageError(name, *problem);
        return command.run(arguments);
    }
    std::fprintf(stderr, "tessaro-cli: unknown command '%s'\n", name.c_str());
    PrintUsage(stderr);
    return kExitUsage;
}
