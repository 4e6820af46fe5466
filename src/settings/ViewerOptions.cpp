/*
 * Holds the viewer options and moves them to and from option.ini. WriteIniFile turns each exported
 * member into a ProfileEntry string and hands the list to WriteProfileEntries. ReadKeptOptions
 * reads back only the DISPLAY and INCIDENTS values and checks each before taking it. Units turns
 * the stored unit and zone name into DisplayUnits. The file's path is computed once by
 * OptionsFilePath and fixed from then on.
 */
#include "settings/ViewerOptions.h"

#include "infra/DiagnosticLog.h"
#include "infra/FileIo.h"
#include "settings/ProfileFile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

// Short and exact enough to read back: "1", "0.5", "2.25".
std::string SensitivityText(double sensitivity)
{
    char text[32];
    // %g keeps six significant digits, so 1.0 becomes "1" and 1.23456789 becomes "1.23457".
    std::snprintf(text, sizeof text, "%g", sensitivity);
    return text;
}

// Fixed while the program loads, before main() and any window can change the working folder.
[[maybe_unused]] const std::string& g_optionsFileAtStart = OptionsFilePath();

}  // namespace

std::string ViewerOptions::CurrentFolder()
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    // A folder that cannot be read gives an empty string.
    return error ? std::string() : folder.string();
}

const std::string& OptionsFilePath()
{
    // The function-local static is built on the first call only, which g_optionsFileAtStart makes
    // happen at load. Later calls return the same string even if the working folder has moved.
    static const std::string path = ViewerOptions::CurrentFolder() + "/option.ini";
    return path;
}

void ViewerOptions::WriteIniFile() const
{
    WriteLog("Write " + OptionsFilePath(), "ViewerOptions", "WriteIniFile", kLogType, kLogLevelNormal);
    // The start is always logged. A false Result adds a second log line with its description.
    if (Result written = WriteIniFile(OptionsFilePath()); !written)
        WriteLog("option.ini not written: " + written.Describe(), "ViewerOptions", "WriteIniFile", kLogType,
                 kLogLevelNormal);
}

Result ViewerOptions::WriteIniFile(const std::string& path) const
{
    // An empty m_timeZone is written as "CAMERA" and any speed unit other than MilesPerHour as
    // "KMH". ReadKeptOptions maps both back.
    return WriteProfileEntries(path, {
                                         {"DIRECTORY", "ROOT_DIRECTORY", m_rootDirectory},
                                         {"DIRECTORY", "EVENT_DIRECTORY", m_eventDirectory},
                                         {"DIRECTORY", "CONTINUOS_DIRECTORY", m_continuousDirectory},
                                         {"OPTION", "SAVE_DIRECTORY", m_saveDirectory},
                                         {"OPTION", "PLAY_VALUE", std::to_string(m_playValue)},
                                         {"OPTION", "USE_LOG", m_useLog ? "TRUE" : "FALSE"},
                                         {"OPTION", "LOG_LEVEL", std::to_string(m_logLevel)},
                                         {"OPTION", "LOG_TYPE", std::to_string(m_logType)},
                                         {"DISPLAY", "SPEED_UNIT",
                                          m_speedUnit == SpeedUnit::MilesPerHour ? "MPH" : "KMH"},
                                         {"DISPLAY", "TIME_ZONE", m_timeZone.empty() ? "CAMERA" : m_timeZone},
                                         {"INCIDENTS", "SENSITIVITY", SensitivityText(m_incidentSensitivity)},
                                     });
}

// An empty zone name leaves units.zone as DisplayUnits sets it by default, and so does a name
// TimeZone::Load cannot load.
DisplayUnits ViewerOptions::Units() const
{
    DisplayUnits units;
    units.speed = m_speedUnit;
    if (!m_timeZone.empty())
        if (std::optional<TimeZone> zone = TimeZone::Load(m_timeZone))
            units.zone = std::make_shared<const TimeZone>(std::move(*zone));
    return units;
}

void ViewerOptions::ReadKeptOptions(const std::string& path)
{
    std::string text;
    int error = 0;
    // Any status other than Read, for example a missing file, keeps every member as it is.
    if (ReadWholeFile(path, text, error) != ReadStatus::Read)
        return;
    if (const std::optional<std::string> unit = ReadProfileValue(text, "DISPLAY", "SPEED_UNIT"))
        m_speedUnit = ParseSpeedUnit(*unit).value_or(SpeedUnit::KilometresPerHour);
    if (const std::optional<std::string> zone = ReadProfileValue(text, "DISPLAY", "TIME_ZONE")) {
        // A zone this machine does not know is dropped rather than kept unusable.
        m_timeZone = *zone == "CAMERA" || !TimeZone::Load(*zone) ? std::string() : *zone;
    }
    if (const std::optional<std::string> sensitivity = ReadProfileValue(text, "INCIDENTS", "SENSITIVITY")) {
        // The whole value must be a finite number ("2", "0.5"); "2x", "", "nan" leave the default.
        char* end = nullptr;
        // ReadProfileValue has already trimmed the value, so " 2 " arrives as "2". With "2x", end
        // stops at 'x' and the check fails. "inf" parses but is rejected by isfinite.
        const double value = std::strtod(sensitivity->c_str(), &end);
        if (!sensitivity->empty() && *end == '\0' && std::isfinite(value))
            m_incidentSensitivity = value;
    }
}
