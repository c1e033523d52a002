// Pictures put together from macroblocks without decoding: a baseline JPEG (4:2:0, standard Huffman
// tables, one quality) whose entropy-coded data restarts after every macroblock. A restart resets the DC
// predictions, so each block's bytes stand alone and mean the same 16 x 16 pixels in any picture of the
// same tables: a picture is a header, then blocks taken from any such pictures, each followed by the next
// restart marker. This is how the site's cameras cost nothing per picture: the clock band, the view of the
// dome and the camera's scene are blocks of pictures encoded once at start.
//
//   std::optional<DemoBlockPicture> scene = DemoBlockPicture::encode(rgb, 640, 368, &error);
//   DemoBlockWriter writer(frameHeader, 40 * 23);         // the header of a 640x360 picture
//   for (...) writer.add(scene->block(column, row));
//   const std::string jpeg = writer.finish();
//
// Objects are immutable once made and may be read from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vexor::demo {

constexpr int kDemoJpegQuality = 75;

class DemoBlockPicture {
public:
    // Encodes RGB rows (3 bytes a pixel, width * 3 a row). Nothing, with the reason, when libjpeg refuses.
    static std::optional<DemoBlockPicture> encode(const uint8_t* rgb, int width, int height, std::string* error);
    // Takes a JPEG made so apart; nothing when it is not one (no restart interval of 1, a block count that
    // does not fit its size).
    static std::optional<DemoBlockPicture> parse(const std::string& jpeg, std::string* error);

    int width() const { return width_; }
    int height() const { return height_; }
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    // Everything up to the entropy-coded data (markers, tables, the frame and scan headers).
    const std::string& header() const { return header_; }
    // The entropy-coded bytes of one block, without its restart marker.
    const std::string& block(int column, int row) const;
    // The whole picture again.
    std::string jpeg() const;

private:
    int width_ = 0;
    int height_ = 0;
    int columns_ = 0;
    int rows_ = 0;
    std::string header_;
    std::vector<std::string> blocks_;
};

// Writes one picture: the header, then the blocks in order with the restart markers between them.
class DemoBlockWriter {
public:
    DemoBlockWriter(const std::string& header, int blocks, size_t expectedSize = 0);
    void add(const std::string& block);
    // The picture; call once, after exactly the announced number of blocks.
    std::string finish();
    int added() const { return added_; }

private:
    std::string bytes_;
    int blocks_ = 0;
    int added_ = 0;
};

}  // namespace vexor::demo
