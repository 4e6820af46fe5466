/*
 * Runs the player pane: two channel video panes, an optional sensor graph, transport buttons, a
 * position slider, speed, brightness and volume controls, time labels and a speed panel drawn from
 * skin digit pictures. User actions become messages posted to the playback session. The session's
 * messages come back through update(), which runs on the dispatch thread: it reads the current
 * recording there and hands every widget change to the UI thread through OnUiThread, with the
 * values it needs captured by copy. Positions are shares of a recording from 0 to 1, shown on the
 * slider as 0 to kPositionMax, or as shares of the whole trip when the trip clock is on. Each user
 * seek bumps m_seekCount, so position reports queued before that seek are dropped on the UI thread
 * instead of pulling the thumb back.
 */
#include "playback/CVideoPlayerPane.h"

#include "analysis/Incidents.h"
#include "widgets/IncidentColours.h"

#include "infra/DiagnosticLog.h"
#include "infra/StringIds.h"
#include "infra/StringTable.h"
#include "playback/CFirstChannelVideoPane.h"
#include "playback/CSecondChannelVideoPane.h"
#include "recording/AVIFileLoader.h"
#include "widgets/CBitmapSlider.h"
#include "widgets/CButtonStyle.h"
#include "widgets/CMyBitmapButton.h"
#include "widgets/CMySliderControl.h"
#include "widgets/CPicture.h"
#include "widgets/ResourceManager.h"
#include "widgets/SkinIds.h"
#include "widgets/LoadText.h"
#include "widgets/SkinFont.h"

#include <QBitmap>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace {

// Class name written into every log line from this file.
constexpr const char* kClass = "CVideoPlayerPane";
constexpr QColor kTextColor{200, 200, 200};
// Pixel offsets inside the speed panel: the top edge of every digit, the x of the decimal point
// and the x of the single digit after it.
constexpr int kDigitTop = 11;
constexpr int kPointX = 54;
constexpr int kDecimalX = 60;
// Beyond this the recording's speed field is damaged.
constexpr double kDamagedSpeed = 1000.0;

// Logs at normal level; the default text marks the start of a click, and callers pass "end" to
// mark its end.
void LogClick(const char* function, const char* text = "Click")
{
    WriteLog(text, kClass, function, kLogType, kLogLevelNormal);
}

// Messages handled in update() are logged at the frequent level, because position reports arrive
// many times a second.
void LogUpdate(const char* text)
{
    WriteLog(text, kClass, "update", kLogType, kLogLevelFrequent);
}

// A skin picture with its white keyed out, as the panel's digits are drawn.
QPixmap KeyedOutWhite(int id)
{
    // If the picture fails to load, the null pixmap is returned without a mask, and drawing it
    // paints nothing.
    QPixmap picture = ResourceManager::GetInstance()->LoadBitmap(id);
    if (!picture.isNull())
        picture.setMask(picture.createMaskFromColor(Qt::white, Qt::MaskInColor));
    return picture;
}

// The three skin ids a transport button shows: at rest, pressed, and under the pointer.
struct IconSet {
    int normal, pressed, hover;
};
constexpr IconSet kPreviousIcons{SkinId::kPreviousNormal, SkinId::kPreviousPressed, SkinId::kPreviousHover};
constexpr IconSet kRewindIcons{SkinId::kRewindNormal, SkinId::kRewindPressed, SkinId::kRewindHover};
// The play button shows what a click does not: the pause picture while playing, the play picture while paused.
constexpr IconSet kPlayingIcons{SkinId::kPauseNormal, SkinId::kPausePressed, SkinId::kPauseHover};
constexpr IconSet kPausedIcons{SkinId::kPlayNormal, SkinId::kPlayPressed, SkinId::kPlayHover};
constexpr IconSet kForwardIcons{SkinId::kForwardNormal, SkinId::kForwardPressed, SkinId::kForwardHover};
constexpr IconSet kNextIcons{SkinId::kNextNormal, SkinId::kNextPressed, SkinId::kNextHover};
constexpr IconSet kMinimizeIcons{SkinId::kFullScreenNormal, SkinId::kFullScreenPressed, SkinId::kFullScreenHover};

void SetIconSet(CButtonStyle* button, const IconSet& icons)
{
    button->SetIcons(icons.normal, icons.pressed, icons.hover);
}

// A disabled button gets the same picture for all three states, so pressing it or hovering over it
// changes nothing on screen.
void SetDisabledLook(CButtonStyle* button, int id)
{
    button->SetIcons(id, id, id);
}

// True only for an existing regular file. A null recording, a missing path or a filesystem error
// all give false, and the error goes into error instead of being thrown.
bool CurrentFileExists(const RecordingItem* recording)
{
    std::error_code error;
    return recording && std::filesystem::is_regular_file(recording->path, error);
}

}  // namespace

// Subscribes first, then builds the children, the controls and their starting states. Layout comes
// last, once every control pointer is set.
CVideoPlayerPane::CVideoPlayerPane(QWidget* parent, PlaybackSession& session, VlcFunctionExecutor& vlc,
                                   GSensorGraphFactory makeGraph)
    : QWidget(parent), m_session(session), m_vlc(vlc)
{
    WriteLog("create", kClass, "OnInitDialog", kLogType, kLogLevelNormal);
    // The pane hears each message before its children: its own checks (a missing file) come first.
    // update() touches no widget on the dispatch thread, so the controls may still be in the making.
    m_listening = SessionSubscription(m_session, *this);

    m_firstChannel = new CFirstChannelVideoPane(this, m_session, m_vlc);
    m_secondChannel = new CSecondChannelVideoPane(this, m_session, m_vlc);
    // makeGraph may be empty or may return null; every later use of m_graph checks for that.
    if (makeGraph)
        m_graph = makeGraph(this, m_session);
    if (m_graph)
        m_graph->GraphWidget()->show();

    m_background = ResourceManager::GetInstance()->LoadBitmap(SkinId::kPlayerBackground);
    // The background must be loaded before this call, because makeTransport hands it to each
    // button as a backdrop.
    BuildControls();
    // Transport buttons and the position slider start disabled until VIDEO_FILES_OPENED and a
    // playable recording arrive through update().
    EnableVideoButtonUi(false);
    EnablePlayerSliderUi(false);
    SelectViewMode(kChannel1View);
    AddTooltips();
    // Set only here: a resizeEvent during construction would otherwise reach LayoutControls while
    // controls are still null.
    m_initialised = true;
    LayoutControls();
}

CVideoPlayerPane::~CVideoPlayerPane()
{
    // Unregistered before the children go, so no update() can reach a deleted graph.
    m_listening.Reset();
}

// Each control's object name is its numeric id, which is how Control() finds it again.
void CVideoPlayerPane::BuildControls()
{
    // Every transport button shares the pane's background as its backdrop and starts with the
    // icons of its active state.
    auto makeTransport = [this](int id, const IconSet& icons) {
        auto* button = new CButtonStyle(this);
        button->setObjectName(QString::number(id));
        button->SetBackdrop(SkinId::kPlayerBackground, m_background);
        SetIconSet(button, icons);
        return button;
    };
    m_previousButton = makeTransport(kPreviousButtonId, kPreviousIcons);
    m_rewindButton = makeTransport(kRewindButtonId, kRewindIcons);
    // The play button starts with the pause pictures, the look for playing.
    m_playButton = makeTransport(kPlayButtonId, kPlayingIcons);
    m_forwardButton = makeTransport(kForwardButtonId, kForwardIcons);
    m_nextButton = makeTransport(kNextButtonId, kNextIcons);
    m_minimizeButton = makeTransport(kMinimizeButtonId, kMinimizeIcons);
    connect(m_previousButton, &QAbstractButton::clicked, this, &CVideoPlayerPane::OnBnClickedPreviousBtn);
    connect(m_rewindButton, &QAbstractButton::clicked, this, &CVideoPlayerPane::OnBnClickedRewindBtn);
    connect(m_playButton, &QAbstractButton::clicked, this, &CVideoPlayerPane::OnBnClickedPlayBtn);
    connect(m_forwardButton, &QAbstractButton::clicked, this, &CVideoPlayerPane::OnBnClickedForwardBtn);
    connect(m_nextButton, &QAbstractButton::clicked, this, &CVideoPlayerPane::OnBnClickedNextBtn);
    connect(m_minimizeButton, &QAbstractButton::clicked, this, &CVideoPlayerPane::OnBnClickedVideoMinimizeImageBtn);

    m_positionSlider = new CMySliderControl(this);
    m_positionSlider->setObjectName(QString::number(kPositionSliderId));
    // Values 0 to kPositionMax stand for shares 0 to 1; SliderValue converts a share into a value,
    // and Seek converts a value back into a share.
    m_positionSlider->setRange(0, kPositionMax);
    m_positionSlider->setPageStep(100);
    // The pane gives it 25 pixels, which hold the thumb (4 + 20); only its spare margin below goes.
    m_positionSlider->setMinimumHeight(25);
    // Only the value is used, and each scroll seeks at once.
    connect(m_positionSlider, &CMySliderControl::HScroll, this,
            [this](int code, int value, CMySliderControl*) { OnPositionSliderScroll(code, value); });

    auto makeSlider = [this](int id, int min, int max, int value) {
        auto* slider = new QSlider(Qt::Horizontal, this);
        slider->setObjectName(QString::number(id));
        slider->setRange(min, max);
        slider->setValue(value);
        slider->setSingleStep(1);
        // Drawn in the skin's greys over the pane's background.
        slider->setStyleSheet(
            "QSlider::groove:horizontal { height: 4px; background: #3c3c3c; border: 1px solid #505050; }"
            "QSlider::sub-page:horizontal { background: rgb(255,165,0); }"
            "QSlider::handle:horizontal { width: 8px; margin: -7px 0; background: #c8c8c8;"
            " border: 1px solid #505050; border-radius: 2px; }");
        return slider;
    };
    // Seven positions, each a fixed rate in RateOfSpeedPosition. The default is set before the
    // signal is connected, and setValue does not raise actionTriggered anyway.
    m_speedSlider = makeSlider(kSpeedSliderId, 1, 7, kDefaultSpeedPosition);
    m_speedSlider->setTickInterval(1);
    // Range 0 to 100, later divided by 50, so 50 is normal brightness and 100 is double.
    m_brightnessSlider = makeSlider(kBrightnessSliderId, 0, 100, kDefaultBrightness);
    // Only the user's own steps post: a value set by the program (the default buttons, the main window's
    // keys) is followed by an explicit call. At actionTriggered the value is not yet set, the position is.
    connect(m_speedSlider, &QAbstractSlider::actionTriggered, this,
            [this] { ChangeVideoPlaySpeedFromSpeedSlider(); });
    connect(m_brightnessSlider, &QAbstractSlider::actionTriggered, this,
            [this] { ChangeVideoBrightnessFromBrightnessSlider(); });

    // Volume runs from 0 to 100. Both Moving, during a drag, and Moved, at its end, go to one
    // handler, so the engine follows the drag live.
    m_volumeSlider = new CBitmapSlider(this, kVolumeSliderId);
    m_volumeSlider->setObjectName(QString::number(kVolumeSliderId));
    m_volumeSlider->SetChannelBitmaps();
    m_volumeSlider->SetRange(0, 100);
    m_volumeSlider->SetPos(kInitialVolume);
    m_volumeSlider->SetPageSize(25);
    connect(m_volumeSlider, &CBitmapSlider::Moving, this,
            [this](int id, int pos) { OnVolumeSliderMoved(id, pos, true); });
    connect(m_volumeSlider, &CBitmapSlider::Moved, this,
            [this](int id, int pos) { OnVolumeSliderMoved(id, pos, false); });

    // A zero normal id leaves the button without bitmaps. The channel buttons get theirs later
    // from SelectViewMode through SetChannelBtnBitmaps.
    auto makeBitmapButton = [this](int id, int normal, int pressed) {
        auto* button = new CMyBitmapButton(this);
        button->setObjectName(QString::number(id));
        if (normal)
            button->LoadBitmaps(quint16(normal), quint16(pressed));
        return button;
    };
    m_speedDefaultButton = makeBitmapButton(kSpeedDefaultButtonId, SkinId::kSpeedNormal, SkinId::kSpeedPressed);
    m_brightnessDefaultButton =
        makeBitmapButton(kBrightnessDefaultButtonId, SkinId::kBrightnessNormal, SkinId::kBrightnessPressed);
    m_muteButton = makeBitmapButton(kMuteButtonId, SkinId::kSoundNormal, SkinId::kSoundPressed);
    m_channel1Button = makeBitmapButton(kChannel1ButtonId, 0, 0);
    m_channel2Button = makeBitmapButton(kChannel2ButtonId, 0, 0);
    m_allChannelsButton = makeBitmapButton(kAllChannelsButtonId, 0, 0);
    connect(m_speedDefaultButton, &QAbstractButton::clicked, this, &CVideoPlayerPane::OnBnClickedSpeedDefaultBtn);
    connect(m_brightnessDefaultButton, &QAbstractButton::clicked, this,
            &CVideoPlayerPane::OnBnClickedBrightnessDefaultBtn);
    connect(m_muteButton, &QAbstractButton::clicked, this, &CVideoPlayerPane::OnBnClickedMuteBtn);
    connect(m_channel1Button, &QAbstractButton::clicked, this, &CVideoPlayerPane::OnBnClickedFirstChannelVideoBtn);
    connect(m_channel2Button, &QAbstractButton::clicked, this, &CVideoPlayerPane::OnBnClickedSecondChannelVideoBtn);
    connect(m_allChannelsButton, &QAbstractButton::clicked, this, &CVideoPlayerPane::OnBnClickedAllChannelVideoBtn);
    // The channel buttons stay hidden until metadata reports a recording with two or more
    // channels.
    InitChannelBtnUI();

    auto makeLabel = [this](int id, const QString& text) {
        auto* label = new QLabel(text, this);
        label->setObjectName(QString::number(id));
        label->setFont(SkinFont(QStringLiteral("MS Sans Serif"), 12));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, kTextColor);
        palette.setColor(QPalette::Window, Qt::black);
        label->setPalette(palette);
        label->setAutoFillBackground(true);
        return label;
    };
    m_spanLabel = makeLabel(kSpanLabelId, LoadText(StringId::kSpanLabel));
    // Placeholders until initLabelUi runs; from then on TimeText writes minutes and seconds only.
    m_elapsedLabel = makeLabel(kElapsedLabelId, QStringLiteral("00:00:00"));
    m_slashLabel = makeLabel(kSlashLabelId, QStringLiteral("/"));
    m_totalLabel = makeLabel(kTotalLabelId, QStringLiteral("00:00:00"));
    m_playSpeedLabel = makeLabel(kPlaySpeedLabelId, LoadText(StringId::kPlaySpeedLabel));
    m_speedLabel = makeLabel(kSpeedLabelId, QStringLiteral("1.00 x"));

    m_speedPanel = new CPicture(this);
    m_speedPanel->setObjectName(QString::number(kSpeedPanelId));
    // An empty text draws the panel with blank digits and only the point.
    ShowSpeedPanel("");

    // Keys that are not the program's shortcuts stop at the controls: they never move a slider or press a
    // button behind the user's back.
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (control != m_firstChannel && control != m_secondChannel &&
            (!m_graph || control != m_graph->GraphWidget()))
            control->installEventFilter(this);
}

// Tooltip texts come from the string table by id. Channel buttons, the position slider and the
// labels get none.
void CVideoPlayerPane::AddTooltips()
{
    const std::pair<QWidget*, int> tips[] = {
        {m_previousButton, StringId::kPreviousTip},       {m_rewindButton, StringId::kRewindTip},
        {m_playButton, StringId::kPlayPauseTip},               {m_forwardButton, StringId::kFastForwardTip},
        {m_nextButton, StringId::kNextTip},               {m_speedDefaultButton, StringId::kDefaultSpeedTip},
        {m_muteButton, StringId::kMuteTip},               {m_brightnessSlider, StringId::kBrightnessTip},
        {m_brightnessDefaultButton, StringId::kDefaultBrightnessTip}, {m_speedSlider, StringId::kSpeedTip},
        {m_minimizeButton, StringId::kFullScreenTip},       {m_volumeSlider, StringId::kVolumeTip},
    };
    for (auto [control, id] : tips)
        control->setToolTip(LoadText(id));
}

// Searches only the pane's direct children, by the numeric object name given in BuildControls;
// returns null when no child has that id.
QWidget* CVideoPlayerPane::Control(int id) const
{
    return findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

// ---- Layout and painting -----------------------------------------------------------------------------

void CVideoPlayerPane::resizeEvent(QResizeEvent*)
{
    // Layout waits for the constructor's own call, since resize events can arrive while controls
    // are still being created.
    if (m_initialised)
        LayoutControls();
}

void CVideoPlayerPane::LayoutControls()
{
    const int R = width();
    const int B = height();
    // The transport strip is centred on a 720-pixel span: at width 800, x0 is 40, the play button
    // sits at 120 and the speed panel at 640.
    const int x0 = R / 2 - 360;
    // When the video area is maximized, the graph is hidden and the rows move down. Labels go to
    // 100 and the slider to 80 pixels above the bottom, instead of 235 and 215 with the graph
    // between.
    const bool maximized = m_session.videoAreaMaximized;
    if (m_graph)
        m_graph->GraphWidget()->setVisible(!maximized);
    m_minimizeButton->setVisible(maximized);
    const int labelY = maximized ? B - 100 : B - 235;
    const int sliderY = maximized ? B - 80 : B - 215;

    m_minimizeButton->setGeometry(R - 45, B - 45, 32, 32);
    // Uses the same maximized flag, so the video's bottom edge and the label row above the
    // controls move together.
    LayoutVideoPanes();
    if (m_graph)
        m_graph->GraphWidget()->setGeometry(0, B - 190, R, 135);

    m_spanLabel->setGeometry(10, labelY, 60, 20);
    m_elapsedLabel->setGeometry(80, labelY, 30, 20);
    m_slashLabel->setGeometry(115, labelY, 5, 20);
    m_totalLabel->setGeometry(125, labelY, 30, 20);
    m_playSpeedLabel->setGeometry(200, labelY, 60, 20);
    m_speedLabel->setGeometry(265, labelY, 50, 20);

    m_channel1Button->setGeometry(R - 150, labelY - 1, 43, 19);
    m_channel2Button->setGeometry(R - 102, labelY - 1, 43, 19);
    m_allChannelsButton->setGeometry(R - 54, labelY - 1, 43, 19);

    m_positionSlider->setGeometry(0, sliderY, R, 25);

    const int transportY = B - 45;
    m_previousButton->setGeometry(x0, transportY, 32, 32);
    m_rewindButton->setGeometry(x0 + 40, transportY, 32, 32);
    m_playButton->setGeometry(x0 + 80, transportY, 32, 32);
    m_forwardButton->setGeometry(x0 + 120, transportY, 32, 32);
    m_nextButton->setGeometry(x0 + 160, transportY, 32, 32);

    m_speedDefaultButton->setGeometry(x0 + 220, B - 39, 24, 24);
    m_brightnessDefaultButton->setGeometry(x0 + 340, B - 39, 24, 24);
    m_muteButton->setGeometry(x0 + 460, B - 39, 24, 24);
    m_speedSlider->setGeometry(x0 + 245, B - 40, 90, 25);
    m_brightnessSlider->setGeometry(x0 + 365, B - 40, 90, 25);
    m_volumeSlider->setGeometry(x0 + 500, B - 40, 70, 21);
    m_speedPanel->setGeometry(x0 + 600, B - 45, kSpeedPanelSize.width(), kSpeedPanelSize.height());
    // Repaint so paintEvent splits black and background at the new bottom of the video.
    QWidget::update();
}

void CVideoPlayerPane::LayoutVideoPanes()
{
    // Leaves 105 pixels below the video for the controls when maximized, or 245 to fit the graph
    // as well.
    const int videoHeight = height() - (m_session.videoAreaMaximized ? 105 : 245);
    // In single-channel views both panes take the same full rectangle, and the visibility set in
    // SelectViewMode decides which one shows.
    if (m_viewMode == kAllChannelsView) {
        // An odd width leaves the last pixel column to the background.
        const int half = width() / 2;
        m_firstChannel->setGeometry(0, 0, half, videoHeight);
        m_secondChannel->setGeometry(half, 0, half, videoHeight);
    } else {
        m_firstChannel->setGeometry(0, 0, width(), videoHeight);
        m_secondChannel->setGeometry(0, 0, width(), videoHeight);
    }
}

void CVideoPlayerPane::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Both panes share the same bottom edge in every view, so the first pane's edge marks where
    // the black video area ends and the skin background begins.
    const int videoBottom = m_firstChannel->geometry().bottom() + 1;
    painter.fillRect(0, 0, width(), videoBottom, Qt::black);
    if (!m_background.isNull())
        painter.drawPixmap(QRect(0, videoBottom, width(), height() - videoBottom), m_background);
}

// Only the left button starts a move, and only once the top window has a native window handle.
void CVideoPlayerPane::mousePressEvent(QMouseEvent* event)
{
    // The window is dragged by the pane's bare surface, as by a caption.
    if (event->button() == Qt::LeftButton && window()->windowHandle())
        window()->windowHandle()->startSystemMove();
}

// Installed on every plain control in BuildControls. Returning true consumes key presses and
// releases before the control sees them; all other events pass on.
bool CVideoPlayerPane::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
        return true;
    return QWidget::eventFilter(watched, event);
}

// ---- View modes --------------------------------------------------------------------------------------

void CVideoPlayerPane::OnBnClickedFirstChannelVideoBtn()
{
    SelectViewMode(kChannel1View);
}

void CVideoPlayerPane::OnBnClickedSecondChannelVideoBtn()
{
    SelectViewMode(kChannel2View);
}

void CVideoPlayerPane::OnBnClickedAllChannelVideoBtn()
{
    SelectViewMode(kAllChannelsView);
}

// Choosing the mode already shown does nothing. Channel 1 view hides the second pane, channel 2
// view hides the first, and the all-channels view shows both side by side.
void CVideoPlayerPane::SelectViewMode(int mode)
{
    if (mode == m_viewMode)
        return;
    SetChannelBtnBitmaps(mode);
    m_firstChannel->setVisible(mode != kChannel2View);
    m_secondChannel->setVisible(mode != kChannel1View);
    m_viewMode = mode;
    LayoutVideoPanes();
}

// The selected button gets its selected picture for the first three bitmaps and the normal one for
// the fourth; the other two show their normal picture throughout.
void CVideoPlayerPane::SetChannelBtnBitmaps(int mode)
{
    WriteLog("Channel Button UI", kClass, "SetChannelBtnBitmaps", kLogType, kLogLevelNormal);
    auto load = [](CMyBitmapButton* button, bool selected, int selectedId, int normalId) {
        if (selected)
            button->LoadBitmaps(quint16(selectedId), quint16(selectedId), quint16(selectedId), quint16(normalId));
        else
            button->LoadBitmaps(quint16(normalId), quint16(normalId), quint16(normalId), quint16(normalId));
        button->update();
    };
    load(m_channel1Button, mode == kChannel1View, SkinId::kChannel1Selected, SkinId::kChannel1Normal);
    load(m_channel2Button, mode == kChannel2View, SkinId::kChannel2Selected, SkinId::kChannel2Normal);
    load(m_allChannelsButton, mode == kAllChannelsView, SkinId::kAllChannelsSelected, SkinId::kAllChannelsNormal);
}

void CVideoPlayerPane::InitChannelBtnUI()
{
    WriteLog("Channel Button UI Init", kClass, "InitChannelBtnUI", kLogType, kLogLevelNormal);
    ShowOrHideChannelBtn(1);
}

// hide is 1 to hide the three channel buttons and 0 to show them; any other value leaves them as
// they are.
void CVideoPlayerPane::ShowOrHideChannelBtn(int hide)
{
    WriteLog("Channel Button Ui Show", kClass, "ShowOrHideChannelBtn", kLogType, kLogLevelNormal);
    if (hide != 0 && hide != 1)
        return;
    for (CMyBitmapButton* button : {m_channel1Button, m_channel2Button, m_allChannelsButton})
        button->setVisible(hide == 0);
}

// The pane only asks to leave the maximized layout. When LayoutControls runs with
// videoAreaMaximized set, it shows the button again.
void CVideoPlayerPane::OnBnClickedVideoMinimizeImageBtn()
{
    m_minimizeButton->hide();
    emit MinimizeRequested();
}

// Finds the incidents at the sensitivity currently in force and turns them into slider marks.
std::vector<CMySliderControl::Mark> CVideoPlayerPane::IncidentMarks(const RecordingItem& recording)
{
    return IncidentMarks(FindIncidents(recording, CurrentIncidentSensitivity()), recording.duration);
}

// Each mark sits at the incident's time in seconds divided by the duration, so an incident at 15 s
// of a 60 s recording gets a mark at 0.25. A duration of zero or less gives no marks.
std::vector<CMySliderControl::Mark> CVideoPlayerPane::IncidentMarks(const std::vector<Incident>& incidents,
                                                                    int duration)
{
    std::vector<CMySliderControl::Mark> marks;
    if (duration <= 0)
        return marks;
    for (const Incident& incident : incidents)
        marks.push_back({incident.time / duration, IncidentColour(incident.kind)});
    return marks;
}

// Converts the shown share back into seconds, asks for the nearest incident after or before it,
// and seeks there. At 0.5 of 60 s, now is 30 s; a next incident at 42 s seeks to 0.7.
void CVideoPlayerPane::JumpToIncident(bool forward)
{
    const int duration = m_duration;
    // m_duration is 0 after a missing file, and the flag is cleared when the slider is disabled;
    // in either case no jump is made.
    if (duration <= 0 || !m_positionSliderEnabled)
        return;
    const double now = m_lastShownPosition * duration;
    const std::optional<double> to = NeighbourIncidentTime(m_incidents, now, forward);
    if (!to)
        return;
    char text[64];
    std::snprintf(text, sizeof text, "%s incident at %.1f s", forward ? "next" : "previous", *to);
    WriteLog(text, kClass, "JumpToIncident", kLogType, kLogLevelNormal);
    // The times, the speed, the trace's cursor and the map follow the seek.
    SeekFile(static_cast<float>(*to / duration));
}

// The caller switches between times within the file and times within the whole trip; the slider,
// labels and marks are redrawn at once.
void CVideoPlayerPane::SetTripTimeShown(bool shown)
{
    m_tripTimeShown = shown;
    ShowPositionOnClock();
}

void CVideoPlayerPane::ShowPositionOnClock()
{
    const int duration = m_duration;
    std::vector<CMySliderControl::Mark> marks = IncidentMarks(m_incidents, duration);
    if (OnTripClock()) {
        // On the trip clock the slider and labels show seconds into the trip. A recording starting
        // 120 s into a 600 s trip, 60 s long and at 0.5, shows 150 s, which is 0.25 of the slider.
        const auto seconds = TripSecondsAt(m_trip, static_cast<std::size_t>(m_tripIndex), m_lastShownPosition);
        const double total = m_trip.Seconds();
        // The offset is where this recording starts within the trip, 120 s in the example; with no
        // trip time it stays 0.
        const double offset = seconds ? *seconds - m_lastShownPosition * duration : 0.0;
        m_positionSlider->setValue(SliderValue(static_cast<float>(seconds.value_or(0.0) / total)));
        m_elapsedLabel->setText(TimeText(static_cast<int>(seconds.value_or(0.0))));
        m_totalLabel->setText(TimeText(static_cast<int>(total)));
        // Marks move from file shares to trip shares: a mark at 0.25 in the example lands at (120
        // + 15) / 600 = 0.225.
        for (CMySliderControl::Mark& mark : marks)
            mark.share = (offset + mark.share * duration) / total;
    } else {
        m_positionSlider->setValue(SliderValue(m_lastShownPosition));
        m_elapsedLabel->setText(TimeText(static_cast<int>(duration * m_lastShownPosition)));
        m_totalLabel->setText(TimeText(duration));
    }
    m_positionSlider->SetMarks(std::move(marks));
}

// ---- Speed panel -------------------------------------------------------------------------------------

std::string CVideoPlayerPane::SpeedTextAt(const RecordingItem& recording, float position, SpeedUnit unit)
{
    // With no GPS samples, or no sample at that moment, the text is empty and the panel shows
    // blank digits.
    if (recording.gpsSamples.empty())
        return "";
    // The share is turned into seconds into the recording: 0.5 of a 60 s recording asks for the
    // sample at 30 s.
    const float seconds = static_cast<float>(recording.duration) * position;
    const std::optional<GpsSample> sample = GetGpsSampleAt(recording, seconds);
    if (!sample)
        return "";
    // Readings of 4.0 or below, in the sample's own unit, are shown as 0.
    const double speed = sample->speed > 4.0 ? sample->speed : 0.0;
    // Checked on the raw reading before any unit conversion, so the limit does not change with the
    // unit shown.
    if (speed >= kDamagedSpeed) {
        WriteLog("damaged speed " + std::to_string(speed), kClass, "SetSpeedImage", kLogType, kLogLevelNormal);
        return "";
    }
    char text[32];
    // One decimal in the chosen unit, so a reading of 57.26 gives "57.3", which SpeedPanelImage
    // draws as three digits and a point.
    std::snprintf(text, sizeof text, "%.1f", SpeedInUnit(speed, unit));
    return text;
}

QImage CVideoPlayerPane::SpeedPanelImage(const std::string& text, SpeedUnit unit)
{
    // A fixed-size black canvas, so any part the background picture does not cover stays black.
    QImage panel(kSpeedPanelSize, QImage::Format_RGB32);
    panel.fill(Qt::black);
    QPainter painter(&panel);
    painter.drawPixmap(0, 0, ResourceManager::GetInstance()->LoadBitmap(
                                 unit == SpeedUnit::MilesPerHour ? SkinId::kSpeedPanelMph : SkinId::kSpeedPanel));
    // For the text the panel accepts, the point's index equals the number of integer digits.
    const std::size_t point = text.find('.');
    // x of each integer digit, by the length of the whole text.
    std::vector<int> digitX;
    // Integer digits are right-aligned, so the ones digit always sits at 43, just left of the
    // point at 54: "12.3" has length 4 and draws '1' at 32 and '2' at 43.
    if (text.size() == 5)
        digitX = {21, 32, 43};
    else if (text.size() == 4)
        digitX = {32, 43};
    else if (text.size() == 3)
        digitX = {43};
    // Only one to three integer digits followed by exactly one decimal are drawn. An empty text,
    // "7" or "1234.5" all get two blank digits instead.
    if (digitX.empty() || point != digitX.size() || point + 2 != text.size()) {
        painter.drawPixmap(43, kDigitTop, KeyedOutWhite(SkinId::kDigitBlank));
        painter.drawPixmap(kDecimalX, kDigitTop, KeyedOutWhite(SkinId::kDigitBlank));
    } else {
        // Skin ids from kDigit0 upward are taken as the digits 0 to 9; any character that is not a
        // digit is drawn as 0.
        auto digitBitmap = [](char c) { return SkinId::kDigit0 + (c >= '0' && c <= '9' ? c - '0' : 0); };
        for (std::size_t i = 0; i < digitX.size(); ++i)
            painter.drawPixmap(digitX[i], kDigitTop, KeyedOutWhite(digitBitmap(text[i])));
        painter.drawPixmap(kDecimalX, kDigitTop, KeyedOutWhite(digitBitmap(text[point + 1])));
    }
    // The point is drawn in every case, even over blank digits.
    painter.drawPixmap(kPointX, kDigitTop, KeyedOutWhite(SkinId::kDigitPoint));
    return panel;
}

// The unit is read at every call, so a change of display units shows from the next report on.
void CVideoPlayerPane::ShowSpeedPanel(const std::string& text)
{
    WriteLog(text.empty() ? "Speed Ui Init" : "Speed Ui Update", kClass, text.empty() ? "InitImage" : "UpdateSpeedImage",
             kLogType, kLogLevelFrequent);
    m_speedPanel->SetBitmap(QPixmap::fromImage(SpeedPanelImage(text, CurrentDisplayUnits().speed)));
}

void CVideoPlayerPane::ShowSpeedInCurrentUnit()
{
    const RecordingItem* recording = m_session.GetCurrentRecording();
    // m_lastPositionValue is -1 from a new recording until its first position report is shown, and
    // in that time the panel stays blank.
    ShowSpeedPanel(recording && m_lastPositionValue >= 0 ? SpeedTextAt(*recording, m_lastShownPosition) : "");
}

// Returns a copy of the panel as shown, in the same 32-bit format SpeedPanelImage draws.
QImage CVideoPlayerPane::SpeedPanelPicture() const
{
    return m_speedPanel->Bitmap().toImage().convertToFormat(QImage::Format_RGB32);
}

// ---- Arithmetic --------------------------------------------------------------------------------------

QString CVideoPlayerPane::TimeText(int seconds)
{
    // Negative times show as zero.
    seconds = std::max(seconds, 0);
    // Minutes and seconds, each at least two digits: 125 gives "02:05", and 3725 gives "62:05"
    // because minutes are not carried into hours.
    return QString::asprintf("%.2d:%.2d", seconds / 60, seconds % 60);
}

// NaN counts as 0 and shares outside 0 to 1 are clamped before scaling, and the result is
// truncated, so 1.2 gives kPositionMax and -0.3 gives 0.
int CVideoPlayerPane::SliderValue(float position)
{
    if (std::isnan(position))
        position = 0.0f;
    position = std::clamp(position, 0.0f, 1.0f);
    return static_cast<int>(position * kPositionMax);
}

// Paused with a known frame count, a step is one frame's share of the slider. Otherwise it is one
// second's worth of slider units times the scan interval, divided before multiplying. The result
// is kept between 1 and kPositionMax, so even a very long recording moves at least one unit.
int CVideoPlayerPane::StepUnits(int duration, int totalFrames, int scanInterval, bool paused)
{
    long long step = 0;
    if (paused && totalFrames > 0)
        step = kPositionMax / totalFrames;
    else if (duration > 0)
        step = static_cast<long long>(kPositionMax / duration) * scanInterval;
    return static_cast<int>(std::clamp<long long>(step, 1, kPositionMax));
}

// Slider positions 1 to 7 map to rates 0.1 to 2.0, with 4 giving normal speed. Positions outside
// the range are clamped, so 0 gives 0.1 and 9 gives 2.0.
float CVideoPlayerPane::RateOfSpeedPosition(int position)
{
    static constexpr std::array<float, 7> kRates{0.1f, 0.25f, 0.5f, 1.0f, 1.25f, 1.5f, 2.0f};
    return kRates[static_cast<std::size_t>(std::clamp(position, 1, 7) - 1)];
}

// ---- Transport ---------------------------------------------------------------------------------------

void CVideoPlayerPane::OnBnClickedPlayBtn()
{
    LogClick("OnBnClickedPlayBtn");
    // Without a current recording nothing is posted, yet the button's look still flips below.
    if (m_session.GetCurrentRecording())
        Post(VIDEO_PLAY);
    // The look follows the pane's own toggle, not m_paused, which only messages from the session
    // change.
    SetPlayLook(!m_playToggle);
    m_playToggle = !m_playToggle;
}

void CVideoPlayerPane::OnBnClickedPreviousBtn()
{
    LogClick("OnBnClickedPreviousBtn");
    int32_t index = 0;
    // Fills index only when a neighbour exists; found tells PlayNeighbour which case applies.
    const bool found = m_session.GetPreviousIndex(index);
    PlayNeighbour(found, index, VIDEO_PREVIOUS);
    LogClick("OnBnClickedPreviousBtn", "end");
}

void CVideoPlayerPane::OnBnClickedNextBtn()
{
    LogClick("OnBnClickedNextBtn");
    int32_t index = 0;
    const bool found = m_session.GetNextIndex(index);
    PlayNeighbour(found, index, VIDEO_NEXT);
    LogClick("OnBnClickedNextBtn", "end");
}

// Posts three messages in order: select the index, load it, then move. At either end of the list
// the first recording is loaded and stopped instead, and the step buttons are greyed.
void CVideoPlayerPane::PlayNeighbour(bool found, int32_t index, int32_t message)
{
    if (!found) {
        // At the end of the list the first recording is loaded and stopped.
        SetPlayLook(false);
        SetStepButtonsUsable(false);
        index = 0;
        message = VIDEO_STOP;
    }
    // The selection goes first, so the load and the final move act on the new index.
    auto select = std::make_unique<MessageParam>();
    select->index = index;
    Post(VIDEO_INDEX_SELECT, std::move(select));
    Post(VIDEO_MEDIA_LOAD);
    Post(message);
}

void CVideoPlayerPane::OnBnClickedRewindBtn()
{
    LogClick("OnBnClickedRewindBtn");
    PostStep(false);
}

void CVideoPlayerPane::OnBnClickedForwardBtn()
{
    LogClick("OnBnClickedForwardBtn");
    PostStep(true);
}

// Moves by one frame when paused and the frame time is known, or else by StepUnits slider units
// from the thumb's current value. Either way, the new share is posted to the engine as a position
// write.
void CVideoPlayerPane::PostStep(bool forward)
{
    // Read once, so the check and the arithmetic use the same duration even if update() changes it
    // meanwhile.
    const int duration = m_duration;
    if (duration <= 0)
        return;
    auto param = std::make_unique<MessageParam>();
    const double frameSeconds = m_frameSeconds;
    if (m_paused && frameSeconds > 0.0) {
        // One picture of the front camera from the one shown. The moment is noted at once, so that a quick
        // second press steps on from this one rather than from the same picture again.
        const double frame = frameSeconds / duration;
        // With 0.04 s frames in a 60 s recording, one frame is about 0.00067 of the recording; the
        // result is clamped to the file's start and end.
        param->position = static_cast<float>(std::clamp(m_lastShownPosition + (forward ? frame : -frame), 0.0, 1.0));
        param->frameStep = forward ? 1 : -1;
        m_lastShownPosition = param->position;
    } else {
        const int step = StepUnits(duration, m_totalFrames, m_scanInterval, m_paused);
        const int from = m_positionSlider->value();
        // Works in slider units from the thumb as shown, so the step is measured from what the
        // user sees, not from the engine's last report.
        param->position = std::clamp((forward ? from + step : from - step) / double(kPositionMax), 0.0, 1.0);
    }
    Post(CHANGE_VIDEO_FRAME_POSITION, std::move(param));
    LogClick(forward ? "OnBnClickedForwardBtn" : "OnBnClickedRewindBtn", "end");
}

// The scroll code is ignored; every kind of scroll seeks to the slider's value.
void CVideoPlayerPane::OnPositionSliderScroll(int, int value)
{
    Seek(value);
}

void CVideoPlayerPane::Seek(int sliderValue)
{
    // Seek is the only place a slider value becomes a share again; on the trip clock that share is
    // of the trip.
    const double share = sliderValue / double(kPositionMax);
    if (!OnTripClock()) {
        SeekFile(static_cast<float>(share));
        return;
    }
    // The trip's seconds are mapped to a recording and a share within it; a moment outside the
    // trip does nothing.
    const auto moment = MomentAt(m_trip, share * m_trip.Seconds());
    if (!moment)
        return;
    // Still inside the current recording, so only the file position changes.
    if (static_cast<int>(moment->index) == m_tripIndex) {
        SeekFile(moment->position);
        return;
    }
    // Another recording of the trip: it is loaded and played from that moment, as Next would load it.
    ++m_seekCount;
    auto select = std::make_unique<MessageParam>();
    select->index = static_cast<int32_t>(moment->index);
    Post(VIDEO_INDEX_SELECT, std::move(select));
    auto load = std::make_unique<MessageParam>();
    // The load carries the share, so the new recording starts from the chosen moment instead of
    // from its beginning.
    load->position = moment->position;
    Post(VIDEO_MEDIA_LOAD, std::move(load));
    Post(NEW_VIDEO_PLAY);
}

void CVideoPlayerPane::SeekFile(float position)
{
    // A seek replaces the position reports and seeks still waiting, and position writes already handed to
    // this thread before it; every other message keeps its place.
    ++m_seekCount;
    m_session.DropWaitingMessages({VIDEO_FRAME_POSITION_CHANGED, CHANGE_VIDEO_FRAME_POSITION});
    // The thumb goes there at once.
    m_lastShownPosition = position;
    // While the thumb is held the slider is left under the pointer; the next report updates the
    // labels.
    if (!m_positionSlider->IsThumbHeld())
        ShowPositionOnClock();
    auto param = std::make_unique<MessageParam>();
    param->position = position;
    Post(CHANGE_VIDEO_FRAME_POSITION, std::move(param));
}

// ---- Speed, brightness, volume -----------------------------------------------------------------------

void CVideoPlayerPane::ChangeVideoPlaySpeedFromSpeedSlider()
{
    WriteLog("Speed Slider ", kClass, "ChangeVideoPlaySpeedFromSpeedSlider", kLogType, kLogLevelNormal);
    auto param = std::make_unique<MessageParam>();
    // Reads the thumb's position, which matches the new value both during actionTriggered and
    // after a programmatic setValue.
    param->rate = RateOfSpeedPosition(m_speedSlider->sliderPosition());
    m_speedLabel->setText(QString::asprintf("%.2f x", double(param->rate)));
    Post(CHANGE_VIDEO_SPEED, std::move(param));
}

void CVideoPlayerPane::ChangeVideoBrightnessFromBrightnessSlider()
{
    auto param = std::make_unique<MessageParam>();
    // Slider 0 to 100 becomes 0.0 to 2.0: 50 gives 1.0 and 75 gives 1.5.
    param->brightness = static_cast<float>(m_brightnessSlider->sliderPosition() / 50.0);
    Post(CHANGE_VIDEO_BRIGHTNESS, std::move(param));
}

void CVideoPlayerPane::ChangeVideoVolumeFromVolumeSlider()
{
    WriteLog("Volume Slider ", kClass, "ChangeVideoVolumeFromVolumeSlider", kLogType, kLogLevelNormal);
    // Kept so VIDEO_PLAYING can post the same volume to each newly playing recording.
    m_volume = m_volumeSlider->GetPos();
    auto param = std::make_unique<MessageParam>();
    param->volume = m_volume;
    Post(CHANGE_VIDEO_VOLUME, std::move(param));
}

void CVideoPlayerPane::OnBnClickedSpeedDefaultBtn()
{
    LogClick("OnBnClickedSpeedDefaultBtn");
    // setValue raises no actionTriggered, so the rate is posted explicitly.
    m_speedSlider->setValue(kDefaultSpeedPosition);
    ChangeVideoPlaySpeedFromSpeedSlider();
    LogClick("OnBnClickedSpeedDefaultBtn", "end");
}

void CVideoPlayerPane::OnBnClickedBrightnessDefaultBtn()
{
    LogClick("OnBnClickedBrightnessDefaultBtn");
    m_brightnessSlider->setValue(kDefaultBrightness);
    ChangeVideoBrightnessFromBrightnessSlider();
    LogClick("OnBnClickedBrightnessDefaultBtn", "end");
}

// Swaps the button's bitmaps between the muted and sound pictures and repaints it; m_muted is left
// to the caller.
void CVideoPlayerPane::SetMuteLook(bool muted)
{
    if (muted)
        m_muteButton->LoadBitmaps(quint16(SkinId::kMutedNormal), quint16(SkinId::kMutedPressed));
    else
        m_muteButton->LoadBitmaps(quint16(SkinId::kSoundNormal), quint16(SkinId::kSoundPressed));
    m_muteButton->update();
}

void CVideoPlayerPane::OnBnClickedMuteBtn()
{
    LogClick("OnBnClickedMuteBtn");
    const int min = m_volumeSlider->GetRangeMin(), max = m_volumeSlider->GetRangeMax();
    // Muting saves the current position and moves the thumb to 0, kept inside the slider's range;
    // unmuting puts the saved position back, clamped the same way.
    if (!m_muted) {
        m_savedVolume = m_volumeSlider->GetPos();
        m_volumeSlider->SetPos(std::clamp(0, min, max));
    } else {
        m_volumeSlider->SetPos(std::clamp(m_savedVolume, min, max));
    }
    m_muted = !m_muted;
    SetMuteLook(m_muted);
    m_volumeSlider->update();
    // Either way, the volume now shown is what goes to the engine.
    ChangeVideoVolumeFromVolumeSlider();
    LogClick("OnBnClickedMuteBtn", "end");
}

// Keeps the new volume inside the range, so at 95 a step of +10 gives 100.
void CVideoPlayerPane::StepVolume(int delta)
{
    m_volumeSlider->SetPos(
        std::clamp(m_volumeSlider->GetPos() + delta, m_volumeSlider->GetRangeMin(), m_volumeSlider->GetRangeMax()));
    m_volumeSlider->update();
    if (m_muted) {
        m_muted = false;
        SetMuteLook(false);
    }
    // Posted in every case: after a mute the engine would otherwise stay silent under a sound-on button.
    ChangeVideoVolumeFromVolumeSlider();
}

// Handles both the live Moving and the final Moved signal; the last argument, which tells them
// apart, is not used.
void CVideoPlayerPane::OnVolumeSliderMoved(int controlId, int position, bool)
{
    // Signals carrying another control's id are ignored.
    if (controlId != kVolumeSliderId)
        return;
    m_volumeSlider->SetPos(std::clamp(position, m_volumeSlider->GetRangeMin(), m_volumeSlider->GetRangeMax()));
    m_volumeSlider->update();
    // Moving the volume always unmutes.
    m_muted = false;
    SetMuteLook(false);
    ChangeVideoVolumeFromVolumeSlider();
}

// The first channel gets the folder as well; the second writes its still only for two-channel
// recordings.
void CVideoPlayerPane::CaptureSnapshot(const std::string& path, const std::string& folder)
{
    m_firstChannel->CaptureVideoSnapshot(path, folder);
    m_secondChannel->CaptureVideoSnapshot(path);
}

// ---- Control states ----------------------------------------------------------------------------------

void CVideoPlayerPane::SetPlayLook(bool playing)
{
    // Playing shows the pause pictures, and paused shows the play pictures.
    SetIconSet(m_playButton, playing ? kPlayingIcons : kPausedIcons);
}

// Greys rewind and forward and turns them off together, so the look and the clickable state match.
void CVideoPlayerPane::SetStepButtonsUsable(bool usable)
{
    if (usable) {
        SetIconSet(m_rewindButton, kRewindIcons);
        SetIconSet(m_forwardButton, kForwardIcons);
    } else {
        SetDisabledLook(m_rewindButton, SkinId::kRewindDisabled);
        SetDisabledLook(m_forwardButton, SkinId::kForwardDisabled);
    }
    m_rewindButton->setEnabled(usable);
    m_forwardButton->setEnabled(usable);
}

// Changes pictures only; EnableVideoButtonUi also switches the buttons on or off. Enabling gives
// the play button its pause pictures.
void CVideoPlayerPane::SetVideoButtonUiImage(bool enable)
{
    if (enable) {
        SetIconSet(m_previousButton, kPreviousIcons);
        SetIconSet(m_rewindButton, kRewindIcons);
        SetIconSet(m_playButton, kPlayingIcons);
        SetIconSet(m_forwardButton, kForwardIcons);
        SetIconSet(m_nextButton, kNextIcons);
    } else {
        SetDisabledLook(m_previousButton, SkinId::kPreviousDisabled);
        SetDisabledLook(m_rewindButton, SkinId::kRewindDisabled);
        SetDisabledLook(m_playButton, SkinId::kPlayDisabled);
        SetDisabledLook(m_forwardButton, SkinId::kForwardDisabled);
        SetDisabledLook(m_nextButton, SkinId::kNextDisabled);
    }
}

void CVideoPlayerPane::EnableVideoButtonUi(bool enable)
{
    SetVideoButtonUiImage(enable);
    for (CButtonStyle* button : {m_previousButton, m_rewindButton, m_playButton, m_forwardButton, m_nextButton})
        button->setEnabled(enable);
}

void CVideoPlayerPane::EnablePlayerSliderUi(bool enable)
{
    // A copy of the slider's state, checked by JumpToIncident before it seeks.
    m_positionSliderEnabled = enable ? 1 : 0;
    m_positionSlider->setEnabled(enable);
}

// Both times go back to zero; the slider is left alone.
void CVideoPlayerPane::initLabelUi()
{
    m_elapsedLabel->setText(TimeText(0));
    m_totalLabel->setText(TimeText(0));
}

// Brings every control back to the no-recording state: zero times, thumb at 0, slider off, channel
// 1 view, channel buttons hidden, play look, step buttons greyed and a blank speed panel.
void CVideoPlayerPane::ResetPlayerUi()
{
    initLabelUi();
    m_positionSlider->setValue(0);
    EnablePlayerSliderUi(false);
    SelectViewMode(kChannel1View);
    ShowOrHideChannelBtn(1);
    SetPlayLook(false);
    SetStepButtonsUsable(false);
    ShowSpeedPanel("");
}

// ---- Session messages --------------------------------------------------------------------------------

void CVideoPlayerPane::update(int32_t message, MessageParam* param)
{
    // Runs on the dispatch thread. Plain fields are read and written here, widgets are touched
    // only inside OnUiThread lambdas, and those lambdas get copies of what they need.
    switch (message) {
    case VIDEO_FILES_OPENED:
        LogUpdate("VIDEO_FILES_OPENED Msg");
        // Files are open: the transport buttons become usable and show the playing look.
        OnUiThread(this, [this] {
            EnableVideoButtonUi(true);
            SetPlayLook(true);
        });
        break;
    case VIDEO_PREVIOUS:
    case VIDEO_NEXT:
    case NEW_VIDEO_PLAY: {
        // Checked before any child acts on it, since this pane hears each message first.
        const RecordingItem* recording = m_session.GetCurrentRecording();
        if (!CurrentFileExists(recording)) {
            m_metadataShown = false;
            // A zero duration makes PostStep and JumpToIncident return at once until metadata or
            // another recording arrives.
            m_duration = 0;
            OnUiThread(this, [this] {
                if (m_graph)
                    m_graph->ClearGraph();
                ResetPlayerUi();
            });
            // Announces the missing file; this pane handles that message too, further down, by
            // disabling the controls.
            Post(VIDEO_FILE_NOT_FOUND, nullptr);
            break;
        }
        LogUpdate("VIDEO_PREVIOUS NEW_VIDEO_PLAY VIDEO_NEXT Msg");
        // Copied here so the UI-thread step arithmetic has them before the metadata arrives; the
        // frame time comes from the first camera, the front one.
        m_duration = recording->duration;
        m_totalFrames = recording->totalFrames;
        m_frameSeconds = recording->cameras[0].frameSeconds;
        OnUiThread(this, [this] {
            // -1 matches no slider value, so the first report of the new recording is always
            // shown, even at 0.
            m_lastPositionValue = -1;
            m_positionSlider->SetMarks({});
            m_incidents.clear();
            initLabelUi();
            EnablePlayerSliderUi(true);
            ShowSpeedPanel("");
        });
        break;
    }
    // Figures out the marks, the trip and the channel buttons for the recording whose metadata was
    // just read.
    case VIDEO_METADATA_CREATED: {
        LogUpdate("VIDEO_METADATA_CREATED Msg");
        const RecordingItem* recording = m_session.GetCurrentRecording();
        QString total;
        int channels = 0;
        if (recording) {
            m_duration = recording->duration;
            m_totalFrames = recording->totalFrames;
            m_frameSeconds = recording->cameras[0].frameSeconds;
            total = TimeText(recording->duration);
            channels = recording->channelCount;
        }
        m_metadataShown = true;
        // Found on the dispatch thread and moved into the lambda, so the UI thread only copies the
        // result.
        std::vector<Incident> incidents =
            recording ? FindIncidents(*recording, CurrentIncidentSensitivity()) : std::vector<Incident>{};
        const int duration = recording ? recording->duration : 0;
        // The first channel found the trip when it heard of the same metadata, just before.
        TripTimeline trip = m_firstChannel ? m_firstChannel->CurrentTrip() : TripTimeline{};
        // The index shown is also what filters position writes: a report for any other index is
        // dropped until this recording's metadata has been shown.
        const int index = m_session.currentIndex;
        OnUiThread(this, [this, total, channels, duration, incidents = std::move(incidents), trip = std::move(trip),
                          index] {
            m_incidents = incidents;
            m_trip = trip;
            m_tripIndex = index;
            m_positionSlider->SetMarks(IncidentMarks(incidents, duration));
            if (!total.isEmpty())
                m_totalLabel->setText(total);
            // On the trip clock the slider and labels are redrawn at once in trip time.
            if (OnTripClock())
                ShowPositionOnClock();
            SetPlayLook(true);
            // Two or more channels show the channel buttons. Fewer hide them and force channel 1
            // view, so a hidden second pane is never left chosen.
            if (channels >= 2) {
                ShowOrHideChannelBtn(0);
            } else {
                ShowOrHideChannelBtn(1);
                SelectViewMode(kChannel1View);
            }
        });
        break;
    }
    case VIDEO_PLAYING: {
        // Each newly playing recording gets the pane's current volume posted again.
        auto volume = std::make_unique<MessageParam>();
        volume->volume = m_volume;
        Post(CHANGE_VIDEO_VOLUME, std::move(volume));
        // m_paused decides in PostStep between frame steps and slider steps.
        m_paused = false;
        OnUiThread(this, [this] {
            EnablePlayerSliderUi(true);
            SetPlayLook(true);
            SetStepButtonsUsable(true);
        });
        break;
    }
    case VIDEO_PAUSE:
        LogUpdate("VIDEO_PAUSE Msg");
        // Before metadata is shown, a pause leaves the button's look as it is.
        if (m_metadataShown)
            OnUiThread(this, [this] { SetPlayLook(false); });
        m_paused = true;
        break;
    case VIDEO_STOP:
        LogUpdate("VIDEO_STOP Msg");
        // After a stop, a pause changes no look until new metadata arrives.
        m_metadataShown = false;
        OnUiThread(this, [this] {
            m_positionSlider->SetMarks({});
            m_incidents.clear();
            ResetPlayerUi();
        });
        break;
    case VIDEO_END_REACHED: {
        LogUpdate("VIDEO_END_REACHED Msg");
        // The times are filled in here; the lambda then sets both labels to the full duration and
        // puts the thumb at its end.
        const RecordingItem* recording = m_session.GetCurrentRecording();
        const QString total = TimeText(recording ? recording->duration : 0);
        OnUiThread(this, [this, total] {
            ShowSpeedPanel("");
            m_positionSlider->setValue(m_positionSlider->maximum());
            m_elapsedLabel->setText(total);
            m_totalLabel->setText(total);
        });
        break;
    }
    case VIDEO_FRAME_POSITION_CHANGED:
    // Engine reports and the pane's own writes take the same path, so a write shows at once, even
    // before the engine confirms it.
    case CHANGE_VIDEO_FRAME_POSITION: {
        LogUpdate("VIDEO_FRAME_POSITION_CHANGED Msg");
        if (!param)
            break;
        // value is the truncated slider units used for comparison; position is the clamped share
        // kept for times and speed.
        const int value = SliderValue(param->position);
        const float position = std::isnan(param->position) ? 0.0f : std::clamp(param->position, 0.0f, 1.0f);
        const RecordingItem* recording = m_session.GetCurrentRecording();
        // The speed text is worked out here, from the recording read on this thread.
        const std::string speed = recording ? SpeedTextAt(*recording, position) : "";
        // The count at the moment the message is handled; the lambda compares it with the count
        // when it runs.
        const unsigned seeks = m_seekCount;
        const int index = m_session.currentIndex;
        OnUiThread(this, [this, value, position, speed, seeks, index] {
            // A write from before the user's latest seek would move everything back. The value last shown is
            // compared here, where it was shown: a write dropped as stale must not hide the next one. So is a
            // write of a recording other than the one shown (the trip's next, before its metadata).
            if (seeks != m_seekCount || value == m_lastPositionValue || (m_tripIndex >= 0 && index != m_tripIndex))
                return;
            // Only reports that pass the checks update these, so a stale or dropped one never
            // blocks the next.
            m_lastPositionValue = value;
            m_lastShownPosition = position;
            // While the user holds the thumb it stays under the pointer; the times and speed follow it.
            if (!m_positionSlider->IsThumbHeld()) {
                ShowPositionOnClock();
            } else {
                // While the thumb is held, only the elapsed label moves, in trip or file time, and
                // the slider and total stay put.
                const int duration = m_duration;
                const auto trip = OnTripClock() ? TripSecondsAt(m_trip, static_cast<std::size_t>(m_tripIndex), position)
                                                : std::nullopt;
                m_elapsedLabel->setText(TimeText(static_cast<int>(trip.value_or(duration * position))));
            }
            ShowSpeedPanel(speed);
        });
        break;
    }
    case VIDEO_FRAME_POSITION_SLIDER_INTERVAL_VALUE_CHANGED:
        LogUpdate("VIDEO_FRAME_POSITION_SLIDER_INTERVAL_VALUE_CHANGED Msg");
        // The new interval takes effect at the next slider step in PostStep; a message without a
        // parameter leaves it unchanged.
        if (param)
            m_scanInterval = param->sliderInterval;
        break;
    case VIDEO_FILE_NOT_FOUND:
        // Leaves no usable control for the missing file: buttons off and greyed, slider off,
        // channel buttons hidden and times at zero.
        OnUiThread(this, [this] {
            EnableVideoButtonUi(false);
            EnablePlayerSliderUi(false);
            ShowOrHideChannelBtn(1);
            SetVideoButtonUiImage(false);
            initLabelUi();
        });
        break;
    default:
        break;
    }
}
