/*
 * Paints a fixed 18-pixel horizontal header itself from three skin pictures. It lays down a dark
 * ground and a band stretched from one pixel column. It adds a start piece on the first visual
 * section, dividers between the others and an end piece on each, with the model's title centred
 * and elided. ArrowRect reserves the right end of the sorted section, and DrawArrow fills a
 * triangle there in the pen's colour, so the arrow matches the text colour set before the loop.
 */
#include "widgets/CSkinHeaderCtrl.h"
#include "widgets/SkinIds.h"

#include "widgets/ResourceManager.h"
#include "widgets/SkinFont.h"

#include <QPainter>

CSkinHeaderCtrl::CSkinHeaderCtrl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    const ResourceManager* resources = ResourceManager::GetInstance();
    m_end = resources->LoadBitmap(SkinId::kHeaderEnd);
    m_band = resources->LoadBitmap(SkinId::kHeaderBand);
    m_start = resources->LoadBitmap(SkinId::kHeaderStart);
    // A pixel font where it is installed; the stand-in keeps its height so the header stays 18 high.
    setFont(SkinFont(QStringLiteral("Sevenet 7"), 14));
    // Together with sizeHint, this keeps the height at kHeight whatever the font asks for.
    setFixedHeight(kHeight);
    setHighlightSections(false);
}

namespace {

// A small filled triangle, point up (ascending) or down (descending), in the text's colour.
void DrawArrow(QPainter& painter, const QRect& area, Qt::SortOrder order)
{
    const QPointF centre = QRectF(area).center();
    const qreal half = 3.5;
    // A rise of -1 (ascending) puts the two base points 1.75 below the centre and the apex 3.5
    // above it, giving a triangle 7 wide that points up.
    const qreal rise = order == Qt::AscendingOrder ? -1.0 : 1.0;
    const QPointF points[3] = {{centre.x() - half, centre.y() - rise * half / 2},
                               {centre.x() + half, centre.y() - rise * half / 2},
                               {centre.x(), centre.y() + rise * half}};
    // save and restore keep the antialiasing and the brush from reaching the text drawn later.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(painter.pen().color());
    painter.drawPolygon(points, 3);
    painter.restore();
}

}  // namespace

QRect CSkinHeaderCtrl::ArrowRect(int column) const
{
    if (!isSortIndicatorShown() || column < 0 || column != sortIndicatorSection() || isSectionHidden(column))
        return {};
    // A section at x 100 that is 80 wide gives right 177 and a rect from x 169, 8 wide, ending
    // three pixels short of the section's last pixel.
    const int right = sectionViewportPosition(column) + sectionSize(column) - 3;
    return {right - kArrowWidth + 1, 0, kArrowWidth - 1, kHeight};
}

QSize CSkinHeaderCtrl::sizeHint() const
{
    return QSize(QHeaderView::sizeHint().width(), kHeight);
}

void CSkinHeaderCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const QRect client = viewport()->rect();
    painter.fillRect(client, QColor(51, 51, 51));
    // The band behind all columns: the left column of the band piece, stretched.
    painter.drawPixmap(QRect(2, 0, client.width(), kHeight), m_band, QRect(0, 0, 1, kHeight));
    painter.setFont(font());
    painter.setPen(QColor(200, 200, 200));
    for (int column = 0; column < count(); ++column) {
        if (isSectionHidden(column))
            continue;
        const QRect section(sectionViewportPosition(column), 0, sectionSize(column), client.height());
        // Only the section shown first gets the start piece; the rest get a 2-pixel black divider
        // straddling their left edge and one band column two pixels in.
        if (visualIndex(column) == 0) {
            painter.drawPixmap(section.left(), 0, m_start);
        } else {
            painter.fillRect(QRect(section.left() - 1, 0, 2, kHeight), Qt::black);
            painter.drawPixmap(section.left() + 2, 0, m_band, 0, 0, 1, kHeight);
        }
        painter.drawPixmap(section.left() + section.width() - 2, 0, m_end);
        QRect textArea = section.adjusted(2, 2, -2, -2);
        const QRect arrow = ArrowRect(column);
        if (!arrow.isEmpty()) {
            // Keeps the title one pixel clear of the arrow.
            textArea.setRight(arrow.left() - 1);
            DrawArrow(painter, arrow, sortIndicatorOrder());
        }
        // Without a model the sections are drawn untitled.
        const QString title = model() ? model()->headerData(column, orientation()).toString() : QString();
        const QString shown = painter.fontMetrics().elidedText(title, Qt::ElideRight, textArea.width());
        painter.drawText(textArea, Qt::AlignCenter | Qt::TextSingleLine, shown);
    }
}
