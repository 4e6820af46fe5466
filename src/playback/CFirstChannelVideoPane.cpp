#include "playback/CFirstChannelVideoPane.h"

#include "infra/DiagnosticLog.h"
#include "infra/StringIds.h"
#include "infra/StringTable.h"
#include "widgets/LoadText.h"
#include "widgets/MessageBoxes.h"
#include "widgets/SaveFailure.h"
#include "widgets/ResourceManager.h"
#include "playback/CVideoSurface.h"

#include <QApplication>
#include <QLabel>

#include <cerrno>
#include <malloc.h>
#include <filesystem>
#include <utility>

namespace {

constexpr const char* kClass = "CFirstChannelVideoPane";

// The engine hands back the user data the pane attached its events with: the pane as a CChannelVideoPane.
CFirstChannelVideoPane* Pane(void* pane)
{
    return static_cast<CFirstChannelVideoPane*>(static_cast<CChannelVideoPane*>(pane));
}

}  // namespace

CFirstChannelVideoPane::CFirstChannelVideoPane(QWidget* parent, PlaybackSession& session,
                                               VlcFunctionExecutor& vlc)
    : CChannelVideoPane(parent, session, vlc), m_idlePicture(new QLabel(this))
{
    WriteLog("CFirstChannelVideoPane Init", kClass, "OnInitDialog", kLogType, kLogLevelNormal);
    m_idlePicture->setScaledContents(true);
    m_idlePicture->setPixmap(ResourceManager::GetInstance()->LoadBitmap(kIdleBitmapId));
    m_idlePicture->lower();
    ShowIdlePicture();
    KeepSurfaceWindow();
    InitVideoPlayer();
    resize(sizeHint());
    m_listening = SessionSubscription(m_session, *this);
}

CFirstChannelVideoPane::~CFirstChannelVideoPane()
{
    // Unregister first: once that returns no update() is running, so the player can go; once it is
    // released its events have ended.
    m_listening.Reset();
    ReleaseVideoPlayer();
}

QWidget* CFirstChannelVideoPane::IdlePicture() const
{
    return m_idlePicture;
}

std::span<const CChannelVideoPane::EngineEvent> CFirstChannelVideoPane::Events() const
{
    static const EngineEvent events[] = {
        {libvlc_MediaPlayerPositionChanged, &OnMediaPlayerPositionChanged},
        {libvlc_MediaPlayerPlaying, &OnMediaPlayerPlaying},
        {libvlc_MediaPlayerPaused, &OnMediaPlayerPaused},
        {libvlc_MediaPlayerEndReached, &OnMediaPlayerEndReached},
        {libvlc_MediaPlayerOpening, &OnMediaPlayerOpening},
    };
    return events;
}

void CFirstChannelVideoPane::InitVideoPlayer()
{
    CChannelVideoPane::InitVideoPlayer(Events());
}

void CFirstChannelVideoPane::FollowTrip()
{
    m_trip = {};
    m_preloadAsked = false;
    m_handOverIndex = -1;
    const std::vector<RecordingItem*> items = m_session.GetRecordings();
    const int32_t current = m_session.currentIndex;
    if (current < 0 || static_cast<std::size_t>(current) >= items.size() || !items[current])
        return;
    std::vector<TripRecording> recordings;
    recordings.reserve(items.size());
    for (const RecordingItem* item : items) {
        if (!item) {
            recordings.push_back({});
            continue;
        }
        // A file's header is read once; a list opened anew reads only the files it has not seen.
        auto known = m_tripRecordings.find(item->path);
        if (known == m_tripRecordings.end() || known->second.start.value != item->startTime.value)
            known = m_tripRecordings.insert_or_assign(item->path, ReadTripRecording(*item)).first;
        recordings.push_back(known->second);
    }
    m_trip = TimelineOf(recordings, static_cast<std::size_t>(current));
}

void CFirstChannelVideoPane::PreloadWhenDue(float position)
{
    if (m_preloadAsked || m_trip.parts.empty())
        return;
    const int32_t current = m_session.currentIndex;
    const auto part = m_trip.PartOf(static_cast<std::size_t>(current));
    const auto next = m_trip.NextAfter(static_cast<std::size_t>(current));
    if (!part || !next || !ShouldPreload(position, m_trip.parts[*part].duration))
        return;
    const std::vector<RecordingItem*> items = m_session.GetRecordings();
    if (*next >= items.size() || !items[*next])
        return;
    m_preloadAsked = true;
    WriteLog("trip: loading recording " + std::to_string(*next + 1) + " ahead", kClass, "PreloadWhenDue", kLogType,
             kLogLevelNormal);
    auto param = std::make_unique<MessageParam>();
    param->index = static_cast<int32_t>(*next);
    param->path = items[*next]->path;
    param->channels = m_tripRecordings[items[*next]->path].channelCount;
    Post(TRIP_PRELOAD, std::move(param));
}

void CFirstChannelVideoPane::HandOver(int index)
{
    if (!TakeOverFromStandby(index)) {
        // Nothing waits for it after all: load it as Next would.
        Post(VIDEO_MEDIA_LOAD);
        Post(VIDEO_NEXT);
        return;
    }
    WriteLog("trip: handed over to recording " + std::to_string(index + 1), kClass, "HandOver", kLogType,
             kLogLevelNormal);
    m_seekedWhilePaused = false;
    m_endHandled = false;
    m_trimAfterHandOver = true;
    if (const auto player = Player()) {
        m_vlc->AudioSetVolume(player.get(), m_volume);
        m_vlc->MediaPlayerSetRate(player.get(), m_rate);
        ApplyBrightness(player.get(), m_brightness);
    }
    // The new recording opened before it was the current one: every view hears of it now, as after an
    // opening.
    Post(VIDEO_OPENING);
    Post(VIDEO_METADATA_CREATED);
    Post(VIDEO_PLAYING);
}

void CFirstChannelVideoPane::SetCurrentVideoMedia()
{
    // Every recording gets a fresh instance and player.
    ReleaseVideoPlayer();
    // The old player's decoders leave tens of megabytes of pictures free in the allocator's many arenas,
    // which it keeps for ever unless told: hand them back to the system before the new player starts.
    malloc_trim(0);
    InitVideoPlayer();
    if (!m_session.GetCurrentRecording())
        return;
    LoadCurrentRecording(nullptr);
    if (const auto player = Player()) {
        m_vlc->AudioSetVolume(player.get(), m_volume);
        m_vlc->MediaPlayerSetRate(player.get(), m_rate);
    }
}

void CFirstChannelVideoPane::update(int32_t message, MessageParam* param)
{
    auto player = Player();
    switch (message) {
    case VIDEO_PLAY:
        OnUiThread(this, [this] { ShowVideoSurface(); });
        PlayVideo();
        m_seekedWhilePaused = false;
        break;
    case VIDEO_PAUSE:
        if (player && m_vlc->MediaPlayerIsPlaying(player.get()))
            m_vlc->MediaPlayerSetPause(player.get());
        break;
    case VIDEO_STOP:
        m_handOverIndex = -1;
        ReleaseStandby();
        if (player)
            m_vlc->MediaPlayerStop(player.get());
        OnUiThread(this, [this] { ShowIdlePicture(); });
        break;
    case VIDEO_PREVIOUS:
    case VIDEO_NEXT:
    case NEW_VIDEO_PLAY:
        OnUiThread(this, [this] { ShowVideoSurface(); });
        if (!player)
            break;
        if (CurrentRecordingFileExists())
            m_vlc->MediaPlayerPlay(player.get());
        else
            m_vlc->MediaPlayerStop(player.get());
        break;
    case VIDEO_MEDIA_LOAD:
        m_handOverIndex = -1;
        m_startPosition = param ? param->position : 0.0f;
        m_mediaLoading = true;
        m_seekedWhilePaused = false;
        if (player)
            m_vlc->MediaPlayerSetPause(player.get());
        player.reset();  // the old player goes as soon as the new one replaces it
        SetCurrentVideoMedia();
        break;
    case CHANGE_VIDEO_FRAME_POSITION:
        if (!player || !param)
            break;
        // A step forward while paused decodes the next picture on from the one shown: a seek would decode
        // again from the key frame before it. Right after a paused seek, though, the engine's first step
        // shows the sought picture once more: that step seeks to the next picture's moment instead.
        if (param->frameStep == 1 && !m_vlc->MediaPlayerIsPlaying(player.get()) && !m_seekedWhilePaused) {
            m_vlc->MediaPlayerNextFrame(player.get());
        } else {
            m_vlc->MediaPlayerSetPosition(player.get(), param->position);
            m_seekedWhilePaused = !m_vlc->MediaPlayerIsPlaying(player.get());
        }
        // The engine reports no position while paused, and while playing its next report may be a quarter
        // of a second away: the moment sought is announced at once, so that everything that follows the
        // position (times, speed, map, G-sensor, the report) shows the picture now on screen.
        if (m_session.GetCurrentRecording())
            PostPosition(param->position);
        break;
    case CHANGE_VIDEO_SPEED:
        if (!param)
            break;
        m_rate = param->rate;
        if (player)
            m_vlc->MediaPlayerSetRate(player.get(), param->rate);
        break;
    case CHANGE_VIDEO_BRIGHTNESS:
        if (!param)
            break;
        m_brightness = param->brightness;
        if (player)
            ApplyBrightness(player.get(), param->brightness);
        break;
    case CHANGE_VIDEO_VOLUME:
        if (!param)
            break;
        m_volume = param->volume;
        if (player)
            m_vlc->AudioSetVolume(player.get(), param->volume);
        break;
    case CAPTURE_VIDEO_SNAPSHOT:
        if (param)
            CaptureVideoSnapshot(param->snapshotPath, param->snapshotFolder);
        break;
    case VIDEO_FILE_NOT_FOUND:
        OnUiThread(this, [this] { ShowIdlePicture(); });
        break;
    case VIDEO_METADATA_CREATED:
        KeepPictureSize(0);
        FollowTrip();
        break;
    case VIDEO_FRAME_POSITION_CHANGED:
        if (param)
            PreloadWhenDue(param->position);
        break;
    case VIDEO_PLAYING:
        // The player handed over from has gone by now (the other panes have let it go too): its pictures
        // go back to the system, as after any load.
        if (std::exchange(m_trimAfterHandOver, false))
            malloc_trim(0);
        // The engine seeks only once decoding has started (the codec setup is in the first picture).
        if (m_startPosition > 0.0f) {
            auto seek = std::make_unique<MessageParam>();
            seek->position = std::exchange(m_startPosition, 0.0f);
            Post(CHANGE_VIDEO_FRAME_POSITION, std::move(seek));
        }
        break;
    case TRIP_PRELOAD:
        if (param && PrepareStandby(Events(), param->index, param->path, nullptr))
            m_handOverIndex = param->index;
        break;
    case TRIP_HANDOVER:
        if (param)
            HandOver(param->index);
        break;
    default:
        break;
    }
}

void CFirstChannelVideoPane::CaptureVideoSnapshot(const std::string& path, const std::string& folder)
{
    const RecordingItem* recording = m_session.GetCurrentRecording();
    const auto player = Player();
    if (!recording || !player)
        return;
    Snapshot still = TakeSnapshot(player.get(), path, recording->channelCount > 1 ? "(Track1)" : nullptr);
    // A recording that was still opening when the capture paused playback missed that pause: it stays
    // paused after the still like any other.
    if (!folder.empty() && m_vlc->MediaPlayerIsPlaying(player.get()))
        m_vlc->MediaPlayerSetPause(player.get());
    if (folder.empty())
        return;
    if (!still.result)
        WriteLog("still not saved: " + still.result.Describe(), kClass, "CaptureVideoSnapshot", kLogType,
                 kLogLevelNormal);
    // Boxes appear on the user-interface thread, at once when the capture was asked for there.
    QMetaObject::invokeMethod(
        this, [this, still = std::move(still), folder] { TellSnapshotResult(still, folder); }, Qt::AutoConnection);
}

void CFirstChannelVideoPane::TellSnapshotResult(const Snapshot& still, const std::string& folder)
{
    IMessageBoxes& boxes = GetMessageBoxes();
    // The player control pane owns the boxes.
    QWidget* owner = parentWidget() ? parentWidget() : this;
    if (!still.result) {
        const QString reason =
            still.result.Error() == ENODATA ? LoadText(StringId::kReasonNoPicture) : ReasonText(still.result);
        boxes.ShowWithIcon(owner, QApplication::applicationDisplayName(),
                           SaveFailureText(StringId::kStillNotSaved, still.path, reason), QMessageBox::Ok,
                           QMessageBox::Warning);
        return;
    }
    const QString text = QString::fromStdString(FormatString(StringId::kStillSavedAskShowFolder, {still.path}));
    if (boxes.ShowWithIcon(owner, QApplication::applicationDisplayName(), text, QMessageBox::Yes | QMessageBox::No,
                           QMessageBox::Question) == QMessageBox::Yes)
        boxes.OpenFolder(QString::fromStdString(folder));
}

void CFirstChannelVideoPane::ShowIdlePicture()
{
    m_surface->hide();
    m_idlePicture->show();
}

void CFirstChannelVideoPane::ShowVideoSurface()
{
    m_idlePicture->hide();
    m_surface->show();
}

// The engine's handlers run on its threads and only post: stopping or releasing a player from inside
// one of them deadlocks the engine.

void CFirstChannelVideoPane::OnMediaPlayerPositionChanged(const libvlc_event_t* event, void* pane)
{
    if (!Pane(pane)->IsCurrent(event->p_obj))
        return;  // the next recording of a trip, opening unseen
    const float position = event->u.media_player_position_changed.new_position;
    if (position >= 1.0f) {
        Pane(pane)->PostEndOfRecording();
        return;
    }
    Pane(pane)->PostPosition(position);
}

void CFirstChannelVideoPane::PostPosition(float position)
{
    // The end of the recording is the engine's to report.
    if (!(position >= 0.0f && position < 1.0f))
        return;
    auto param = std::make_unique<MessageParam>();
    param->position = position;
    Post(VIDEO_FRAME_POSITION_CHANGED, std::move(param));
}

void CFirstChannelVideoPane::OnMediaPlayerPlaying(const libvlc_event_t* event, void* pane)
{
    if (!Pane(pane)->IsCurrent(event->p_obj))
        return;  // the next recording of a trip, opening unseen
    // Both channels re-apply the brightness whenever playback starts.
    Pane(pane)->Post(VIDEO_PLAYING);
    auto param = std::make_unique<MessageParam>();
    param->brightness = Pane(pane)->m_brightness;
    Pane(pane)->Post(CHANGE_VIDEO_BRIGHTNESS, std::move(param));
}

void CFirstChannelVideoPane::OnMediaPlayerPaused(const libvlc_event_t* event, void* pane)
{
    if (!Pane(pane)->IsCurrent(event->p_obj))
        return;  // the next recording of a trip, opening unseen
    if (!Pane(pane)->m_mediaLoading)
        Pane(pane)->Post(VIDEO_PAUSE);
}

void CFirstChannelVideoPane::OnMediaPlayerEndReached(const libvlc_event_t* event, void* pane)
{
    if (!Pane(pane)->IsCurrent(event->p_obj))
        return;  // the next recording of a trip, opening unseen
    Pane(pane)->PostEndOfRecording();
}

void CFirstChannelVideoPane::OnMediaPlayerOpening(const libvlc_event_t* event, void* pane)
{
    if (!Pane(pane)->IsCurrent(event->p_obj))
        return;  // the next recording of a trip, opening unseen
    Pane(pane)->m_mediaLoading = false;
    Pane(pane)->m_endHandled = false;
    // The main window reads the metadata on the first; every view finds it ready on the second.
    Pane(pane)->Post(VIDEO_OPENING);
    Pane(pane)->Post(VIDEO_METADATA_CREATED);
}

void CFirstChannelVideoPane::PostEndOfRecording()
{
    if (m_endHandled.exchange(true))
        return;
    // The trip's next recording waits at its first picture: it takes over without a reload.
    if (const int index = m_handOverIndex.exchange(-1); index >= 0 && index == StandbyIndex()) {
        auto select = std::make_unique<MessageParam>();
        select->index = index;
        Post(VIDEO_INDEX_SELECT, std::move(select));
        auto handOver = std::make_unique<MessageParam>();
        handOver->index = index;
        Post(TRIP_HANDOVER, std::move(handOver));
        return;
    }
    Post(VIDEO_END_REACHED);
    int32_t next = 0;
    const bool hasNext = m_session.GetNextIndex(next);
    auto select = std::make_unique<MessageParam>();
    // After the last recording the list returns to its first one, loaded and stopped.
    select->index = hasNext ? next : 0;
    Post(VIDEO_INDEX_SELECT, std::move(select));
    Post(VIDEO_MEDIA_LOAD);
    Post(hasNext ? VIDEO_NEXT : VIDEO_STOP);
}
