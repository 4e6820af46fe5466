// Journey 8, drives not files: a card with two drives cut into short recordings (an Event beside one of
// them) is grouped into trips from the list's menu. Each trip is a row with its figures under it; the
// played recording's trip is open; a double-click closes and opens a trip; the Event filter keeps only
// the trip that holds an event; back to the flat list. In English and in Korean.
#include "journeys/Journey.h"

#include <QTest>

namespace fs = std::filesystem;
using namespace journey;

namespace {

const QRgb kTripColour = qRgb(36, 56, 82);
const QRgb kPlayedColour = qRgb(49, 106, 197);

// The tops of the runs of trip-coloured rows down the list (by its right edge) (a trip's row and its two lines
// under it), in window coordinates; with the height of the first run.
std::vector<int> TripRowTops(int* firstHeight = nullptr)
{
    const QImage list = ScreenArea(kList);
    std::vector<int> tops;
    int last = -100;  // the last trip-coloured line; a seam of a pixel or two between rows is no gap
    for (int y = 36; y < list.height(); ++y) {
        const QRgb pixel = list.pixel(255, y);  // right of every text
        const bool trip = std::abs(qRed(pixel) - qRed(kTripColour)) < 6 && std::abs(qGreen(pixel) - qGreen(kTripColour)) < 6 &&
                          std::abs(qBlue(pixel) - qBlue(kTripColour)) < 6;
        if (!trip)
            continue;
        if (y - last > 3)
            tops.push_back(kList.top() + y);
        if (firstHeight && tops.size() == 1)
            *firstHeight = kList.top() + y - tops[0] + 1;
        last = y;
    }
    return tops;
}

bool WaitForTrips(std::size_t count)
{
    return QTest::qWaitFor([&] { return TripRowTops().size() == count; }, kProgramWaitMs);
}

void MakeTwoDrives(const fs::path& card)
{
    // 15:30:12 to 15:30:46: five recordings of 6 s, 1 s apart, an Event from 15:30:22; 17:00:00 to 17:00:20,
    // three recordings.
    ASSERT_EQ(RunSampleCard({"drive", card.string(), "--recordings", "5", "--seconds", "6", "--events", "2"}).exitCode, 0);
    ASSERT_EQ(RunSampleCard({"drive", card.string(), "--recordings", "3", "--seconds", "6", "--start",
                             "20120820_170000", "--seed", "4"})
                  .exitCode,
              0);
}

// Right-click in the list and choose "Group into trips", the menu's item above the last one.
void ToggleTrips(RealProgram& program)
{
    program.Click(kList.center(), 3);
    QTest::qWait(400);
    for (const char* key : {"Up", "Up", "Return"})
        RealProgram::Key(key);
    program.ParkMouse();
}

void GroupAndOpenTrips(const std::vector<std::string>& extraArguments, const std::string& journeyName)
{
    TempDir dir;
    const fs::path card = dir.path() / "card";
    MakeTwoDrives(card);
    JourneyShots shots(journeyName);
    QStringList extra;
    for (const std::string& argument : extraArguments)
        extra << QString::fromStdString(argument);
    RealProgram program(dir.path(), {QString::fromStdString(card.string())}, extra);
    ASSERT_FALSE(program.MainWindow().empty()) << program.ErrorOutput();
    ASSERT_TRUE(WaitUntilDrawn(program));
    ASSERT_NE(program.WaitForLog("Load metadata: "), std::string::npos) << program.Log();
    program.ParkMouse();
    shots.Take("flat-list");
    EXPECT_TRUE(TripRowTops().empty());

    ToggleTrips(program);
    ASSERT_NE(program.WaitForLog("Trips read: 2"), std::string::npos) << program.Log();
    const bool twoTrips = WaitForTrips(2);
    shots.Take("grouped-into-trips");
    ASSERT_TRUE(twoTrips) << "two drives: two trip rows, not " << TripRowTops().size();
    // The first recording plays: its trip is open, its row blue between the two trips' rows.
    int tripLines = 0;  // a trip's row and its two lines
    std::vector<int> tops = TripRowTops(&tripLines);
    EXPECT_GT(CountColour(ScreenArea(QRect(kList.left(), tops[0], kList.width(), tops[1] - tops[0])), kPlayedColour, 8),
              100)
        << "the played recording's row shows in its open trip";
    EXPECT_NEAR(tops[1] - tops[0], tripLines * 3, tripLines / 3) << "the first trip shows its six recordings under its lines";

    // A double-click on the first trip's row closes it: the second trip moves up.
    program.DoubleClick({kList.left() + 60, tops[0] + 6});
    program.ParkMouse();
    ASSERT_TRUE(QTest::qWaitFor([&] { return TripRowTops().size() == 1; }, kProgramWaitMs))
        << "closed, the two trips' rows touch and run together";
    EXPECT_LT(CountColour(ScreenArea(kList), kPlayedColour, 8), 50) << "the played row is inside the closed trip";
    shots.Take("first-trip-closed");
    program.DoubleClick({kList.left() + 60, tops[0] + 6});
    program.ParkMouse();
    ASSERT_TRUE(WaitForTrips(2)) << "opened again";

    // The Event filter keeps the trip that holds the event, open to its event alone.
    program.Click(kFilterEvent);
    program.ParkMouse();
    ASSERT_TRUE(WaitForTrips(1));
    tops = TripRowTops();
    shots.Take("event-filter-in-trips");
    program.Click(kFilterAll);
    program.ParkMouse();
    ASSERT_TRUE(WaitForTrips(2));

    // Back to the flat list.
    ToggleTrips(program);
    ASSERT_TRUE(WaitForTrips(0));
    shots.Take("flat-again");
    EXPECT_TRUE(program.IsRunning());
}

TEST(Trips, TwoDrivesGroupedOpenedFilteredAndFlatAgain)
{
    GroupAndOpenTrips({}, "8-trips");
}

TEST(Trips, InKorean)
{
    GroupAndOpenTrips({"--lang", "ko"}, "8-trips-ko");
}

}  // namespace
