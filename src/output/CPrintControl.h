#pragma once

// The report printer: lays out the two pages of a report on any paint device (a printer, a PDF, an image
// in tests) and offers the two ways of producing them: printing after the print dialog (a PDF file for a
// user without a printer) and a preview window. User-interface thread only.
//
// Page 1 names the recording, the moment and the cameras and shows both stills; page 2 holds the position
// (the map as shown, the whole track with the moment marked, the coordinates and the speed) and the
// G-sensor values at the moment and at the recording's peak.

#include "output/ReportData.h"

#include <QFont>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QRect>

#include <array>
#include <vector>

class IMessageBoxes;
class QPainter;
class QPrinter;
class QWidget;

class CPrintControl {
public:
    // Which page a job is at, and the area it draws into (device pixels).
    struct PageInfo {
        int firstPage = 1;
        int lastPage = 2;
        int currentPage = 1;
        QRect rect;
    };

    // The logical page is this wide; its height follows the device's aspect. The content lies between
    // the margins.
    static constexpr int kPageWidth = 840;
    static constexpr int kMargin = 40;

    CPrintControl();
    ~CPrintControl();
    CPrintControl(const CPrintControl&) = delete;
    CPrintControl& operator=(const CPrintControl&) = delete;

    void SetReport(const ReportData& report) { m_report = report; }
    const ReportData& Report() const { return m_report; }

    // One job: fonts and measures, then each page, then the end. painter is active on the device.
    void BeginPrinting(QPainter& painter, PageInfo& info);
    void PrintPage(QPainter& painter, const PageInfo& info);
    void EndPrinting(QPainter& painter, PageInfo& info);

    // Prints both pages on printer. False when the job could not start or a page failed; the job is then
    // aborted.
    bool Print(QPrinter& printer);

    // The print dialog (both pages always; printing to a PDF file offered), then the job. Without any
    // printer installed the user is told first and the dialog is set to a PDF in the documents folder.
    // A job that fails is told; a cancelled dialog does nothing.
    void PrintDirect(QWidget* parent, IMessageBoxes& boxes);

    // Opens the preview of the report, or brings an open one forward. parent owns it. The preview's own
    // Print goes the way PrintDirect's job goes (a PDF staged beside its name); a failure is told through
    // boxes, which must outlive the preview.
    void ShowPreview(QWidget* parent, IMessageBoxes& boxes);
    bool IsPreviewOpen() const { return !m_preview.isNull(); }
    QPrintPreviewDialog* Preview() const { return m_preview; }

    // Measures of the running job, for tests.
    int CharWidth() const { return m_charWidth; }
    int LineHeight() const { return m_lineHeight; }
    int PageHeight() const { return m_pageHeight; }
    // The size a picture is drawn at in a box: as large as the box allows, its shape kept. (A PDF keeps the
    // picture's own pixels whatever size it is drawn at.)
    static QSize PlacedSize(QSize picture, QSize box);
    // Where the stills go on page 1 (logical units below the header), for tests; valid while a job runs.
    QRect StillBox(int channel) const;

    // The file name a PDF report is suggested under: "TessaroReport-<date>-<time>.pdf".
    static QString SuggestedPdfName();

private:
    void DrawFirstPage(QPainter& painter);
    void DrawSecondPage(QPainter& painter);
    // Draws text in font at top and gives the top of what follows.
    int DrawHeading(QPainter& painter, int top, const QFont& font, const QString& text) const;
    int DrawRows(QPainter& painter, int top, const std::vector<ReportRow>& rows) const;
    // A label above a box that holds the picture fitted (or says there is none).
    void DrawLabelledPicture(QPainter& painter, const QRect& box, const QString& label, const QImage& picture) const;
    void DrawTrack(QPainter& painter, const QRect& box) const;
    void DrawGSensorTrace(QPainter& painter, const QRect& box) const;
    int ContentHeight() const;  // from below the header to above the footer

    ReportData m_report;
    QFont m_titleFont, m_sectionFont, m_bodyFont, m_boldBodyFont, m_smallFont;
    int m_charWidth = 0;
    int m_lineHeight = 0;
    int m_pageHeight = 0;
    int m_deviceWidth = 0;
    int m_deviceHeight = 0;
    std::array<QRect, 2> m_stillBoxes;
    QPointer<QPrintPreviewDialog> m_preview;
};
