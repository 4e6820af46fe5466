// A report of a generated two-camera recording (720p front, 360p rear), played by the real player pane,
// printed to PDF and read back with poppler's tools, in English and Korean. Leaves build/report-recording{,-ko}.pdf, their pages
// as PNG and a picture of the preview.
#include "output/CPrintControl.h"
#include "output/ReportBuilder.h"

#include "infra/StringIds.h"
#include "infra/StringTable.h"
#include "playback/CSecondChannelVideoPane.h"
#include "playback/CVideoPlayerPane.h"
#include "playback/IGSensorGraph.h"
#include "playback/PlaybackTestSupport.h"
#include "recording/AVIFileLoader.h"
#include "recording/LoadRecording.h"
#include "support/GroundTruth.h"
#include "support/SampleCard.h"
#include "support/TempDir.h"
#include "support/qt/BoxRecorder.h"

#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace {

class GraphStandIn final : public QWidget, public IGSensorGraph {
public:
    explicit GraphStandIn(QWidget* parent) : QWidget(parent) {}
    void ClearGraph() override {}
    QWidget* GraphWidget() override { return this; }
};

// A stand-in for the map pane's picture: a street grid with a marker.
QImage MapStandIn()
{
    QImage map(500, 300, QImage::Format_RGB32);
    map.fill(QColor(236, 232, 222));
    QPainter painter(&map);
    painter.setPen(QPen(Qt::white, 8));
    for (int x = 40; x < 500; x += 110)
        painter.drawLine(x, 0, x + 30, 300);
    for (int y = 50; y < 300; y += 90)
        painter.drawLine(0, y, 500, y - 20);
    painter.setBrush(QColor(200, 40, 40));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(250, 150), 10, 10);
    return map;
}

std::string Output(const std::vector<std::string>& argv)
{
    const ProgramRun run = RunProgram(argv);
    EXPECT_EQ(run.exitCode, 0) << argv[0] << ": " << run.err;
    return run.out;
}

std::string Fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals).toStdString();
}

class ReportOfARecording : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StartEngineAndSkin(); }
    static void TearDownTestSuite() { StopEngineAndSkin(); }

    ReportOfARecording()
    {
        m_session.AddListener(&m_mainWindow);
        pane = new CVideoPlayerPane(nullptr, m_session, *VlcFunctionExecutor::Instance(),
                                    [](QWidget* parent, PlaybackSession&) -> IGSensorGraph* { return new GraphStandIn(parent); });
        pane->resize(770, 708);
        pane->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(pane));
        m_session.AddListener(&log);
    }
    ~ReportOfARecording() override
    {
        m_session.RemoveListener(&log);
        delete pane;
        m_session.Shutdown();
        SetCurrentLanguage(Language::English);
    }

    // Plays the recording until both cameras show a picture, then stops following the engine's position
    // so that the report is made at the position the test sets.
    bool Play(const std::string& path) { return Play(RecordingItems({path})); }
    bool Play(std::vector<std::unique_ptr<RecordingItem>> items)
    {
        m_session.SetRecordings(std::move(items));
        auto select = std::make_unique<MessageParam>();
        m_session.Post(VIDEO_INDEX_SELECT, std::move(select));
        m_session.Post(VIDEO_MEDIA_LOAD);
        m_session.Post(NEW_VIDEO_PLAY);
        const bool shown =
            QTest::qWaitFor([&] { return log.Count(VIDEO_PLAYING) > 0 && pane->SecondChannel()->IsTrackChosen(); }, kWaitMs) &&
            QTest::qWaitFor([&] { return log.Count(VIDEO_FRAME_POSITION_CHANGED) >= 4; }, kWaitMs);
        m_session.RemoveListener(&m_mainWindow);
        return shown;
    }

    // Prints the report of the moment in the current language to build/<name>.pdf and its pages, as a person
    // sees them, to the journeys' folder (the contact sheet shows them); the PDF's path.
    std::string PrintReport(CPrintControl& control, const ReportSources& sources, const std::string& name)
    {
        control.SetReport(BuildReportData(m_session, sources));
        const std::string pdf = std::string(TESSARO_BUILD_DIR) + "/" + name + ".pdf";
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setOutputFileName(QString::fromStdString(pdf));
        EXPECT_TRUE(control.Print(printer));
        const std::filesystem::path pages = std::filesystem::path(TESSARO_BUILD_DIR) / "journeys" / "10-report-pages";
        std::filesystem::create_directories(pages);
        Output({"pdftoppm", "-png", "-r", "60", pdf, (pages / name).string()});
        return pdf;
    }

    TempDir dir;
    PlaybackSession m_session;
    MainWindowStandIn m_mainWindow{m_session};
    MessageLog log;
    CVideoPlayerPane* pane = nullptr;
};

TEST_F(ReportOfARecording, APdfOfTheMomentCarriesBothStillsTheMapAndTheSamplesOfThatSecond)
{
    // A 720p front camera and a 360p rear one, as the cameras that made the reports had.
    const std::string path = MakeRecording(dir.path(), {"--seconds", "10", "--channels", "2", "--seed", "3",
                                                        "--front-size", "1280x720", "--rear-size", "640x360"});
    const GroundTruth truth = LoadGroundTruth(path);
    ASSERT_TRUE(Play(path));
    m_session.position = 0.5f;
    const RecordingItem* item = m_session.GetCurrentRecording();
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->duration, 10);

    // What the main window hands the report: the player pane's stills, the map pane's picture.
    ReportSources sources;
    std::vector<std::string> asked;
    sources.captureSnapshot = [&](const std::string& name) {
        asked.push_back(name);
        pane->CaptureSnapshot(name, "");
    };
    sources.mapPicture = [] { return MapStandIn(); };
    CPrintControl printControl;

    for (const Language language : {Language::English, Language::Korean}) {
        SetCurrentLanguage(language);
        const bool english = language == Language::English;
        const std::string pdf = PrintReport(printControl, sources, english ? "report-720p-en" : "report-720p-ko");
        // The stills were read and their private folder is gone.
        ASSERT_FALSE(asked.empty());
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(asked.back()).parent_path()));

        const std::string text = Output({"pdftotext", "-layout", pdf, "-"});
        const TruthGps& gps = truth.gps.at(5);
        ASSERT_TRUE(gps.valid);
        const GSensorSample g = *GetGSensorSampleAt(*item, 5.0);
        // Headings and labels in the interface's language, and nothing of the other one.
        const std::vector<std::string> words =
            english ? std::vector<std::string>{"Tessaro Viewer Report", "1. Recording", "Channel 1 (front camera)",
                                               "Channel 2 (rear camera)", "2. Position", "3. G-sensor",
                                               "Front (1280×720) and rear (640×360)", "Page 1 of 2", "Page 2 of 2",
                                               "Brenholt Tessaro Inc"}
                    : std::vector<std::string>{"테사로 뷰어 보고서", "1. 촬영 정보", "채널 1 (전방 카메라)",
                                               "채널 2 (후방 카메라)", "2. 위치 정보", "3. 충격 정보",
                                               "전방 (1280×720), 후방 (640×360)", "2쪽 중 1쪽", "2쪽 중 2쪽",
                                               "브렌홀트 테사로 주식회사"};
        for (const std::string& expected : words)
            EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
        const std::vector<std::string> values = {
            item->fileName, "2012-08-20 15:30:12", "2012-08-20 15:30:17", "00:00:05 / 00:00:10",
            Fixed(gps.latitude, 6), Fixed(gps.longitude, 6), Fixed(gps.speed, 1) + " km/h",
            "X= " + Fixed(g.x, 3) + " g, Y= " + Fixed(g.y, 3) + " g, Z= " + Fixed(g.z, 3) + " g"};
        for (const std::string& expected : values)
            EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
        bool hangul = false;
        for (const QChar c : QString::fromStdString(text))
            hangul = hangul || (c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3);
        EXPECT_EQ(hangul, !english);

        // page num type width height ...: both stills on page 1, the map on page 2.
        const std::string images = Output({"pdfimages", "-list", pdf});
        std::vector<std::string> found;
        std::istringstream lines(images);
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string page, num, type, width, height;
            if (fields >> page >> num >> type >> width >> height && type == "image")
                found.push_back(page + ":" + width + "x" + height);
        }
        EXPECT_EQ(found, (std::vector<std::string>{"1:1280x720", "1:640x360", "2:500x300"})) << images;
        const std::string info = Output({"pdfinfo", pdf});
        EXPECT_NE(info.find(printControl.Report().m_documentTitle.toStdString()), std::string::npos) << info;
        EXPECT_NE(info.find("Author:"), std::string::npos) << info;
    }

    SetCurrentLanguage(Language::English);
    const std::string build = TESSARO_BUILD_DIR;

    // The preview of the same report.
    BoxRecorder boxes;
    printControl.ShowPreview(pane, boxes);
    QPrintPreviewDialog* preview = printControl.Preview();
    ASSERT_NE(preview, nullptr);
    preview->resize(900, 800);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(preview));
    QTest::qWait(300);
    EXPECT_TRUE(preview->grab().save(QString::fromStdString(build + "/report-recording-preview.png")));
    preview->close();
}

// The demo card's event recording, reported in both languages: its own camera sizes, its kind, the whole
// track; the pages go to the contact sheet.
TEST_F(ReportOfARecording, TheDemoCardsEventInBothLanguages)
{
    const std::filesystem::path card = dir.path() / "card";
    ASSERT_EQ(RunSampleCard({"card", card.string()}).exitCode, 0);
    const std::string path = (card / "CL_BLACKBOX" / "MP4_EVENT" / "EVT_20120820_153032_F.avi").string();
    // As the program lists it: the start and the kind from the file's name.
    std::string reason;
    std::vector<std::unique_ptr<RecordingItem>> items;
    items.push_back(LoadRecording(path, reason));
    ASSERT_TRUE(items[0]) << reason;
    ASSERT_TRUE(Play(std::move(items)));
    m_session.position = 0.4f;
    ReportSources sources;
    sources.captureSnapshot = [&](const std::string& name) { pane->CaptureSnapshot(name, ""); };
    sources.mapPicture = [] { return MapStandIn(); };
    CPrintControl printControl;
    for (const Language language : {Language::English, Language::Korean}) {
        SetCurrentLanguage(language);
        const bool english = language == Language::English;
        const std::string pdf = PrintReport(printControl, sources, english ? "report-demo-en" : "report-demo-ko");
        const ReportData& report = printControl.Report();
        EXPECT_FALSE(report.m_track1Image.isNull());
        EXPECT_FALSE(report.m_track.empty());
        const std::string text = Output({"pdftotext", "-layout", pdf, "-"});
        for (const std::string& expected :
             {std::string("EVT_20120820_153032_F.avi"), std::string("2012-08-20 15:30:32"),
              std::string(english ? "Event" : "이벤트"), std::string(english ? "Front (640×352) and rear (320×180)" : "전방 (640×352), 후방 (320×180)")})
            EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
}

}  // namespace
