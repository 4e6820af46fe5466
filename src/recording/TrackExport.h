#pragma once

// A recording's track for other programs: GPX 1.1 (the positions with their UTC time and speed), KML 2.2
// (the route as a line, with the time it spans, for map programs that read KML) or CSV (every GPS fix and
// every G-sensor sample). Seconds without a fix are left out of all three. The command-line tool and the
// viewer write the same files.

#include "infra/DisplayUnits.h"
#include "infra/Result.h"
#include "recording/RecordingItem.h"

#include <span>
#include <string>

enum class TrackFormat { Gpx, Csv, Kml };

// The format a file name's extension asks for (case aside): ".csv", ".kml", otherwise GPX.
TrackFormat TrackFormatForPath(const std::string& path);

// `creator` names the program in the GPX header.
std::string TrackAsGpx(const RecordingItem& item, const std::string& creator);
// The CSV follows the units shown (speed unit, clock of the time column); GPX and KML carry UTC and metres
// per second as their formats define.
std::string TrackAsCsv(const RecordingItem& item, const DisplayUnits& units = CurrentDisplayUnits());
std::string TrackAsKml(const RecordingItem& item);

// Writes the track to path crash-safely (a temporary file renamed over path when complete).
Result WriteTrack(const RecordingItem& item, TrackFormat format, const std::string& path, const std::string& creator);

// A drive of several recordings (in time order) as one track: GPX with a segment a recording, KML with a
// place mark a recording, CSV with the seconds counted from the first recording's start. `name` names the
// track and the document.
std::string TrackAsGpx(std::span<const RecordingItem* const> items, const std::string& name, const std::string& creator);
std::string TrackAsCsv(std::span<const RecordingItem* const> items, const DisplayUnits& units = CurrentDisplayUnits());
std::string TrackAsKml(std::span<const RecordingItem* const> items, const std::string& name);
Result WriteTrack(std::span<const RecordingItem* const> items, const std::string& name, TrackFormat format,
                  const std::string& path, const std::string& creator);
