#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A zone of the system's time zone database (the TZif files below /usr/share/zoneinfo), read into memory
// so that a moment can be shown in it without touching the process's TZ: the viewer formats times on
// several threads, and changing TZ under them is a race.
class TimeZone {
public:
    // "UTC" or a database name such as "Europe/Berlin". Nothing for a name that is not in the database, that
    // could leave the database's folder ("..", an absolute path) or whose file is not a zone.
    static std::optional<TimeZone> Load(std::string_view name, const std::string& databaseFolder = DatabaseFolder());
    // $TZDIR when set, otherwise /usr/share/zoneinfo.
    static std::string DatabaseFolder();

    const std::string& Name() const { return m_name; }
    // Seconds east of UTC at a moment given in seconds since 1970-01-01 UTC.
    int OffsetAt(long long utcSeconds) const;

private:
    std::string m_name;
    int m_offsetBefore = 0;                 // before the first transition
    std::vector<long long> m_transitions;   // ascending, seconds since 1970 UTC
    std::vector<int> m_offsetsAfter;        // the offset from each transition on
};

// "UTC", "UTC+01:00", "UTC-03:30".
std::string UtcOffsetText(int seconds);
