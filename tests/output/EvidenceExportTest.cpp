// The evidence video from the export dialog: the dialog's choices, the progress window with its time left
// and Cancel, the file and its manifest, and failures told in the interface's language.
#include "output/CSaveVideoDialog.h"
#include "output/EvidenceExport.h"
#include "output/StillAndClipCommands.h"
#include "OutputTestSupport.h"

#include "infra/StringIds.h"
#include "infra/StringTable.h"
#include "playback/PlaybackTestSupport.h"
#include "settings/ViewerOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string DecodeErrors(const std::string& path)
{
    const ProgramRun run = RunProgram({"ffmpeg", "-v", "error", "-i", path, "-f", "null", "-"});
    return run.exitCode == 0 ? run.err : "exit " + std::to_string(run.exitCode) + ": " + run.err;
}

class EvidenceExport : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LoadSkin(); }
    static void TearDownTestSuite() { UnloadSkin(); }

    EvidenceExport() { options.m_saveDirectory = saveFolder.path().string(); }
    ~EvidenceExport() override { session.Shutdown(); }

    void UseRecording(const std::string& path, int duration)
    {
        session.SetRecordings(RecordingItems({path}));
        session.GetCurrentRecording()->duration = duration;
    }

    TempDir saveFolder;
    TempDir outFolder;
    ViewerOptions options;
    PlaybackSession session;
    BoxRecorder boxes;
};

// The dialog: the exact copy is the first choice, the evidence video's layout and position choices only
// count once it is chosen; its name is "<name>_evidence(<n>).mp4", the first one free in the folder.
TEST_F(EvidenceExport, TheDialogOffersTheEvidenceVideoWithItsLayoutsAndNamesIt)
{
    RecordingItem item({}, 0, "/card/EVT_0001.avi", "EVT_0001.avi");
    item.duration = 10;
    item.channelCount = 2;
    CSaveVideoDialog dialog(nullptr, boxes);
    dialog.SetRecording(item);
    auto* exact = dialog.findChild<QRadioButton*>(QString::number(CSaveVideoDialog::kExactCopyId));
    auto* evidence = dialog.findChild<QRadioButton*>(QString::number(CSaveVideoDialog::kEvidenceVideoId));
    auto* layout = dialog.findChild<QComboBox*>(QString::number(CSaveVideoDialog::kLayoutComboId));
    auto* position = dialog.findChild<QCheckBox*>(QString::number(CSaveVideoDialog::kWithoutPositionId));
    ASSERT_TRUE(exact && evidence && layout && position);
    EXPECT_TRUE(exact->isChecked());
    EXPECT_FALSE(dialog.IsEvidenceVideo());
    EXPECT_FALSE(layout->isEnabled());
    EXPECT_FALSE(position->isEnabled());
    ASSERT_EQ(layout->count(), 4);
    EXPECT_EQ(dialog.GetEvidenceLayout(), EvidenceLayout::Side);

    WriteFileBytes(outFolder / "EVT_0001_evidence(1).mp4", "taken");
    const std::string folder = outFolder.path().string();
    ASSERT_TRUE(dialog.setOutputFileName(folder));
    EXPECT_EQ(dialog.GetOutputFileName(), "EVT_0001_copy(1).avi");

    evidence->click();
    EXPECT_TRUE(dialog.IsEvidenceVideo());
    EXPECT_TRUE(layout->isEnabled());
    EXPECT_TRUE(position->isEnabled());
    const std::pair<int, EvidenceLayout> layouts[] = {
        {0, EvidenceLayout::Side}, {1, EvidenceLayout::Pip}, {2, EvidenceLayout::Front}, {3, EvidenceLayout::Rear}};
    for (const auto& [index, expected] : layouts) {
        layout->setCurrentIndex(index);
        EXPECT_EQ(dialog.GetEvidenceLayout(), expected) << index;
    }
    EXPECT_FALSE(dialog.IsPositionLeftOut());
    position->click();
    EXPECT_TRUE(dialog.IsPositionLeftOut());
    ASSERT_TRUE(dialog.setOutputFileName(folder));
    EXPECT_EQ(dialog.GetOutputFileName(), "EVT_0001_evidence(2).mp4");

    // A recording of the front camera alone offers that camera only.
    RecordingItem single({}, 0, "/card/EVT_0002.avi", "EVT_0002.avi");
    single.channelCount = 1;
    dialog.SetRecording(single);
    ASSERT_EQ(layout->count(), 1);
    EXPECT_EQ(dialog.GetEvidenceLayout(), EvidenceLayout::Front);
}

TEST(EvidenceTimeLeft, IsToldOnceEnoughIsDone)
{
    const struct {
        double elapsed, done;
        const char* text;
    } cases[] = {
        {0.5, 0.5, ""},            // too early to tell
        {10, 0.01, ""},            // too little done
        {2, 0.5, "About 0:02 left"},
        {10, 0.1, "About 1:30 left"},
        {3, 0.75, "About 0:01 left"},
        {4000, 0.5, "About 1:06:40 left"},
        {5, 1.0, ""},              // done
    };
    SetCurrentLanguage(Language::English);
    for (const auto& c : cases)
        EXPECT_EQ(EvidenceProgressDialog::TimeLeftText(c.elapsed, c.done).toStdString(), c.text)
            << c.elapsed << " s, " << c.done;
}

// Through the real dialog and the real progress window: the MP4 decodes cleanly, its manifest is beside it,
// and the user is told where it went.
TEST_F(EvidenceExport, AnEvidenceVideoFromTheDialogIsWrittenWithItsManifest)
{
    const std::string recording = MakeRecording(saveFolder.path(), {"--seconds", "4"}, "EVT_0001.avi");
    UseRecording(recording, 4);
    boxes.chosenFolder = QString::fromStdString(outFolder.path().string());
    boxes.answers = {QMessageBox::No};
    StillAndClipCommands commands(nullptr, session, boxes, options);
    QTimer::singleShot(300, [] {
        auto* dialog = dynamic_cast<CSaveVideoDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialog->findChild<QRadioButton*>(QString::number(CSaveVideoDialog::kEvidenceVideoId))->click();
        dialog->findChild<QComboBox*>(QString::number(CSaveVideoDialog::kLayoutComboId))->setCurrentIndex(1);
        dialog->findChild<QCheckBox*>(QString::number(CSaveVideoDialog::kWithoutPositionId))->click();
        dialog->OnBnClickedokbtn();
    });
    commands.OnBnClickedVideoRecordBtn();
    const std::string video = outFolder / "EVT_0001_evidence(1).mp4";
    ASSERT_TRUE(fs::is_regular_file(video)) << ::testing::PrintToString(FolderEntries(outFolder.path()));
    EXPECT_EQ(DecodeErrors(video), "");
    EXPECT_EQ(FolderEntries(outFolder.path()),
              (std::vector<std::string>{"EVT_0001_evidence(1).mp4", "EVT_0001_evidence(1).mp4.manifest.json"}));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text.toStdString(), FormatString(StringId::kClipSavedAskShowFolder, {video}));
}

// Cancel while the work runs: the window asks it to stop, keeps running meanwhile, and closes once it has
// stopped; nothing is left in the folder (no video, no manifest, no staging file) and no box is shown.
TEST_F(EvidenceExport, CancelLeavesNothingBehindAndTellsNothing)
{
    const std::string recording = MakeRecording(saveFolder.path(), {"--seconds", "20"}, "EVT_0001.avi");
    UseRecording(recording, 20);
    // The bar moves while the work runs (the window is not held up by it); Cancel once it has moved twice.
    std::set<int> barSeen;
    bool cancelDisabled = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* progress = dynamic_cast<EvidenceProgressDialog*>(QApplication::activeModalWidget());
        if (!progress)
            return;
        auto* bar = progress->findChild<QProgressBar*>(QString::number(EvidenceProgressDialog::kProgressBarId));
        if (bar->value() > 0)
            barSeen.insert(bar->value());
        if (barSeen.size() < 2)
            return;
        poll.stop();
        auto* cancel = progress->findChild<QPushButton*>(QString::number(EvidenceProgressDialog::kCancelButtonId));
        cancel->click();
        cancelDisabled = !cancel->isEnabled();
    });
    poll.start(10);
    StillAndClipCommands commands(nullptr, session, boxes, options,
                                  [&](const RecordingItem&) {
                                      ClipChoice choice{"00:00:00", "00:00:20", outFolder.path().string(),
                                                        "EVT_0001_evidence(1).mp4"};
                                      choice.evidence = ClipChoice::Evidence{};
                                      return std::optional<ClipChoice>(choice);
                                  });
    commands.OnBnClickedVideoRecordBtn();
    ASSERT_EQ(barSeen.size(), 2u) << "the bar should move while the video is written";
    EXPECT_LT(*barSeen.rbegin(), 900) << "cancelled too late to tell";
    EXPECT_TRUE(cancelDisabled);
    EXPECT_EQ(FolderEntries(outFolder.path()), std::vector<std::string>{});
    EXPECT_TRUE(boxes.boxes.empty());
}

// A video that cannot be made is told in the interface's language: what, where and why; a failure the
// system names by its number in its words, one of the video itself with a sentence of its own.
TEST_F(EvidenceExport, AFailureIsToldInTheInterfacesLanguage)
{
    const std::string recording = MakeRecording(saveFolder.path(), {"--seconds", "2", "--channels", "1"}, "EVT_0001.avi");
    UseRecording(recording, 2);
    struct Case {
        const char* what;
        std::string folder;
        EvidenceLayout layout;
        int reason;  // 0: the video's own sentence
    };
    const Case cases[] = {
        {"the folder is gone", outFolder / "gone", EvidenceLayout::Front, StringId::kReasonNotFound},
        {"the rear camera of a one-camera recording", outFolder.path().string(), EvidenceLayout::Pip, 0},
    };
    for (Language language : {Language::English, Language::Korean}) {
        SetCurrentLanguage(language);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            boxes.boxes.clear();
            StillAndClipCommands commands(nullptr, session, boxes, options, [&](const RecordingItem&) {
                ClipChoice choice{"00:00:00", "00:00:02", c.folder, "EVT_0001_evidence(1).mp4"};
                choice.evidence = ClipChoice::Evidence{c.layout, true};
                return std::optional<ClipChoice>(choice);
            });
            commands.OnBnClickedVideoRecordBtn();
            ASSERT_EQ(boxes.boxes.size(), 1u);
            const std::string text = boxes.boxes[0].text.toStdString();
            const std::string head = LoadString(StringId::kEvidenceNotSaved) + "\n" + c.folder + "/EVT_0001_evidence(1).mp4\n";
            EXPECT_EQ(text.substr(0, head.size()), head) << text;
            if (c.reason)
                EXPECT_EQ(text.substr(head.size()), LoadString(c.reason));
            else
                EXPECT_EQ(text.substr(head.size(), 12), LoadString(StringId::kReasonVideoNotMade).substr(0, 12)) << text;
            EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::Warning);
        }
    }
    SetCurrentLanguage(Language::English);
    EXPECT_EQ(FolderEntries(outFolder.path()), std::vector<std::string>{});
}

}  // namespace
