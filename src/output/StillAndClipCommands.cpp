/*
 * Saves part of what the current recording plays: a still of the frame on screen, or a clip of a
 * range chosen in the export dialog. Both commands pause the session by posting a message, then
 * act on the session's current recording and return early without one. The still is only requested
 * here: a message carries its path and folder, and the channel panes write it. The clip runs the
 * dialog, then writes either an exact copy behind a busy dialog or an evidence video through the
 * evidence runner, and ends with a warning box or an offer to open the folder. The constructor
 * fills in the real dialog and progress window when none are passed.
 */
#include "output/StillAndClipCommands.h"

#include "infra/DiagnosticLog.h"
#include "infra/StringIds.h"
#include "infra/StringTable.h"
#include "output/BusyDialog.h"
#include "output/CSaveVideoDialog.h"
#include "output/EvidenceExport.h"
#include "playback/SessionView.h"
#include "recording/ClipWriter.h"
#include "recording/RecordingItem.h"
#include "settings/ViewerOptions.h"
#include "widgets/LoadText.h"
#include "widgets/MessageBoxes.h"
#include "widgets/SaveFailure.h"

#include <QApplication>

#include <filesystem>
#include <system_error>

namespace {

// The log names these lines after the main window, whose commands they are.
constexpr const char* kClass = "CCorvellNewDlg";

void Log(const char* function, const std::string& text)
{
    WriteLog(text, kClass, function, kLogType, kLogLevelNormal);
}

}  // namespace

std::optional<ClipChoice> RunClipExportDialog(QWidget* owner, IMessageBoxes& boxes, const RecordingItem& item,
                                              const std::string& startFolder)
{
    CSaveVideoDialog dialog(owner, boxes);
    dialog.SetRecording(item);
    dialog.SetStartFolder(startFolder);
    // Closing or cancelling the dialog gives no choice, and the caller stops there.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    ClipChoice choice{dialog.GetStartTimeText(), dialog.GetEndTimeText(), dialog.GetOutputFolder(),
                      dialog.GetOutputFileName()};
    // The evidence part is set only when an evidence video was chosen; its withLocation is the
    // opposite of the dialog's left-out box.
    if (dialog.IsEvidenceVideo())
        choice.evidence = ClipChoice::Evidence{dialog.GetEvidenceLayout(), !dialog.IsPositionLeftOut()};
    return choice;
}

StillAndClipCommands::StillAndClipCommands(QWidget* owner, PlaybackSession& session, IMessageBoxes& boxes,
                                           const ViewerOptions& options, ClipDialogRunner runDialog,
                                           EvidenceRunner runEvidence)
    : m_owner(owner), m_session(session), m_boxes(boxes), m_options(options), m_runDialog(std::move(runDialog)),
      m_runEvidence(std::move(runEvidence))
{
    // The defaults read m_owner, m_boxes and m_options at each call, so a save folder changed in
    // the settings is the one the dialog opens in.
    if (!m_runEvidence)
        m_runEvidence = [this](const EvidenceRequest& request, bool& cancelled) {
            EvidenceProgressDialog progress(m_owner, request);
            return progress.Run(cancelled);
        };
    if (!m_runDialog)
        m_runDialog = [this](const RecordingItem& item) {
            return RunClipExportDialog(m_owner, m_boxes, item, m_options.m_saveDirectory);
        };
}

std::string StillAndClipCommands::CaptureFolder() const
{
    // A plain join with no checks: an empty capture folder leaves a trailing '/'.
    return m_options.m_saveDirectory + "/" + m_options.m_captureFolder;
}

std::string StillAndClipCommands::CapturePath(const std::string& recordingFileName, const tessaro::LocalMoment& moment) const
{
    return CaptureFolder() + "/" + tessaro::CaptureFileName(recordingFileName, moment);
}

void StillAndClipCommands::OnBnClickedVideoCaptureBtn()
{
    Log("OnBnClickedVideoCaptureBtn", "Video Capture Button Click");
    const RecordingItem* item = m_session.GetCurrentRecording();
    if (!item)
        return;
    const std::string fileName = item->fileName;
    PostMessage(m_session, VIDEO_PAUSE);
    const std::string folder = CaptureFolder();
    // One level only: a save folder that is gone is not made again; the pane reports the failed still.
    std::error_code ignored;
    if (!std::filesystem::is_directory(folder, ignored))
        std::filesystem::create_directory(folder, ignored);
    auto param = std::make_unique<MessageParam>();
    // m_now is read once per click, so the name matches the moment of the click; tests replace it
    // through SetClock.
    param->snapshotPath = CapturePath(fileName, m_now());
    param->snapshotFolder = folder;
    PostMessage(m_session, CAPTURE_VIDEO_SNAPSHOT, std::move(param));
    Log("OnBnClickedVideoCaptureBtn", "Video Capture end");
}

void StillAndClipCommands::OnBnClickedVideoRecordBtn()
{
    constexpr const char* kFunction = "OnBnClickedVideoRecordBtn";
    Log(kFunction, "Video Record Button Click");
    // Unlike the still command, this one pauses even when there is no current recording.
    PostMessage(m_session, VIDEO_PAUSE);
    const RecordingItem* item = m_session.GetCurrentRecording();
    if (!item) {
        Log(kFunction, "Video Record end");
        return;
    }
    const std::string source = item->path;
    const std::optional<ClipChoice> choice = m_runDialog(*item);
    if (!choice) {
        Log(kFunction, "Video Record end");
        return;
    }
    const int start = SecondsOfTimeText(choice->startTimeText);
    const int end = SecondsOfTimeText(choice->endTimeText);
    const std::string destination = choice->outputFolder + "/" + choice->outputFileName;
    // Without a name the destination would be the folder itself: nothing to write to.
    const bool named = !choice->outputFileName.empty();
    bool cancelled = false;
    // Starts as a failure, so an unnamed choice runs no writer and reaches the warning; this text
    // only goes to the log.
    Result written = Result::Failure("no name for the clip in " + choice->outputFolder);
    if (named && choice->evidence) {
        EvidenceRequest request;
        request.source = source;
        request.start = start;
        request.end = end;
        request.destination = destination;
        request.layout = choice->evidence->layout;
        request.caption.withLocation = choice->evidence->withLocation;
        request.caption.units = CurrentDisplayUnits();
        request.caption.language = CurrentLanguage();
        // Only the evidence runner can set cancelled; a plain clip has no cancel, so cancelled
        // stays false on that path.
        written = m_runEvidence(request, cancelled);
    } else if (named) {
        written = RunBehindBusyDialog(m_owner, QString::fromStdString(LoadString(StringId::kClipSaving)),
                                      [&] { return WriteClip(source, start, end, destination); });
    }
    const QString caption = QApplication::applicationDisplayName();
    // A cancel that still produced a file counts as success and is reported as saved.
    if (!written && cancelled) {
        // The user stopped it: nothing was written, and there is nothing to tell.
        Log(kFunction, "Video Record cancelled");
        Log(kFunction, "Video Record end");
        return;
    }
    if (!written) {
        Log(kFunction, std::string(choice->evidence ? "WriteEvidenceVideo" : "WriteClip") + " failed: " +
                           written.Describe());
        QString reason = LoadText(StringId::kReasonNoClipName);
        // No name gives the no-name reason; a failed exact copy, or an evidence video with an
        // error code, gives that error's text; an evidence video that failed without one names its
        // Reason().
        if (named)
            reason = written.Error() || !choice->evidence
                         ? ReasonText(written)
                         : QString::fromStdString(FormatString(StringId::kReasonVideoNotMade, {written.Reason()}));
        // Without a name the message names the folder, since the destination would only be the
        // folder with a trailing '/'.
        m_boxes.ShowWithIcon(m_owner, caption,
                             SaveFailureText(choice->evidence ? StringId::kEvidenceNotSaved : StringId::kClipNotSaved,
                                             named ? destination : choice->outputFolder, reason),
                             QMessageBox::Ok, QMessageBox::Warning);
        Log(kFunction, "Video Record end");
        return;
    }
    const QString text = QString::fromStdString(FormatString(StringId::kClipSavedAskShowFolder, {destination}));
    // Only Yes opens the output folder; No ends the command with the clip saved.
    if (m_boxes.ShowWithIcon(m_owner, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Question) ==
        QMessageBox::Yes)
        m_boxes.OpenFolder(QString::fromStdString(choice->outputFolder));
    Log(kFunction, "Video Record end");
}
