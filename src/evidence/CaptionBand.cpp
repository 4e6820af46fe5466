/*
 * Draws caption lines with FreeType into an 8-bit luma band and copies that band into the planes
 * of a YUV 4:2:0 picture. Open picks the pixel size and baseline. GlyphOf caches each codepoint's
 * rendered coverage. Render blends the glyphs of a line onto the dark band. Paint renders again
 * only when the line changes, then copies the luma and fills neutral chroma. Open must succeed
 * before Paint, because rendering uses the font it loads.
 */
#include "evidence/CaptionBand.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

// The luma levels are the limited video range's black (16) and white (235); chroma 128 carries no
// color.
constexpr uint8_t kBandLuma = 16;   // black in the video range
constexpr uint8_t kTextLuma = 235;  // white in the video range
constexpr uint8_t kNeutralChroma = 128;

// Decodes UTF-8 by the lead byte's top bits; an invalid lead byte or a sequence cut off by the end
// becomes '?' and advances one byte. For "é" (0xC3 0xA9): 0xC3 gives length 2, the lead keeps
// 0x03, and (0x03 << 6) | 0x29 is 0xE9.
std::u32string DecodeUtf8(const std::string& text)
{
    std::u32string out;
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const int length = byte < 0x80 ? 1 : (byte >> 5) == 6 ? 2 : (byte >> 4) == 14 ? 3 : (byte >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > text.size()) {
            out += U'?';
            ++i;
            continue;
        }
        // 0x7f >> length keeps the lead byte's payload bits: 0x1f for two bytes, 0x0f for three,
        // 0x07 for four.
        char32_t codepoint = length == 1 ? byte : byte & (0x7f >> length);
        for (int k = 1; k < length; ++k)
            codepoint = (codepoint << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3f);
        out += codepoint;
        i += length;
    }
    return out;
}

}  // namespace

struct CaptionBand::Glyph {
    int left = 0, top = 0, advance = 0;
    int width = 0, rows = 0;
    std::vector<uint8_t> coverage;
};

// Frees the face before the library, since the face was created from that library.
struct CaptionBand::Font {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    int ascender = 0;
    ~Font()
    {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

std::string CaptionFontPath()
{
    if (const char* chosen = std::getenv("TESSARO_CAPTION_FONT"); chosen && *chosen)
        return chosen;
    // The first candidate that exists as a regular file wins; the error_code overload makes a
    // failed check count as absent instead of throwing.
    for (const char* path : {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
                             "/usr/share/fonts/opentype/noto/NotoSansCJK-Medium.ttc",
                             "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}) {
        std::error_code error;
        if (std::filesystem::is_regular_file(path, error))
            return path;
    }
    return {};
}

CaptionBand::CaptionBand() = default;
CaptionBand::~CaptionBand() = default;

Result CaptionBand::Open(int width, int height, const std::vector<std::string>& lines)
{
    m_width = width;
    m_height = height;
    // The band is sized and darkened before the font checks, so it has its size even if Open
    // fails.
    m_luma.assign(static_cast<size_t>(width) * height, kBandLuma);
    const std::string path = CaptionFontPath();
    if (path.empty())
        return Result::Failure("no font for the caption (install fonts-noto-cjk)");
    m_font = std::make_unique<Font>();
    if (FT_Init_FreeType(&m_font->library) != 0 || FT_New_Face(m_font->library, path.c_str(), 0, &m_font->face) != 0)
        return Result::Failure("cannot load the caption's font " + path);

    // The largest size up to 60 % of the band's height at which every line fits with a margin each side.
    const int margin = height / 2;
    // Starts at 60 % of the height (at least 8) and shrinks by a tenth each try. The glyph cache
    // is cleared each try because cached glyphs belong to the previous size. For a height of 56
    // the sizes run 33, 29, 26, 23, and so on, stopping at the first that fits or at 8 or below.
    int size = std::max(8, height * 6 / 10);
    for (;; size = size * 9 / 10) {
        FT_Set_Pixel_Sizes(m_font->face, 0, static_cast<FT_UInt>(size));
        m_glyphs.clear();
        int widest = 0;
        for (const std::string& line : lines)
            widest = std::max(widest, LineWidth(line));
        if (widest + 2 * margin <= width || size <= 8)
            break;
    }
    // FreeType size metrics are 26.6 fixed point, so >> 6 gives pixels. Half the unused height is
    // then added, so the stored ascender becomes a baseline row that centers the text. For
    // example, height 40 with ascender 20 and descender 5 gives 27.
    m_font->ascender = static_cast<int>(m_font->face->size->metrics.ascender >> 6);
    const int descender = static_cast<int>(-m_font->face->size->metrics.descender >> 6);
    m_font->ascender += std::max(0, (height - m_font->ascender - descender) / 2);
    return Result::Success();
}

const CaptionBand::Glyph& CaptionBand::GlyphOf(char32_t codepoint)
{
    // A failed FT_Load_Char still caches an empty glyph with zero advance, so that character draws
    // nothing and is not retried.
    if (auto found = m_glyphs.find(codepoint); found != m_glyphs.end())
        return found->second;
    Glyph& glyph = m_glyphs[codepoint];
    FT_Face face = m_font->face;
    if (FT_Load_Char(face, codepoint, FT_LOAD_RENDER) != 0)
        return glyph;
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    glyph.left = face->glyph->bitmap_left;
    glyph.top = face->glyph->bitmap_top;
    glyph.advance = static_cast<int>(face->glyph->advance.x >> 6);
    glyph.width = static_cast<int>(bitmap.width);
    glyph.rows = static_cast<int>(bitmap.rows);
    glyph.coverage.resize(static_cast<size_t>(glyph.width) * glyph.rows);
    // FreeType rows lie pitch bytes apart, which can differ from the width; coverage is stored
    // packed, width bytes per row.
    for (int row = 0; row < glyph.rows; ++row)
        std::memcpy(glyph.coverage.data() + static_cast<size_t>(row) * glyph.width,
                    bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch, static_cast<size_t>(glyph.width));
    return glyph;
}

int CaptionBand::LineWidth(const std::string& line)
{
    int width = 0;
    for (char32_t codepoint : DecodeUtf8(line))
        width += GlyphOf(codepoint).advance;
    return width;
}

void CaptionBand::Render(const std::string& line)
{
    std::fill(m_luma.begin(), m_luma.end(), kBandLuma);
    // Text starts at half the band's height, the same left margin that Open reserved when fitting
    // the size.
    int x = m_height / 2;
    for (char32_t codepoint : DecodeUtf8(line)) {
        const Glyph& glyph = GlyphOf(codepoint);
        for (int row = 0; row < glyph.rows; ++row) {
            // Rows and columns falling outside the band are skipped, so glyphs that overhang it
            // are clipped rather than written out of bounds.
            const int y = m_font->ascender - glyph.top + row;
            if (y < 0 || y >= m_height)
                continue;
            for (int column = 0; column < glyph.width; ++column) {
                const int px = x + glyph.left + column;
                if (px < 0 || px >= m_width)
                    continue;
                const int alpha = glyph.coverage[static_cast<size_t>(row) * glyph.width + column];
                uint8_t& pixel = m_luma[static_cast<size_t>(y) * m_width + px];
                // Blends by coverage: 0 keeps the background, 255 gives 235, and 128 over 16 gives
                // (16·127 + 235·128) / 255 = 125.
                pixel = static_cast<uint8_t>((pixel * (255 - alpha) + kTextLuma * alpha) / 255);
            }
        }
        x += glyph.advance;
    }
    m_renderedLine = line;
    m_rendered = true;
}

void CaptionBand::Paint(const std::string& line, uint8_t* y, int yStride, uint8_t* u, uint8_t* v, int uvStride)
{
    // Rendering again only on a changed line lets identical captions on successive frames cost
    // just the copies below.
    if (!m_rendered || line != m_renderedLine)
        Render(line);
    for (int row = 0; row < m_height; ++row)
        std::memcpy(y + static_cast<ptrdiff_t>(row) * yStride, m_luma.data() + static_cast<size_t>(row) * m_width,
                    static_cast<size_t>(m_width));
    // Chroma has half the rows and half the columns; an odd height or width rounds down.
    for (int row = 0; row < m_height / 2; ++row) {
        std::memset(u + static_cast<ptrdiff_t>(row) * uvStride, kNeutralChroma, static_cast<size_t>(m_width / 2));
        std::memset(v + static_cast<ptrdiff_t>(row) * uvStride, kNeutralChroma, static_cast<size_t>(m_width / 2));
    }
}
