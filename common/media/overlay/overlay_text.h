// vms_common::graphics::TRyxBitmapText: one line of text written into a video frame (camera names, time
// stamps, analytics labels, centred "no video" messages, the painters' texts).
//
//   TRyxBitmapText text;
//   text.font().name = "Tahoma";
//   text.font().size.setPointSize(10);       // pixelHeight = -(10 * dpi) / 72
//   text.font().style = 1;                   // bold
//   text.font().color = 0xFFFFFF;
//   text.drawAt(8, 8, "Entrance", frame);
//
// The text is rendered without antialiasing into a private 1280 x 50 surface whose pixels start as the
// marker value 1; every pixel a glyph touched is then written into the frame in the text colour (bytes
// blue, green, red), the others are left alone or, with an opaque background, painted in the background
// colour. Text beyond 1280 columns or 50 rows, or past the frame's right or bottom edge, is cut.
//
// Faces: fontconfig finds the face by name ("Tahoma" from Debian's Wine fonts, else the closest face,
// DejaVu Sans) and FreeType renders it; sized faces are cached process-wide per face, height and style.
// Glyph shapes and extents therefore differ from Windows' GDI, the rules above do not.
//
// An object is used by one thread at a time.
#pragma once

#include "common/base/scaling/layout_scaler.h"
#include "common/media/overlay/overlay_objects.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vms_common::graphics {

namespace details {
class FontFace;
}

struct FontSettings {
    FontSettings();

    // pointSize is kept for the callers (the object never reads it); pixelHeight is the character
    // height as Windows gives it (negative: em height in pixels); dpi is the screen's, read at
    // construction. Defaults: 8 points, height -11.
    FontSize size;
    // Face name; empty picks the system's default face. At most 31 characters are used.
    std::string name;
    // Bit 0 bold (weight 700, else 400), bit 1 italic; underlined when bits 0 and 1 are both set.
    uint32_t style = 0;
    // Text colour, COLORREF layout (red in bits 0-7).
    uint32_t color = 0;
};

// The font a text object asks for, in the terms of a Windows LOGFONT.
struct LogicalFont {
    int32_t height = 0;
    int32_t weight = 400;
    bool italic = false;
    bool underline = false;
    uint8_t charset = 1;
    std::string faceName;
};

struct TextExtent {
    int32_t width = 0;
    int32_t height = 0;
};

class TRyxBitmapText : public TRyxBitmapObject {
public:
    static constexpr int kSurfaceWidth = 1280;
    static constexpr int kSurfaceHeight = 50;
    static constexpr size_t kMaxFaceNameLength = 31;

    TRyxBitmapText();
    ~TRyxBitmapText() override;
    TRyxBitmapText(const TRyxBitmapText&) = delete;
    TRyxBitmapText& operator=(const TRyxBitmapText&) = delete;

    FontSettings& font() { return font_; }
    const FontSettings& font() const { return font_; }

    void setText(const std::string& text) { text_ = text; }
    const std::string& text() const { return text_; }
    void setX(int32_t x) { x_ = x; }
    void setY(int32_t y) { y_ = y; }
    int32_t x() const { return x_; }
    int32_t y() const { return y_; }
    void setBackgroundColor(uint32_t colour) { backgroundColor_ = colour; }
    void setTransparentBackground(bool on) { transparentBackground_ = on; }
    // LOGFONT character set (1, DEFAULT_CHARSET, after construction); kept for callers, the faces are
    // Unicode.
    void setCharset(uint8_t charset) { charset_ = charset; }
    uint8_t charset() const { return charset_; }

    // The font made from the settings (the rules of LogicalFont).
    static LogicalFont logicalFont(const FontSettings& settings, uint8_t charset);

    // Makes the font that textSize measures with, replacing the previous one.
    void createFont();
    // The extent of the text in the font of createFont (without it, the default face at its default
    // height). Overwrites the private surface.
    TextExtent textSize();

    // Position: a negative x or y becomes 0 (kept). Nothing is drawn when the text is empty, x is beyond
    // the target's width or y beyond its height; only BGR24, RGB24 and RGB32 targets are written.
    void draw(RyxBitmap& target) override;
    // setText, setX, setY, then draw.
    void drawAt(int32_t x, int32_t y, const std::string& text, RyxBitmap& target);

    // The private surface: kSurfaceWidth x kSurfaceHeight marker bytes (1 untouched, 0 glyph), as the last
    // draw or textSize left it.
    const uint8_t* glyphPixels() const { return glyphPixels_.get(); }
    // Font file of the last font made (diagnostics); empty when none could be opened.
    std::string fontFile() const;

private:
    std::shared_ptr<details::FontFace> makeFont(const LogicalFont& font) const;
    TextExtent render(const std::shared_ptr<details::FontFace>& face, bool underline);

    // What the surface holds now: the text, face and underline it was rasterised for, and its extent.
    struct RenderedText {
        bool valid = false;
        std::shared_ptr<details::FontFace> face;
        bool underline = false;
        std::string text;
        TextExtent extent;
    };

    FontSettings font_;
    std::shared_ptr<details::FontFace> cachedFont_;
    bool cachedUnderline_ = false;
    std::shared_ptr<details::FontFace> lastFont_;
    uint32_t backgroundColor_ = 0;
    bool transparentBackground_ = true;
    std::string text_;
    int32_t x_ = 0;
    int32_t y_ = 0;
    uint8_t charset_ = 1;
    std::unique_ptr<uint8_t[]> glyphPixels_;
    RenderedText rendered_;
};

}  // namespace vms_common::graphics
