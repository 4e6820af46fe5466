#pragma once

#include "infra/Result.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Draws a caption line, light on dark, into the luma and chroma planes of a band of a YUV 4:2:0 picture,
// with FreeType and the system's CJK font (so that Korean labels show). Glyphs are rendered once each; a
// line is drawn once and copied while it stays the same.
class CaptionBand {
public:
    CaptionBand();
    ~CaptionBand();
    CaptionBand(const CaptionBand&) = delete;
    CaptionBand& operator=(const CaptionBand&) = delete;

    // Loads the font at a size that fits the longest of `lines` into a band of width x height.
    Result Open(int width, int height, const std::vector<std::string>& lines);

    // Draws `line` into the band, whose top-left pixels are at y (luma) and u, v (chroma, half size).
    void Paint(const std::string& line, uint8_t* y, int yStride, uint8_t* u, uint8_t* v, int uvStride);

private:
    struct Glyph;
    struct Font;
    const Glyph& GlyphOf(char32_t codepoint);
    int LineWidth(const std::string& line);
    void Render(const std::string& line);

    std::unique_ptr<Font> m_font;
    std::map<char32_t, Glyph> m_glyphs;
    int m_width = 0;
    int m_height = 0;
    std::string m_renderedLine;
    std::vector<uint8_t> m_luma;  // the rendered band, width x height
    bool m_rendered = false;
};

// The font a caption is drawn in: $TESSARO_CAPTION_FONT when set, else the first of the system's fonts
// that cover Hangul; empty when none is there.
std::string CaptionFontPath();
