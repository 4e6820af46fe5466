#include "ui/map/GPSMapControl.h"

#include "infra/DiagnosticLog.h"
#include "infra/MenuTable.h"
#include "ui/MainLayout.h"
#include "ui/TrackExportAction.h"
#include "infra/StringTable.h"
#include "recording/AVIFileLoader.h"
#include "ui/map/ConnectivityCheck.h"
#include "ui/map/MapBrowserModule.h"
#include "ui/list/TripTracks.h"
#include "widgets/CButtonStyle.h"
#include "widgets/ResourceManager.h"
#include "widgets/SkinIds.h"
#include "widgets/SkinFont.h"
#include "widgets/LoadText.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace {

constexpr const char* kClassName = "GPSMapControl";
constexpr const char* kPageName = "map.htm";
const QColor kBackground(51, 51, 51);
const QColor kText(200, 200, 200);
constexpr int kLabelHeight = 13;
// Also the right margin the coordinate row keeps from the pane's edge in Relayout.
constexpr int kLabelGap = 4;  // between a widened box and the one it pushes along

// The public tile service; TESSARO_MAP_TILES replaces it.
constexpr const char* kDefaultTiles = "https://tile.openstreetmap.org/{z}/{x}/{y}.png";
constexpr const char* kTilesAttribution = "\u00a9 OpenStreetMap contributors";

// Every message from this class goes out under the class name at the normal level; function names
// the caller.
void Log(const char* function, const std::string& text)
{
    WriteLog(text, kClassName, function, kLogType, kLogLevelNormal);
}

QString TilesTemplate()
{
    // Read on each call, so a value set later is used the next time the page goes online; an empty
    // variable counts as unset.
    const QString configured = qEnvironmentVariable("TESSARO_MAP_TILES");
    return configured.isEmpty() ? QString::fromLatin1(kDefaultTiles) : configured;
}

// "%f" with '.' whatever the process's locale says.
QString FixedSix(double value)
{
    // Big enough for any finite double in fixed form with six decimals, so the conversion does not
    // run out of room; 37.5 becomes "37.500000".
    std::array<char, 400> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value,
                                      std::chars_format::fixed, 6);
    // The length comes from the end pointer to_chars returns, not from a terminator.
    return QString::fromLatin1(digits.data(), static_cast<int>(result.ptr - digits.data()));
}

const QString kNoValue = QStringLiteral("-");

bool HasPosition(const GpsSample& sample)
{
    // The valid flag alone is not enough: NaN or infinite coordinates also count as no position,
    // so they never reach the page.
    return sample.valid && std::isfinite(sample.latitude) && std::isfinite(sample.longitude);
}

// The track as the page takes it: a [latitude, longitude] pair per sample, a gap where there was no fix.
QVariantList TrackPoints(const std::vector<GpsSample>& samples)
{
    QVariantList points;
    points.reserve(static_cast<qsizetype>(samples.size()));
    for (const GpsSample& sample : samples)
        points.append(HasPosition(sample) ? QVariant(QVariantList{sample.latitude, sample.longitude}) : QVariant());
    return points;
}

// A trip's track as the page takes it: a [current, points] pair per stretch.
QVariantList TripStretches(const std::vector<TrackStretch>& stretches)
{
    QVariantList list;
    list.reserve(static_cast<qsizetype>(stretches.size()));
    for (const TrackStretch& stretch : stretches) {
        QVariantList points;
        points.reserve(static_cast<qsizetype>(stretch.points.size()));
        for (const std::optional<TrackPoint>& point : stretch.points)
            points.append(point ? QVariant(QVariantList{point->latitude, point->longitude}) : QVariant());
        // The current flag marks the stretch the page stresses; points missing in a stretch become
        // nulls, as in TrackPoints.
        list.append(QVariant(QVariantList{stretch.current, QVariant(points)}));
    }
    return list;
}

QLabel* MakeText(QWidget* parent, const QString& text, bool opaque)
{
    // Owned by parent through Qt parenting. An opaque label fills itself with kBackground; a
    // transparent one, such as the title, shows the header bitmap the pane paints beneath it.
    auto* label = new QLabel(text, parent);
    label->setFont(SkinFont(QStringLiteral("MS Shell Dlg"), kLabelHeight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, kText);
    palette.setColor(QPalette::Window, kBackground);
    label->setPalette(palette);
    label->setAutoFillBackground(opaque);
    return label;
}

QLabel* MakeStatusPicture(QWidget* parent, int pngId, int tipId)
{
    // Starts hidden; ShowMapOrReason decides which picture shows. The pixmap is loaded at the
    // parent's pixel ratio.
    auto* picture = new QLabel(parent);
    picture->setAutoFillBackground(true);
    QPalette palette = picture->palette();
    palette.setColor(QPalette::Window, kBackground);
    picture->setPalette(palette);
    picture->setAlignment(Qt::AlignCenter);
    picture->setPixmap(ResourceManager::GetInstance()->LoadPng(pngId, parent->devicePixelRatioF()));
    picture->setToolTip(LoadText(tipId));
    picture->hide();
    return picture;
}

}  // namespace

// Tries each default folder in order and returns the first that has the page; when none has it,
// the URL still points at the first folder's copy, and an empty folder list gives the current
// folder.
QUrl GPSMapControl::FindPageUrl()
{
    const QStringList folders = ResourceManager::DefaultFolders();
    for (const QString& folder : folders) {
        const QString path = QDir(folder).absoluteFilePath(kPageName);
        if (QFileInfo::exists(path))
            return QUrl::fromLocalFile(path);
    }
    return QUrl::fromLocalFile(QDir(folders.value(0)).absoluteFilePath(kPageName));
}

QRect GPSMapControl::DockedGeometry(QSize mainWindow)
{
    return MainLayout::Of(mainWindow).map;
}

QRect GPSMapControl::FloatingGeometry(const QRect& mainWindow, const QRect& docked, const QRect& screen)
{
    // Worked case: screen right 1919, main window right 1300 gives roomRight 1919 - 1300 - 4 =
    // 615, at least 300, so it opens on the right at x 1305, width min(480, 615) = 480, level with
    // the docked map's top.
    const int roomRight = screen.right() - mainWindow.right() - kFloatingGap;
    const int roomLeft = mainWindow.left() - screen.left() - kFloatingGap;
    QRect placed;
    if (roomRight >= kFloatingSize.width() || roomLeft >= kFloatingSize.width()) {
        const bool right = roomRight >= kFloatingSize.width();
        // The left side is used only when the right lacks room for the smallest width; the opening
        // size is cut to the room available but never below 300 wide.
        const int width = std::min(kFloatingFirstSize.width(), right ? roomRight : roomLeft);
        const int height = std::min(kFloatingFirstSize.height(), screen.height());
        const int x = right ? mainWindow.right() + 1 + kFloatingGap : mainWindow.left() - kFloatingGap - width;
        placed = QRect(x, docked.top(), width, height);
    } else {
        // No side has room: it covers the docked map's place, grown to at least the smallest size.
        placed = QRect(docked.topLeft(), docked.size().expandedTo(kFloatingSize));
    }
    // Kept on the screen: moved up or left where it would run off, never shrunk below its smallest size.
    placed.moveBottom(std::min(placed.bottom(), screen.bottom()));
    placed.moveRight(std::min(placed.right(), screen.right()));
    placed.moveTop(std::max(placed.top(), screen.top()));
    placed.moveLeft(std::max(placed.left(), screen.left()));
    return placed;
}

GPSMapControl::GPSMapControl(QWidget* parent, PlaybackSession& session, BrowserStart start)
    : QWidget(parent), m_session(session), m_parent(parent), m_isLive(true), m_pageUrl(FindPageUrl())
{
    Log("OnInitDialog", "GPSMapControl Create");
    setWindowTitle(LoadText(StringId::kMapWindowTitle));
    // Each accelerator's text becomes a key sequence once; eventFilter compares presses against
    // these.
    for (const Accelerator& accelerator : LoadAcceleratorTable())
        m_accelerators.emplace_back(QKeySequence(QString::fromStdString(accelerator.keys)), accelerator.command);

    BuildChildren();
    // The pane filters its own events too, so keys pressed on it reach the main window as
    // commands.
    installEventFilter(this);
    if (start == BrowserStart::Now)
        StartBrowser();

    // Until the first answer arrives connected stays false, so with no recording the no-network
    // picture shows.
    m_check = new ConnectivityCheck(this);
    connect(m_check, &ConnectivityCheck::Finished, this, [this](bool connected) {
        m_state.connected = connected;
        ShowMapOrReason();
    });

    // The button stays disabled until the page shows something; ShowMapOrReason enables it.
    SetPopupButtonEnabled(false);
    ShowMapOrReason();
    CheckNetwork();
    m_popupButton->setText(LoadText(StringId::kZoomInTip));
    CreatePlaceholder();
    // Relayout and StartBrowser touch child geometry only once this is set, when every child
    // exists.
    m_ready = true;
    Relayout();
    m_listening = {session, *this};
}

GPSMapControl::GPSMapControl(QWidget* parent, PlaybackSession& session, Inert)
    : QWidget(parent), m_session(session), m_parent(nullptr), m_isLive(false)
{
    BuildChildren();
    SetPopupButtonEnabled(false);
    m_popupButton->setText(LoadText(StringId::kZoomInTip));
    // The coordinate row gives way to the note of where the map went.
    for (QLabel* text : {m_latitudeLabel, m_latitudeValue, m_longitudeLabel, m_longitudeValue})
        text->hide();
    m_awayNote = MakeText(this, LoadText(StringId::kMapInItsOwnWindow), false);
    m_awayNote->setAlignment(Qt::AlignCenter);
    m_awayNote->setWordWrap(true);
    m_ready = true;
    Relayout();
}

GPSMapControl::~GPSMapControl()
{
    // Nothing may reach the pane while its children go.
    m_listening.Reset();
    delete m_placeholder;
}

void GPSMapControl::BuildChildren()
{
    m_headerBitmap = ResourceManager::GetInstance()->LoadBitmap(SkinId::kPaneHeader, devicePixelRatioF());
    m_title = MakeText(this, LoadText(StringId::kMapTitle), false);
    m_popupButton = new CButtonStyle(this);
    m_popupButton->setFocusPolicy(Qt::NoFocus);
    m_popupButton->setToolTip(LoadText(StringId::kPopupMapTip));
    connect(m_popupButton, &CButtonStyle::clicked, this, &GPSMapControl::OnBnClickedPopup);
    m_latitudeLabel = MakeText(this, LoadText(StringId::kMapLatitudeLabel), true);
    m_latitudeValue = MakeText(this, kNoValue, true);
    m_longitudeLabel = MakeText(this, LoadText(StringId::kMapLongitudeLabel), true);
    m_longitudeValue = MakeText(this, kNoValue, true);
    // The pictures carry words: each language has its own.
    const bool korean = CurrentLanguage() == Language::Korean;
    m_noGpsPicture = MakeStatusPicture(this, korean ? SkinId::kNoGpsKorean : SkinId::kNoGps, StringId::kNoGpsData);
    m_noNetworkPicture = MakeStatusPicture(this, korean ? SkinId::kNoNetworkKorean : SkinId::kNoNetwork,
                                           StringId::kInternetNotConnected);
    // Lets the docked layout make the pane any size; SetFloating raises the minimum while
    // floating.
    setMinimumSize(0, 0);
}

void GPSMapControl::CreatePlaceholder()
{
    if (!m_parent)
        return;
    m_placeholder = new GPSMapControl(m_parent, m_session, Inert{});
    m_placeholder->setGeometry(DockedGeometry(m_parent->size()).translated(0, -1));
    m_placeholder->hide();
    // The stand-in's button brings the map back.
    connect(m_placeholder->m_popupButton, &CButtonStyle::clicked, this, [this] {
        if (m_isFloating)
            OnBnClickedPopup();
    });
}

void GPSMapControl::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    // The only entry offered; the export works on the session's recording.
    AddExportTrackAction(menu, this, m_session);
    menu.exec(event->globalPos());
}

void GPSMapControl::SetPopupButtonEnabled(bool on)
{
    // The backdrop is set on each call; when disabled, the pressed icon also serves as the third
    // state.
    m_popupButton->SetBackdrop(SkinId::kPaneHeader, m_headerBitmap);
    if (on)
        m_popupButton->SetIcons(SkinId::kPopOutNormal, SkinId::kPopOutPressed, SkinId::kPopOutNormal);
    else
        m_popupButton->SetIcons(SkinId::kPopOutDisabled, SkinId::kPopOutPressed, SkinId::kPopOutPressed);
    m_popupButton->setEnabled(on);
}

void GPSMapControl::StartBrowser()
{
    if (m_browser || !m_isLive)
        return;
    MapBrowserSetup setup;
    setup.pageUrl = m_pageUrl;
    setup.userAgent = ConnectivityCheck::UserAgent();
    setup.log = [](const std::string& text) { WriteLog(text, kClassName, "MapPage", kLogType, kLogLevelNormal); };
    const QPointer<GPSMapControl> self(this);
    // The QPointer drops the callback if the pane is gone by the time the page loads; after
    // loading, the focus proxy's keys pass through eventFilter too.
    setup.loaded = [self](bool) {
        if (self && self->m_browser)
            if (QWidget* proxy = self->m_browser->focusProxy())
                proxy->installEventFilter(self);
    };
    setup.trackDrawn = [](const QString& state) { Log("MapPage", "Map track drawn: " + state.toStdString()); };
    m_page = MakeMapBrowser(this, setup);
    if (!m_page)
        return;  // no browser: the pane keeps its pictures and texts
    m_browser = m_page->View();
    // Hidden until ShowMapOrReason decides whether the page or a picture shows.
    m_browser->hide();
    m_browser->installEventFilter(this);
    if (m_ready)
        m_browser->setGeometry(BrowserArea());
    // The new page learns what the pane shows.
    m_pageOnline.reset();
    SendTrack();
    if (m_marker && m_state.PageShows())
        SendPositionToPage(*m_marker);
    ShowMapOrReason();
    // A pane not yet visible loads from showEvent instead.
    if (isVisible())
        LoadPageSoon();
}

void GPSMapControl::SetTripTracks(TripTracks* tracks)
{
    if (!m_isLive)
        return;
    m_tripTracks = tracks;
    if (tracks)
        connect(tracks, &TripTracks::Changed, this, [this] {
            // Without a recording there is no track to redraw.
            if (!m_state.hasRecording)
                return;
            SendTrack();
            // The marker went with the old track: back where it was, paused or not.
            if (m_marker && m_state.PageShows())
                SendPositionToPage(*m_marker);
        });
}

void GPSMapControl::SendTrack()
{
    if (!m_page)
        return;
    // The trip's track is used only with a trip source and a current recording, and only when the
    // trip has more than one part; otherwise the recording's own samples are sent.
    const std::shared_ptr<const TripTrack> trip =
        m_tripTracks && !m_currentPath.empty() ? m_tripTracks->TrackOf(m_currentPath) : nullptr;
    if (trip && trip->parts.size() > 1)
        m_page->SetTripTrack(TripStretches(SplitTripTrack(*trip, m_currentStart, m_currentEnd)));
    else
        m_page->SetTrack(TrackPoints(m_track));
}

void GPSMapControl::LoadPageSoon()
{
    // A zero-delay timer loads after the current events are handled; with the browser as context
    // the call is dropped if the browser is destroyed first.
    QTimer::singleShot(0, m_browser, [page = m_page] { page->Load(); });
}

void GPSMapControl::CheckNetwork()
{
    if (m_check)
        m_check->Start();
}

void GPSMapControl::ShowMapOrReason()
{
    if (!m_isLive)
        return;
    // Page when there is GPS, or when there is no recording and the tile service answers; a
    // recording without GPS shows the no-GPS picture, and no recording offline shows the
    // no-network picture.
    const bool pageShows = m_state.PageShows();
    // Tiles or the offline note are sent only when the connection state changes or the page is
    // new, so repeated checks with the same answer send nothing.
    if (m_page && m_pageOnline != m_state.connected) {
        m_pageOnline = m_state.connected;
        if (m_state.connected)
            m_page->SetTiles(TilesTemplate(), QString::fromUtf8(kTilesAttribution));
        else
            m_page->SetOffline(LoadText(StringId::kInternetNotConnected));
    }
    if (m_browser)
        m_browser->setVisible(pageShows);
    m_noGpsPicture->setVisible(!pageShows && m_state.hasRecording);
    m_noNetworkPicture->setVisible(!pageShows && !m_state.hasRecording);
    SetPopupButtonEnabled(pageShows);
    // Named explicitly because this class's update(int32_t, MessageParam*) hides QWidget's update
    // overloads.
    QWidget::update();
}

// Runs on the dispatch thread: it only copies from the session and queues; nothing here touches
// widgets directly.
void GPSMapControl::update(int32_t message, MessageParam* param)
{
    switch (message) {
    case VIDEO_FILES_OPENED:
        OnFilesOpened();
        break;
    case VIDEO_STOP:
        // Stop resets the texts to "-" and hides the marker, then clears what was playing, as for
        // a new file list.
        Publish(kNoValue, kNoValue, std::nullopt, true);
        OnFilesOpened();
        break;
    case VIDEO_END_REACHED:
        // End of playback resets the texts but leaves the marker where it was.
        Publish(kNoValue, kNoValue, std::nullopt);
        break;
    case VIDEO_METADATA_CREATED:
        OnMetadataCreated();
        break;
    case VIDEO_FRAME_POSITION_CHANGED:
        // A position message without a parameter is ignored.
        if (param)
            OnPosition(param->position);
        break;
    default:
        break;
    }
}

void GPSMapControl::OnFilesOpened()
{
    // A new list replaced the recordings, or playback stopped: nothing is being played.
    OnUiThread(this, [this] {
        m_state.hasRecording = false;
        m_state.hasGps = false;
        m_track.clear();
        m_marker.reset();
        m_currentPath.clear();
        // An empty track clears the line on the page.
        if (m_page)
            m_page->SetTrack({});
        ShowMapOrReason();
        CheckNetwork();
    });
}

void GPSMapControl::OnMetadataCreated()
{
    const RecordingItem* item = m_session.GetCurrentRecording();
    // Everything the user-interface thread needs is copied here, so the queued work never reads
    // the session.
    std::vector<GpsSample> track = item ? item->gpsSamples : std::vector<GpsSample>{};
    const bool hasRecording = item != nullptr;
    std::string path = item ? item->path : std::string();
    // A recording without a valid start time is treated as starting at 0 epoch seconds.
    const double start = item && item->startTime.IsValid() ? EpochSeconds(item->startTime) : 0.0;
    const double end = item ? start + item->duration : 0.0;
    if (track.empty())
        Publish(kNoValue, kNoValue, std::nullopt, true);
    OnUiThread(this, [this, hasRecording, track = std::move(track), path = std::move(path), start, end] {
        m_state.hasRecording = hasRecording;
        m_state.hasGps = !track.empty();
        m_track = track;
        m_currentPath = path;
        m_currentStart = start;
        m_currentEnd = end;
        SendTrack();
        ShowMapOrReason();
        CheckNetwork();
    });
}

void GPSMapControl::OnPosition(float position)
{
    const RecordingItem* item = m_session.GetCurrentRecording();
    if (!item)
        return;
    // The position is a fraction of the recording: 0.25 of a 60-second recording asks for the
    // sample at 15 seconds.
    const std::optional<GpsSample> sample = GetGpsSampleAt(*item, static_cast<double>(position) * item->duration);
    if (sample) {
        Publish(FixedSix(sample->latitude), FixedSix(sample->longitude), sample);
    } else if (!item->gpsSamples.empty()) {
        // A second without a fix: where the vehicle was is unknown, and the texts say so rather than keep
        // the last fix as if it were now.
        const QString noFix = LoadText(StringId::kNoGpsFix);
        Publish(noFix, noFix, std::nullopt, true);
    }
}

void GPSMapControl::Publish(const QString& latitude, const QString& longitude, std::optional<GpsSample> sample,
                            bool hideMarker)
{
    {
        std::lock_guard lock(m_pendingLock);
        // An empty text leaves the one already waiting.
        if (!latitude.isEmpty())
            m_pending.latitude = latitude;
        if (!longitude.isEmpty())
            m_pending.longitude = longitude;
        // A call with neither a sample nor hideMarker, such as end of playback, leaves any marker
        // instruction already waiting as it was.
        if (sample || hideMarker) {
            m_pending.sample = sample;
            m_pending.hideMarker = hideMarker;
        }
    }
    // One queued hand-over at a time; later positions only replace what it will send.
    if (!m_positionQueued.exchange(true))
        OnUiThread(this, [this] { SendPendingPosition(); });
}

void GPSMapControl::SendPendingPosition()
{
    PendingPosition pending;
    {
        std::lock_guard lock(m_pendingLock);
        // The slot is emptied and the flag cleared under the lock, so a position published
        // afterwards queues a fresh hand-over and none is lost.
        pending = std::exchange(m_pending, PendingPosition{});
        m_positionQueued = false;
    }
    // Empty texts, left by a Publish that set none, change nothing.
    SetCoordinateTexts(pending.latitude, pending.longitude);
    if (pending.sample)
        SendPositionToPage(*pending.sample);
    else if (pending.hideMarker) {
        m_marker.reset();
        if (m_page)
            m_page->ClearPosition();
    }
}

void GPSMapControl::SendPositionToPage(const GpsSample& sample)
{
    // Kept even when the page is hidden or not yet made, so StartBrowser and a trip-track change
    // can restore the marker later.
    m_marker = sample;
    if (!m_page || !m_state.PageShows())
        return;
    if (HasPosition(sample))
        m_page->SetPosition(sample.latitude, sample.longitude);
    else
        m_page->ClearPosition();
}

void GPSMapControl::SetCoordinateTexts(const QString& latitude, const QString& longitude)
{
    bool changed = false;
    for (auto [label, text] : {std::pair{m_latitudeValue, latitude}, std::pair{m_longitudeValue, longitude}}) {
        // An empty text leaves the label as it is; an unchanged one is skipped.
        if (text.isEmpty() || label->text() == text)
            continue;
        label->setText(text);
        changed = true;
    }
    // Widths in the coordinate row depend on the texts, so only a real change lays them out again.
    if (changed)
        Relayout();
}

void GPSMapControl::OnBnClickedPopup()
{
    if (!m_isLive || !m_parent)
        return;
    Log("OnBnClickedPopup", "Popup Click");
    SetFloating(!m_isFloating);
    Log("OnBnClickedPopup", "Popup end");
}

void GPSMapControl::SetFloating(bool floating)
{
    const QRect docked = DockedGeometry(m_parent->size());
    if (floating) {
        if (m_placeholder) {
            m_placeholder->setGeometry(docked);
            m_placeholder->SetPopupButtonEnabled(true);
            m_placeholder->m_popupButton->setText(LoadText(StringId::kZoomOutTip));
            m_placeholder->show();
        }
        // The floating window is placed in screen coordinates, so the docked place is converted
        // too.
        const QRect dockedOnScreen(m_parent->mapToGlobal(docked.topLeft()), docked.size());
        QWidget* mainWindow = m_parent->window();
        const QScreen* screen = mainWindow->screen();
        // Without a screen, the main window's frame is used as the whole area.
        const QRect screenArea = screen ? screen->availableGeometry() : mainWindow->frameGeometry();
        const QRect placed = FloatingGeometry(mainWindow->frameGeometry(), dockedOnScreen, screenArea);
        // Still owned by the main window, so it goes (and minimizes) with it, but a window of its own.
        setParent(m_parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        // Showing the window does not take focus from the main window.
        setAttribute(Qt::WA_ShowWithoutActivating);
        setMinimumSize(kFloatingSize);
        setGeometry(placed);
        m_isFloating = true;
        m_popupButton->setText(LoadText(StringId::kZoomOutTip));
    } else {
        if (m_placeholder)
            m_placeholder->hide();
        setParent(m_parent, Qt::Widget);
        setMinimumSize(0, 0);
        setGeometry(docked);
        m_isFloating = false;
        m_popupButton->setText(LoadText(StringId::kZoomInTip));
    }
    show();
}

QRect GPSMapControl::BrowserArea() const
{
    // Inset 2 pixels at each side and 35 from the top below the header, leaving 30 at the bottom
    // for the coordinate row: a 300 by 400 pane gives 296 by 335 at (2, 35).
    return {2, 35, width() - 4, height() - 65};
}

QPixmap GPSMapControl::MapPicture()
{
    // A status picture in place of the map is no map of the recording.
    if (!m_browser || !m_browser->isVisible())
        return {};
    // Grabs the pane's own rendering of the browser's area.
    return grab(BrowserArea());
}

void GPSMapControl::Relayout()
{
    if (!m_ready)
        return;
    const int w = width();
    const int h = height();
    m_title->setGeometry(10, 11, 70, 20);
    m_popupButton->setGeometry(w - 40, 1, 33, 33);
    if (m_browser)
        m_browser->setGeometry(BrowserArea());
    // Both pictures share one box, centred in the pane.
    const QRect picture((w - 128) / 2, (h - 158) / 2, 128, 158);
    m_noGpsPicture->setGeometry(picture);
    m_noNetworkPicture->setGeometry(picture);
    if (m_awayNote)
        m_awayNote->setGeometry(QRect(10, 40, w - 20, h - 50));

    // The row beneath the map: each box at its place and width, widened to its text. A widened box
    // pushes the ones after it along, and the row then gives back the room between the two pairs so
    // that it still ends inside the pane: no text is cut off.
    struct Box {
        QLabel* label;
        int x, width;
    };
    std::array<Box, 4> row{{{m_latitudeLabel, 20, 40},
                            {m_latitudeValue, 60, 60},
                            {m_longitudeLabel, 150, 40},
                            {m_longitudeValue, 200, 60}}};
    // Forward pass: each box widens to its text and starts no earlier than the gap after the box
    // before it.
    int nextFree = 0;
    for (Box& box : row) {
        box.width = std::max(box.width, QFontMetrics(box.label->font()).horizontalAdvance(box.label->text()));
        box.x = std::max(box.x, nextFree);
        nextFree = box.x + box.width + kLabelGap;
    }
    // Backward pass from the right margin: in a 240-wide pane with values 70 wide, the longitude
    // value moves to 166, its label to 122, the latitude value to 48 and its label to 4.
    int limit = w - kLabelGap;
    for (auto box = row.rbegin(); box != row.rend(); ++box) {
        box->x = std::min(box->x, limit - box->width);
        limit = box->x - kLabelGap;
    }
    for (const Box& box : row)
        box.label->setGeometry(box.x, h - 23, box.width, kLabelHeight);
}

void GPSMapControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kBackground);
    // The header is stretched across the full width and drawn from one pixel above the top.
    if (!m_headerBitmap.isNull())
        painter.drawPixmap(QRect(0, -1, width(), 34), m_headerBitmap);
}

void GPSMapControl::resizeEvent(QResizeEvent*)
{
    Relayout();
}

void GPSMapControl::showEvent(QShowEvent*)
{
    // The engine's first load holds the user-interface thread for a moment: only once the window shows.
    if (m_page && !m_page->LoadsStarted())
        LoadPageSoon();
}

Qt::Edges GPSMapControl::ResizeEdgesAt(QPoint point) const
{
    // The last 10 pixels at the right and bottom grab those edges: in a 300-wide pane, x from 290
    // on grabs the right edge.
    const bool right = point.x() >= width() - kResizeBand;
    const bool bottom = point.y() >= height() - kResizeBand;
    Qt::Edges edges;
    if (right)
        edges |= Qt::RightEdge;
    if (bottom)
        edges |= Qt::BottomEdge;
    return edges;
}

void GPSMapControl::mousePressEvent(QMouseEvent* event)
{
    // A docked pane neither moves nor resizes; only the left button does.
    if (!m_isFloating || event->button() != Qt::LeftButton)
        return;
    const Qt::Edges edges = ResizeEdgesAt(event->position().toPoint());
    QWindow* window = windowHandle();
    // The window system's own move or resize is preferred; the manual drag below is used only when
    // it is refused or there is no window handle.
    const bool started = window && (edges ? window->startSystemResize(edges) : window->startSystemMove());
    if (started)
        return;
    // No window manager to do it: move or resize by hand.
    m_dragging = true;
    m_dragEdges = edges;
    m_dragStart = event->globalPosition().toPoint();
    m_dragGeometry = geometry();
}

void GPSMapControl::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    const QPoint delta = event->globalPosition().toPoint() - m_dragStart;
    // With no edge grabbed, the window follows the pointer's offset from where the press began.
    if (!m_dragEdges) {
        move(m_dragGeometry.topLeft() + delta);
        return;
    }
    QSize size = m_dragGeometry.size();
    if (m_dragEdges & Qt::RightEdge)
        size.rwidth() += delta.x();
    if (m_dragEdges & Qt::BottomEdge)
        size.rheight() += delta.y();
    // Never below the smallest size: dragging a 400-wide window's right edge 150 pixels left stops
    // at 300.
    resize(size.expandedTo(kFloatingSize));
}

void GPSMapControl::mouseReleaseEvent(QMouseEvent*)
{
    m_dragging = false;
}

// Installed on the pane, the browser and the browser's focus proxy, so keys from any of them pass
// through here.
bool GPSMapControl::eventFilter(QObject* watched, QEvent* event)
{
    // The program's shortcuts become commands for the main window, wherever the pane is; every other
    // key stays out of the page. The mouse still zooms and pans.
    const bool shortcutOverride = event->type() == QEvent::ShortcutOverride;
    if (!shortcutOverride && event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // A single chord with its modifiers: an accelerator of more than one chord never matches.
    const QKeySequence pressed(key->keyCombination());
    for (const auto& [sequence, command] : m_accelerators) {
        if (sequence != pressed)
            continue;
        // The shortcut-override event is only accepted, which keeps other shortcuts from firing;
        // the command goes out on the key press that follows, once per press.
        if (!shortcutOverride)
            emit Command(command);
        break;
    }
    // Every key event is swallowed here, matched or not, so none reaches the page.
    event->accept();
    return true;
}
