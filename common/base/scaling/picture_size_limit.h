// The largest picture the client makes from outside data: 16384 pixels per side and 8192 x 8192 pixels in
// all. Picture sizes come from peers and files (a JPEG or codec header, a server's size fields, an image
// file), and a header of a few hundred bytes can claim 65500 x 65500; every decoder and bitmap checks the
// size against this limit before it allocates.
//
//   if (!kova::pictureSizeAllowed(header.width, header.height)) {
//       return refused;                     // nothing allocated
//   }
#pragma once

#include <cstdint>

namespace kova {

constexpr int32_t kMaxPictureSide = 16384;
constexpr int64_t kMaxPicturePixels = int64_t{8192} * 8192;

// True for a size of at least 1 x 1 within the limit.
constexpr bool pictureSizeAllowed(int64_t width, int64_t height)
{
    return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
           width * height <= kMaxPicturePixels;
}

}  // namespace kova
