// tessaro-cli evidence REC START END OUT.mp4 [--layout side|pip|front|rear] [--no-location] [--lang en|ko]: writes an
// evidence video of a part of a recording: both cameras in one picture with the moment's time, speed,
// position and G values under it, as an MP4 that any player shows.

#include "Command.h"

#ifdef TESSARO_EVIDENCE_HELPER
#include <cerrno>
#include <climits>
#include <cstring>
#include <unistd.h>
#else
#include "evidence/EvidenceVideo.h"
#endif

#include <cstdio>
#include <cstdlib>

namespace {

#ifdef TESSARO_EVIDENCE_HELPER
// FFmpeg's libraries pull in over a hundred others, and loading them took nearly all of every other
// command's run time (an inspect spent 99 % of it in the dynamic loader). Only this command needs them,
// so tessaro-cli leaves it to a helper program that links them: beside tessaro-cli in the build, in the
// program's library folder once installed. The helper gets the whole command line and replaces this
// process, so its output and exit status are the command's own.
std::string HelperPath()
{
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return TESSARO_EVIDENCE_HELPER;
    const std::string program(self, static_cast<std::size_t>(length));
    const std::string folder = program.substr(0, program.find_last_of('/') + 1);
    for (const std::string& candidate : {folder + TESSARO_EVIDENCE_HELPER,
                                        folder + TESSARO_HELPER_DIR_FROM_BIN "/" TESSARO_EVIDENCE_HELPER})
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    return folder + TESSARO_HELPER_DIR_FROM_BIN "/" TESSARO_EVIDENCE_HELPER;
}

int RunEvidence(const std::vector<std::string>&)
{
    const std::string helper = HelperPath();
    execv(helper.c_str(), CommandLine());
    return Refuse("cannot start the evidence video writer " + helper + ": " + std::strerror(errno));
}
#else

// Seconds, whole or with a fraction, not negative.
bool ParseSeconds(const std::string& text, double& seconds)
{
    if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789.") != std::string::npos)
        return false;
    char* end = nullptr;
    seconds = std::strtod(text.c_str(), &end);
    return end && *end == '\0';
}

int RunEvidence(const std::vector<std::string>& arguments)
{
    std::vector<std::string> positional;
    EvidenceRequest request;
    request.caption.units = CurrentDisplayUnits();
    request.caption.language = CurrentLanguage();
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--no-location") {
            request.caption.withLocation = false;
        } else if (arguments[i] == "--layout") {
            if (i + 1 == arguments.size())
                return UsageError("evidence", "--layout needs side, pip, front or rear");
            const std::optional<EvidenceLayout> layout = ParseEvidenceLayout(arguments[++i]);
            if (!layout)
                return UsageError("evidence", "unknown layout '" + arguments[i] + "' (side, pip, front or rear)");
            request.layout = *layout;
        } else if (arguments[i] == "--lang") {
            if (i + 1 == arguments.size() || (arguments[i + 1] != "en" && arguments[i + 1] != "ko"))
                return UsageError("evidence", "--lang needs en or ko");
            request.caption.language = arguments[++i] == "ko" ? Language::Korean : Language::English;
        } else if (arguments[i].starts_with("--")) {
            return UsageError("evidence", "unknown option " + arguments[i]);
        } else {
            positional.push_back(arguments[i]);
        }
    }
    if (positional.size() != 4)
        return UsageError("evidence", "needs REC START END OUT.mp4");
    if (!ParseSeconds(positional[1], request.start) || !ParseSeconds(positional[2], request.end))
        return UsageError("evidence", "START and END are seconds into the recording");
    if (request.end <= request.start)
        return UsageError("evidence", "END must come after START");
    request.source = positional[0];
    request.destination = positional[3];
    if (Result written = WriteEvidenceVideo(request); !written)
        return Refuse("no evidence video written: " + written.Describe());
    std::printf("evidence video of %s, seconds %s to %s, written to %s\n", request.source.c_str(),
                positional[1].c_str(), positional[2].c_str(), request.destination.c_str());
    return kExitSuccess;
}
#endif

const CommandRegistration registration{{"evidence", "REC START END OUT.mp4 [--layout side|pip|front|rear] [--no-location] [--lang en|ko]",
     RunEvidence,
     "Writes seconds START to END of a recording as an MP4 that any phone or PC plays: both cameras side by side "
     "(pip: the rear in a corner of the front; front or rear alone), with the date and time, speed, position and "
     "G-sensor values of each moment burned in under the picture. --no-location leaves the position out; --lang ko writes the caption's words in Korean. An "
     "existing OUT is never replaced."}};

}  // namespace
