// Journey 12, the moments that matter: a driver opens a drive with a knock and a hard brake in it. The
// G-sensor trace and the position slider mark both; N and Shift+N jump between them, and every read-out
// follows the jump as it follows a click on the slider; the list tells which recordings hold an incident.
// In both languages, for the screenshots.
#include "journeys/Journey.h"

#include <QTest>

using namespace journey;

namespace {

// Where the log says a jump landed, in seconds; NaN when it says nothing after `from`.
double JumpLanding(RealProgram& program, std::size_t from)
{
    const std::size_t at = program.WaitForLog(" incident at ", from);
    if (at == std::string::npos)
        return std::nan("");
    return std::strtod(program.Log().c_str() + at + std::string(" incident at ").size(), nullptr);
}

TEST(Incidents, MarkedOnTheTraceAndTheSliderAndReachedWithTheKeys)
{
    TempDir dir;
    const std::string recording = MakeRecording(
        dir.path(), {"--seconds", "30", "--seed", "5", "--impacts", "8:3", "--brakes", "20:30"}, "REC_20120820_153012_F.avi");
    const std::string calm =
        MakeRecording(dir.path(), {"--seconds", "10", "--seed", "6"}, "REC_20120820_153542_F.avi");
    const GroundTruth truth = LoadGroundTruth(recording);
    ASSERT_EQ(truth.incidents.size(), 2u);

    for (const char* language : {"en", "ko"}) {
        SCOPED_TRACE(language);
        JourneyShots shots(std::string("12-incidents-") + language);
        RealProgram program(dir.path() / language, {QString::fromStdString(recording), QString::fromStdString(calm)},
                            {"--lang", language});
        ASSERT_FALSE(program.MainWindow().empty()) << program.ErrorOutput();
        EXPECT_TRUE(WaitUntilDrawn(program));
        ASSERT_NE(program.WaitForLog("Load metadata: "), std::string::npos) << program.Log();
        program.Focus();
        std::size_t mark = program.Log().size();
        RealProgram::Key("space");
        ASSERT_NE(program.WaitForLog("VIDEO_PAUSE Msg", mark), std::string::npos);
        program.ParkMouse();
        QTest::qWait(1500);
        QImage before = shots.Take("paused");

        // The marks: the impact's colour and the brake's on the trace and under the slider.
        for (const auto& [area, name] : {std::pair{kGraphPlot, "trace"}, std::pair{kPositionSlider, "slider"}}) {
            EXPECT_GT(CountColour(Part(before, area), qRgb(255, 0, 255), 30), 3) << "impact mark on the " << name;
            EXPECT_GT(CountColour(Part(before, area), qRgb(0, 170, 255), 30), 3) << "brake mark on the " << name;
        }

        // N: the first incident, then the second; Shift+N back to the first. Each jump moves every read-out.
        const std::vector<std::pair<QRect, const char*>> readOuts = {
            {kTimes, "elapsed time"}, {kGraphReadOuts, "X/Y/Z read-outs"}, {kGraphPlot, "cursor on the trace"}};
        const struct {
            const char* key;
            double at;
            const char* step;
        } jumps[] = {{"n", truth.incidents[0].time, "next-impact"},
                     {"n", truth.incidents[1].time, "next-brake"},
                     {"shift+n", truth.incidents[0].time, "previous-impact"}};
        for (const auto& jump : jumps) {
            program.Focus();
            mark = program.Log().size();
            RealProgram::Key(jump.key);
            EXPECT_NEAR(JumpLanding(program, mark), jump.at, 0.5) << jump.step;
            program.ParkMouse();
            QTest::qWait(1200);
            EXPECT_EQ(Unchanged(before, readOuts), "") << jump.step << " should move every read-out";
            before = shots.Take(jump.step);
        }
        // Nothing past the last one: the key does nothing.
        program.Focus();
        RealProgram::Key("n");
        RealProgram::Key("n");
        mark = program.Log().size();
        RealProgram::Key("n");
        QTest::qWait(800);
        EXPECT_EQ(program.Log().find(" incident at ", mark), std::string::npos);

        // The list: the recording with incidents carries the impact's dot, the calm one nothing.
        const QImage list = shots.Take("list", kList);
        EXPECT_GT(CountColour(list, qRgb(255, 0, 255), 30), 3) << "the list's incident column";

        program.Focus();
        RealProgram::Key("alt+F4");
        ASSERT_TRUE(program.WaitForEnd());
        EXPECT_EQ(program.Process().exitCode(), 0);
    }
}

}  // namespace
