/*
 * Runs the settings dialog for a camera's memory card: the user picks a drive or a folder, and the
 * camera settings are read from it into a settings object, edited through the controls and written
 * back as the time file and the setup file on Save. Each choice of drive makes a new settings
 * object, and m_pWorkingData points at it, so all controls read and write through that one
 * pointer. The six camera lists share one table of ValueList rows, which maps each list index to
 * the number stored in the settings. Formatting runs on a worker thread. Its outcome is queued
 * back to the user-interface thread, which joins the thread, finds the same device again and
 * restores the selection.
 */
#include "ui/settings/CQZOptionDlg.h"

#include "infra/DiagnosticLog.h"
#include "infra/StringIds.h"
#include "infra/StringTable.h"
#include "infra/UserFolders.h"
#include "widgets/MessageBoxes.h"
#include "widgets/LoadText.h"

#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cstring>
#include <filesystem>

namespace {

using namespace SettingsIds;
using namespace StringId;

// Class name given to every log entry the dialog writes.
const char* const kClass = "CQZOptionDlg";

// A camera setting shown as a list: the field is the index plus an offset; an index past the list (or no
// selection, -1, compared unsigned) stores the fallback. The items are labels in the interface's language;
// the card only ever sees the index.
struct ValueList {
    // Control id; it is also the combo box's object name and the key used to find this row with
    // ListOf.
    int id;
    // String id of the label shown beside the list.
    int labelId;
    std::vector<QString> items;
    // Added to the list index to get the stored value. For example, with offset 1, index 0 stores
    // 1.
    int offset;
    // Stored when the index falls outside the list, including -1 for no selection.
    int fallback;
    // Reads the field from the working settings object, which RefreshControls uses.
    int (CQZSetupData::*get)() const;
    // Writes the field into the working settings object, which StoreValue uses when the user
    // chooses an item.
    void (CQZSetupData::*set)(int);
};

// Loads each string id in the given order, so a list's items keep the order of its ids.
std::vector<QString> Texts(std::initializer_list<int> ids)
{
    std::vector<QString> texts;
    for (int id : ids)
        texts.push_back(LoadText(id));
    return texts;
}

// The texts of format id with each of numbers in place of %1.
std::vector<QString> Numbered(int id, std::initializer_list<int> numbers)
{
    std::vector<QString> texts;
    for (int number : numbers)
        texts.push_back(LoadText(id).arg(number));
    return texts;
}

// Built at each use: the labels follow the language chosen.
std::vector<ValueList> ValueLists()
{
    // All six rows are non-empty lists, so `items.size() - 1` in StoreValue is at least 0. The
    // item order must match the numbers the card stores once the offset is added.
    return {
        {kAccTriggerLevel, kAccTriggerLabel,
         Texts({kAccTriggerOff, kAccTriggerLowest, kAccTriggerLow, kAccTriggerMiddle, kAccTriggerHigh,
                kAccTriggerHigher, kAccTriggerHighest}),
         0, 3, &CQZSetupData::GetAccTriggerLevel, &CQZSetupData::SetAccTriggerLevel},
        {kRecVideoQuality, kQualityLabel, Texts({kQualityLow, kQualityStandard, kQualityHigh}), 1, 3,
         &CQZSetupData::GetRecVideoQuality, &CQZSetupData::SetRecVideoQuality},
        {kVideoChannels, kChannelsLabel, Texts({kChannelsFront, kChannelsFrontAndRear}), 1, 2,
         &CQZSetupData::GetVideoChannels, &CQZSetupData::SetVideoChannels},
        {kSpeakerVolume, kSpeakerLabel, Numbered(kSpeakerLevel, {1, 2, 3, 4, 5}), 1, 3,
         &CQZSetupData::GetSpeakerVolume, &CQZSetupData::SetSpeakerVolume},
        {kParkingModeTime, kParkingTimeLabel, Numbered(kParkingMinutes, {5, 10, 30}), 0, 1,
         &CQZSetupData::GetParkingModeTime, &CQZSetupData::SetParkingModeTime},
        {kLanguage, kLanguageLabel, Texts({kLanguageEnglish, kLanguageKorean}), 0, 1, &CQZSetupData::GetLanguage,
         &CQZSetupData::SetLanguage},
    };
}

// Gives a copy of the row for id. An unknown id gets the first row, the trigger-level list,
// instead of failing.
ValueList ListOf(int id)
{
    for (ValueList& list : ValueLists())
        if (list.id == id)
            return list;
    return ValueLists().front();
}

// The numbers of "12/08/20" or "07:09:37"; an empty or non-numeric piece counts as 0.
std::vector<int> SplitNumbers(const std::string& text, char separator)
{
    // Reads at most three pieces, so "1/2/3/4" gives 1, 2, 3. It pads to three with zeros, so
    // "07:09" gives 7, 9, 0 and an empty text gives 0, 0, 0.
    std::vector<int> numbers;
    size_t start = 0;
    while (numbers.size() < 3) {
        const size_t end = text.find(separator, start);
        const std::string piece = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        numbers.push_back(std::atoi(piece.c_str()));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    numbers.resize(3, 0);
    return numbers;
}

// Month must be 1 to 12, because it indexes the table directly. ReadClock only passes a selected
// month list index plus 1. For example, year 2024 and month 2 give 29, and year 2100 and month 2
// give 28.
int DaysInMonth(int year, int month)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// Pads to at least two digits: 5 becomes "05", while 2011 stays "2011".
QString TwoDigits(int value)
{
    return QString::asprintf("%.2d", value);
}

// An index the list does not hold, such as -1 from a zero or non-numeric field, leaves the list
// with no selection instead of showing a wrong value.
void SelectIndex(QComboBox* list, int index)
{
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

}  // namespace

// The remembered drive is held by reference, so the main window sees the folder Save writes to
// after the dialog closes.
CQZOptionDlg::CQZOptionDlg(std::string& rememberedDrive, SettingsEnvironment environment, QWidget* parent)
    : CSetupDlg(parent), m_rememberedDrive(rememberedDrive), m_environment(std::move(environment))
{
    setWindowTitle(LoadText(kSettingsTip));
    BuildControls();
}

CQZOptionDlg::~CQZOptionDlg()
{
    // A format thread that is still running must be joined before the dialog goes, or destroying a
    // joinable std::thread would terminate the program.
    if (m_formatThread.joinable())
        m_formatThread.join();
}

void CQZOptionDlg::BuildControls()
{
    // The object name is the control's id, so tests can find each control.
    auto name = [](QWidget* widget, int id) {
        widget->setObjectName(QString::number(id));
        return widget;
    };
    auto* layout = new QVBoxLayout(this);

    auto* driveRow = new QHBoxLayout;
    m_driveList = new QComboBox(this);
    name(m_driveList, kDriveList);
    m_driveList->setMinimumWidth(320);
    m_format = new QPushButton(LoadText(kFormatButton), this);
    name(m_format, kFormat);
    m_format->setEnabled(false);
    driveRow->addWidget(new QLabel(LoadText(kDriveLabel), this));
    driveRow->addWidget(m_driveList, 1);
    driveRow->addWidget(m_format);
    auto* otherFolder = new QPushButton(LoadText(kOtherFolderButton), this);
    name(otherFolder, kOtherFolder);
    connect(otherFolder, &QPushButton::clicked, this, &CQZOptionDlg::OnBnClickedOtherFolder);
    driveRow->addWidget(otherFolder);
    layout->addLayout(driveRow);
    m_readOnlyNote = new QLabel(LoadText(kCardReadOnly), this);
    name(m_readOnlyNote, kReadOnlyNote);
    m_readOnlyNote->setWordWrap(true);
    layout->addWidget(m_readOnlyNote);

    auto* camera = new QGroupBox(LoadText(kCameraGroup), this);
    auto* cameraGrid = new QGridLayout(camera);
    int row = 0;
    // The lists are laid out two per grid row: list n takes row n/2, with its label in column
    // (n%2)*2 and its box next to it. Six lists fill rows 0 to 2, and the check boxes below land
    // in row 3.
    for (const ValueList& list : ValueLists()) {
        auto* box = new QComboBox(camera);
        name(box, list.id);
        for (const QString& item : list.items)
            box->addItem(item);
        box->setCurrentIndex(-1);
        const int id = list.id;
        // `activated` fires only on the user's choice, not on setCurrentIndex. Because of this,
        // RefreshControls can select items without storing anything back.
        connect(box, &QComboBox::activated, this, [this, id](int index) { StoreValue(id, index); });
        m_valueLists.emplace_back(list.id, box);
        cameraGrid->addWidget(new QLabel(LoadText(list.labelId), camera), row / 2, (row % 2) * 2);
        cameraGrid->addWidget(box, row / 2, (row % 2) * 2 + 1);
        ++row;
    }
    m_parkingModeSelect = new QCheckBox(LoadText(kParkingModeLabel), camera);
    name(m_parkingModeSelect, kParkingModeSelect);
    m_recAudioEnable = new QCheckBox(LoadText(kAudioLabel), camera);
    name(m_recAudioEnable, kRecAudioEnable);
    cameraGrid->addWidget(m_parkingModeSelect, row / 2, 0, 1, 2);
    cameraGrid->addWidget(m_recAudioEnable, row / 2, 2, 1, 2);
    layout->addWidget(camera);

    auto* clock = new QGroupBox(LoadText(kClockGroup), this);
    auto* clockGrid = new QGridLayout(clock);
    m_apply = new QCheckBox(LoadText(kApplyClockLabel), clock);
    name(m_apply, kApplyClock);
    connect(m_apply, &QCheckBox::clicked, this, &CQZOptionDlg::OnBnClickedApply);
    clockGrid->addWidget(m_apply, 0, 0, 1, 4);
    const int ids[6] = {kYear, kMonth, kDay, kHour, kMinute, kSecond};
    for (int i = 0; i < 6; ++i) {
        m_dateTime[i] = new QComboBox(clock);
        name(m_dateTime[i], ids[i]);
        clockGrid->addWidget(m_dateTime[i], 1 + i / 3, 1 + i % 3);
    }
    clockGrid->addWidget(new QLabel(LoadText(kDateLabel), clock), 1, 0);
    clockGrid->addWidget(new QLabel(LoadText(kTimeLabel), clock), 2, 0);
    layout->addWidget(clock);

    auto* viewer = new QGroupBox(LoadText(kViewerGroup), this);
    auto* viewerGrid = new QGridLayout(viewer);
    m_saveFolder = new QLineEdit(viewer);
    name(m_saveFolder, kSaveFolder);
    m_saveFolder->setReadOnly(true);
    auto* modify = new QPushButton(LoadText(kModifyButton), viewer);
    name(modify, kModify);
    connect(modify, &QPushButton::clicked, this, &CQZOptionDlg::OnBnClickedModify);
    m_scanSlider = new QSlider(Qt::Horizontal, viewer);
    name(m_scanSlider, kScanSlider);
    m_scanSlider->setRange(1, 10);
    m_scanSlider->setPageStep(1);
    m_scanValue = new QLineEdit(viewer);
    name(m_scanValue, kScanValue);
    m_scanValue->setReadOnly(true);
    m_scanValue->setFixedWidth(40);
    m_scanValue->setAlignment(Qt::AlignRight);
    // This also fires for the setValue calls in Initialise and RefreshControls. It keeps the
    // viewer's interval at 1 to 10 and uses 5 for anything else.
    connect(m_scanSlider, &QSlider::valueChanged, this, [this](int value) {
        m_scanValue->setText(QString::number(value));
        m_options.m_playValue = value >= 1 && value <= 10 ? value : 5;
    });
    viewerGrid->addWidget(new QLabel(LoadText(kFolderLabel), viewer), 0, 0);
    viewerGrid->addWidget(m_saveFolder, 0, 1);
    viewerGrid->addWidget(modify, 0, 2);
    viewerGrid->addWidget(new QLabel(LoadText(kScanIntervalLabel), viewer), 1, 0);
    viewerGrid->addWidget(m_scanSlider, 1, 1);
    viewerGrid->addWidget(m_scanValue, 1, 2);
    layout->addWidget(viewer);

    auto* busyRow = new QHBoxLayout;
    m_busyText = new QLabel(LoadText(kFormatting), this);
    m_busy = new QProgressBar(this);
    // A range of 0 to 0 makes the bar an indeterminate busy indicator, since the formatter reports
    // no progress.
    m_busy->setRange(0, 0);
    busyRow->addWidget(m_busyText);
    busyRow->addWidget(m_busy, 1);
    layout->addLayout(busyRow);

    auto* buttons = new QHBoxLayout;
    auto* defaults = new QPushButton(LoadText(kDefaultButton), this);
    name(defaults, kDefault);
    auto* save = new QPushButton(LoadText(kSaveButton), this);
    name(save, kSave);
    save->setDefault(true);
    m_save = save;
    auto* cancel = new QPushButton(LoadText(kCancelButton), this);
    name(cancel, kCancel);
    connect(m_format, &QPushButton::clicked, this, &CQZOptionDlg::OnBnClickedFormat);
    connect(defaults, &QPushButton::clicked, this, &CQZOptionDlg::OnBnClickedDefault);
    connect(save, &QPushButton::clicked, this, &CQZOptionDlg::OnBnClickedSave);
    connect(cancel, &QPushButton::clicked, this, &CQZOptionDlg::reject);
    connect(m_driveList, &QComboBox::activated, this, &CQZOptionDlg::LoadDrive);
    buttons->addWidget(defaults);
    buttons->addStretch(1);
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    // The size is fixed at what the texts of the language need, the busy row included, then it hides.
    setFixedSize(sizeHint());
    // These are hidden only after the size is fixed, so showing them later needs no resize.
    m_busyText->hide();
    m_busy->hide();
    m_readOnlyNote->hide();
}

void CQZOptionDlg::Initialise()
{
    WriteLog("Initialise", kClass, "Initialise", kLogType, kLogLevelNormal);
    // The dialog starts on the settings object it was given. LoadDrive later replaces it with one
    // made for the chosen drive.
    m_pWorkingData = static_cast<CQZSetupData*>(m_pSetupData);
    m_startDrive = m_rememberedDrive;
    FillDriveList();
    FillValueLists();
    // The text is set again after the slider, because valueChanged does not fire when the slider
    // already holds this value.
    m_scanSlider->setValue(m_options.m_playValue);
    m_scanValue->setText(QString::number(m_options.m_playValue));
    m_saveFolder->setText(QString::fromStdString(m_options.m_saveDirectory));
    if (m_startDrive.empty())
        return;
    // The drive is matched by mount point only. The first matching entry is selected and loaded,
    // the same as if the user had picked it.
    for (int i = 0; i < static_cast<int>(m_drives.size()); ++i) {
        if (m_drives[i].mountPoint == m_startDrive) {
            m_driveList->setCurrentIndex(i);
            LoadDrive(i);
            return;
        }
    }
    // The remembered card is gone (or was a folder picked by hand, which is picked again): open as the first
    // time, with no drive chosen. A bare mount-point folder left behind must not pass for the card.
}

void CQZOptionDlg::FillDriveList()
{
    // The indices of m_drives and of the list must stay equal: the list items are added in
    // m_drives order, and SelectedDrive depends on that.
    m_drives = CardCandidates(ListDrives(m_environment.root));
    m_drives.insert(m_drives.end(), m_pickedFolders.begin(), m_pickedFolders.end());
    m_driveList->clear();
    for (const DriveInfo& drive : m_drives) {
        const QString text = QString::fromStdString(DriveItemText(drive));
        // A write-protected card is marked in the list itself, before the user picks it.
        m_driveList->addItem(drive.readOnly ? LoadText(kReadOnlyItem).arg(text) : text);
    }
    // Refilling always clears the selection, so each caller that needs a drive selected sets it
    // again.
    m_driveList->setCurrentIndex(-1);
    // The dialog's size is fixed; a long mount point is shown whole in the open list.
    m_driveList->view()->setMinimumWidth(m_driveList->view()->sizeHintForColumn(0) + 8);
}

void CQZOptionDlg::FillValueLists()
{
    // The first and last number of each list; each list's index is its number minus the first. For
    // example, year index 9 is 2020, month index 0 is 01, and hour index 0 is 00.
    const QString names[6][2] = {{"2011", "2030"}, {"01", "12"}, {"01", "31"}, {"00", "23"}, {"00", "59"}, {"00", "59"}};
    for (int i = 0; i < 6; ++i) {
        m_dateTime[i]->clear();
        for (int n = names[i][0].toInt(); n <= names[i][1].toInt(); ++n)
            m_dateTime[i]->addItem(i == 0 ? QString::number(n) : TwoDigits(n));
        m_dateTime[i]->setCurrentIndex(-1);
    }
}

std::unique_ptr<CQZSetupData> CQZOptionDlg::NewSetupData() const
{
    auto settings = std::make_unique<CQZSetupData>();
    // A clock in the environment, which tests can set, goes into every settings object the dialog
    // makes.
    if (m_environment.clock)
        settings->clock = m_environment.clock;
    return settings;
}

void CQZOptionDlg::LoadDrive(int index)
{
    if (index < 0 || index >= static_cast<int>(m_drives.size()))
        return;
    WriteLog("LoadDrive " + m_drives[index].mountPoint, kClass, "LoadDrive", kLogType, kLogLevelNormal);
    // Replacing m_replacement destroys any earlier drive's object and its unsaved edits.
    // m_pWorkingData is repointed right away, so it never refers to the freed object.
    m_replacement = NewSetupData();
    m_pWorkingData = m_replacement.get();
    // The settings are read from the drive's mount point, and every control is then refreshed from
    // what was read.
    m_pWorkingData->SetFolder(m_drives[index].mountPoint);
    m_pWorkingData->Load();
    RefreshControls();
    UpdateFormatButton();
    UpdateReadOnlyState();
}

int CQZOptionDlg::AddPickedFolder(const std::string& folder)
{
    // A folder that is already listed, as a drive or an earlier pick, gives its existing index, so
    // it is not listed twice.
    for (int i = 0; i < static_cast<int>(m_drives.size()); ++i)
        if (m_drives[i].mountPoint == folder)
            return i;
    m_pickedFolders.push_back(PickedFolderDrive(folder));
    FillDriveList();
    // The new pick is last: picked folders are appended after the drives, and it is the newest
    // pick.
    return static_cast<int>(m_drives.size()) - 1;
}

void CQZOptionDlg::OnBnClickedOtherFolder()
{
    const QString folder = GetMessageBoxes().ChooseFolder(this, LoadText(kSelectFolder), QString());
    if (folder.isEmpty())
        return;
    const int keep = m_driveList->currentIndex();
    const int index = AddPickedFolder(folder.toStdString());
    // Refilling the list loses its selection; a different folder is a drive change, the same one is not.
    m_driveList->setCurrentIndex(index);
    if (index != keep)
        LoadDrive(index);
}

void CQZOptionDlg::UpdateReadOnlyState()
{
    const DriveInfo* drive = SelectedDrive();
    // With no drive selected, Save stays enabled. OnBnClickedSave then asks the user to choose a
    // drive.
    const bool readOnly = drive && drive->readOnly;
    m_readOnlyNote->setVisible(readOnly);
    m_save->setEnabled(!readOnly);
}

void CQZOptionDlg::RefreshControls()
{
    m_scanSlider->setValue(m_options.m_playValue);
    m_scanValue->setText(QString::number(m_options.m_playValue));
    m_saveFolder->setText(QString::fromStdString(m_options.m_saveDirectory));
    for (auto& [id, box] : m_valueLists) {
        const ValueList list = ListOf(id);
        // The stored value minus the offset is the index. For example, quality 2 with offset 1
        // selects index 1. A value outside the list leaves the box with no selection.
        SelectIndex(box, (m_pWorkingData->*list.get)() - list.offset);
    }
    m_recAudioEnable->setChecked(m_pWorkingData->GetRecAudioEnable() == 1);
    m_parkingModeSelect->setChecked(m_pWorkingData->GetParkingModeSelect() == 1);
    // The clock lists are filled from the card only while the user has chosen to set the clock.
    // Otherwise they stay empty.
    if (m_apply->isChecked())
        FillDateTime();
}

void CQZOptionDlg::StoreValue(int id, int index)
{
    const ValueList list = ListOf(id);
    // Comparing unsigned makes -1 a huge number, so both no selection and an index past the end
    // store the fallback. For example, index -1 on the quality list stores 3.
    const bool past = static_cast<unsigned>(index) > list.items.size() - 1;
    (m_pWorkingData->*list.set)(past ? list.fallback : index + list.offset);
}

void CQZOptionDlg::FillDateTime()
{
    const std::vector<int> date = SplitNumbers(m_pWorkingData->GetDateText(), '/');
    const std::vector<int> time = SplitNumbers(m_pWorkingData->GetTimeText(), ':');
    // The year text is two digits and the list starts at 2011. So "20/08/12" selects year index 9
    // (2020), month index 7 and day index 11, while a year of 11 or less selects 2011.
    SelectIndex(m_dateTime[0], date[0] > 11 ? date[0] - 11 : 0);
    SelectIndex(m_dateTime[1], date[1] - 1);
    SelectIndex(m_dateTime[2], date[2] - 1);
    // The hour, minute and second lists start at 00, so each number is its own index.
    for (int i = 0; i < 3; ++i)
        SelectIndex(m_dateTime[3 + i], time[i]);
}

void CQZOptionDlg::OnBnClickedApply(bool checked)
{
    if (checked)
        FillDateTime();
    else
        for (QComboBox* list : m_dateTime)
            list->setCurrentIndex(-1);
}

void CQZOptionDlg::OnBnClickedModify()
{
    const QString folder = GetMessageBoxes().ChooseFolder(this, LoadText(kSelectFolder), m_saveFolder->text());
    if (folder.isEmpty())
        return;
    m_options.m_saveDirectory = folder.toStdString();
    m_saveFolder->setText(folder);
}

void CQZOptionDlg::OnBnClickedDefault()
{
    WriteLog("Default", kClass, "OnBnClickedDefault", kLogType, kLogLevelNormal);
    // The card stays the target and the camera's identity read from it stays; only the settings go back.
    m_pWorkingData->ResetSettings();
    m_options = ViewerOptions();
    // As at start: the working folder may not be writable, the documents folder is.
    m_options.m_saveDirectory = DocumentsFolder().string();
    RefreshControls();
}

const DriveInfo* CQZOptionDlg::SelectedDrive() const
{
    const int index = m_driveList->currentIndex();
    // The pointer points into m_drives, and FillDriveList invalidates it. Code that keeps the
    // drive across a refill takes a copy.
    return index >= 0 && index < static_cast<int>(m_drives.size()) ? &m_drives[index] : nullptr;
}

// The card is still mounted where it was listed. Writing to a bare mount-point folder would put the files on
// the system disk (and the writer would even make the folder).
bool CQZOptionDlg::SelectedDriveStillThere() const
{
    const DriveInfo* drive = SelectedDrive();
    std::error_code error;
    if (!drive || !std::filesystem::is_directory(drive->mountPoint, error))
        return false;
    // A folder picked by hand only needs to exist as a directory. A listed drive must still have
    // its device mounted at that point.
    if (drive->pickedFolder)
        return true;
    std::string mounted;
    // If the mount table lists the mount point more than once, the last entry wins.
    for (const MountEntry& entry : ReadMountTable(m_environment.root))
        if (entry.mountPoint == drive->mountPoint)
            mounted = entry.source;
    // A network share's source is compared as text. Other devices are compared by kernel device
    // name.
    if (drive->type == DriveType::Network)
        return mounted == drive->device;
    return !mounted.empty() &&
           KernelDeviceName(m_environment.root, mounted) == KernelDeviceName(m_environment.root, drive->device);
}

bool CQZOptionDlg::ReadClock(std::string& date, std::string& time)
{
    int index[6];
    for (int i = 0; i < 6; ++i) {
        index[i] = m_dateTime[i]->currentIndex();
        if (index[i] < 0) {
            Tell(LoadText(kSelectDateTime));
            return false;
        }
    }
    // The year list starts at 2011, so index 9 gives 20, which is written as "20" and checked as
    // 2020.
    const int year = index[0] + 11;
    // A day the month does not have, such as 31 April or 29 February in 2023, is refused before
    // anything is written.
    if (index[2] + 1 > DaysInMonth(2000 + year, index[1] + 1)) {
        Tell(LoadText(kNoSuchDate));
        return false;
    }
    date = (TwoDigits(year) + "/" + TwoDigits(index[1] + 1) + "/" + TwoDigits(index[2] + 1)).toStdString();
    time = (TwoDigits(index[3]) + ":" + TwoDigits(index[4]) + ":" + TwoDigits(index[5])).toStdString();
    return true;
}

bool CQZOptionDlg::WriteCardFile(const std::string& fileName, const std::string& text)
{
    bool toldUser = false;
    const Result written = WriteTextFile(fileName, m_pWorkingData->GetFolder(), text, &toldUser);
    // If writing succeeded, the result is true. If it failed but the user was already told, the
    // result is false without a second message.
    if (written || toldUser)  // an old file that could not be replaced has been reported already
        return written.Ok();
    const std::string path = m_pWorkingData->GetFolder() + "/" + fileName;
    // A system error number is turned into its text. Otherwise the writer's own reason is shown.
    const std::string why = written.Error() ? SystemErrorText(written.Error()) : written.Reason();
    Tell(LoadText(kCannotWriteFile).arg(QString::fromStdString(path), QString::fromLocal8Bit(why.c_str())));
    return false;
}

void CQZOptionDlg::OnBnClickedSave()
{
    WriteLog("Save", kClass, "OnBnClickedSave", kLogType, kLogLevelNormal);
    if (!SelectedDrive()) {
        Tell(LoadText(kSelectDrive));
        return;
    }
    if (SelectedDrive()->readOnly) {
        Tell(LoadText(kCardWriteProtected));
        return;
    }
    // Any state other than unchecked stores 1.
    m_pWorkingData->SetParkingModeSelect(m_parkingModeSelect->checkState() != Qt::Unchecked ? 1 : 0);
    m_pWorkingData->SetRecAudioEnable(m_recAudioEnable->checkState() != Qt::Unchecked ? 1 : 0);

    std::string date;
    std::string time;
    // The clock is checked before the card is touched, so an incomplete or impossible date leaves
    // both files unwritten.
    if (m_apply->isChecked() && !ReadClock(date, time))
        return;
    // This check comes after the clock is read and just before the writes. A card pulled while the
    // dialog was open is caught here, instead of files being written to a bare mount-point folder.
    if (!SelectedDriveStillThere()) {
        Tell(LoadText(kCardGone));
        return;
    }
    // time.cfg first, then setup.cfg; the dialog closes only when both are on the card.
    if (m_apply->isChecked()) {
        m_pWorkingData->SetDateText(date);
        m_pWorkingData->SetTimeText(time);
        // If the time file fails, the setup file is not written and the dialog stays open.
        if (!WriteCardFile(m_pWorkingData->GetTimeFileName(), m_pWorkingData->BuildTimeText()))
            return;
    }
    if (!WriteCardFile(m_pWorkingData->GetSetupFileName(), m_pWorkingData->BuildText()))
        return;
    // The working object becomes the dialog's settings only once both writes have succeeded.
    m_pSetupData = m_pWorkingData;
    m_rememberedDrive = m_pWorkingData->GetFolder();
    accept();
}

void CQZOptionDlg::UpdateFormatButton()
{
    const DriveInfo* drive = SelectedDrive();
    // CheckFormatTarget returns 0 when there is no objection; any other value is a string id. The
    // facts about the drive are read again each time the button is updated.
    m_format->setEnabled(!m_formatting && drive &&
                         CheckFormatTarget(*drive, ReadFormatFacts(*drive, m_environment.root)) == 0);
}

void CQZOptionDlg::OnBnClickedFormat()
{
    const DriveInfo* selected = SelectedDrive();
    if (!selected) {
        Tell(LoadText(kSelectDrive));
        return;
    }
    // A copy is taken because the worker thread uses this drive after the list is refilled.
    const DriveInfo drive = *selected;
    // The target is checked again at the click, because the drive may have changed since the
    // button was enabled. The refusal is shown and the button's state is brought up to date.
    if (const int refusal = CheckFormatTarget(drive, ReadFormatFacts(drive, m_environment.root))) {
        Tell(LoadText(refusal));
        UpdateFormatButton();
        return;
    }
    if (!m_environment.formatter) {
        Tell(LoadText(kNoFormatter));
        return;
    }
    // The size is shown in SI units with one decimal, so 32,000,000,000 bytes is shown as "32.0
    // GB".
    const QString size = QLocale().formattedDataSize(static_cast<qint64>(drive.size), 1, QLocale::DataSizeSIFormat);
    const QString question = LoadText(kAskFormat) + "\n\n" +
                             LoadText(kWillBeErased).arg(QString::fromStdString(drive.label),
                                                     QString::fromStdString(drive.device), size);
    // Cancel is the default button, so only an explicit OK formats the card.
    if (GetMessageBoxes().Ask(this, windowTitle(), question, QMessageBox::Ok | QMessageBox::Cancel,
                              QMessageBox::Cancel) != QMessageBox::Ok)
        return;

    WriteLog("Format " + drive.device, kClass, "OnBnClickedFormat", kLogType, kLogLevelNormal);
    m_formatting = true;
    // The whole dialog is disabled, and reject is ignored, until OnFormatFinished runs.
    setEnabled(false);
    m_busyText->show();
    m_busy->show();
    if (m_formatThread.joinable())
        m_formatThread.join();
    // The thread holds its own share of the formatter, so the formatter lives as long as the
    // thread does.
    std::shared_ptr<ICardFormatter> formatter = m_environment.formatter;
    m_formatThread = std::thread([this, formatter, drive] {
        const FormatOutcome outcome = formatter->Format(drive);
        // The outcome is queued to this dialog's thread. The controls are only touched there, and
        // a queued call to a destroyed dialog is not delivered.
        QMetaObject::invokeMethod(this, [this, drive, outcome] { OnFormatFinished(drive, outcome); },
                                  Qt::QueuedConnection);
    });
}

void CQZOptionDlg::OnFormatFinished(const DriveInfo& drive, const FormatOutcome& outcome)
{
    // This is queued from the end of the worker's lambda, so the join waits at most for the thread
    // to return.
    m_formatThread.join();
    m_formatting = false;
    m_busyText->hide();
    m_busy->hide();
    setEnabled(true);

    // The same device again, wherever it is mounted now; the edits stay and follow it there.
    FillDriveList();
    // Formatting can remount the card under another mount point, so it is found again by kernel
    // device name. If it is not found, no drive is selected and the working data keeps its old
    // folder.
    const std::string device = KernelDeviceName(m_environment.root, drive.device);
    for (int i = 0; i < static_cast<int>(m_drives.size()); ++i) {
        if (KernelDeviceName(m_environment.root, m_drives[i].device) == device) {
            m_driveList->setCurrentIndex(i);
            m_pWorkingData->SetFolder(m_drives[i].mountPoint);
            break;
        }
    }
    UpdateFormatButton();
    UpdateReadOnlyState();

    const QString error = QString::fromStdString(outcome.error);
    // A refusal id takes priority over the other messages. Then comes a failure with the
    // formatter's error text, and otherwise success, with any remount error added below it.
    if (outcome.refusalId != 0)
        Tell(LoadText(outcome.refusalId));
    else if (!outcome.formatted)
        Tell(LoadText(kFormatFailed).arg(error));
    else  // formatted; a card that could not be mounted again says why
        Tell(error.isEmpty() ? LoadText(kFormatComplete) : LoadText(kFormatComplete) + "\n" + error);
}

void CQZOptionDlg::reject()
{
    // This covers Cancel and the Escape key, which both reach reject.
    if (m_formatting)  // the card is being formatted: the dialog waits for the outcome
        return;
    QDialog::reject();
}

void CQZOptionDlg::Tell(const QString& text)
{
    // Every message is shown with only an OK button, under the dialog's own title.
    GetMessageBoxes().Show(this, windowTitle(), text, QMessageBox::Ok);
}
