#pragma once

// The header of the skinned table: a band of the skin's pieces with a small light font; the sorted column
// (the sort indicator) shows an arrow at its right end, up for ascending, down for descending.

#include <QHeaderView>
#include <QPixmap>

class CSkinHeaderCtrl : public QHeaderView {
    Q_OBJECT
public:
    static constexpr int kHeight = 18;  // the pieces' height
    static constexpr int kArrowWidth = 9;  // the sort arrow and the room beside it

    explicit CSkinHeaderCtrl(QWidget* parent = nullptr);

    QSize sizeHint() const override;

    // The sort arrow's place in a section of the header (empty when the column is not sorted).
    QRect ArrowRect(int column) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_end, m_band, m_start;  // bitmaps 123, 124, 125
};
