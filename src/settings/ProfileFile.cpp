/*
 * Edits and reads INI-style text one line at a time. SplitLines breaks the text into lines without
 * their line ends. Apply sets one entry by finding its section header and then its key, matching
 * names without regard to case or surrounding blanks. ApplyProfileEntries joins the lines back
 * with CR LF. WriteProfileEntries reads the file, applies the entries and passes the whole new
 * text to ReplaceFileContents, and ReadProfileValue scans the lines the same way to find one
 * value.
 */
#include "settings/ProfileFile.h"

#include "infra/FileIo.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {

// Only spaces and tabs count as blanks. The result is a view into the caller's text, so it must
// not outlive that text.
std::string_view Trim(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool SameName(std::string_view a, std::string_view b)
{
    // Both names are trimmed first, so " Display" matches "DISPLAY". Each char is taken as
    // unsigned char so that std::tolower never gets a negative value.
    return std::ranges::equal(Trim(a), Trim(b), [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

// Any trimmed line that starts with '[' and has a ']' somewhere is a header, so "[A] ; note" is
// header A and text after the ']' is ignored.
bool IsSectionHeader(std::string_view line)
{
    line = Trim(line);
    return !line.empty() && line.front() == '[' && line.find(']') != std::string_view::npos;
}

bool IsSection(std::string_view line, std::string_view section)
{
    if (!IsSectionHeader(line))
        return false;
    line = Trim(line);
    // The name is the text between '[' and the first ']', compared trimmed: "[ display ]" matches
    // "DISPLAY".
    return SameName(line.substr(1, line.find(']') - 1), section);
}

// A line starting with ';' is a comment and a line without '=' is never a key. The name is
// everything before the first '=', so "Play_Value = 5" matches key "PLAY_VALUE".
bool IsKey(std::string_view line, std::string_view key)
{
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == ';')
        return false;
    const size_t equals = line.find('=');
    return equals != std::string_view::npos && SameName(line.substr(0, equals), key);
}

// A final line break adds no empty line: "a\r\nb\r\n" gives ["a", "b"] and "" gives no lines at
// all. Only one trailing CR is removed from each line.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// A value is one line of the file: a line break in it would start a line of its own.
std::string OneLine(std::string value)
{
    std::erase_if(value, [](char c) { return c == '\r' || c == '\n'; });
    return value;
}

void Apply(std::vector<std::string>& lines, const ProfileEntry& entry)
{
    // The whole line is rebuilt from the entry, so a key found in place loses its old spacing and
    // any text after its value.
    const std::string line = entry.key + "=" + OneLine(entry.value);
    const auto header = std::find_if(lines.begin(), lines.end(),
                                     [&](const std::string& l) { return IsSection(l, entry.section); });
    // With no section of that name, the header and the key are appended after the last line.
    if (header == lines.end()) {
        lines.push_back("[" + entry.section + "]");
        lines.push_back(line);
        return;
    }
    auto lastFilled = header;  // blank lines before the next section stay between the sections
    for (auto it = header + 1; it != lines.end() && !IsSectionHeader(*it); ++it) {
        if (IsKey(*it, entry.key)) {
            *it = line;
            return;
        }
        if (!Trim(*it).empty())
            lastFilled = it;
    }
    // Example: in "[A]", "x=1", "", "[B]", setting A/y inserts "y=2" after "x=1", so the blank
    // line still separates the sections.
    lines.insert(lastFilled + 1, line);
}

}  // namespace

// Entries are applied in order, so a later entry for the same section and key overwrites an
// earlier one. Every line, the last included, ends with CR LF.
std::string ApplyProfileEntries(const std::string& existing, const std::vector<ProfileEntry>& entries)
{
    std::vector<std::string> lines = SplitLines(existing);
    for (const ProfileEntry& entry : entries)
        Apply(lines, entry);
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

Result WriteProfileEntries(const std::string& path, const std::vector<ProfileEntry>& entries)
{
    std::string existing;
    int error = 0;
    // Only ReadStatus::Failed stops the write. With any other status, the entries are applied to
    // whatever `existing` holds, which starts empty.
    if (ReadWholeFile(path, existing, error) == ReadStatus::Failed)
        return Result::Failure("cannot read " + path, error);
    return ReplaceFileContents(path, ApplyProfileEntries(existing, entries));
}

// inSection follows the latest header, so the first matching key is taken from any section of that
// name in file order. The value is everything after the first '=', trimmed: "K = a=b" gives "a=b".
std::optional<std::string> ReadProfileValue(const std::string& text, const std::string& section, const std::string& key)
{
    bool inSection = false;
    for (const std::string& line : SplitLines(text)) {
        if (IsSectionHeader(line)) {
            inSection = IsSection(line, section);
        } else if (inSection && IsKey(line, key)) {
            return std::string(Trim(std::string_view(line).substr(line.find('=') + 1)));
        }
    }
    return std::nullopt;
}
