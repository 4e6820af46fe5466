/*
 * Runs the built tessaro-cli binary as a child process against recordings made in memory by the
 * RIFF builder, and checks its exit code, standard output and standard error for the scan,
 * inspect, export, help and version commands. RunCli reaches the program through the shell and
 * collects standard error through a file in the test's temporary folder, so each test passes that
 * folder in. Recording makes one small file with two GPS fixes, which the scan, inspect, export
 * and file-name tests share. ReadWithPython re-reads the GPX, KML and JSON output with a separate
 * parser, and Snapshot shows that a scan leaves the card's files as they were. Exit code 2 marks a
 * misused command line and 1 a failure on the input.
 */
#include "support/RiffBuilder.h"
#include "support/SampleCard.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <map>
#include <cstdio>
#include <filesystem>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

// Result of one run: exitCode stays -1 when the shell could not be started or the program did not
// exit normally; out holds standard output and err standard error.
struct CliRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs tessaro-cli with the arguments (each quoted for the shell).
CliRun RunCli(const std::vector<std::string>& arguments, const TempDir& dir)
{
    // Each part is wrapped in single quotes so that spaces and shell characters such as '&' and
    // '<' in the file names of these tests reach the program unchanged.
    std::string command = std::string("'") + TESSARO_CLI + "'";
    for (const std::string& argument : arguments)
        command += " '" + argument + "'";
    // popen reads standard output only, so standard error goes to a file in dir; each run in the
    // same dir overwrites that file.
    const std::string errPath = dir / "stderr.txt";
    command += " 2>'" + errPath + "'";
    CliRun run;
    FILE* pipe = popen(command.c_str(), "r");
    // If the shell cannot be started, run keeps exitCode -1 and empty outputs.
    if (!pipe)
        return run;
    std::array<char, 4096> buffer;
    std::size_t got;
    // Reads until end of file in 4096-byte pieces, so output of any length is kept whole.
    while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        run.out.append(buffer.data(), got);
    // pclose waits for the program to end, and only then is the stderr file complete, so
    // ReadFileBytes has to come after this call.
    const int status = pclose(pipe);
    // A program killed by a signal is reported as -1, which matches no exit code the tests expect.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = ReadFileBytes(errPath);
    return run;
}

// Three seconds of GPS, the middle one without a fix (a tunnel), and two G-sensor records.
std::string Recording()
{
    riff::CameraFile file;
    // inspect reports this count back as totalFrames.
    file.totalFrames = 77;
    // The GPRMC sentences carry UTC 23:15:00 to 23:15:02. The two A (valid) sentences give
    // 37°30.12' N and 37°30.18' N, read as 37.502 and 37.503, and 127°00.6' E, read as 127.01.
    // Their speeds of 10 and 20 knots become 18.52 and 37.04 km/h. The V sentence carries no
    // position. The G-sensor records come out as 1 g on x and as -2 g on z.
    file.chunks = {{"00dc", std::string(32000, 'v')},
                   {"03tx", riff::GpsRecord("$GPRMC,231500.000,A,3730.1200,N,12700.6000,E,10.0,,200812,,,A")},
                   {"03tx", riff::GSensorRecord(0x20, 0, 0)},
                   {"03tx", riff::GpsRecord("$GPRMC,231501.000,V,,,,,,,200812,,,N")},
                   {"03tx", riff::GpsRecord("$GPRMC,231502.000,A,3730.1800,N,12700.6000,E,20.0,,200812,,,A")},
                   {"03tx", riff::GSensorRecord(0, 0, -64)}};
    return file.Bytes();
}

// Reads an output with Python's own parsers, which refuse XML that is not well-formed and JSON that is not
// valid UTF-8, and hands back what they read (for GPX: the track's name, its points' times and the
// elements inside their extensions, namespaces spelled out).
nlohmann::json ReadWithPython(const std::string& kind, const fs::path& path)
{
    // The script takes the kind and the path as its two arguments and prints one JSON object. For
    // GPX, the [1:] drops the extensions element itself, which ElementTree's iter() yields first,
    // and leaves only the elements inside it as (tag, text) pairs.
    static const char* const kScript = R"(
import json, sys
import xml.etree.ElementTree as ET
kind, path = sys.argv[1], sys.argv[2]
if kind == "json":
    with open(path, "rb") as f:
        read = json.loads(f.read().decode("utf-8"))
elif kind == "kml":
    kml = "{http://www.opengis.net/kml/2.2}"
    document = ET.parse(path).getroot().find(kml + "Document")
    placemark = document.find(kml + "Placemark")
    line = placemark.find(kml + "LineString/" + kml + "coordinates")
    read = {"name": document.find(kml + "name").text,
            "begin": placemark.find(kml + "TimeSpan/" + kml + "begin").text,
            "end": placemark.find(kml + "TimeSpan/" + kml + "end").text,
            "coordinates": line.text.split()}
else:
    gpx = "{http://www.topografix.com/GPX/1/1}"
    track = ET.parse(path).getroot().find(gpx + "trk")
    points = track.findall(gpx + "trkseg/" + gpx + "trkpt")
    read = {"name": track.find(gpx + "name").text,
            "times": [p.find(gpx + "time").text for p in points],
            "extensions": [[(e.tag, e.text) for e in p.find(gpx + "extensions").iter()][1:] for p in points]}
print(json.dumps(read))
)";
    // A parse error makes Python exit with a non-zero code, and that is the failure this helper is
    // there to catch.
    const ProgramRun run = RunProgram({"python3", "-c", kScript, kind, path.string()});
    if (run.exitCode != 0) {
        ADD_FAILURE() << path << " does not parse as " << kind << ":\n" << run.err;
        // A null result makes every later comparison with it fail as well, after the message
        // above.
        return nullptr;
    }
    return nlohmann::json::parse(run.out);
}

// Every file below the folder with its bytes, to show that a command changed nothing.
std::map<std::string, std::string> Snapshot(const fs::path& folder)
{
    // Keyed by the full path string, so a renamed, added or removed file shows up as clearly as a
    // changed one.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[entry.path().string()] = ReadFileBytes(entry.path());
    return files;
}

}  // namespace

TEST(Cli, ScanListsRecordingsAndLeavesTheCardAlone)
{
    TempDir dir;
    const fs::path card = dir.path() / "card";
    fs::create_directories(card / "EVENT");
    // The same bytes as the file above, differing only in name and folder, yet listed as Event
    // rather than Always.
    WriteFileBytes(card / "REC_20120820_153012_F.avi", Recording());
    WriteFileBytes(card / "EVENT" / "EVT_20120820_150000_F.avi", Recording());
    WriteFileBytes(card / "REC_20120820_160000_F.avi", riff::PowerCutRecording());
    // The 100-byte file appears in none of the sections of the output below.
    WriteFileBytes(card / "REC_20120820_170000_F.avi", std::string(100, 'a'));  // aborted
    // Broken too, but marked: the repair never takes it, so it is not one that needs a repair but one that
    // cannot be read; and so is an empty file.
    WriteFileBytes(card / "REC_20120820_180000_SDEXIT.avi", riff::PowerCutRecording());
    WriteFileBytes(card / "EVENT" / "EVT_20120820_190000_F.avi", "");
    // Taken before any command runs and compared at the end, after all three scans.
    const auto before = Snapshot(card);

    const CliRun text = RunCli({"scan", card.string()}, dir);
    EXPECT_EQ(text.exitCode, 0) << text.err;
    // Recordings are numbered in order of start time, so the 15:00:00 Event comes before the
    // 15:30:12 file in the main folder. Unreadable files give their reason after the path.
    EXPECT_EQ(text.out, "   1  2012-08-20  15:00:00  Event     " + (card / "EVENT/EVT_20120820_150000_F.avi").string() +
                            "\n   2  2012-08-20  15:30:12  Always    " +
                            (card / "REC_20120820_153012_F.avi").string() + "\nneeds repair  " +
                            (card / "REC_20120820_160000_F.avi").string() + "\nunreadable    " +
                            (card / "REC_20120820_180000_SDEXIT.avi").string() +
                            "  (Damaged, and not of a kind the repair can mend.)\nunreadable    " +
                            (card / "EVENT/EVT_20120820_190000_F.avi").string() + "  (The file is empty.)\n");
    // In another zone every start moves by the same hours from the camera's UTC+9 clock, and says its offset.
    const CliRun berlin = RunCli({"scan", card.string(), "--tz", "Europe/Berlin"}, dir);
    EXPECT_EQ(berlin.exitCode, 0) << berlin.err;
    // 15:00:00 at UTC+9 is 06:00:00 UTC, which is 08:00:00 at Berlin's summer offset of UTC+02:00.
    // Only the text up to the second line's kind is compared.
    EXPECT_EQ(berlin.out.substr(0, berlin.out.find("  Always")),
              "   1  2012-08-20  08:00:00 UTC+02:00  Event     " +
                  (card / "EVENT/EVT_20120820_150000_F.avi").string() + "\n   2  2012-08-20  08:30:12 UTC+02:00");

    const CliRun json = RunCli({"scan", "--json", card.string()}, dir);
    EXPECT_EQ(json.exitCode, 0);
    const nlohmann::json listed = nlohmann::json::parse(json.out);
    // Index 1 is the second recording by start time; type 2 goes with the kind Always.
    EXPECT_EQ(listed["recordings"][1], nlohmann::json::parse(R"({"number":2,"date":"2012-08-20","time":"15:30:12",
        "type":2,"kind":"Always","path":")" + (card / "REC_20120820_153012_F.avi").string() + "\"}"))
        << json.out;
    EXPECT_EQ(listed["needsRepair"], nlohmann::json::array({(card / "REC_20120820_160000_F.avi").string()}));
    // Unreadable files are numbered on from the two readable recordings (3 and 4), in the same
    // order as in the text output.
    EXPECT_EQ(listed["unreadable"],
              nlohmann::json::array({{{"number", 3},
                                      {"path", (card / "REC_20120820_180000_SDEXIT.avi").string()},
                                      {"reason", "Damaged, and not of a kind the repair can mend."},
                                      {"error", 0}},
                                     {{"number", 4},
                                      {"path", (card / "EVENT/EVT_20120820_190000_F.avi").string()},
                                      {"reason", "The file is empty."},
                                      {"error", 0}}}))
        << json.out;
    EXPECT_TRUE(listed["messages"].empty());
    // None of the scans changed, added or removed a file on the card.
    EXPECT_EQ(Snapshot(card), before);
}

TEST(Cli, InspectReportsWhatTheViewerReads)
{
    TempDir dir;
    WriteFileBytes(dir / "REC_20120820_153012_F.avi", Recording());
    const CliRun run = RunCli({"inspect", dir / "REC_20120820_153012_F.avi", "--json"}, dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json read = nlohmann::json::parse(run.out);
    EXPECT_EQ(read["duration"], 60);
    EXPECT_EQ(read["channels"], 2);
    EXPECT_EQ(read["totalFrames"], 77);
    EXPECT_EQ(read["streams"], nlohmann::json::array({"00dc", "01dc", "02wb", "03tx"}));
    // Three GPS records, of which the V record in the middle has no fix.
    EXPECT_EQ(read["gpsSamples"], 3);
    EXPECT_EQ(read["gpsFixes"], 2);
    EXPECT_EQ(read["gSensorSamples"], 2);
    // The time is the camera clock's hhmmss read as a number: 23:15:00 UTC plus nine hours is
    // 08:15:00, which gives 81500.
    EXPECT_EQ(read["firstFix"]["time"], 81500);
    EXPECT_NEAR(read["firstFix"]["latitude"].get<double>(), 37.502, 1e-9);
    EXPECT_EQ(read["lastFix"]["time"], 81502);
    EXPECT_NEAR(read["lastFix"]["latitude"].get<double>(), 37.503, 1e-9);
    // The larger magnitude of the two G-sensor samples, that of the -2 g reading on z.
    EXPECT_EQ(read["peakG"], 2.0);

    // 10 knots times 1.852 is 18.52 km/h, the default unit.
    EXPECT_NEAR(read["firstFix"]["speed"].get<double>(), 18.52, 1e-9);
    EXPECT_EQ(read["firstFix"]["speed_unit"], "km/h");

    const CliRun text = RunCli({"inspect", dir / "REC_20120820_153012_F.avi"}, dir);
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_NE(text.out.find("streams:       00dc 01dc 02wb 03tx\n"), std::string::npos) << text.out;
    // The fix is shown with six decimals and the speed with one: 18.52 rounds to 18.5.
    EXPECT_NE(text.out.find("081500  37.502000, 127.010000  18.5 km/h\n"), std::string::npos) << text.out;
    const CliRun mph = RunCli({"inspect", dir / "REC_20120820_153012_F.avi", "--units", "mph", "--json"}, dir);
    ASSERT_EQ(mph.exitCode, 0) << mph.err;
    const nlohmann::json inMph = nlohmann::json::parse(mph.out);
    // The same speed divided by 1.609344 km per mile, about 11.508 mph.
    EXPECT_NEAR(inMph["firstFix"]["speed"].get<double>(), 18.52 / 1.609344, 1e-9);
    EXPECT_EQ(inMph["firstFix"]["speed_unit"], "mph");
}

TEST(Cli, ExportsTheTrackAsGpxCsvAndKml)
{
    TempDir dir;
    WriteFileBytes(dir / "REC_20120820_081500_F.avi", Recording());
    // One run writes all three outputs; the 08:15:00 in the file name matches the fixes' camera
    // clock.
    const CliRun run = RunCli({"export", dir / "REC_20120820_081500_F.avi", "--gpx", dir / "t.gpx", "--csv", dir / "t.csv",
                               "--kml", dir / "t.kml"},
                           dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string gpx = ReadFileBytes(dir / "t.gpx");
    EXPECT_NE(gpx.find("<gpx version=\"1.1\""), std::string::npos);
    // 08:15:00 on the camera's UTC+9 clock of 2012-08-20 is 23:15:00 UTC of the day before.
    EXPECT_NE(gpx.find("<trkpt lat=\"37.5020000\" lon=\"127.0100000\"><time>2012-08-19T23:15:00Z</time>"),
              std::string::npos)
        << gpx;
    // The second without a fix is left out of both; the fixes after it keep their own seconds.
    const nlohmann::json read = ReadWithPython("gpx", dir / "t.gpx");
    EXPECT_EQ(read["times"], nlohmann::json::array({"2012-08-19T23:15:00Z", "2012-08-19T23:15:02Z"}));
    const std::string csv = ReadFileBytes(dir / "t.csv");
    // seconds counts from the first fix (0, then 2 after the dropped second), clock is the
    // camera's hhmmss, and time is camera local time without an offset. The G-sensor rows fill
    // only seconds and x, y, z, at 30 and 60 s of the 60-second recording.
    EXPECT_EQ(csv, "kind,seconds,clock,latitude,longitude,speed_kmh,valid,x,y,z,time\n"
                   "gps,0,081500,37.5020000,127.0100000,18.520,1,,,,2012-08-20T08:15:00\n"
                   "gps,2,081502,37.5030000,127.0100000,37.040,1,,,,2012-08-20T08:15:02\n"
                   "gsensor,30.0000,,,,,,1.00000,0.00000,0.00000,\n"
                   "gsensor,60.0000,,,,,,0.00000,0.00000,-2.00000,\n");
    // In the user's units: the speed column says its unit, the time carries the zone's offset. GPX and
    // KML keep UTC (checked above), whatever the zone.
    const CliRun units = RunCli({"export", "--units", "mph", dir / "REC_20120820_081500_F.avi", "--tz",
                                 "America/New_York", "--csv", dir / "mph.csv"},
                                dir);
    // The units option is accepted before the file as well as after it.
    ASSERT_EQ(units.exitCode, 0) << units.err;
    const std::string mphCsv = ReadFileBytes(dir / "mph.csv");
    // 11.508 and 23.016 are 18.52 and 37.04 km/h in miles per hour; 23:15:00 UTC is 19:15:00 at
    // New York's summer offset of -04:00. Only the GPS rows are compared.
    EXPECT_EQ(mphCsv.substr(0, mphCsv.find("gsensor")),
              "kind,seconds,clock,latitude,longitude,speed_mph,valid,x,y,z,time\n"
              "gps,0,081500,37.5020000,127.0100000,11.508,1,,,,2012-08-19T19:15:00-04:00\n"
              "gps,2,081502,37.5030000,127.0100000,23.016,1,,,,2012-08-19T19:15:02-04:00\n");
    // KML: longitude first, the time the fixes span.
    const nlohmann::json kml = ReadWithPython("kml", dir / "t.kml");
    EXPECT_EQ(kml["name"], "REC_20120820_081500_F.avi");
    // Each point is written as longitude,latitude,altitude, with an altitude of 0.
    EXPECT_EQ(kml["coordinates"], nlohmann::json::array({"127.0100000,37.5020000,0", "127.0100000,37.5030000,0"}));
    // The span runs from the first fix to the last, in UTC like the GPX.
    EXPECT_EQ(kml["begin"], "2012-08-19T23:15:00Z");
    EXPECT_EQ(kml["end"], "2012-08-19T23:15:02Z");
}

// A file name is bytes: '&' and '<' are markup in XML, and a name copied from another system may not be
// UTF-8 at all. Every output still parses: bytes that are not UTF-8 become U+FFFD, and so do characters
// XML does not allow (JSON escapes them). The GPX speed lives in the track point extension's own namespace.
TEST(Cli, OutputsStayWellFormedWhateverTheFileName)
{
    TempDir dir;
    const std::string name = "REC_20120820_081500_F&<\xff\x01\xc3\xa9.avi";
    // inXml and inJson are what the XML and JSON readers must get back for name: the XML loses
    // both bytes it cannot carry, the JSON only the one that is not UTF-8.
    const std::string inXml = "REC_20120820_081500_F&<\xef\xbf\xbd\xef\xbf\xbd\xc3\xa9.avi";
    const std::string inJson = "REC_20120820_081500_F&<\xef\xbf\xbd\x01\xc3\xa9.avi";
    const fs::path card = dir.path() / "card";
    fs::create_directories(card);
    WriteFileBytes(card / name, Recording());
    // A second, broken file with a non-UTF-8 byte in its name, so that the needsRepair list is
    // checked as well.
    WriteFileBytes(card / ("REC_20120820_090000_F&<\xfe.avi"), riff::PowerCutRecording());

    const CliRun exported = RunCli({"export", card / name, "--gpx", dir / "t.gpx", "--kml", dir / "t.kml"}, dir);
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    const nlohmann::json gpx = ReadWithPython("gpx", dir / "t.gpx");
    EXPECT_EQ(gpx["name"], inXml);
    EXPECT_EQ(ReadWithPython("kml", dir / "t.kml")["name"], inXml);
    const std::string extension = "{http://www.garmin.com/xmlschemas/TrackPointExtension/v2}";
    // The first point's extension holds a TrackPointExtension element with no text and, inside it,
    // a speed of 5.144. That is the first fix's 18.52 km/h in metres per second (18.52 / 3.6).
    EXPECT_EQ(gpx["extensions"][0],
              nlohmann::json::parse(R"([[")" + extension + R"(TrackPointExtension",null],[")" + extension +
                                    R"(speed","5.144"]])"));

    // The same checks run for scan and for inspect; each output is written to a file so that
    // Python reads the raw bytes.
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"scan", "--json", card.string()}, {"inspect", "--json", card / name}}) {
        SCOPED_TRACE(command[0]);
        const CliRun run = RunCli(command, dir);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        WriteFileBytes(dir / "out.json", run.out);
        const nlohmann::json read = ReadWithPython("json", dir / "out.json");
        // scan puts the path inside its first recording, inspect at the top level.
        const nlohmann::json& path = command[0] == "scan" ? read["recordings"][0]["path"] : read["path"];
        EXPECT_EQ(path, (card / inJson).string());
        if (command[0] == "scan") {
            EXPECT_EQ(read["needsRepair"][0], (card / "REC_20120820_090000_F&<\xef\xbf\xbd.avi").string());
        }
    }
}

// The help names every command with its arguments and what it does, and the exit codes the other tests
// see; the manual page is made from it.
TEST(Cli, HelpAndVersion)
{
    TempDir dir;
    const CliRun help = RunCli({"--help"}, dir);
    EXPECT_EQ(help.exitCode, 0);
    // Only these fragments are required, so the help may carry more text around them.
    for (const char* text : {"Usage: tessaro-cli COMMAND", "  scan PATH... [--json]\n",
                             "  export FILE|CARD [--trip N [--gap S]] --gpx OUT | --csv OUT | --kml OUT\n",
                             "  trips PATH... [--json] [--gap S]\n", "Exit status:\n", "  2  The command"})
        EXPECT_NE(help.out.find(text), std::string::npos) << text << "\n" << help.out;
    const CliRun version = RunCli({"--version"}, dir);
    EXPECT_EQ(version.exitCode, 0);
    // rfind from position 0 checks that the output starts with this prefix.
    EXPECT_EQ(version.out.rfind("tessaro-cli Version ", 0), 0u) << version.out;
}

TEST(Cli, RefusesBadInputAndReportsUsageErrors)
{
    TempDir dir;
    WriteFileBytes(dir / "broken.avi", riff::PowerCutRecording());
    WriteFileBytes(dir / "notes.txt", "x");
    WriteFileBytes(dir / "ok.avi", Recording());
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
    };
    // Exit code 2 covers a misused command line: missing or extra arguments, an unknown command or
    // option, an option without its value, or an unknown unit or time zone. Exit code 1 covers
    // arguments that are right where the file is missing, not a recording, broken, or cannot be
    // written.
    const Case cases[] = {
        {{}, 2},
        {{"frobnicate"}, 2},
        {{"scan"}, 2},
        {{"scan", "--bogus", dir / "ok.avi"}, 2},
        {{"inspect"}, 2},
        {{"inspect", dir / "ok.avi", dir / "ok.avi"}, 2},
        {{"export", dir / "ok.avi"}, 2},
        {{"export", dir / "ok.avi", "--gpx"}, 2},
        {{"scan", dir / "ok.avi", "--units", "knots"}, 2},
        {{"scan", dir / "ok.avi", "--tz", "Mars/Base"}, 2},
        {{"scan", dir / "ok.avi", "--tz", "../../etc/passwd"}, 2},
        {{"scan", dir / "ok.avi", "--tz"}, 2},
        {{"scan", dir / "missing"}, 1},
        {{"scan", dir / "notes.txt"}, 1},
        {{"inspect", dir / "broken.avi"}, 1},
        {{"inspect", dir / "missing.avi"}, 1},
        {{"export", dir / "broken.avi", "--csv", dir / "out.csv"}, 1},
        {{"export", dir / "ok.avi", "--csv", dir / "no/such/folder/out.csv"}, 1},
    };
    for (const Case& c : cases) {
        const CliRun run = RunCli(c.arguments, dir);
        // Failures are labelled by the first argument only.
        const std::string shown = c.arguments.empty() ? "(none)" : c.arguments[0];
        EXPECT_EQ(run.exitCode, c.exitCode) << shown << " " << run.err;
        // Both kinds of failure must say something on standard error.
        EXPECT_FALSE(run.err.empty()) << shown;
        if (c.exitCode == 1) {
            // A failure on the input is told in exactly one line.
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        }
    }
    EXPECT_EQ(RunCli({"scan", dir / "notes.txt"}, dir).err, "tessaro-cli: Not avi type file.\n");
    // A folder without recordings says which folder.
    fs::create_directories(dir / "empty");
    const CliRun empty = RunCli({"scan", dir / "empty"}, dir);
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_EQ(empty.err, "tessaro-cli: The folder " + std::string(dir / "empty") + " holds no recordings.\n");
    // The export of broken.avi failed without leaving a partial out.csv behind.
    EXPECT_FALSE(fs::exists(dir / "out.csv"));
    // The commands only read a broken file; none of them repairs it in place.
    EXPECT_EQ(ReadFileBytes(dir / "broken.avi"), riff::PowerCutRecording());
}
