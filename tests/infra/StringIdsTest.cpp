/*
 * Checks the program's English and Korean string tables against a fixed list of every string id
 * with its expected text. The first test looks up each id of kUsedStrings in both tables and
 * compares the texts. The second test makes each table's id set, the set in
 * StringId::kUsedStringIds and the set listed here all equal. Because of that second test, adding
 * or removing a string means changing the id list, both tables and this array together, or one of
 * the tests fails.
 */
#include "infra/StringIds.h"
#include "infra/StringTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// Every string id the program uses, with its English text and, where the program's Korean text is
// fixed, that text too (nullptr: the Korean text only has to exist).
struct UsedString {
    // The StringId constant under test; its number is also what the failure trace prints, since
    // nothing here maps it back to a name.
    int id;
    // Compared exactly, so placeholders such as %1, line breaks and trailing spaces must match the
    // table's text character for character.
    const char* english;
    // When set, the Korean text must equal it exactly. When nullptr, the Korean entry only has to
    // be present and non-empty.
    const char* korean;
};

// Order here does not matter, because the second test sorts the ids before comparing. Texts may
// repeat (two entries read "Parking", several read "Time"); only the ids are checked against the
// named set.
const UsedString kUsedStrings[] = {
    // kinds of recording
    {StringId::kEventText, "Event", "이벤트"},
    {StringId::kAlwaysText, "Always", "상시"},
    {StringId::kParkingText, "Parking", "주차 상시"},
    {StringId::kParkingMotionText, "Parking", "주차 모션"},
    // columns of the recording list
    {StringId::kIndexColumn, "Index", nullptr},
    {StringId::kDateColumn, "Date", nullptr},
    {StringId::kTimeColumn, "Time", nullptr},
    {StringId::kTypeColumn, "Type", nullptr},
    // scan results
    {StringId::kCannotReadFile, "No Read MP4 File", "파일을 읽을 수 없습니다."},
    {StringId::kNotAviFile, "Not avi type file.", "avi 형식의 데이터만 읽을 수 있습니다."},
    {StringId::kVideoFileNotFound, "Video File Not Found.", "비디오 파일을 찾을 수 없습니다."},
    // missing recording file
    {StringId::kCouldNotFindFile, "Could Not Find File.", "파일을 찾을 수 없습니다."},
    // an unreadable recording and why; a folder or path that gave nothing
    {StringId::kUnreadableLabel, "Unreadable", "읽을 수 없음"},
    {StringId::kUnreadableEmpty, "The file is empty.", nullptr},
    {StringId::kUnreadableCannotOpen, "The file cannot be read: %1", nullptr},
    {StringId::kUnreadableNotAvi, "Not an AVI recording.", nullptr},
    {StringId::kUnreadableTooLarge, "Too large for a recording (over 2 GiB).", nullptr},
    {StringId::kUnreadableDamaged, "Damaged, and not of a kind the repair can mend.", nullptr},
    {StringId::kUnreadableRepairFailed, "The repair failed: %1", nullptr},
    {StringId::kFolderHoldsNoRecordings, "The folder %1 holds no recordings.", nullptr},
    {StringId::kFolderCannotBeRead, "The folder %1 cannot be read: %2", nullptr},
    {StringId::kPathCannotBeOpened, "%1 cannot be opened: %2", nullptr},
    // saved still image and saved clip
    {StringId::kStillSavedAskShowFolder, "The captured image is saved:\n%1\nDo you want to show the saved folder?",
     "이미지가 저장되었습니다:\n%1\n저장된 폴더를 여시겠습니까?"},
    {StringId::kClipSavedAskShowFolder, "The video is saved:\n%1\nDo you want to show the saved folder?",
     "영상이 저장되었습니다:\n%1\n저장된 폴더를 여시겠습니까?"},
    // tooltips of the main window
    {StringId::kAboutTip, "About", nullptr},
    {StringId::kImageCaptureTip, "Image Capture", nullptr},
    {StringId::kVideoCaptureTip, "Video Capture", nullptr},
    {StringId::kSettingsTip, "Settings", nullptr},
    {StringId::kPrintTip, "Print", nullptr},
    {StringId::kOpenTip, "Open", nullptr},
    {StringId::kFullScreenTip, "Full Screen/Minimize:Alt+Enter", nullptr},
    {StringId::kMaximizeTip, "Maximize", nullptr},
    {StringId::kMinimizeTip, "Minimize", nullptr},
    {StringId::kCloseTip, "Close", nullptr},
    // tooltips of the player controls
    {StringId::kMuteTip, "Mute/Restore", nullptr},
    {StringId::kPreviousTip, "Previous", nullptr},
    {StringId::kRewindTip, "Rewind", nullptr},
    {StringId::kPlayPauseTip, "Play/Pause", nullptr},
    {StringId::kFastForwardTip, "Fast Forward", nullptr},
    {StringId::kNextTip, "Next", nullptr},
    {StringId::kSpeedTip, "Speed", nullptr},
    {StringId::kBrightnessTip, "Brightness", nullptr},
    {StringId::kVolumeTip, "Volume", nullptr},
    {StringId::kDefaultSpeedTip, "Default Speed", nullptr},
    {StringId::kDefaultBrightnessTip, "Default Brightness", nullptr},
    // open dialog
    {StringId::kSelectedItemLabel, "Selected Item :", nullptr},
    {StringId::kOkButton, "OK", nullptr},
    // report lines and footer
    {StringId::kReportTime, "Time", "촬영시간"},
    {StringId::kReportSpeed, "Speed", "속도"},
    {StringId::kReportLatitude, "Latitude", "위도"},
    {StringId::kReportLongitude, "Longitude", "경도"},
    {StringId::kReportFooter, "Brenholt Tessaro Inc", nullptr},
    {StringId::kNoPrinter, "No printer is installed. You can save the report as a PDF file.", "설치된 프린터가 없습니다. 보고서를 PDF 파일로 저장할 수 있습니다."},
    {StringId::kReportNotPrinted, "The report could not be printed.", "보고서를 인쇄하지 못했습니다."},
    // map pane
    {StringId::kZoomInTip, "Zoom in", nullptr},
    {StringId::kZoomOutTip, "Zoom out", nullptr},
    {StringId::kNoGpsData, "No GPS Data", nullptr},
    {StringId::kInternetNotConnected, "Not connected to the Internet", nullptr},
    {StringId::kPopupMapTip, "Popup map", nullptr},
    {StringId::kNoGpsFix, "No fix", "미수신"},
    // map pane's dialog texts, by control id (the trailing space is the program's own)
    {StringId::kMapLongitudeLabel, "Longitude : ", "경도 : "},
    {StringId::kMapLatitudeLabel, "Latitude :", "위도 :"},
    {StringId::kMapTitle, "Map", "지도"},
    // folder chooser and settings dialog
    {StringId::kSelectFolder, "Select a Folder.", "폴더를 선택해주십시오."},
    {StringId::kAskFormat, "Do you want to format the card?", "포맷 하시겠습니까?"},
    {StringId::kSelectDrive, "Selected Drive", "드라이브를 선택해주십시오."},
    // settings dialog: controls, groups, clock, card files, formatting
    {StringId::kSelectDateTime, "Select the date and time to apply.", "적용할 날짜와 시간을 선택해 주십시오."},
    {StringId::kNoSuchDate, "This date does not exist.", "존재하지 않는 날짜입니다."},
    {StringId::kCannotWriteFile, "%1 could not be written: %2", "%1 파일을 쓸 수 없습니다: %2"},
    {StringId::kCardGone, "The card is no longer available.", "카드를 더 이상 사용할 수 없습니다."},
    {StringId::kWillBeErased, "%1 (%2, %3) will be erased.", "%1 (%2, %3)의 모든 내용이 지워집니다."},
    {StringId::kOnlyRemovableCard, "Only a removable memory card can be formatted.", "이동식 메모리 카드만 포맷할 수 있습니다."},
    {StringId::kCardWriteProtected, "The card is write-protected.", "카드가 쓰기 금지되어 있습니다."},
    {StringId::kFormatting, "Formatting...", "포맷하는 중..."},
    {StringId::kFormatComplete, "Format complete.", "포맷이 완료되었습니다."},
    {StringId::kFormatFailed, "Format failed: %1", "포맷하지 못했습니다: %1"},
    {StringId::kNoFormatter, "No way to format a card is available: udisks is not running and the program is not run as root.", "카드를 포맷할 방법이 없습니다. udisks가 실행 중이 아니고 프로그램이 root 권한으로 실행되지 않았습니다."},
    {StringId::kOtherFolderButton, "Other Folder...", "다른 폴더..."},
    {StringId::kCardReadOnly, "This card is read-only: its settings are shown but cannot be saved.",
     "이 카드는 읽기 전용입니다. 설정을 볼 수는 있지만 저장할 수는 없습니다."},
    {StringId::kReadOnlyItem, "(read-only) %1", "(읽기 전용) %1"},
    {StringId::kDriveLabel, "Drive", "드라이브"},
    {StringId::kFormatButton, "Format", "포맷"},
    {StringId::kAccTriggerLabel, "G-sensor sensitivity", "충격 감도"},
    {StringId::kLanguageLabel, "Select Language", "언어 선택"},
    {StringId::kParkingModeLabel, "Auto Changed Event", "주차 모드 이벤트"},
    {StringId::kParkingTimeLabel, "Parking Entry Time", "주차 모드 진입 시간"},
    {StringId::kQualityLabel, "Recording Quality", "녹화 품질"},
    {StringId::kChannelsLabel, "Video Channels", "비디오 채널"},
    {StringId::kAudioLabel, "Recording On", "오디오 녹음"},
    {StringId::kSpeakerLabel, "Speaker", "스피커 볼륨"},
    {StringId::kApplyClockLabel, "Apply", "적용"},
    {StringId::kDateLabel, "Date", "날짜"},
    {StringId::kTimeLabel, "Time", "시간"},
    {StringId::kFolderLabel, "Folder", "폴더"},
    {StringId::kModifyButton, "Modify", "변경"},
    {StringId::kScanIntervalLabel, "Scan Intervals", "영상 간격 설정"},
    {StringId::kSpeedUnitLabel, "Speed unit", "속도 단위"},
    {StringId::kTimeZoneLabel, "Times shown in", "시간 표시"},
    {StringId::kCameraClock, "The camera's clock (as recorded)", "카메라 시계 (기록된 그대로)"},
    {StringId::kThisComputersZone, "%1 (this computer)", "%1 (이 컴퓨터)"},
    {StringId::kCameraClockShort, "camera clock", "카메라 시계"},
    {StringId::kDefaultButton, "Default", "기본값"},
    {StringId::kSaveButton, "Save", "저장"},
    {StringId::kCancelButton, "Cancel", "취소"},
    {StringId::kCameraGroup, "Camera", "카메라"},
    {StringId::kClockGroup, "Clock", "시계"},
    {StringId::kViewerGroup, "Viewer", "뷰어"},
    // clip export dialog and the note while a clip is written
    {StringId::kClipDialogTitle, "Recording Video", "영상 저장"},
    {StringId::kClipStartTimeLabel, "Start Time", "시작 시간"},
    {StringId::kClipEndTimeLabel, "End Time", "종료 시간"},
    {StringId::kClipLengthLabel, "Recording Time", "저장 시간"},
    {StringId::kClipOkButton, "OK", "저장"},
    {StringId::kClipNoMetadataNote, "Meta data is not stored when saving the video.",
     "영상 저장시 메타 데이터는 저장되지 않습니다."},
    {StringId::kClipSaving, "Saving the video. Please wait a moment.", nullptr},
    // the track out of the viewer
    {StringId::kExportTrack, "Export track…", "경로 내보내기…"},
    {StringId::kTrackFileTypes, "GPX track (*.gpx);;CSV table (*.csv);;KML track (*.kml)",
     "GPX 경로 (*.gpx);;CSV 표 (*.csv);;KML 경로 (*.kml)"},
    {StringId::kTrackNotSaved, "The track could not be saved.", "경로를 저장하지 못하였습니다."},
    // a failed save: what, then why
    {StringId::kStillNotSaved, "The still could not be saved.", "이미지를 저장하지 못하였습니다."},
    {StringId::kClipNotSaved, "The clip could not be saved.", "영상을 저장하지 못하였습니다."},
    {StringId::kReportNotSaved, "The report could not be saved.", "보고서를 저장하지 못하였습니다."},
    {StringId::kReasonNoPermission, "Permission denied.", "접근 권한이 없습니다."},
    {StringId::kReasonReadOnly, "The disk is read-only.", nullptr},
    {StringId::kReasonDiskFull, "The disk is full.", nullptr},
    {StringId::kReasonNotFound, "The folder or the file does not exist.", nullptr},
    {StringId::kReasonNotAFolder, "A part of the path is not a folder.", nullptr},
    {StringId::kReasonExists, "A file of that name already exists.", nullptr},
    {StringId::kReasonIoError, "The disk reported a read or write error.", nullptr},
    {StringId::kReasonNameTooLong, "The name is too long.", nullptr},
    {StringId::kReasonDamaged, "The recording's data is damaged.", nullptr},
    {StringId::kReasonSystem, "System error %1: %2", "시스템 오류 %1: %2"},
    {StringId::kReasonNoPicture, "There was no picture to capture yet. Try again once the video shows.", nullptr},
    {StringId::kReasonNoClipName,
     "No name could be made for the clip: the recording's name does not end in \".avi\" or \".mp4\".", nullptr},
    {StringId::kReasonTooLarge, "The file is too large for this disk.", nullptr},
    // pane titles and labels, the settings value lists, the report
    {StringId::kVideoListTitle, "Video List", "영상 목록"},
    {StringId::kSpanLabel, "Span:", "재생 시간:"},
    {StringId::kPlaySpeedLabel, "Play Speed: ", "재생 속도: "},
    {StringId::kAccTriggerOff, "Off", "끔"},
    {StringId::kAccTriggerLowest, "Insensitive", "둔감"},
    {StringId::kAccTriggerLow, "Normal, low", "보통 하"},
    {StringId::kAccTriggerMiddle, "Normal, medium", "보통 중"},
    {StringId::kAccTriggerHigh, "Normal, high", "보통 상"},
    {StringId::kAccTriggerHigher, "Sensitive", "민감"},
    {StringId::kAccTriggerHighest, "Very sensitive", "아주 민감"},
    {StringId::kQualityLow, "Low", "저"},
    {StringId::kQualityStandard, "Standard", "기본"},
    {StringId::kQualityHigh, "High", "고"},
    {StringId::kChannelsFront, "Front", "전방"},
    {StringId::kChannelsFrontAndRear, "Front and rear", "전후방"},
    {StringId::kSpeakerLevel, "Level %1", "%1단계"},
    {StringId::kParkingMinutes, "%1 minutes", "%1분"},
    {StringId::kLanguageEnglish, "English", "영어"},
    {StringId::kLanguageKorean, "Korean", "한국어"},
    {StringId::kReportTitle, "Tessaro Viewer Report", "테사로 뷰어 보고서"},
    {StringId::kReportRecordingSection, "1. Recording", "1. 촬영 정보"},
    {StringId::kReportFile, "File", "파일"},
    {StringId::kReportKind, "Kind", "종류"},
    {StringId::kReportStart, "Start", "녹화 시작"},
    {StringId::kReportLength, "Length", "녹화 길이"},
    {StringId::kReportMomentInRecording, "Moment in the recording", "녹화 내 위치"},
    {StringId::kReportCameras, "Cameras", "카메라"},
    {StringId::kReportStills, "Stills at the moment", "해당 시점의 촬영 이미지"},
    {StringId::kReportFrontCamera, "Channel 1 (front camera)", "채널 1 (전방 카메라)"},
    {StringId::kReportRearCamera, "Channel 2 (rear camera)", "채널 2 (후방 카메라)"},
    {StringId::kReportNoPicture, "No picture", "이미지 없음"},
    {StringId::kReportPositionSection, "2. Position", "2. 위치 정보"},
    {StringId::kReportMapAsShown, "Map as shown in the viewer", "뷰어에 표시된 지도"},
    {StringId::kReportWholeTrack, "Whole track (red: the moment, green: the start)", "전체 경로 (빨강: 해당 시점, 초록: 시작)"},
    {StringId::kReportGSensorSection, "3. G-sensor", "3. 충격 정보"},
    {StringId::kReportAtTheMoment, "At the moment", "해당 시점"},
    {StringId::kReportPeak, "Peak of the recording", "녹화 중 최대 충격"},
    {StringId::kReportPage, "Page %1 of %2", "%2쪽 중 %1쪽"},
    {StringId::kReportNoTrack, "The recording holds no GPS position.", "이 녹화에는 GPS 위치가 없습니다."},
    {StringId::kReportPreviewTitle, "Tessaro Viewer Print Preview", "테사로 뷰어 인쇄 미리 보기"},
    {StringId::kReportDocumentTitle, "Report of %1 at %2", "%1 보고서 (%2)"},
    {StringId::kReportOneCamera, "Front (%1)", "전방 (%1)"},
    {StringId::kReportTwoCameras, "Front (%1) and rear (%2)", "전방 (%1), 후방 (%2)"},
    {StringId::kReportPrinted, "Printed %1", "인쇄 %1"},
    {StringId::kNotAvailable, "N/A", "없음"},
    {StringId::kReportGSensorTrace, "The recording's G-sensor trace (dashed: the moment, red: the peak)", "녹화 전체의 충격 센서 값 (점선: 해당 시점, 빨강: 최대 충격)"},
    // the map in a window of its own
    {StringId::kMapWindowTitle, "Map - TessaroViewer", "지도 - TessaroViewer"},
    {StringId::kMapInItsOwnWindow,
     "The map is in a window of its own.\nPress Ctrl+M or the button above to bring it back here.",
     "지도는 별도의 창에 열려 있습니다.\nCtrl+M 키나 위의 버튼을 누르면 이곳으로 돌아옵니다."},
    // incidents
    {StringId::kIncidentImpact, "Impact", "충격"},
    {StringId::kIncidentHardBraking, "Hard braking", "급제동"},
    {StringId::kIncidentTip, "Strongest: %1 of %2 at %3 (%4 in this recording)", nullptr},
    {StringId::kIncidentsOnlyTip, "Only the recordings with incidents are listed (right-click to list them all)", nullptr},
    {StringId::kReportIncidentsSection, "4. Incidents", "4. 사건"},
    {StringId::kReportNoIncidents, "No impact or hard braking was found in this recording.", nullptr},
    {StringId::kReportMoreIncidents, "… and %1 more (%2 in all)", nullptr},
    {StringId::kIncidentUnreadTip, "The recording could not be read for incidents", nullptr},
    {StringId::kEvidenceSpeed, "Speed", "속도"},
    {StringId::kEvidenceNoFix, "No GPS fix", "GPS 수신 없음"},
    // the list's trips
    {StringId::kGroupIntoTrips, "Group into trips", "주행별로 묶기"},
    {StringId::kTripCounts, "Recordings: %1 · Events: %2", "녹화 %1개, 이벤트 %2개"},
    {StringId::kTripTopSpeed, "top %1", "최고 %1"},
    {StringId::kReadingTrips, "Reading the recordings for trips…", "주행을 찾으려고 녹화를 읽는 중…"},
    {StringId::kTripNoGps, "no GPS", "GPS 없음"},
    {StringId::kTripTip, "Trip %1: %2 to %3", "주행 %1: %2 ~ %3"},
    {StringId::kReportSourceSha256, "Recording's SHA-256", "녹화 파일의 SHA-256"},
    // the export dialog's evidence video
    {StringId::kExportKindLabel, "Save as:", "저장 형식:"},
    {StringId::kExportExactCopy, "&Exact copy (AVI)", "원본 그대로 복사 (AVI)(&E)"},
    {StringId::kExportEvidenceVideo, "E&vidence video (MP4)", "증거 영상 (MP4)(&V)"},
    {StringId::kEvidenceLayoutLabel, "Layout:", "화면 배치:"},
    {StringId::kEvidenceLayoutSide, "Side by side", "좌우로 나란히"},
    {StringId::kEvidenceLayoutPip, "Picture in picture", "화면 속 화면"},
    {StringId::kEvidenceLayoutFront, "Front camera only", "전방 카메라만"},
    {StringId::kEvidenceLayoutRear, "Rear camera only", "후방 카메라만"},
    {StringId::kEvidenceWithoutPosition, "&Leave out the position", "위치 정보 빼기(&L)"},
    {StringId::kEvidenceWriting, "Writing the evidence video…", "증거 영상을 만들고 있습니다…"},
    {StringId::kEvidenceTimeLeft, "About %1 left", "약 %1 남음"},
    {StringId::kEvidenceEstimating, "Working out the time left…", "남은 시간을 계산하고 있습니다…"},
    {StringId::kEvidenceCancelling, "Cancelling…", "취소하고 있습니다…"},
    {StringId::kEvidenceNotSaved, "The evidence video could not be saved.", "증거 영상을 저장하지 못하였습니다."},
    {StringId::kReasonVideoNotMade, "The recording could not be made into a video (%1).",
     "녹화 파일을 영상으로 만들지 못하였습니다 (%1)."},
    {StringId::kEvidenceWindowTitle, "Evidence Video", "증거 영상"},
    {StringId::kReportHashing, "Reading the recording for its SHA-256…", "녹화 파일의 SHA-256을 계산하고 있습니다…"},
    {StringId::kShowTripGraph, "Show the whole trip", "주행 전체 보기"},
};

}  // namespace

// Each id must be found in both tables with the expected English text. Its Korean text must be
// either the fixed one or at least non-empty.
TEST(StringIds, EveryUsedIdHasItsTextInBothLanguages)
{
    // Both tables are fetched once by reference before the loop. Every id is then looked up in the
    // same two objects.
    const StringTable& english = StringTable::Get(Language::English);
    const StringTable& korean = StringTable::Get(Language::Korean);
    for (const UsedString& used : kUsedStrings) {
        // Tags every failure inside this iteration with the numeric id. A wrong text then points
        // at its entry even though the loop runs over all entries.
        SCOPED_TRACE("string " + std::to_string(used.id));
        // Find yields something that tests false when the id is absent and dereferences to the
        // text when present. Both lookups happen before either is checked.
        const auto englishText = english.Find(used.id);
        const auto koreanText = korean.Find(used.id);
        // ADD_FAILURE rather than an assert, so a missing id is reported and the loop goes on. A
        // missing English text also does not stop the Korean check for the same id.
        if (!englishText)
            ADD_FAILURE() << "missing in the English table";
        else
            EXPECT_EQ(*englishText, used.english);
        // Three outcomes, for example: kNoGpsFix must read exactly "미수신"; kIndexColumn, with
        // nullptr, passes with any non-empty Korean text; an absent id fails outright.
        if (!koreanText)
            ADD_FAILURE() << "missing in the Korean table";
        else if (used.korean)
            EXPECT_EQ(*koreanText, used.korean);
        else
            EXPECT_FALSE(koreanText->empty());
    }
}

// An id in the tables that nothing uses is most likely a mistyped one; an id named for the code must have
// its texts checked above.
TEST(StringIds, TablesHoldExactlyTheNamedIds)
{
    // The named ids are copied into a vector so they can be sorted without touching
    // kUsedStringIds.
    std::vector<int> namedIds(StringId::kUsedStringIds.begin(), StringId::kUsedStringIds.end());
    // Sorting makes the comparison independent of the order the ids are named in. This only works
    // if Ids() returns its ids in ascending order too.
    std::sort(namedIds.begin(), namedIds.end());
    // The English table must hold exactly the named ids: an extra id or a missing one makes the
    // vectors differ.
    EXPECT_EQ(StringTable::Get(Language::English).Ids(), namedIds);
    // The Korean table is held to the same set, so the two tables also hold the same ids as each
    // other.
    EXPECT_EQ(StringTable::Get(Language::Korean).Ids(), namedIds);

    // Gathers the ids this file checks, so the text checks above are known to cover the named set.
    std::vector<int> checkedIds;
    // Takes only the id of each entry; back_inserter grows the vector one element per array entry.
    std::transform(std::begin(kUsedStrings), std::end(kUsedStrings), std::back_inserter(checkedIds),
                   [](const UsedString& used) { return used.id; });
    // Sorted the same way as namedIds, so only the set and the multiplicity of ids matter.
    std::sort(checkedIds.begin(), checkedIds.end());
    // A named id without an entry here fails, and so does an entry whose id is not named. An id
    // listed twice here also fails unless it is named twice as well.
    EXPECT_EQ(checkedIds, namedIds);
}
