// Journey 10: every window a driver meets, once in English and once in Korean, photographed for the
// contact sheet so that the two can be laid side by side: the window without a recording (the offline
// picture), a recording without GPS (the no-GPS picture), the demo card playing, the context menu with its
// Volume submenu, the settings, the clip export, the About box, a saved still's question, the report's
// preview and the print dialog. The test checks that each window came and went and that no window title
// is in the other language; a person checks the texts on the sheet.
#include "journeys/Journey.h"

#include <QTest>

namespace fs = std::filesystem;
using namespace journey;

namespace {

struct Pass {
    const char* language;
    bool korean;
};

// The next window, photographed over the main window and closed with keys; its title.
std::string Photograph(RealProgram& program, JourneyShots& shots, const std::string& step,
                       const std::vector<std::string>& closingKeys = {"Escape"})
{
    const std::string window = NextWindow(program);
    if (window.empty()) {
        ADD_FAILURE() << step << ": no window opened";
        return {};
    }
    QTest::qWait(1200);  // pictures (the export previews, the preview's pages) settle
    shots.Take(step, WithMainWindow(window));
    const std::string title = RealProgram::Title(window);
    RealProgram::FocusWindow(window);
    for (const std::string& key : closingKeys)
        RealProgram::Key(key);
    EXPECT_TRUE(program.WaitForWindowGone(window)) << step;
    program.ParkMouse();
    return title;
}

void Close(RealProgram& program)
{
    program.Focus();
    RealProgram::Key("alt+F4");
    EXPECT_TRUE(program.WaitForEnd());
}

TEST(Languages, EveryWindowInEnglishAndInKorean)
{
    TempDir dir;
    const fs::path card = dir.path() / "card";
    ASSERT_EQ(RunSampleCard({"card", card.string()}).exitCode, 0);
    const std::string noGps = MakeRecording(dir.path(), {"--seconds", "8", "--no-gps"}, "REC_20120820_153012_F.avi");

    for (const Pass run : {Pass{"en", false}, Pass{"ko", true}}) {
        SCOPED_TRACE(run.language);
        const QStringList lang = {"--lang", run.language};
        JourneyShots shots(std::string("10-languages-") + run.language);
        std::vector<std::string> titles;
        {
            RealProgram program(dir.path() / (std::string("empty-") + run.language), {}, lang);
            ASSERT_TRUE(WaitUntilDrawn(program)) << program.ErrorOutput();
            QTest::qWait(1500);
            shots.Take("no-recording");
            Close(program);
        }
        {
            RealProgram program(dir.path() / (std::string("nogps-") + run.language),
                                {QString::fromStdString(noGps)}, lang);
            ASSERT_TRUE(WaitUntilDrawn(program)) << program.ErrorOutput();
            ASSERT_TRUE(QTest::qWaitFor([&] { return LooksLikeAPicture(ScreenArea(kFrontVideo)); }, kProgramWaitMs));
            QTest::qWait(1500);
            shots.Take("no-gps-data");
            Close(program);
        }
        RealProgram program(dir.path() / (std::string("card-") + run.language), {QString::fromStdString(card.string())},
                            lang);
        ASSERT_TRUE(WaitUntilDrawn(program)) << program.ErrorOutput();
        program.ParkMouse();
        ASSERT_TRUE(QTest::qWaitFor([&] { return LooksLikeAPicture(ScreenArea(kFrontVideo)); }, kProgramWaitMs));
        QTest::qWait(2000);
        shots.Take("playing");

        // The context menu, its Volume submenu open (the last entry: Up, then Right).
        program.Click({400, 25}, 3);
        const std::string menu = NextWindow(program);
        ASSERT_FALSE(menu.empty());
        RealProgram::Key("Up");
        RealProgram::Key("Right");
        QTest::qWait(800);
        shots.Take("context-menu-volume", WithMainWindow(menu).adjusted(0, 0, 200, 0));
        RealProgram::Key("Escape");
        RealProgram::Key("Escape");
        EXPECT_TRUE(program.WaitForWindowGone(menu));
        program.ParkMouse();

        program.Click(ToolbarButton(kSettings));
        titles.push_back(Photograph(program, shots, "settings"));
        program.Click(ToolbarButton(kRecord));
        titles.push_back(Photograph(program, shots, "clip-export"));
        program.Click(ToolbarButton(kAbout));
        titles.push_back(Photograph(program, shots, "about"));
        // A still: the question whether to open its folder (no).
        program.Click(ToolbarButton(kCapture));
        titles.push_back(AnswerBox(program, shots, "still-saved", "Escape"));
        program.Focus();
        RealProgram::Key("ctrl+shift+p");
        titles.push_back(Photograph(program, shots, "report-preview"));
        // Printing without a printer: the note, then the print dialog.
        program.Click(ToolbarButton(kPrint));
        titles.push_back(AnswerBox(program, shots, "no-printer", "Return"));
        titles.push_back(Photograph(program, shots, "print-dialog"));
        Close(program);

        for (const std::string& title : titles) {
            EXPECT_FALSE(title.empty());
            if (!run.korean) {
                EXPECT_FALSE(HasHangul(title)) << title;
            }
        }
        if (run.korean) {
            EXPECT_TRUE(HasHangul(titles[0])) << titles[0];  // the settings
        }
    }
}

}  // namespace
