/*
 * Shows a QTreeWidget as a flat dark table under a CSkinHeaderCtrl, with its cells painted by
 * RowDelegate in colours from ColoursOf. A skinned vertical scroll bar, made in Init as a sibling
 * widget, follows the hidden built-in bar's value and range signals. ColoursOfRow picks
 * alternating greys, orange for a selection, and blue for the row whose first column starts with
 * m_currentNumber. ColoursOf gives a child line its parent row's colours and turns flagged text
 * red. While m_clicked is set, drawRow queues a deselect for each selected row it draws.
 */
#include "widgets/CSkinListCtrl.h"

#include "widgets/CSkinHeaderCtrl.h"
#include "widgets/CSkinVerticleScrollbar.h"

#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <cstdlib>

namespace {

const QColor kGround(51, 51, 51);

// The leading whole number of a text, 0 when it starts with none (as the numbers have always been read).
int LeadingNumber(const QString& text)
{
    // strtol skips leading spaces and reads an optional sign and digits, so "12 a" gives 12 and a
    // text without a leading number gives 0.
    return int(std::strtol(text.toUtf8().constData(), nullptr, 10));
}

// Paints each cell in its row's colours; the view's own highlight and focus frame never show.
class RowDelegate : public QStyledItemDelegate {
public:
    // The list is the delegate's parent and so owns it.
    explicit RowDelegate(CSkinListCtrl* list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const CSkinListCtrl::RowColours colours = m_list->ColoursOf(index, selected);
        painter->fillRect(option.rect, colours.background);
        QStyleOptionViewItem plain = option;
        // Fills in text, font and alignment from the model; the drawing below uses only these and
        // the colours from ColoursOf.
        initStyleOption(&plain, index);
        plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
        plain.backgroundBrush = Qt::NoBrush;
        plain.palette.setColor(QPalette::Text, colours.text);
        QRect textArea = option.rect.adjusted(CSkinListCtrl::kCellMargin, 0, -CSkinListCtrl::kCellMargin, 0);
        painter->save();
        // Draws the dot only when the role holds a value convertible to QColor. It is 8 pixels
        // wide, centred vertically at the text's left, and the text then starts 8 + 3 pixels
        // further in.
        if (const QVariant dot = index.data(CSkinListCtrl::kDotColourRole); dot.canConvert<QColor>()) {
            const int size = CSkinListCtrl::kDotSize;
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(dot.value<QColor>());
            painter->drawEllipse(QRect(textArea.left(), textArea.center().y() - size / 2, size, size));
            textArea.setLeft(textArea.left() + size + CSkinListCtrl::kCellMargin);
        }
        painter->setPen(colours.text);
        painter->setFont(plain.font);
        const QString shown = plain.fontMetrics.elidedText(plain.text, Qt::ElideRight, textArea.width());
        painter->drawText(textArea, int(plain.displayAlignment) | Qt::TextSingleLine, shown);
        // Restores the pen, brush, font and antialiasing for the next cell.
        painter->restore();
    }

private:
    CSkinListCtrl* m_list;
};

}  // namespace

CSkinListCtrl::CSkinListCtrl(QWidget* parent) : QTreeWidget(parent), m_header(new CSkinHeaderCtrl(this))
{
    setHeader(m_header);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(false);  // the rows show their own colours, never a focus frame
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Scrolls one row at a time, so the built-in bar's value counts rows.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setFrameShape(QFrame::NoFrame);
    setIndentation(0);  // the only children are the reason lines under unreadable rows
    setItemDelegate(new RowDelegate(this));
}

void CSkinListCtrl::Init()
{
    // The built-in bars are only hidden: their value and range still follow the view, and the
    // connections below rely on that.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, kGround);
    palette.setColor(QPalette::Window, kGround);
    setPalette(palette);

    // A sibling sits in the parent's coordinates, which match geometry() in PositionScrollBar;
    // without a parent, the list itself holds the bar.
    m_scrollBar = new CSkinVerticleScrollbar(parentWidget() ? parentWidget() : this);
    m_scrollBar->setObjectName(QStringLiteral("scrollbar%1").arg(kScrollBarId));
    m_scrollBar->Init(this);
    m_scrollBar->show();
    // Whatever moves the table's position (wheel, keys, rows coming and going) moves the thumb.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, m_scrollBar, &CSkinVerticleScrollbar::UpdateThumbPosition);
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, m_scrollBar, &CSkinVerticleScrollbar::UpdateThumbPosition);
    PositionScrollBar();
    // From here, the one-shot selection display stays on until the owner clears m_clicked.
    m_clicked = true;
}

void CSkinListCtrl::PositionScrollBar()
{
    if (!m_scrollBar)
        return;
    const QRect list = geometry();
    // A geometry of (10, 20, 300 x 200) puts the bar at x 288, 20 wide and 202 high, over the
    // list's right edge with 2 pixels spare.
    m_scrollBar->setGeometry(list.x() + list.width() - 22, list.y(), 20, list.height() + 2);
    m_scrollBar->UpdateThumbPosition();
}

CSkinListCtrl::RowColours CSkinListCtrl::ColoursOfRow(int row, bool selected) const
{
    // Odd rows are dark grey and even rows lighter.
    RowColours colours{row % 2 ? QColor(60, 60, 60) : QColor(80, 80, 80), QColor(200, 200, 200)};
    if (selected)
        colours = {QColor(255, 165, 0), QColor(20, 20, 20)};
    // The row being played wins over the selection.
    if (LeadingNumber(model()->index(row, 0).data().toString()) == m_currentNumber)
        colours = {QColor(49, 106, 197), QColor(200, 200, 200)};
    return colours;
}

CSkinListCtrl::RowColours CSkinListCtrl::ColoursOf(const QModelIndex& index, bool selected) const
{
    // A child line is coloured as its parent row but never as selected itself, so it never turns
    // orange on its own. Its red text comes from its own column 0 and is dropped while it is
    // selected.
    const QModelIndex row = index.parent().isValid() ? index.parent() : index;
    RowColours colours = ColoursOfRow(row.row(), selected && !index.parent().isValid());
    if (!selected && model()->index(index.row(), 0, index.parent()).data(kUnreadableRole).toBool())
        colours.text = QColor(240, 128, 112);
    return colours;
}

void CSkinListCtrl::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Read before the base class draws the row.
    const bool selected = selectionModel() && selectionModel()->isSelected(index);
    QTreeWidget::drawRow(painter, option, index);
    if (!selected || !m_clicked)
        return;
    // After a click the selection has been shown once; it goes once the row has been drawn.
    const QPersistentModelIndex row(index);
    auto* self = const_cast<CSkinListCtrl*>(this);
    // Queued so the selection changes after this paint rather than inside the const draw; the
    // change then repaints the row in its plain colours.
    QMetaObject::invokeMethod(
        self,
        [self, row] {
            if (row.isValid() && self->selectionModel())
                self->selectionModel()->select(row, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        },
        Qt::QueuedConnection);
}
