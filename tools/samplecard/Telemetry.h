#pragma once

#include "CameraClock.h"

#include <cstdint>
#include <string>
#include <vector>

// What the reader of a recording should get back from one GPS record.
struct GpsTruth {
    int clockTime = 0;       // local hhmmss (UTC+9)
    double latitude = 0.0;   // degrees, as written (0 without a fix)
    double longitude = 0.0;
    double speedKmh = 0.0;
    bool valid = false;
    std::string sentence;    // the RMC sentence as written, checksum included
};

// One G-sensor record: six signed values in 1/32 g; the reader uses the first three.
struct GSensorTruth {
    int8_t values[6] = {};
};

// Incidents placed on purpose, for testing their detection. An impact at second S has its peak sample at
// the playback time S (so S >= 1) and the given strength: the peak's change from rest in g (the jolt of
// an event recording, about 4.4 g, when 0). A hard brake at second S: the vehicle reaches
// kBrakeEntrySpeedKmh, loses `kmhPerSecond` in each of the seconds S and S+1 (no further than
// standstill), then holds its speed for a few seconds.
struct PlacedImpact {
    int second = 0;
    double g = 0.0;
};
struct PlacedBrake {
    int second = 0;
    double kmhPerSecond = 25.0;
};
struct PlacedIncidents {
    std::vector<PlacedImpact> impacts;
    std::vector<PlacedBrake> brakes;
};
constexpr double kBrakeEntrySpeedKmh = 90.0;
constexpr int kBrakeSeconds = 2;
constexpr double kMaxBrakeKmhPerSecond = 40.0;  // beyond what tyres grip (about 1 g, 35 km/h/s)

// What was placed, as a reader should find it: the playback time and the strength (g or km/h/s).
struct IncidentTruth {
    std::string kind;  // "impact", "hard braking"
    double time = 0.0;
    double strength = 0.0;
};

struct TextRecord {
    double time = 0.0;  // seconds from the start of the recording
    std::string payload;
};

struct Telemetry {
    std::vector<TextRecord> records;  // in time order
    std::vector<GpsTruth> gps;
    std::vector<GSensorTruth> gsensor;
    int impactSample = -1;            // index into gsensor of the impact's peak, -1 without one
    std::vector<IncidentTruth> incidents;  // the event's impact and the placed ones, in time order
};

constexpr int kGSensorRecordsPerSecond = 9;
constexpr int kTextRecordsPerSecond = 1 + kGSensorRecordsPerSecond;

// A drive near 37.5 N 127.0 E: one 'G' record per second, kGSensorRecordsPerSecond 'M' records per
// second (none without `gps`), a few seconds without a fix (never during a placed brake), an impact in the
// middle when `impact` is set, and the `placed` incidents. Without placed incidents the same seed gives
// the same drive as before they existed.
Telemetry MakeTelemetry(const CameraTime& start, int seconds, uint64_t seed, bool impact, bool gps = true,
                        const PlacedIncidents& placed = {});

// "$GPRMC...*" followed by the two hex digits of the XOR of everything between '$' and '*'.
std::string WithNmeaChecksum(const std::string& sentenceWithoutChecksum);
