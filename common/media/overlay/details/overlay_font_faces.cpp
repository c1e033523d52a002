#include "common/media/overlay/details/overlay_font_faces.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <list>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace vms_common::graphics::details {

namespace {

// Debian's Wine fonts hold the Tahoma faces the forms name; fontconfig does not scan their folder.
constexpr const char* kFontFacesWineFolder = "/usr/share/wine/fonts";
// Heights beyond this are pointless on a 50-row text surface and only cost rasterising time.
constexpr int kFontFacesMaxPixels = 1024;
constexpr int kFontFacesDefaultPixels = 11;
constexpr size_t kFontFacesCacheSize = 64;
// Glyphs a face keeps; a text of more distinct glyphs (a script of thousands) starts the set afresh.
constexpr size_t kFontFacesGlyphsKept = 2048;

// FT_New_Face and FT_Done_Face on one library must not run at the same time; fontconfig's matching is
// kept under the same lock.
std::mutex& fontFacesLibraryMutex()
{
    static std::mutex mutex;
    return mutex;
}

// A fontconfig configuration of our own, released at exit so that leak checkers see a clean process (the
// faces in use hold no fontconfig memory). Not the process-wide one: Qt's font database holds on to that
// one's caches until after exit handlers run, and tearing it down (FcFini) aborts the program.
FcConfig* fontFacesConfig()
{
    static FcConfig* config = [] {
        FcConfig* own = FcInitLoadConfigAndFonts();
        if (own != nullptr) {
            struct stat st {};
            if (stat(kFontFacesWineFolder, &st) == 0 && S_ISDIR(st.st_mode)) {
                FcConfigAppFontAddDir(own, reinterpret_cast<const FcChar8*>(kFontFacesWineFolder));
            }
            std::atexit([] { FcConfigDestroy(fontFacesConfig()); });
        }
        return own;
    }();
    return config;
}

FT_Library fontFacesLibrary()
{
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0) {
            lib = nullptr;
        }
        fontFacesConfig();
        return lib;
    }();
    return library;
}

struct FontFaceKey {
    std::string faceName;
    int32_t height;
    bool bold;
    bool italic;

    bool operator==(const FontFaceKey& o) const
    {
        return height == o.height && bold == o.bold && italic == o.italic && faceName == o.faceName;
    }
};

// Decodes one UTF-8 character at text[i], advancing i; malformed bytes give U+FFFD and advance by one.
char32_t fontFacesNextCodepoint(const std::string& text, size_t& i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int extra = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        cp = b0 & 0x1F;
        minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        cp = b0 & 0x0F;
        minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        cp = b0 & 0x07;
        minimum = 0x10000;
    } else {
        ++i;
        return 0xFFFD;
    }
    if (text.size() - i <= size_t(extra)) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        const unsigned char b = byte(i + size_t(k));
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += size_t(extra) + 1;
    return cp;
}

}  // namespace

class FontFace {
public:
    ~FontFace()
    {
        if (face) {
            std::lock_guard<std::mutex> lock(fontFacesLibraryMutex());
            FT_Done_Face(face);
        }
    }

    FontFaceKey key;
    std::string file;
    FT_Face face = nullptr;
    bool synthBold = false;
    bool synthItalic = false;
    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t underlineOffset = 0;  // below the baseline, pixels
    int32_t underlineThickness = 1;
    std::mutex mutex;  // Held while the face is used.

    // A glyph as FreeType loads and renders it in this face: the same every time, so it is loaded once.
    struct Glyph {
        bool loaded = false;  // false: FreeType could not load it, it takes no room
        int64_t advance = 0;
        bool rendered = false;  // the bitmap below is there (made when the glyph is first drawn)
        bool renderFailed = false;
        int32_t left = 0;
        int32_t top = 0;
        uint32_t rows = 0;
        uint32_t width = 0;
        uint32_t rowBytes = 0;
        std::vector<unsigned char> bits;  // rows of rowBytes bytes, one bit a pixel, the leftmost highest
    };
    // Guarded by mutex. Every status line and panel text is drawn again at every frame from the same few
    // glyphs, which FreeType would otherwise load, embolden and rasterise again each time.
    std::unordered_map<FT_UInt, Glyph> glyphs;
};

namespace {

// Resolves the file of a face name and style with fontconfig. The caller holds the library mutex.
bool fontFacesResolve(const FontFaceKey& key, int pixels, std::string& file, int& index)
{
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) {
        return false;
    }
    if (!key.faceName.empty()) {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(key.faceName.c_str()));
    } else {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    }
    FcPatternAddInteger(pattern, FC_WEIGHT, key.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, key.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, pixels);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(fontFacesConfig(), pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(fontFacesConfig(), pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) {
        return false;
    }
    FcChar8* path = nullptr;
    bool ok = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
    if (ok) {
        file = reinterpret_cast<const char*>(path);
        index = 0;
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
    }
    FcPatternDestroy(match);
    return ok;
}

std::shared_ptr<FontFace> fontFacesMake(const FontFaceKey& key)
{
    std::lock_guard<std::mutex> lock(fontFacesLibraryMutex());
    FT_Library library = fontFacesLibrary();
    if (!library) {
        return nullptr;
    }
    int pixels = key.height < 0 ? -key.height : (key.height == 0 ? kFontFacesDefaultPixels : key.height);
    pixels = std::clamp(pixels, 1, kFontFacesMaxPixels);
    std::string file;
    int index = 0;
    if (!fontFacesResolve(key, pixels, file, index)) {
        return nullptr;
    }
    auto result = std::make_shared<FontFace>();
    result->key = key;
    result->file = file;
    if (FT_New_Face(library, file.c_str(), index, &result->face) != 0) {
        result->face = nullptr;
        return nullptr;
    }
    FT_Face face = result->face;
    // The weight and slant the face lacks are made by FreeType's synthesis, as Windows does for faces
    // without a bold or italic file (Tahoma has no italic).
    result->synthBold = key.bold && !(face->style_flags & FT_STYLE_FLAG_BOLD);
    result->synthItalic = key.italic && !(face->style_flags & FT_STYLE_FLAG_ITALIC);

    // Windows heights: negative is the em height, positive the cell height (ascent + descent).
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const double unitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : 2048.0;
    double cellUnits = 0;
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        cellUnits = double(os2->usWinAscent) + double(os2->usWinDescent);
    } else if (face->ascender - face->descender > 0) {
        cellUnits = double(face->ascender) - double(face->descender);
    }
    int em = pixels;
    if (key.height > 0 && cellUnits > 0) {
        em = std::clamp(int(std::lround(pixels * unitsPerEm / cellUnits)), 1, kFontFacesMaxPixels);
    }
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(em)) != 0) {
        return nullptr;
    }
    const double scale = em / unitsPerEm;
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        result->ascent = int32_t(std::lround(os2->usWinAscent * scale));
        result->descent = int32_t(std::lround(os2->usWinDescent * scale));
    } else {
        result->ascent = int32_t((face->size->metrics.ascender + 63) >> 6);
        result->descent = int32_t((-face->size->metrics.descender + 63) >> 6);
    }
    result->underlineOffset = std::max(1, int32_t(std::lround(-face->underline_position * scale)));
    result->underlineThickness = std::max(1, int32_t(std::lround(face->underline_thickness * scale)));
    return result;
}

struct FontFaceCache {
    std::mutex mutex;
    std::list<std::shared_ptr<FontFace>> entries;  // Most recently used first.
};

FontFaceCache& fontFaceCache()
{
    static FontFaceCache cache;
    return cache;
}

}  // namespace

std::shared_ptr<FontFace> findFontFace(const FontRequest& request)
{
    FontFaceKey key{request.faceName, request.height, request.bold, request.italic};
    FontFaceCache& cache = fontFaceCache();
    {
        std::lock_guard<std::mutex> lock(cache.mutex);
        for (auto it = cache.entries.begin(); it != cache.entries.end(); ++it) {
            if ((*it)->key == key) {
                cache.entries.splice(cache.entries.begin(), cache.entries, it);
                return cache.entries.front();
            }
        }
    }
    std::shared_ptr<FontFace> made = fontFacesMake(key);
    if (!made) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(cache.mutex);
    for (auto& entry : cache.entries) {
        if (entry->key == key) {
            return entry;  // Another thread made it meanwhile.
        }
    }
    cache.entries.push_front(made);
    if (cache.entries.size() > kFontFacesCacheSize) {
        cache.entries.pop_back();  // Text objects still holding it keep it alive.
    }
    return made;
}

std::string fontFaceFile(const FontFace& face)
{
    return face.file;
}

TextMetrics renderFontText(FontFace& font, bool underline, const std::string& utf8, uint8_t* marker, int markerWidth,
                           int markerHeight)
{
    TextMetrics metrics;
    std::lock_guard<std::mutex> lock(font.mutex);
    FT_Face face = font.face;
    if (!face) {
        return metrics;
    }
    metrics.height = font.ascent + font.descent;
    int64_t pen = 0;
    const int baseline = font.ascent;
    size_t i = 0;
    while (i < utf8.size()) {
        const char32_t cp = fontFacesNextCodepoint(utf8, i);
        const FT_UInt index = FT_Get_Char_Index(face, cp);
        auto found = font.glyphs.find(index);
        if (found == font.glyphs.end()) {
            if (font.glyphs.size() >= kFontFacesGlyphsKept) {
                font.glyphs.clear();
            }
            FontFace::Glyph loaded;
            loaded.loaded = FT_Load_Glyph(face, index, FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP) == 0;
            if (loaded.loaded) {
                if (font.synthBold) {
                    FT_GlyphSlot_Embolden(face->glyph);
                }
                if (font.synthItalic) {
                    FT_GlyphSlot_Oblique(face->glyph);
                }
                loaded.advance = (int64_t(face->glyph->advance.x) + 32) >> 6;
            }
            found = font.glyphs.emplace(index, std::move(loaded)).first;
            // The slot holds this glyph's outline now: rendered below if it is drawn.
            found->second.renderFailed = !found->second.loaded;
        } else if (found->second.loaded && !found->second.rendered && !found->second.renderFailed && marker &&
                   pen < markerWidth) {
            // Loaded before without being drawn: the slot holds another glyph by now.
            FontFace::Glyph& again = found->second;
            if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP) == 0) {
                if (font.synthBold) {
                    FT_GlyphSlot_Embolden(face->glyph);
                }
                if (font.synthItalic) {
                    FT_GlyphSlot_Oblique(face->glyph);
                }
            } else {
                again.renderFailed = true;
            }
        }
        FontFace::Glyph& glyph = found->second;
        if (!glyph.loaded) {
            continue;
        }
        const bool visible = marker && pen < markerWidth;
        if (visible && !glyph.rendered && !glyph.renderFailed) {
            FT_GlyphSlot slot = face->glyph;
            if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) == 0) {
                const FT_Bitmap& bitmap = slot->bitmap;
                glyph.left = slot->bitmap_left;
                glyph.top = slot->bitmap_top;
                glyph.rows = bitmap.rows;
                glyph.width = bitmap.width;
                glyph.rowBytes = (bitmap.width + 7) / 8;
                glyph.bits.resize(size_t(glyph.rows) * glyph.rowBytes);
                for (unsigned row = 0; row < bitmap.rows; ++row) {
                    std::memcpy(glyph.bits.data() + size_t(row) * glyph.rowBytes,
                                bitmap.buffer + int64_t(row) * bitmap.pitch, glyph.rowBytes);
                }
                glyph.rendered = true;
            } else {
                glyph.renderFailed = true;
            }
        }
        if (visible && glyph.rendered) {
            const int64_t left = pen + glyph.left;
            const int64_t top = int64_t(baseline) - glyph.top;
            for (unsigned row = 0; row < glyph.rows; ++row) {
                const int64_t y = top + row;
                if (y < 0 || y >= markerHeight) {
                    continue;
                }
                const unsigned char* bits = glyph.bits.data() + size_t(row) * glyph.rowBytes;
                for (unsigned col = 0; col < glyph.width; ++col) {
                    const int64_t x = left + col;
                    if (x < 0 || x >= markerWidth) {
                        continue;
                    }
                    if (bits[col >> 3] & (0x80 >> (col & 7))) {
                        marker[y * markerWidth + x] = 0;
                    }
                }
            }
        }
        pen += glyph.advance;
    }
    metrics.width = int32_t(std::clamp<int64_t>(pen, 0, INT32_MAX));
    if (underline && marker) {
        const int64_t first = int64_t(baseline) + font.underlineOffset - font.underlineThickness / 2;
        for (int64_t y = first; y < first + font.underlineThickness; ++y) {
            if (y < 0 || y >= markerHeight) {
                continue;
            }
            std::memset(marker + y * markerWidth, 0, size_t(std::min<int64_t>(pen, markerWidth)));
        }
    }
    return metrics;
}

}  // namespace vms_common::graphics::details
