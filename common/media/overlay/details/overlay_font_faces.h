// Faces for the overlay text: fontconfig finds the font file of a face name and style, FreeType renders
// its glyphs without antialiasing. Sized faces are made once per (face name, height, weight, italic) and
// kept in a small process-wide cache; every use of a face holds its lock, so text objects on different
// engine threads may share it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace vms_common::graphics::details {

// What a text object asks for, in the terms of a Windows LOGFONT.
struct FontRequest {
    std::string faceName;  // empty: the system's default sans face
    int32_t height = 0;  // negative: character (em) height in pixels; positive: cell height; 0: default
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

struct TextMetrics {
    int32_t width = 0;  // sum of the glyph advances, in pixels
    int32_t height = 0;  // ascent + descent of the face
};

class FontFace;

// The sized face of a request (from the cache or made now); null when no font could be opened.
std::shared_ptr<FontFace> findFontFace(const FontRequest& request);

// Path of the font file a face was made from (for diagnostics and tests).
std::string fontFaceFile(const FontFace& face);

// Measures the UTF-8 text; when marker is not null also renders it with its top-left at (0, 0) into the
// marker buffer (one byte per pixel, markerWidth x markerHeight, rows markerWidth bytes apart), setting
// every pixel a glyph or the underline touches to 0 and leaving the others as they are. Glyphs beyond the
// buffer are cut; the returned extent is that of the whole text.
TextMetrics renderFontText(FontFace& face, bool underline, const std::string& utf8, uint8_t* marker, int markerWidth,
                           int markerHeight);

}  // namespace vms_common::graphics::details
