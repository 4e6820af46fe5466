// How long the user-interface thread stalls while the player pane follows playback: a 1 ms heartbeat on
// that thread through idle play, through a 5 s drag of the position slider at 200 steps a second, and
// through Next clicks while long recordings' metadata is read; and how long a delivered position report
// takes to move the slider's thumb.
//
// Usage: tessaro_bench_playerpane <skin folder> <short recording> <long recording>
#include "support/PlaybackMainWindowStandIn.h"
#include "playback/CVideoPlayerPane.h"

#include "widgets/CMySliderControl.h"
#include "widgets/ResourceManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Takes the values by copy so sorting leaves the caller's order alone, and an empty set gives 0.
// The index is fraction times count, rounded down and capped at the last element: with 10 values,
// 0.5 picks index 5, 0.99 picks index 9, and 1.0 gives 10, capped to 9, the maximum.
double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())));
    return values[at];
}

// Notes when each position report was delivered and whether playback runs.
class Watcher final : public IListener {
public:
    // The fields are shared with the slider handler in main on the user-interface thread, hence
    // the atomics and the mutex.
    void update(int32_t message, MessageParam* param) override
    {
        if (message == VIDEO_PLAYING)
            playing = true;
        if (message == VIDEO_FRAME_POSITION_CHANGED && param) {
            std::lock_guard lock(mutex);
            // Keyed by the slider value the position maps to, so main can match a thumb move to
            // its report; a later report with the same value overwrites the earlier time.
            delivered[CVideoPlayerPane::SliderValue(param->position)] = Clock::now();
            ++reports;
        }
    }
    std::atomic<bool> playing{false};
    std::atomic<int> reports{0};
    std::mutex mutex;
    std::map<int, Clock::time_point> delivered;
};

// A graph whose clearing does nothing, handed to the pane's graph factory so the pane still gets a
// widget.
class Graph final : public QWidget, public IGSensorGraph {
public:
    explicit Graph(QWidget* parent) : QWidget(parent) {}
    void ClearGraph() override {}
    QWidget* GraphWidget() override { return this; }
};

// A 1 ms timer on the user-interface thread; a phase collects the gaps between its ticks beyond 1 ms.
class Heartbeat {
public:
    Heartbeat()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const auto now = Clock::now();
            // A stall is the gap beyond the 1 ms interval, floored at zero: a tick 4.3 ms after
            // the last records 3.3 ms, and one 0.8 ms after records 0. The last tick time is
            // updated even when not collecting, so a phase's first gap is measured from a real
            // tick.
            if (m_collecting)
                stalls.push_back(std::max(0.0, Ms(now - m_last) - 1.0));
            m_last = now;
        });
        m_last = Clock::now();
        m_timer.start();
    }
    void Begin()
    {
        stalls.clear();
        m_collecting = true;
    }
    // Stops collecting and hands back a copy of the phase's gaps.
    std::vector<double> End()
    {
        m_collecting = false;
        return stalls;
    }
    std::vector<double> stalls;

private:
    QTimer m_timer;
    Clock::time_point m_last;
    bool m_collecting = false;
};

// Keeps the event loop turning for ms milliseconds, each pass handling events for at most 5 ms, so
// timers, reports and repaints run.
void RunFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Turns the loop until done holds or ms milliseconds pass, 20 s by default; the final check lets a
// condition met on the last pass still count.
template <typename Done>
bool RunUntil(Done done, int ms = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// Gives the session one item per path, all with one fixed date, then posts files-opened, select
// index 0, media-load and play in that order.
void Open(PlaybackSession& session, const std::vector<std::string>& paths)
{
    std::vector<std::unique_ptr<RecordingItem>> items;
    for (const std::string& path : paths)
        items.push_back(std::make_unique<RecordingItem>(DateTime::FromCalendar(2012, 8, 20, 15, 30, 12), Always, path,
                                                        std::filesystem::path(path).filename().string()));
    session.SetRecordings(std::move(items));
    session.Post(VIDEO_FILES_OPENED, std::make_unique<MessageParam>());
    auto select = std::make_unique<MessageParam>();
    select->index = 0;
    session.Post(VIDEO_INDEX_SELECT, std::move(select));
    session.Post(VIDEO_MEDIA_LOAD, std::make_unique<MessageParam>());
    session.Post(NEW_VIDEO_PLAY, std::make_unique<MessageParam>());
}

void SendMouse(QWidget* widget, QEvent::Type type, QPoint at)
{
    // Press and move carry the left button as held; the release carries none, as the button is up
    // after it.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void Report(const char* phase, const std::vector<double>& values)
{
    std::printf("%-6s n=%zu p50=%.2f ms p99=%.2f ms max=%.2f ms\n", phase, values.size(), Percentile(values, 0.5),
                Percentile(values, 0.99), Percentile(values, 1.0));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <skin folder> <short recording> <long recording>\n", argv[0]);
        return 2;
    }
    QApplication application(argc, argv);
    std::filesystem::current_path(argv[1]);
    ResourceManager::GetInstance();
    VlcFunctionExecutor::SetExtraEngineOptions({"--gl=none", "--gles2=none"});
    const std::string shortRecording = argv[2], longRecording = argv[3];

    int status = 0;
    {
        PlaybackSession session;
        PlaybackMainWindowStandIn mainWindow(session);
        Watcher watcher;
        session.AddListener(&mainWindow);
        // Before the pane: a report's delivery is noted before the pane hands its thumb move on.
        session.AddListener(&watcher);
        auto* pane = new CVideoPlayerPane(nullptr, session, *VlcFunctionExecutor::Instance(),
                                          [](QWidget* parent, PlaybackSession&) { return new Graph(parent); });
        pane->resize(770, 708);
        pane->show();

        std::vector<double> lags;
        // The lag runs from the watcher noting a report to the slider showing that value, matched
        // by value; each match is erased so it counts once, and while the thumb is held all notes
        // are dropped because those moves come from the mouse.
        QObject::connect(pane->PositionSlider(), &QSlider::valueChanged, [&](int value) {
            const auto now = Clock::now();
            std::lock_guard lock(watcher.mutex);
            // The mouse moves the thumb while it holds it; only the pane's writes count.
            if (pane->PositionSlider()->IsThumbHeld()) {
                watcher.delivered.clear();
                return;
            }
            const auto found = watcher.delivered.find(value);
            if (found != watcher.delivered.end()) {
                lags.push_back(Ms(now - found->second));
                watcher.delivered.erase(found);
            }
        });

        Heartbeat heartbeat;
        // Idle play.
        Open(session, {shortRecording});
        // Playback must start and send at least two position reports within 20 s, or the exit
        // status becomes 1; the phases still run.
        if (!RunUntil([&] { return watcher.playing.load() && watcher.reports >= 2; }))
            status = 1;
        heartbeat.Begin();
        RunFor(5000);
        const std::vector<double> idle = heartbeat.End();

        // A 5 s drag at 200 steps a second, to and fro along the slider.
        CMySliderControl* slider = pane->PositionSlider();
        const QRect channel = slider->ChannelRect();
        const int y = channel.center().y();
        heartbeat.Begin();
        SendMouse(slider, QEvent::MouseButtonPress, slider->ThumbRect().center());
        QTimer drag;
        drag.setTimerType(Qt::PreciseTimer);
        int step = 0;
        QObject::connect(&drag, &QTimer::timeout, [&] {
            // The thumb runs to and fro 7 pixels a step: along counts up to twice the channel
            // width and folds back past it. For a 700-pixel channel, step 110 gives along 770,
            // folded to 1400 - 770 = 630, so x is 630 pixels from the left edge. The width is at
            // least 1 so the modulo never divides by zero.
            const int span = std::max(1, channel.width());
            const int along = (step * 7) % (2 * span);
            const int x = channel.left() + (along < span ? along : 2 * span - along);
            SendMouse(slider, QEvent::MouseMove, {x, y});
            ++step;
        });
        // A 5 ms interval gives 200 moves a second over the 5 s run.
        drag.start(5);
        RunFor(5000);
        drag.stop();
        // The release lands a third of the way along the channel.
        SendMouse(slider, QEvent::MouseButtonRelease, {channel.left() + channel.width() / 3, y});
        const std::vector<double> seek = heartbeat.End();
        // An unmeasured pause lets the seek settle before the next phase.
        RunFor(1500);

        // Next clicks while each newly loaded long recording's metadata is read on the dispatch thread.
        watcher.playing = false;
        // Twelve copies of the long recording, so each of the ten Next clicks moves to a further
        // item; playing was reset first, so this wait needs the new list to start.
        Open(session, std::vector<std::string>(12, longRecording));
        RunUntil([&] { return watcher.playing.load(); });
        heartbeat.Begin();
        double slowestClick = 0.0;
        for (int click = 0; click < 10; ++click) {
            // Times only the click handler's own call, before control returns to the event loop.
            const auto before = Clock::now();
            pane->OnBnClickedNextBtn();
            slowestClick = std::max(slowestClick, Ms(Clock::now() - before));
            RunFor(200);
        }
        // Keeps collecting a second after the last click so stalls that follow it still count.
        RunFor(1000);
        const std::vector<double> next = heartbeat.End();

        Report("idle", idle);
        Report("seek", seek);
        Report("next", next);
        std::printf("slowest Next click %.2f ms\n", slowestClick);
        std::printf("lag    n=%zu p50=%.2f ms p99=%.2f ms max=%.2f ms (drag steps %d)\n", lags.size(),
                    Percentile(lags, 0.5), Percentile(lags, 0.99), Percentile(lags, 1.0), step);
        // Gathers the headline figures as key=value pairs; it is printed even when status is 1.
        std::printf("RESULT gui_stall_idle_p99_ms=%.2f gui_stall_seek_p99_ms=%.2f gui_stall_seek_max_ms=%.2f "
                    "gui_stall_next_max_ms=%.2f slider_lag_p99_ms=%.2f\n",
                    Percentile(idle, 0.99), Percentile(seek, 0.99), Percentile(seek, 1.0), Percentile(next, 1.0),
                    Percentile(lags, 0.99));
        std::fflush(stdout);

        session.StopDelivery();
        delete pane;
        session.Shutdown();
    }
    VlcFunctionExecutor::DestroyInstance();
    ResourceManager::DestroyInstance();
    return status;
}
