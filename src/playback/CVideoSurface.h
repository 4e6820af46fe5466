#pragma once

#include <QSize>
#include <QWidget>

#include <cstdint>

// The window the media engine draws into. It has a native window of its own and Qt never paints it: with
// no paint engine and painting "on screen", Qt leaves its pixels to the engine and raises no GL context next
// to other GL users of the same window.
//
// The engine is handed a window of ours inside that native window (EngineWindow), which Qt does not know:
// the engine scales every picture to that window's size, so while the surface is hidden (the other channel
// alone, or the idle picture) the window shrinks to a token size and a hidden channel, kept in step, costs
// next to nothing to draw. Shown again, it covers the surface.
class CVideoSurface final : public QWidget {
public:
    static constexpr QSize kHiddenSize{16, 9};

    explicit CVideoSurface(QWidget* parent);
    QPaintEngine* paintEngine() const override { return nullptr; }

    // The X11 window for the engine, made on the first call; call on the user-interface thread.
    std::uint32_t EngineWindow();

protected:
    void paintEvent(QPaintEvent*) override {}
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void FitEngineWindow(bool shown);

    std::uint32_t m_engineWindow = 0;
};
