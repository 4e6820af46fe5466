// What playback of a real-size recording (1080p front, 720p rear, 30 fps) costs, in the player pane with the
// real engine, against two bare libVLC players that show what is visible.
//
//   tessaro_bench_realsize viewer <skin folder> <recording>
//       The player pane (770x708: each channel 770x463, or half of it in ALL) plays the recording; the CPU
//       of this process and of the X server over 8 s in CH1, CH2, ALL and CH1 again; 30 one-frame steps
//       while paused, each watched on the screen until the picture changes; the resident memory at first
//       play and after 240 quick Next clicks. Prints "VIEWER key=value ..." lines.
//   tessaro_bench_realsize reference <recording>
//       Per view, two bare players of the same file with the viewer's engine options: each visible channel
//       draws into a plain X window of the size the viewer gives it, a hidden one decodes without drawing.
//       Prints "REFERENCE key=value ..." lines.
//
// The X server's process id comes in TESSARO_XSERVER_PID: its drawing work counts as the program's.
#include "support/PlaybackMainWindowStandIn.h"
#include "playback/CFirstChannelVideoPane.h"
#include "playback/CSecondChannelVideoPane.h"
#include "playback/CVideoPlayerPane.h"

#include "widgets/ResourceManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <vlc/vlc.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kPaneWidth = 770, kPaneHeight = 708, kVideoHeight = 463;
constexpr int kSettleMs = 3000, kMeasureMs = 8000;
constexpr int kSteps = 30;
constexpr int kNextClicks = 240;

// CPU seconds (user + system) a process has used, from /proc.
double CpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0.0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double utime = 0, stime = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stod(field);
        if (i == 15)
            stime = std::stod(field);
    }
    return (utime + stime) / double(sysconf(_SC_CLK_TCK));
}

pid_t XServerPid()
{
    const char* pid = std::getenv("TESSARO_XSERVER_PID");
    return pid ? static_cast<pid_t>(std::atoi(pid)) : 0;
}

double ResidentMiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0.0;
}

double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())));
    return values[at];
}

// CPU of this process and of the X server over a span, as percent of one core.
class CpuSpan {
public:
    CpuSpan() : m_self(CpuSeconds(getpid())), m_x(XServerPid() ? CpuSeconds(XServerPid()) : 0.0), m_wall(Now()) {}
    double SelfPct() const { return 100.0 * (CpuSeconds(getpid()) - m_self) / (Now() - m_wall); }
    double XPct() const { return XServerPid() ? 100.0 * (CpuSeconds(XServerPid()) - m_x) / (Now() - m_wall) : 0.0; }

private:
    static double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }
    double m_self, m_x, m_wall;
};

// Pictures an engine player has shown and lost so far.
struct Pictures {
    int shown = 0, lost = 0;
};
Pictures PicturesOf(libvlc_media_player_t* player)
{
    Pictures pictures;
    if (!player)
        return pictures;
    libvlc_media_t* media = libvlc_media_player_get_media(player);
    libvlc_media_stats_t stats{};
    if (media && libvlc_media_get_stats(media, &stats)) {
        pictures.shown = stats.i_displayed_pictures;
        pictures.lost = stats.i_lost_pictures;
    }
    if (media)
        libvlc_media_release(media);
    return pictures;
}

// ---- The viewer ---------------------------------------------------------------------------------------

// Runs the event loop for ms, sleeping while there is nothing to do (a loop of processEvents() would spin
// and be counted as the pane's CPU).
void RunFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

template <typename Done>
bool RunUntil(Done done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        RunFor(10);
    return done();
}

class Watcher final : public IListener {
public:
    void update(int32_t message, MessageParam*) override
    {
        if (message == VIDEO_PLAYING)
            playing = true;
        if (message == VIDEO_PAUSE)
            playing = false;
        if (message == VIDEO_FRAME_POSITION_CHANGED)
            ++reports;
    }
    std::atomic<bool> playing{false};
    std::atomic<int> reports{0};
};

class Graph final : public QWidget, public IGSensorGraph {
public:
    explicit Graph(QWidget* parent) : QWidget(parent) {}
    void ClearGraph() override {}
    QWidget* GraphWidget() override { return this; }
};

// The pixels of a widget as they are on the screen (the engine's own window included).
QImage OnScreen(QWidget* widget)
{
    const QPoint at = widget->mapToGlobal(QPoint(0, 0));
    return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), widget->width(), widget->height()).toImage();
}

int RunViewer(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s viewer <skin folder> <recording>\n", argv[0]);
        return 2;
    }
    QApplication application(argc, argv);
    std::filesystem::current_path(argv[2]);
    ResourceManager::GetInstance();
    std::vector<std::string> engineOptions{"--gl=none", "--gles2=none"};
    // For trying an engine option on the viewer alone.
    if (const char* extra = std::getenv("TESSARO_BENCH_VIEWER_OPTION"))
        engineOptions.push_back(extra);
    VlcFunctionExecutor::SetExtraEngineOptions(engineOptions);
    const std::string recording = argv[3];
    int status = 0;
    {
        PlaybackSession session;
        PlaybackMainWindowStandIn mainWindow(session);
        Watcher watcher;
        session.AddListener(&mainWindow);
        session.AddListener(&watcher);
        auto* pane = new CVideoPlayerPane(nullptr, session, *VlcFunctionExecutor::Instance(),
                                          [](QWidget* parent, PlaybackSession&) { return new Graph(parent); });
        pane->setGeometry(0, 0, kPaneWidth, kPaneHeight);
        pane->show();

        // Enough recordings (the same file) for every Next click to load another one.
        std::vector<std::unique_ptr<RecordingItem>> items;
        for (int i = 0; i <= kNextClicks + 5; ++i)
            items.push_back(std::make_unique<RecordingItem>(DateTime::FromCalendar(2012, 8, 20, 15, 30, 12), Always,
                                                            recording, "REC_20120820_153012_F.avi"));
        session.SetRecordings(std::move(items));
        session.Post(VIDEO_FILES_OPENED, std::make_unique<MessageParam>());
        auto select = std::make_unique<MessageParam>();
        select->index = 0;
        session.Post(VIDEO_INDEX_SELECT, std::move(select));
        session.Post(VIDEO_MEDIA_LOAD, std::make_unique<MessageParam>());
        session.Post(NEW_VIDEO_PLAY, std::make_unique<MessageParam>());
        if (!RunUntil([&] { return watcher.playing.load() && watcher.reports >= 2; }, 20000)) {
            std::fprintf(stderr, "realsize: the recording did not play\n");
            return 1;
        }

        // CPU per view. The channels' shown pictures tell whether the visible ones kept up.
        struct View {
            const char* name;
            void (CVideoPlayerPane::*select)();
        };
        const View views[] = {{"ch1", &CVideoPlayerPane::OnBnClickedFirstChannelVideoBtn},
                              {"ch2", &CVideoPlayerPane::OnBnClickedSecondChannelVideoBtn},
                              {"all", &CVideoPlayerPane::OnBnClickedAllChannelVideoBtn},
                              {"ch1_after_ch2", &CVideoPlayerPane::OnBnClickedFirstChannelVideoBtn}};
        double rssFirstPlay = 0.0;
        for (const View& view : views) {
            (pane->*view.select)();
            RunFor(kSettleMs);
            const auto front0 = PicturesOf(pane->FirstChannel()->Player().get());
            const auto rear0 = PicturesOf(pane->SecondChannel()->Player().get());
            const CpuSpan span;
            RunFor(kMeasureMs);
            const double self = span.SelfPct(), x = span.XPct();
            const auto front1 = PicturesOf(pane->FirstChannel()->Player().get());
            const auto rear1 = PicturesOf(pane->SecondChannel()->Player().get());
            const double seconds = kMeasureMs / 1000.0;
            std::printf("VIEWER view=%s cpu_pct=%.1f process_pct=%.1f xserver_pct=%.1f front_shown_per_s=%.1f "
                        "front_lost=%d rear_shown_per_s=%.1f rear_lost=%d rss_mib=%.0f\n",
                        view.name, self + x, self, x, (front1.shown - front0.shown) / seconds,
                        front1.lost - front0.lost, (rear1.shown - rear0.shown) / seconds, rear1.lost - rear0.lost,
                        ResidentMiB());
            std::fflush(stdout);
            if (rssFirstPlay == 0.0)
                rssFirstPlay = ResidentMiB();
        }

        // One-frame steps while paused: each press must change the picture on the screen.
        pane->OnBnClickedPlayBtn();
        RunUntil([&] { return !watcher.playing.load(); }, 5000);
        RunFor(1000);
        QWidget* surface = pane->FirstChannel()->VideoSurface();
        QImage before = OnScreen(surface);
        int misses = 0;
        std::vector<double> stepMs;
        for (int step = 0; step < kSteps; ++step) {
            QElapsedTimer clock;
            clock.start();
            pane->OnBnClickedForwardBtn();
            bool changed = false;
            while (clock.elapsed() < 1500) {
                RunFor(2);
                if (OnScreen(surface) != before) {
                    changed = true;
                    break;
                }
            }
            if (changed)
                stepMs.push_back(double(clock.nsecsElapsed()) / 1e6);
            else
                ++misses;
            // A press comes when the last picture has settled, as a user's does.
            RunFor(150);
            before = OnScreen(surface);
        }
        std::printf("VIEWER steps=%d step_misses=%d step_ms_p50=%.1f step_ms_p99=%.1f step_ms_max=%.1f\n", kSteps,
                    misses, Percentile(stepMs, 0.5), Percentile(stepMs, 0.99), Percentile(stepMs, 1.0));
        std::fflush(stdout);

        // Quick Next clicks while playing, then a few seconds of play.
        pane->OnBnClickedPlayBtn();
        RunUntil([&] { return watcher.playing.load(); }, 5000);
        double rssPeak = 0.0;
        for (int click = 0; click < kNextClicks; ++click) {
            pane->OnBnClickedNextBtn();
            RunFor(100);
            rssPeak = std::max(rssPeak, ResidentMiB());
        }
        // Playing again: position reports come in.
        RunFor(1000);
        const int reportsBefore = watcher.reports;
        const bool playsAfter = RunUntil([&] { return watcher.reports >= reportsBefore + 3; }, 20000);
        RunFor(4000);
        std::printf("VIEWER rss_first_play_mib=%.0f rss_peak_during_next_mib=%.0f rss_after_240_next_mib=%.0f "
                    "plays_after=%d\n",
                    rssFirstPlay, rssPeak, ResidentMiB(), playsAfter ? 1 : 0);
        std::fflush(stdout);
        if (!playsAfter)
            status = 1;

        session.StopDelivery();
        delete pane;
        session.Shutdown();
    }
    VlcFunctionExecutor::DestroyInstance();
    ResourceManager::DestroyInstance();
    return status;
}

// ---- The reference: two bare players ---------------------------------------------------------------------

class BarePlayer {
public:
    // window 0: decodes without drawing. track 1 is the rear camera, chosen as the viewer chooses it.
    BarePlayer(const char* file, uint32_t window, int track)
    {
        std::vector<const char*> options{"-I", "dummy", "--ignore-config", "--no-osd", "--disable-screensaver",
                                         "--no-snapshot-preview", "--gl=none", "--gles2=none"};
        if (!window)
            options.push_back("--vout=dummy");
        m_vlc = libvlc_new(static_cast<int>(options.size()), options.data());
        libvlc_media_t* media = libvlc_media_new_path(m_vlc, file);
        libvlc_media_add_option(media, ":avcodec-hw=none");
        m_player = libvlc_media_player_new_from_media(media);
        libvlc_media_release(media);
        if (window)
            libvlc_media_player_set_xwindow(m_player, window);
        libvlc_video_set_aspect_ratio(m_player, "16:9");
        if (track == 1)
            libvlc_event_attach(libvlc_media_player_event_manager(m_player), libvlc_MediaPlayerPlaying, &ChooseRear,
                                this);
        libvlc_media_player_play(m_player);
        libvlc_audio_set_volume(m_player, track == 1 ? 0 : 30);
    }
    ~BarePlayer()
    {
        libvlc_media_player_stop(m_player);
        libvlc_media_player_release(m_player);
        libvlc_release(m_vlc);
    }
    BarePlayer(const BarePlayer&) = delete;
    BarePlayer& operator=(const BarePlayer&) = delete;
    libvlc_media_player_t* Player() const { return m_player; }

private:
    // The codec setup is only in the first frame: the track must be chosen as playback starts.
    static void ChooseRear(const libvlc_event_t*, void* self)
    {
        auto* player = static_cast<BarePlayer*>(self)->m_player;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (libvlc_video_set_track(player, -1) != 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        while (libvlc_video_set_track(player, 1) != 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    libvlc_instance_t* m_vlc = nullptr;
    libvlc_media_player_t* m_player = nullptr;
};

int RunReference(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s reference <recording>\n", argv[0]);
        return 2;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    auto makeWindow = [&](int x, int width) {
        const xcb_window_t window = xcb_generate_id(connection);
        const uint32_t black = screen->black_pixel;
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, int16_t(x), 0, uint16_t(width),
                          kVideoHeight, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL,
                          &black);
        xcb_map_window(connection, window);
        xcb_flush(connection);
        return window;
    };
    struct View {
        const char* name;
        int frontWidth, rearWidth;  // 0: hidden
    };
    const View views[] = {{"ch1", kPaneWidth, 0}, {"ch2", 0, kPaneWidth}, {"all", kPaneWidth / 2, kPaneWidth / 2}};
    for (const View& view : views) {
        const uint32_t frontWindow = view.frontWidth ? makeWindow(0, view.frontWidth) : 0;
        const uint32_t rearWindow = view.rearWidth ? makeWindow(view.frontWidth, view.rearWidth) : 0;
        double self = 0, x = 0;
        Pictures front0, rear0, front1, rear1;
        {
            BarePlayer front(argv[2], frontWindow, 0);
            BarePlayer rear(argv[2], rearWindow, 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMs));
            front0 = PicturesOf(front.Player());
            rear0 = PicturesOf(rear.Player());
            const CpuSpan span;
            std::this_thread::sleep_for(std::chrono::milliseconds(kMeasureMs));
            self = span.SelfPct();
            x = span.XPct();
            front1 = PicturesOf(front.Player());
            rear1 = PicturesOf(rear.Player());
        }
        const double seconds = kMeasureMs / 1000.0;
        std::printf("REFERENCE view=%s cpu_pct=%.1f process_pct=%.1f xserver_pct=%.1f front_shown_per_s=%.1f "
                    "rear_shown_per_s=%.1f\n",
                    view.name, self + x, self, x, (front1.shown - front0.shown) / seconds,
                    (rear1.shown - rear0.shown) / seconds);
        std::fflush(stdout);
        for (uint32_t window : {frontWindow, rearWindow})
            if (window)
                xcb_destroy_window(connection, window);
        xcb_flush(connection);
    }
    xcb_disconnect(connection);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "viewer")
        return RunViewer(argc, argv);
    if (mode == "reference")
        return RunReference(argc, argv);
    std::fprintf(stderr, "usage: %s viewer <skin folder> <recording> | reference <recording>\n", argv[0]);
    return 2;
}
