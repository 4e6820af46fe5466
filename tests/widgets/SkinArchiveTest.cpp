/*
 * Checks that the picture archive the resource manager reads holds every picture the viewer draws,
 * each at its size at scale 1 and 2, and nothing more. The Skin table of groups (kind, ids,
 * logical size) drives every check: Folder turns a kind into its archive subfolder, and Load picks
 * the manager's loader for that kind. The fixture runs each test in a fresh temporary working
 * folder with the log captured there, so a load that logs anything fails the first test. That test
 * also writes a contact sheet of every picture and of composites drawn the way the panes draw
 * them, to be judged by eye. Two more tests check where the key colours sit and that the speed
 * panel's digit area is plain glass.
 */
#include "widgets/ResourceManager.h"

#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QBitmap>
#include <QDirIterator>
#include <QPainter>
#include <QSet>

#include <vector>

namespace {

// A kind decides both the archive subfolder (Folder) and which manager loader Load calls.
enum class Kind { Bitmap, Icon, Png };

// Pictures that share a kind and a logical size; role serves only as the SCOPED_TRACE text that
// names a failing group.
struct Group {
    Kind kind;
    std::vector<int> ids;
    QSize size;
    const char* role;
};

// Inclusive at both ends: Range(297, 302) gives the six ids 297 to 302, and first > last gives an
// empty list.
std::vector<int> Range(int first, int last)
{
    std::vector<int> ids;
    for (int id = first; id <= last; ++id)
        ids.push_back(id);
    return ids;
}

// Every picture the viewer asks for, by kind, with the size its control gives it.
const std::vector<Group>& Skin()
{
    // A function-local static, built once on first use, so the reference handed out stays valid
    // for the whole test run.
    static const std::vector<Group> groups = {
        {Kind::Icon, {245}, {64, 64}, "main window icon"},
        {Kind::Icon, Range(188, 211), {32, 32}, "toolbar buttons"},
        {Kind::Icon, Range(212, 235), {32, 32}, "transport buttons"},
        {Kind::Icon, {102, 236, 237}, {32, 32}, "map pop-out button"},
        {Kind::Bitmap, {101}, {291, 28}, "About band"},
        {Kind::Bitmap, {104, 105}, {60, 25}, "About OK button"},
        {Kind::Bitmap, {107}, {128, 64}, "player pane background (backdrops from (3, 8) and (50, 13))"},
        {Kind::Bitmap, {108}, {400, 46}, "title band, 46 high"},
        {Kind::Bitmap, {152}, {400, 33}, "pane top band, 33 high"},
        {Kind::Bitmap, {153}, {132, 32}, "logo"},
        {Kind::Bitmap, {331, 332, 334, 335, 337, 338}, {22, 22}, "window buttons"},
        {Kind::Bitmap, {109, 110, 155, 156, 181, 182, 183, 184}, {24, 24}, "small player buttons"},
        {Kind::Bitmap, Range(297, 302), {43, 19}, "channel view buttons"},
        {Kind::Bitmap, {128, 130, 134, 136, 138, 139, 140, 142, 145, 146, 147, 149}, {43, 23}, "filter buttons"},
        {Kind::Bitmap, {174}, {124, 38}, "speed panel"},
        {Kind::Bitmap, Range(157, 166), {10, 16}, "speed digits"},
        {Kind::Bitmap, {126}, {10, 16}, "unlit speed digit"},
        {Kind::Bitmap, {127}, {6, 16}, "speed decimal point"},
        {Kind::Bitmap, {167}, {3, 6}, "position slider fill"},
        {Kind::Bitmap, {170}, {16, 8}, "position slider channel"},
        {Kind::Bitmap, {171, 172}, {12, 20}, "position slider thumbs"},
        {Kind::Bitmap, {185, 186}, {70, 21}, "volume slider channels"},
        {Kind::Bitmap, {123, 125}, {2, 18}, "header end and start pieces"},
        {Kind::Bitmap, {124}, {4, 18}, "header band and span piece"},
        {Kind::Bitmap, {180}, {18, 17}, "scroll bar top end"},
        {Kind::Bitmap, {177}, {18, 20}, "scroll bar up arrow"},
        {Kind::Bitmap, {179}, {18, 4}, "scroll bar track"},
        {Kind::Bitmap, {175}, {18, 18}, "scroll bar down arrow"},
        {Kind::Bitmap, {178}, {17, 19}, "scroll bar bottom end"},
        {Kind::Bitmap, {176}, {18, 18}, "scroll bar thumb"},
        {Kind::Bitmap, {310}, {640, 360}, "channel pane idle picture"},
        {Kind::Png, {103, 268, 269, 270}, {128, 158}, "map status pictures (English, Korean)"},
        {Kind::Bitmap, {1128, 1130, 1145, 1140, 1142, 1139, 1134, 1136, 1138, 1147, 1149, 1146}, {43, 23},
         "the list's filter buttons in Korean"},
    };
    return groups;
}

const char* Folder(Kind kind)
{
    return kind == Kind::Bitmap ? "bitmap" : kind == Kind::Icon ? "icon" : "png";
}

// Bitmaps and PNGs load straight at the asked ratio. An icon comes back as a QIcon and is rendered
// at the group's size and ratio, so size matters only for icons. The final empty return yields a
// null pixmap, which the first test's isNull check catches.
QPixmap Load(const ResourceManager& manager, Kind kind, int id, qreal ratio, QSize size)
{
    switch (kind) {
    case Kind::Bitmap: return manager.LoadBitmap(id, ratio);
    case Kind::Png: return manager.LoadPng(id, ratio);
    case Kind::Icon: return manager.LoadIcon(id).pixmap(size, ratio);
    }
    return {};
}

class SkinArchive : public ::testing::Test {
protected:
    // Members are built in declaration order: the temporary folder first, then the working folder
    // switch and the log capture inside it, and the manager last, so anything it logs while being
    // built is captured. section('/', 0, -2) drops the last path part, e.g. "a/b/skin.rcc" gives
    // "a/b".
    SkinArchive() : m_cwd(m_dir.path()), m_log(m_dir.path()), manager({QString(TESSARO_SKIN_ARCHIVE).section('/', 0, -2)}) {}

    TempDir m_dir;
    ScopedCurrentPath m_cwd;
    LogCapture m_log;
    ResourceManager manager;
};

// A picture with one colour left out, as the controls draw digits and slider channels.
QPixmap Keyed(QPixmap picture, const QColor& key)
{
    // createMaskFromColor makes the pixels matching key transparent by default. The picture is
    // taken by value, so the caller's pixmap keeps no mask.
    picture.setMask(picture.createMaskFromColor(key));
    return picture;
}

// Pictures put together the way the panes will draw them, at double resolution, to judge the whole.
std::vector<std::pair<QString, QPixmap>> Composites(const ResourceManager& m)
{
    // Each canvas is w by h logical pixels at ratio 2, so the drawing coordinates below are
    // logical while the pixmap holds twice as many pixels each way. The black fill stands in for
    // whatever lies under it.
    const auto canvas = [](int w, int h) {
        QPixmap pixmap(w * 2, h * 2);
        pixmap.setDevicePixelRatio(2.0);
        pixmap.fill(Qt::black);
        return pixmap;
    };
    std::vector<std::pair<QString, QPixmap>> composites;
    for (const QString speed : {"123.4", "7.5", ""}) {
        QPixmap panel = m.LoadBitmap(174, 2.0);
        QPainter p(&panel);
        const QPixmap unlit = Keyed(m.LoadBitmap(126, 2.0), Qt::white);
        const int xs[] = {21, 32, 43};
        // The last two characters are the point and the tenths, so "123.4" has 3 integer digits,
        // "7.5" has 1 and the empty reading 0.
        const int integerDigits = speed.isEmpty() ? 0 : int(speed.size()) - 2;
        // Integer digits are aligned right in the three slots: for "7.5" the 7 goes to xs[3 - 1 +
        // 0] = 43, and "123.4" fills 21, 32 and 43. Digit bitmaps 157 to 166 are picked by each
        // digit's value.
        for (int i = 0; i < integerDigits; ++i)
            p.drawPixmap(xs[3 - integerDigits + i], 11, Keyed(m.LoadBitmap(157 + speed[i].digitValue(), 2.0), Qt::white));
        // With no reading, only the last integer slot (43) and the tenths slot (60) show the unlit
        // digit.
        if (speed.isEmpty())
            p.drawPixmap(43, 11, unlit);
        p.drawPixmap(60, 11, speed.isEmpty() ? unlit : Keyed(m.LoadBitmap(157 + speed.back().digitValue(), 2.0), Qt::white));
        // The point at 54 is drawn for every reading, the empty one included.
        p.drawPixmap(54, 11, Keyed(m.LoadBitmap(127, 2.0), Qt::white));
        // The painter must end before the panel is copied into the list, so the copy holds the
        // finished drawing.
        p.end();
        composites.emplace_back("speed " + (speed.isEmpty() ? QStringLiteral("empty") : speed), panel);
    }
    {
        QPixmap band = canvas(520, 46);
        QPainter p(&band);
        p.drawPixmap(QRect(0, 0, 520, 46), m.LoadBitmap(108, 2.0));
        for (int i = 0; i < 4; ++i)
            m.LoadIcon(std::vector<int>{194, 208, 204, 200}[i]).paint(&p, QRect(15 + 42 * i, 9, 32, 32));
        m.LoadIcon(202).paint(&p, QRect(15 + 42 * 4, 9, 32, 32));
        // The 132-wide logo sits just left of the three 25-wide window buttons that take the last
        // 75 pixels: x = 520 - 132 - 75 = 313.
        p.drawPixmap(520 - 132 - 75, 7, m.LoadBitmap(153, 2.0));
        for (int i = 0; i < 3; ++i)
            p.drawPixmap(520 - 75 + 25 * i, 12, m.LoadBitmap(std::vector<int>{337, 334, 331}[i], 2.0));
        p.end();
        composites.emplace_back("title band", band);
    }
    {
        QPixmap bar = canvas(330, 64);
        QPainter p(&bar);
        p.drawPixmap(QRect(0, 0, 330, 64), m.LoadBitmap(107, 2.0));
        for (int i = 0; i < 5; ++i)
            m.LoadIcon(std::vector<int>{228, 232, 220, 212, 216}[i]).paint(&p, QRect(4 + 40 * i, 4, 32, 32));
        p.drawPixmap(210, 8, m.LoadBitmap(183, 2.0));
        // Volume at 60 %: the active channel before the position, the normal one after it.
        const int at = 42;
        // The source rectangle is in the bitmap's own pixels, which are doubled at ratio 2, hence
        // at * 2 and 42 = 21 * 2. The active channel covers logical 0 to 41, and the normal one
        // covers 42 to 69 from the same offset in its picture.
        p.drawPixmap(240, 10, Keyed(m.LoadBitmap(185, 2.0), QColor(255, 0, 255)), 0, 0, at * 2, 42);
        p.drawPixmap(240 + at, 10, Keyed(m.LoadBitmap(186, 2.0), QColor(255, 0, 255)), at * 2, 0, (70 - at) * 2, 42);
        // Position slider at 40 %.
        p.fillRect(QRect(4, 40, 320, 20), Qt::black);
        // The channel is stretched over 308 pixels and the fill over 124 of them, about 40 %, with
        // the 12-wide thumb placed near the fill's end.
        p.drawPixmap(QRect(10, 44, 308, 12), m.LoadBitmap(170, 2.0));
        p.drawPixmap(QRect(12, 47, 124, 6), m.LoadBitmap(167, 2.0));
        p.drawPixmap(QRect(130, 40, 12, 20), m.LoadBitmap(171, 2.0));
        p.end();
        composites.emplace_back("player controls", bar);
    }
    {
        QPixmap table = canvas(220, 140);
        QPainter p(&table);
        p.fillRect(QRect(0, 0, 220, 140), QColor(51, 51, 51));
        // Source (0, 0, 2, 36) is a single logical column of piece 124, stretched to 200 by 18 as
        // the header's background.
        p.drawPixmap(QRect(2, 0, 200, 18), m.LoadBitmap(124, 2.0), QRect(0, 0, 2, 36));
        // Three 70-wide columns: the first opens with the start piece 125, the others with a
        // 2-pixel black divider and piece 124, and each closes with the end piece 123 at left +
        // 68.
        for (int left : {0, 70, 140}) {
            if (left == 0) {
                p.drawPixmap(left, 0, m.LoadBitmap(125, 2.0));
            } else {
                p.fillRect(QRect(left - 1, 0, 2, 18), Qt::black);
                p.drawPixmap(left + 2, 0, m.LoadBitmap(124, 2.0));
            }
            p.drawPixmap(left + 68, 0, m.LoadBitmap(123, 2.0));
        }
        // Rows alternate two greys; rows 1 and 3 get their own colours so that every kind of row
        // shows under the header.
        for (int row = 0; row < 6; ++row)
            p.fillRect(QRect(0, 18 + row * 20, 200, 20),
                       row == 1 ? QColor(49, 106, 197) : row == 3 ? QColor(255, 165, 0) : row % 2 ? QColor(60, 60, 60) : QColor(80, 80, 80));
        // The scroll bar is stacked downward: top end at 0 (17 high), up arrow at 17 (20 high),
        // track stretched from 37 to the bottom, down arrow at h - 37, bottom end at h - 19
        // shifted one pixel right, and the thumb at 60 over the track.
        const int h = 140, x = 202;
        p.fillRect(QRect(x, 0, 18, h), QColor(80, 80, 80));
        p.drawPixmap(x, 0, m.LoadBitmap(180, 2.0));
        p.drawPixmap(x, 17, m.LoadBitmap(177, 2.0));
        p.drawPixmap(QRect(x, 37, 18, h - 37), m.LoadBitmap(179, 2.0), QRect(0, 0, 36, 2));
        p.drawPixmap(x, h - 37, m.LoadBitmap(175, 2.0));
        p.drawPixmap(x + 1, h - 19, m.LoadBitmap(178, 2.0));
        p.drawPixmap(x, 60, m.LoadBitmap(176, 2.0));
        p.end();
        composites.emplace_back("table", table);
    }
    return composites;
}

// Lays the pictures out in rows, each at double resolution (large ones at their own), labelled by id,
// then the composites.
void WriteContactSheet(const ResourceManager& manager, const QString& path)
{
    const int width = 1800, gap = 14, label = 14;
    std::vector<std::pair<QString, QPixmap>> cells;
    for (const Group& group : Skin())
        for (int id : group.ids) {
            // Pictures wider than 300 logical pixels (the 400-wide bands and the 640-wide idle
            // picture) load at scale 1 so that they fit the 1800-pixel sheet.
            const qreal ratio = group.size.width() > 300 ? 1.0 : 2.0;
            cells.emplace_back(QStringLiteral("%1 %2").arg(Folder(group.kind)).arg(id),
                               Load(manager, group.kind, id, ratio, group.size));
        }
    for (auto& composite : Composites(manager))
        cells.push_back(composite);
    QList<QPoint> places;
    int x = gap, y = gap, rowHeight = 0;
    for (auto& [name, picture] : cells) {
        // At ratio 1, drawPixmap puts one sheet pixel for each picture pixel, so a 2x picture
        // shows twice its logical size, and width() and height() below are its real pixel counts.
        picture.setDevicePixelRatio(1.0);  // show the pixels as they are
        const int cellWidth = qMax(picture.width(), 70);
        // The next cell wraps to a new row when it would cross the right margin. A row's height is
        // its tallest picture plus room for the label and the gap.
        if (x + cellWidth > width - gap) {
            x = gap;
            y += rowHeight + label + gap;
            rowHeight = 0;
        }
        places.append(QPoint(x, y));
        x += cellWidth + gap;
        rowHeight = qMax(rowHeight, picture.height());
    }
    // The height comes from the place and the height of the last row, found in the layout pass
    // above, so the painting pass below only replays the places.
    QImage sheet(width, y + rowHeight + label + gap, QImage::Format_RGB32);
    sheet.fill(QColor(120, 120, 120));
    QPainter painter(&sheet);
    painter.setPen(Qt::white);
    QFont font("DejaVu Sans");
    font.setPixelSize(11);
    painter.setFont(font);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        painter.drawPixmap(places[int(i)], cells[i].second);
        // The label's baseline lies label - 2 pixels below the picture's bottom, inside the room
        // the layout kept for it.
        painter.drawText(places[int(i)] + QPoint(0, cells[i].second.height() + label - 2), cells[i].first);
    }
    painter.end();
    sheet.save(path);
}

}  // namespace

TEST_F(SkinArchive, HoldsEveryPictureOfTheViewerAtItsSizeAtOneAndTwoTimes)
{
    ASSERT_TRUE(manager.GetModule());
    QSet<QString> expected;
    for (const Group& group : Skin()) {
        SCOPED_TRACE(group.role);
        for (int id : group.ids) {
            SCOPED_TRACE(id);
            // Each id expects two archive paths, plain and @2x; the comparison further down then
            // fails on any file the table does not name.
            expected << QStringLiteral("%1/%2.png").arg(Folder(group.kind)).arg(id)
                     << QStringLiteral("%1/%2@2x.png").arg(Folder(group.kind)).arg(id);
            const QPixmap single = Load(manager, group.kind, id, 1.0, group.size);
            ASSERT_FALSE(single.isNull());
            EXPECT_EQ(single.size(), group.size);
            // At ratio 2 the pixmap must hold twice the pixels yet report the group's size as its
            // device-independent size.
            const QPixmap doubled = Load(manager, group.kind, id, 2.0, group.size);
            EXPECT_EQ(doubled.size(), group.size * 2);
            EXPECT_EQ(doubled.deviceIndependentSize(), QSizeF(group.size));
            // Bitmaps are drawn as they are, over whatever lies beneath: they carry no transparency.
            if (group.kind == Kind::Bitmap) {
                EXPECT_FALSE(single.hasAlphaChannel());
            }
        }
    }
    // Any log line, from any load above, fails the test, since the capture covers only this
    // fixture's folder.
    EXPECT_TRUE(m_log.Lines().empty());

    // Nothing else is in the archive: a picture under a wrong id would go unnoticed otherwise.
    QSet<QString> present;
    for (QDirIterator it(":/corvell", QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        present << it.next().mid(QStringLiteral(":/corvell/").size());
    EXPECT_EQ(present, expected);

    // A failed ASSERT above returns before this line, so a sheet is only written when every
    // picture loaded.
    WriteContactSheet(manager, TESSARO_CONTACT_SHEET);
}

TEST_F(SkinArchive, TransparentColoursSitWhereTheControlsLookForThem)
{
    struct Case {
        std::vector<int> ids;
        QColor key;
        const char* why;
    };
    // Each case lists ids that share one key colour, checked at both scales.
    const Case cases[] = {
        {{126, 127, 157, 158, 159, 160, 161, 162, 163, 164, 165, 166}, Qt::white, "speed panel draws white as clear"},
        {{185, 186}, QColor(255, 0, 255), "the bitmap slider clears the colour of the top-left pixel"},
    };
    for (const Case& c : cases)
        for (int id : c.ids)
            for (qreal ratio : {1.0, 2.0}) {
                SCOPED_TRACE(testing::Message() << c.why << ", id " << id << " at " << ratio);
                const QImage image = manager.LoadBitmap(id, ratio).toImage();
                // Both top corners must hold the key, so a picture that is shifted or scaled
                // wrongly fails.
                EXPECT_EQ(image.pixelColor(0, 0), c.key);
                EXPECT_EQ(image.pixelColor(image.width() - 1, 0), c.key);
                int drawn = 0;
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x)
                        drawn += image.pixelColor(x, y) != c.key;
                // More than one row's worth of pixels must differ from the key, so a picture that
                // is nearly all key fails.
                EXPECT_GT(drawn, image.width());
            }
}

TEST_F(SkinArchive, SpeedDigitsLandOnThePanelsGlass)
{
    // Where the pane puts the digits of "123.4", the point and the tenths.
    const QRect places[] = {{21, 11, 10, 16}, {32, 11, 10, 16}, {43, 11, 10, 16}, {54, 11, 6, 16}, {60, 11, 10, 16}};
    // Every pixel of each place, in the panel's own pixels, must be exactly this colour: at ratio
    // 2, place (21, 11, 10, 16) covers x 42 to 61 and y 22 to 53.
    const QColor glass(20, 20, 20);  // the digits' edges are smoothed against this colour
    for (qreal ratio : {1.0, 2.0}) {
        const QImage panel = manager.LoadBitmap(174, ratio).toImage();
        for (const QRect& place : places)
            for (int y = place.top() * ratio; y < (place.bottom() + 1) * ratio; ++y)
                for (int x = place.left() * ratio; x < (place.right() + 1) * ratio; ++x)
                    ASSERT_EQ(panel.pixelColor(x, y), glass) << "at " << x << "," << y << " scale " << ratio;
    }
}
