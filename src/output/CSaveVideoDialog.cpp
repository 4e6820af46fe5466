/*
 * Lets the user cut a clip out of one recording and choose how it is exported, then asks for a
 * folder and works out a free file name there. SetRecording must come before the dialog is first
 * shown, because the first showEvent runs InitVideoPanel once. InitVideoPanel reads the path and
 * duration, starts both MPlayer previews paused and sets the slider ranges. Each slider handler
 * keeps start below end, seeks its preview and rewrites a time text; the length label is computed
 * from those texts. m_adjusting keeps the handlers from re-entering when code moves a slider, and
 * done and the destructor stop both previews.
 */
#include "output/CSaveVideoDialog.h"

#include "infra/DiagnosticLog.h"
#include "infra/SafeFile.h"
#include "infra/StringIds.h"
#include "infra/StringTable.h"
#include "playback/CVideoSurface.h"
#include "recording/RecordingItem.h"
#include "widgets/MessageBoxes.h"
#include "widgets/ResourceManager.h"
#include "widgets/SkinIds.h"
#include "widgets/LoadText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

namespace {

constexpr const char* kClass = "CSaveVideoDialog";
// 400 by 225 is a 16:9 area.
constexpr int kPreviewWidth = 400;
constexpr int kPreviewHeight = 225;
// The chooser's title keeps at most this many characters.
constexpr int kMaxChooserTitle = 99;
constexpr int kPreviewVolume = 10;

// Every log line carries this class's name, the log type and the normal level.
void Log(const char* function, const std::string& text)
{
    WriteLog(text, kClass, function, kLogType, kLogLevelNormal);
}

// A widget's object name is its numeric id written as decimal text.
QString Id(int id)
{
    return QString::number(id);
}

}  // namespace

// Splits the seconds into hours, minutes and seconds, each padded to at least two digits; negative
// input counts as 0. For example, 3725 gives 3725/3600 = 1 hour, then 125/60 = 2 minutes and 5
// seconds, so "01:02:05".
std::string FormatSeconds(int seconds)
{
    int hours = 0, minutes = 0;
    if (seconds < 0)
        seconds = 0;
    if (seconds >= 3600) {
        hours = seconds / 3600;
        seconds %= 3600;
    }
    if (seconds >= 60) {
        minutes = seconds / 60;
        seconds %= 60;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.2d:%.2d:%.2d", hours, minutes, seconds);
    return text;
}

// Reads up to two digits at positions 0, 3 and 6, so it inverts FormatSeconds while the hours have
// two digits. A field stops at a non-digit or at the end and counts as 0 when empty. "01:02:05"
// gives 3600 + 120 + 5 = 3725.
int SecondsOfTimeText(const std::string& text)
{
    auto field = [&](std::size_t position) {
        int value = 0;
        for (std::size_t i = position; i < position + 2 && i < text.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(text[i])))
                break;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    return field(0) * 3600 + field(3) * 60 + field(6);
}

// A preview's picture area: MPlayer's window, or a dark face with the skin's idle picture once MPlayer
// could not start or has ended. The window stays mapped from the start: a paused MPlayer draws its frame
// only once.
class CSaveVideoDialog::PreviewArea final : public QWidget {
public:
    // The surface and the face both cover the whole area. The face starts hidden, so the surface
    // shows first. The idle picture is set only when a resource manager exists, scaled with its
    // shape kept.
    PreviewArea(QWidget* parent, int id) : QWidget(parent), surface(new CVideoSurface(this)), face(new QLabel(this))
    {
        setObjectName(Id(id));
        setFixedSize(kPreviewWidth, kPreviewHeight);
        surface->setGeometry(rect());
        face->setGeometry(rect());
        face->setAutoFillBackground(true);
        QPalette dark = face->palette();
        dark.setColor(QPalette::Window, QColor(20, 20, 20));
        face->setPalette(dark);
        face->setAlignment(Qt::AlignCenter);
        if (ResourceManager* resources = ResourceManager::GetInstance())
            face->setPixmap(resources->LoadBitmap(SkinId::kIdlePicture)
                                .scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        face->hide();
    }
    // The two widgets overlap, so the face is raised above the surface as well as shown. Nothing
    // shown here switches back to the surface.
    void ShowFace()
    {
        face->show();
        face->raise();
        surface->hide();
    }
    // True until ShowFace has run.
    bool IsPreviewShown() const { return face->isHidden(); }

    CVideoSurface* surface;
    QLabel* face;
};

CSaveVideoDialog::CSaveVideoDialog(QWidget* parent, IMessageBoxes& boxes) : QDialog(parent), m_boxes(boxes)
{
    setWindowTitle(LoadText(StringId::kClipDialogTitle));
    setModal(true);

    m_startArea = new PreviewArea(this, kStartPreviewId);
    m_endArea = new PreviewArea(this, kEndPreviewId);
    auto makeSlider = [this](int id) {
        auto* slider = new QSlider(Qt::Horizontal, this);
        slider->setObjectName(Id(id));
        // The range stays 0..0 until InitVideoPanel knows the duration.
        slider->setRange(0, 0);
        return slider;
    };
    m_startSlider = makeSlider(kStartSliderId);
    m_endSlider = makeSlider(kEndSliderId);
    auto makeLabel = [this](int id) {
        auto* label = new QLabel(QStringLiteral("00:00:00"), this);
        label->setObjectName(Id(id));
        return label;
    };
    m_startTimeLabel = makeLabel(kStartTimeLabelId);
    m_endTimeLabel = makeLabel(kEndTimeLabelId);
    m_lengthLabel = makeLabel(kLengthLabelId);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->addWidget(m_startArea, 0, 0);
    grid->addWidget(m_endArea, 0, 1);
    grid->addWidget(new QLabel(LoadText(StringId::kClipStartTimeLabel), this), 1, 0);
    grid->addWidget(new QLabel(LoadText(StringId::kClipEndTimeLabel), this), 1, 1);
    grid->addWidget(m_startSlider, 2, 0);
    grid->addWidget(m_endSlider, 2, 1);
    grid->addWidget(m_startTimeLabel, 3, 0, Qt::AlignRight);
    grid->addWidget(m_endTimeLabel, 3, 1, Qt::AlignRight);

    auto* length = new QHBoxLayout;
    length->addWidget(new QLabel(LoadText(StringId::kClipLengthLabel), this));
    length->addWidget(m_lengthLabel);
    length->addStretch();

    // The kind of export: the camera's own file, or one MP4 with both cameras and the data in the picture.
    m_exactCopy = new QRadioButton(LoadText(StringId::kExportExactCopy), this);
    m_exactCopy->setObjectName(Id(kExactCopyId));
    m_exactCopy->setChecked(true);
    m_evidenceVideo = new QRadioButton(LoadText(StringId::kExportEvidenceVideo), this);
    m_evidenceVideo->setObjectName(Id(kEvidenceVideoId));
    auto* kinds = new QButtonGroup(this);
    kinds->addButton(m_exactCopy);
    kinds->addButton(m_evidenceVideo);
    m_layout = new QComboBox(this);
    m_layout->setObjectName(Id(kLayoutComboId));
    m_withoutPosition = new QCheckBox(LoadText(StringId::kEvidenceWithoutPosition), this);
    m_withoutPosition->setObjectName(Id(kWithoutPositionId));
    auto* layoutLabel = new QLabel(LoadText(StringId::kEvidenceLayoutLabel), this);
    layoutLabel->setBuddy(m_layout);
    auto* kind = new QGridLayout;
    kind->setHorizontalSpacing(12);
    kind->addWidget(new QLabel(LoadText(StringId::kExportKindLabel), this), 0, 0);
    kind->addWidget(m_exactCopy, 0, 1);
    kind->addWidget(m_evidenceVideo, 0, 2);
    auto* evidenceRow = new QHBoxLayout;
    evidenceRow->addWidget(layoutLabel);
    evidenceRow->addWidget(m_layout);
    evidenceRow->addSpacing(16);
    evidenceRow->addWidget(m_withoutPosition);
    evidenceRow->addStretch();
    kind->addLayout(evidenceRow, 1, 2, 1, 2);
    kind->setColumnStretch(3, 1);

    auto* ok = new QPushButton(LoadText(StringId::kClipOkButton), this);
    ok->setObjectName(Id(kOkButtonId));
    ok->setDefault(true);
    auto* cancel = new QPushButton(LoadText(StringId::kCancelButton), this);
    cancel->setObjectName(Id(kCancelButtonId));
    auto* buttons = new QHBoxLayout;
    m_noMetadataNote = new QLabel(LoadText(StringId::kClipNoMetadataNote), this);
    buttons->addWidget(m_noMetadataNote);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(16, 16, 16, 12);
    page->addLayout(grid);
    page->addLayout(length);
    page->addSpacing(8);
    page->addLayout(kind);
    page->addSpacing(8);
    page->addLayout(buttons);
    // The dialog takes the layout's size and cannot be resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // OK does not accept at once: OnBnClickedokbtn accepts only after a folder has been chosen.
    connect(ok, &QPushButton::clicked, this, [this] { OnBnClickedokbtn(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A mouse drag takes effect when the slider is let go; keys, the wheel and clicks on the groove move it
    // without a press, and take effect at once, so that the range never differs from what the sliders show.
    for (QSlider* slider : {m_startSlider, m_endSlider}) {
        // Each slider gets its own handler as a member-function pointer, shared by both
        // connections below.
        const auto released = slider == m_startSlider ? &CSaveVideoDialog::OnStartSliderReleased
                                                      : &CSaveVideoDialog::OnEndSliderReleased;
        connect(slider, &QSlider::sliderReleased, this, [this, released] { (this->*released)(); });
        // Values set by the handlers themselves or by InitVideoPanel happen under m_adjusting, so
        // they do not call the handler again.
        connect(slider, &QSlider::valueChanged, this, [this, slider, released] {
            if (!slider->isSliderDown() && !m_adjusting)
                (this->*released)();
        });
    }
    connect(m_evidenceVideo, &QRadioButton::toggled, this, [this] { UpdateEvidenceChoices(); });
    // Fills the combo from the current m_hasRear; SetRecording refills it when that changes.
    FillLayouts();
    UpdateEvidenceChoices();
    // These are connected before any preview starts, so a failure to start still shows the face.
    WatchPreview(m_startPreview, m_startArea);
    WatchPreview(m_endPreview, m_endArea);
}

// Each item's data is its EvidenceLayout as an int, read back by GetEvidenceLayout. With a rear
// camera the order is Side, Pip, Front, Rear; without one only Front. Either way the first item is
// selected, so the combo is never left empty.
void CSaveVideoDialog::FillLayouts()
{
    m_layout->clear();
    // A recording of the front camera alone offers only that layout.
    if (m_hasRear) {
        m_layout->addItem(LoadText(StringId::kEvidenceLayoutSide), int(EvidenceLayout::Side));
        m_layout->addItem(LoadText(StringId::kEvidenceLayoutPip), int(EvidenceLayout::Pip));
    }
    m_layout->addItem(LoadText(StringId::kEvidenceLayoutFront), int(EvidenceLayout::Front));
    if (m_hasRear)
        m_layout->addItem(LoadText(StringId::kEvidenceLayoutRear), int(EvidenceLayout::Rear));
    m_layout->setCurrentIndex(0);
}

// Runs on each toggle of the evidence button, whether it is checked or unchecked.
void CSaveVideoDialog::UpdateEvidenceChoices()
{
    const bool evidence = m_evidenceVideo->isChecked();
    m_layout->setEnabled(evidence);
    m_withoutPosition->setEnabled(evidence);
    // The exact copy keeps no data of its own; the evidence video shows it in the picture.
    m_noMetadataNote->setVisible(!evidence);
}

bool CSaveVideoDialog::IsEvidenceVideo() const
{
    return m_evidenceVideo->isChecked();
}

// Reads the data stored by FillLayouts for the current item.
EvidenceLayout CSaveVideoDialog::GetEvidenceLayout() const
{
    return static_cast<EvidenceLayout>(m_layout->currentData().toInt());
}

bool CSaveVideoDialog::IsPositionLeftOut() const
{
    return m_withoutPosition->isChecked();
}

CSaveVideoDialog::~CSaveVideoDialog()
{
    StopPreviews();
}

// A negative duration becomes 0. The rear camera counts as present when there are two channels or
// the second camera has a width. The combo is refilled only when that changes, so the user's
// choice is kept otherwise.
void CSaveVideoDialog::SetRecording(const RecordingItem& item)
{
    m_path = item.path;
    m_fileName = item.fileName;
    m_duration = std::max(0, static_cast<int>(item.duration));
    const bool hasRear = item.channelCount >= 2 || item.cameras[1].width > 0;
    if (hasRear != m_hasRear) {
        m_hasRear = hasRear;
        FillLayouts();
    }
}

void CSaveVideoDialog::SetPreviewProgram(const QString& program)
{
    m_startPreview.SetProgram(program);
    m_endPreview.SetProgram(program);
}

// Any control other than the start preview is taken as the end one.
bool CSaveVideoDialog::IsPreviewShown(const MplayerControl& preview) const
{
    return (&preview == &m_startPreview ? m_startArea : m_endArea)->IsPreviewShown();
}

QWidget* CSaveVideoDialog::PreviewSurface(const MplayerControl& preview) const
{
    return (&preview == &m_startPreview ? m_startArea : m_endArea)->surface;
}

// Both an error and the end of the process turn the area to its face. The area is the connection's
// context, so the connections go away with it.
void CSaveVideoDialog::WatchPreview(MplayerControl& preview, PreviewArea* area)
{
    connect(&preview.Process(), &QProcess::errorOccurred, area, [area](QProcess::ProcessError) { area->ShowFace(); });
    connect(&preview.Process(), &QProcess::finished, area, [area] {
        Log("WatchPreview", "preview ended");
        area->ShowFace();
    });
}

// Later shows do not restart the previews.
void CSaveVideoDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The previews start once their windows are on the screen.
    if (!m_initialised)
        InitVideoPanel();
}

// winId gives the surface its native window, whose id goes into MPlayer's command line. Each
// preview is paused only when it started. For a 125 s recording the end label reads 00:02:05 and
// the end preview opens at 124 s.
bool CSaveVideoDialog::InitVideoPanel()
{
    m_initialised = true;
    Log("InitVideoPanel", "video Panel Init");
    m_startPreview.SetupCommandLine(m_startArea->surface->winId());
    m_endPreview.SetupCommandLine(m_endArea->surface->winId());

    m_startTimeText = "00:00:00";
    m_startTimeLabel->setText(QString::fromStdString(m_startTimeText));
    m_endTimeText = FormatSeconds(m_duration);
    m_endTimeLabel->setText(QString::fromStdString(m_endTimeText));
    m_lengthLabel->setText(QString::fromStdString(m_endTimeText));

    const QString path = QString::fromStdString(m_path);
    if (m_startPreview.Start(path, QString::fromStdString(m_startTimeText), kPreviewVolume, true))
        m_startPreview.SendCommand(QStringLiteral("pause"));
    // The end preview shows the last second inside the range (the first one of a recording under 1 s).
    if (m_endPreview.Start(path, QString::number(std::max(0, m_duration - 1)), kPreviewVolume, true))
        m_endPreview.SendCommand(QStringLiteral("pause"));

    // The ranges and values are set under m_adjusting, so valueChanged does not run the handlers
    // and seek during setup.
    m_adjusting = true;
    m_startSlider->setRange(0, m_duration);
    m_endSlider->setRange(0, m_duration);
    m_endSlider->setValue(m_duration);
    m_startSlider->setValue(0);
    m_adjusting = false;
    return true;
}

// Start is kept one second below end; with end at 30, a start dragged to 30 or beyond becomes 29.
void CSaveVideoDialog::OnStartSliderReleased()
{
    if (m_startSlider->value() >= m_endSlider->value()) {
        m_adjusting = true;
        m_startSlider->setValue(m_endSlider->value() - 1);
        m_adjusting = false;
    }
    const int start = m_startSlider->value();
    m_startTimeText = FormatSeconds(start);
    m_startTimeLabel->setText(QString::fromStdString(m_startTimeText));
    m_startPreview.Seek(start);
    UpdateLengthLabel();
}

// End is kept one second above start. The preview seeks one second before the end, so it shows the
// last second inside the range, as InitVideoPanel does.
void CSaveVideoDialog::OnEndSliderReleased()
{
    if (m_startSlider->value() >= m_endSlider->value()) {
        m_adjusting = true;
        m_endSlider->setValue(m_startSlider->value() + 1);
        m_adjusting = false;
    }
    const int end = m_endSlider->value();
    m_endTimeText = FormatSeconds(end);
    m_endTimeLabel->setText(QString::fromStdString(m_endTimeText));
    m_endPreview.Seek(std::max(0, end - 1));
    UpdateLengthLabel();
}

// Computed from the time texts, not from the sliders: 00:00:10 to 00:02:05 gives 125 - 10 = 115,
// so "00:01:55".
void CSaveVideoDialog::UpdateLengthLabel()
{
    const int length = SecondsOfTimeText(m_endTimeText) - SecondsOfTimeText(m_startTimeText);
    m_lengthLabel->setText(QString::fromStdString(FormatSeconds(length)));
}

void CSaveVideoDialog::OnBnClickedokbtn()
{
    Log("OnBnClickedokbtn", "Save Button Click");
    // The chooser's title is cut to kMaxChooserTitle characters.
    const QString title = LoadText(StringId::kSelectFolder).left(kMaxChooserTitle);
    const QString folder = m_boxes.ChooseFolder(this, title, QString::fromStdString(m_startFolder));
    // An empty folder means the chooser was cancelled, and the dialog stays open.
    if (folder.isEmpty())
        return;
    m_outputFolder = folder.toStdString();
    setOutputFileName(m_outputFolder);
    accept();
}

// Drops the last four characters of the recording's name and appends "_copy(n)" with the original
// extension, or "_evidence(n)" with ".mp4". It takes the first n whose path in the folder is not
// occupied. For example, if "REC.avi" already has "REC_copy(1).avi", the result is
// "REC_copy(2).avi". The extension check is case-sensitive. On an empty folder, a short name or
// another extension it returns false and leaves m_outputFileName empty.
bool CSaveVideoDialog::setOutputFileName(const std::string& folder)
{
    Log("setOutputFileName", "Create Output FileName");
    m_outputFileName.clear();
    // A name of fewer than 4 characters has no room for ".avi".
    if (folder.empty() || m_fileName.size() < 4)
        return false;
    const std::string extension = m_fileName.substr(m_fileName.size() - 3);
    if (extension != "avi" && extension != "mp4")
        return false;
    const std::string base = m_fileName.substr(0, m_fileName.size() - 4);
    const bool evidence = IsEvidenceVideo();
    for (int n = 1; n > 0; ++n) {
        std::string candidate = base + (evidence ? "_evidence(" : "_copy(") + std::to_string(n) + ")." +
                                (evidence ? "mp4" : extension);
        if (!PathIsOccupied(std::filesystem::path(folder) / candidate)) {
            m_outputFileName = std::move(candidate);
            return true;
        }
    }
    return false;
}

// Accept, reject and closing all pass through here, so the previews stop before the dialog closes.
// The destructor stops them too, for a dialog destroyed without done.
void CSaveVideoDialog::done(int result)
{
    StopPreviews();
    QDialog::done(result);
}

void CSaveVideoDialog::StopPreviews()
{
    m_startPreview.Stop();
    m_endPreview.Stop();
}
