/*
 * Finds impacts in the G-sensor samples and hard braking in the GPS speeds, merges them in time
 * order, and ranks them by severity against each kind's threshold. Both detectors divide their
 * threshold by a clamped sensitivity. A process-wide sensitivity is kept in an atomic, and a
 * helper picks the incident to jump to from a playback time.
 */
#include "analysis/Incidents.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>

namespace {

// Atomic so that any thread can read it while it is set at start.
std::atomic<double> g_sensitivity{kDefaultSensitivity};

struct Acceleration {
    double x, y, z;
};

// A sample as the sensor could have read it; none when a value is not a number.
std::optional<Acceleration> Readable(const GSensorSample& sample)
{
    // A NaN on any axis drops the whole sample. Each axis is then held within ±4 g, so a reading
    // of 6.2 g counts as 4.
    if (std::isnan(sample.x) || std::isnan(sample.y) || std::isnan(sample.z))
        return std::nullopt;
    auto limit = [](double g) { return std::clamp(g, -kGSensorLimitG, kGSensorLimitG); };
    return Acceleration{limit(sample.x), limit(sample.y), limit(sample.z)};
}

// The length of the difference vector; for example, (0,0,1) against (0,0,-1) gives 2 g.
double Change(const Acceleration& a, const Acceleration& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// Bounds the look back when the times say nothing (a recording without a duration gives every sample the
// time 0).
constexpr std::size_t kMostSamplesInWindow = 32;

struct TimedAcceleration {
    double time;
    Acceleration value;
};

}  // namespace

// NaN is handled first because std::clamp would pass it through: every comparison with NaN is
// false.
double ClampSensitivity(double sensitivity)
{
    if (std::isnan(sensitivity))
        return kDefaultSensitivity;
    return std::clamp(sensitivity, kMinSensitivity, kMaxSensitivity);
}

void SetIncidentSensitivity(double sensitivity)
{
    g_sensitivity = ClampSensitivity(sensitivity);
}

double CurrentIncidentSensitivity()
{
    return g_sensitivity;
}

std::vector<Incident> FindImpacts(const RecordingItem& item, double sensitivity)
{
    // For example, sensitivity 2 gives 0.75 g, and 10 is clamped to 4, giving 0.375 g.
    const double threshold = kImpactThresholdG / ClampSensitivity(sensitivity);
    // Only positions present in both arrays are used. Samples with NaN values or non-finite times
    // are dropped, so indices below refer to the filtered list.
    const std::size_t count = std::min(item.gSensorSamples.size(), item.gSensorTimes.size());
    std::vector<TimedAcceleration> samples;
    samples.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        if (const auto value = Readable(item.gSensorSamples[i]); value && std::isfinite(item.gSensorTimes[i]))
            samples.push_back({item.gSensorTimes[i], *value});

    std::vector<Incident> impacts;
    // This holds the time of the latest sample over the threshold, not the impact's start, so a
    // chain of such samples each within 1 s of the next stays one impact however long it runs.
    double lastOverThreshold = 0.0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        double change = 0.0;
        const std::size_t first = i > kMostSamplesInWindow ? i - kMostSamplesInWindow : 0;
        for (std::size_t j = i; j-- > first;) {
            // The sample just before i is always compared (j+1 < i fails for it); older ones only
            // while within 0.35 s. With samples 0.5 s apart, only the neighbour counts.
            if (j + 1 < i && samples[i].time - samples[j].time > kImpactWindowSeconds)
                break;
            change = std::max(change, Change(samples[i].value, samples[j].value));
        }
        if (change < threshold)
            continue;
        const double time = samples[i].time;
        // Inside the merge span, the strongest sample wins and the impact's time moves to it. The
        // abs also merges samples whose time goes backwards.
        if (!impacts.empty() && std::abs(time - lastOverThreshold) <= kImpactMergeSeconds) {
            if (change > impacts.back().strength) {
                impacts.back().strength = change;
                impacts.back().time = time;
            }
        } else {
            impacts.push_back({IncidentKind::Impact, time, change});
        }
        lastOverThreshold = time;
    }
    return impacts;
}

std::vector<Incident> FindHardBraking(const RecordingItem& item, double sensitivity)
{
    const double threshold = kHardBrakingThresholdKmhPerSecond / ClampSensitivity(sensitivity);
    struct Fix {
        double time, speed;
    };
    std::vector<Fix> fixes;
    for (std::size_t i = 0; i < item.gpsSamples.size(); ++i) {
        const GpsSample& sample = item.gpsSamples[i];
        // A fix's time is its sample index in seconds. Dropped samples leave holes, so
        // neighbouring fixes can be more than 1 s apart.
        if (sample.valid && std::isfinite(sample.speed) && sample.speed >= 0.0)
            fixes.push_back({static_cast<double>(i), sample.speed});
    }
    // The fall of speed from each fix to the next, in km/h per second; none across a long gap.
    const std::size_t intervals = fixes.size() > 1 ? fixes.size() - 1 : 0;
    std::vector<std::optional<double>> fall(intervals);
    for (std::size_t k = 0; k < intervals; ++k) {
        // The gap is at least 1, since the indices rise. For example, fixes at 10 s and 12 s with
        // 60 and 30 km/h give a fall of 15 km/h/s, over 14. A gap over 3 s leaves the fall empty.
        const double gap = fixes[k + 1].time - fixes[k].time;
        if (gap <= kLongestFixGapSeconds)
            fall[k] = (fixes[k].speed - fixes[k + 1].speed) / gap;
    }
    // True when interval k exists and the speed rises across it by at least the threshold per
    // second.
    auto steepRise = [&](std::size_t k) { return k < intervals && fall[k] && *fall[k] <= -threshold; };

    std::vector<Incident> brakes;
    bool braking = false;
    for (std::size_t k = 0; k < intervals; ++k) {
        // A fall counts as a glitch when the interval before it or the one after it rises steeply.
        const bool glitch = (k > 0 && steepRise(k - 1)) || steepRise(k + 1);
        if (!fall[k] || *fall[k] < threshold || glitch) {
            braking = false;
            continue;
        }
        // Consecutive qualifying intervals form one brake, timed at its first fix and as strong as
        // its steepest fall; any other interval ends it.
        if (braking)
            brakes.back().strength = std::max(brakes.back().strength, *fall[k]);
        else
            brakes.push_back({IncidentKind::HardBraking, fixes[k].time, *fall[k]});
        braking = true;
    }
    return brakes;
}

std::vector<Incident> FindIncidents(const RecordingItem& item, double sensitivity)
{
    std::vector<Incident> incidents = FindImpacts(item, sensitivity);
    const std::vector<Incident> brakes = FindHardBraking(item, sensitivity);
    incidents.insert(incidents.end(), brakes.begin(), brakes.end());
    // The stable sort keeps impacts ahead of brakes that share a time.
    std::stable_sort(incidents.begin(), incidents.end(),
                     [](const Incident& a, const Incident& b) { return a.time < b.time; });
    return incidents;
}

const char* IncidentKindName(IncidentKind kind)
{
    return kind == IncidentKind::Impact ? "impact" : "hard braking";
}

double IncidentSeverity(const Incident& incident)
{
    // For example, a 3 g impact scores 2 and a 21 km/h/s brake scores 1.5, so the impact is
    // stronger. A non-finite strength scores 0.
    const double threshold =
        incident.kind == IncidentKind::Impact ? kImpactThresholdG : kHardBrakingThresholdKmhPerSecond;
    return std::isfinite(incident.strength) ? incident.strength / threshold : 0.0;
}

std::optional<Incident> StrongestIncident(const std::vector<Incident>& incidents)
{
    // max_element returns the first of equal maxima, so a tie goes to the earlier incident.
    const auto strongest = std::max_element(incidents.begin(), incidents.end(), [](const Incident& a, const Incident& b) {
        return IncidentSeverity(a) < IncidentSeverity(b);
    });
    if (strongest == incidents.end())
        return std::nullopt;
    return *strongest;
}

double KmhPerSecondInG(double kmhPerSecond)
{
    constexpr double kStandardGravity = 9.80665;  // m/s^2
    // For example, 14 km/h/s is 3.89 m/s², or about 0.40 g.
    return kmhPerSecond / 3.6 / kStandardGravity;
}

std::optional<double> NeighbourIncidentTime(const std::vector<Incident>& incidents, double now, bool forward)
{
    std::optional<double> found;
    for (const Incident& incident : incidents) {
        const double time = incident.time;
        // Forward picks the earliest time after now+0.25; backward picks the latest time before
        // now-1. With incidents at 10 and 20 and now at 20.5, backward skips 20 and lands on 10.
        if (!std::isfinite(time))
            continue;
        if (forward && time > now + kJumpSlackForwardSeconds && (!found || time < *found))
            found = time;
        if (!forward && time < now - kJumpSlackBackwardSeconds && (!found || time > *found))
            found = time;
    }
    return found;
}
