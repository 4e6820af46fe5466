/*
 * Checks how ViewerOptions writes option.ini and which keys it reads back. WriteIniFile merges the
 * object's values into any file already at the path. It keeps hand-written lines, matches sections
 * and keys without regard to case or surrounding blanks, and ends every line with CRLF. A failed
 * write must leave the old file as it was. ReadKeptOptions takes only the display choices and the
 * incident sensitivity from a file, and leaves every other member at its default. Each test works
 * in its own TempDir, and ScopedCurrentPath moves the current folder when a test depends on it.
 */
#include "settings/ViewerOptions.h"

#include "FileSizeLimit.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The exact bytes expected when no file exists yet: the sections DIRECTORY, OPTION, DISPLAY and
// INCIDENTS in this order, with CRLF after every line including the last, and the key
// CONTINUOS_DIRECTORY spelled as the writer spells it.
const std::string kFresh =
    "[DIRECTORY]\r\n"
    "ROOT_DIRECTORY=CL_BLACKBOX\r\n"
    "EVENT_DIRECTORY=MP4_EVENT\r\n"
    "CONTINUOS_DIRECTORY=MP4_INFINITE\r\n"
    "[OPTION]\r\n"
    "SAVE_DIRECTORY=/home/driver/Documents\r\n"
    "PLAY_VALUE=5\r\n"
    "USE_LOG=FALSE\r\n"
    "LOG_LEVEL=3\r\n"
    "LOG_TYPE=3\r\n"
    "[DISPLAY]\r\n"
    "SPEED_UNIT=KMH\r\n"
    "TIME_ZONE=CAMERA\r\n"
    "[INCIDENTS]\r\n"
    "SENSITIVITY=1\r\n";

// The default save folder is whichever folder is current at construction, so it is pinned here;
// otherwise comparisons against kFresh would depend on where the tests run.
ViewerOptions Options()
{
    ViewerOptions options;
    options.m_saveDirectory = "/home/driver/Documents";
    return options;
}

TEST(ViewerOptions, DefaultsAndTheSaveFolderIsTheFolderCurrentAtConstruction)
{
    TempDir dir;
    // The current folder is moved before the object is built, because m_saveDirectory captures the
    // current folder at construction.
    ScopedCurrentPath cwd(dir.path());
    const ViewerOptions options;
    EXPECT_EQ(options.m_iniFileName, "option.ini");
    EXPECT_EQ(options.m_eventDirectory, "MP4_EVENT");
    EXPECT_EQ(options.m_continuousDirectory, "MP4_INFINITE");
    EXPECT_EQ(options.m_rootDirectory, "CL_BLACKBOX");
    EXPECT_EQ(options.m_captureFolder, "CAM_CAPTURE");
    EXPECT_EQ(fs::path(options.m_saveDirectory), fs::current_path());
    EXPECT_FALSE(options.m_useLog);
    EXPECT_EQ(options.m_playValue, 5);
    EXPECT_EQ(options.m_logLevel, 3);
    EXPECT_EQ(options.m_logType, 3);
}

TEST(ViewerOptions, WritesAFreshFileAndRewritesItInPlace)
{
    TempDir dir;
    const std::string path = dir / "option.ini";
    ViewerOptions options = Options();
    // A first write into an empty folder must produce kFresh byte for byte.
    ASSERT_TRUE(options.WriteIniFile(path).Ok());
    EXPECT_EQ(ReadFileBytes(path), kFresh);

    // Rewriting over its own output changes only these two values, in place; booleans are written
    // as TRUE or FALSE.
    options.m_playValue = 7;
    options.m_useLog = true;
    ASSERT_TRUE(options.WriteIniFile(path).Ok());
    std::string expected = kFresh;
    // 12 and 13 are the lengths of "PLAY_VALUE=5" and "USE_LOG=FALSE", so only the values change,
    // and key order and line ends stay as in kFresh.
    expected.replace(expected.find("PLAY_VALUE=5"), 12, "PLAY_VALUE=7");
    expected.replace(expected.find("USE_LOG=FALSE"), 13, "USE_LOG=TRUE");
    EXPECT_EQ(ReadFileBytes(path), expected);
}

TEST(ViewerOptions, KeepsWhatWasAddedByHandAndFillsInWhatIsMissing)
{
    struct Case {
        const char* what;
        std::string before;
        std::string after;
    };
    // In the first case, LF-only input comes back with CRLF. " play_value = 9" under [option] is
    // rewritten as PLAY_VALUE=5 under the header's own spelling. The missing OPTION keys follow
    // CUSTOM, before the blank line that ends the section. DIRECTORY and DISPLAY, absent from the
    // file, are added at its end. In the second case, the commented-out ROOT_DIRECTORY stays, and
    // the real key is added after the section's last key line.
    const Case cases[] = {
        {"comment, foreign key and section survive; keys match without regard to case or blanks",
         "; written by hand\n"
         "[option]\n"
         " play_value = 9\n"
         "CUSTOM=1\n"
         "\n"
         "[OTHER]\n"
         "X=1\n",
         "; written by hand\r\n"
         "[option]\r\n"
         "PLAY_VALUE=5\r\n"
         "CUSTOM=1\r\n"
         "SAVE_DIRECTORY=/home/driver/Documents\r\n"
         "USE_LOG=FALSE\r\n"
         "LOG_LEVEL=3\r\n"
         "LOG_TYPE=3\r\n"
         "\r\n"
         "[OTHER]\r\n"
         "X=1\r\n"
         "[DIRECTORY]\r\n"
         "ROOT_DIRECTORY=CL_BLACKBOX\r\n"
         "EVENT_DIRECTORY=MP4_EVENT\r\n"
         "CONTINUOS_DIRECTORY=MP4_INFINITE\r\n"
         "[DISPLAY]\r\n"
         "SPEED_UNIT=KMH\r\n"
         "TIME_ZONE=CAMERA\r\n"},
        {"a commented-out key is not a key; a last line without line end is completed",
         "[DIRECTORY]\r\n"
         ";ROOT_DIRECTORY=OLD\r\n"
         "EVENT_DIRECTORY=EVT\r\n"
         "CONTINUOS_DIRECTORY=INF",
         "[DIRECTORY]\r\n"
         ";ROOT_DIRECTORY=OLD\r\n"
         "EVENT_DIRECTORY=MP4_EVENT\r\n"
         "CONTINUOS_DIRECTORY=MP4_INFINITE\r\n"
         "ROOT_DIRECTORY=CL_BLACKBOX\r\n"
         "[OPTION]\r\n"
         "SAVE_DIRECTORY=/home/driver/Documents\r\n"
         "PLAY_VALUE=5\r\n"
         "USE_LOG=FALSE\r\n"
         "LOG_LEVEL=3\r\n"
         "LOG_TYPE=3\r\n"
         "[DISPLAY]\r\n"
         "SPEED_UNIT=KMH\r\n"
         "TIME_ZONE=CAMERA\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new temporary folder for each case, so no earlier case's output is merged into this
        // one.
        TempDir dir;
        const std::string path = dir / "option.ini";
        WriteFileBytes(path, c.before);
        ASSERT_TRUE(Options().WriteIniFile(path).Ok());
        EXPECT_EQ(ReadFileBytes(path), c.after);
    }
}

TEST(ViewerOptions, AFolderNameWithALineBreakStaysOnItsLine)
{
    TempDir dir;
    const std::string path = dir / "option.ini";
    ViewerOptions options = Options();
    // The line feed inside the folder name is dropped, not written, so the value cannot spill onto
    // a second line that would read as another key.
    options.m_saveDirectory = "/home/driver/odd\nname";
    ASSERT_TRUE(options.WriteIniFile(path).Ok());
    std::string expected = kFresh;
    // 22 is the length of "/home/driver/Documents"; the rest of the file must match kFresh.
    expected.replace(expected.find("/home/driver/Documents"), 22, "/home/driver/oddname");
    EXPECT_EQ(ReadFileBytes(path), expected);
}

TEST(ViewerOptions, AFailedWriteLeavesTheOldFileWhole)
{
    TempDir dir;
    const std::string path = dir / "option.ini";
    const std::string old = "; keep me\r\n[OPTION]\r\nPLAY_VALUE=9\r\n";
    WriteFileBytes(path, old);
    {
        FileSizeLimit limit(old.size());  // the new text is longer than this
        // The write must fail here. Per the checks below, neither the old bytes nor the folder may
        // change, so the new text cannot have gone straight into option.ini.
        EXPECT_FALSE(Options().WriteIniFile(path).Ok());
    }
    // Read only after the limit's scope has ended, so the read itself is not limited.
    EXPECT_EQ(ReadFileBytes(path), old);
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"option.ini"}) << "no temporary file left";

    // A file that cannot be read is not replaced by one built without it.
    fs::remove(path);
    // A folder at the path cannot be read as the existing file, so WriteIniFile must fail rather
    // than write defaults over it.
    fs::create_directory(path);
    EXPECT_FALSE(Options().WriteIniFile(path).Ok());
    // The folder still being there shows that nothing replaced it.
    EXPECT_TRUE(fs::is_directory(path));
}

TEST(ViewerOptions, TheFileStaysInTheStartUpFolder)
{
    // OptionsFilePath names the fixed location of option.ini; any leftover from an earlier run is
    // removed so the read below sees only this test's write.
    const std::string fixed = OptionsFilePath();
    fs::remove(fixed);
    EXPECT_EQ(fs::path(fixed).filename(), "option.ini");
    TempDir elsewhere;
    ScopedCurrentPath cwd(elsewhere.path());
    // Changing the current folder must not move the path: it stays the one found before the
    // switch.
    EXPECT_EQ(OptionsFilePath(), fixed);
    // The overload without a path writes to that fixed location; its result is not checked, only
    // the file that appears.
    Options().WriteIniFile();
    EXPECT_FALSE(fs::exists(elsewhere / "option.ini"));
    EXPECT_EQ(ReadFileBytes(fixed), kFresh);
    fs::remove(fixed);
}

}  // namespace

// How speeds and times are shown is the one thing read back: a user sets it once. Every other key still
// starts at its default, whatever the file says.
TEST(ViewerOptions, TheDisplayChoicesAloneAreReadBack)
{
    TempDir dir;
    const std::string path = (dir.path() / "option.ini").string();
    ViewerOptions chosen = Options();
    chosen.m_speedUnit = SpeedUnit::MilesPerHour;
    chosen.m_timeZone = "America/New_York";
    chosen.m_playValue = 9;
    ASSERT_TRUE(chosen.WriteIniFile(path).Ok());

    // A fresh object reads the file. PLAY_VALUE=9 is in the file, yet m_playValue stays 5. The
    // file holds the default sensitivity, so 1.0 is expected either way.
    ViewerOptions read;
    read.ReadKeptOptions(path);
    EXPECT_EQ(read.m_speedUnit, SpeedUnit::MilesPerHour);
    EXPECT_EQ(read.m_timeZone, "America/New_York");
    EXPECT_EQ(read.m_playValue, 5);
    EXPECT_EQ(read.m_incidentSensitivity, 1.0);
    // Units() carries a zone object only when a named zone was kept; its Name() returns the stored
    // name.
    ASSERT_TRUE(read.Units().zone);
    EXPECT_EQ(read.Units().zone->Name(), "America/New_York");

    struct Case {
        const char* display;
        SpeedUnit unit;
        const char* zone;
    } cases[] = {
        {"[DISPLAY]\nSPEED_UNIT=mph\nTIME_ZONE=UTC\n", SpeedUnit::MilesPerHour, "UTC"},
        {"[display]\n speed_unit = KMH \ntime_zone=CAMERA\n", SpeedUnit::KilometresPerHour, ""},
        // A zone this machine does not know, or a name that would leave the zone folder, is not kept.
        {"[DISPLAY]\nSPEED_UNIT=furlongs\nTIME_ZONE=Mars/Olympus\n", SpeedUnit::KilometresPerHour, ""},
        {"[DISPLAY]\nTIME_ZONE=../../etc/passwd\n", SpeedUnit::KilometresPerHour, ""},
        {"[OPTION]\nSPEED_UNIT=MPH\n", SpeedUnit::KilometresPerHour, ""},
    };
    // Each case overwrites the same file and reads it into a fresh object, so every value comes
    // from that case's text alone.
    for (const Case& c : cases) {
        WriteFileBytes(path, c.display);
        ViewerOptions options;
        options.ReadKeptOptions(path);
        EXPECT_EQ(options.m_speedUnit, c.unit) << c.display;
        EXPECT_EQ(options.m_timeZone, c.zone) << c.display;
    }
    // A missing file is not an error for ReadKeptOptions: each kept member keeps its default and
    // no zone is set.
    ViewerOptions missing;
    missing.ReadKeptOptions((dir.path() / "none.ini").string());
    EXPECT_EQ(missing.m_incidentSensitivity, 1.0);
    EXPECT_EQ(missing.m_speedUnit, SpeedUnit::KilometresPerHour);
    EXPECT_FALSE(missing.Units().zone);
}

// The sensitivity is kept like the display choices; only a whole finite number is taken (the detection keeps
// it within its range, so an out-of-range number is read as written).
TEST(ViewerOptions, TheIncidentSensitivityIsReadBackWhenItIsANumber)
{
    TempDir dir;
    const std::string path = (dir.path() / "option.ini").string();
    ViewerOptions chosen = Options();
    chosen.m_incidentSensitivity = 2.5;
    // A value written by WriteIniFile must come back unchanged through ReadKeptOptions.
    ASSERT_TRUE(chosen.WriteIniFile(path).Ok());
    ViewerOptions read;
    read.ReadKeptOptions(path);
    EXPECT_EQ(read.m_incidentSensitivity, 2.5);

    // "2x" is refused as a whole, not read as 2. Empty, nan, inf and 1e999 (which overflows a
    // double) all fall back to 1.0. 10 is kept as written. SENSITIVITY outside [INCIDENTS] is
    // ignored.
    struct Case {
        const char* text;
        double sensitivity;
    } cases[] = {
        {"[INCIDENTS]\nSENSITIVITY=0.5\n", 0.5},
        {"[incidents]\n sensitivity = 3 \n", 3.0},
        {"[INCIDENTS]\nSENSITIVITY=10\n", 10.0},
        {"[INCIDENTS]\nSENSITIVITY=2x\n", 1.0},
        {"[INCIDENTS]\nSENSITIVITY=\n", 1.0},
        {"[INCIDENTS]\nSENSITIVITY=nan\n", 1.0},
        {"[INCIDENTS]\nSENSITIVITY=inf\n", 1.0},
        {"[INCIDENTS]\nSENSITIVITY=1e999\n", 1.0},
        {"[DISPLAY]\nSENSITIVITY=2\n", 1.0},
    };
    for (const Case& c : cases) {
        WriteFileBytes(path, c.text);
        ViewerOptions options;
        options.ReadKeptOptions(path);
        EXPECT_EQ(options.m_incidentSensitivity, c.sensitivity) << c.text;
    }
}
