#include "tests/peers/demo_site/demo_site_pictures.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace vexor::demo {

namespace {

constexpr uint8_t kPicturesMarker = 0xFF;
constexpr uint8_t kPicturesSos = 0xDA;
constexpr uint8_t kPicturesSof0 = 0xC0;
constexpr uint8_t kPicturesDri = 0xDD;
constexpr uint8_t kPicturesEoi = 0xD9;
constexpr uint8_t kPicturesRst0 = 0xD0;

// libjpeg reports errors through error_exit, which must not return: it jumps back to the encode.
struct PicturesError {
    jpeg_error_mgr manager{};
    jmp_buf back{};
    char message[JMSG_LENGTH_MAX] = {};
};

void picturesErrorExit(j_common_ptr info)
{
    auto* error = reinterpret_cast<PicturesError*>(info->err);
    (*info->err->format_message)(info, error->message);
    std::longjmp(error->back, 1);
}

uint16_t picturesWord(const std::string& bytes, size_t at)
{
    return static_cast<uint16_t>((static_cast<uint8_t>(bytes[at]) << 8) | static_cast<uint8_t>(bytes[at + 1]));
}

// The compressor and its error handler live apart from the function that jumps: nothing on its stack
// changes between setjmp and longjmp.
struct PicturesCompressor {
    jpeg_compress_struct info{};
    PicturesError error;
    unsigned char* output = nullptr;
    unsigned long size = 0;
};

// The encode proper, apart from the C++ objects of its caller: longjmp must not skip their destructors.
bool picturesCompress(PicturesCompressor& compressor, const uint8_t* rgb, int width, int height)
{
    jpeg_compress_struct& info = compressor.info;
    info.err = jpeg_std_error(&compressor.error.manager);
    compressor.error.manager.error_exit = picturesErrorExit;
    if (setjmp(compressor.error.back) != 0) {
        jpeg_destroy_compress(&compressor.info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &compressor.output, &compressor.size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, kDemoJpegQuality, TRUE);
    // Standard tables (every picture shares them) and a restart after every macroblock.
    info.optimize_coding = FALSE;
    info.restart_interval = 1;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb + static_cast<size_t>(info.next_scanline) * width * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

}  // namespace

std::optional<DemoBlockPicture> DemoBlockPicture::encode(const uint8_t* rgb, int width, int height, std::string* error)
{
    if (rgb == nullptr || width <= 0 || height <= 0 || width % 16 != 0) {
        if (error) {
            *error = "a picture of " + std::to_string(width) + "x" + std::to_string(height) + " cannot be encoded";
        }
        return std::nullopt;
    }
    auto compressor = std::make_unique<PicturesCompressor>();
    const bool made = picturesCompress(*compressor, rgb, width, height);
    std::string jpeg;
    if (made && compressor->output != nullptr) {
        jpeg.assign(reinterpret_cast<const char*>(compressor->output), compressor->size);
    }
    std::free(compressor->output);
    if (!made) {
        if (error) {
            *error = std::string("libjpeg: ") + compressor->error.message;
        }
        return std::nullopt;
    }
    return parse(jpeg, error);
}

std::optional<DemoBlockPicture> DemoBlockPicture::parse(const std::string& jpeg, std::string* error)
{
    const auto fail = [error](const std::string& why) {
        if (error) {
            *error = why;
        }
        return std::nullopt;
    };
    DemoBlockPicture picture;
    if (jpeg.size() < 4 || static_cast<uint8_t>(jpeg[0]) != kPicturesMarker || static_cast<uint8_t>(jpeg[1]) != 0xD8) {
        return fail("not a JPEG");
    }
    // Segments up to the scan: the frame's size, the restart interval, where the entropy-coded data begins.
    size_t at = 2;
    int interval = 0;
    size_t data = 0;
    while (at + 4 <= jpeg.size()) {
        if (static_cast<uint8_t>(jpeg[at]) != kPicturesMarker) {
            return fail("a JPEG segment does not begin with a marker");
        }
        const uint8_t marker = static_cast<uint8_t>(jpeg[at + 1]);
        const uint16_t length = picturesWord(jpeg, at + 2);
        if (length < 2 || at + 2 + length > jpeg.size()) {
            return fail("a JPEG segment runs past the end");
        }
        if (marker == kPicturesSof0 && length >= 7) {
            picture.height_ = picturesWord(jpeg, at + 5);
            picture.width_ = picturesWord(jpeg, at + 7);
        } else if (marker == kPicturesDri && length == 4) {
            interval = picturesWord(jpeg, at + 4);
        }
        at += 2 + length;
        if (marker == kPicturesSos) {
            data = at;
            break;
        }
    }
    if (data == 0 || picture.width_ <= 0 || picture.height_ <= 0) {
        return fail("no frame or scan header");
    }
    if (interval != 1) {
        return fail("the restart interval is " + std::to_string(interval) + ", not 1");
    }
    picture.columns_ = (picture.width_ + 15) / 16;
    picture.rows_ = (picture.height_ + 15) / 16;
    picture.header_ = jpeg.substr(0, data);
    // The blocks: entropy-coded bytes between restart markers (a 0xFF of the data is always followed by 0).
    size_t begin = data;
    for (size_t i = data; i + 1 < jpeg.size(); ++i) {
        if (static_cast<uint8_t>(jpeg[i]) != kPicturesMarker) {
            continue;
        }
        const uint8_t next = static_cast<uint8_t>(jpeg[i + 1]);
        if (next == 0) {
            ++i;
            continue;
        }
        if ((next & 0xF8) == kPicturesRst0 || next == kPicturesEoi) {
            picture.blocks_.push_back(jpeg.substr(begin, i - begin));
            begin = i + 2;
            ++i;
            if (next == kPicturesEoi) {
                break;
            }
        }
    }
    if (picture.blocks_.size() != static_cast<size_t>(picture.columns_) * static_cast<size_t>(picture.rows_)) {
        return fail("the JPEG holds " + std::to_string(picture.blocks_.size()) + " blocks, its size needs " +
                    std::to_string(picture.columns_ * picture.rows_));
    }
    return picture;
}

const std::string& DemoBlockPicture::block(int column, int row) const
{
    const int c = column < 0 ? 0 : (column >= columns_ ? columns_ - 1 : column);
    const int r = row < 0 ? 0 : (row >= rows_ ? rows_ - 1 : row);
    return blocks_[static_cast<size_t>(r) * static_cast<size_t>(columns_) + static_cast<size_t>(c)];
}

std::string DemoBlockPicture::jpeg() const
{
    DemoBlockWriter writer(header_, columns_ * rows_);
    for (const std::string& block : blocks_) {
        writer.add(block);
    }
    return writer.finish();
}

DemoBlockWriter::DemoBlockWriter(const std::string& header, int blocks, size_t expectedSize) : blocks_(blocks)
{
    bytes_.reserve(expectedSize > 0 ? expectedSize : header.size() + static_cast<size_t>(blocks) * 24);
    bytes_ = header;
}

void DemoBlockWriter::add(const std::string& block)
{
    bytes_ += block;
    if (added_ + 1 < blocks_) {
        bytes_ += static_cast<char>(kPicturesMarker);
        bytes_ += static_cast<char>(kPicturesRst0 + added_ % 8);
    }
    ++added_;
}

std::string DemoBlockWriter::finish()
{
    bytes_ += static_cast<char>(kPicturesMarker);
    bytes_ += static_cast<char>(kPicturesEoi);
    return std::move(bytes_);
}

}  // namespace vexor::demo
