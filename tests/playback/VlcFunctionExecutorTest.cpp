/*
 * Tests VlcFunctionExecutor, first loading libraries built from VlcStandIn.cpp and then the real
 * engine named by kLibraryName. The loading tests construct an adapter from a library path and
 * check whether construction throws VlcLoadError, and whether dlopen still sees the library
 * afterwards. The VlcWrappers fixture reads the journal of the loaded library through its two
 * exported helpers, so each wrapper's forwarded call and returned result can be checked, along
 * with its log line. The engine tests change static extra options, and each test clears them again
 * so later tests start with none.
 */
#include "playback/VlcFunctionExecutor.h"

#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

namespace {

// Builds the path lib<name>.so under VLC_STANDIN_DIR, e.g. StandIn("vlc_standin_complete") gives
// VLC_STANDIN_DIR + "/libvlc_standin_complete.so".
std::string StandIn(const std::string& name)
{
    return std::string(VLC_STANDIN_DIR) + "/lib" + name + ".so";
}

bool IsLoaded(const std::string& path)
{
    // RTLD_NOLOAD returns a handle only if the library is already mapped and never loads it, but a
    // returned handle still takes a reference.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    // Gives back the reference the probe just took, so the probe itself never keeps the library
    // loaded.
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

// The message a load failure carries, or "" when the load succeeded.
std::string LoadFailure(const std::string& library)
{
    // The adapter is destroyed at the end of the try block, so a successful load is also unloaded
    // before returning.
    try {
        VlcFunctionExecutor adapter(library.c_str());
        return "";
    } catch (const VlcLoadError& error) {
        return error.what();
    }
}

// Makes a pointer from an integer so calls can carry recognisable values; none is ever
// dereferenced, and the library records each one as its decimal value.
template <typename T>
T* Fake(std::uintptr_t value)
{
    return reinterpret_cast<T*>(value);
}

// Does nothing; passing a non-null callback makes libvlc_event_attach record "callback" rather
// than "none".
void OnEvent(const libvlc_event_t*, void*) {}

}  // namespace

TEST(VlcFunctionExecutorLoading, RefusesALibraryLackingAnyEntryPointAndUnloadsIt)
{
    // The first, the window binding, and one the viewer never calls: each alone makes the library unusable.
    for (const char* missing :
         {"libvlc_new", "libvlc_media_player_set_xwindow", "libvlc_media_player_get_state"}) {
        // Names the failing entry point in any failure message.
        SCOPED_TRACE(missing);
        // For "libvlc_new" this is the path VLC_STANDIN_DIR/libvlc_standin_without_libvlc_new.so.
        const std::string library = StandIn(std::string("vlc_standin_without_") + missing);
        // Guards against a load failing because the file is absent, since that gives a different
        // message.
        ASSERT_TRUE(std::filesystem::exists(library));
        EXPECT_EQ(LoadFailure(library), "Vlc Function is not imported.");
        // A refused library must also be unloaded again.
        EXPECT_FALSE(IsLoaded(library));
    }
}

TEST(VlcFunctionExecutorLoading, AMissingLibraryIsReportedAsSuch)
{
    TempDir dir;
    // Covers both an absolute path in an empty directory and a bare name that the dynamic loader
    // has to search for.
    EXPECT_EQ(LoadFailure(dir / "libvlc.so.5"), "libvlc.dll or libvlccore.dll file is not exist.");
    EXPECT_EQ(LoadFailure("libvlc-that-is-not-installed.so.5"), "libvlc.dll or libvlccore.dll file is not exist.");
}

TEST(VlcFunctionExecutorLoading, ACompleteLibraryStaysLoadedUntilTheAdapterGoes)
{
    const std::string library = StandIn("vlc_standin_complete");
    {
        VlcFunctionExecutor adapter(library.c_str());
        EXPECT_TRUE(IsLoaded(library));
        // A resolved pointer shows the entry points were bound while the library is loaded.
        EXPECT_NE(adapter.libvlc_media_player_get_state, nullptr);
    }
    EXPECT_FALSE(IsLoaded(library));
}

TEST(VlcFunctionExecutorLoading, TheSingleInstanceIsRetriedAfterAFailureAndThenKept)
{
    const std::string library = StandIn("vlc_standin_complete");
    // A failed first attempt leaves no instance behind.
    EXPECT_THROW(VlcFunctionExecutor::Instance("libvlc-that-is-not-installed.so.5"), VlcLoadError);
    // So this call loads again, this time with a path that works.
    VlcFunctionExecutor* first = VlcFunctionExecutor::Instance(library.c_str());
    ASSERT_NE(first, nullptr);
    // Once an instance exists, the path argument is ignored and the same object comes back.
    EXPECT_EQ(VlcFunctionExecutor::Instance("libvlc-that-is-not-installed.so.5"), first);
    VlcFunctionExecutor::DestroyInstance();
    // DestroyInstance must release the library as well as the object.
    EXPECT_FALSE(IsLoaded(library));
}

// Members are built in declaration order: the temporary directory first, then the current-path
// change and the log capture that use it, and the adapter last.
class VlcWrappers : public ::testing::Test {
protected:
    // The initializer list follows that same order, since each member depends on the ones declared
    // before it.
    VlcWrappers() : m_cwd(m_dir.path()), m_log(m_dir.path()), adapter(StandIn("vlc_standin_complete").c_str())
    {
        // Reaches the library's test-only exports through the module handle the adapter opened.
        journal = reinterpret_cast<const char* (*)()>(dlsym(adapter.m_module, "vlc_standin_journal"));
        clear = reinterpret_cast<void (*)()>(dlsym(adapter.m_module, "vlc_standin_clear"));
        // Starts each test with an empty journal.
        clear();
    }
    // Clears the published channel-2 player so tests that expect none, such as
    // SetTrackWithoutAChannelTwoPlayerCallsNothing, do not see one left by an earlier test.
    ~VlcWrappers() override { VlcFunctionExecutor::PublishSecondChannelPlayer(nullptr); }

    TempDir m_dir;
    ScopedCurrentPath m_cwd;
    LogCapture m_log;
    VlcFunctionExecutor adapter;
    // Set in the constructor body; null only until then.
    const char* (*journal)() = nullptr;
    void (*clear)() = nullptr;
};

TEST_F(VlcWrappers, EachLogsItsEntryPointThenCallsItAndHandsTheResultBack)
{
    auto* player = Fake<libvlc_media_player_t>(0x11);
    auto* media = Fake<libvlc_media_t>(0x22);
    auto* manager = Fake<libvlc_event_manager_t>(0x33);
    // 0x44 is recorded as 68, which identifies the published player in the set_track line.
    VlcFunctionExecutor::PublishSecondChannelPlayer(Fake<libvlc_media_player_t>(0x44));

    // call returns long so every wrapper fits one table: void wrappers return 0L and the event
    // manager pointer is cast to its integer value.
    struct Case {
        const char* entryPoint;
        const char* message;
        std::function<long()> call;
        std::string engineCall;
        long result;
    };
    // Fake values show up in decimal: player 0x11 as 17, media 0x22 as 34, manager 0x33 as 51,
    // window 0x2a00007 as 44040199 and manager 0xE0 as 224. The results 17, 23, 29, 31 and 37 are
    // the library's own returns, so matching them proves each wrapper passes its result through.
    const Case cases[] = {
        {"libvlc_media_player_play", "Media Player Play", [&] { return adapter.MediaPlayerPlay(player); },
         "play 17", 17},
        {"libvlc_media_player_stop", "Media Player Stop", [&] { adapter.MediaPlayerStop(player); return 0L; },
         "stop 17", 0},
        {"libvlc_media_player_set_xwindow", "Media Player Set Xwindow",
         [&] { adapter.MediaPlayerSetXwindow(player, 0x2a00007); return 0L; }, "set_xwindow 17 44040199", 0},
        {"libvlc_media_player_set_media", "Media Player Set Media",
         [&] { adapter.MediaPlayerSetMedia(player, media); return 0L; }, "set_media 17 34", 0},
        // Pausing never resumes: the flag is always 1.
        {"libvlc_media_player_set_pause", "Media Player Set Pause",
         [&] { adapter.MediaPlayerSetPause(player); return 0L; }, "set_pause 17 1", 0},
        {"libvlc_media_player_is_playing", "Media Player is Playing",
         [&] { return adapter.MediaPlayerIsPlaying(player); }, "is_playing 17", 23},
        {"libvlc_media_player_event_manager", "Event Manager",
         [&] { return static_cast<long>(reinterpret_cast<std::uintptr_t>(adapter.EventManager(player))); },
         "event_manager 17", 0xE0},
        {"libvlc_event_attach", "Event Attach",
         [&] { adapter.EventAttach(manager, libvlc_MediaPlayerPositionChanged, OnEvent); return 0L; },
         "event_attach 51 268 callback 0", 0},
        {"libvlc_audio_set_volume", "Audio Set Volume", [&] { return adapter.AudioSetVolume(player, 30); },
         "set_volume 17 30", 29},
        {"libvlc_media_player_set_rate", "Media Player Set Rate",
         [&] { return adapter.MediaPlayerSetRate(player, 0.25f); }, "set_rate 17 0.250000", 31},
        {"libvlc_media_player_set_position", "Media Player Set Position",
         [&] { adapter.MediaPlayerSetPosition(player, 0.5f); return 0L; }, "set_position 17 0.500000", 0},
        {"libvlc_media_player_next_frame", "Media Player Next Frame",
         [&] { adapter.MediaPlayerNextFrame(player); return 0L; }, "next_frame 17", 0},
        // The track is chosen on the channel-2 player, whichever player the caller deals with.
        {"libvlc_video_set_track", "Set Track", [&] { return adapter.SetTrack(1); }, "set_track 68 1", 37},
        {"libvlc_video_take_snapshot", "Snap Shot",
         [&] { adapter.SnapShot(player, "/tmp/still.png"); return 0L; }, "take_snapshot 17 0 /tmp/still.png 0 0", 0},
        {"libvlc_video_set_aspect_ratio", "Set Aspect Ratio",
         [&] { adapter.SetAspectRatio(player); return 0L; }, "set_aspect_ratio 17 (the picture's own)", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entryPoint);
        // Clearing per case leaves exactly one recorded call to compare.
        clear();
        // The log is compared against its count before the call, so earlier cases that logged the
        // same line do not matter.
        const int before = m_log.Count("VlcFunctionExecutor", c.entryPoint, c.message);
        EXPECT_EQ(c.call(), c.result);
        // Each recorded call ends in ';', so an extra or missing engine call changes the string.
        EXPECT_EQ(std::string(journal()), c.engineCall + ";");
        EXPECT_EQ(m_log.Count("VlcFunctionExecutor", c.entryPoint, c.message), before + 1);
    }
}

TEST_F(VlcWrappers, SetTrackWithoutAChannelTwoPlayerCallsNothing)
{
    // -1 with an empty journal shows that no engine function was reached.
    EXPECT_EQ(adapter.SetTrack(1), -1);
    EXPECT_STREQ(journal(), "");
}

TEST_F(VlcWrappers, SetTrackFollowsThePlayerPublishedLast)
{
    VlcFunctionExecutor::PublishSecondChannelPlayer(Fake<libvlc_media_player_t>(0x44));
    // 0x55 is recorded as 85; the later publication replaces 0x44.
    VlcFunctionExecutor::PublishSecondChannelPlayer(Fake<libvlc_media_player_t>(0x55));
    adapter.SetTrack(-1);
    EXPECT_STREQ(journal(), "set_track 85 -1;");
}

// Only options this engine knows: one it no longer knows is warned about on the terminal.
TEST(VlcFunctionExecutorUtilities, EngineOptionsAreOnlyOptionsTheEngineKnows)
{
    // Order matters here, since the comparison is against an exact vector.
    const std::vector<std::string> expected = {"-I", "dummy", "--ignore-config", "--no-osd",
                                               "--disable-screensaver", "--no-snapshot-preview"};
    EXPECT_EQ(VlcFunctionExecutor::EngineOptions(), expected);
}

TEST(VlcFunctionExecutorUtilities, WideToUtf8PathFitsTheBufferOrLeavesItAlone)
{
    // Four UTF-8 bytes, so 255 'a' plus this character is exactly 259 bytes, while 256 'a' plus it
    // would be 260.
    const std::wstring emoji = L"\U0001F697";  // four bytes in UTF-8
    struct Case {
        const char* name;
        std::wstring path;
        bool converted;
        std::string utf8;
    };
    const Case cases[] = {
        {"empty", L"", true, ""},
        {"ascii", L"/media/card/REC_20240101.avi", true, "/media/card/REC_20240101.avi"},
        {"korean", L"/home/\uC601\uC0C1.avi", true, "/home/\xEC\x98\x81\xEC\x83\x81.avi"},
        {"259 bytes", std::wstring(259, L'a'), true, std::string(259, 'a')},
        {"260 bytes", std::wstring(260, L'a'), false, ""},
        {"four-byte character ending at 259", std::wstring(255, L'a') + emoji, true,
         std::string(255, 'a') + "\xF0\x9F\x9A\x97"},
        {"four-byte character crossing 259", std::wstring(256, L'a') + emoji, false, ""},
        {"three-byte characters to 261", std::wstring(87, L'\uC601'), false, ""},
        {"lone surrogate", std::wstring(L"/a") + wchar_t(0xD800), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table shows at most 259 UTF-8 bytes are accepted: 259 'a' convert, 260 do not, and
        // 87 three-byte characters (261 bytes) do not.
        char buffer[VlcFunctionExecutor::kPathBufferSize];
        // Filling with '#' shows any write, so a failed conversion can be checked to leave every
        // byte untouched.
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(VlcFunctionExecutor::WideToUtf8Path(c.path, buffer), c.converted);
        if (c.converted)
            EXPECT_EQ(std::string(buffer), c.utf8);
        else
            EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, '#'));
    }
}

TEST(VlcFunctionExecutorEngine, TheRealEngineStartsWithItsOptionsAndIsReleasedCleanly)
{
    // Loads the real engine rather than the library built from VlcStandIn.cpp.
    VlcFunctionExecutor adapter(VlcFunctionExecutor::kLibraryName);
    libvlc_instance_t* instance = adapter.NewEngineInstance();
    ASSERT_NE(instance, nullptr);
    libvlc_media_player_t* player = adapter.libvlc_media_player_new(instance);
    ASSERT_NE(player, nullptr);
    // A freshly created player is not playing, so the real function returns 0.
    EXPECT_EQ(adapter.MediaPlayerIsPlaying(player), 0);
    adapter.libvlc_media_player_release(player);
    adapter.libvlc_release(instance);
}

TEST(VlcFunctionExecutorEngine, ExtraOptionsFollowItsOwnInEveryNewInstance)
{
    VlcFunctionExecutor adapter(VlcFunctionExecutor::kLibraryName);
    // The engine refuses an option it does not know, so a refusal shows the extra option was passed.
    VlcFunctionExecutor::SetExtraEngineOptions({"--an-option-no-engine-knows"});
    // A null instance is the sign that the unknown option reached the engine.
    EXPECT_EQ(adapter.NewEngineInstance(), nullptr);
    // Replaces the earlier extra options rather than adding to them, since this instance is
    // created successfully.
    VlcFunctionExecutor::SetExtraEngineOptions({"--gl=none", "--gles2=none"});
    libvlc_instance_t* instance = adapter.NewEngineInstance();
    EXPECT_NE(instance, nullptr);
    if (instance)
        adapter.libvlc_release(instance);
    // The extra options are static, so they are cleared for later tests.
    VlcFunctionExecutor::SetExtraEngineOptions({});
}

// The warm-up's instance loads the plug-ins early; the first real instance waits for it, and the warm one
// goes once a real one exists. An adapter that goes while its warm-up still runs waits for it.
TEST(VlcFunctionExecutorEngine, AWarmUpLeavesTheRealInstancesWorkingAndEndsWithTheAdapter)
{
    // Set before the adapter exists, so the warm-up instance also gets them.
    VlcFunctionExecutor::SetExtraEngineOptions({"--gl=none", "--gles2=none"});
    {
        VlcFunctionExecutor adapter(VlcFunctionExecutor::kLibraryName);
        adapter.StartWarmUp();
        adapter.StartWarmUp();  // a second call changes nothing
        libvlc_instance_t* first = adapter.NewEngineInstance();
        // The second instance is created after the warm one has gone.
        libvlc_instance_t* second = adapter.NewEngineInstance();
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        for (libvlc_instance_t* instance : {first, second}) {
            libvlc_media_player_t* player = adapter.libvlc_media_player_new(instance);
            ASSERT_NE(player, nullptr);
            adapter.libvlc_media_player_release(player);
            adapter.libvlc_release(instance);
        }
    }
    {
        VlcFunctionExecutor adapter(VlcFunctionExecutor::kLibraryName);
        // The adapter is destroyed at once, usually while its warm-up is still running.
        adapter.StartWarmUp();
    }
    // Resets the static options for the tests that follow.
    VlcFunctionExecutor::SetExtraEngineOptions({});
}
