#pragma once

#include "CameraClock.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct CardSpec {
    int recordings = 8;
    int seconds = 20;
    uint64_t seed = 1;
};

// A card as the camera leaves it: setup.cfg with the default settings in the root, continuous and
// parking recordings in CL_BLACKBOX/MP4_INFINITE, event recordings in CL_BLACKBOX/MP4_EVENT, one
// after another in time. Besides the `recordings` it holds a short recording whose name carries
// SDEXIT and an aborted file.
bool WriteDemoCard(const std::filesystem::path& root, const CardSpec& spec, std::string& reason);

// One drive as the camera cuts it: `recordings` REC files of `seconds` each in CL_BLACKBOX/MP4_INFINITE,
// each starting `gap` seconds after the previous one ended, and an EVT file in CL_BLACKBOX/MP4_EVENT for
// each of `events` (a position from 1), written beside that recording from its middle on.
struct DriveSpec {
    int recordings = 10;
    int seconds = 20;
    int gap = 1;
    CameraTime start;
    std::vector<int> events;
    uint64_t seed = 1;
};
bool WriteDrive(const std::filesystem::path& root, const DriveSpec& spec, std::string& reason);

// The text of setup.cfg with the camera's default values (CR LF line ends).
std::string DefaultSetupText();
