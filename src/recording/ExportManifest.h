#pragma once

// The chain of custody of an exported file: beside every file the program exports (evidence video, clip,
// still, report, track) a manifest `<file name>.manifest.json` records the program's version, the time of
// the export, each source recording with its SHA-256 and the range taken from it, and the SHA-256 of the
// export itself. Anyone can later check that neither the export nor its sources changed.

#include "infra/Result.h"

#include <string>
#include <vector>

struct ManifestSource {
    std::string path;  // the recording
    double start = -1;  // seconds into it; -1 when the whole recording was used
    double end = -1;
};

// "<output>.manifest.json".
std::string ManifestPathFor(const std::string& outputPath);

// Hashes the output and the sources (streamed, never held whole) and writes the manifest beside the output,
// crash-safely. `kind` names the export ("evidence video", "clip", "still", "report", "track").
Result WriteExportManifest(const std::string& outputPath, const std::string& kind,
                           const std::vector<ManifestSource>& sources);

// Checks the files a manifest names against it. Success when all are there with the recorded SHA-256; the
// differences (one line each: a file missing, unreadable or changed) otherwise.
struct ManifestCheck {
    Result read = Result::Success();  // the manifest itself could not be read or understood
    std::vector<std::string> differences;
    int filesChecked = 0;
    bool Matches() const { return read.Ok() && differences.empty(); }
};
ManifestCheck VerifyExportManifest(const std::string& manifestPath);
