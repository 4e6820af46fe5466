#pragma once

#include "infra/DisplayUnits.h"
#include "infra/Result.h"

#include <string>

// The viewer's own preferences. The main window keeps the live copy and exports it to option.ini in
// the start-up folder. The file is not read back for these, so every start begins from their defaults,
// except for what a user sets once and keeps: how speeds and times are shown (section DISPLAY) and how
// readily incidents are found (section INCIDENTS).
struct ViewerOptions {
    std::string m_iniFileName = "option.ini";  // carried only: the export always goes to OptionsFilePath()
    std::string m_eventDirectory = "MP4_EVENT";
    std::string m_continuousDirectory = "MP4_INFINITE";
    std::string m_rootDirectory = "CL_BLACKBOX";
    std::string m_captureFolder = "CAM_CAPTURE";
    std::string m_saveDirectory = CurrentFolder();  // replaced at start-up by the documents folder
    bool m_useLog = false;
    int m_playValue = 5;  // rewind/forward jump, 1..10
    int m_logLevel = 3;
    int m_logType = 3;
    SpeedUnit m_speedUnit = SpeedUnit::KilometresPerHour;
    std::string m_timeZone;  // a zone database name; empty: the camera's clock
    // Scales how readily impacts and hard braking are found: 2 finds them half as strong. The detection
    // keeps it within its range.
    double m_incidentSensitivity = 1.0;

    // The units these options ask for; a zone that cannot be loaded shows the camera's clock.
    DisplayUnits Units() const;
    // Takes the sections DISPLAY and INCIDENTS of an options file written earlier; other keys stay at
    // their defaults, and so does a value that cannot be read.
    void ReadKeptOptions(const std::string& path);

    // Exports to OptionsFilePath(). A failure is only logged: the program goes on with its options.
    void WriteIniFile() const;
    // Exports to the given file; on failure the old file stays whole.
    Result WriteIniFile(const std::string& path) const;

    static std::string CurrentFolder();
};

// The start-up folder + "/option.ini", fixed when the program is loaded: later changes of the working
// folder (a file dialog) do not move it.
const std::string& OptionsFilePath();
