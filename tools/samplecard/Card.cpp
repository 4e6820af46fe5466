/*
 * Builds sample card folder trees from generated recordings. WriteDemoCard cycles through a fixed
 * plan of kinds, channel counts and power-cut variants, then appends an SDEXIT recording and an
 * aborted file. WriteDrive lays out a run of REC files, with optional EVT files placed in their
 * middles. Both keep a running camera time so file names follow one another, and both derive each
 * file's seed from the card seed. Both stop at the first failure with the message in reason, and
 * files already written are kept.
 */
#include "Card.h"

#include "settings/CQZSetupData.h"
#include "infra/FileIo.h"

#include "devsupport/AviLayout.h"

#include "FileOutput.h"
#include "Recording.h"

#include <algorithm>
#include <vector>

namespace fs = std::filesystem;

namespace {

// How a planned recording is changed after it is generated. Complete is written as generated. The
// two power-cut variants go through avi::MakePowerCut, with cutLast false or true respectively,
// and get a rewritten sidecar.
enum class Variant { Complete, PowerCut, PowerCutInsideLastChunk };

struct CardEntry {
    const char* kind;
    int channels;
    Variant variant;
};

// The order in which a card's recordings are made; longer cards repeat it. The first six already hold
// every variant a reader has to cope with.
const CardEntry kCardPlan[] = {
    {"REC", 2, Variant::Complete},
    {"EVT", 2, Variant::Complete},
    {"REC", 1, Variant::Complete},
    {"REC", 2, Variant::PowerCutInsideLastChunk},
    {"EVS", 2, Variant::Complete},
    {"PRK", 2, Variant::Complete},
    {"MDI", 2, Variant::Complete},
    {"PAK", 2, Variant::PowerCut},
};

// EVT, EVS and MDI go to MP4_EVENT. REC, PRK, PAK and any other kind go to MP4_INFINITE.
fs::path FolderFor(const fs::path& root, const std::string& kind)
{
    const bool event = IsEventKind(kind) || kind == "MDI";
    return root / "CL_BLACKBOX" / (event ? "MP4_EVENT" : "MP4_INFINITE");
}

// Uses the error_code overload, so a failure comes back as false with reason set instead of as an
// exception. A folder that already exists is not an error.
bool CheckedCreateFolder(const fs::path& folder, std::string& reason)
{
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        reason = "cannot create " + folder.string() + ": " + error.message();
    return !error;
}

}  // namespace

std::string DefaultSetupText()
{
    // A new camera's settings: the same defaults the viewer falls back to.
    return ToCrLf(CQZSetupData().BuildText());
}

bool WriteDemoCard(const fs::path& root, const CardSpec& spec, std::string& reason)
{
    std::error_code error;
    // Both folders are made up front, so the card has them even when no recording lands in one.
    for (const char* folder : {"MP4_INFINITE", "MP4_EVENT"}) {
        fs::create_directories(root / "CL_BLACKBOX" / folder, error);
        if (error) {
            reason = "cannot create " + (root / "CL_BLACKBOX" / folder).string() + ": " + error.message();
            return false;
        }
    }
    if (!WriteFileAtomically(root / "setup.cfg", DefaultSetupText(), reason))
        return false;

    CameraTime start;
    // start is captured by reference, so each call times its recording from the running clock.
    auto make = [&](const std::string& kind, int channels, int seconds, uint64_t seed, const std::string& name,
                    GeneratedRecording& recording) {
        RecordingSpec recordingSpec{kind, seconds, channels, start, seed};
        return GenerateRecording(recordingSpec, name, recording, reason);
    };

    const int planSize = static_cast<int>(std::size(kCardPlan));
    for (int i = 0; i < spec.recordings; ++i) {
        // The plan wraps around: with 10 recordings, entries 0 to 7 are used, then 0 and 1 again.
        const CardEntry& entry = kCardPlan[i % planSize];
        const std::string name = CameraFileName(entry.kind, start);
        GeneratedRecording recording;
        // Seeds are seed * 1000 plus the position. With seed 1 the recordings use 1000, 1001 and
        // so on, staying clear of the 1998 and 1999 used by the last two files while there are
        // fewer than 998 recordings.
        if (!make(entry.kind, entry.channels, spec.seconds, spec.seed * 1000 + uint64_t(i), name, recording))
            return false;
        if (entry.variant != Variant::Complete) {
            const bool cutLast = entry.variant == Variant::PowerCutInsideLastChunk;
            if (!avi::MakePowerCut(recording.bytes, cutLast, reason))
                return false;
            recording.groundTruth = PowerCutGroundTruth(recording.groundTruth, cutLast, name);
        }
        if (!WriteRecordingFiles(FolderFor(root, entry.kind) / name, recording, reason))
            return false;
        // The next file starts where this one ended, so names and times run on without gaps.
        start = start.Plus(spec.seconds);
    }

    // A short but complete recording whose name carries SDEXIT: small as it is, readers must take it
    // for a recording and not for an aborted file.
    GeneratedRecording sdExit;
    // Built by hand rather than with CameraFileName because the suffix is _SDEXIT instead of _F.
    const std::string sdExitName = "REC_" + start.ToNameText() + "_SDEXIT.avi";
    if (!make("REC", 1, 1, spec.seed * 1000 + 998, sdExitName, sdExit) ||
        !WriteRecordingFiles(FolderFor(root, "REC") / sdExitName, sdExit, reason))
        return false;
    start = start.Plus(1);

    // Switched off right after it started a file: a few kilobytes without an index and no sidecar,
    // because no reader lists such a file.
    std::string aborted;
    const std::string abortedName = CameraFileName("REC", start);
    // The spec asks for one second with two channels and a seed ending in 999. Only the bytes are
    // written, with no sidecar.
    return GenerateAbortedFile({"REC", 1, 2, start, spec.seed * 1000 + 999}, abortedName, aborted, reason) &&
           WriteFileAtomically(FolderFor(root, "REC") / abortedName, aborted, reason);
}

bool WriteDrive(const fs::path& root, const DriveSpec& spec, std::string& reason)
{
    // With seconds 20 and gap 1, recordings start 0, 21 and 42 seconds after spec.start.
    CameraTime start = spec.start;
    for (int i = 1; i <= spec.recordings; ++i) {
        GeneratedRecording recording;
        const std::string name = CameraFileName("REC", start);
        // Folders are created inside the loop and after generating, so MP4_EVENT only appears when
        // at least one event is asked for.
        if (!GenerateRecording({"REC", spec.seconds, 2, start, spec.seed * 1000 + uint64_t(i)}, name, recording,
                               reason) ||
            !CheckedCreateFolder(FolderFor(root, "REC"), reason) ||
            !WriteRecordingFiles(FolderFor(root, "REC") / name, recording, reason))
            return false;
        // Positions count from 1, like i. A position listed twice still yields only one event
        // file.
        if (std::find(spec.events.begin(), spec.events.end(), i) != spec.events.end()) {
            // The event starts halfway in, using integer division. A 20-second recording gives an
            // event from 10 s lasting 10 s. A 5-second one gives an event from 2 s lasting the
            // minimum of 3 s.
            const CameraTime eventStart = start.Plus(spec.seconds / 2);
            const std::string eventName = CameraFileName("EVT", eventStart);
            GeneratedRecording event;
            // Event seeds are offset by 500 from the seeds of the recordings.
            if (!GenerateRecording({"EVT", std::max(3, spec.seconds / 2), 2, eventStart, spec.seed * 1000 + 500 + uint64_t(i)},
                                   eventName, event, reason) ||
                !CheckedCreateFolder(FolderFor(root, "EVT"), reason) ||
                !WriteRecordingFiles(FolderFor(root, "EVT") / eventName, event, reason))
                return false;
        }
        start = start.Plus(spec.seconds + spec.gap);
    }
    return true;
}
