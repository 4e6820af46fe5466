#pragma once

#include "infra/DisplayUnits.h"
#include "infra/StringTable.h"
#include "recording/RecordingItem.h"

#include <string>

// The line burned into an evidence video under the picture: the moment's date and time, speed, position and
// G-sensor values, as the recording's samples give them at that moment.
struct CaptionOptions {
    bool withLocation = true;  // false leaves the position out, for sharing
    DisplayUnits units;        // speed unit and the clock the time is shown on
    Language language = Language::English;
};

// The caption `seconds` into the recording. GPS sample i holds second i; a second without a fix shows no
// speed and no position. The G-sensor values are those of the last record at or before the moment.
std::string CaptionText(const RecordingItem& item, double seconds, const CaptionOptions& options);
