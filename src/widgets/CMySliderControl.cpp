/*
 * Draws a horizontal slider from four skin pictures and moves it only by left-button mouse input,
 * reporting changes through HScroll. SetBitmaps loads the pictures. paintEvent lays out the ticks,
 * channel, marks, fill and thumb from ChannelRect and ThumbRect. SetPositionFromPoint maps a mouse
 * x to a value between minimum() and maximum(). m_dragging and m_moved carry a press through its
 * moves to the release: each change sends SB_THUMBTRACK, and the release sends one
 * SB_THUMBPOSITION only if the value changed while the button was down. Key and wheel events are
 * ignored, so they pass on to the parent.
 */
#include "widgets/CMySliderControl.h"

#include "widgets/ResourceManager.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The channel runs 8 pixels in from both ends, 4 high with its centre 14 pixels down; the thumb is
// 12 x 20 and centred on it.
constexpr int kChannelInset = 8;
constexpr int kChannelTop = 12;
constexpr int kChannelHeight = 4;
constexpr QSize kThumbSize(12, 20);
// The thumb spans rows 4 to 23, so its centre (4 + 20/2 = 14) sits on the channel's centre (12 +
// 4/2 = 14).
constexpr int kThumbTop = 4;

}  // namespace

CMySliderControl::CMySliderControl(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    setFocusPolicy(Qt::ClickFocus);
    // 4 + 20 + 4 = 28 pixels, which leaves room for the tick lines in rows 24 to 27 below the
    // thumb.
    setMinimumHeight(kThumbTop + kThumbSize.height() + 4);
    // Passes the default ids back in so the four pictures are loaded once at construction.
    SetBitmaps(m_channelBitmapId, m_thumbBitmapId, m_pressedThumbBitmapId, m_fillBitmapId);
}

void CMySliderControl::SetBitmaps(int channelId, int thumbId, int pressedThumbId, int fillId)
{
    m_channelBitmapId = channelId;
    m_thumbBitmapId = thumbId;
    m_pressedThumbBitmapId = pressedThumbId;
    m_fillBitmapId = fillId;
    const ResourceManager* resources = ResourceManager::GetInstance();
    m_channel = resources->LoadBitmap(channelId);
    m_thumb = resources->LoadBitmap(thumbId);
    m_pressedThumb = resources->LoadBitmap(pressedThumbId);
    m_fill = resources->LoadBitmap(fillId);
    update();
}

void CMySliderControl::SetDrawFill(bool drawFill)
{
    m_drawFill = drawFill;
    update();
}

QRect CMySliderControl::ChannelRect() const
{
    // A width of 200 gives x 8 and a width of 184; below 16 pixels the width stays 0.
    return QRect(kChannelInset, kChannelTop, qMax(0, width() - 2 * kChannelInset), kChannelHeight);
}

QRect CMySliderControl::ThumbRect() const
{
    const QRect channel = ChannelRect();
    // Equal minimum and maximum would divide by zero, so the thumb then sits at the left end.
    // Range 0..100, value 25 and channel width 184 give fraction 0.25, centre 8 + 46 = 54 and
    // thumb left 48.
    const double fraction = maximum() == minimum() ? 0.0 : double(value() - minimum()) / (maximum() - minimum());
    const int centre = channel.left() + int(std::trunc(fraction * channel.width()));
    return QRect(QPoint(centre - kThumbSize.width() / 2, kThumbTop), kThumbSize);
}

void CMySliderControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_drawFill)
        painter.fillRect(rect(), Qt::black);
    if (tickPosition() != NoTicks && tickInterval() > 0 && maximum() > minimum()) {
        painter.setPen(QColor(120, 120, 120));
        const QRect channel = ChannelRect();
        for (int tick = minimum(); tick <= maximum(); tick += tickInterval()) {
            // Uses integer division: range 0..100, interval 25 and channel width 184 give x 8, 54,
            // 100, 146 and 192.
            const int x = channel.left() + (tick - minimum()) * channel.width() / (maximum() - minimum());
            painter.drawLine(x, kThumbTop + kThumbSize.height(), x, kThumbTop + kThumbSize.height() + 3);
        }
    }
    // Stretched two pixels beyond the channel at top and bottom, covering rows 10 to 17.
    painter.drawPixmap(ChannelRect().adjusted(0, -2, 0, 2), m_channel);
    // Below the channel, where the thumb does not cover them.
    for (const Mark& mark : m_marks) {
        const QRect channel = ChannelRect();
        // Shares outside 0..1 are pinned to the ends. Share 0.5 on width 184 puts a 3-pixel bar at
        // x 99..101, running from row 18 (channel bottom 15 plus 3) down to the widget's foot.
        const int x = channel.left() + int(std::lround(std::clamp(mark.share, 0.0, 1.0) * channel.width()));
        painter.fillRect(QRect(x - 1, channel.bottom() + 3, 3, height() - channel.bottom() - 3), mark.colour);
    }
    const QRect thumb = ThumbRect();
    if (m_drawFill)
        painter.drawPixmap(QRect(8, 10, thumb.left() + 3, 6), m_fill);
    // Drawn last, over the channel and the fill.
    painter.drawPixmap(thumb, m_dragging ? m_pressedThumb : m_thumb);
}

void CMySliderControl::SetMarks(std::vector<Mark> marks)
{
    m_marks = std::move(marks);
    update();
}

bool CMySliderControl::SetPositionFromPoint(const QPoint& point)
{
    const QRect channel = ChannelRect();
    if (channel.width() <= 0)
        return false;
    const double x = double(point.x() - channel.left()) / channel.width();
    // Adding 0.5 before truncating rounds to the nearest value: x 54 on width 184 over 0..100
    // gives 25.5, so 25. Points outside the channel give values that qBound then pins to the ends.
    const int wanted = int(std::trunc(minimum() + x * (maximum() - minimum()) + 0.5));
    const int position = qBound(minimum(), wanted, maximum());
    // Returns false when nothing changed, so the callers send no notification.
    if (position == value())
        return false;
    setValue(position);
    return true;
}

void CMySliderControl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // m_moved starts clear on each press, so a press that neither moves the value nor is followed
    // by a change sends no SB_THUMBPOSITION.
    m_dragging = true;
    m_moved = false;
    setFocus(Qt::MouseFocusReason);
    if (SetPositionFromPoint(event->position().toPoint())) {
        m_moved = true;
        emit HScroll(SB_THUMBTRACK, value(), this);
    }
    update();  // the pressed thumb
}

void CMySliderControl::mouseMoveEvent(QMouseEvent* event)
{
    // Without a held left press, moves go to QSlider.
    if (!m_dragging) {
        QSlider::mouseMoveEvent(event);
        return;
    }
    if (SetPositionFromPoint(event->position().toPoint())) {
        m_moved = true;
        emit HScroll(SB_THUMBTRACK, value(), this);
    }
}

void CMySliderControl::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging || event->button() != Qt::LeftButton) {
        QSlider::mouseReleaseEvent(event);
        return;
    }
    // Cleared before the repaint, so the normal thumb is drawn.
    m_dragging = false;
    if (SetPositionFromPoint(event->position().toPoint())) {
        m_moved = true;
        emit HScroll(SB_THUMBTRACK, value(), this);
    }
    if (m_moved) {
        m_moved = false;
        emit HScroll(SB_THUMBPOSITION, value(), this);
    }
    update();
}

void CMySliderControl::keyPressEvent(QKeyEvent* event)
{
    event->ignore();  // left to the window's own keys (seek, volume)
}

void CMySliderControl::wheelEvent(QWheelEvent* event)
{
    // A wheel step would move the thumb without telling the owner, leaving it out of step with playback.
    event->ignore();
}
