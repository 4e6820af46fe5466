#pragma once

// What the print command puts into a report: the stills of the frame on screen, the map as shown and the
// lines about the recording and the moment being watched (what the recording is, its position, speed,
// date and time, the G-sensor values).

#include "output/ReportData.h"

#include <functional>
#include <string>

class PlaybackSession;
class QWidget;
struct DateTime;
struct RecordingItem;

// Reads a file whole for its SHA-256 (hex); false when it cannot be read.
using FileHasher = std::function<bool(const std::string& path, std::string& digest)>;

// Reads the SHA-256 on a worker behind a busy note over owner (shown once it takes a moment), so that the
// window keeps drawing while a large recording is read.
FileHasher HasherBehindBusyNote(QWidget* owner);

struct ReportSources {
    // Asks the channel panes for a still of the frame on screen at path: a two-channel recording gives
    // path with "(Track1)" and "(Track2)" before ".png". The files are written before it returns.
    std::function<void(const std::string& path)> captureSnapshot;
    // The map pane's browser area as the user sees it; a null image when it shows no map.
    std::function<QImage()> mapPicture;
    // The recording's SHA-256 (a large recording takes seconds: the window runs it on a worker); unset, it
    // is read on the calling thread.
    FileHasher hashFile;
};

// The report of the session's current recording at its position; without a recording, no pictures and
// N/A values.
ReportData BuildReportData(PlaybackSession& session, const ReportSources& sources);

// The texts and the track of recording at position (0..1 of its duration). The stills must be in report
// already: the camera row gives their sizes. Numbers have a '.' in any locale.
// hashFile reads the recording's SHA-256 (unset: on the calling thread).
void FillReportTexts(ReportData& report, const RecordingItem* recording, double position,
                     const FileHasher& hashFile = {});

// Every date and time and every speed of a report is written by these, so that a unit or a time zone is
// chosen in one place. A time that is not valid gives N/A.
QString ReportTimeText(const DateTime& time);
// A moment of the recording, written on the camera's clock, on the clock the user chose (with the zone's
// UTC offset); and which clock that is, for the report to say.
QString ReportCameraTimeText(const DateTime& cameraTime);
QString ReportClockText();
// In the unit the user chose.
QString ReportSpeedText(double kilometresPerHour);
