/*
 * Tests the menu and accelerator tables. LoadMainMenu's tree is flattened by Describe into
 * indented text lines and compared whole, and ForEachEntry walks every entry to check the Korean
 * texts against the English ones. ParseMenu and ParseAcceleratorTable are fed small sources to
 * show what they accept and which malformed lines make them throw std::runtime_error. The helpers
 * only read the entries they are given.
 */
#include "infra/MenuTable.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// One line per entry, two spaces of indentation per level: "popup <text>", "item <id> <text>",
// "separator". The texts are those of the given language.
void Describe(const std::vector<MenuEntry>& entries, Language language, const std::string& indent,
              std::vector<std::string>& lines)
{
    for (const MenuEntry& entry : entries) {
        switch (entry.kind) {
        case MenuEntry::Separator:
            lines.push_back(indent + "separator");
            break;
        case MenuEntry::Item:
            // An item line carries its numeric id as well as its text, so a wrong id shows up as a
            // differing line.
            lines.push_back(indent + "item " + std::to_string(entry.id) + " " + entry.Text(language));
            break;
        case MenuEntry::Popup:
            lines.push_back(indent + "popup " + entry.Text(language));
            // Children get the indent plus two spaces, so each level of nesting adds two to the
            // prefix: the Brightness popup sits at two spaces and its items at four.
            Describe(entry.children, language, indent + "  ", lines);
            break;
        }
    }
}

// Starts with no indent and English texts unless another language is asked for.
std::vector<std::string> Describe(const std::vector<MenuEntry>& entries,
                                  Language language = Language::English)
{
    std::vector<std::string> lines;
    Describe(entries, language, "", lines);
    return lines;
}

// Visits each entry before its children, depth first, separators included, so a check in visit
// reaches every level of the tree.
void ForEachEntry(const std::vector<MenuEntry>& entries, const auto& visit)
{
    for (const MenuEntry& entry : entries) {
        visit(entry);
        ForEachEntry(entry.children, visit);
    }
}

// The "(...)" at the end of a text, the key hint of a menu entry; empty without one.
std::string KeyHint(const std::string& text)
{
    // rfind takes the last " (", so "Play/Pause (space)" gives " (space)" and "Trip Time" gives an
    // empty string. On an empty text rfind returns npos first, so back() is never read.
    const size_t open = text.rfind(" (");
    return open != std::string::npos && text.back() == ')' ? text.substr(open) : std::string();
}

}  // namespace

TEST(MenuTable, MainMenuHoldsBothPopupsWithTheirEntriesInOrder)
{
    const std::vector<std::string> expected = {
        "popup &File",
        "  item 40051 File Open (ctrl+o)",
        "  separator",
        "  item 40038 Play/Pause (space)",
        "  item 40039 Previous (Page Up)",
        "  item 40037 Next (Page Down)",
        "  item 40060 Next Incident (n)",
        "  item 40061 Previous Incident (shift+n)",
        "  item 40062 Trip Time",
        "  separator",
        "  popup Brightness",
        "    item 40057 Not Bright",
        "    item 40056 Bright",
        "    item 40045 Default (b)",
        "  popup Speed",
        "    item 40052 Fast",
        "    item 40053 Slow",
        "    item 40046 Default (s)",
        "  popup Volume",
        "    item 40042 Volume Up (Up Key)",
        "    item 40043 Volume Down (Down Key)",
        "    item 40044 Mute (m)",
        "popup List Panel Menu",
        "  item 40018 All",
        "  item 40019 Always",
        "  item 40020 Event",
        "  item 40021 Parking",
        "  separator",
        "  item 40022 With Incidents Only",
    };
    // Comparing the whole tree at once checks order, nesting, ids and texts together.
    EXPECT_EQ(Describe(LoadMainMenu()), expected);
}

TEST(MenuTable, KoreanMenuHasTheSameEntriesWithKoreanTextsAndTheSameKeyHints)
{
    const std::vector<MenuEntry> menu = LoadMainMenu();
    ASSERT_EQ(menu.size(), 2u);
    // Index 3 is the fourth line: the File popup, File Open, the separator, then Play/Pause.
    EXPECT_EQ(Describe(menu, Language::Korean)[3], "  item 40038 재생/정지 (space)");
    ForEachEntry(menu, [](const MenuEntry& entry) {
        if (entry.kind == MenuEntry::Separator)
            return;
        SCOPED_TRACE(entry.english);
        EXPECT_FALSE(entry.korean.empty());
        EXPECT_NE(entry.korean, entry.english);
        // When neither text has a key hint, both calls return empty strings and the check still
        // passes.
        EXPECT_EQ(KeyHint(entry.korean), KeyHint(entry.english));
    });
}

TEST(MenuTable, AcceleratorTableHoldsItsKeysInOrder)
{
    const std::vector<std::pair<std::string, int>> expected = {
        {"B", 40045},     {"Right", 40040},  {"Alt+Return", 40058}, {"M", 40044},
        {"PgDown", 40037}, {"Ctrl+O", 40051}, {"Space", 40038},      {"Ctrl+M", 40047},
        {"PgUp", 40039},  {"Ctrl+P", 40034}, {"Left", 40041},       {"S", 40046},
        {"Ctrl+S", 40033}, {"Alt+F4", 40032}, {"Down", 40043},       {"Up", 40042},
        {"Esc", 40048},   {"N", 40060},      {"Shift+N", 40061},
    };
    std::vector<std::pair<std::string, int>> actual;
    // Order is kept, so the expected list must follow the table's order.
    for (const Accelerator& accelerator : LoadAcceleratorTable())
        actual.emplace_back(accelerator.keys, accelerator.command);
    EXPECT_EQ(actual, expected);
}

TEST(MenuTable, ParsesCommentsLineEndsAndReturnsFromNestedPopups)
{
    // The fields are tab-separated: the keyword, then the item's id, then the English and Korean
    // texts. Lines may end in CRLF, and comments may be indented. The C popup at no indent must
    // close both open popups.
    const std::vector<MenuEntry> menu = ParseMenu("# menu\r\n"
                                                  "popup\tA\tㄱ\r\n"
                                                  "  popup\tB\tㄴ\r\n"
                                                  "    # an indented comment\r\n"
                                                  "    item\t7\tSeven (7)\t칠 (7)\r\n"
                                                  "\r\n"
                                                  "popup\tC\tㄷ\r\n"
                                                  "  separator\r\n");
    // "popup C" at the top level shows the parser left two nested levels at once.
    EXPECT_EQ(Describe(menu), (std::vector<std::string>{"popup A", "  popup B", "    item 7 Seven (7)",
                                                         "popup C", "  separator"}));
    EXPECT_EQ(Describe(menu, Language::Korean)[2], "    item 7 칠 (7)");
}

TEST(MenuTable, RejectsMalformedMenuLines)
{
    const struct {
        const char* source;
        const char* problem;
    } cases[] = {
        {"popup\tA\tㄱ\n   item\t1\ta\tㄱ\n", "odd indentation"},
        {"popup\tA\tㄱ\n    item\t1\ta\tㄱ\n", "two levels below a popup"},
        {"  item\t1\ta\tㄱ\n", "indented without a popup"},
        {"item\t1\ta\tㄱ\n  item\t2\tb\tㄴ\n", "indented below an item"},
        {"item\ta\tㄱ\n", "item without id"},
        {"item\tx1\ta\tㄱ\n", "item with a non-numeric id"},
        {"item\t0\ta\tㄱ\n", "item with id 0"},
        {"item\t1\ta\n", "item without its Korean text"},
        {"popup\tA\n", "popup without its Korean text"},
        {"separator\tx\n", "separator with a text"},
        {"submenu\tA\tㄱ\n", "unknown keyword"},
        {"item 1 a ㄱ\n", "fields not separated by tabs"},
    };
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad.problem);
        EXPECT_THROW(ParseMenu(bad.source), std::runtime_error);
    }
}

TEST(MenuTable, RejectsMalformedAcceleratorLines)
{
    // The cases are a missing tab, an empty command, a non-numeric command, an extra field, empty
    // keys and a negative command.
    const char* cases[] = {
        "Ctrl+O\n", "Ctrl+O\t\n", "Ctrl+O\tx\n", "Ctrl+O\t40051\textra\n", "\t40051\n", "Ctrl+O\t-1\n",
    };
    for (const char* bad : cases) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ParseAcceleratorTable(bad), std::runtime_error);
    }
    // A comment, a blank line and CRLF endings are accepted. at(0) would throw if the table came
    // back empty.
    EXPECT_EQ(ParseAcceleratorTable("# keys\r\n\r\nCtrl+O\t40051\r\n").at(0).command, 40051);
}
