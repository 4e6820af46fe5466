// Journey 14, a drive on the map and the trace: the driver groups a card's recordings into trips and plays a
// recording in the middle of a drive. The map draws the whole drive's track with the played recording's
// part stressed; the G-sensor graph's menu shows the whole drive's trace with a line where each recording
// begins and the cursor in the played recording's part. Back in the flat list, both show the recording
// alone. In English and in Korean.
#include "journeys/Journey.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace fs = std::filesystem;
using namespace journey;

namespace {

constexpr int kRecordings = 5;
constexpr int kSeconds = 20;
const QRgb kStressedTrack = qRgb(255, 140, 0);
const QRgb kBoundary = qRgb(150, 150, 150);
const QRgb kCursor = qRgb(255, 255, 255);

// What the page said it drew, the first time after `from` that the log tells it; empty when it did not.
QJsonObject TrackDrawn(RealProgram& program, std::size_t& from)
{
    const std::string marker = "Map track drawn: ";
    const std::size_t at = program.WaitForLog(marker, from);
    if (at == std::string::npos)
        return {};
    const std::string log = program.Log();
    const std::size_t begin = at + marker.size();
    from = log.find('\n', begin);
    return QJsonDocument::fromJson(QByteArray::fromStdString(log.substr(begin, from - begin))).object();
}

// The page's state once it has drawn a track that is (or is not) a trip's.
QJsonObject WaitForTrack(RealProgram& program, std::size_t from, bool trip)
{
    for (QJsonObject state = TrackDrawn(program, from); !state.isEmpty(); state = TrackDrawn(program, from))
        if (state.value("trip").toBool() == trip)
            return state;
    return {};
}

// The columns of the plot where a vertical line of the colour stands (one per line, its left column).
std::vector<int> LineColumns(const QImage& plot, QRgb colour)
{
    std::vector<int> columns;
    for (int x = 0; x < plot.width(); ++x) {
        int hits = 0;
        for (int y = 0; y < plot.height(); ++y) {
            const QRgb pixel = plot.pixel(x, y);
            hits += std::abs(qRed(pixel) - qRed(colour)) < 8 && std::abs(qGreen(pixel) - qGreen(colour)) < 8 &&
                    std::abs(qBlue(pixel) - qBlue(colour)) < 8;
        }
        if (hits > plot.height() * 2 / 3 && (columns.empty() || x - columns.back() > 1))
            columns.push_back(x);
    }
    return columns;
}

void DriveOnTheMapAndTheTrace(const std::string& language)
{
    TempDir dir;
    const fs::path card = dir.path() / "card";
    ASSERT_EQ(RunSampleCard({"drive", card.string(), "--recordings", std::to_string(kRecordings), "--seconds",
                             std::to_string(kSeconds)})
                  .exitCode,
              0);
    const std::vector<fs::path> recordings = CardRecordings(card);
    ASSERT_EQ(recordings.size(), std::size_t(kRecordings));
    JourneyShots shots("14-trip-track-" + language);
    RealProgram program(dir.path(), {QString::fromStdString(card.string())}, {"--lang", QString::fromStdString(language)});
    ASSERT_FALSE(program.MainWindow().empty()) << program.ErrorOutput();
    ASSERT_TRUE(WaitUntilDrawn(program));
    ASSERT_NE(program.WaitForLog("Load metadata: "), std::string::npos) << program.Log();
    program.Focus();

    // Grouped into trips: the list's menu, the item above the last one.
    program.Click(kList.center(), 3);
    QTest::qWait(400);
    for (const char* key : {"Up", "Up", "Return"})
        RealProgram::Key(key);
    program.ParkMouse();
    ASSERT_NE(program.WaitForLog("Trips read: 1"), std::string::npos) << program.Log();
    // The first recording's trip, read in the background, reaches the map.
    ASSERT_FALSE(WaitForTrack(program, 0, true).isEmpty()) << program.Log();

    // The third recording of the five, paused near its start.
    std::size_t mark = program.Log().size();
    program.Focus();
    RealProgram::Key("Next");
    RealProgram::Key("Next");
    mark = program.WaitForLog("Load metadata: " + recordings[2].string(), mark);
    ASSERT_NE(mark, std::string::npos) << program.Log();
    RealProgram::Key("space");
    ASSERT_NE(program.WaitForLog("VIDEO_PAUSE Msg", mark), std::string::npos);

    // The page drew the whole drive: stretches before, of and after the played recording; the played one a
    // fifth of the fixes.
    const QJsonObject trip = WaitForTrack(program, mark, true);
    ASSERT_FALSE(trip.isEmpty()) << "the map never drew the trip's track\n" << program.Log();
    EXPECT_EQ(trip.value("stretches").toInt(), 3);
    // Every fix of the drive is drawn, each once, but where one stretch joins the next (the joining fix is
    // drawn in both, unless the files' tracks jump apart there); the played part holds its own fixes (and
    // the one before them where its line joins on).
    int fixes = 0;
    int playedFixes = 0;
    for (std::size_t i = 0; i < recordings.size(); ++i)
        for (const TruthGps& fix : LoadGroundTruth(recordings[i]).gps) {
            fixes += fix.valid;
            playedFixes += fix.valid && i == 2;
        }
    const int points = trip.value("points").toInt();
    const int current = trip.value("currentPoints").toInt();
    EXPECT_GE(points, fixes) << "every recording's fixes";
    EXPECT_LE(points, fixes + 2);
    EXPECT_GE(current, playedFixes) << "only the played recording's fixes stand out";
    EXPECT_LE(current, playedFixes + 1);
    program.ParkMouse();
    QTest::qWait(1000);
    const QImage onMap = shots.Take("trip-track-on-the-map");
    EXPECT_GT(CountColour(Part(onMap, kMap), kStressedTrack, 12), 40) << "the played part, stressed";

    // The graph's menu: the whole trip's trace, four boundaries, the cursor in the middle of the third part
    // (the slider's middle).
    program.Click({SliderX(0.5), kPositionSlider.center().y()});
    QTest::qWait(800);
    mark = program.Log().size();
    program.Click(kGraphPlot.center(), 3);
    QTest::qWait(400);
    shots.Take("graph-menu");
    for (const char* key : {"Down", "Return"})
        RealProgram::Key(key);
    program.ParkMouse();
    ASSERT_NE(program.WaitForLog("Trip graph: " + std::to_string(kRecordings) + " recordings", mark), std::string::npos)
        << program.Log();
    std::vector<int> boundaries, cursor;
    QImage graph;
    const bool drawn = QTest::qWaitFor([&] {
        graph = Part(ScreenArea(QRect(0, 0, 1065, 758)), kGraphPlot);
        boundaries = LineColumns(graph, kBoundary);
        cursor = LineColumns(graph, kCursor);
        return boundaries.size() == std::size_t(kRecordings - 1) && cursor.size() == 1;
    }, kProgramWaitMs);
    shots.Take("trip-graph");
    ASSERT_TRUE(drawn) << boundaries.size() << " boundaries, " << cursor.size() << " cursors";
    EXPECT_NEAR(cursor[0], (boundaries[1] + boundaries[2]) / 2, graph.width() / 40)
        << "the cursor stands in the middle of the third recording's part";
    for (std::size_t i = 1; i < boundaries.size(); ++i)
        EXPECT_NEAR(boundaries[i] - boundaries[i - 1], graph.width() / kRecordings, graph.width() / 20)
            << "recordings of equal length take equal parts of the axis";

    // Back to the flat list: the map and the graph show the recording alone.
    mark = program.Log().size();
    program.Click(kList.center(), 3);
    QTest::qWait(400);
    for (const char* key : {"Up", "Up", "Return"})
        RealProgram::Key(key);
    program.ParkMouse();
    const QJsonObject alone = WaitForTrack(program, mark, false);
    ASSERT_FALSE(alone.isEmpty()) << program.Log();
    EXPECT_EQ(alone.value("points").toInt(), alone.value("currentPoints").toInt());
    EXPECT_LE(alone.value("points").toInt(), kSeconds + 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return LineColumns(Part(ScreenArea(QRect(0, 0, 1065, 758)), kGraphPlot), kBoundary).empty(); },
                                kProgramWaitMs))
        << "no boundaries on a recording alone";
    shots.Take("flat-list-recording-alone");
    EXPECT_TRUE(program.IsRunning());
}

TEST(TripTrack, DriveOnTheMapAndTheTrace)
{
    DriveOnTheMapAndTheTrace("en");
}

TEST(TripTrack, InKorean)
{
    DriveOnTheMapAndTheTrace("ko");
}

}  // namespace
