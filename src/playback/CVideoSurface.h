#pragma once

#include <QSize>
#include <QWidget>

#include <cstdint>

// The window the media engine draws into. It has a native window of its own and Qt never paints it: with
// no paint engine and painting "on screen", Qt leaves its pixels to the engine and raises no GL context next
// to other GL users of the same window.
//
// The engine is handed a window of ours inside that native window (EngineWindow), which Qt does not know.
// The engine scales every picture to that window's size, and keeps doing so while the surface is hidden (the
// other channel alone, or the idle picture), where nobody sees it. Hidden, the window therefore takes the
// picture's own size when it is known: the engine then only converts the colours of each picture, which
// costs next to nothing beside decoding it (a token size would cost more than the pane's: the scaler's work
// grows with the shrink). Shown again, it covers the surface.
//
// There are two such windows, one above the other: the recording playing draws into the upper one while
// the next recording of a trip opens in the lower one, unseen, and waits at its first picture; raising the
// lower window then shows that picture at once, with no black frame between the two recordings.
class CVideoSurface final : public QWidget {
public:
    explicit CVideoSurface(QWidget* parent);
    QPaintEngine* paintEngine() const override { return nullptr; }

    // The X11 window for the engine (slot 0 or 1), both made on the first call; call on the user-interface
    // thread.
    std::uint32_t EngineWindow(int slot = 0);
    // Puts the window of slot above the other one. Any thread: it is one request on the X connection.
    void RaiseEngineWindow(int slot);
    // The size of the pictures the engine draws here; an empty size when not known (the window then keeps
    // the surface's size while hidden).
    void SetPictureSize(QSize size);
    // The engine window's size now, for checks.
    QSize EngineWindowSize() const { return m_engineWindowSize; }

protected:
    void paintEvent(QPaintEvent*) override {}
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void FitEngineWindow(bool shown);

    std::uint32_t m_engineWindows[2] = {0, 0};
    QSize m_pictureSize;
    QSize m_engineWindowSize;
};
