// A drive played through: the recordings of a card of consecutive recordings play one after the other in
// the real player pane (the real engine, under Xvfb), and a thread of its own watches the pixels of both
// cameras' surfaces on the X server (what is really shown, not when a call was made). At each boundary:
// the time from the last new picture of one recording to the first of the next, less one frame interval;
// how far apart the two cameras' clocks are afterwards; and the process's peak memory against what one
// recording costs.
#include "support/PlaybackMainWindowStandIn.h"
#include "playback/CFirstChannelVideoPane.h"
#include "playback/CSecondChannelVideoPane.h"
#include "playback/CVideoPlayerPane.h"
#include "recording/CFileLoader.h"
#include "widgets/ResourceManager.h"

#include <QApplication>
#include <QElapsedTimer>

#include <dlfcn.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Keeps the fraction, so picture gaps shorter than a millisecond are not rounded away.
double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// An empty G-sensor graph for the pane's graph factory: clearing does nothing and the widget it
// offers is itself.
class Graph final : public QWidget, public IGSensorGraph {
public:
    explicit Graph(QWidget* parent) : QWidget(parent) {}
    void ClearGraph() override {}
    QWidget* GraphWidget() override { return this; }
};

// One new picture seen on a surface: when, and which recording was the session's current one.
struct Picture {
    // The time is taken after the poll that found the change, so it trails the actual display by
    // up to one polling round.
    Clock::time_point at;
    // Pictures are assigned to recordings by this value, so a picture caught just before the index
    // moves counts for the earlier recording.
    int recording;
};

// Polls the pixels of the windows on its own X connection and notes each change.
class PictureWatch {
public:
    // m_seen gets one list per window before the thread starts. The thread is started last, in the
    // constructor body, so it sees every member set. m_current is a reference, so the atomic it
    // names must outlive the watch.
    PictureWatch(std::vector<std::uint32_t> windows, const std::atomic<int32_t>& current)
        : m_windows(std::move(windows)), m_current(current), m_seen(m_windows.size())
    {
        m_thread = std::thread([this] { Run(); });
    }
    // The thread ends its current round first, which means one pass of image reads plus 0.5 ms,
    // before the join returns.
    ~PictureWatch()
    {
        m_stop = true;
        m_thread.join();
    }
    // Returns a copy made under the lock, so the caller can walk it while the thread keeps
    // appending. window is a position in the order the windows were given: 0 front, 1 rear.
    std::vector<Picture> Seen(std::size_t window)
    {
        std::lock_guard lock(m_lock);
        return m_seen[window];
    }

private:
    void Run()
    {
        // A null display name makes xcb use the DISPLAY environment variable, which here is the
        // server the pane draws on.
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        // The start value 0 is also what Hash returns for an unreadable or black window, so the
        // first entry for a window is its first readable, non-black picture.
        std::vector<std::uint64_t> last(m_windows.size(), 0);
        while (!m_stop) {
            for (std::size_t i = 0; i < m_windows.size(); ++i) {
                const std::uint64_t hash = Hash(connection, m_windows[i]);
                // A frame that hashes the same as the previous one adds nothing, so only changes
                // of the shown picture are counted.
                if (hash == 0 || hash == last[i])
                    continue;
                last[i] = hash;
                std::lock_guard lock(m_lock);
                m_seen[i].push_back({Clock::now(), m_current.load()});
            }
            // The real sampling interval is this 0.5 ms plus the time needed to read every
            // window's image in the round.
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        xcb_disconnect(connection);
    }
    // A hash of the window's pixels (children included, as on screen); 0 when it cannot be read or is black.
    static std::uint64_t Hash(xcb_connection_t* connection, std::uint32_t window)
    {
        // The geometry is asked for on every call, so a window that has been resized is still read
        // whole.
        auto geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
        if (!geometry)
            return 0;
        const int width = geometry->width, height = geometry->height;
        std::free(geometry);
        // Reads the whole window from its origin in Z-pixmap form with every plane (mask all
        // ones).
        auto image = xcb_get_image_reply(
            connection, xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, width, height, ~0u), nullptr);
        if (!image)
            return 0;
        const std::uint8_t* data = xcb_get_image_data(image);
        const int length = xcb_get_image_data_length(image);
        std::uint64_t hash = 1469598103934665603ull, sum = 0;
        // Hashes every third byte. sum records whether any sampled byte is non-zero: an all-black
        // frame gives sum 0, and the function returns 0.
        for (int i = 0; i < length; i += 3) {
            hash = (hash ^ data[i]) * 1099511628211ull;
            sum += data[i];
        }
        std::free(image);
        return sum ? hash : 0;
    }

    std::vector<std::uint32_t> m_windows;
    const std::atomic<int32_t>& m_current;
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;
    std::vector<std::vector<Picture>> m_seen;
    std::thread m_thread;
};

// Looks for the status line that starts with field (rfind at 0 is a prefix test) and reads the kB
// figure after it. For example, "VmRSS:   204800 kB" gives 200.0. The result is 0 when the line is
// absent.
double ResidentMb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::atof(line.c_str() + std::string(field).size()) / 1024.0;
    return 0.0;
}

// Pumps Qt events in slices of up to 5 ms until done holds or ms have passed, then checks done
// once more. With a done that is always false, it simply keeps events flowing for ms; the settling
// waits below use it this way.
template <typename Done>
bool RunUntil(Done done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// The engine's clock of a pane's player, ms; -1 without one. The viewer never asks for it, so the bench
// looks it up itself.
long long PlayerMs(VlcFunctionExecutor& vlc, const std::shared_ptr<libvlc_media_player_t>& player)
{
    using GetTime = libvlc_time_t (*)(libvlc_media_player_t*);
    // Looked up once from the engine's module. If the symbol is missing, every call returns -1.
    static const auto getTime = reinterpret_cast<GetTime>(dlsym(vlc.m_module, "libvlc_media_player_get_time"));
    return player && getTime ? static_cast<long long>(getTime(player.get())) : -1;
}

}  // namespace

int RunPlayback(int argc, char** argv)
{
    // Expects program, "play", skin folder and card folder; any other count prints the usage and
    // returns 2.
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s play <skin folder> <card folder>\n", argv[0]);
        return 2;
    }
    QApplication application(argc, argv);
    // The working directory becomes the skin folder before the resource manager is first fetched.
    std::filesystem::current_path(argv[2]);
    ResourceManager::GetInstance();
    // The engine options are set before the first call to Instance.
    VlcFunctionExecutor::SetExtraEngineOptions({"--gl=none", "--gles2=none"});
    VlcFunctionExecutor& vlc = *VlcFunctionExecutor::Instance();

    CFileLoader loader;
    RecordingList items = loader.ScanRecordings({argv[3]}, {});
    const int count = static_cast<int>(items.size());
    int status = 0;
    {
        PlaybackSession session;
        PlaybackMainWindowStandIn mainWindow(session);
        session.AddListener(&mainWindow);
        auto* pane = new CVideoPlayerPane(nullptr, session, vlc,
                                          [](QWidget* parent, PlaybackSession&) { return new Graph(parent); });
        pane->resize(1280, 720);
        pane->show();
        pane->OnBnClickedAllChannelVideoBtn();
        // Half a second of events lets the pane lay itself out before the idle memory baseline is
        // read.
        RunUntil([] { return false; }, 500);
        const double idleMb = ResidentMb("VmRSS:");

        // The native X window ids of the two surfaces, front at index 0 and rear at index 1. The
        // watch starts before any recording is set, so the first pictures are caught.
        PictureWatch watch({static_cast<std::uint32_t>(pane->FirstChannel()->VideoSurface()->winId()),
                            static_cast<std::uint32_t>(pane->SecondChannel()->VideoSurface()->winId())},
                           session.currentIndex);
        session.SetRecordings(std::move(items));
        session.Post(VIDEO_FILES_OPENED, std::make_unique<MessageParam>());
        auto select = std::make_unique<MessageParam>();
        select->index = 0;
        session.Post(VIDEO_INDEX_SELECT, std::move(select));
        session.Post(VIDEO_MEDIA_LOAD, std::make_unique<MessageParam>());
        session.Post(NEW_VIDEO_PLAY, std::make_unique<MessageParam>());
        RunUntil([&] { return mainWindow.playing.load(); }, 20000);
        RunUntil([] { return false; }, 1500);
        const double oneMb = ResidentMb("VmRSS:");

        // The two cameras' clocks 1.5 s after each boundary.
        std::vector<double> drifts;
        // Counts the handovers already sampled, so each new handover triggers one drift reading.
        int seenHandovers = 0;
        QElapsedTimer whole;
        whole.start();
        // Runs until the last recording is current and count-1 handovers have been reported. It
        // stops early after 60 s per recording or on any reported end. For example, 5 recordings
        // allow 300 s and need index 4 and 4 handovers.
        while (session.currentIndex < count - 1 || mainWindow.handovers < count - 1) {
            if (whole.elapsed() > 60000LL * count || mainWindow.ends > 0)
                break;
            if (mainWindow.handovers > seenHandovers) {
                seenHandovers = mainWindow.handovers;
                // Events keep running during this wait. If another handover happens inside it, the
                // count jumps by two and only one drift is taken for both.
                RunUntil([] { return false; }, 1500);
                const long long front = PlayerMs(vlc, pane->FirstChannel()->Player());
                const long long rear = PlayerMs(vlc, pane->SecondChannel()->Player());
                // A drift is recorded only when both players report a clock; it is the absolute
                // difference in ms.
                if (front >= 0 && rear >= 0)
                    drifts.push_back(std::abs(double(front - rear)));
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        RunUntil([] { return false; }, 1000);
        // VmHWM is the high-water mark of resident memory, so it covers the whole run, idle phase
        // included.
        const double peakMb = ResidentMb("VmHWM:");

        // Frames are assumed to come at 30 per second (33.3 ms). Even seamless playback leaves one
        // interval between the last picture and the next, so pictures 40 ms apart give a gap of
        // 6.7 ms.
        const double frameMs = 1000.0 / 30.0;
        std::vector<double> gaps, firstApart;
        const std::vector<Picture> front = watch.Seen(0), rear = watch.Seen(1);
        // For the boundary between recordings boundary-1 and boundary, it finds the last front
        // picture of the earlier recording and the first front and rear pictures of the later one.
        // A default time_point means none was found.
        for (int boundary = 1; boundary < count; ++boundary) {
            Clock::time_point lastBefore{}, firstAfter{}, rearAfter{};
            for (const Picture& picture : front) {
                if (picture.recording == boundary - 1)
                    lastBefore = picture.at;
                if (picture.recording == boundary && firstAfter == Clock::time_point{})
                    firstAfter = picture.at;
            }
            for (const Picture& picture : rear)
                if (picture.recording == boundary && rearAfter == Clock::time_point{})
                    rearAfter = picture.at;
            // A boundary without front pictures on both sides is left out of gaps, which sets
            // status to 1 below.
            if (lastBefore == Clock::time_point{} || firstAfter == Clock::time_point{})
                continue;
            const double gap = Ms(firstAfter - lastBefore) - frameMs;
            gaps.push_back(gap);
            if (rearAfter != Clock::time_point{})
                firstApart.push_back(std::abs(Ms(rearAfter - firstAfter)));
            std::printf("boundary %d: front gap %.1f ms (less one frame), rear's first picture %.1f ms after the "
                        "front's\n",
                        boundary, gap, rearAfter != Clock::time_point{} ? Ms(rearAfter - firstAfter) : -1.0);
        }
        // Gives -1 for an empty list, so a measure with no samples shows as -1 in the RESULT line.
        const auto maxOf = [](const std::vector<double>& values) {
            return values.empty() ? -1.0 : *std::max_element(values.begin(), values.end());
        };
        const double worthMb = oneMb - idleMb;
        std::printf("%d recordings, %d handovers, %d reloads; pictures seen: front %zu, rear %zu\n", count,
                    mainWindow.handovers.load(), mainWindow.ends.load(), front.size(), rear.size());
        std::printf("RSS: idle %.1f MB, one recording playing %.1f MB, peak %.1f MB\n", idleMb, oneMb, peakMb);
        // A single key=value line. rss_extra is peak memory beyond the one-recording figure, and
        // recording_worth is one recording beyond idle.
        std::printf("RESULT boundary_gap_ms_max=%.1f sync_drift_ms_max=%.1f first_pictures_apart_ms_max=%.1f "
                    "frame_interval_ms=%.1f rss_peak_mb=%.1f rss_extra_mb=%.1f recording_worth_mb=%.1f "
                    "boundaries=%zu\n",
                    maxOf(gaps), maxOf(drifts), maxOf(firstApart), frameMs, peakMb, peakMb - oneMb, worthMb,
                    gaps.size());
        std::fflush(stdout);
        // The run fails unless every one of the count-1 boundaries gave a front gap; for example,
        // 4 recordings need 3.
        if (gaps.size() != static_cast<std::size_t>(count - 1))
            status = 1;

        // Delivery is stopped before the pane is deleted, and the session is shut down after that.
        // The watch, declared after the session, is still polling until the block closes and
        // destroys it first.
        session.StopDelivery();
        delete pane;
        session.Shutdown();
    }
    // The singletons are destroyed only after the session, pane and watch are gone.
    VlcFunctionExecutor::DestroyInstance();
    ResourceManager::DestroyInstance();
    return status;
}
