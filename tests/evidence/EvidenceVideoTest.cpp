// Evidence videos of generated recordings, checked with the ffmpeg and ffprobe programs as a user's player
// would see them: every layout decodes without an error line, lasts the range within one frame with the
// sound as long, shows the cameras it should where it should, and a failed or cancelled export leaves
// nothing behind.

#include "evidence/EvidenceVideo.h"

#include "support/GeneratedFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace {

struct Recordings {
    TempDir dir;
    std::string twoCameras;  // 5 s, 640x352 front at 30 fps, 320x180 rear at 10 fps
    std::string oneCamera;
};

const Recordings& TheRecordings()
{
    static const std::unique_ptr<Recordings> made = [] {
        auto r = std::make_unique<Recordings>();
        r->twoCameras = MakeRecording(r->dir.path(), {"--seconds", "5", "--seed", "7"});
        r->oneCamera = MakeRecording(r->dir.path(), {"--seconds", "3", "--channels", "1"}, "REC_20120820_160000_F.avi");
        return r;
    }();
    return *made;
}

double Probe(const std::string& path, const std::string& stream, const std::string& entry)
{
    const ProgramRun run = RunProgram({"ffprobe", "-v", "error", "-select_streams", stream, "-show_entries",
                                       "stream=" + entry, "-of", "default=nw=1:nk=1", path});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return std::atof(run.out.c_str());
}

// The grey levels of a region of the first picture at or after `seconds`, scaled to w x h.
std::string GreyRegion(const std::string& path, const std::string& map, double seconds, const std::string& crop, int w, int h)
{
    const std::string filter = "select=gte(t\\," + std::to_string(seconds) + ")," + (crop.empty() ? "" : "crop=" + crop + ",") +
                               "scale=" + std::to_string(w) + ":" + std::to_string(h);
    const ProgramRun run = RunProgram({"ffmpeg", "-v", "error", "-i", path, "-map", map, "-vf", filter, "-frames:v", "1",
                                       "-f", "rawvideo", "-pix_fmt", "gray", "-"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.size(), size_t(w) * h);
    return run.out;
}

double MeanDifference(const std::string& a, const std::string& b)
{
    if (a.size() != b.size() || a.empty())
        return 255;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += std::abs(int(static_cast<unsigned char>(a[i])) - int(static_cast<unsigned char>(b[i])));
    return sum / a.size();
}

EvidenceRequest Request(const std::string& source, double start, double end, const std::string& destination,
                        EvidenceLayout layout)
{
    EvidenceRequest request;
    request.source = source;
    request.start = start;
    request.end = end;
    request.destination = destination;
    request.layout = layout;
    return request;
}

TEST(EvidenceVideo, EveryLayoutDecodesCleanAndLastsTheRange)
{
    const Recordings& r = TheRecordings();
    TempDir out;
    struct Case {
        EvidenceLayout layout;
        int width, height;  // the picture with its caption band
        double frame;       // seconds of one frame of the camera that drives the video
    } cases[] = {
        {EvidenceLayout::Side, 640 + 626, 352 + 28, 735.0 / 22056},
        {EvidenceLayout::Pip, 640, 352 + 28, 735.0 / 22056},
        {EvidenceLayout::Front, 640, 352 + 28, 735.0 / 22056},
        {EvidenceLayout::Rear, 320, 180 + 28, 0.1},
    };
    for (const Case& c : cases) {
        const std::string path = out / ("e" + std::to_string(int(c.layout)) + ".mp4");
        const Result written = WriteEvidenceVideo(Request(r.twoCameras, 1.0, 4.0, path, c.layout));
        ASSERT_TRUE(written) << written.Describe();
        const ProgramRun decoded = RunProgram({"ffmpeg", "-v", "error", "-i", path, "-f", "null", "-"});
        EXPECT_EQ(decoded.exitCode, 0);
        EXPECT_EQ(decoded.err, "") << "layout " << int(c.layout);
        EXPECT_EQ(Probe(path, "v", "width"), c.width);
        EXPECT_EQ(Probe(path, "v", "height"), c.height);
        const double frames = Probe(path, "v", "nb_frames");
        EXPECT_NEAR(frames * c.frame, 3.0, c.frame + 1e-3) << "layout " << int(c.layout);
        // The sound covers the same range, from the same start.
        EXPECT_NEAR(Probe(path, "a", "duration"), 3.0, 0.03);
        EXPECT_NEAR(Probe(path, "a", "start_time"), Probe(path, "v", "start_time"), 0.03);
        // The index is in front of the data, so that the file plays while it downloads.
        const std::string head = ReadFileBytes(path).substr(0, 64);
        EXPECT_NE(head.find("moov"), std::string::npos) << "layout " << int(c.layout);
    }
    // Only the videos and their manifests are there: no temporary file is left beside them.
    EXPECT_EQ(FolderEntries(out.path()).size(), 8u);
}

// Each camera's region of the picture holds that camera's picture of the moment: compared with the
// camera's own frame, decoded from the recording by ffmpeg, both shrunk to 64x36 grey levels.
TEST(EvidenceVideo, BothCamerasAreInThePictureWhereTheLayoutPutsThem)
{
    const Recordings& r = TheRecordings();
    TempDir out;
    // Output time 1.05 s is recording time 2.05 + at most a frame: the front's frame 63 (2.0995 s), the rear's
    // frame 20 (2.0 s).
    const std::string front = GreyRegion(r.twoCameras, "0:0", 2.09, "", 64, 36);
    const std::string rear = GreyRegion(r.twoCameras, "0:1", 2.0, "", 64, 36);
    ASSERT_GT(MeanDifference(front, rear), 30) << "the two cameras' pictures must differ for this test";
    struct Case {
        EvidenceLayout layout;
        const char* frontCrop;
        const char* rearCrop;
    } cases[] = {
        {EvidenceLayout::Side, "640:352:0:0", "626:352:640:0"},
        {EvidenceLayout::Pip, "640:200:0:0", "214:120:410:216"},
    };
    for (const Case& c : cases) {
        const std::string path = out / ("e" + std::to_string(int(c.layout)) + ".mp4");
        ASSERT_TRUE(WriteEvidenceVideo(Request(r.twoCameras, 1.0, 2.5, path, c.layout)));
        const std::string shownRear = GreyRegion(path, "0:0", 1.05, c.rearCrop, 64, 36);
        EXPECT_LT(MeanDifference(shownRear, rear), 12) << "layout " << int(c.layout);
        EXPECT_GT(MeanDifference(shownRear, front), 30) << "layout " << int(c.layout);
        if (c.layout == EvidenceLayout::Side) {
            const std::string shownFront = GreyRegion(path, "0:0", 1.05, c.frontCrop, 64, 36);
            EXPECT_LT(MeanDifference(shownFront, front), 12);
        }
    }
}

TEST(EvidenceVideo, RefusesWithoutLeavingAnythingBehind)
{
    const Recordings& r = TheRecordings();
    TempDir out;
    // A one-camera recording has no rear to show; its front alone works.
    EXPECT_FALSE(WriteEvidenceVideo(Request(r.oneCamera, 0, 2, out / "side.mp4", EvidenceLayout::Side)));
    EXPECT_FALSE(WriteEvidenceVideo(Request(r.oneCamera, 0, 2, out / "pip.mp4", EvidenceLayout::Pip)));
    EXPECT_TRUE(WriteEvidenceVideo(Request(r.oneCamera, 0, 2, out / "front.mp4", EvidenceLayout::Front)));
    // Ranges that hold nothing, a file that is not a recording.
    EXPECT_FALSE(WriteEvidenceVideo(Request(r.twoCameras, 3, 2, out / "a.mp4", EvidenceLayout::Side)));
    EXPECT_FALSE(WriteEvidenceVideo(Request(r.twoCameras, 9, 12, out / "b.mp4", EvidenceLayout::Side)));
    WriteFileBytes(out / "notes.avi", "not a recording");
    EXPECT_FALSE(WriteEvidenceVideo(Request(out / "notes.avi", 0, 2, out / "c.mp4", EvidenceLayout::Side)));
    // An existing file is never replaced.
    WriteFileBytes(out / "kept.mp4", "the user's own file");
    EXPECT_FALSE(WriteEvidenceVideo(Request(r.twoCameras, 0, 2, out / "kept.mp4", EvidenceLayout::Side)));
    EXPECT_EQ(ReadFileBytes(out / "kept.mp4"), "the user's own file");
    // Cancelled half-way: nothing at the destination, no temporary file.
    int calls = 0;
    const Result cancelled = WriteEvidenceVideo(Request(r.twoCameras, 0, 5, out / "d.mp4", EvidenceLayout::Side),
                                                [&calls](double done) { return ++calls < 20 && done < 0.5; });
    EXPECT_FALSE(cancelled);
    // Told as a cancel, not as whatever the reading side met when it was stopped.
    EXPECT_NE(cancelled.Describe().find("cancelled"), std::string::npos) << cancelled.Describe();
    EXPECT_EQ(FolderEntries(out.path()), (std::vector<std::string>{"front.mp4", "front.mp4.manifest.json", "kept.mp4", "notes.avi"}));
}

TEST(EvidenceVideo, ProgressRisesToTheEnd)
{
    const Recordings& r = TheRecordings();
    TempDir out;
    std::vector<double> told;
    EvidenceTimings timings;
    // Told on the thread that asked for the export, whatever threads do the work.
    const std::thread::id caller = std::this_thread::get_id();
    bool elsewhere = false;
    ASSERT_TRUE(WriteEvidenceVideo(Request(r.twoCameras, 0.5, 2.5, out / "p.mp4", EvidenceLayout::Side),
                                   [&](double done) {
                                       elsewhere |= std::this_thread::get_id() != caller;
                                       told.push_back(done);
                                       return true;
                                   },
                                   &timings));
    EXPECT_FALSE(elsewhere);
    ASSERT_FALSE(told.empty());
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_GT(told.back(), 0.95);
    EXPECT_EQ(timings.frames, static_cast<int>(told.size()));
    EXPECT_EQ(timings.width, 1266);
}

}  // namespace
