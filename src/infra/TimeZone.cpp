/*
 * Reads one TZif file of the zone database into a sorted table of transition times and the offset
 * from each, so OffsetAt answers by binary search. Load checks the name, reads the whole file and
 * parses the first header; for version 2 and later it skips the 32-bit block and parses the second
 * header with 64-bit times. Every block is checked against the bytes left before it is read, since
 * the reader does no bounds checks of its own.
 */
#include "infra/TimeZone.h"

#include "infra/FileIo.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Zone files are a few KiB; anything far larger is not one.
constexpr std::size_t kLargestZoneFile = 1 << 20;

// Checks each '/'-separated part; running while start <= size covers the last part, and start then
// reaches size + 1 to stop. "Europe/Berlin" passes; "a//b", "a/../b" and "/etc" fail.
bool IsSafeZoneName(std::string_view name)
{
    if (name.empty() || name.size() > 128 || name.front() == '/' || name.back() == '/')
        return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        for (char c : part)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '+' || c == '.'))
                return false;
        start = end + 1;
    }
    return true;
}

class BigEndianReader {
public:
    BigEndianReader(const std::string& bytes, std::size_t at) : m_bytes(bytes), m_at(at) {}

    // Compares m_at with the size first, so the subtraction cannot wrap after a Skip past the end.
    bool Has(std::size_t count) const { return m_at <= m_bytes.size() && m_bytes.size() - m_at >= count; }
    std::size_t At() const { return m_at; }
    void Skip(std::size_t count) { m_at += count; }

    // No bounds check: the caller calls Has first. Four bytes are sign-extended, so FF FF FF FF
    // gives -1.
    long long Signed(int width)
    {
        uint64_t value = 0;
        for (int i = 0; i < width; ++i)
            value = value << 8 | static_cast<unsigned char>(m_bytes[m_at++]);
        if (width == 4)
            return static_cast<int32_t>(static_cast<uint32_t>(value));
        return static_cast<int64_t>(value);
    }
    unsigned Byte() { return static_cast<unsigned char>(m_bytes[m_at++]); }

private:
    const std::string& m_bytes;
    std::size_t m_at;
};

struct Counts {
    long long isUt, isStd, leap, time, type, chars;
};

// The header at `at`: its six counts, or nothing when it is not a TZif header.
std::optional<Counts> ReadHeader(BigEndianReader& in, const std::string& bytes)
{
    // 44 bytes: magic, version and 15 reserved bytes (the 20 skipped), then six 4-byte counts.
    if (!in.Has(44) || bytes.compare(in.At(), 4, "TZif") != 0)
        return std::nullopt;
    in.Skip(20);
    Counts c{};
    for (long long* field : {&c.isUt, &c.isStd, &c.leap, &c.time, &c.type, &c.chars})
        *field = in.Signed(4);
    // At least one type, since Load takes type 0 for moments before the first transition; at most
    // 256, since a transition names its type in one byte.
    if (c.isUt < 0 || c.isStd < 0 || c.leap < 0 || c.time < 0 || c.type < 1 || c.type > 256 || c.chars < 0)
        return std::nullopt;
    return c;
}

std::size_t BlockSize(const Counts& c, int timeWidth)
{
    // Per transition a time and a type byte, 6 bytes per type, the abbreviation characters, per
    // leap second a time and a 4-byte value, and one byte per standard and UT flag.
    return static_cast<std::size_t>(c.time * timeWidth + c.time + c.type * 6 + c.chars + c.leap * (timeWidth + 4) +
                                    c.isStd + c.isUt);
}

}  // namespace

std::string TimeZone::DatabaseFolder()
{
    const char* folder = std::getenv("TZDIR");
    return folder && *folder ? folder : "/usr/share/zoneinfo";
}

std::optional<TimeZone> TimeZone::Load(std::string_view name, const std::string& databaseFolder)
{
    TimeZone zone;
    zone.m_name = std::string(name);
    if (name == "UTC")
        return zone;
    if (!IsSafeZoneName(name))
        return std::nullopt;
    std::string bytes;
    int error = 0;
    if (ReadWholeFile(databaseFolder + "/" + std::string(name), bytes, error) != ReadStatus::Read ||
        bytes.size() > kLargestZoneFile)
        return std::nullopt;

    BigEndianReader in(bytes, 0);
    std::optional<Counts> counts = ReadHeader(in, bytes);
    if (!counts)
        return std::nullopt;
    int timeWidth = 4;
    // Version 2 and later repeat the data with 64-bit times after the first block; those reach past 2038.
    if (bytes[4] >= '2') {
        if (!in.Has(BlockSize(*counts, 4)))
            return std::nullopt;
        in.Skip(BlockSize(*counts, 4));
        counts = ReadHeader(in, bytes);
        if (!counts)
            return std::nullopt;
        timeWidth = 8;
    }
    if (!in.Has(BlockSize(*counts, timeWidth)))
        return std::nullopt;

    std::vector<long long> times(static_cast<std::size_t>(counts->time));
    for (long long& time : times)
        time = in.Signed(timeWidth);
    std::vector<unsigned> typeOfTransition(times.size());
    for (unsigned& type : typeOfTransition) {
        type = in.Byte();
        if (type >= counts->type)
            return std::nullopt;
    }
    std::vector<int> offsets(static_cast<std::size_t>(counts->type));
    for (int& offset : offsets) {
        offset = static_cast<int>(in.Signed(4));
        in.Skip(2);  // daylight flag, abbreviation index
        if (offset < -26 * 3600 || offset > 26 * 3600)
            return std::nullopt;
    }
    zone.m_offsetBefore = offsets[0];
    for (std::size_t i = 0; i < times.size(); ++i) {
        if (i > 0 && times[i] <= times[i - 1])
            return std::nullopt;
        zone.m_transitions.push_back(times[i]);
        zone.m_offsetsAfter.push_back(offsets[typeOfTransition[i]]);
    }
    return zone;
}

int TimeZone::OffsetAt(long long utcSeconds) const
{
    // The database's files carry explicit transitions to 2037; later moments keep the last offset.
    const auto after = std::upper_bound(m_transitions.begin(), m_transitions.end(), utcSeconds);
    // upper_bound finds the first transition after the moment: with transitions 100 and 200,
    // moment 150 takes the offset from 100, moment 200 already the one from 200, and 50 the offset
    // before.
    if (after == m_transitions.begin())
        return m_offsetBefore;
    return m_offsetsAfter[static_cast<std::size_t>(after - m_transitions.begin()) - 1];
}

std::string UtcOffsetText(int seconds)
{
    if (seconds == 0)
        return "UTC";
    const int magnitude = std::abs(seconds);
    char text[16];
    // -12600 gives magnitude 12600: 3 hours and 12600 / 60 % 60 = 30 minutes, "UTC-03:30";
    // leftover seconds are dropped.
    std::snprintf(text, sizeof text, "UTC%c%02d:%02d", seconds < 0 ? '-' : '+', magnitude / 3600,
                  magnitude / 60 % 60);
    return text;
}
