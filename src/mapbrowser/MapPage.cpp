/*
 * Shows the map page in a web view pinned to its own address and talks to it over one web channel,
 * on which a MapPageBridge stands as "viewer". The newest call of each kind (tiles, track,
 * position) is kept and sent at once when the page is ready, or replayed when its ready() arrives.
 * CreateMapBrowser is the module's exported entry; the MapPage it returns is a child of its view
 * and goes with it.
 */
#include "mapbrowser/MapPage.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// One profile for every map view: in memory only, and naming the program to the tile service.
QWebEngineProfile* MapProfile(const QString& userAgent)
{
    // Built on the first call only, with that call's user agent; later calls get the same profile
    // whatever they pass. Parented to the application, it outlives every view.
    static QWebEngineProfile* profile = [&userAgent] {
        auto* created = new QWebEngineProfile(QCoreApplication::instance());
        created->setHttpUserAgent(userAgent);
        return created;
    }();
    return profile;
}

// Keeps the browser on the map page: every other address goes to the desktop's browser.
class PinnedPage final : public QWebEnginePage {
public:
    PinnedPage(QWebEngineProfile* profile, QUrl pageUrl, QObject* parent)
        : QWebEnginePage(profile, parent), m_pageUrl(std::move(pageUrl))
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        // Sub-frames may go anywhere; the main frame may only reload the page itself, whatever its
        // fragment. Other addresses are refused, and opened outside only when http or https.
        if (!isMainFrame || url.matches(m_pageUrl, QUrl::RemoveFragment))
            return true;
        OpenOutside(url);
        return false;
    }

    // A link that asks for a new window: catch its address in a page that is never shown.
    QWebEnginePage* createWindow(WebWindowType) override { return new LinkCatcher(profile(), this); }

private:
    static void OpenOutside(const QUrl& url)
    {
        if (url.scheme() == "http" || url.scheme() == "https")
            QDesktopServices::openUrl(url);
    }

    class LinkCatcher final : public QWebEnginePage {
    public:
        LinkCatcher(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

    protected:
        // Hands out the first address the new window is sent to, then deletes itself.
        bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
        {
            OpenOutside(url);
            deleteLater();
            return false;
        }
    };

    QUrl m_pageUrl;
};

}  // namespace

MapPage::MapPage(QWebEngineView& view, MapBrowserSetup setup) : QObject(&view), m_view(view), m_setup(std::move(setup))
{
    auto* page = new PinnedPage(MapProfile(m_setup.userAgent), m_setup.pageUrl, &m_view);
    // The page is a local file; these let it fetch remote tiles and other local files.
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    auto* channel = new QWebChannel(page);
    channel->registerObject(QStringLiteral("viewer"), &m_bridge);
    page->setWebChannel(channel);
    m_view.setPage(page);
    m_view.setContextMenuPolicy(Qt::NoContextMenu);
    // Dropped folders are for the main window, not for the browser.
    m_view.setAcceptDrops(false);
    connect(&m_view, &QWebEngineView::loadFinished, this, &MapPage::OnLoadFinished);
    connect(&m_bridge, &MapPageBridge::PageReady, this, &MapPage::OnPageReady);
    connect(&m_bridge, &MapPageBridge::TrackDrawn, this, [this](const QString& state) {
        if (m_setup.trackDrawn)
            m_setup.trackDrawn(state);
    });
}

QWidget* MapPage::View() const
{
    return &m_view;
}

void MapPage::Log(const std::string& text) const
{
    if (m_setup.log)
        m_setup.log(text);
}

void MapPage::Load()
{
    // Counted before the file check, so a missing page is logged once and never tried again.
    if (m_loadsStarted > 0)
        return;
    ++m_loadsStarted;
    if (!QFileInfo::exists(m_setup.pageUrl.toLocalFile())) {
        Log("map page missing: " + m_setup.pageUrl.toLocalFile().toStdString());
        return;
    }
    m_view.load(m_setup.pageUrl);
    // The focus proxy takes drops on its own; it is switched off here and again after each load,
    // for a proxy that appears later.
    if (QWidget* proxy = m_view.focusProxy())
        proxy->setAcceptDrops(false);
}

void MapPage::OnLoadFinished(bool ok)
{
    if (QWidget* proxy = m_view.focusProxy())
        proxy->setAcceptDrops(false);
    // Failure reports at once; success leaves m_loaded to the page's ready() through the bridge.
    if (!ok) {
        m_loaded = false;
        Log("map page did not load");
        if (m_setup.loaded)
            m_setup.loaded(false);
        return;
    }
    // The answers arrive later; the guard drops them if this object was deleted meanwhile.
    const QPointer<MapPage> self(this);
    m_view.page()->runJavaScript(QStringLiteral("typeof L"), [self](const QVariant& type) {
        if (self && type.toString() != "object")
            self->Log("Leaflet missing: the map stays blank");
    });
    m_view.page()->runJavaScript(QStringLiteral("typeof QWebChannel"), [self](const QVariant& type) {
        if (self && type.toString() != "function")
            self->Log("web channel missing: the map stays blank");
    });
}

void MapPage::OnPageReady()
{
    m_loaded = true;
    // Runs on every ready(), so a reloaded page gets the same state; the position comes after the
    // track, which hides the marker.
    for (const Call* call : {&m_tilesCall, &m_trackCall, &m_positionCall})
        if (!call->function.isEmpty())
            emit m_bridge.call(call->function, call->arguments);
    if (m_setup.loaded)
        m_setup.loaded(true);
}

void MapPage::Remember(Call& slot, const QString& function, QVariantList arguments)
{
    // Overwrites the slot, so only the newest call of a kind is kept; SetTiles and SetOffline
    // share a slot and the later one wins.
    slot = Call{function, std::move(arguments)};
    if (m_loaded)
        emit m_bridge.call(slot.function, slot.arguments);
}

void MapPage::SetTiles(const QString& urlTemplate, const QString& attribution)
{
    Remember(m_tilesCall, "setTiles", {urlTemplate, attribution});
}

void MapPage::SetOffline(const QString& note)
{
    Remember(m_tilesCall, "setOffline", {note});
}

void MapPage::SetTrack(const QVariantList& points)
{
    Remember(m_trackCall, "setTrack", {QVariant(points)});
    // A new track hides the marker on the page; the next position shows it again.
    m_positionCall = Call{};
}

void MapPage::SetTripTrack(const QVariantList& stretches)
{
    Remember(m_trackCall, "setTripTrack", {QVariant(stretches)});
    m_positionCall = Call{};
}

void MapPage::SetPosition(double latitude, double longitude)
{
    Remember(m_positionCall, "positionChange", {latitude, longitude});
}

void MapPage::ClearPosition()
{
    Remember(m_positionCall, "clearPosition", {});
}

void MapPage::Evaluate(const QString& script, const std::function<void(const QVariant&)>& done)
{
    if (!m_loaded) {
        // Before readiness, done runs at once, inside this call, with an invalid value.
        done(QVariant());
        return;
    }
    m_view.page()->runJavaScript(script, done);
}

extern "C" Q_DECL_EXPORT MapBrowser* CreateMapBrowser(QWidget* parent, const MapBrowserSetup& setup)
{
    auto* view = new QWebEngineView(parent);
    return new MapPage(*view, setup);
}
