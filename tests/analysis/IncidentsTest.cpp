/*
 * Tests incident detection in two ways. First, recordings are generated with incidents at known
 * seconds, loaded once per run and checked against their ground truth. Every findable incident
 * must be found within half a second with its kind, with nothing extra, and strengths must rise in
 * order. Second, items built in place check the rules for hard braking and impacts, input with
 * missing, mismatched or non-finite values, the neighbour-jump search, severity across kinds, and
 * the clamping of the global sensitivity. Matches and Findable decide what counts as a find.
 */
#include "analysis/Incidents.h"
#include "recording/LoadRecording.h"

#include "support/GeneratedFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// Feed values a reader could never rely on into samples, times and sensitivities.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// ---- Generated recordings: incidents placed at known seconds, and normal driving ----

struct GeneratedCase {
    std::string name;
    std::string fileName;
    // Command-line arguments for MakeRecording; name labels the case in SCOPED_TRACE.
    std::vector<std::string> args;
};

struct LoadedCase {
    GeneratedCase what;
    // The incidents the generator placed and the GPS it wrote, read back for the recording.
    GroundTruth truth;
    std::unique_ptr<RecordingItem> item;
};

// Incidents placed per row: 4, 3, 6, the event recording's own, none in three rows, and 2 in the
// last, of which only the impact is findable. The total of 15 checked below therefore needs
// exactly one from the event recording.
const std::vector<GeneratedCase> kGeneratedCases = {
    {"impacts of several strengths", "REC_20120820_100000_F.avi",
     {"--seconds", "60", "--seed", "21", "--impacts", "8:1.5,20:2.5,35,50:6"}},
    {"hard brakes of several strengths", "REC_20120820_100100_F.avi",
     {"--seconds", "60", "--seed", "22", "--brakes", "10:16,30:25,48:38"}},
    {"at the very start and end, an impact during a brake", "REC_20120820_100200_F.avi",
     {"--seconds", "60", "--seed", "23", "--impacts", "1,21,59", "--brakes", "0:30,20:30,57:20"}},
    {"an event recording's own impact", "EVT_20120820_100300_F.avi", {"--seconds", "30", "--seed", "24"}},
    {"normal driving", "REC_20120820_100400_F.avi", {"--seconds", "60", "--seed", "25"}},
    {"normal driving, another drive", "REC_20120820_100500_F.avi", {"--seconds", "60", "--seed", "26"}},
    {"normal driving, one camera", "REC_20120820_100600_F.avi", {"--seconds", "60", "--seed", "27", "--channels", "1"}},
    {"no GPS receiver: the brake cannot be seen, the impact can", "REC_20120820_100700_F.avi",
     {"--seconds", "60", "--seed", "28", "--no-gps", "--impacts", "10", "--brakes", "30:30"}},
};

// Generated on first use and kept for the run (a minute of video takes seconds to encode).
const LoadedCase& Generated(std::size_t index)
{
    // Static, so the files last for the whole run and each case is generated at most once.
    static TempDir dir;
    // One slot per table row, empty until that row is first asked for.
    static std::vector<std::unique_ptr<LoadedCase>> cases(kGeneratedCases.size());
    if (!cases[index]) {
        const GeneratedCase& what = kGeneratedCases[index];
        const std::string path = MakeRecording(dir.path(), what.args, what.fileName);
        std::string reason;
        auto item = LoadRecording(path, reason);
        // Throwing fails the calling test with the loader's reason.
        if (!item)
            throw std::runtime_error(reason);
        cases[index] = std::make_unique<LoadedCase>(LoadedCase{what, LoadGroundTruth(path), std::move(item)});
    }
    return *cases[index];
}

const char* KindName(const std::string& truthKind)
{
    // Any truth kind other than "impact" is read as a hard brake.
    return truthKind == "impact" ? IncidentKindName(IncidentKind::Impact) : IncidentKindName(IncidentKind::HardBraking);
}

bool Matches(const Incident& found, const TruthIncident& placed)
{
    // Needs the same kind, compared by name, and a time within 0.5 s either side; a find at 8.6 s
    // for an incident placed at 8 s fails.
    return KindName(placed.kind) == std::string(IncidentKindName(found.kind)) && std::abs(found.time - placed.time) <= 0.5;
}

// What a reader can find of what was placed: a brake needs GPS fixes.
std::vector<TruthIncident> Findable(const LoadedCase& c)
{
    std::vector<TruthIncident> findable;
    for (const TruthIncident& placed : c.truth.incidents)
        if (placed.kind == "impact" || !c.truth.gps.empty())
            findable.push_back(placed);
    return findable;
}

TEST(GeneratedIncidents, EveryPlacedIncidentIsFoundWithinHalfASecondAndNothingElse)
{
    int placedCount = 0, foundCount = 0;
    for (std::size_t index = 0; index < kGeneratedCases.size(); ++index) {
        const LoadedCase& c = Generated(index);
        SCOPED_TRACE(c.what.name);
        const std::vector<Incident> found = FindIncidents(*c.item);
        const std::vector<TruthIncident> placed = Findable(c);
        for (const TruthIncident& p : placed) {
            // Checked both ways: each placed incident needs a match here, and each find needs one
            // below.
            const bool hit = std::any_of(found.begin(), found.end(), [&](const Incident& f) { return Matches(f, p); });
            EXPECT_TRUE(hit) << p.kind << " placed at " << p.time << " s (" << p.strength << ") not found";
            foundCount += hit;
        }
        for (const Incident& f : found)
            EXPECT_TRUE(std::any_of(placed.begin(), placed.end(), [&](const TruthIncident& p) { return Matches(f, p); }))
                << IncidentKindName(f.kind) << " found at " << f.time << " s (" << f.strength << ") where none was placed";
        // Equal counts also rule out two finds matching one placed incident.
        EXPECT_EQ(found.size(), placed.size()) << "one find for each placed incident";
        EXPECT_TRUE(std::is_sorted(found.begin(), found.end(),
                                   [](const Incident& a, const Incident& b) { return a.time < b.time; }));
        placedCount += static_cast<int>(placed.size());
    }
    EXPECT_EQ(placedCount, 15) << "the table places what it says";
    EXPECT_EQ(foundCount, placedCount);
}

TEST(GeneratedIncidents, StrengthsFollowWhatWasPlaced)
{
    const LoadedCase* cases[] = {&Generated(0), &Generated(1)};
    // The same drive with jolts of 1.5, 2.5, 4.4 and 6 g from rest: each found stronger than the one before,
    // and at least as strong as its peak's change from rest (the rebound changes it further).
    const std::vector<Incident> impacts = FindImpacts(*cases[0]->item);
    ASSERT_EQ(impacts.size(), 4u);
    for (std::size_t i = 0; i < impacts.size(); ++i) {
        // Pairs the i-th find with the i-th placed incident, which holds because finds are sorted
        // and the jolts are listed in time order; 0.2 g of slack is allowed below.
        EXPECT_GE(impacts[i].strength, cases[0]->truth.incidents[i].strength - 0.2) << i;
        // Each axis can change by at most twice the limit (from -limit to +limit), and three such
        // axes give sqrt(3) times that.
        EXPECT_LE(impacts[i].strength, 2 * kGSensorLimitG * std::sqrt(3.0)) << "within what the sensor can read";
        if (i > 0) {
            EXPECT_GT(impacts[i].strength, impacts[i - 1].strength) << i;
        }
    }
    // Brakes of 16, 25 and 38 km/h/s: the GPS speed (in hundredths of a knot) tells them to a tenth.
    const std::vector<Incident> brakes = FindHardBraking(*cases[1]->item);
    ASSERT_EQ(brakes.size(), 3u);
    for (std::size_t i = 0; i < brakes.size(); ++i) {
        EXPECT_NEAR(brakes[i].strength, cases[1]->truth.incidents[i].strength, 0.1) << i;
        // Exact equality holds because GPS samples come once a second, so brake times are whole
        // seconds.
        EXPECT_EQ(brakes[i].time, cases[1]->truth.incidents[i].time) << "the second the speed began to fall";
    }
}

// ---- Samples made in place: the rules behind the finds, and hostile values ----

RecordingItem Item()
{
    return RecordingItem(DateTime::FromCalendar(2012, 8, 20, 15, 30, 12), Always, "REC.avi", "REC.avi");
}

// GPS samples, one a second; a negative speed stands for a sample without a fix (its speed unusable).
RecordingItem WithSpeeds(const std::vector<double>& speeds)
{
    RecordingItem item = Item();
    for (double speed : speeds) {
        GpsSample sample;
        // Non-finite speeds stay valid, so they reach the detector. -1 becomes an invalid sample
        // with speed 0, while -inf stays valid as -inf.
        sample.valid = speed >= 0.0 || std::isnan(speed) || std::isinf(speed);
        sample.speed = speed < 0.0 && !std::isinf(speed) ? 0.0 : speed;
        item.gpsSamples.push_back(sample);
    }
    return item;
}

// G-sensor samples at `perSecond` a second, timed as the reader times them.
RecordingItem WithAccelerations(const std::vector<GSensorSample>& samples, double perSecond = 9.0)
{
    RecordingItem item = Item();
    item.gSensorSamples = samples;
    for (std::size_t i = 0; i < samples.size(); ++i)
        item.gSensorTimes.push_back(static_cast<double>(i + 1) / perSecond);
    // Truncated, so 90 samples at 9 a second give 10 s.
    item.duration = static_cast<int32_t>(static_cast<double>(samples.size()) / perSecond);
    return item;
}

std::vector<GSensorSample> AtRest(std::size_t count)
{
    // 1 g along z is the reading at rest.
    return std::vector<GSensorSample>(count, GSensorSample{0.0, 0.0, 1.0});
}

struct BrakingCase {
    const char* name;
    std::vector<double> speeds;  // km/h a second; -1: no fix
    double sensitivity;
    std::vector<double> expectedTimes;
};

TEST(HardBraking, FallsBetweenFixesAgainstTheThreshold)
{
    // Times are the index of the second where the fall begins. The threshold, 14 km/h/s per the
    // severity test below, scales inversely with sensitivity: a 12 km/h/s stop misses 14 but
    // passes 14 / 1.5 = 9.3, and a 20 km/h fall misses 14 / 0.5 = 28. Across a sample without a
    // fix, the fall is spread over the gap, so 80 to 40 over two seconds is 20 a second.
    const BrakingCase cases[] = {
        {"a fall of 20 km/h in a second", {60, 60, 60, 40, 40, 40}, 1.0, {2}},
        {"a stop over two seconds is one brake", {80, 80, 50, 20, 20}, 1.0, {1}},
        {"a brisk stop of 12 km/h/s is not hard", {60, 48, 36, 24, 12, 0}, 1.0, {}},
        {"it is at sensitivity 1.5", {60, 48, 36, 24, 12, 0}, 1.5, {0}},
        {"half the sensitivity needs twice the fall", {60, 40, 40, 40}, 0.5, {}},
        {"a sample without a fix between two fixes is skipped", {80, -1, 40, 40}, 1.0, {0}},
        {"a sample without a fix is no fall to zero", {80, 80, -1, 80, 80}, 1.0, {}},
        {"fixes four seconds apart tell nothing", {80, -1, -1, -1, 0, 0}, 1.0, {}},
        {"a spike of the receiver is no brake", {60, 60, 90, 60, 60}, 1.0, {}},
        {"nor a dip", {60, 60, 30, 60, 60}, 1.0, {}},
        {"two brakes apart are two", {90, 60, 60, 60, 60, 30, 30}, 1.0, {0, 4}},
        {"no fix at all", {-1, -1, -1, -1}, 1.0, {}},
        {"one fix", {90}, 1.0, {}},
        {"no samples", {}, 1.0, {}},
        {"speeds that are not numbers are skipped", {80, kNaN, 40, kInf, 40}, 1.0, {0}},
    };
    for (const BrakingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Incident> found = FindHardBraking(WithSpeeds(c.speeds), c.sensitivity);
        ASSERT_EQ(found.size(), c.expectedTimes.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].kind, IncidentKind::HardBraking);
            EXPECT_EQ(found[i].time, c.expectedTimes[i]);
            EXPECT_TRUE(std::isfinite(found[i].strength));
        }
    }
    // The strength is the steepest one-second fall, here 80 to 50 or 50 to 20.
    EXPECT_DOUBLE_EQ(FindHardBraking(WithSpeeds({80, 80, 50, 20, 20}))[0].strength, 30.0) << "the steepest second";
    EXPECT_DOUBLE_EQ(FindHardBraking(WithSpeeds({80, -1, 40, 40}))[0].strength, 20.0) << "40 km/h over two seconds";
}

TEST(Impacts, ChangesOfAccelerationAgainstTheThreshold)
{
    // Takes the samples by value and returns a copy with one sample replaced.
    auto jolt = [](std::vector<GSensorSample> samples, std::size_t at, GSensorSample value) {
        samples[at] = value;
        return samples;
    };
    {
        SCOPED_TRACE("a knock: 2 g sideways for one sample");
        // The knock changes y from 0 to 2 g, giving strength 2 at sample 45's time. The impact
        // threshold is 1.5 g (2.25 is 1.5 thresholds below), so at sensitivity 0.5 it becomes 3 g
        // and the knock misses.
        const auto found = FindImpacts(WithAccelerations(jolt(AtRest(90), 45, {0.0, 2.0, 1.0})));
        ASSERT_EQ(found.size(), 1u);
        EXPECT_NEAR(found[0].time, 46 / 9.0, 1e-9);
        EXPECT_NEAR(found[0].strength, 2.0, 1e-9);
        EXPECT_TRUE(FindImpacts(WithAccelerations(jolt(AtRest(90), 45, {0.0, 2.0, 1.0})), 0.5).empty())
            << "half the sensitivity needs 3 g";
    }
    {
        SCOPED_TRACE("a slow lean of 2 g over two seconds is no jolt");
        std::vector<GSensorSample> samples = AtRest(90);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i].x = std::min(2.0, static_cast<double>(i) * 2.0 / 18.0);
        EXPECT_TRUE(FindImpacts(WithAccelerations(samples)).empty());
    }
    {
        SCOPED_TRACE("a sensor that writes one sample a second still compares neighbours");
        // At one sample a second, sample 10 is timed at 11 s.
        const auto found = FindImpacts(WithAccelerations(jolt(AtRest(20), 10, {-3.0, 0.0, 1.0}), 1.0));
        ASSERT_EQ(found.size(), 1u);
        EXPECT_NEAR(found[0].time, 11.0, 1e-9);
    }
    {
        SCOPED_TRACE("values beyond the sensor's reach count as its limit; not-a-number samples are skipped");
        std::vector<GSensorSample> samples = AtRest(90);
        // Only this sample gives a find: +inf on x counts as the limit, a change of exactly
        // kGSensorLimitG. Samples 50 and 70 each hold a NaN and bring none.
        samples[20] = {kInf, 0.0, 1.0};
        samples[50] = {kNaN, kNaN, kNaN};
        samples[70] = {1e300, -1e300, kNaN};
        const auto found = FindImpacts(WithAccelerations(samples));
        ASSERT_EQ(found.size(), 1u);
        EXPECT_NEAR(found[0].time, 21 / 9.0, 1e-9);
        EXPECT_NEAR(found[0].strength, kGSensorLimitG, 1e-9);
    }
}

TEST(Incidents, HostileItemsNeverCrashAndGiveFiniteAnswers)
{
    std::vector<RecordingItem> items;
    items.push_back(Item());  // no samples at all
    items.push_back(WithAccelerations({{0.0, 0.0, 1.0}}));
    items.push_back(WithSpeeds({50}));
    {
        RecordingItem item = WithAccelerations({{0.0, 0.0, 1.0}, {3.0, 0.0, 1.0}, {0.0, 0.0, 1.0}});
        // Leaves three samples with one time, so the jolt in the second sample has no time.
        item.gSensorTimes.resize(1);  // fewer times than samples
        items.push_back(std::move(item));
    }
    {
        RecordingItem item = WithAccelerations(AtRest(3));
        item.gSensorTimes.clear();  // samples without times
        items.push_back(std::move(item));
    }
    {
        // A recording without a duration: every sample at time 0, a jolt every other sample.
        std::vector<GSensorSample> samples = AtRest(20000);
        for (std::size_t i = 0; i < samples.size(); i += 2)
            samples[i].x = 3.0;
        RecordingItem item = WithAccelerations(samples);
        std::fill(item.gSensorTimes.begin(), item.gSensorTimes.end(), 0.0);
        items.push_back(std::move(item));
    }
    {
        // Every axis and every time is non-finite here.
        RecordingItem item = WithAccelerations({{kInf, -kInf, kNaN}, {kNaN, 0, 0}, {-kInf, kInf, kInf}});
        item.gSensorTimes = {kNaN, kInf, -kInf};
        items.push_back(std::move(item));
    }
    // Speeds at the edges of double, with ±inf handled by WithSpeeds' rules.
    items.push_back(WithSpeeds({kInf, -kInf, kNaN, 1e308, -1e308, 0, 1e308}));
    for (std::size_t i = 0; i < items.size(); ++i)
        for (double sensitivity : {1.0, 0.0, -1.0, kNaN, kInf, 1e9}) {
            SCOPED_TRACE("item " + std::to_string(i) + ", sensitivity " + std::to_string(sensitivity));
            for (const Incident& incident : FindIncidents(items[i], sensitivity)) {
                EXPECT_TRUE(std::isfinite(incident.time));
                EXPECT_TRUE(std::isfinite(incident.strength));
                // Each find must be strictly positive as well as finite.
                EXPECT_GT(incident.strength, 0.0);
            }
        }
    // None of these has two values to compare: no samples, one acceleration, one speed.
    EXPECT_TRUE(FindIncidents(items[0]).empty());
    EXPECT_TRUE(FindIncidents(items[1]).empty());
    EXPECT_TRUE(FindIncidents(items[2]).empty());
    EXPECT_EQ(FindImpacts(items[3]).size(), 0u) << "only samples with a time are read";
}

}  // namespace

namespace {

Incident At(double time, IncidentKind kind = IncidentKind::Impact, double strength = 2.0)
{
    // Builds kind, time and strength in that order; the default is an impact of strength 2.
    return {kind, time, strength};
}

}  // namespace

// The jump keys: the next incident clearly after the moment, the one before; a backward press just after
// landing on one goes on to the one before it, as a second press would be meant.
TEST(IncidentJumps, LandOnTheNeighbourInEachDirection)
{
    const std::vector<Incident> incidents = {At(12.0), At(25.0, IncidentKind::HardBraking), At(41.0)};
    // Forward needs a time strictly after now, so 12.0 goes to 25. Going back, 41.5 skips 41 but
    // 42.5 does not, so the window after landing ends between half a second and a second and a
    // half past an incident. From 12.5 going back there is nothing before 12.
    const struct {
        double now;
        bool forward;
        std::optional<double> to;
    } cases[] = {
        {0.0, true, 12.0},    {11.9, true, 12.0},   {12.0, true, 25.0},  {12.2, true, 25.0},
        {41.0, true, {}},     {59.0, true, {}},     {59.0, false, 41.0}, {41.0, false, 25.0},
        {41.5, false, 25.0},  {42.5, false, 41.0},  {12.5, false, {}},   {0.0, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("from " + std::to_string(c.now) + (c.forward ? " forward" : " back"));
        EXPECT_EQ(NeighbourIncidentTime(incidents, c.now, c.forward), c.to);
    }
    // An empty list gives no time.
    EXPECT_FALSE(NeighbourIncidentTime({}, 10.0, true));
    // Out of order and a time that is no number: the nearest one that way, the broken one never.
    EXPECT_EQ(NeighbourIncidentTime({At(41.0), At(kNaN), At(12.0)}, 0.0, true), 12.0);
    EXPECT_EQ(NeighbourIncidentTime({At(12.0), At(kNaN), At(41.0)}, 59.0, false), 41.0);
}

// The list shows one incident a recording: the one furthest beyond its kind's threshold, whatever its unit.
TEST(IncidentStrength, TheStrongestIsTheOneFurthestBeyondItsThreshold)
{
    // The thresholds behind these severities are 1.5 g for an impact and 14 km/h/s for a brake;
    // severity is strength divided by threshold.
    const Incident impact = At(5.0, IncidentKind::Impact, 2.25);               // 1.5 thresholds
    const Incident brake = At(9.0, IncidentKind::HardBraking, 28.0);           // 2 thresholds
    const Incident mildBrake = At(20.0, IncidentKind::HardBraking, 15.0);      // just over 1
    EXPECT_DOUBLE_EQ(IncidentSeverity(impact), 1.5);
    EXPECT_DOUBLE_EQ(IncidentSeverity(brake), 2.0);
    EXPECT_EQ(StrongestIncident({impact, brake, mildBrake})->time, 9.0);
    EXPECT_EQ(StrongestIncident({impact, mildBrake})->time, 5.0);
    // A NaN strength never wins.
    EXPECT_EQ(StrongestIncident({At(1.0, IncidentKind::Impact, kNaN), mildBrake})->time, 20.0);
    EXPECT_FALSE(StrongestIncident({}));
    // 14 km/h/s is 3.89 m/s², which divided by 9.81 m/s² is about 0.397 g.
    EXPECT_NEAR(KmhPerSecondInG(kHardBrakingThresholdKmhPerSecond), 0.397, 0.001);
}

// The viewer's sensitivity, set once from the options file, is always one the detection can use.
TEST(IncidentSensitivity, TheProgramsSensitivityStaysWithinTheRange)
{
    // Values above the range go to kMaxSensitivity, zero and below to kMinSensitivity, NaN to
    // kDefaultSensitivity, and +inf to the maximum.
    const struct {
        double set, used;
    } cases[] = {{2.0, 2.0}, {10.0, kMaxSensitivity}, {0.0, kMinSensitivity}, {-3.0, kMinSensitivity},
                 {kNaN, kDefaultSensitivity}, {kInf, kMaxSensitivity}, {1.0, 1.0}};
    for (const auto& c : cases) {
        SetIncidentSensitivity(c.set);
        EXPECT_EQ(CurrentIncidentSensitivity(), c.used) << c.set;
    }
    // The setting is global, so it is put back for the tests that follow.
    SetIncidentSensitivity(kDefaultSensitivity);
}
