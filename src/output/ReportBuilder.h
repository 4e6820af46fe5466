#pragma once

// What the print command puts into a report: the stills of the frame on screen, the map as shown and the
// lines about the recording and the moment being watched (what the recording is, its position, speed,
// date and time, the G-sensor values).

#include "output/ReportData.h"

#include <functional>
#include <string>

class PlaybackSession;
struct DateTime;
struct RecordingItem;

struct ReportSources {
    // Asks the channel panes for a still of the frame on screen at path: a two-channel recording gives
    // path with "(Track1)" and "(Track2)" before ".png". The files are written before it returns.
    std::function<void(const std::string& path)> captureSnapshot;
    // The map pane's browser area as the user sees it; a null image when it shows no map.
    std::function<QImage()> mapPicture;
};

// The report of the session's current recording at its position; without a recording, no pictures and
// N/A values.
ReportData BuildReportData(PlaybackSession& session, const ReportSources& sources);

// The texts and the track of recording at position (0..1 of its duration). The stills must be in report
// already: the camera row gives their sizes. Numbers have a '.' in any locale.
void FillReportTexts(ReportData& report, const RecordingItem* recording, double position);

// Every date and time and every speed of a report is written by these, so that a unit or a time zone is
// chosen in one place. A time that is not valid gives N/A.
QString ReportTimeText(const DateTime& time);
QString ReportSpeedText(double kilometresPerHour);
