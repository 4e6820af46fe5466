// Journey 2b, an evidence video for the police: from the export dialog, the recording as one MP4 with both
// cameras and the moment's data in the picture, in English and in Korean. The progress window tells how far
// it is and about how long is left; the video decodes cleanly and has its manifest beside it. A second one,
// cancelled while it is written, leaves nothing behind.
#include "journeys/Journey.h"

#include "infra/StringIds.h"
#include "infra/StringTable.h"

#include <QTest>

#include <regex>

namespace fs = std::filesystem;
using namespace journey;

namespace {

std::string Exactly(const std::string& text)
{
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return "^" + std::regex_replace(text, special, R"(\$&)") + "$";
}

std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class EvidenceVideo : public ::testing::TestWithParam<Language> {};

TEST_P(EvidenceVideo, FromTheExportDialogAndCancelled)
{
    const Language language = GetParam();
    const std::string code = language == Language::Korean ? "ko" : "en";
    TempDir dir;
    const fs::path card = dir.path() / "card";
    ASSERT_EQ(RunSampleCard({"card", card.string(), "--recordings", "1", "--seconds", "20"}).exitCode, 0);
    const fs::path recording = CardRecordings(card).at(0);
    const fs::path out = dir.path() / "evidence";
    fs::create_directories(out);

    JourneyShots shots("2b-evidence-video-" + code);
    RealProgram program(dir.path(), {QString::fromStdString(recording.string())}, {"--lang", QString::fromStdString(code)});
    ASSERT_FALSE(program.MainWindow().empty()) << program.ErrorOutput();
    ASSERT_NE(program.WaitForLog("Load metadata: "), std::string::npos) << program.Log();
    program.ParkMouse();
    ASSERT_TRUE(QTest::qWaitFor([&] { return LooksLikeAPicture(ScreenArea(kFrontVideo)); }, kProgramWaitMs));

    const std::string dialogTitle = Exactly(LoadString(StringId::kClipDialogTitle, language));
    const std::string chooserTitle = Exactly(LoadString(StringId::kSelectFolder, language));
    const std::string progressTitle = Exactly(LoadString(StringId::kEvidenceWindowTitle, language));
    // The export dialog, the evidence video chosen (Alt+V), a folder; the progress window comes up.
    auto startExport = [&](const std::string& step) {
        program.Click(ToolbarButton(kRecord));
        const std::string dialog = program.WaitForWindow(dialogTitle);
        EXPECT_FALSE(dialog.empty());
        if (dialog.empty())
            return std::string();
        RealProgram::FocusWindow(dialog);
        RealProgram::Key("alt+v");
        QTest::qWait(500);
        shots.Take(step + "-dialog", WithMainWindow(dialog));
        RealProgram::Key("Return");
        const std::string chooser = program.WaitForWindow(chooserTitle);
        EXPECT_FALSE(chooser.empty()) << "the folder chooser should open";
        if (chooser.empty())
            return std::string();
        RealProgram::FocusWindow(chooser);
        RealProgram::Key("ctrl+a");
        RealProgram::Type(out.string());
        QTest::qWait(300);
        RealProgram::Key("Return");
        const std::string progress = program.WaitForWindow(progressTitle);
        EXPECT_FALSE(progress.empty()) << "the progress window should open";
        return progress;
    };

    // One to keep: the progress window, then the box that tells where it went.
    std::size_t mark = program.Log().size();
    const std::string progress = startExport("keep");
    ASSERT_FALSE(progress.empty()) << program.Log().substr(mark);
    QTest::qWait(2500);  // far enough in to tell the time left
    shots.Take("keep-progress", WithMainWindow(progress));
    EXPECT_FALSE(AnswerBox(program, shots, "keep-saved-box", "Escape").empty());
    ASSERT_NE(program.WaitForLog("Video Record end", mark), std::string::npos);
    const std::string name = recording.stem().string() + "_evidence(1).mp4";
    EXPECT_EQ(Names(out), (std::vector<std::string>{name, name + ".manifest.json"}));
    EXPECT_EQ(DecodeErrors(out / name), "");
    const ProgramRun length = RunProgram({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0",
                                          (out / name).string()});
    EXPECT_NEAR(std::atof(length.out.c_str()), 20.0, 0.2) << length.out;
    const ProgramRun frame = RunProgram({"ffmpeg", "-v", "error", "-ss", "5", "-i", (out / name).string(), "-frames:v", "1",
                                         (shots.Folder() / "keep-frame-at-5s.png").string()});
    EXPECT_EQ(frame.exitCode, 0) << frame.err;

    // One cancelled while it is written: Esc in the progress window; nothing is left and nothing is told.
    mark = program.Log().size();
    const std::string cancelled = startExport("cancel");
    ASSERT_FALSE(cancelled.empty());
    shots.Take("cancel-progress", WithMainWindow(cancelled));
    RealProgram::FocusWindow(cancelled);
    RealProgram::Key("Escape");
    EXPECT_TRUE(program.WaitForWindowGone(cancelled));
    ASSERT_NE(program.WaitForLog("Video Record end", mark), std::string::npos);
    EXPECT_NE(program.Log().find("Video Record cancelled", mark), std::string::npos) << program.Log().substr(mark);
    EXPECT_TRUE(program.OtherWindows().empty()) << "no box after a cancel";
    EXPECT_EQ(Names(out), (std::vector<std::string>{name, name + ".manifest.json"}));
}

INSTANTIATE_TEST_SUITE_P(Languages, EvidenceVideo, ::testing::Values(Language::English, Language::Korean),
                         [](const auto& info) { return info.param == Language::Korean ? "Korean" : "English"; });

}  // namespace
