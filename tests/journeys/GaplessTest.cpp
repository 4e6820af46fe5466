// Journey 9, a drive played as one: a card of three consecutive recordings plays through on its own. Near
// the end of each recording the next one is loaded ahead; at the end it takes over without a reload, and
// the front camera's picture never goes black in between. The right-click menu's "Trip Time" then puts
// the slider and the times on the drive's clock, and a click on the slider there lands in another
// recording. In English and in Korean.
#include "journeys/Journey.h"

#include <QTest>

namespace fs = std::filesystem;
using namespace journey;

namespace {

// What the rear camera's pane logs whenever a recording is loaded and played anew (Next, a list click).
constexpr const char* kNewLoad = "NEW_VIDEO_PLAY VIDEO_PREVIOUS VIDEO_NEXT msg";

// Most of the picture near black: what a gap between two recordings would show.
bool MostlyBlack(const QImage& image)
{
    int dark = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            dark += qGray(image.pixel(x, y)) < 16;
    return dark * 16 > image.width() * image.height() * 9 / 10;
}

void ToggleTripTime(RealProgram& program)
{
    // The File menu's last entries are three popups; the switch is just above them.
    program.Click(kFrontVideo.center(), 3);
    QTest::qWait(400);
    for (const char* key : {"Up", "Up", "Up", "Up", "Return"})
        RealProgram::Key(key);
    program.ParkMouse();
}

void PlayAcrossBoundaries(const std::vector<std::string>& extraArguments, const std::string& journeyName)
{
    TempDir dir;
    const fs::path card = dir.path() / "card";
    ASSERT_EQ(RunSampleCard({"drive", card.string(), "--recordings", "3", "--seconds", "6"}).exitCode, 0);
    JourneyShots shots(journeyName);
    QStringList extra;
    for (const std::string& argument : extraArguments)
        extra << QString::fromStdString(argument);
    RealProgram program(dir.path(), {QString::fromStdString(card.string())}, extra);
    ASSERT_FALSE(program.MainWindow().empty()) << program.ErrorOutput();
    ASSERT_TRUE(WaitUntilDrawn(program));
    program.ParkMouse();

    // The next recording loads ahead; from then on the picture is watched until it has taken over.
    ASSERT_NE(program.WaitForLog("trip: loading recording 2 ahead"), std::string::npos) << program.Log();
    const int loadsBefore = program.CountInLog(kNewLoad);
    shots.Take("before-the-boundary");
    int blackFrames = 0, looks = 0;
    QTest::qWaitFor(
        [&] {
            blackFrames += MostlyBlack(ScreenArea(kFrontVideo));
            ++looks;
            return program.CountInLog("trip: handed over to recording 2") > 0;
        },
        kProgramWaitMs);
    ASSERT_GT(program.CountInLog("trip: handed over to recording 2"), 0) << program.Log();
    for (int i = 0; i < 20; ++i) {
        blackFrames += MostlyBlack(ScreenArea(kFrontVideo));
        ++looks;
        QTest::qWait(10);
    }
    shots.Take("after-the-boundary");
    EXPECT_EQ(blackFrames, 0) << "of " << looks << " looks at the front camera around the boundary";
    EXPECT_EQ(program.CountInLog(kNewLoad), loadsBefore) << "the next recording took over, not reloaded";
    EXPECT_TRUE(LooksLikeAPicture(ScreenArea(kRearVideo))) << "the rear camera plays on too";

    // On the drive's clock the slider's thumb sits a third of the way along in the second of three files.
    const QImage fileTimes = ScreenArea(kTimes);
    ToggleTripTime(program);
    QTest::qWait(600);
    const QImage tripTimes = shots.Take("trip-time", kTimes.united(kPositionSlider));
    EXPECT_GT(ChangedShare(fileTimes, ScreenArea(kTimes)), 0.0) << "the times change to the drive's";
    // A click near the slider's start lands in the first recording again.
    program.Click({SliderX(0.1), kSliderY});
    program.ParkMouse();
    EXPECT_TRUE(QTest::qWaitFor([&] { return program.CountInLog(kNewLoad) > loadsBefore; }, kProgramWaitMs))
        << "a seek on the drive's clock into the first recording loads it";
    QTest::qWait(800);
    shots.Take("trip-time-seek-back");
    EXPECT_TRUE(program.IsRunning());
}

TEST(Gapless, PlaysADriveAcrossItsFilesWithoutAGap)
{
    PlayAcrossBoundaries({}, "9-gapless");
}

TEST(Gapless, InKorean)
{
    PlayAcrossBoundaries({"--lang", "ko"}, "9-gapless-ko");
}

}  // namespace
