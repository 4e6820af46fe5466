#include "output/CPrintControl.h"

#include "recording/ExportManifest.h"

#include "infra/DateTime.h"
#include "infra/SafeFile.h"
#include "infra/StringIds.h"
#include "infra/StringTable.h"
#include "infra/UserFolders.h"
#include "output/PdfInfo.h"
#include "output/ReportBuilder.h"
#include "widgets/MessageBoxes.h"
#include "widgets/LoadText.h"
#include "widgets/SaveFailure.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPaintEngine>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <cerrno>
#include <string>
#include <sys/statvfs.h>
#include <tuple>

namespace {

// A plain sans for Latin text and digits with a Hangul face behind it, sized in page units so that ascent
// + descent is cellHeight (the height a report font is given in). DejaVu comes first: digits taken from
// the CJK face lose their text in a PDF (a reader or a search finds no numbers).
QFont ReportFont(int cellHeight, bool bold)
{
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK KR"),
                      QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()});
    font.setStyleHint(QFont::SansSerif);
    font.setBold(bold);
    font.setPixelSize(cellHeight);
    const qreal height = QFontMetricsF(font).height();
    if (height > 0)
        font.setPixelSize(std::max(1, qRound(cellHeight * cellHeight / height)));
    return font;
}

constexpr int kCentred = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip;
constexpr int kLeft = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip;
constexpr int kRight = Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip;

// The PDF's author and creator: the report is composed by the viewer.
const QString kProgramName = QStringLiteral("Tessaro Viewer");

// Vertical room of a table row, a picture's label, and the gap after a block.
constexpr int kRowHeight = 26;
constexpr int kLabelHeight = 24;
constexpr int kGap = 14;
constexpr int kLabelColumn = 230;
// A still is never drawn taller than a 16:9 picture as wide as the page's content.
constexpr int kTallestStill = (CPrintControl::kPageWidth - 2 * CPrintControl::kMargin) * 9 / 16;
constexpr int kMapHeight = 330;
const QColor kFrame(150, 150, 150);
const QColor kQuiet(110, 110, 110);

// A distance that reads well on a scale bar: 1, 2 or 5 times a power of ten metres, at most `metres`.
double RoundDistance(double metres)
{
    const double power = std::pow(10.0, std::floor(std::log10(metres)));
    for (double step : {5.0, 2.0, 1.0})
        if (step * power <= metres)
            return step * power;
    return power;
}

QString DistanceText(double metres)
{
    return metres >= 1000 ? QString::number(metres / 1000) + " km" : QString::number(metres) + " m";
}

}  // namespace

CPrintControl::CPrintControl() = default;

CPrintControl::~CPrintControl()
{
    // The preview draws through this object's printer.
    delete m_preview.data();
}

QSize CPrintControl::PlacedSize(QSize picture, QSize box)
{
    return picture.isEmpty() ? QSize() : picture.scaled(box, Qt::KeepAspectRatio);
}

QString CPrintControl::SuggestedPdfName()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("'TessaroReport-'yyyyMMdd-HHmmss'.pdf'"));
}

void CPrintControl::BeginPrinting(QPainter& painter, PageInfo& info)
{
    m_titleFont = ReportFont(40, true);
    m_sectionFont = ReportFont(22, true);
    m_bodyFont = ReportFont(15, false);
    m_boldBodyFont = ReportFont(15, true);
    m_smallFont = ReportFont(12, false);
    // The measuring text is 53 characters long; the first 52 are measured.
    const QString sample = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSATUVWXYZ").left(52);
    const QFontMetrics metrics(m_titleFont);
    m_lineHeight = metrics.height();
    m_charWidth = metrics.horizontalAdvance(sample) / 52;
    m_deviceWidth = painter.device()->width();
    m_deviceHeight = painter.device()->height();
    m_pageHeight = m_deviceWidth > 0 ? qRound(double(kPageWidth) * m_deviceHeight / m_deviceWidth) : 0;
    info.lastPage = 2;
    info.currentPage = 1;
}

int CPrintControl::ContentHeight() const
{
    return m_pageHeight - 4 * m_lineHeight;
}

QRect CPrintControl::StillBox(int channel) const
{
    return channel == 2 ? m_stillBoxes[1] : m_stillBoxes[0];
}

int CPrintControl::DrawHeading(QPainter& painter, int top, const QFont& font, const QString& text) const
{
    painter.setFont(font);
    const int height = QFontMetrics(font).height() + kGap / 2;
    painter.drawText(QRect(kMargin, top, kPageWidth - 2 * kMargin, height), kLeft, text);
    return top + height;
}

int CPrintControl::DrawRows(QPainter& painter, int top, const std::vector<ReportRow>& rows) const
{
    for (const ReportRow& row : rows) {
        painter.setFont(m_boldBodyFont);
        painter.drawText(QRect(kMargin + 10, top, kLabelColumn - 10, kRowHeight), kLeft, row.label);
        painter.setFont(m_bodyFont);
        painter.drawText(QRect(kMargin + kLabelColumn, top, kPageWidth - 2 * kMargin - kLabelColumn, kRowHeight),
                         kLeft, row.value);
        top += kRowHeight;
    }
    return top;
}

void CPrintControl::DrawLabelledPicture(QPainter& painter, const QRect& box, const QString& label,
                                        const QImage& picture) const
{
    painter.setFont(m_boldBodyFont);
    painter.drawText(QRect(box.left(), box.top() - kLabelHeight, box.width(), kLabelHeight), kLeft, label);
    painter.save();
    painter.setPen(QPen(kFrame, 1));
    if (picture.isNull()) {
        // A picture that could not be had: its place says so.
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box);
        painter.setPen(kQuiet);
        painter.setFont(m_bodyFont);
        painter.drawText(box, kCentred, LoadText(StringId::kReportNoPicture));
    } else {
        const QSize size = PlacedSize(picture.size(), box.size());
        const QRect placed(QPoint(box.left() + (box.width() - size.width()) / 2, box.top()), size);
        painter.drawImage(placed, picture);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(placed.adjusted(-1, -1, 0, 0));
    }
    painter.restore();
}

void CPrintControl::DrawTrack(QPainter& painter, const QRect& box) const
{
    painter.save();
    painter.setPen(QPen(kFrame, 1));
    painter.setBrush(QColor(246, 246, 242));
    painter.drawRect(box);
    painter.setClipRect(box);
    std::vector<QPointF> all;
    for (const auto& segment : m_report.m_track)
        all.insert(all.end(), segment.begin(), segment.end());
    if (all.empty()) {
        painter.setPen(kQuiet);
        painter.setFont(m_bodyFont);
        painter.drawText(box, kCentred, LoadText(StringId::kReportNoTrack));
        painter.restore();
        return;
    }
    // Longitude is shortened by the cosine of the latitude, so that the track keeps its shape.
    double west = all[0].x(), east = west, south = all[0].y(), north = south;
    for (const QPointF& p : all) {
        west = std::min(west, p.x());
        east = std::max(east, p.x());
        south = std::min(south, p.y());
        north = std::max(north, p.y());
    }
    const double squeeze = std::cos((south + north) / 2 * M_PI / 180);
    const QRectF inner = QRectF(box).adjusted(30, 30, -30, -40);
    const double spanX = std::max((east - west) * squeeze, 1e-6), spanY = std::max(north - south, 1e-6);
    const double scale = std::min(inner.width() / spanX, inner.height() / spanY);  // units per degree
    const QPointF centre((west + east) / 2, (south + north) / 2);
    const auto place = [&](const QPointF& p) {
        return inner.center() + QPointF((p.x() - centre.x()) * squeeze * scale, -(p.y() - centre.y()) * scale);
    };

    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(255, 140, 0), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (const auto& segment : m_report.m_track) {
        QPolygonF line;
        for (const QPointF& p : segment)
            line << place(p);
        painter.drawPolyline(line);
    }
    // A dot for every fix (one a second): a fix alone between gaps is seen too.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(200, 100, 0));
    for (const QPointF& p : all)
        painter.drawEllipse(place(p), 2.5, 2.5);
    painter.setPen(QPen(Qt::white, 1.5));
    painter.setBrush(QColor(40, 150, 60));
    painter.drawEllipse(place(all.front()), 5, 5);
    if (m_report.m_marker) {
        painter.setBrush(QColor(210, 30, 30));
        painter.drawEllipse(place(*m_report.m_marker), 8, 8);
    }

    // North up, and a scale bar a quarter of the box wide at most.
    painter.setPen(QPen(kQuiet, 1.5));
    painter.setFont(m_smallFont);
    const QPointF arrow(box.right() - 20, box.top() + 14);
    painter.drawLine(arrow + QPointF(0, 16), arrow);
    painter.drawLine(arrow, arrow + QPointF(-4, 6));
    painter.drawLine(arrow, arrow + QPointF(4, 6));
    painter.drawText(QRectF(arrow.x() - 20, arrow.y() + 16, 40, 16), kCentred, QStringLiteral("N"));
    constexpr double kMetresPerDegree = 111320.0;
    const double metres = RoundDistance(box.width() / 4.0 / scale * kMetresPerDegree);
    const double length = metres / kMetresPerDegree * scale;
    const QPointF bar(box.left() + 14, box.bottom() - 14);
    painter.drawLine(bar, bar + QPointF(length, 0));
    painter.drawLine(bar + QPointF(0, -4), bar + QPointF(0, 4));
    painter.drawLine(bar + QPointF(length, -4), bar + QPointF(length, 4));
    painter.drawText(QRectF(bar.x() + length + 6, bar.y() - 9, 120, 18), kLeft, DistanceText(metres));
    painter.restore();
}

void CPrintControl::DrawGSensorTrace(QPainter& painter, const QRect& box) const
{
    painter.save();
    painter.setPen(QPen(kFrame, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box);
    // Room on the left for the g scale and below for the times.
    const QRectF plot = QRectF(box).adjusted(44, 10, -10, -26);
    double range = 2.0;
    for (const ReportData::GSample& s : m_report.m_gSensorTrace)
        for (double v : {s.x, s.y, s.z})
            if (std::isfinite(v))
                range = std::max(range, std::ceil(std::abs(v)));
    const double duration = std::max({m_report.m_durationSeconds, m_report.m_gSensorTrace.back().time, 1.0});
    const auto at = [&](double time, double g) {
        return QPointF(plot.left() + time / duration * plot.width(), plot.center().y() - g / range * plot.height() / 2);
    };

    painter.setFont(m_smallFont);
    painter.setPen(QPen(QColor(215, 215, 215), 1, Qt::DotLine));
    for (double g : {-range, -range / 2, 0.0, range / 2, range}) {
        painter.drawLine(at(0, g), at(duration, g));
        painter.save();
        painter.setPen(kQuiet);
        painter.drawText(QRectF(box.left(), at(0, g).y() - 8, 40, 16), kRight, QString::number(g, 'g', 3));
        painter.restore();
    }
    const int step = duration > 120 ? 30 : duration > 40 ? 10 : 5;
    for (int second = 0; second <= duration; second += step) {
        painter.drawLine(at(second, range), at(second, -range));
        painter.save();
        painter.setPen(kQuiet);
        painter.drawText(QRectF(at(second, -range).x() - 40, plot.bottom() + 4, 80, 18), kCentred,
                         QString::asprintf("%02d:%02d", second / 60, second % 60));
        painter.restore();
    }

    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colours[3] = {QColor(210, 50, 40), QColor(210, 150, 0), QColor(40, 150, 60)};
    for (int axis = 0; axis < 3; ++axis) {
        QPolygonF line;
        for (const ReportData::GSample& s : m_report.m_gSensorTrace) {
            const double g = axis == 0 ? s.x : axis == 1 ? s.y : s.z;
            if (std::isfinite(g))
                line << at(s.time, std::clamp(g, -range, range));
        }
        painter.setPen(QPen(colours[axis], 1.5));
        painter.drawPolyline(line);
        painter.drawText(QRectF(plot.right() - 90 + axis * 30, plot.top(), 26, 16), kCentred,
                         QString(QChar('X' + axis)));
    }
    // The moment as a line, the peak as a triangle over the trace.
    painter.setPen(QPen(Qt::black, 1.5, Qt::DashLine));
    painter.drawLine(at(m_report.m_momentSeconds, range), at(m_report.m_momentSeconds, -range));
    if (m_report.m_peakSeconds) {
        const QPointF top = at(*m_report.m_peakSeconds, range);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(210, 30, 30));
        painter.drawPolygon(QPolygonF({top + QPointF(-6, -2), top + QPointF(6, -2), top + QPointF(0, 8)}));
    }
    painter.restore();
}

void CPrintControl::DrawFirstPage(QPainter& painter)
{
    painter.setFont(m_titleFont);
    const int titleHeight = QFontMetrics(m_titleFont).height();
    painter.drawText(QRect(kMargin, 10, kPageWidth - 2 * kMargin, titleHeight), kCentred,
                     LoadText(StringId::kReportTitle));
    int top = 10 + titleHeight + kGap;
    top = DrawHeading(painter, top, m_sectionFont, LoadText(StringId::kReportRecordingSection));
    top = DrawRows(painter, top, m_report.m_recordingRows) + kGap;
    top = DrawHeading(painter, top, m_sectionFont, LoadText(StringId::kReportStills));

    // The stills share the rest of the page, each under its label.
    const int stills = m_report.m_channelCount > 1 ? 2 : 1;
    const int room = ContentHeight() - top - stills * (kLabelHeight + kGap);
    const int height = std::clamp(room / stills, 0, kTallestStill);
    const int width = kPageWidth - 2 * kMargin;
    m_stillBoxes[0] = QRect(kMargin, top + kLabelHeight, width, height);
    m_stillBoxes[1] = stills > 1 ? m_stillBoxes[0].translated(0, height + kLabelHeight + kGap) : QRect();
    DrawLabelledPicture(painter, m_stillBoxes[0], LoadText(StringId::kReportFrontCamera), m_report.m_track1Image);
    if (stills > 1)
        DrawLabelledPicture(painter, m_stillBoxes[1], LoadText(StringId::kReportRearCamera), m_report.m_track2Image);
}

void CPrintControl::DrawSecondPage(QPainter& painter)
{
    int top = DrawHeading(painter, 10, m_sectionFont, LoadText(StringId::kReportPositionSection)) + kLabelHeight;
    const int width = kPageWidth - 2 * kMargin;
    // The map as the viewer showed it, when it showed one, beside the whole track.
    QRect track(kMargin, top, width, kMapHeight);
    if (!m_report.m_mapImage.isNull()) {
        const int half = (width - kGap) / 2;
        DrawLabelledPicture(painter, QRect(kMargin, top, half, kMapHeight), LoadText(StringId::kReportMapAsShown),
                            m_report.m_mapImage);
        track = QRect(kMargin + half + kGap, top, half, kMapHeight);
    }
    DrawTrack(painter, track);
    painter.setFont(m_boldBodyFont);
    painter.drawText(QRect(track.left(), top - kLabelHeight, track.width(), kLabelHeight), kLeft,
                     LoadText(StringId::kReportWholeTrack));
    top += kMapHeight + kGap;
    top = DrawRows(painter, top, m_report.m_positionRows) + 2 * kGap;
    top = DrawHeading(painter, top, m_sectionFont, LoadText(StringId::kReportGSensorSection));
    top = DrawRows(painter, top, m_report.m_gSensorRows) + kGap + kLabelHeight;
    // The incidents go last, under the trace; the trace takes the room they leave.
    const int incidentsHeight =
        m_report.m_incidentRows.empty()
            ? 0
            : QFontMetrics(m_sectionFont).height() + kGap / 2 + int(m_report.m_incidentRows.size()) * kRowHeight + kGap;
    // The trace of the whole recording under its values, as far down as the page allows.
    const int height = std::min(kMapHeight, ContentHeight() - top - kGap - incidentsHeight);
    if (!m_report.m_gSensorTrace.empty() && height > 80) {
        painter.setFont(m_boldBodyFont);
        painter.drawText(QRect(kMargin, top - kLabelHeight, width, kLabelHeight), kLeft,
                         LoadText(StringId::kReportGSensorTrace));
        DrawGSensorTrace(painter, QRect(kMargin, top, width, height));
        top += height + kGap;
    }
    if (!m_report.m_incidentRows.empty()) {
        top = DrawHeading(painter, top, m_sectionFont, LoadText(StringId::kReportIncidentsSection));
        DrawRows(painter, top, m_report.m_incidentRows);
    }
}

void CPrintControl::PrintPage(QPainter& painter, const PageInfo& info)
{
    if (m_pageHeight <= 0)
        return;
    const int L = m_lineHeight, H = m_pageHeight;
    painter.save();
    painter.setViewport(0, 0, m_deviceWidth, m_deviceHeight);
    painter.setWindow(-1, 0, kPageWidth, H);
    painter.setPen(Qt::black);

    // Header: the name and the time of printing, over a rule.
    painter.setFont(m_boldBodyFont);
    const QRect header(kMargin, 10, kPageWidth - 2 * kMargin, 2 * L - 20);
    painter.drawText(header, kLeft, QStringLiteral("TESSARO"));
    painter.setFont(m_bodyFont);
    painter.drawText(header, kRight,
                     LoadText(StringId::kReportPrinted).arg(ReportTimeText(DateTime::FromTimeT(std::time(nullptr)))));
    painter.setPen(QPen(kFrame, 1));
    painter.drawLine(kMargin, 2 * L - 8, kPageWidth - kMargin, 2 * L - 8);
    painter.setPen(Qt::black);

    // Body, below the header band.
    painter.save();
    painter.translate(0, 2 * L);
    if (info.currentPage == 1)
        DrawFirstPage(painter);
    else
        DrawSecondPage(painter);
    painter.restore();

    // Footer: the band along the bottom edge, under a rule.
    painter.setPen(QPen(kFrame, 1));
    painter.drawLine(kMargin, H - 2 * L + 4, kPageWidth - kMargin, H - 2 * L + 4);
    painter.setPen(Qt::black);
    painter.setFont(m_boldBodyFont);
    const QRect footer(kMargin, H - 2 * L + 8, kPageWidth - 2 * kMargin, 2 * L - 20);
    painter.drawText(footer, kLeft, LoadText(StringId::kReportFooter));
    painter.drawText(footer, kRight, LoadText(StringId::kReportPage).arg(info.currentPage).arg(info.lastPage));
    painter.restore();
}

void CPrintControl::EndPrinting(QPainter&, PageInfo&)
{
    m_titleFont = m_sectionFont = m_bodyFont = m_boldBodyFont = m_smallFont = QFont();
}

bool CPrintControl::Print(QPrinter& printer)
{
    // The job's name, and the PDF's title.
    printer.setDocName(m_report.m_documentTitle);
    printer.setCreator(kProgramName);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    PageInfo info;
    info.rect = QRect(0, 0, printer.width(), printer.height());
    BeginPrinting(painter, info);
    bool pagesDone = true;
    for (int page = info.firstPage; page <= info.lastPage; ++page) {
        if (page > info.firstPage && !printer.newPage()) {
            pagesDone = false;
            break;
        }
        info.currentPage = page;
        PrintPage(painter, info);
    }
    EndPrinting(painter, info);
    if (!pagesDone) {
        printer.abort();
        painter.end();
        return false;
    }
    if (!painter.end())
        return false;
    // A PDF also names its author, which the printer does not write.
    const QString pdf = printer.outputFileName();
    if (printer.outputFormat() == QPrinter::PdfFormat && !pdf.isEmpty())
        return AppendPdfInfo(pdf, {m_report.m_documentTitle, kProgramName, kProgramName});
    return true;
}

namespace {

// Whether the file at fd ends with a PDF's end-of-file mark, which the printer writes last: a job that ran
// out of room or hit a write error leaves a file without it, whatever the printer says.
bool EndsLikeAPdf(const FileHandle& file)
{
    const int64_t size = file.Size();
    std::string tail(static_cast<std::size_t>(std::min<int64_t>(size, 64)), '\0');
    return size > 0 && file.ReadAt(size - static_cast<int64_t>(tail.size()), tail.data(), tail.size()) &&
           tail.find("%%EOF") != std::string::npos;
}

// Prints; a PDF goes into a staging file beside its chosen name and takes the name only once whole, so a
// failed job never leaves a part under that name (nor replaces an older file with one). The failure of a
// PDF says why; a printer's job only that it failed.
Result PrintStaged(CPrintControl& control, QPrinter& printer)
{
    const QString target = printer.outputFileName();
    if (printer.outputFormat() != QPrinter::PdfFormat || target.isEmpty())
        return control.Print(printer) ? Result::Success() : Result::Failure("the printer refused the job");
    StagedFile staged(target.toStdString());
    if (Result opened = staged.Opened(); !opened)
        return opened;
    printer.setOutputFileName(QString::fromStdString(staged.TemporaryPath().string()));
    const bool printed = control.Print(printer);
    printer.setOutputFileName(target);
    if (!printed || !EndsLikeAPdf(staged.Handle())) {
        // The printer does not say why; a full disk is the usual cause, and the only one it hides.
        struct statvfs space {};
        const bool full = ::fstatvfs(staged.Handle().Get(), &space) == 0 && space.f_bavail == 0;
        return Result::Failure("the report came out incomplete", full ? ENOSPC : EIO);
    }
    if (Result committed = staged.Commit(staged.Handle().Size(), StagedFile::Existing::Replace); !committed)
        return committed;
    std::vector<ManifestSource> sources;
    if (!control.Report().m_sourcePath.empty())
        sources.push_back({control.Report().m_sourcePath});
    return WriteExportManifest(target.toStdString(), "report", sources);
}

// Tells a failed job: a PDF with its path and why, a printer's job in one sentence.
void TellPrintFailure(QWidget* owner, IMessageBoxes& boxes, const QPrinter& printer, const Result& failure)
{
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
    const QString text = toFile ? SaveFailureText(StringId::kReportNotSaved, printer.outputFileName().toStdString(),
                                                  ReasonText(failure))
                                : LoadText(StringId::kReportNotPrinted);
    boxes.ShowWithIcon(owner, QString(), text, QMessageBox::Ok, QMessageBox::Warning);
}

}  // namespace

void CPrintControl::PrintDirect(QWidget* parent, IMessageBoxes& boxes)
{
    QPrinter printer(QPrinter::HighResolution);
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        // No printer: the report can still be kept, as a PDF file.
        boxes.Show(parent, QString(), LoadText(StringId::kNoPrinter), QMessageBox::Ok);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(DocumentsFolder().string()) + "/" + SuggestedPdfName());
    }
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    printer.setPrintRange(QPrinter::AllPages);
    if (const Result printed = PrintStaged(*this, printer); !printed)
        TellPrintFailure(parent, boxes, printer, printed);
}

void CPrintControl::ShowPreview(QWidget* parent, IMessageBoxes& boxes)
{
    if (m_preview) {
        m_preview->raise();
        m_preview->activateWindow();
        return;
    }
    // Outlives every preview: the dialog only points at it.
    static QPrinter* printer = new QPrinter(QPrinter::HighResolution);
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        // As with PrintDirect: the preview's Print offers a PDF in the documents folder.
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setPageSize(QPageSize(QPageSize::A4));
        printer->setOutputFileName(QString::fromStdString(DocumentsFolder().string()) + "/" + SuggestedPdfName());
    }
    m_preview = new QPrintPreviewDialog(printer, parent);
    m_preview->setAttribute(Qt::WA_DeleteOnClose);
    m_preview->setWindowTitle(LoadText(StringId::kReportPreviewTitle));
    QObject::connect(m_preview, &QPrintPreviewDialog::paintRequested, m_preview,
                     [this, parent, &boxes](QPrinter* target) {
                         // The preview's pages are drawn into a picture engine; anything else is the job
                         // its Print button started.
                         const QPaintEngine* engine = target->paintEngine();
                         if (engine && engine->type() == QPaintEngine::Picture) {
                             (void)Print(*target);
                             return;
                         }
                         if (const Result printed = PrintStaged(*this, *target); !printed)
                             TellPrintFailure(m_preview ? static_cast<QWidget*>(m_preview) : parent, boxes, *target,
                                              printed);
                     });
    QObject::connect(m_preview, &QDialog::finished, m_preview, &QObject::deleteLater);
    m_preview->show();
}
