#pragma once

#include "evidence/Caption.h"
#include "infra/Result.h"

#include <functional>
#include <optional>
#include <string>

// An evidence video: one MP4 (H.264 + AAC, the index at the front so that it plays while it downloads)
// that any phone or PC plays, with both cameras in the picture and the moment's time, speed, position and
// G-sensor values burned in under it. A second kind of export beside the exact copy, which keeps the
// camera's own file.

enum class EvidenceLayout {
    Side,   // front and rear side by side, at one height
    Pip,    // the front, the rear as a picture in its lower right corner
    Front,  // the front camera alone
    Rear,   // the rear camera alone
};

// "side", "pip", "front", "rear".
std::optional<EvidenceLayout> ParseEvidenceLayout(const std::string& text);

struct EvidenceRequest {
    std::string source;       // the recording
    double start = 0;         // seconds into the recording
    double end = 0;           // seconds into the recording; beyond its end: up to its end
    std::string destination;  // the MP4; an existing file is never replaced
    EvidenceLayout layout = EvidenceLayout::Side;
    CaptionOptions caption;
};

// Where the time of an export went, in seconds. Reading, decoding and composing run on one thread, the
// encoders on another (the encoder's own threads run beside it and are counted in `encode` only as the
// time spent feeding or waiting for them); each waits for the other when the queue between them is full
// or empty.
struct EvidenceTimings {
    double decode = 0;           // reading thread
    double compose = 0;          // reading thread
    double waitForEncoder = 0;   // reading thread, the queue full
    double encode = 0;           // encoding thread
    double waitForPictures = 0;  // encoding thread, the queue empty
    int frames = 0;
    int width = 0;   // of the picture, caption band included
    int height = 0;
};

// Told how far the export is (0..1) now and then; returns false to cancel it.
using EvidenceProgress = std::function<bool(double done)>;

// Writes the evidence video of [start, end) of a recording: written beside the destination under a
// temporary name and renamed when whole, so that a failure or a cancel leaves nothing behind. A layout
// that needs the rear camera of a one-camera recording is refused.
Result WriteEvidenceVideo(const EvidenceRequest& request, const EvidenceProgress& progress = {},
                          EvidenceTimings* timings = nullptr);
