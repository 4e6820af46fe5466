#pragma once

#include "recording/RecordingItem.h"

#include <optional>
#include <vector>

// The moments of a drive that a user looks for in hours of recordings, found in a recording's own
// samples: jolts of the G-sensor (a knock on a parked car, a collision) and hard braking seen in the GPS
// speed. The camera marks an Event file only when its own trigger fires; these are found whether it fired
// or not. Pure functions over an item whose metadata has been read.

enum class IncidentKind { Impact, HardBraking };

struct Incident {
    IncidentKind kind = IncidentKind::Impact;
    double time = 0.0;      // seconds from the start of the recording (the playback time)
    double strength = 0.0;  // an impact: the change of acceleration in g; hard braking: km/h lost per second
};

// The G-sensor writes signed 8-bit counts of 1/32 g per axis, so it reads -4 g to +3.97 g: a jolt beyond
// that clips, and the largest change it can show on one axis is about 8 g.
constexpr double kGSensorStepG = 1.0 / 32.0;
constexpr double kGSensorLimitG = 128 * kGSensorStepG;

// An impact is a change of the acceleration vector of at least this much within kImpactWindowSeconds.
// Driving stays far below it: braking and cornering change the acceleration by well under 1 g, and road
// bumps and the sensor's noise by a few tenths, while a knock on a parked car or a collision at walking
// pace shows 2 g or more. 1.5 g is 48 counts of the sensor, far above its step.
constexpr double kImpactThresholdG = 1.5;
// At a few samples a second the sensor sees a jolt of a few milliseconds only through the samples next to
// it: each sample is compared with those of the third of a second before it, and always with the one just
// before (a sensor that writes fewer samples has nothing closer).
constexpr double kImpactWindowSeconds = 0.35;
// Samples over the threshold this close together are one impact (the jolt, its rebound, the shaking).
constexpr double kImpactMergeSeconds = 1.0;

// Hard braking is a fall of the GPS speed of at least this many km/h per second between two fixes:
// 14 km/h/s is 0.4 g, where fleet trackers and insurers' driving monitors count a hard brake; an ordinary
// stop takes 5 to 10 km/h/s and a brisk one about 12.
constexpr double kHardBrakingThresholdKmhPerSecond = 14.0;
// Two fixes further apart than this (a tunnel) tell nothing about how the speed fell between them.
constexpr double kLongestFixGapSeconds = 3.0;

// The sensitivity divides the thresholds: 2 finds incidents half as strong, 0.5 only those twice as
// strong. Values outside kMinSensitivity..kMaxSensitivity are taken as the nearest of the two, and a value
// that is not a number as kDefaultSensitivity.
constexpr double kDefaultSensitivity = 1.0;
constexpr double kMinSensitivity = 0.25;
constexpr double kMaxSensitivity = 4.0;
// A sensitivity as the detection takes it: kept within the range, kDefaultSensitivity for NaN.
double ClampSensitivity(double sensitivity);

// The sensitivity the viewer finds incidents with everywhere (the G-sensor trace, the slider, the list, the
// report), set once at start from the options file; any thread may read it.
void SetIncidentSensitivity(double sensitivity);
double CurrentIncidentSensitivity();

// Jolts of the G-sensor, in time order. Samples that are not numbers are skipped; values beyond what the
// sensor can read are taken as its limit.
std::vector<Incident> FindImpacts(const RecordingItem& item, double sensitivity = kDefaultSensitivity);

// Hard braking in the GPS speed, in time order: each with the time of the fix where the speed began to
// fall (GPS sample i is second i) and the steepest fall between two fixes. Samples without a fix are
// skipped; a fall straight after a rise as steep, or straight before one, is a glitch of the receiver.
std::vector<Incident> FindHardBraking(const RecordingItem& item, double sensitivity = kDefaultSensitivity);

// Both, in time order.
std::vector<Incident> FindIncidents(const RecordingItem& item, double sensitivity = kDefaultSensitivity);

// How far an incident is beyond its kind's threshold (at sensitivity 1): 1 at the threshold, 2 at twice it,
// so that an impact and a hard brake can be weighed against each other.
double IncidentSeverity(const Incident& incident);
// The most severe of the incidents; none for none.
std::optional<Incident> StrongestIncident(const std::vector<Incident>& incidents);

// A hard brake's fall of speed (km/h per second) as a deceleration in g, the unit impacts are told in.
double KmhPerSecondInG(double kmhPerSecond);

// Where a jump from the playback time `now` to the next (forward) or previous incident lands: the next one
// starting clearly after now, or the one before; a backward jump made within a second after landing on one
// goes on to the one before it. None when there is no such incident.
constexpr double kJumpSlackForwardSeconds = 0.25;
constexpr double kJumpSlackBackwardSeconds = 1.0;
std::optional<double> NeighbourIncidentTime(const std::vector<Incident>& incidents, double now, bool forward);

// "impact", "hard braking": the names the command-line tool writes.
const char* IncidentKindName(IncidentKind kind);
