/*
 * Drives the settings dialog through SettingsDialogFixture and checks what reaches the card's
 * setup.cfg and time.cfg, and which messages are shown. Each test builds a SettingsController from
 * the remembered folder and the environment. It then runs CQZOptionDlg with a callback that
 * chooses entries and clicks buttons, and treats RunDialog's result as whether Save closed the
 * dialog. kLists ties each list control to its entry count, the value stored for its first entry,
 * the value stored when nothing is selected, and the CQZSetupData setter for that value. Expected
 * files are therefore built with the same writer, BuildText.
 */
#include "SettingsDialogSupport.h"

#include "infra/StringIds.h"

#include "infra/FileIo.h"
#include "infra/UserFolders.h"

#include "support/DefaultSetupFile.h"

#include <QLineEdit>
#include <QSlider>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace SettingsIds;

namespace {

// A selected index i is stored as i + offset; fallback is stored when no entry is selected; set
// writes the stored value into CQZSetupData.
struct ListField {
    int id;
    int count;
    int offset;
    int fallback;
    void (CQZSetupData::*set)(int);
};

// For example, kRecVideoQuality has three entries stored as 1, 2 and 3, and stores 3 with none
// selected; kAccTriggerLevel's seven entries are stored as 0 to 6.
const ListField kLists[] = {
    {kAccTriggerLevel, 7, 0, 3, &CQZSetupData::SetAccTriggerLevel},
    {kRecVideoQuality, 3, 1, 3, &CQZSetupData::SetRecVideoQuality},
    {kVideoChannels, 2, 1, 2, &CQZSetupData::SetVideoChannels},
    {kSpeakerVolume, 5, 1, 3, &CQZSetupData::SetSpeakerVolume},
    {kParkingModeTime, 3, 0, 1, &CQZSetupData::SetParkingModeTime},
    {kLanguage, 2, 0, 1, &CQZSetupData::SetLanguage},
};

class SettingsDialog : public ::testing::Test, public SettingsDialogFixture {
protected:
    // Paths on the card are joined with "/" to the fixture's card folder.
    std::string CardFile(const std::string& name) const { return cardFolder + "/" + name; }
};

}  // namespace

// Every entry of every list, and the two check boxes, reach setup.cfg as the file's writer spells them; a
// list without a selection stores its fallback.
TEST_F(SettingsDialog, EveryListEntryAndCheckBoxIsSavedAsTheFileWriterWritesIt)
{
    struct Case {
        const ListField* list;
        int index;
        Qt::CheckState parking, audio;
    };
    std::vector<Case> cases;
    // Index -1 leaves the list without a selection, so each list gets count + 1 cases with both
    // boxes ticked; kSpeakerVolume, for instance, runs from -1 to 4, six cases.
    for (const ListField& list : kLists)
        for (int index = -1; index < list.count; ++index)
            cases.push_back({&list, index, Qt::Checked, Qt::Checked});
    // Three extra cases on the first list cover the boxes: unticked stores 0, any other state
    // stores 1.
    cases.push_back({&kLists[0], 3, Qt::Unchecked, Qt::Unchecked});
    cases.push_back({&kLists[0], 3, Qt::PartiallyChecked, Qt::Unchecked});  // a third state counts as ticked
    cases.push_back({&kLists[0], 3, Qt::Unchecked, Qt::PartiallyChecked});

    for (const Case& c : cases) {
        SCOPED_TRACE("list " + std::to_string(c.list->id) + " index " + std::to_string(c.index) + " boxes " +
                     std::to_string(c.parking) + std::to_string(c.audio));
        // setup.cfg is removed first so no earlier case's file is loaded when the card is chosen.
        fs::remove(CardFile("setup.cfg"));
        SettingsController controller(remembered, environment);
        const bool saved = RunDialog(controller, [&](CQZOptionDlg& dialog) {
            ChooseCard(dialog);
            Choose(dialog, c.list->id, c.index);
            Control<QCheckBox>(dialog, kParkingModeSelect)->setCheckState(c.parking);
            Control<QCheckBox>(dialog, kRecAudioEnable)->setCheckState(c.audio);
            Click(dialog, kSave);
        });
        ASSERT_TRUE(saved);
        CQZSetupData expected;
        (expected.*c.list->set)(c.index < 0 ? c.list->fallback : c.index + c.list->offset);
        expected.SetParkingModeSelect(c.parking == Qt::Unchecked ? 0 : 1);
        expected.SetRecAudioEnable(c.audio == Qt::Unchecked ? 0 : 1);
        // The card file must equal the writer's text after ToCrLf, and the controller's own copy
        // must match that text before the conversion.
        EXPECT_EQ(ReadFileBytes(CardFile("setup.cfg")), ToCrLf(expected.BuildText()));
        EXPECT_EQ(controller.SetupData().BuildText(), expected.BuildText());
        // With the clock box left unticked, Save never writes time.cfg.
        EXPECT_FALSE(fs::exists(CardFile("time.cfg")));
    }
    // No message box appeared in any of the cases.
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(SettingsDialog, ASavedValueSelectsItsEntryAndNoFileShowsTheDefaults)
{
    // With the card remembered, each controller opens on the card without ChooseCard, as the
    // drive-list check confirms.
    remembered = cardFolder;
    for (const ListField& list : kLists) {
        for (int index = 0; index < list.count; ++index) {
            SCOPED_TRACE("list " + std::to_string(list.id) + " index " + std::to_string(index));
            CQZSetupData file;
            file.SetFolder(cardFolder);
            (file.*list.set)(index + list.offset);
            file.SetParkingModeSelect(index % 2);
            file.SetRecAudioEnable(1 - index % 2);
            ASSERT_TRUE(file.Save());
            SettingsController controller(remembered, environment);
            RunDialog(controller, [&](CQZOptionDlg& dialog) {
                EXPECT_EQ(Control<QComboBox>(dialog, kDriveList)->currentText().toStdString(), CardItem());
                EXPECT_EQ(Control<QComboBox>(dialog, list.id)->currentIndex(), index);
                EXPECT_EQ(Control<QCheckBox>(dialog, kParkingModeSelect)->isChecked(), index % 2 == 1);
                EXPECT_EQ(Control<QCheckBox>(dialog, kRecAudioEnable)->isChecked(), index % 2 == 0);
            });
        }
    }

    // The defaults, labelled in the interface's language (the card holds only the index).
    fs::remove(CardFile("setup.cfg"));
    struct Shown {
        int id;
        const char* english;
        const char* korean;
    };
    const Shown shown[] = {{kAccTriggerLevel, "Normal, medium", "보통 중"}, {kRecVideoQuality, "High", "고"},
                           {kVideoChannels, "Front and rear", "전후방"},    {kSpeakerVolume, "Level 3", "3단계"},
                           {kParkingModeTime, "10 minutes", "10분"},        {kLanguage, "Korean", "한국어"}};
    // A new controller for each language, so the labels are built after SetCurrentLanguage has
    // taken effect.
    for (Language language : {Language::English, Language::Korean}) {
        SetCurrentLanguage(language);
        SettingsController controller(remembered, environment);
        RunDialog(controller, [&](CQZOptionDlg& dialog) {
            for (const Shown& s : shown)
                EXPECT_EQ(Control<QComboBox>(dialog, s.id)->currentText(),
                          QString::fromUtf8(language == Language::English ? s.english : s.korean))
                    << s.id;
            EXPECT_TRUE(Control<QCheckBox>(dialog, kParkingModeSelect)->isChecked());
            EXPECT_TRUE(Control<QCheckBox>(dialog, kRecAudioEnable)->isChecked());
        });
    }
    // English is restored so that tests run later do not see Korean labels.
    SetCurrentLanguage(Language::English);
    // A missing setup.cfg shows defaults without reporting anything.
    EXPECT_TRUE(reporter.messages.empty());
}

TEST_F(SettingsDialog, ApplyWritesTheChosenClockBeforeSetupAndRefusesAMissingOrImpossibleDate)
{
    SettingsController controller(remembered, environment);
    ASSERT_TRUE(RunDialog(controller, [&](CQZOptionDlg& dialog) {
        ChooseCard(dialog);
        Click(dialog, kApplyClock);
        // Ticking the box fills the lists from the fixture's clock, here a time in 2012 at 37
        // seconds.
        EXPECT_EQ(Control<QComboBox>(dialog, kYear)->currentText(), "2012");
        EXPECT_EQ(Control<QComboBox>(dialog, kSecond)->currentText(), "37");
        Click(dialog, kSave);
    }));
    // time.cfg holds a date line and a time line, each ending in CRLF.
    EXPECT_EQ(ReadFileBytes(CardFile("time.cfg")), "12/08/20\r\n07:09:37\r\n");
    EXPECT_TRUE(fs::exists(CardFile("setup.cfg")));

    // Ticked, then cleared: the lists empty and only setup.cfg is written.
    fs::remove(CardFile("time.cfg"));
    SettingsController cleared(remembered, environment);
    ASSERT_TRUE(RunDialog(cleared, [&](CQZOptionDlg& dialog) {
        // A second click clears the box; the lists empty again (index -1), and Save writes only
        // setup.cfg.
        Click(dialog, kApplyClock);
        Click(dialog, kApplyClock);
        EXPECT_EQ(Control<QComboBox>(dialog, kYear)->currentIndex(), -1);
        Click(dialog, kSave);
    }));
    EXPECT_FALSE(fs::exists(CardFile("time.cfg")));

    // A clock past the year list, and 29 February of a common year: told, nothing written, the dialog stays.
    fs::remove(CardFile("setup.cfg"));
    // A 2031 clock has no entry in the year list, so ticking leaves the year empty, and Save is
    // refused with kSelectDateTime.
    now = LocalTime(2031, 1, 2, 3, 4, 5);
    SettingsController late(remembered, environment);
    EXPECT_FALSE(RunDialog(late, [&](CQZOptionDlg& dialog) {
        Click(dialog, kApplyClock);
        EXPECT_EQ(Control<QComboBox>(dialog, kYear)->currentIndex(), -1);
        Click(dialog, kSave);
    }));
    EXPECT_TRUE(stayedOpen);
    SettingsController leap(remembered, environment);
    EXPECT_FALSE(RunDialog(leap, [&](CQZOptionDlg& dialog) {
        Click(dialog, kApplyClock);
        // Year index 2 is 2013, a common year, so 29 February is refused with kNoSuchDate.
        Choose(dialog, kYear, 2);   // 2013
        Choose(dialog, kMonth, 1);  // 02
        Choose(dialog, kDay, 28);   // 29
        Click(dialog, kSave);
    }));
    EXPECT_TRUE(stayedOpen);
    // Each refusal was told once, in order.
    EXPECT_EQ(boxes.texts, (std::vector<QString>{Text(StringId::kSelectDateTime), Text(StringId::kNoSuchDate)}));
    // Neither refusal wrote anything to the card.
    EXPECT_TRUE(FolderEntries(cardFolder).empty());
}

TEST_F(SettingsDialog, FirstOpeningNeedsADriveAndTheNextOneReloadsTheSavedCard)
{
    ViewerOptions options;
    // A play value of 3 shows that a cancelled dialog hands back the options passed in, while a
    // saved one takes the scan slider's value.
    options.m_playValue = 3;
    SettingsController first(remembered, environment);
    first.SetOptions(options);
    EXPECT_FALSE(RunDialog(first, [&](CQZOptionDlg& dialog) {
        // With nothing remembered, neither a drive nor any list entry is selected on first
        // opening.
        EXPECT_EQ(Control<QComboBox>(dialog, kDriveList)->currentIndex(), -1);
        for (const ListField& list : kLists)
            EXPECT_EQ(Control<QComboBox>(dialog, list.id)->currentIndex(), -1);
        EXPECT_FALSE(Control<QCheckBox>(dialog, kApplyClock)->isChecked());
        Control<QSlider>(dialog, kScanSlider)->setValue(7);
        // Moving the slider updates the scan value's text field.
        EXPECT_EQ(Control<QLineEdit>(dialog, kScanValue)->text(), "7");
        Click(dialog, kSave);
    }));
    EXPECT_TRUE(stayedOpen);
    // Save without a drive tells kSelectDrive and keeps the dialog open.
    EXPECT_EQ(boxes.texts, std::vector<QString>{Text(StringId::kSelectDrive)});
    EXPECT_EQ(first.GetOptions().m_playValue, 3);  // cancelled: the options passed in
    EXPECT_TRUE(FolderEntries(cardFolder).empty());
    // The refused save wrote nothing to the card or to the working folder.
    EXPECT_TRUE(FolderEntries(working).empty());

    SettingsController second(remembered, environment);
    second.SetOptions(options);
    ASSERT_TRUE(RunDialog(second, [&](CQZOptionDlg& dialog) {
        ChooseCard(dialog);
        // Index 4 of kSpeakerVolume is stored as 5, which the third opening shows as "Level 5".
        Choose(dialog, kSpeakerVolume, 4);
        Control<QSlider>(dialog, kScanSlider)->setValue(7);
        Click(dialog, kSave);
    }));
    EXPECT_EQ(second.GetOptions().m_playValue, 7);
    // A successful save stores the card folder in remembered, and the third controller reloads the
    // card from it.
    EXPECT_EQ(remembered, cardFolder);

    SettingsController third(remembered, environment);
    RunDialog(third, [&](CQZOptionDlg& dialog) {
        EXPECT_EQ(Control<QComboBox>(dialog, kDriveList)->currentText().toStdString(), CardItem());
        EXPECT_EQ(Control<QComboBox>(dialog, kSpeakerVolume)->currentText(), "Level 5");
    });

    // The card is gone: the dialog opens as the first time.
    tree.ClearMounts();
    // Only a system disk is mounted now, so the remembered card is not offered, and neither it nor
    // its values are selected.
    tree.Mount("/dev/sda1", diskFolder, "ext4");
    SettingsController fourth(remembered, environment);
    RunDialog(fourth, [&](CQZOptionDlg& dialog) {
        EXPECT_EQ(Control<QComboBox>(dialog, kDriveList)->currentIndex(), -1);
        EXPECT_EQ(Control<QComboBox>(dialog, kSpeakerVolume)->currentIndex(), -1);
    });
}

// Default puts the settings back and keeps the target card and the camera's own identity strings, which
// describe the camera rather than a choice of the user.
TEST_F(SettingsDialog, DefaultKeepsTheCardAndTheCamerasIdentityAndModifyTakesTheChosenFolder)
{
    // The identity strings get values unlike the defaults so the test can tell whether Default
    // keeps them; each replaced length equals the length of the text found.
    std::string identity = kDefaultSetupFile;
    identity.replace(identity.find("BLACKBOX"), 8, "DVR-77");
    identity.replace(identity.find("QZ_V0.3"), 7, "HW_2.1");
    identity.replace(identity.find("V0.2.8"), 6, "SW_5.0.12");
    std::string edited = identity;
    // The trigger level is moved to 6 so that Default has a choice to put back.
    edited.replace(edited.find("Trigger Level       : 3"), 23, "Trigger Level       : 6");
    WriteFileBytes(CardFile("setup.cfg"), edited);

    // A folder name with Hangul, blanks and parentheses checks that the chosen folder reaches
    // m_saveDirectory unchanged.
    boxes.chosenFolder = "/home/u/영상 (2)";
    SettingsController controller(remembered, environment);
    ASSERT_TRUE(RunDialog(controller, [&](CQZOptionDlg& dialog) {
        ChooseCard(dialog);
        // Index 6 shows Trigger Level 6, since that list's offset is 0.
        EXPECT_EQ(Control<QComboBox>(dialog, kAccTriggerLevel)->currentIndex(), 6);
        Control<QSlider>(dialog, kScanSlider)->setValue(9);
        // Default resets the trigger level to 3, the scan value to 5 and the save folder to the
        // Documents folder, while the target folder stays the card.
        Click(dialog, kDefault);
        EXPECT_EQ(dialog.m_pWorkingData->GetFolder(), cardFolder);
        EXPECT_EQ(Control<QComboBox>(dialog, kAccTriggerLevel)->currentIndex(), 3);
        EXPECT_EQ(Control<QLineEdit>(dialog, kScanValue)->text(), "5");
        EXPECT_EQ(Control<QLineEdit>(dialog, kSaveFolder)->text().toStdString(), DocumentsFolder().string());
        // Modify opens the folder chooser, which here returns boxes.chosenFolder.
        Click(dialog, kModify);
        Click(dialog, kSave);
    }));
    // The saved file is the edited identity with the default trigger level, so only the user's
    // choices were reset.
    EXPECT_EQ(ReadFileBytes(CardFile("setup.cfg")), identity);
    EXPECT_EQ(controller.GetOptions().m_saveDirectory, "/home/u/영상 (2)");
    // The chooser was opened once, titled with kSelectFolder.
    EXPECT_EQ(boxes.chooserTitles, std::vector<QString>{Text(StringId::kSelectFolder)});
}

// The list offers cards: removable volumes and folders holding the camera's files, never the system's own
// disk or a share that holds nothing of the camera's. Any other folder is a target only when picked by hand.
// A write-protected card is marked as the list opens and cannot be saved to.
TEST_F(SettingsDialog, OffersCardsAndCameraFoldersAndAnyOtherFolderOnlyWhenPicked)
{
    // WriteProtectedItem gives the list text shown for the write-protected card that was just
    // mounted.
    const std::string lockedItem = WriteProtectedItem(MountWriteProtectedCard());
    const std::string picked = (dir.path() / "picked").string();
    fs::create_directories(picked);
    boxes.chosenFolder = QString::fromStdString(picked);

    auto items = [](QWidget& dialog) {
        std::vector<std::string> texts;
        QComboBox* list = Control<QComboBox>(dialog, kDriveList);
        for (int i = 0; i < list->count(); ++i)
            texts.push_back(list->itemText(i).toStdString());
        return texts;
    };

    SettingsController controller(remembered, environment);
    ASSERT_TRUE(RunDialog(controller, [&](CQZOptionDlg& dialog) {
        // Only the card and the locked card are offered: the picked folder is not listed before it
        // is picked.
        EXPECT_EQ(items(dialog), (std::vector<std::string>{CardItem(), lockedItem}));
        QAbstractButton* save = Control<QAbstractButton>(dialog, kSave);
        QWidget* note = Control<QWidget>(dialog, kReadOnlyNote);
        // Choosing the locked card disables Save and shows the read-only note; choosing the
        // writable card reverses both.
        Choose(dialog, kDriveList, IndexOf(dialog, lockedItem));
        EXPECT_FALSE(save->isEnabled());
        EXPECT_TRUE(note->isVisibleTo(&dialog));
        ChooseCard(dialog);
        EXPECT_TRUE(save->isEnabled());
        EXPECT_FALSE(note->isVisibleTo(&dialog));

        // Other folder adds the picked folder, shown in parentheses, and makes it the working
        // target.
        Click(dialog, kOtherFolder);
        EXPECT_EQ(Control<QComboBox>(dialog, kDriveList)->currentText().toStdString(), "(" + picked + ")");
        EXPECT_EQ(dialog.m_pWorkingData->GetFolder(), picked);
        Click(dialog, kSave);
    }));
    // The picked folder receives the default setup file, and the card folder receives nothing.
    EXPECT_EQ(ReadFileBytes(picked + "/setup.cfg"), kDefaultSetupFile);
    EXPECT_TRUE(FolderEntries(cardFolder).empty());

    // A disk of the system's that holds the camera's folders is a card too.
    fs::create_directories(diskFolder + "/CL_BLACKBOX");
    SettingsController again(remembered, environment);
    RunDialog(again, [&](CQZOptionDlg& dialog) {
        EXPECT_EQ(items(dialog), (std::vector<std::string>{"(" + diskFolder + ")", CardItem(), lockedItem}));
    });
}

// A card file that cannot be written is told with its path and reason; the dialog stays with the edits and
// the card's files are as they were.
TEST_F(SettingsDialog, AFailedWriteIsToldAndTheDialogStaysWithTheEdits)
{
    // An old time.cfg plus a folder named setup.cfg make a card whose setup file can be neither
    // read nor replaced.
    WriteFileBytes(CardFile("time.cfg"), "old time");
    fs::create_directory(CardFile("setup.cfg"));
    SettingsController folderInTheWay(remembered, environment);
    EXPECT_FALSE(RunDialog(folderInTheWay, [&](CQZOptionDlg& dialog) {
        ChooseCard(dialog);
        Choose(dialog, kSpeakerVolume, 0);
        Click(dialog, kSave);
        // The edit is still in place after the failed save.
        EXPECT_EQ(Control<QComboBox>(dialog, kSpeakerVolume)->currentIndex(), 0);
    }));
    EXPECT_TRUE(stayedOpen);
    // Told twice: the file could not be read when the card was chosen (defaults shown), nor replaced on Save.
    ASSERT_EQ(reporter.messages.size(), 2u);
    for (const ReportedMessage& message : reporter.messages)
        EXPECT_EQ(message.text.rfind(CardFile("setup.cfg") + ": ", 0), 0u) << message.text;
    EXPECT_TRUE(fs::is_directory(CardFile("setup.cfg")));
    // The old time.cfg keeps its bytes, and a failed save does not update remembered.
    EXPECT_EQ(ReadFileBytes(CardFile("time.cfg")), "old time");
    EXPECT_TRUE(remembered.empty());

    // Even root cannot make files in this folder: it stands for a read-only card.
    const std::string readOnly = "/sys/kernel";
    tree.Mount("/dev/sdb1", readOnly);
    SettingsController locked(remembered, environment);
    EXPECT_FALSE(RunDialog(locked, [&](CQZOptionDlg& dialog) {
        // A mounted folder is listed as "CARD(" + path + ")".
        Choose(dialog, kDriveList, IndexOf(dialog, "CARD(" + readOnly + ")"));
        Click(dialog, kApplyClock);
        Click(dialog, kSave);
    }));
    // With the clock ticked, the single message box names time.cfg and gives the reason it could
    // not be written.
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_TRUE(boxes.texts[0].startsWith(QString::fromStdString(readOnly + "/time.cfg could not be written: ")))
        << boxes.texts[0].toStdString();
}

TEST_F(SettingsDialog, ACardGoneBeforeSaveIsToldAndNothingIsWrittenInItsPlace)
{
    SettingsController controller(remembered, environment);
    EXPECT_FALSE(RunDialog(controller, [&](CQZOptionDlg& dialog) {
        ChooseCard(dialog);
        tree.ClearMounts();  // unmounted: the folder is now the system disk's
        // The folder still exists but now belongs to the system disk, so Save tells kCardGone.
        Click(dialog, kSave);
        fs::remove(cardFolder);  // and removed by the desktop
        // With the folder removed as well, Save tells kCardGone again and does not recreate it.
        Click(dialog, kSave);
    }));
    EXPECT_EQ(boxes.texts, (std::vector<QString>{Text(StringId::kCardGone), Text(StringId::kCardGone)}));
    EXPECT_FALSE(fs::exists(cardFolder));
}
