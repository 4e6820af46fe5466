/*
 * Names the string-table ids the program looks texts up by, each as an inline constexpr int in
 * namespace StringId, and gathers all of them in kUsedStringIds. The constants are grouped by
 * where their texts appear, but the values are not in declaration order and groups reuse no value:
 * every id in the file is distinct. A new id needs a value checked against the whole file, not
 * just its neighbours, and an entry in kUsedStringIds, since that list is what the string tests go
 * by.
 */
#pragma once

// The string-table ids the program uses, by name. Both languages' tables hold exactly these ids (the
// string tests check it against kUsedStringIds).

#include <array>

namespace StringId {
// This first group mixes values from 222 to 306, so neighbouring names give no hint of free
// values.
inline constexpr int kEventText = 223;
inline constexpr int kAlwaysText = 224;
inline constexpr int kParkingText = 288;
inline constexpr int kParkingMotionText = 301;
// The four column ids take the consecutive values 231 to 234.
inline constexpr int kIndexColumn = 231;
inline constexpr int kDateColumn = 232;
inline constexpr int kTimeColumn = 233;
inline constexpr int kTypeColumn = 234;
// kCannotReadFile, kNotAviFile and kVideoFileNotFound are 298 to 300 in that order, while
// kCouldNotFindFile sits apart at 292.
inline constexpr int kCannotReadFile = 298;
inline constexpr int kNotAviFile = 299;
inline constexpr int kVideoFileNotFound = 300;
inline constexpr int kCouldNotFindFile = 292;
// a recording listed but not playable, and why; a folder or path that could not be opened
inline constexpr int kUnreadableLabel = 1500;
// The unreadable ids run 1500 to 1506; the folder and path ids that follow start again at 1510, so
// 1507 to 1509 are used by nothing in this file.
inline constexpr int kUnreadableEmpty = 1501;
inline constexpr int kUnreadableCannotOpen = 1502;
inline constexpr int kUnreadableNotAvi = 1503;
inline constexpr int kUnreadableTooLarge = 1504;
inline constexpr int kUnreadableDamaged = 1505;
inline constexpr int kUnreadableRepairFailed = 1506;
inline constexpr int kFolderHoldsNoRecordings = 1510;
inline constexpr int kFolderCannotBeRead = 1511;
inline constexpr int kPathCannotBeOpened = 1512;
// 255 and 256, a few values past kSelectFolder's 250.
inline constexpr int kStillSavedAskShowFolder = 255;
inline constexpr int kClipSavedAskShowFolder = 256;
// The tip ids are spread over several runs: 222 and 226, 237 to 247, 284 to 286, 295 and 296, and
// 304 to 306.
inline constexpr int kAboutTip = 222;
inline constexpr int kImageCaptureTip = 237;
inline constexpr int kVideoCaptureTip = 238;
inline constexpr int kSettingsTip = 239;
inline constexpr int kPrintTip = 240;
inline constexpr int kOpenTip = 241;
inline constexpr int kFullScreenTip = 242;
inline constexpr int kMaximizeTip = 304;
inline constexpr int kMinimizeTip = 305;
inline constexpr int kCloseTip = 306;
inline constexpr int kMuteTip = 226;
inline constexpr int kPreviousTip = 243;
inline constexpr int kRewindTip = 244;
inline constexpr int kPlayPauseTip = 245;
inline constexpr int kFastForwardTip = 246;
inline constexpr int kNextTip = 247;
inline constexpr int kSpeedTip = 284;
inline constexpr int kBrightnessTip = 285;
inline constexpr int kVolumeTip = 286;
inline constexpr int kDefaultSpeedTip = 295;
inline constexpr int kDefaultBrightnessTip = 296;
// 289 and 290, between kParkingText's 288 and kCouldNotFindFile's 292.
inline constexpr int kSelectedItemLabel = 289;
inline constexpr int kOkButton = 290;
// The report row ids are 264 and 266 to 268; 265 is taken by nothing in this file. The footer is
// apart at 303, the printer texts at 470 and 471.
inline constexpr int kReportTime = 264;
inline constexpr int kReportSpeed = 266;
inline constexpr int kReportLatitude = 267;
inline constexpr int kReportLongitude = 268;
inline constexpr int kReportFooter = 303;
inline constexpr int kNoPrinter = 470;
inline constexpr int kReportNotPrinted = 471;
// 270 to 275 form one run, ending with kNoGpsFix.
inline constexpr int kZoomInTip = 270;
inline constexpr int kZoomOutTip = 271;
inline constexpr int kNoGpsData = 272;
inline constexpr int kInternetNotConnected = 273;
inline constexpr int kPopupMapTip = 274;
// What the coordinates read at a moment without a GPS fix.
inline constexpr int kNoGpsFix = 275;
// The map pane's dialog texts, by control id.
inline constexpr int kMapLongitudeLabel = 1131;
// kMapTitle, at 32786, is the largest id in the file, far outside every other run.
inline constexpr int kMapLatitudeLabel = 1132;
inline constexpr int kMapTitle = 32786;
// 250, 293 and 297, each inside the low range of the first group.
inline constexpr int kSelectFolder = 250;
inline constexpr int kAskFormat = 293;
inline constexpr int kSelectDrive = 297;
// settings dialog: its controls and groups, the clock, the card's files, formatting
inline constexpr int kSelectDateTime = 950;
// The settings ids fill 950 to 982 without a gap: 950 to 959 for these messages, 960 to 978 for
// the labels and buttons, kNoFormatter at 979 and the three groups at 980 to 982; 940 to 942 stand
// apart.
inline constexpr int kNoSuchDate = 951;
inline constexpr int kCannotWriteFile = 952;
inline constexpr int kCardGone = 953;
inline constexpr int kWillBeErased = 954;
inline constexpr int kOnlyRemovableCard = 955;
inline constexpr int kCardWriteProtected = 956;
inline constexpr int kFormatting = 957;
inline constexpr int kFormatComplete = 958;
inline constexpr int kFormatFailed = 959;
inline constexpr int kNoFormatter = 979;
inline constexpr int kOtherFolderButton = 940;
inline constexpr int kCardReadOnly = 941;
inline constexpr int kReadOnlyItem = 942;
inline constexpr int kDriveLabel = 960;
inline constexpr int kFormatButton = 961;
inline constexpr int kAccTriggerLabel = 962;
inline constexpr int kLanguageLabel = 963;
inline constexpr int kParkingModeLabel = 964;
inline constexpr int kParkingTimeLabel = 965;
inline constexpr int kQualityLabel = 966;
inline constexpr int kChannelsLabel = 967;
inline constexpr int kAudioLabel = 968;
inline constexpr int kSpeakerLabel = 969;
inline constexpr int kApplyClockLabel = 970;
inline constexpr int kDateLabel = 971;
inline constexpr int kTimeLabel = 972;
inline constexpr int kFolderLabel = 973;
inline constexpr int kModifyButton = 974;
inline constexpr int kScanIntervalLabel = 975;
inline constexpr int kDefaultButton = 976;
inline constexpr int kSaveButton = 977;
inline constexpr int kCancelButton = 978;
inline constexpr int kCameraGroup = 980;
inline constexpr int kClockGroup = 981;
inline constexpr int kViewerGroup = 982;
// clip export dialog: title, labels, buttons, note; the busy note while a clip is written
inline constexpr int kClipDialogTitle = 1320;
// The clip export dialog takes 1320 to 1326.
inline constexpr int kClipStartTimeLabel = 1321;
inline constexpr int kClipEndTimeLabel = 1322;
inline constexpr int kClipLengthLabel = 1323;
inline constexpr int kClipOkButton = 1324;
inline constexpr int kClipNoMetadataNote = 1325;
inline constexpr int kClipSaving = 1326;
// the track out of the viewer: menu entry, file types, failure
inline constexpr int kExportTrack = 990;
// The track export takes 990 to 992.
inline constexpr int kTrackFileTypes = 991;
inline constexpr int kTrackNotSaved = 992;
// a save that failed: what (still, clip, report; the track above), then why
inline constexpr int kStillNotSaved = 1330;
// The save-failure texts are 1330 to 1332 and their reasons 1340 to 1352; kReasonVideoNotMade is
// not in that run but in the export run at 2164.
inline constexpr int kClipNotSaved = 1331;
inline constexpr int kReportNotSaved = 1332;
inline constexpr int kReasonNoPermission = 1340;
inline constexpr int kReasonReadOnly = 1341;
inline constexpr int kReasonDiskFull = 1342;
inline constexpr int kReasonNotFound = 1343;
inline constexpr int kReasonNotAFolder = 1344;
inline constexpr int kReasonExists = 1345;
inline constexpr int kReasonIoError = 1346;
inline constexpr int kReasonNameTooLong = 1347;
inline constexpr int kReasonDamaged = 1348;
inline constexpr int kReasonSystem = 1349;
inline constexpr int kReasonNoPicture = 1350;
inline constexpr int kReasonNoClipName = 1351;
inline constexpr int kReasonTooLarge = 1352;
// The speed unit and time zone texts are 1750 to 1754.
inline constexpr int kSpeedUnitLabel = 1750;
inline constexpr int kTimeZoneLabel = 1751;
inline constexpr int kCameraClock = 1752;
inline constexpr int kThisComputersZone = 1753;
inline constexpr int kCameraClockShort = 1754;
// The map in a window of its own: that window's title, and what its place in the main window says.
inline constexpr int kMapWindowTitle = 1700;
// 1700 and 1701.
inline constexpr int kMapInItsOwnWindow = 1701;

// pane texts: the list's title, the player pane's labels
inline constexpr int kVideoListTitle = 1600;
// The pane texts are 1600 to 1602.
inline constexpr int kSpanLabel = 1601;
inline constexpr int kPlaySpeedLabel = 1602;
// the settings dialog's value lists: only the labels; the card keeps the list's index
inline constexpr int kAccTriggerOff = 1610;
// The value-list labels fill 1610 to 1625 without a gap; the trigger levels run in order from Off
// at 1610 to Highest at 1616.
inline constexpr int kAccTriggerLowest = 1611;
inline constexpr int kAccTriggerLow = 1612;
inline constexpr int kAccTriggerMiddle = 1613;
inline constexpr int kAccTriggerHigh = 1614;
inline constexpr int kAccTriggerHigher = 1615;
inline constexpr int kAccTriggerHighest = 1616;
inline constexpr int kQualityLow = 1617;
inline constexpr int kQualityStandard = 1618;
inline constexpr int kQualityHigh = 1619;
inline constexpr int kChannelsFront = 1620;
inline constexpr int kChannelsFrontAndRear = 1621;
inline constexpr int kSpeakerLevel = 1622;
inline constexpr int kParkingMinutes = 1623;
inline constexpr int kLanguageEnglish = 1624;
inline constexpr int kLanguageKorean = 1625;
// the report: title, sections, rows, labels of the stills and the map, page footer, PDF metadata
inline constexpr int kReportTitle = 1630;
// The report ids fill 1630 to 1656 without a gap, kNotAvailable at 1655 included despite its name.
inline constexpr int kReportRecordingSection = 1631;
inline constexpr int kReportFile = 1632;
inline constexpr int kReportKind = 1633;
inline constexpr int kReportStart = 1634;
inline constexpr int kReportLength = 1635;
inline constexpr int kReportMomentInRecording = 1636;
inline constexpr int kReportCameras = 1637;
inline constexpr int kReportStills = 1638;
inline constexpr int kReportFrontCamera = 1639;
inline constexpr int kReportRearCamera = 1640;
inline constexpr int kReportNoPicture = 1641;
inline constexpr int kReportPositionSection = 1642;
inline constexpr int kReportMapAsShown = 1643;
inline constexpr int kReportWholeTrack = 1644;
inline constexpr int kReportGSensorSection = 1645;
inline constexpr int kReportAtTheMoment = 1646;
inline constexpr int kReportPeak = 1647;
inline constexpr int kReportPage = 1648;
inline constexpr int kReportNoTrack = 1649;
inline constexpr int kReportPreviewTitle = 1650;
inline constexpr int kReportDocumentTitle = 1651;
inline constexpr int kReportOneCamera = 1652;
inline constexpr int kReportTwoCameras = 1653;
inline constexpr int kReportPrinted = 1654;
inline constexpr int kNotAvailable = 1655;
inline constexpr int kReportGSensorTrace = 1656;
// incidents: the list's tip and filter, the kinds, the report's section
inline constexpr int kIncidentImpact = 1801;
// The incident ids are 1801 to 1808; 1800 is used by nothing in this file.
inline constexpr int kIncidentHardBraking = 1802;
inline constexpr int kIncidentTip = 1803;
inline constexpr int kIncidentsOnlyTip = 1804;
inline constexpr int kReportIncidentsSection = 1805;
inline constexpr int kReportNoIncidents = 1806;
inline constexpr int kReportMoreIncidents = 1807;
inline constexpr int kIncidentUnreadTip = 1808;

// The evidence video's caption.
inline constexpr int kEvidenceSpeed = 2000;
// kReportSourceSha256 takes the next value, 2002, though it is declared further down.
inline constexpr int kEvidenceNoFix = 2001;
// the list's trips: the menu's toggle, a trip's lines, the note while the recordings are read
inline constexpr int kGroupIntoTrips = 1900;
// The trip ids are 1900 to 1905; kShowTripGraph is apart at 2240.
inline constexpr int kTripCounts = 1901;
inline constexpr int kTripTopSpeed = 1902;
inline constexpr int kReadingTrips = 1903;
inline constexpr int kTripNoGps = 1904;
inline constexpr int kTripTip = 1905;
// The G-sensor graph's menu: the whole trip's trace or the recording's.
inline constexpr int kShowTripGraph = 2240;
// The report's row with the recording's SHA-256, which an export's manifest also records.
inline constexpr int kReportSourceSha256 = 2002;

// The export dialog's evidence video: the kind of export, its layout, the progress window, its failure
inline constexpr int kExportKindLabel = 2150;
// The export ids fill 2150 to 2166 without a gap, kReasonVideoNotMade at 2164 and kReportHashing
// at 2166 included.
inline constexpr int kExportExactCopy = 2151;
inline constexpr int kExportEvidenceVideo = 2152;
inline constexpr int kEvidenceLayoutLabel = 2153;
inline constexpr int kEvidenceLayoutSide = 2154;
inline constexpr int kEvidenceLayoutPip = 2155;
inline constexpr int kEvidenceLayoutFront = 2156;
inline constexpr int kEvidenceLayoutRear = 2157;
inline constexpr int kEvidenceWithoutPosition = 2158;
inline constexpr int kEvidenceWriting = 2159;
inline constexpr int kEvidenceTimeLeft = 2160;
inline constexpr int kEvidenceEstimating = 2161;
inline constexpr int kEvidenceCancelling = 2162;
inline constexpr int kEvidenceNotSaved = 2163;
inline constexpr int kReasonVideoNotMade = 2164;
inline constexpr int kEvidenceWindowTitle = 2165;
// the report's busy note while the recording is read for its SHA-256
inline constexpr int kReportHashing = 2166;

// The element type and size are deduced from the list, std::array<int, N>, so adding a name here
// grows N by itself. It holds each id declared above exactly once, in an order of its own rather
// than declaration order; an id declared but left out is not covered by the tests that read this
// list.
inline constexpr std::array kUsedStringIds = {
    kEventText, kAlwaysText, kParkingText, kParkingMotionText, kIndexColumn, kDateColumn, kTimeColumn,
    kTypeColumn, kCannotReadFile, kNotAviFile, kVideoFileNotFound, kCouldNotFindFile,
    kUnreadableLabel, kUnreadableEmpty, kUnreadableCannotOpen, kUnreadableNotAvi, kUnreadableTooLarge,
    kUnreadableDamaged, kUnreadableRepairFailed, kFolderHoldsNoRecordings, kFolderCannotBeRead, kPathCannotBeOpened,
    kStillSavedAskShowFolder, kClipSavedAskShowFolder, kAboutTip, kImageCaptureTip, kVideoCaptureTip,
    kSettingsTip, kPrintTip, kOpenTip, kFullScreenTip, kMaximizeTip, kMinimizeTip, kCloseTip, kMuteTip,
    kPreviousTip, kRewindTip, kPlayPauseTip, kFastForwardTip, kNextTip, kSpeedTip, kBrightnessTip, kVolumeTip,
    kDefaultSpeedTip, kDefaultBrightnessTip, kSelectedItemLabel, kOkButton, kReportTime,
    kReportSpeed, kReportLatitude, kReportLongitude, kReportFooter, kNoPrinter, kReportNotPrinted, kZoomInTip, kZoomOutTip, kNoGpsData,
    kInternetNotConnected, kPopupMapTip, kNoGpsFix, kMapLongitudeLabel, kMapLatitudeLabel, kMapTitle, kSelectFolder,
    kAskFormat, kSelectDrive,
    kSelectDateTime, kNoSuchDate, kCannotWriteFile, kCardGone, kWillBeErased, kOnlyRemovableCard,
    kCardWriteProtected, kOtherFolderButton, kCardReadOnly, kReadOnlyItem, kFormatting, kFormatComplete, kFormatFailed, kNoFormatter, kDriveLabel, kFormatButton,
    kAccTriggerLabel, kLanguageLabel, kParkingModeLabel, kParkingTimeLabel, kQualityLabel, kChannelsLabel,
    kAudioLabel, kSpeakerLabel, kApplyClockLabel, kDateLabel, kTimeLabel, kFolderLabel, kModifyButton,
    kScanIntervalLabel, kDefaultButton, kSaveButton, kCancelButton, kCameraGroup, kClockGroup, kViewerGroup,
    kClipDialogTitle, kClipStartTimeLabel, kClipEndTimeLabel, kClipLengthLabel, kClipOkButton, kClipNoMetadataNote,
    kClipSaving,
    kExportTrack, kTrackFileTypes, kTrackNotSaved,
    kStillNotSaved, kClipNotSaved, kReportNotSaved, kReasonNoPermission, kReasonReadOnly, kReasonDiskFull,
    kReasonNotFound, kReasonNotAFolder, kReasonExists, kReasonIoError, kReasonNameTooLong, kReasonDamaged,
    kReasonSystem, kReasonNoPicture, kReasonNoClipName, kReasonTooLarge,
    kSpeedUnitLabel, kTimeZoneLabel, kCameraClock, kThisComputersZone, kCameraClockShort,
    kVideoListTitle, kSpanLabel, kPlaySpeedLabel,
    kAccTriggerOff, kAccTriggerLowest, kAccTriggerLow, kAccTriggerMiddle, kAccTriggerHigh, kAccTriggerHigher,
    kAccTriggerHighest, kQualityLow, kQualityStandard, kQualityHigh, kChannelsFront, kChannelsFrontAndRear,
    kSpeakerLevel, kParkingMinutes, kLanguageEnglish, kLanguageKorean,
    kReportTitle, kReportRecordingSection, kReportFile, kReportKind, kReportStart, kReportLength,
    kReportMomentInRecording, kReportCameras, kReportStills, kReportFrontCamera, kReportRearCamera,
    kReportNoPicture, kReportPositionSection, kReportMapAsShown, kReportWholeTrack, kReportGSensorSection,
    kReportAtTheMoment, kReportPeak, kReportPage, kReportNoTrack, kReportPreviewTitle, kReportDocumentTitle,
    kReportOneCamera, kReportTwoCameras, kReportPrinted, kNotAvailable, kReportGSensorTrace,
    kMapWindowTitle, kMapInItsOwnWindow,
    kIncidentImpact, kIncidentHardBraking, kIncidentTip, kIncidentsOnlyTip,
    kReportIncidentsSection, kReportNoIncidents, kReportMoreIncidents, kIncidentUnreadTip,
    kEvidenceSpeed, kEvidenceNoFix, kReportSourceSha256,
    kGroupIntoTrips, kTripCounts, kTripTopSpeed, kReadingTrips, kTripNoGps, kTripTip,
    kExportKindLabel, kExportExactCopy, kExportEvidenceVideo, kEvidenceLayoutLabel, kEvidenceLayoutSide,
    kEvidenceLayoutPip, kEvidenceLayoutFront, kEvidenceLayoutRear, kEvidenceWithoutPosition, kEvidenceWriting,
    kEvidenceTimeLeft, kEvidenceEstimating, kEvidenceCancelling, kEvidenceNotSaved, kReasonVideoNotMade,
    kEvidenceWindowTitle, kReportHashing,
    kShowTripGraph,
};
}  // namespace StringId
