#pragma once

// The content of one printed report: what the recording is, the moment and the cameras, the stills of the
// recording's channels, the whole track with the moment's position, the map as shown, and the G-sensor
// values at the moment and at the recording's peak. A null picture is one the report leaves blank.

#include <QImage>
#include <QPointF>
#include <QString>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// One line of a report's table: a label and its value, in the interface's language.
struct ReportRow {
    QString label;
    QString value;

    friend bool operator==(const ReportRow&, const ReportRow&) = default;
};

struct ReportData {
    QImage m_track1Image;  // channel 1, or the only channel
    QImage m_track2Image;  // channel 2; null for a one-channel recording
    QImage m_mapImage;     // the map pane's browser area as the user sees it; null when it shows no map
    int m_channelCount = 0;  // 0 without a recording
    std::string m_sourcePath;  // the recording's file, for the manifest beside a PDF; empty without one

    QString m_documentTitle;                 // the PDF's title: which file, which moment
    std::vector<ReportRow> m_recordingRows;  // file, kind, start, length, the moment, the cameras
    std::vector<ReportRow> m_positionRows;   // the moment's date and time, latitude, longitude, speed
    std::vector<ReportRow> m_gSensorRows;    // the values at the moment, the recording's peak
    // The recording's incidents: when in the recording (the label), the kind, strength and clock time; at
    // most kMostIncidentRows, then a row with how many more. Empty without a recording.
    std::vector<ReportRow> m_incidentRows;
    static constexpr std::size_t kMostIncidentRows = 8;

    // The whole track as (longitude, latitude) points; a gap in the fixes starts a new segment.
    std::vector<std::vector<QPointF>> m_track;
    std::optional<QPointF> m_marker;  // the moment's position, when it had a fix

    // The G-sensor trace of the whole recording: per sample its time (seconds) and X, Y, Z (g); the moment
    // and the peak on it.
    struct GSample {
        double time, x, y, z;
    };
    std::vector<GSample> m_gSensorTrace;
    double m_durationSeconds = 0;
    double m_momentSeconds = 0;
    std::optional<double> m_peakSeconds;
};
