#pragma once

// The G-sensor pane under the videos: the whole X/Y/Z trace of the current recording, plotted once when its
// metadata has been read, with a mark at each incident found in it (impacts, hard braking), and three
// coloured read-outs of the sample at the playback position. The plot never scrolls; the read-outs and a
// cursor on the trace (at the sample they show) follow playback.
//
// Its right-click menu can show the whole trip instead (off until chosen): the trace of every recording of
// the played recording's trip, one after another on one time axis, a line where each recording begins,
// the cursor following playback across the trip. A recording that is in no trip shows alone.
//
// Threads: update() runs on the session's dispatch thread; it copies what it needs from the recording and
// queues every change of the plot and the read-outs to the user-interface thread, so drawing, resizing and
// painting all happen there, in the order the messages came.

#include "analysis/Incidents.h"
#include "analysis/TripTrack.h"
#include "widgets/IncidentColours.h"
#include "playback/IGSensorGraph.h"
#include "playback/SessionView.h"
#include "recording/RecordingItem.h"
#include "session/PlaybackSession.h"
#include "ui/graph/CGraphStatic.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class TripTracks;

class GyroscopeGraphControl : public QWidget, public IListener, public IGSensorGraph {
    Q_OBJECT
public:
    enum Axis { X, Y, Z };
    // One colour per axis: its caption, its read-out and its line.
    static constexpr std::array<QColor, 3> kAxisColors{QColor(255, 100, 0), QColor(255, 255, 100), QColor(0, 255, 64)};
    // The g value that spans the plot control's height.
    static constexpr double kYRange = 5.0;
    // The marks of the incidents across the plot: colours apart from the axes' and the white cursor.
    static constexpr QColor kImpactMarkColor = kImpactMarkColour;
    static constexpr QColor kHardBrakingMarkColor = kHardBrakingMarkColour;
    // What a read-out shows without a sample.
    static constexpr const char* kNoValue = "-";

    // Control ids, named in the log and by the tests.
    static constexpr int kGraphId = 1124;
    static constexpr std::array<int, 3> kValueIds{1125, 1126, 1127};
    static constexpr std::array<int, 3> kCaptionIds{1128, 1129, 1130};

    GyroscopeGraphControl(QWidget* parent, PlaybackSession& session);
    ~GyroscopeGraphControl() override;

    // IListener: dispatch thread.
    void update(int32_t message, MessageParam* param) override;

    // IGSensorGraph. ClearGraph may be called from any thread: it is queued behind earlier changes.
    void ClearGraph() override;
    QWidget* GraphWidget() override { return this; }

    // Plots a recording's samples (none: an empty graph and "-") with the marks. User-interface thread.
    void ShowRecordingGraph(const std::vector<GSensorSample>& samples, std::vector<GraphMark> marks = {});
    // A mark for each incident of the recording, at the G-sensor sample of its time. Any thread.
    static std::vector<GraphMark> IncidentMarks(const RecordingItem& item);
    // Shows the sample at a playback position (0..1) of the current recording in the read-outs and puts
    // the cursor on it; without one nothing changes. Dispatch thread (or wherever the session's current recording cannot change meanwhile).
    void OnPosition(float position);

    // The line where a recording of the trip begins.
    static constexpr QColor kBoundaryMarkColor{150, 150, 150};

    // Where the list's trips are found (none: never a trip). User-interface thread.
    void SetTripTracks(TripTracks* tracks);
    // Shows the played recording's whole trip, or the recording alone. User-interface thread.
    void ShowTrip(bool shown);
    bool TripShown() const { return m_tripShown; }
    // Whether the plot now holds a trip's trace (of more than one recording).
    bool PlotsTrip() const { return m_trace.has_value(); }

    // "   %.6f": how a read-out shows a value.
    static QString ValueText(double g);

    CGraphStatic* Graph() const { return m_graph; }
    QLabel* Caption(Axis axis) const { return m_captions[axis]; }
    QLabel* Value(Axis axis) const { return m_values[axis]; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // The played recording, as the user-interface thread keeps it.
    struct Current {
        std::string path;
        double start = 0.0;  // epoch seconds on the camera's clock
        std::vector<GSensorSample> samples;
        std::vector<double> times;
        std::vector<GraphMark> marks;
    };

    // Plots the recording or its trip, as chosen. User-interface thread.
    void Replot();
    // Puts the cursor at a moment of the played recording (seconds into it).
    void PlaceCursor(std::optional<std::size_t> indexInRecording, std::optional<double> seconds);

    void InitGraph();
    void ClearGraphNow();
    void SetValueTexts(const QString& x, const QString& y, const QString& z);
    void ResetValueTexts();

    PlaybackSession& m_session;
    CGraphStatic* m_graph;
    std::array<QLabel*, 3> m_captions{};
    std::array<QLabel*, 3> m_values{};
    QPointer<TripTracks> m_tripTracks;
    bool m_tripShown = false;
    Current m_current;
    std::optional<TripTrace> m_trace;  // the trip shown, if one is
    // The cursor's moment: the sample of the recording and its time (seconds into it).
    std::optional<std::size_t> m_cursorIndex;
    std::optional<double> m_cursorSeconds;
    SessionSubscription m_listening;  // last: removed before any other member goes
};
