#include "playback/CVideoSurface.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

namespace {

xcb_connection_t* X11Connection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The engine draws the picture into a window of its own, only as large as the picture; the rest is ours.
// Without a background the X server leaves there whatever was drawn before (an older, larger picture after
// the surface shrank): give the window a black background and clear it.
void ClearToBlack(xcb_connection_t* connection, xcb_window_t window)
{
    const uint32_t black = 0;
    xcb_change_window_attributes(connection, window, XCB_CW_BACK_PIXEL, &black);
    xcb_clear_area(connection, 0, window, 0, 0, 0, 0);
}

}  // namespace

CVideoSurface::CVideoSurface(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NativeWindow);
    // Keep the parent chain non-native: only the surface needs a window of its own.
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    setAttribute(Qt::WA_PaintOnScreen);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

std::uint32_t CVideoSurface::EngineWindow(int slot)
{
    const auto surfaceWindow = static_cast<xcb_window_t>(winId());
    xcb_connection_t* connection = X11Connection();
    if (!connection)
        return surfaceWindow;  // no X11 (a test's offscreen platform): the engine gets the surface itself
    if (!m_engineWindows[0]) {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        // Slot 1 first, so that slot 0 is made above it.
        for (int made : {1, 0}) {
            m_engineWindows[made] = xcb_generate_id(connection);
            // Black where no picture is; the pixels of the lower window kept while it is covered, where the
            // X server can (a compositing desktop always does), so that it shows its picture the moment it is
            // raised. Input goes through to the surface: the window selects no events of its own.
            const uint32_t values[] = {0, XCB_BACKING_STORE_ALWAYS};
            xcb_create_window(connection, XCB_COPY_FROM_PARENT, m_engineWindows[made], surfaceWindow, 0, 0, 1, 1,
                              0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                              XCB_CW_BACK_PIXEL | XCB_CW_BACKING_STORE, values);
            xcb_map_window(connection, m_engineWindows[made]);
        }
        FitEngineWindow(isVisible());
    }
    return m_engineWindows[slot & 1];
}

void CVideoSurface::RaiseEngineWindow(int slot)
{
    xcb_connection_t* connection = X11Connection();
    const std::uint32_t window = m_engineWindows[slot & 1];
    if (!connection || !window)
        return;
    // Where the X server kept no pixels of the covered window, it would paint the part raised black until
    // the engine draws again; without a background it leaves the old picture there instead.
    const uint32_t none = XCB_BACK_PIXMAP_NONE;
    xcb_change_window_attributes(connection, window, XCB_CW_BACK_PIXMAP, &none);
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_flush(connection);
}

void CVideoSurface::FitEngineWindow(bool shown)
{
    xcb_connection_t* connection = X11Connection();
    if (!connection || !testAttribute(Qt::WA_WState_Created))
        return;
    const auto surfaceWindow = static_cast<xcb_window_t>(winId());
    ClearToBlack(connection, surfaceWindow);
    for (const std::uint32_t window : m_engineWindows) {
        if (!window)
            continue;
        const QSize size = (shown || m_pictureSize.isEmpty() ? this->size() : m_pictureSize).expandedTo(QSize(1, 1));
        m_engineWindowSize = size;
        const uint32_t geometry[] = {0, 0, uint32_t(size.width()), uint32_t(size.height())};
        xcb_configure_window(connection, window,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT,
                             geometry);
        ClearToBlack(connection, window);
    }
    xcb_flush(connection);
}

void CVideoSurface::SetPictureSize(QSize size)
{
    // Larger than any camera's: a damaged header is not worth a huge window.
    if (size.width() > 4096 || size.height() > 4096)
        size = QSize();
    if (size == m_pictureSize)
        return;
    m_pictureSize = size;
    FitEngineWindow(isVisible());
}

void CVideoSurface::resizeEvent(QResizeEvent*)
{
    FitEngineWindow(isVisible());
}

void CVideoSurface::showEvent(QShowEvent*)
{
    FitEngineWindow(true);
}

void CVideoSurface::hideEvent(QHideEvent*)
{
    FitEngineWindow(false);
}
