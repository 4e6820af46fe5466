// The printed report: its page geometry on an image, its content and document information in a PDF (read
// back with the poppler tools), its texts in the cases a recording can be in, the print dialog without a
// printer, a failed job, and the preview window.
#include "output/CPrintControl.h"
#include "output/PdfInfo.h"
#include "output/ReportBuilder.h"

#include "infra/StringIds.h"
#include "infra/StringTable.h"
#include "recording/AVIFileLoader.h"
#include "recording/LoadRecording.h"
#include "session/PlaybackSession.h"

#include "support/SampleCard.h"
#include "support/TempDir.h"
#include "support/qt/BoxRecorder.h"

#include <QAction>
#include <QApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace {

QImage Solid(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

ReportData StillsReport(QSize first, QSize second)
{
    ReportData report;
    report.m_track1Image = Solid(first, Qt::red);
    report.m_channelCount = second.isEmpty() ? 1 : 2;
    if (!second.isEmpty())
        report.m_track2Image = Solid(second, Qt::blue);
    report.m_mapImage = Solid({276, 237}, Qt::green);
    return report;
}

// The colour at a point of the logical page (below the header) on a device drawn by the printer.
QColor AtPage(const QImage& device, const CPrintControl& control, QPointF logical)
{
    const double scale = double(device.width()) / CPrintControl::kPageWidth;
    const QPointF onDevice((logical.x() + 1) * scale, (logical.y() + 2 * control.LineHeight()) * scale);
    return device.pixelColor(onDevice.toPoint());
}

// Page 1 of a report drawn on a white device of the given size.
QImage FirstPage(CPrintControl& control, QSize device)
{
    QImage page(device, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    CPrintControl::PageInfo info;
    control.BeginPrinting(painter, info);
    control.PrintPage(painter, info);
    painter.end();
    return page;
}

// Both stills are fitted into their own boxes, one under the other, whatever their sizes: a large front
// still no longer runs into the rear one's label, and neither reaches the footer.
TEST(ReportLayout, StillsAreFittedIntoTheirBoxesAboveTheFooter)
{
    struct Case {
        const char* name;
        QSize device, front, rear;
    };
    const Case cases[] = {
        {"720p and 360p on A4", {1000, 1414}, {1280, 720}, {640, 360}},
        {"the generator's sizes on a tall device", {1000, 2000}, {640, 352}, {320, 180}},
        {"4:3 stills", {1000, 1414}, {1024, 768}, {640, 480}},
        {"one channel", {1000, 1414}, {1920, 1080}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPrintControl control;
        control.SetReport(StillsReport(c.front, c.rear));
        const QImage page = FirstPage(control, c.device);
        const QRect front = control.StillBox(1);
        const QSize placed = CPrintControl::PlacedSize(c.front, front.size());
        const int footer = control.PageHeight() - 4 * control.LineHeight();
        ASSERT_GT(placed.height(), 150);  // a still a person can read, not a stamp
        EXPECT_LE(front.width(), CPrintControl::kPageWidth - 2 * CPrintControl::kMargin);
        // Centred in its box, its colour right inside its corners and nowhere below it.
        const QPoint corner(front.left() + (front.width() - placed.width()) / 2, front.top());
        EXPECT_EQ(AtPage(page, control, corner + QPointF(3, 3)), QColor(Qt::red));
        EXPECT_EQ(AtPage(page, control, corner + QPointF(placed.width() - 3, placed.height() - 3)), QColor(Qt::red));
        EXPECT_EQ(AtPage(page, control, corner + QPointF(placed.width() / 2, placed.height() + 4)), QColor(Qt::white));
        if (c.rear.isEmpty()) {
            EXPECT_LE(front.bottom(), footer);
            continue;
        }
        const QRect rear = control.StillBox(2);
        const QSize rearPlaced = CPrintControl::PlacedSize(c.rear, rear.size());
        EXPECT_GT(rear.top(), front.top() + placed.height() + 20) << "room for the rear still's label";
        EXPECT_LE(rear.bottom(), footer);
        const QPoint rearCorner(rear.left() + (rear.width() - rearPlaced.width()) / 2, rear.top());
        EXPECT_EQ(AtPage(page, control, rearCorner + QPointF(3, 3)), QColor(Qt::blue));
        EXPECT_EQ(AtPage(page, control, rearCorner + QPointF(rearPlaced.width() - 3, rearPlaced.height() - 3)),
                  QColor(Qt::blue));
    }

    // A picture fills its box as far as its shape allows.
    EXPECT_EQ(CPrintControl::PlacedSize({640, 352}, {760, 400}), QSize(727, 400));
    EXPECT_EQ(CPrintControl::PlacedSize({320, 180}, {760, 400}), QSize(711, 400));
    EXPECT_EQ(CPrintControl::PlacedSize({1280, 720}, {760, 400}), QSize(711, 400));
    EXPECT_EQ(CPrintControl::PlacedSize({2000, 500}, {680, 360}), QSize(680, 170));
}

struct Recording {
    TempDir dir;
    std::unique_ptr<RecordingItem> item;
    explicit Recording(const std::vector<std::string>& args)
    {
        std::string reason;
        item = LoadRecording(MakeRecording(dir.path(), args), reason);
        EXPECT_TRUE(item) << reason;
    }
};

// A field of pdfinfo's output ("Title:   the title"), without the padding.
std::string InfoField(const std::string& info, const std::string& name)
{
    const std::string lines = "\n" + info;
    const std::size_t at = lines.find("\n" + name + ":");
    if (at == std::string::npos)
        return "(no " + name + ")";
    const std::size_t start = lines.find_first_not_of(' ', at + name.size() + 2);
    return lines.substr(start, lines.find('\n', start) - start);
}

QString Value(const std::vector<ReportRow>& rows, int labelId)
{
    for (const ReportRow& row : rows)
        if (row.label == QString::fromStdString(LoadString(labelId)))
            return row.value;
    return QStringLiteral("(no row)");
}

// The texts: what the recording is, the samples of the moment and the recording's peak, N/A where there
// is none, numbers with a dot; the whole track in segments with the moment marked.
TEST(ReportTexts, RecordingMomentPositionAndGSensorOrNotAvailable)
{
    Recording twoChannels({"--seconds", "10", "--channels", "2"});
    ASSERT_TRUE(twoChannels.item);
    const RecordingItem& item = *twoChannels.item;
    ReportData report = StillsReport({1280, 720}, {640, 360});
    FillReportTexts(report, &item, 0.5);
    const auto g = GetGSensorSampleAt(item, 5.0);
    const auto p = GetGpsSampleAt(item, 5.0);
    ASSERT_TRUE(g && p && p->valid);

    const QString file = QString::fromStdString(item.fileName);
    EXPECT_EQ(Value(report.m_recordingRows, StringId::kReportFile), file);
    // The recording's SHA-256, as sha256sum gives it.
    EXPECT_EQ(Value(report.m_recordingRows, StringId::kReportSourceSha256),
              QString::fromStdString(RunProgram({"sha256sum", item.path}).out.substr(0, 64)));
    EXPECT_EQ(Value(report.m_recordingRows, StringId::kReportKind), QString::fromStdString(GetRecordingTypeLabel(item.type)));
    EXPECT_EQ(Value(report.m_recordingRows, StringId::kReportStart), "2012-08-20 15:30:12");
    EXPECT_EQ(Value(report.m_recordingRows, StringId::kReportLength), "00:00:10");
    EXPECT_EQ(Value(report.m_recordingRows, StringId::kReportTime), "2012-08-20 15:30:17");
    EXPECT_EQ(Value(report.m_recordingRows, StringId::kReportMomentInRecording), "00:00:05 / 00:00:10");
    EXPECT_EQ(Value(report.m_recordingRows, StringId::kReportCameras), "Front (1280×720) and rear (640×360)");
    EXPECT_EQ(report.m_documentTitle, "Report of " + file + " at 2012-08-20 15:30:17");

    EXPECT_EQ(Value(report.m_positionRows, StringId::kReportTime), "2012-08-20 15:30:17");
    EXPECT_EQ(Value(report.m_positionRows, StringId::kReportLatitude), QString::asprintf("%.6f", p->latitude));
    EXPECT_EQ(Value(report.m_positionRows, StringId::kReportLongitude), QString::asprintf("%.6f", p->longitude));
    EXPECT_EQ(Value(report.m_positionRows, StringId::kReportSpeed), QString::asprintf("%.1f km/h", p->speed));
    EXPECT_EQ(Value(report.m_gSensorRows, StringId::kReportAtTheMoment),
              QString::asprintf("X= %.3f g, Y= %.3f g, Z= %.3f g", g->x, g->y, g->z));

    // The peak is the strongest sample of the whole recording, with the time it plays at.
    std::size_t strongest = 0;
    const auto strength = [&](std::size_t i) {
        const GSensorSample& s = item.gSensorSamples[i];
        return s.x * s.x + s.y * s.y + s.z * s.z;
    };
    for (std::size_t i = 1; i < item.gSensorSamples.size(); ++i)
        if (strength(i) > strength(strongest))
            strongest = i;
    const GSensorSample& peak = item.gSensorSamples[strongest];
    const int at = static_cast<int>(item.gSensorTimes[strongest]);
    EXPECT_EQ(Value(report.m_gSensorRows, StringId::kReportPeak),
              QString::asprintf("X= %.3f g, Y= %.3f g, Z= %.3f g (00:00:%02d, 2012-08-20 15:30:%02d)", peak.x, peak.y,
                                peak.z, at, 12 + at));
    EXPECT_EQ(Value(report.m_recordingRows, StringId::kTimeZoneLabel), "camera clock");

    // In the user's unit and zone: every time of the recording moves from the camera's UTC+9 clock to New
    // York's summer time with its offset, the speed is in mph, and the report says which clock it uses.
    DisplayUnits units;
    units.speed = SpeedUnit::MilesPerHour;
    units.zone = std::make_shared<const TimeZone>(*TimeZone::Load("America/New_York"));
    SetDisplayUnits(units);
    ReportData shown;
    FillReportTexts(shown, &item, 0.5);
    SetDisplayUnits({});
    EXPECT_EQ(Value(shown.m_recordingRows, StringId::kReportStart), "2012-08-20 02:30:12 UTC-04:00");
    EXPECT_EQ(Value(shown.m_positionRows, StringId::kReportTime), "2012-08-20 02:30:17 UTC-04:00");
    EXPECT_EQ(Value(shown.m_recordingRows, StringId::kTimeZoneLabel), "America/New_York");
    EXPECT_EQ(Value(shown.m_positionRows, StringId::kReportSpeed), QString::asprintf("%.1f mph", p->speed / 1.609344));

    // Every fix of the track, the moment's among them.
    std::size_t fixes = 0;
    for (const GpsSample& sample : item.gpsSamples)
        fixes += sample.valid ? 1 : 0;
    std::size_t drawn = 0;
    for (const auto& segment : report.m_track)
        drawn += segment.size();
    EXPECT_EQ(drawn, fixes);
    ASSERT_TRUE(report.m_marker);
    EXPECT_EQ(*report.m_marker, QPointF(p->longitude, p->latitude));

    // A gap in the fixes splits the track; a moment without a fix has no position and no marker.
    RecordingItem gap = item;
    for (std::size_t i = 4; i < 7 && i < gap.gpsSamples.size(); ++i)
        gap.gpsSamples[i].valid = false;
    ReportData withGap;
    FillReportTexts(withGap, &gap, 0.5);
    EXPECT_EQ(withGap.m_track.size(), 2u);
    EXPECT_FALSE(withGap.m_marker);
    EXPECT_EQ(Value(withGap.m_positionRows, StringId::kReportLatitude), "N/A");

    struct Case {
        const char* name;
        const RecordingItem* recording;
    };
    Recording noGps({"--seconds", "5", "--channels", "1", "--no-gps"});
    const Case cases[] = {{"no recording", nullptr}, {"no GPS", noGps.item.get()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportData none;
        FillReportTexts(none, c.recording, 0.5);
        for (int id : {StringId::kReportLatitude, StringId::kReportLongitude, StringId::kReportSpeed})
            EXPECT_EQ(Value(none.m_positionRows, id), "N/A") << id;
        EXPECT_TRUE(none.m_track.empty());
    }
    ReportData nothing;
    FillReportTexts(nothing, nullptr, 0.0);
    EXPECT_EQ(Value(nothing.m_gSensorRows, StringId::kReportAtTheMoment), "N/A");
    EXPECT_EQ(Value(nothing.m_gSensorRows, StringId::kReportPeak), "N/A");
    EXPECT_EQ(Value(nothing.m_recordingRows, StringId::kReportFile), "N/A");
    EXPECT_EQ(Value(nothing.m_recordingRows, StringId::kReportSourceSha256), "N/A");
    EXPECT_EQ(nothing.m_channelCount, 0);
}

// The report as a PDF, read back: its texts on the two pages, its pictures and its title and author.
TEST(ReportPdf, TextsPicturesAndDocumentInformation)
{
    Recording twoChannels({"--seconds", "10", "--channels", "2"});
    ASSERT_TRUE(twoChannels.item);
    ReportData report = StillsReport({640, 352}, {320, 180});
    FillReportTexts(report, twoChannels.item.get(), 0.5);
    CPrintControl control;
    control.SetReport(report);
    const std::string pdf = TESSARO_BUILD_DIR "/report.pdf";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setOutputFileName(QString::fromStdString(pdf));
    ASSERT_TRUE(control.Print(printer));

    const ProgramRun text = RunProgram({"pdftotext", "-layout", pdf, "-"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    QStringList expected = {QStringLiteral("Tessaro Viewer Report"), QStringLiteral("1. Recording"),
                            QStringLiteral("Channel 1 (front camera)"), QStringLiteral("Channel 2 (rear camera)"),
                            QStringLiteral("2. Position"), QStringLiteral("3. G-sensor"), QStringLiteral("Page 1 of 2"),
                            QStringLiteral("Page 2 of 2"), QString::fromStdString(LoadString(StringId::kReportFooter))};
    for (const auto* rows : {&report.m_recordingRows, &report.m_positionRows, &report.m_gSensorRows})
        for (const ReportRow& row : *rows)
            expected << row.label << row.value;
    for (const QString& e : expected)
        EXPECT_NE(QString::fromStdString(text.out).indexOf(e), -1) << e.toStdString();
    const ProgramRun images = RunProgram({"pdfimages", "-list", pdf});
    ASSERT_EQ(images.exitCode, 0) << images.err;
    EXPECT_NE(images.out.find("   640   352"), std::string::npos) << images.out;
    EXPECT_NE(images.out.find("   320   180"), std::string::npos) << images.out;
    EXPECT_NE(images.out.find("   276   237"), std::string::npos) << images.out;

    const ProgramRun info = RunProgram({"pdfinfo", pdf});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_EQ(InfoField(info.out, "Title"), report.m_documentTitle.toStdString());
    EXPECT_EQ(InfoField(info.out, "Author"), "Tessaro Viewer");
    EXPECT_EQ(InfoField(info.out, "Pages"), "2");
    RunProgram({"pdftoppm", "-png", "-r", "60", pdf, TESSARO_BUILD_DIR "/report-page"});
}

// The document information goes after the pages as an update a reader takes; a file that is no PDF is
// refused and left as it was.
TEST(ReportPdf, DocumentInformationInKoreanAndAFileThatIsNoPdf)
{
    TempDir dir;
    const QString pdf = QString::fromStdString((dir.path() / "ko.pdf").string());
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        QPainter painter(&printer);
        painter.drawText(100, 100, QStringLiteral("x"));
    }
    ASSERT_TRUE(AppendPdfInfo(pdf, {QStringLiteral("20120820_153012_REC.avi 보고서 (2012-08-20 15:30:17)"),
                                    QStringLiteral("테사로"), QStringLiteral("Tessaro Viewer")}));
    const ProgramRun info = RunProgram({"pdfinfo", pdf.toStdString()});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_EQ(InfoField(info.out, "Title"), "20120820_153012_REC.avi 보고서 (2012-08-20 15:30:17)");
    EXPECT_EQ(InfoField(info.out, "Author"), "테사로");
    EXPECT_EQ(InfoField(info.out, "Creator"), "Tessaro Viewer");

    const std::string notPdf = (dir.path() / "not.pdf").string();
    std::ofstream(notPdf) << "not a pdf at all";
    EXPECT_FALSE(AppendPdfInfo(QString::fromStdString(notPdf), {QStringLiteral("t"), QStringLiteral("a"), QString()}));
    std::ifstream in(notPdf);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not a pdf at all");
}

// Answers the next print dialog once it shows (however slowly a loaded machine opens it).
void AnswerPrintDialog(bool accept, bool* seen)
{
    *seen = false;
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, accept, seen] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        *seen = true;
        poll->stop();
        poll->deleteLater();
        accept ? dialog->accept() : dialog->reject();
    });
    poll->start(100);
}

// With no printer installed (as here) the user is told, then the dialog offers a PDF in the documents
// folder; a folder that cannot take the file gives the failure box and leaves no part of a file.
TEST(ReportPrintDirect, WithoutAPrinterTheReportBecomesAPdfOrAFailureIsTold)
{
    TempDir dir;
    const std::string documents = (dir.path() / "documents").string();
    std::filesystem::create_directories(documents);
    setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
    BoxRecorder boxes;
    CPrintControl control;
    control.SetReport(StillsReport({640, 352}, {}));

    bool seen = false;
    AnswerPrintDialog(true, &seen);
    control.PrintDirect(nullptr, boxes);
    EXPECT_TRUE(seen);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0].toStdString(), LoadString(StringId::kNoPrinter));
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(documents))
        written.push_back(entry.path().filename().string());
    // The PDF and its manifest (a report without a recording names no source).
    std::sort(written.begin(), written.end());
    ASSERT_EQ(written.size(), 2u);
    EXPECT_TRUE(written[0].starts_with("TessaroReport-") && written[0].ends_with(".pdf")) << written[0];
    EXPECT_EQ(written[1], written[0] + ".manifest.json");
    const std::string manifest = documents + "/" + written[1];
    EXPECT_EQ(RunProgram({TESSARO_CLI, "verify", manifest}).exitCode, 0);

    // A cancelled dialog: nothing.
    AnswerPrintDialog(false, &seen);
    control.PrintDirect(nullptr, boxes);
    EXPECT_EQ(boxes.texts.size(), 2u);  // only the no-printer note again

    // The documents "folder" is a file: the PDF cannot be written.
    const std::string notAFolder = (dir.path() / "file").string();
    std::ofstream(notAFolder) << "x";
    setenv("XDG_DOCUMENTS_DIR", notAFolder.c_str(), 1);
    AnswerPrintDialog(true, &seen);
    control.PrintDirect(nullptr, boxes);
    ASSERT_EQ(boxes.texts.size(), 4u);
    // What, where (on a line of its own) and why; writing under a file fails for root too.
    const std::string told = boxes.texts[3].toStdString();
    EXPECT_TRUE(told.starts_with(LoadString(StringId::kReportNotSaved) + "\n" + notAFolder + "/TessaroReport-"))
        << told;
    EXPECT_TRUE(told.ends_with(".pdf\n" + LoadString(StringId::kReasonNotAFolder))) << told;
    unsetenv("XDG_DOCUMENTS_DIR");
}

TEST(ReportPreview, OneWindowAtATimeAndANewOneAfterClosing)
{
    QWidget owner;
    BoxRecorder boxes;
    CPrintControl control;
    control.SetReport(StillsReport({640, 352}, {320, 180}));
    control.ShowPreview(&owner, boxes);
    QPrintPreviewDialog* first = control.Preview();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowTitle(), QString::fromStdString(LoadString(StringId::kReportPreviewTitle)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first));
    first->resize(900, 700);
    QTest::qWait(500);
    first->grab().save(TESSARO_BUILD_DIR "/report-preview.png");
    control.ShowPreview(&owner, boxes);
    EXPECT_EQ(control.Preview(), first);
    first->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !control.IsPreviewOpen(); }, 5000));
    control.ShowPreview(&owner, boxes);
    EXPECT_TRUE(control.IsPreviewOpen());
    EXPECT_NE(control.Preview(), nullptr);
}

// The preview's own Print button (no printer here: its dialog offers a PDF in the documents folder) writes
// the file whole, or tells the failure and leaves nothing.
TEST(ReportPreview, ItsPrintButtonWritesThePdfOrTellsTheFailure)
{
    TempDir dir;
    const std::filesystem::path documents = dir.path() / "documents";
    std::filesystem::create_directories(documents);
    std::ofstream(dir.path() / "file") << "x";
    struct Case {
        const char* name;
        std::filesystem::path folder;
        bool written;
    };
    const Case cases[] = {{"a folder that takes it", documents, true},
                          {"a documents \"folder\" that is a file", dir.path() / "file", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setenv("XDG_DOCUMENTS_DIR", c.folder.c_str(), 1);
        QWidget owner;
        BoxRecorder boxes;
        CPrintControl control;
        control.SetReport(StillsReport({640, 352}, {320, 180}));
        control.ShowPreview(&owner, boxes);
        QPrintPreviewDialog* preview = control.Preview();
        ASSERT_NE(preview, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(preview));
        QAction* print = nullptr;
        for (QAction* action : preview->findChildren<QAction*>())
            if (action->text() == "Print")
                print = action;
        ASSERT_NE(print, nullptr);
        bool seen = false;
        AnswerPrintDialog(true, &seen);
        print->trigger();
        EXPECT_TRUE(seen);
        std::vector<std::string> written;
        for (const auto& entry : std::filesystem::directory_iterator(documents))
            written.push_back(entry.path().filename().string());
        if (c.written) {
            EXPECT_TRUE(boxes.texts.empty());
            std::sort(written.begin(), written.end());
            ASSERT_EQ(written.size(), 2u);
            EXPECT_TRUE(written[0].starts_with("TessaroReport-") && written[0].ends_with(".pdf")) << written[0];
            EXPECT_EQ(written[1], written[0] + ".manifest.json");
            EXPECT_GT(std::filesystem::file_size(documents / written[0]), 1000u);
            std::filesystem::remove(documents / written[0]);
            std::filesystem::remove(documents / written[1]);
        } else {
            ASSERT_EQ(boxes.texts.size(), 1u);
            const std::string told = boxes.texts[0].toStdString();
            EXPECT_TRUE(told.starts_with(LoadString(StringId::kReportNotSaved) + "\n" + c.folder.string() + "/"))
                << told;
            EXPECT_TRUE(told.ends_with("\n" + LoadString(StringId::kReasonNotAFolder))) << told;
            EXPECT_TRUE(written.empty());
        }
        if (control.Preview())
            control.Preview()->close();
    }
    unsetenv("XDG_DOCUMENTS_DIR");
}

}  // namespace
