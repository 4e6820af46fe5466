// Journey 8, one look: the windows a driver meets besides the main one are drawn dark like the skin (the
// menu, the open dialog, the no-printer box and the print dialog, the settings and their folder chooser),
// in English and in Korean; the list sorted by date and reversed with a second click; the map in a window of
// its own, beside the main window, and its place saying where it went; the window maximized, the right
// column grown with it. Then a rear camera that films in 4:3, shown in its own shape.
#include "journeys/Journey.h"

#include <QTest>

#include <algorithm>
#include <set>

namespace fs = std::filesystem;
using namespace journey;

namespace {

// The share of a picture's pixels that are dark (grey below 100).
double DarkShare(const QImage& picture)
{
    if (picture.isNull())
        return 0;
    int dark = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            dark += qGray(picture.pixel(x, y)) < 100;
    return double(dark) / (picture.width() * picture.height());
}

// The window of the program that came after the ones in `before`; empty when none came.
std::string NewWindow(RealProgram& program, const std::vector<std::string>& before)
{
    std::string found;
    (void)QTest::qWaitFor(
        [&] {
            for (const std::string& window : program.OtherWindows())
                if (std::find(before.begin(), before.end(), window) == before.end())
                    found = window;
            return !found.empty();
        },
        kProgramWaitMs);
    if (!found.empty())
        QTest::qWait(800);  // mapped is not yet drawn
    return found;
}

// Photographs a window of Qt's own over the main window and checks that it is drawn dark.
void TakeDark(JourneyShots& shots, const std::string& window, const std::string& step)
{
    shots.Take(step, WithMainWindow(window));
    EXPECT_GT(DarkShare(ScreenArea(RealProgram::Geometry(window))), 0.6) << step << " should be drawn dark";
}

// Closes a window with Escape and waits until it is gone.
void Dismiss(RealProgram& program, const std::string& window, const std::string& step)
{
    RealProgram::FocusWindow(window);
    RealProgram::Key("Escape");
    EXPECT_TRUE(program.WaitForWindowGone(window)) << step;
    program.ParkMouse();
}

// The list's header, in the main window's coordinates: the Time column's title (the demo card's recordings
// share one date).
constexpr QPoint kTimeHeader{kList.left() + 150, kList.top() + 44};

void OneLook(const char* journeyName, const QStringList& language, const std::string& mapTitle)
{
    TempDir dir;
    const fs::path card = dir.path() / "card";
    ASSERT_EQ(RunSampleCard({"card", card.string()}).exitCode, 0);

    JourneyShots shots(journeyName);
    RealProgram program(dir.path(), {QString::fromStdString(card.string())}, language);
    ASSERT_FALSE(program.MainWindow().empty()) << program.ErrorOutput();
    ASSERT_TRUE(WaitUntilDrawn(program));
    ASSERT_NE(program.WaitForLog("Load metadata: "), std::string::npos) << program.Log();
    program.ParkMouse();
    ASSERT_TRUE(QTest::qWaitFor([&] { return LooksLikeAPicture(ScreenArea(kFrontVideo)); }, kProgramWaitMs));
    QTest::qWait(2000);
    shots.Take("playing");

    // The list by time, then the other way round (the arrow turns, the played row goes to the end).
    program.Click(kTimeHeader);
    program.ParkMouse();
    QTest::qWait(500);
    const QImage byTime = shots.Take("list-by-time");
    program.Click(kTimeHeader);
    program.ParkMouse();
    QTest::qWait(500);
    const QImage reversed = shots.Take("list-by-time-reversed");
    EXPECT_GT(ChangedShare(Part(byTime, kList), Part(reversed, kList)), 0.01) << "the second click reverses";

    // The menu, the open dialog.
    program.Click({500, 25}, 3);
    std::string window = NewWindow(program, {});
    ASSERT_FALSE(window.empty()) << "no menu";
    TakeDark(shots, window, "menu");
    Dismiss(program, window, "menu");
    program.Click(ToolbarButton(kOpen));
    window = NewWindow(program, {});
    ASSERT_FALSE(window.empty()) << "no open dialog";
    TakeDark(shots, window, "open-dialog");
    Dismiss(program, window, "open-dialog");

    // Print without a printer: the box says so, then the print dialog offers a PDF.
    program.Click(ToolbarButton(kPrint));
    window = NewWindow(program, {});
    ASSERT_FALSE(window.empty()) << "no box";
    TakeDark(shots, window, "no-printer-box");
    RealProgram::FocusWindow(window);
    RealProgram::Key("Return");
    EXPECT_TRUE(program.WaitForWindowGone(window));
    window = NewWindow(program, {});
    ASSERT_FALSE(window.empty()) << "no print dialog";
    TakeDark(shots, window, "print-dialog");
    Dismiss(program, window, "print-dialog");

    // The settings, and the folder chooser of their "Other Folder..." button (the next stop from the drive
    // list, where the dialog starts).
    program.Click(ToolbarButton(kSettings));
    const std::string settings = NewWindow(program, {});
    ASSERT_FALSE(settings.empty()) << "no settings";
    TakeDark(shots, settings, "settings");
    RealProgram::FocusWindow(settings);
    RealProgram::Key("Tab");
    RealProgram::Key("space");
    window = NewWindow(program, {settings});
    ASSERT_FALSE(window.empty()) << "no folder chooser";
    TakeDark(shots, window, "folder-chooser");
    Dismiss(program, window, "folder-chooser");
    Dismiss(program, settings, "settings");

    // The map in its own window: beside the main window, on the screen, named; its place says where it went.
    program.Focus();
    RealProgram::Key("ctrl+m");
    const std::string map = NewWindow(program, {});
    ASSERT_FALSE(map.empty()) << "no map window";
    QTest::qWait(1500);
    const QRect mapPlace = RealProgram::Geometry(map);
    shots.Take("map-window", mapPlace.united(QRect(0, 0, 1065, 758)));
    EXPECT_EQ(RealProgram::Title(map), mapTitle);
    EXPECT_GE(mapPlace.left(), 1065) << "beside the main window, not over it";
    EXPECT_TRUE(QRect(0, 0, 1920, 1080).contains(mapPlace)) << "on the screen";
    EXPECT_TRUE(LooksLikeAPicture(ScreenArea(kMap), 3)) << "the map's place is not an empty box";
    program.Focus();
    RealProgram::Key("ctrl+m");
    EXPECT_TRUE(program.WaitForWindowGone(map));

    // Maximized (a double-click on the title band): the video area and the right column share the room.
    const QImage before = ScreenArea(QRect(0, 0, 1920, 1080));
    program.DoubleClick({600, 20});
    program.ParkMouse();
    ASSERT_TRUE(QTest::qWaitFor([&] { return RealProgram::Geometry(program.MainWindow()).width() >= 1900; },
                                kProgramWaitMs));
    QTest::qWait(2500);
    shots.Take("maximized", QRect(0, 0, 1920, 1080));
    // The right column reaches well left of where it stood beside a 1065-pixel-wide window's video area.
    EXPECT_GT(ChangedShare(Part(before, QRect(1065, 100, 300, 600)), ScreenArea(QRect(1065, 100, 300, 600))), 0.1);
    program.DoubleClick({600, 20});
    program.ParkMouse();
    ASSERT_TRUE(QTest::qWaitFor([&] { return RealProgram::Geometry(program.MainWindow()).width() < 1100; },
                                kProgramWaitMs));

    program.Focus();
    RealProgram::Key("alt+F4");
    EXPECT_TRUE(program.WaitForEnd());
}

TEST(OneLook, TheWindowsBesideTheMainOneInEnglish)
{
    OneLook("8-one-look", {"--lang", "en"}, "Map - TessaroViewer");
}

TEST(OneLook, TheWindowsBesideTheMainOneInKorean)
{
    OneLook("8-one-look-ko", {"--lang", "ko"}, "지도 - TessaroViewer");
}

// A rear camera filming 4:3 is shown 4:3 in the video area (770 x 463), with bars at its sides, not
// stretched to the area or to 16:9; beside the front camera too.
TEST(OneLook, AFourByThreeRearCameraKeepsItsShape)
{
    TempDir dir;
    const std::string recording = MakeRecording(
        dir.path(), {"--seconds", "20", "--channels", "2", "--rear-size", "640x480"}, "REC_20120820_153012_F.avi");
    JourneyShots shots("8-one-look-4-3");
    RealProgram program(dir.path(), {QString::fromStdString(recording)});
    ASSERT_TRUE(WaitUntilDrawn(program));
    ASSERT_NE(program.WaitForLog("Load metadata: "), std::string::npos) << program.Log();
    program.ParkMouse();
    ASSERT_TRUE(QTest::qWaitFor([&] { return LooksLikeAPicture(ScreenArea(kFrontVideo)); }, kProgramWaitMs));
    program.Click(kViewBoth);
    program.ParkMouse();
    QTest::qWait(2500);
    shots.Take("both-cameras");
    program.Click(kViewRear);
    program.ParkMouse();
    QTest::qWait(2500);
    const QImage window = shots.Take("rear-camera");
    const QImage rear = Part(window, kFrontVideo.united(kRearVideo));
    QRect shown;
    for (int y = 0; y < rear.height(); ++y)
        for (int x = 0; x < rear.width(); ++x) {
            const QRgb pixel = rear.pixel(x, y);
            if (std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}) > 48)
                shown |= QRect(x, y, 1, 1);
        }
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_NEAR(double(shown.width()) / shown.height(), 4.0 / 3.0, 0.06) << shown.width() << "x" << shown.height();
    EXPECT_GE(shown.height(), rear.height() - 2) << "it fills the height";
    program.Focus();
    RealProgram::Key("alt+F4");
    EXPECT_TRUE(program.WaitForEnd());
}

}  // namespace
