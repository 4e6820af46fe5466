/*
 * Plots the G-sensor trace of the playing recording in a CGraphStatic, with the X, Y and Z values
 * of the current moment shown below it, and a cursor that follows playback. Session messages may
 * arrive off the user-interface thread: anything that touches widgets is posted through
 * OnUiThread, and metadata is copied into m_current first. When the trip view is on and the list's
 * TripTracks knows at least two recordings for the current path, the joined trip trace replaces
 * the recording's own, with its boundaries marked. m_cursorIndex and m_cursorSeconds keep the last
 * position, so every Replot puts the cursor back on the trace it draws.
 */
#include "ui/graph/GyroscopeGraphControl.h"

#include "infra/DiagnosticLog.h"
#include "recording/AVIFileLoader.h"
#include "ui/graph/CGraphStatic.h"
#include "ui/list/TripTracks.h"
#include "infra/StringTable.h"
#include "infra/StringIds.h"
#include "widgets/LoadText.h"
#include "widgets/SkinFont.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Used both as the log's class and as the function name of the create and Init entries.
constexpr const char* kClass = "GyroscopeGraphControl";
// Indexed by the X..Z axis values, like kCaptionIds, kValueIds and kAxisColors.
constexpr std::array<const char*, 3> kCaptionTexts{"X :", "Y :", "Z :"};

// Below the plot: captions and read-outs in a row, one axis every 150 pixels.
constexpr int kPlotRightMargin = 11;
// The plot leaves 40 pixels below it for the row of texts, which stands 30 above the bottom: a
// 300-pixel pane gets a 260-pixel plot and its texts at y 270.
constexpr int kPlotBottomMargin = 40;
constexpr int kTextsAboveBottom = 30;
// X's caption sits at 20 and its value at 50, Y's at 170 and 200, Z's at 320 and 350.
constexpr int kAxisSpacing = 150;
constexpr int kCaptionLeft = 20;
constexpr int kValueLeft = 50;
constexpr QSize kTextSize(60, 15);
// Tall enough to read, small enough that "-3.750000" fits the read-out's 60 pixels.
constexpr int kTextCellHeight = 13;

// A position outside 0..1 (or not a number) reads the nearest end, never past the samples.
float ClampedPosition(float position)
{
    // std::clamp returns a NaN unchanged, because every comparison with it is false, so NaN is
    // caught first. Otherwise 1.3 reads 1.0 and -0.2 reads 0.0.
    if (std::isnan(position))
        return 0.0f;
    return std::clamp(position, 0.0f, 1.0f);
}

// The id becomes the object name, so a text can be found by its number. Mouse events pass through
// the label to the pane, where a press drags the window.
QLabel* MakeText(QWidget* parent, int id, const QString& text, const QColor& color, Qt::Alignment alignment)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::number(id));
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setFont(SkinFont(QStringLiteral("MS Shell Dlg"), kTextCellHeight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->resize(kTextSize);
    return label;
}

}  // namespace

// The subscription is made last, after InitGraph has set the range and drawn the empty plot, so no
// message reaches a graph that is not ready.
GyroscopeGraphControl::GyroscopeGraphControl(QWidget* parent, PlaybackSession& session)
    : QWidget(parent), m_session(session), m_graph(new CGraphStatic(this))
{
    WriteLog("create", kClass, kClass, kLogType, kLogLevelNormal);
    m_graph->setObjectName(QString::number(kGraphId));
    for (int axis = X; axis <= Z; ++axis) {
        m_captions[axis] = MakeText(this, kCaptionIds[axis], QString::fromLatin1(kCaptionTexts[axis]),
                                    kAxisColors[axis], Qt::AlignLeft);
        m_values[axis] = MakeText(this, kValueIds[axis], QString::fromLatin1(kNoValue), kAxisColors[axis],
                                  Qt::AlignRight);
    }
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    setAutoFillBackground(true);
    // Shortcuts are the main window's; the pane never takes the keyboard from it.
    setFocusPolicy(Qt::NoFocus);

    WriteLog("Init", kClass, kClass, kLogType, kLogLevelNormal);
    InitGraph();
    m_listening = SessionSubscription(m_session, *this);
}

GyroscopeGraphControl::~GyroscopeGraphControl()
{
    // Unsubscribes first, so no session message reaches the pane while its members are being
    // destroyed.
    m_listening.Reset();
}

void GyroscopeGraphControl::InitGraph()
{
    m_graph->SetYRange(kYRange);
    m_graph->DrawEmpty();
}

void GyroscopeGraphControl::update(int32_t message, MessageParam* param)
{
    switch (message) {
    case VIDEO_STOP:
        OnUiThread(this, [this] {
            ResetValueTexts();
            ClearGraphNow();
        });
        break;
    case VIDEO_END_REACHED:
        // The trace stays; the moment has gone.
        OnUiThread(this, [this] {
            ResetValueTexts();
            PlaceCursor(std::nullopt, std::nullopt);
        });
        break;
    case VIDEO_METADATA_CREATED: {
        // The recording is read on the calling thread, and the posted lambda gets only a copy. A
        // recording with no valid start time counts from 0, which still orders its own samples.
        const RecordingItem* item = m_session.GetCurrentRecording();
        if (!item)
            break;
        Current current{item->path, item->startTime.IsValid() ? EpochSeconds(item->startTime) : 0.0,
                        item->gSensorSamples, item->gSensorTimes, IncidentMarks(*item)};
        OnUiThread(this, [this, current = std::move(current)] {
            m_current = current;
            // A new recording's sample numbers mean nothing for the old cursor, so the cursor
            // stays hidden until the next position.
            m_cursorIndex.reset();
            m_cursorSeconds.reset();
            Replot();
        });
        break;
    }
    case VIDEO_FRAME_POSITION_CHANGED:
        if (param)
            OnPosition(param->position);
        break;
    default:
        break;
    }
}

void GyroscopeGraphControl::ClearGraph()
{
    OnUiThread(this, [this] {
        ResetValueTexts();
        ClearGraphNow();
    });
}

// Touches the graph and the state directly, so it must already run on the user-interface thread.
// ClearGraph posts it there.
void GyroscopeGraphControl::ClearGraphNow()
{
    m_current = Current{};
    m_trace.reset();
    m_cursorIndex.reset();
    m_cursorSeconds.reset();
    m_graph->RemoveAllSeries();
    m_graph->DrawEmpty();
}

void GyroscopeGraphControl::SetTripTracks(TripTracks* tracks)
{
    m_tripTracks = tracks;
    if (tracks)
        connect(tracks, &TripTracks::Changed, this, [this] {
            if (m_tripShown)
                Replot();
        });
}

void GyroscopeGraphControl::ShowTrip(bool shown)
{
    // Asking for the state already set neither logs nor redraws.
    if (shown == m_tripShown)
        return;
    WriteLog(shown ? "Trip graph on" : "Trip graph off", kClass, "ShowTrip", kLogType, kLogLevelNormal);
    m_tripShown = shown;
    Replot();
}

void GyroscopeGraphControl::Replot()
{
    const std::shared_ptr<const TripTrack> trip =
        m_tripShown && m_tripTracks && !m_current.path.empty() ? m_tripTracks->TrackOf(m_current.path) : nullptr;
    // Cleared before the choice, so the fallback to the recording's own trace places the cursor by
    // sample index, not by trip time.
    m_trace.reset();
    // A trip of one recording adds nothing, so the recording's own trace is drawn, with its
    // incidents.
    if (!trip || trip->parts.size() < 2) {
        if (m_current.path.empty())
            return;  // nothing played yet: the empty plot stays
        ShowRecordingGraph(m_current.samples, m_current.marks);
        PlaceCursor(m_cursorIndex, m_cursorSeconds);
        return;
    }
    TripTrace trace = JoinTripTrace(*trip);
    std::vector<GraphMark> marks;
    for (const std::size_t boundary : trace.boundaries)
        marks.push_back({boundary, kBoundaryMarkColor});
    // The recording's incidents where their moments fall in the trip, over the boundaries.
    for (const GraphMark& mark : m_current.marks)
        if (mark.index < m_current.times.size())
            if (const auto index = TripTraceIndexAt(trace, m_current.start + m_current.times[mark.index]))
                marks.push_back({*index, mark.color});
    WriteLog("Trip graph: " + std::to_string(trip->parts.size()) + " recordings, " +
                 std::to_string(trace.samples.size()) + " samples, " + std::to_string(trace.boundaries.size()) +
                 " boundaries",
             kClass, "Replot", kLogType, kLogLevelNormal);
    ShowRecordingGraph(trace.samples, std::move(marks));
    // Kept only after drawing, for PlaceCursor just below and for later positions.
    m_trace = std::move(trace);
    PlaceCursor(m_cursorIndex, m_cursorSeconds);
}

// Both forms are stored, so a switch between trip and recording can place the cursor again. On a
// trace without seconds, no cursor shows.
void GyroscopeGraphControl::PlaceCursor(std::optional<std::size_t> indexInRecording, std::optional<double> seconds)
{
    m_cursorIndex = indexInRecording;
    m_cursorSeconds = seconds;
    if (m_trace && seconds)
        m_graph->SetCursor(TripTraceIndexAt(*m_trace, m_current.start + *seconds));
    else
        m_graph->SetCursor(m_trace ? std::nullopt : indexInRecording);
}

void GyroscopeGraphControl::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* trip = menu.addAction(LoadText(StringId::kShowTripGraph));
    trip->setCheckable(true);
    trip->setChecked(m_tripShown);
    trip->setEnabled(m_tripTracks != nullptr);
    connect(trip, &QAction::triggered, this, [this](bool on) { ShowTrip(on); });
    menu.exec(event->globalPos());
    event->accept();
}

// Incidents at the current sensitivity. One with no G-sensor sample at its moment gets no mark.
std::vector<GraphMark> GyroscopeGraphControl::IncidentMarks(const RecordingItem& item)
{
    std::vector<GraphMark> marks;
    for (const Incident& incident : FindIncidents(item, CurrentIncidentSensitivity()))
        if (const std::optional<std::size_t> index = GetGSensorSampleIndexAt(item, incident.time))
            marks.push_back({*index, IncidentColour(incident.kind)});
    return marks;
}

void GyroscopeGraphControl::ShowRecordingGraph(const std::vector<GSensorSample>& samples, std::vector<GraphMark> marks)
{
    // Returns the old value buffers to the graph, and AddSeries reuses them. The reserve below
    // follows AddSeries so that it grows the reused buffer.
    m_graph->RemoveAllSeries();
    // With no samples, the plot is left empty and the read-outs show kNoValue.
    if (samples.empty()) {
        m_graph->DrawEmpty();
        ResetValueTexts();
        return;
    }
    GraphSeries* x = m_graph->AddSeries(kAxisColors[X], 1);
    GraphSeries* y = m_graph->AddSeries(kAxisColors[Y], 1);
    GraphSeries* z = m_graph->AddSeries(kAxisColors[Z], 1);
    for (GraphSeries* series : {x, y, z})
        series->values.reserve(samples.size());
    for (const GSensorSample& sample : samples) {
        m_graph->AddPoint(x, sample.x);
        m_graph->AddPoint(y, sample.y);
        m_graph->AddPoint(z, sample.z);
    }
    m_graph->SetMarks(std::move(marks));
    m_graph->Draw();
}

void GyroscopeGraphControl::OnPosition(float position)
{
    const RecordingItem* item = m_session.GetCurrentRecording();
    if (!item)
        return;
    // A fraction of the length: in a 60-second recording, position 0.25 is 15 seconds, and the
    // sample at that time is shown.
    const float seconds = static_cast<float>(item->duration) * ClampedPosition(position);
    const std::optional<std::size_t> index = GetGSensorSampleIndexAt(*item, seconds);
    if (!index)
        return;
    const GSensorSample& sample = item->gSensorSamples[*index];
    // The cursor marks the sample the read-outs show, in the column where the trace draws it; on a trip's
    // trace, at the same moment of the trip.
    const double at = *index < item->gSensorTimes.size() ? item->gSensorTimes[*index] : double(seconds);
    OnUiThread(this, [this, index, at, x = ValueText(sample.x), y = ValueText(sample.y), z = ValueText(sample.z)] {
        SetValueTexts(x, y, z);
        PlaceCursor(index, at);
    });
}

QString GyroscopeGraphControl::ValueText(double g)
{
    // For example, -3.75 gives "   -3.750000", right-aligned in the 60-pixel read-out.
    return QString::asprintf("   %.6f", g);
}

void GyroscopeGraphControl::SetValueTexts(const QString& x, const QString& y, const QString& z)
{
    m_values[X]->setText(x);
    m_values[Y]->setText(y);
    m_values[Z]->setText(z);
}

void GyroscopeGraphControl::ResetValueTexts()
{
    const QString none = QString::fromLatin1(kNoValue);
    SetValueTexts(none, none, none);
}

void GyroscopeGraphControl::resizeEvent(QResizeEvent* event)
{
    const int width = event->size().width();
    const int height = event->size().height();
    // Resize leaves a blank image, so the graph is drawn again at once. The cursor's column is
    // worked out again from the new width when it is painted.
    m_graph->setGeometry(0, 0, width - kPlotRightMargin, height - kPlotBottomMargin);
    m_graph->Resize();
    m_graph->Draw();
    for (int axis = X; axis <= Z; ++axis) {
        const int top = height - kTextsAboveBottom;
        m_captions[axis]->move(kCaptionLeft + kAxisSpacing * axis, top);
        m_values[axis]->move(kValueLeft + kAxisSpacing * axis, top);
    }
}

void GyroscopeGraphControl::keyPressEvent(QKeyEvent* event)
{
    // Shortcuts are taken before key presses arrive; any other key stops here.
    event->accept();
}

void GyroscopeGraphControl::mousePressEvent(QMouseEvent* event)
{
    // The pane stands in for a caption: pressing on it drags the main window.
    if (event->button() == Qt::LeftButton)
        if (QWindow* window = this->window()->windowHandle())
            window->startSystemMove();
    event->accept();
}
