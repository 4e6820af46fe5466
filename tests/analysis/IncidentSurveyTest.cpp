#include "analysis/IncidentSurvey.h"

#include "support/GeneratedFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace {

std::vector<RecordingIncidents> WaitForAll(IncidentSurvey& survey)
{
    std::vector<RecordingIncidents> all;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!survey.IsFinished() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (RecordingIncidents& found : survey.TakeNew())
        all.push_back(std::move(found));
    return all;
}

}  // namespace

// Each recording of a list in its order: its count and strongest incident, the sensitivity applied, and a
// file that cannot be read told as such rather than as a recording without incidents.
TEST(IncidentSurvey, SummarisesEachRecordingInOrder)
{
    TempDir dir;
    const std::string knocked = MakeRecording(dir.path(), {"--seconds", "20", "--seed", "31", "--impacts", "5:2,12:4"},
                                              "REC_20120820_110000_F.avi");
    const std::string calm = MakeRecording(dir.path(), {"--seconds", "20", "--seed", "32"}, "REC_20120820_110100_F.avi");
    const std::string broken = (dir.path() / "REC_20120820_110200_F.avi").string();
    std::ofstream(broken) << "not a recording";

    IncidentSurvey survey({knocked, calm, broken, (dir.path() / "gone.avi").string()}, kDefaultSensitivity);
    const std::vector<RecordingIncidents> found = WaitForAll(survey);
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0].path, knocked);
    EXPECT_TRUE(found[0].read);
    EXPECT_EQ(found[0].count, 2u);
    ASSERT_TRUE(found[0].strongest);
    EXPECT_NEAR(found[0].strongest->time, 12.0, 0.5);
    EXPECT_EQ(found[0].strongest->kind, IncidentKind::Impact);
    EXPECT_TRUE(found[1].read);
    EXPECT_EQ(found[1].count, 0u);
    EXPECT_FALSE(found[1].strongest);
    EXPECT_FALSE(found[2].read);
    EXPECT_FALSE(found[3].read);
    EXPECT_TRUE(survey.TakeNew().empty()) << "each result is handed over once";

    // Half the sensitivity needs twice the jolt: the 2 g knock no longer counts.
    IncidentSurvey strict({knocked}, 0.5);
    const std::vector<RecordingIncidents> strictFound = WaitForAll(strict);
    ASSERT_EQ(strictFound.size(), 1u);
    EXPECT_EQ(strictFound[0].count, 1u);
}

// A survey dropped early (a new list) stops before its next file: it never reads the whole list.
TEST(IncidentSurvey, StopsBeforeItsNextFileWhenCancelled)
{
    TempDir dir;
    const std::string one = MakeRecording(dir.path(), {"--seconds", "5", "--seed", "33"}, "REC_20120820_120000_F.avi");
    const std::vector<std::string> many(2000, one);
    IncidentSurvey survey(many, kDefaultSensitivity);
    survey.Cancel();
    const std::vector<RecordingIncidents> found = WaitForAll(survey);
    EXPECT_TRUE(survey.IsFinished());
    EXPECT_LT(found.size(), many.size());
}
