/*
 * Checks the text records of generated sample recordings against the sidecar ground truth written
 * beside each one. TextRecords pulls the '03tx' chunks out of the movie list and picks them by
 * their leading kind byte, 'G' for GPS and 'M' for G-sensor. GPS records are parsed as RMC
 * sentences with Fields, ChecksumHolds and Angle. G-sensor records are turned into g by
 * DecodeGSensor, and LargestJolt finds the strongest sample among them. Recordings come either
 * from the shared five-second recording or from MakeRecording, called with explicit options in a
 * temporary folder.
 */
#include "support/GeneratedFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Returns the payload of each non-empty '03tx' chunk whose first data byte, 8 past the chunk's
// start, equals kind. The kind byte stays in the returned string, so callers skip index 0. 520 is
// where the movie LIST starts in these files.
std::vector<std::string> TextRecords(const std::string& bytes, char kind)
{
    std::vector<std::string> records;
    for (const ChunkAt& chunk : MovieChunks(bytes, 520))
        if (chunk.id == "03tx" && chunk.size > 0 && bytes[chunk.offset + 8] == kind)
            records.push_back(chunk.Data(bytes));
    return records;
}

// Splits on every comma and keeps empty fields, so n commas give n + 1 fields: "a,,b" gives "a",
// "" and "b". A sentence without a fix keeps its empty fields in their positions this way.
std::vector<std::string> Fields(const std::string& sentence)
{
    std::vector<std::string> fields;
    size_t begin = 0;
    for (size_t comma; (comma = sentence.find(',', begin)) != std::string::npos; begin = comma + 1)
        fields.push_back(sentence.substr(begin, comma - begin));
    fields.push_back(sentence.substr(begin));
    return fields;
}

// Applies the NMEA rule: the XOR of every byte between '$' and '*' must equal the two uppercase
// hex digits after '*', and nothing may follow them (star + 3 == size). A sentence without '$',
// without '*' or with a longer tail fails.
bool ChecksumHolds(const std::string& sentence)
{
    const size_t star = sentence.find('*');
    if (sentence.empty() || sentence[0] != '$' || star == std::string::npos || star + 3 != sentence.size())
        return false;
    unsigned checksum = 0;
    for (size_t i = 1; i < star; ++i)
        checksum ^= static_cast<unsigned char>(sentence[i]);
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", checksum);
    return sentence.substr(star + 1) == hex;
}

// Reads a degrees-and-minutes field: the first degreeDigits characters are whole degrees and the
// rest are minutes. For example, "3730.0000" with 2 gives 37 + 30 / 60 = 37.5; longitude uses 3
// degree digits.
double Angle(const std::string& field, size_t degreeDigits)
{
    return std::atof(field.substr(0, degreeDigits).c_str()) + std::atof(field.substr(degreeDigits).c_str()) / 60.0;
}

// Checks every 'G' record against the sidecar by decoding the sentence independently.
void ExpectGpsMatchesSidecar(const std::string& bytes, const GroundTruth& truth)
{
    const std::vector<std::string> records = TextRecords(bytes, 'G');
    ASSERT_EQ(records.size(), static_cast<size_t>(truth.seconds)) << "one GPS record per second";
    ASSERT_EQ(truth.gps.size(), records.size());
    for (size_t s = 0; s < records.size(); ++s) {
        SCOPED_TRACE("second " + std::to_string(s) + ": " + records[s]);
        // Drops the kind byte 'G'.
        const std::string sentence = records[s].substr(1);
        const TruthGps& expected = truth.gps[s];
        EXPECT_EQ(sentence, expected.sentence);
        EXPECT_TRUE(ChecksumHolds(sentence));
        // Only the part before '*' is split, so the checksum never ends up in the last field; an
        // RMC sentence then has 13 fields.
        const std::vector<std::string> f = Fields(sentence.substr(0, sentence.find('*')));
        ASSERT_EQ(f.size(), 13u);
        EXPECT_EQ(f[0], "$GPRMC");
        const int utc = std::atoi(f[1].c_str());
        EXPECT_EQ(f[1].substr(6), ".000");
        // The sentence holds UTC as hhmmss; adding 90000 adds nine hours, and the modulus wraps
        // past midnight. For example, 235958 + 90000 = 325958, which becomes 85958.
        EXPECT_EQ((utc + 90000) % 240000, expected.time) << "UTC+9 clock time";
        EXPECT_EQ(f[2] == "A", expected.valid);
        if (expected.valid) {
            EXPECT_EQ(f[4], "N");
            EXPECT_EQ(f[6], "E");
            EXPECT_NEAR(Angle(f[3], 2), expected.latitude, 1e-9);
            EXPECT_NEAR(Angle(f[5], 3), expected.longitude, 1e-9);
            // Field 7 is the speed in knots, and 1.852 converts it to km/h.
            EXPECT_NEAR(std::atof(f[7].c_str()) * 1.852, expected.speed, 1e-9);
            // Besides matching the sentence, the sidecar values themselves must lie near 37.5 N,
            // 127.0 E and between 0 and 120 km/h.
            EXPECT_NEAR(expected.latitude, 37.5, 0.1);
            EXPECT_NEAR(expected.longitude, 127.0, 0.1);
            EXPECT_GE(expected.speed, 0.0);
            EXPECT_LE(expected.speed, 120.0);
        } else {
            EXPECT_EQ(f[2], "V");
            // Without a fix, the position, hemisphere, speed and course fields are empty rather
            // than zero.
            for (int empty : {3, 4, 5, 6, 7, 8})
                EXPECT_EQ(f[static_cast<size_t>(empty)], "") << "field " << empty;
        }
    }
}

TEST(SampleCardTelemetry, GpsRecordsAreCheckedRmcSentencesThatMatchTheSidecar)
{
    const SharedRecording& rec = FiveSecondRecording();
    ExpectGpsMatchesSidecar(rec.bytes, rec.truth);
    // Each bool adds 0 or 1, so this counts the seconds without a fix.
    int withoutFix = 0;
    for (const TruthGps& g : rec.truth.gps)
        withoutFix += !g.valid;
    EXPECT_GE(withoutFix, 1) << "a few seconds without a fix";
    EXPECT_TRUE(rec.truth.gps.front().valid);
    EXPECT_EQ(rec.truth.gps.front().time, 153012);
}

TEST(SampleCardTelemetry, ClockCrossingUtcMidnightChangesTheSentenceDate)
{
    TempDir dir;
    // 08:59:58 local is 23:59:58 UTC of the previous day.
    const std::string path = MakeRecording(dir.path(), {"--seconds", "4", "--start", "20120821_085958"});
    const GroundTruth truth = LoadGroundTruth(path);
    ExpectGpsMatchesSidecar(ReadFileBytes(path), truth);
    ASSERT_EQ(truth.gps.size(), 4u);
    EXPECT_EQ(truth.gps[0].time, 85958);
    EXPECT_EQ(truth.gps[2].time, 90000);
    EXPECT_EQ(Fields(truth.gps[0].sentence)[1], "235958.000");
    EXPECT_EQ(Fields(truth.gps[0].sentence)[9], "200812");
    // Local 09:00:00 falls on the third second, the moment UTC passes midnight, so field 1
    // restarts at 000000.000 and the ddmmyy date in field 9 moves on by one day.
    EXPECT_EQ(Fields(truth.gps[2].sentence)[1], "000000.000");
    EXPECT_EQ(Fields(truth.gps[2].sentence)[9], "210812");
}

std::vector<TruthGSensor> DecodeGSensor(const std::string& bytes)
{
    std::vector<TruthGSensor> values;
    for (const std::string& record : TextRecords(bytes, 'M')) {
        EXPECT_EQ(record.size(), 7u);
        // Bytes 1 to 3 are signed counts of 1/32 g, so a byte of 32 reads 1.0 g and the range runs
        // from -4 to 127/32 g. The other bytes of the record are not decoded here.
        auto g = [&](size_t i) { return static_cast<signed char>(record.at(i)) / 32.0; };
        values.push_back({g(1), g(2), g(3)});
    }
    return values;
}

TEST(SampleCardTelemetry, GSensorRecordsHoldSignedThirtySecondsOfG)
{
    const SharedRecording& rec = FiveSecondRecording();
    const std::vector<TruthGSensor> values = DecodeGSensor(rec.bytes);
    ASSERT_EQ(values.size(), rec.truth.gsensor.size());
    EXPECT_EQ(values.size(), 5u * 9) << "nine G-sensor records a second";
    double vertical = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_DOUBLE_EQ(values[i].x, rec.truth.gsensor[i].x) << i;
        EXPECT_DOUBLE_EQ(values[i].y, rec.truth.gsensor[i].y) << i;
        EXPECT_DOUBLE_EQ(values[i].z, rec.truth.gsensor[i].z) << i;
        vertical += values[i].z;
    }
    EXPECT_NEAR(vertical / values.size(), 1.0, 0.1) << "gravity on the z axis";
}

// Measures each sample's departure from rest (0 g on x and y, 1 g on z) as the largest of the
// three absolute differences. at is written only when a larger value turns up, so the caller must
// set it first, and a still recording leaves it unchanged.
double LargestJolt(const std::vector<TruthGSensor>& values, size_t& at)
{
    double largest = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        const double jolt = std::max({std::abs(values[i].x), std::abs(values[i].y), std::abs(values[i].z - 1.0)});
        if (jolt > largest) {
            largest = jolt;
            at = i;
        }
    }
    return largest;
}

TEST(SampleCardTelemetry, OnlyEventRecordingsCarryAnImpact)
{
    TempDir dir;
    for (const char* kind : {"EVT", "EVS", "REC", "PRK"}) {
        SCOPED_TRACE(kind);
        const std::string path =
            MakeRecording(dir.path(), {"--seconds", "2", "--seed", "5"}, std::string(kind) + "_20120820_153012_F.avi");
        const GroundTruth truth = LoadGroundTruth(path);
        EXPECT_EQ(truth.kind, kind) << "the kind comes from the file name";
        size_t at = 0;
        const double jolt = LargestJolt(DecodeGSensor(ReadFileBytes(path)), at);
        // EVT and EVS both start with 'E'; the other kinds must stay under 1 g of departure and
        // carry no impact sample.
        if (truth.kind[0] == 'E') {
            EXPECT_GE(jolt, 2.0);
            EXPECT_EQ(static_cast<int>(at), truth.impactSample);
        } else {
            EXPECT_LT(jolt, 1.0);
            EXPECT_EQ(truth.impactSample, -1);
        }
    }
}

TEST(SampleCardTelemetry, PlacedImpactsAndBrakesAreWhereTheSidecarSays)
{
    TempDir dir;
    const std::string path =
        MakeRecording(dir.path(), {"--seconds", "20", "--seed", "9", "--impacts", "5:2", "--brakes", "12:30"});
    const GroundTruth truth = LoadGroundTruth(path);
    ASSERT_EQ(truth.incidents.size(), 2u);

    // The jolt's peak is the sample a reader plays at 5 s (nine a second, sample i at (i + 1) / 9 s), 2 g
    // from rest to the nearest count.
    const TruthIncident& impact = truth.incidents[0];
    EXPECT_EQ(impact.kind, "impact");
    EXPECT_DOUBLE_EQ(impact.time, 5.0);
    const std::vector<TruthGSensor> values = DecodeGSensor(ReadFileBytes(path));
    // Sample 44 plays at (44 + 1) / 9 = 5 s, the impact time.
    const TruthGSensor& peak = values.at(44);
    // The sidecar's strength is the Euclidean length of the departure from rest, unlike
    // LargestJolt's per-axis maximum. The tolerance of 1/32 below is one count.
    EXPECT_NEAR(std::sqrt(peak.x * peak.x + peak.y * peak.y + (peak.z - 1) * (peak.z - 1)), impact.strength, 1e-9);
    EXPECT_NEAR(impact.strength, 2.0, 1.0 / 32);
    size_t at = 0;
    LargestJolt(values, at);
    EXPECT_EQ(at, 44u) << "the strongest sample of the recording";

    // The brake: 90 km/h at second 12, 30 km/h less in each of the two seconds after, every one with a fix.
    const TruthIncident& brake = truth.incidents[1];
    EXPECT_EQ(brake.kind, "hard braking");
    EXPECT_DOUBLE_EQ(brake.time, 12.0);
    // Strength is the km/h lost per second. The G-sensor check further down takes sample 12 * 9 +
    // 4 = 112, which plays at 113 / 9, about 12.6 s, inside the braking. There, 30 / 3.6 = 8.33
    // m/s² divided by 9.81 gives about 0.85 g, negative on x.
    EXPECT_DOUBLE_EQ(brake.strength, 30.0);
    for (size_t s = 11; s <= 14; ++s)
        EXPECT_TRUE(truth.gps.at(s).valid) << s;
    EXPECT_NEAR(truth.gps[12].speed, 90.0, 0.02);
    EXPECT_NEAR(truth.gps[13].speed, 60.0, 0.02);
    EXPECT_NEAR(truth.gps[14].speed, 30.0, 0.02);
    EXPECT_NEAR(truth.gps[15].speed, 30.0, 0.02) << "then holds its speed";
    // The G-sensor feels it: about -0.85 g forward during the brake.
    EXPECT_NEAR(values.at(12 * 9 + 4).x, -30 / 3.6 / 9.81, 0.1);
}

}  // namespace
