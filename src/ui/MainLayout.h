#pragma once

// Where the panes of the main window go at a window size: the player pane on the left, the map above the
// recording list in a column on the right, below the title band. Past the window's first size the video
// area and the right column share the extra width (the column takes kColumnShare of it); the map and the
// list share the height.

#include <QRect>
#include <QSize>

#include <algorithm>

struct MainLayout {
    static constexpr QSize kFirstSize{1065, 758};
    static constexpr int kTitleBandHeight = 46;
    static constexpr int kFirstColumnWidth = 280;
    static constexpr int kColumnShareTenths = 3;
    static constexpr int kMargin = 5;

    QRect player, map, list;

    static int ColumnWidth(int windowWidth)
    {
        return kFirstColumnWidth + std::max(0, windowWidth - kFirstSize.width()) * kColumnShareTenths / 10;
    }

    static MainLayout Of(QSize window)
    {
        const int w = window.width(), h = window.height();
        const int column = ColumnWidth(w);
        const int columnX = w - column - kMargin;
        const int mapHeight = h / 3 + 50;
        MainLayout layout;
        layout.player = QRect(kMargin, kTitleBandHeight, columnX - 2 * kMargin, h - 50);
        layout.map = QRect(columnX, kTitleBandHeight, column, mapHeight);
        layout.list = QRect(columnX, kTitleBandHeight + mapHeight, column, 2 * h / 3 - 99);
        return layout;
    }
};
