/*
 * Decodes stored JPEG data with TurboJPEG into packed BGR pixels, corrects and scales the picture,
 * and encodes it again. The path is jpegData_ to decoded_ to scaled_, and from there back into
 * jpegData_ (makeThumbnail, encodeDecodedAs) or into outputJpeg_ (makeScaledJpeg). The picture
 * buffers are members, so these calls overwrite each other's pictures and must not overlap on one
 * image. The decoded flag is raised by setDecodedPicture and not by decode, and it tells
 * releasePictures whether decoded_ outlives the operation.
 */
#include "common/model/analytics/images/database_image.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/base/scaling/picture_size_limit.h"
#include "common/base/threads/thread_locks.h"
#include "common/system/logger/logger.h"

namespace vms_common::kova_core {

namespace {

constexpr int32_t jpegGrowthStep = 256;
constexpr int bytesPerPixel = 3;

// JPEG data beyond the frame cap is refused, and so are pictures beyond the picture size limit (192 MiB
// decoded).
constexpr uint64_t kMaxJpegBytes = 16u * 1024u * 1024u;

// True when a picture of that size may be made; a size beyond the limit is logged.
bool databasePictureAllowed(int64_t width, int64_t height, const char* what)
{
    // A size of zero or less is refused without a log entry; only sizes beyond the limit are
    // reported.
    if (width <= 0 || height <= 0) {
        return false;
    }
    if (kova::pictureSizeAllowed(width, height)) {
        return true;
    }
    vms_common::logger::Logger::instance().errorf(
        "TDatabaseImage: %s of %lld x %lld refused (at most %lld per side and %lld pixels)", what,
        static_cast<long long>(width), static_cast<long long>(height), static_cast<long long>(kova::kMaxPictureSide),
        static_cast<long long>(kova::kMaxPicturePixels));
    return false;
}

// Owns a TurboJPEG handle so that every return path destroys it. The handle is null when the
// library could not create one, which users test before the first call.
struct TjHandle {
    explicit TjHandle(tjhandle h) : handle(h) {}
    ~TjHandle()
    {
        if (handle) {
            tjDestroy(handle);
        }
    }
    TjHandle(const TjHandle&) = delete;
    TjHandle& operator=(const TjHandle&) = delete;
    tjhandle handle;
};

// Byte position of a pixel in rows without padding, widened before multiplying so that large
// pictures do not overflow 32 bits. Pixel (2, 1) of a picture 10 wide starts at (10 + 2) * 3 = 36.
size_t pixelOffset(int32_t x, int32_t y, int32_t width)
{
    return (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * bytesPerPixel;
}

// Turns the picture clockwise by quarter turns.
void rotateQuarterTurns(DatabasePicture& picture, int turns)
{
    // Each turn swaps the sides and so needs a new buffer. In a 4 x 2 picture, pixel (3, 0) goes
    // to (1, 3) of the 2 x 4 result.
    for (int t = 0; t < turns; ++t) {
        DatabasePicture turned;
        turned.resize(picture.height, picture.width);
        for (int32_t y = 0; y < picture.height; ++y) {
            for (int32_t x = 0; x < picture.width; ++x) {
                // (x, y) goes to (height - 1 - y, x).
                std::memcpy(&turned.pixels[pixelOffset(picture.height - 1 - y, x, turned.width)],
                            &picture.pixels[pixelOffset(x, y, picture.width)], bytesPerPixel);
            }
        }
        picture = std::move(turned);
    }
}

// Restores the height of a single field by writing each row twice: row y fills rows 2y and 2y + 1.
void doubleHeight(DatabasePicture& picture)
{
    DatabasePicture doubled;
    doubled.resize(picture.width, picture.height * 2);
    const size_t row = static_cast<size_t>(picture.width) * bytesPerPixel;
    for (int32_t y = 0; y < picture.height; ++y) {
        const uint8_t* source = &picture.pixels[row * static_cast<size_t>(y)];
        std::memcpy(&doubled.pixels[row * static_cast<size_t>(2 * y)], source, row);
        std::memcpy(&doubled.pixels[row * static_cast<size_t>(2 * y + 1)], source, row);
    }
    picture = std::move(doubled);
}

// Replaces each odd row by the rounded mean of its neighbours, so 10 above and 13 below give 12.
// Even rows are only read, which makes working in place possible. A last row with nothing below it
// stays as it is: at height 4 only row 1 changes.
void deinterlace(DatabasePicture& picture)
{
    const size_t row = static_cast<size_t>(picture.width) * bytesPerPixel;
    for (int32_t y = 1; y + 1 < picture.height; y += 2) {
        uint8_t* line = &picture.pixels[row * static_cast<size_t>(y)];
        const uint8_t* above = line - row;
        const uint8_t* below = line + row;
        for (size_t i = 0; i < row; ++i) {
            line[i] = static_cast<uint8_t>((above[i] + below[i] + 1) / 2);
        }
    }
}

void scaleBilinear(const DatabasePicture& source, DatabasePicture& target)
{
    // Maps first pixel to first and last to last: 5 source columns onto 3 target columns give a
    // ratio of 2 and read columns 0, 2 and 4. A target side of 1 would divide by zero, so it takes
    // ratio 0 and reads the first column or row.
    const double xRatio = target.width > 1 ? double(source.width - 1) / double(target.width - 1) : 0.0;
    const double yRatio = target.height > 1 ? double(source.height - 1) / double(target.height - 1) : 0.0;
    for (int32_t y = 0; y < target.height; ++y) {
        const double sy = y * yRatio;
        // The clamps keep both rows inside the source; at the last row the neighbour is that row
        // itself.
        const int32_t y0 = std::min(static_cast<int32_t>(sy), source.height - 1);
        const int32_t y1 = std::min(y0 + 1, source.height - 1);
        const double fy = sy - y0;
        for (int32_t x = 0; x < target.width; ++x) {
            const double sx = x * xRatio;
            const int32_t x0 = std::min(static_cast<int32_t>(sx), source.width - 1);
            const int32_t x1 = std::min(x0 + 1, source.width - 1);
            const double fx = sx - x0;
            for (int c = 0; c < bytesPerPixel; ++c) {
                const double top = source.pixels[pixelOffset(x0, y0, source.width) + c] * (1 - fx) +
                                   source.pixels[pixelOffset(x1, y0, source.width) + c] * fx;
                const double bottom = source.pixels[pixelOffset(x0, y1, source.width) + c] * (1 - fx) +
                                      source.pixels[pixelOffset(x1, y1, source.width) + c] * fx;
                target.pixels[pixelOffset(x, y, target.width) + c] =
                    static_cast<uint8_t>(std::lround(top * (1 - fy) + bottom * fy));
            }
        }
    }
}

// Each target pixel is the mean of the source pixels its area covers.
void scaleArea(const DatabasePicture& source, DatabasePicture& target)
{
    for (int32_t y = 0; y < target.height; ++y) {
        // Whole source rows are assigned to each target row: 10 onto 4 gives the ranges 0-2, 2-5,
        // 5-7 and 7-10, end excluded, with no gap or overlap. The max below keeps at least one row
        // in a range, so count is never zero.
        const int32_t sy0 = static_cast<int32_t>(int64_t(y) * source.height / target.height);
        const int32_t sy1 = std::max(sy0 + 1, static_cast<int32_t>(int64_t(y + 1) * source.height / target.height));
        for (int32_t x = 0; x < target.width; ++x) {
            const int32_t sx0 = static_cast<int32_t>(int64_t(x) * source.width / target.width);
            const int32_t sx1 = std::max(sx0 + 1, static_cast<int32_t>(int64_t(x + 1) * source.width / target.width));
            uint64_t sums[bytesPerPixel] = {0, 0, 0};
            for (int32_t sy = sy0; sy < sy1; ++sy) {
                for (int32_t sx = sx0; sx < sx1; ++sx) {
                    for (int c = 0; c < bytesPerPixel; ++c) {
                        sums[c] += source.pixels[pixelOffset(sx, sy, source.width) + c];
                    }
                }
            }
            const uint64_t count = uint64_t(sy1 - sy0) * uint64_t(sx1 - sx0);
            for (int c = 0; c < bytesPerPixel; ++c) {
                // Half the count is added to round to nearest: a sum of 11 over 4 pixels gives 3,
                // not 2.
                target.pixels[pixelOffset(x, y, target.width) + c] =
                    static_cast<uint8_t>((sums[c] + count / 2) / count);
            }
        }
    }
}

}  // namespace

void DatabasePicture::resize(int32_t newWidth, int32_t newHeight)
{
    // Negative sides become 0 and leave an empty picture. The old contents are not kept; all
    // pixels start at zero.
    width = std::max(newWidth, 0);
    height = std::max(newHeight, 0);
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * bytesPerPixel, 0);
}

void DatabasePicture::release()
{
    width = 0;
    height = 0;
    // Swapping with an empty vector gives the memory back, whereas clear would keep the capacity.
    std::vector<uint8_t>().swap(pixels);
}

TDatabaseImage::TDatabaseImage()
{
    jpegData_.setMemoryDelta(jpegGrowthStep);
    outputJpeg_.setMemoryDelta(jpegGrowthStep);
}

// Copies the fields and the JPEG bytes but not the decoded, scaled or output pictures; the copy
// has to decode for itself.
TDatabaseImage::TDatabaseImage(const TDatabaseImage& other) : TDatabaseImage()
{
    id = other.id;
    secondNumber = other.secondNumber;
    pictureTime = other.pictureTime;
    flagA = other.flagA;
    numberA = other.numberA;
    flagB = other.flagB;
    blockA = other.blockA;
    rotation = other.rotation;
    halfHeight = other.halfHeight;
    interlaced = other.interlaced;
    width = other.width;
    height = other.height;
    deviceId = other.deviceId;
    name = other.name;
    cameraUid = other.cameraUid;
    setJpegData(other.jpegData_.memory(), static_cast<int32_t>(other.jpegData_.size()));
}

TDatabaseImage::~TDatabaseImage() = default;

// Null bytes or a length of zero or less leave the image without data. Lowering decoded marks any
// picture still in decoded_ as not belonging to the new bytes, so the next releasePictures may
// free it.
void TDatabaseImage::setJpegData(const void* bytes, int32_t length)
{
    jpegData_.clear();
    if (bytes && length > 0) {
        jpegData_.write(bytes, length);
    }
    jpegData_.seek(0);
    decoded = false;
}

bool TDatabaseImage::loadFromFile(const std::string& path)
{
    // Read into a separate stream first, so a failed load leaves the present JPEG data alone.
    TRyxMemoryStream content;
    if (!content.loadFromFile(path)) {
        return false;
    }
    setJpegData(content.memory(), static_cast<int32_t>(content.size()));
    return true;
}

bool TDatabaseImage::saveToFile(const std::string& path)
{
    return jpegData_.saveToFile(path);
}

void TDatabaseImage::setDecodedPicture(const DatabasePicture& picture)
{
    decoded_ = picture;
    decoded = true;
}

// Averaging is chosen only when both sides shrink. From 100 x 100, a target of 50 x 50 is
// averaged, while 50 x 200 is interpolated. It looks at the members, so scaled_ must already have
// its target size.
int32_t TDatabaseImage::scalingMode() const
{
    return scaled_.width < decoded_.width && scaled_.height < decoded_.height ? scalingArea : scalingBilinear;
}

bool TDatabaseImage::decode()
{
    // Zero means no limit on that side, so this decodes at full size.
    return decodeFitting(0, 0);
}

// Decodes at the largest size TurboJPEG offers within the limits, then applies field doubling,
// deinterlacing and rotation. On failure decoded_ keeps its former picture.
bool TDatabaseImage::decodeFitting(int32_t fitWidth, int32_t fitHeight)
{
    TjHandle decompressor(tjInitDecompress());
    if (!decompressor.handle || !hasData()) {
        return false;
    }
    if (jpegData_.size() > kMaxJpegBytes) {
        vms_common::logger::Logger::instance().errorf("TDatabaseImage: JPEG data of %llu bytes refused",
                                                      static_cast<unsigned long long>(jpegData_.size()));
        return false;
    }
    auto* bytes = reinterpret_cast<unsigned char*>(jpegData_.memory());
    const auto length = static_cast<unsigned long>(jpegData_.size());
    int pictureWidth = 0;
    int pictureHeight = 0;
    int subsampling = 0;
    int colourspace = 0;
    // Only the header is read here, so the size is checked before any pixel memory is allocated.
    if (tjDecompressHeader3(decompressor.handle, bytes, length, &pictureWidth, &pictureHeight, &subsampling,
                            &colourspace) != 0 ||
        pictureWidth <= 0 || pictureHeight <= 0) {
        return false;
    }
    // The full size counts even when a smaller one will be decoded, with a field taken at its
    // doubled height: 1920 x 540 is checked as 1920 x 1080.
    if (!databasePictureAllowed(pictureWidth, int64_t{pictureHeight} * (halfHeight ? 2 : 1), "picture")) {
        return false;
    }
    // The limits apply to the picture as shown: turned a quarter, its sides swap; a field is doubled.
    const bool turned = rotation % 180 != 0 && rotation % 90 == 0;
    // For a quarter turn, a fit of 400 x 300 becomes a limit of 300 x 400 on the unturned picture.
    int64_t limitWidth = turned ? fitHeight : fitWidth;
    int64_t limitHeight = turned ? fitWidth : fitHeight;
    if (halfHeight && limitHeight > 0) {
        // Kept at 1 or more because a limit of 0 would mean none at all.
        limitHeight = std::max<int64_t>(1, limitHeight / 2);
    }
    int scaledWidth = pictureWidth;
    int scaledHeight = pictureHeight;
    // Picks the largest scaled size that fits, or the smallest on offer when none does. For 1920 x
    // 1080 within 500 x 500 and the factors 1/2, 1/4 and 1/8, the result is 480 x 270. Without a
    // factor list the full size stays.
    if (limitWidth > 0 || limitHeight > 0) {
        int factorCount = 0;
        const tjscalingfactor* factors = tjGetScalingFactors(&factorCount);
        int64_t bestArea = -1;
        int64_t smallestArea = -1;
        for (int i = 0; factors != nullptr && i < factorCount; ++i) {
            const int w = TJSCALED(pictureWidth, factors[i]);
            const int h = TJSCALED(pictureHeight, factors[i]);
            const int64_t area = int64_t{w} * h;
            if (smallestArea < 0 || area < smallestArea) {
                smallestArea = area;
                // The smallest size is only a fallback, so it stops replacing the choice once
                // something has fitted.
                if (bestArea < 0) {
                    scaledWidth = w;
                    scaledHeight = h;
                }
            }
            const bool fits = (limitWidth <= 0 || w <= limitWidth) && (limitHeight <= 0 || h <= limitHeight);
            if (fits && area > bestArea) {
                bestArea = area;
                scaledWidth = w;
                scaledHeight = h;
            }
        }
    }
    DatabasePicture picture;
    picture.resize(scaledWidth, scaledHeight);
    if (tjDecompress2(decompressor.handle, bytes, length, picture.pixels.data(), scaledWidth, 0, scaledHeight, TJPF_BGR,
                      0) != 0) {
        return false;
    }
    // Doubling and deinterlacing work on rows, so they must come before the rotation turns rows
    // into columns.
    if (halfHeight) {
        doubleHeight(picture);
    }
    if (interlaced) {
        deinterlace(picture);
    }
    // Angles that are not multiples of 90 are ignored. The double modulo brings negative angles
    // into 0 to 3: -90 gives 3 turns, 450 gives 1.
    if (rotation % 90 == 0) {
        rotateQuarterTurns(picture, ((rotation / 90) % 4 + 4) % 4);
    }
    decoded_ = std::move(picture);
    return true;
}

// Works on whatever decoded_ holds and does not decode by itself, so decode or setDecodedPicture
// has to come first. The JPEG data is replaced only after encoding succeeded, and the pictures
// stay in memory until released.
bool TDatabaseImage::encodeDecodedAs(int32_t targetWidth, int32_t targetHeight, int32_t quality)
{
    if (decoded_.empty() || !databasePictureAllowed(targetWidth, targetHeight, "encoded picture")) {
        return false;
    }
    scaled_.resize(targetWidth, targetHeight);
    scaleInto(decoded_, scaled_);
    TRyxMemoryStream encoded;
    if (!encode(scaled_, quality, encoded)) {
        return false;
    }
    jpegData_ = std::move(encoded);
    jpegData_.setMemoryDelta(jpegGrowthStep);
    return true;
}

void TDatabaseImage::clearPictures()
{
    decoded_.release();
    scaled_.release();
    decoded = false;
}

bool TDatabaseImage::encode(const DatabasePicture& picture, int32_t quality, TRyxMemoryStream& out)
{
    TjHandle compressor(tjInitCompress());
    if (!compressor.handle || picture.empty()) {
        return false;
    }
    // With a null pointer TurboJPEG allocates the output itself, so it must be released with
    // tjFree, also after a failed call.
    unsigned char* jpeg = nullptr;
    unsigned long jpegSize = 0;
    const int result = tjCompress2(compressor.handle, picture.pixels.data(), picture.width, 0, picture.height, TJPF_BGR,
                                   &jpeg, &jpegSize, TJSAMP_420, std::clamp(quality, 1, 100), 0);
    // On failure out keeps its former contents.
    if (result == 0) {
        out.clear();
        out.write(jpeg, static_cast<int>(jpegSize));
        out.seek(0);
    }
    tjFree(jpeg);
    return result == 0;
}

// Callers pass decoded_ and scaled_, the pair scalingMode compares; other pictures would be scaled
// by a mode chosen for the wrong sizes. An empty side makes it a no-op.
void TDatabaseImage::scaleInto(const DatabasePicture& source, DatabasePicture& target) const
{
    if (target.empty() || source.empty()) {
        return;
    }
    if (scalingMode() == scalingArea) {
        scaleArea(source, target);
    } else {
        scaleBilinear(source, target);
    }
}

void TDatabaseImage::releasePictures()
{
    if (keepPictures) {
        return;
    }
    // A picture made by decode alone is freed here, while one given through setDecodedPicture
    // stays for later use.
    if (!decoded) {
        decoded_.release();
    }
    scaled_.release();
}

// Replaces the JPEG data by a thumbnail and returns 1, 0 when there is no data, or -1 on failure.
// The width and height fields are input as well as output: one is kept and the other recalculated
// from the picture's aspect.
int32_t TDatabaseImage::makeThumbnail(bool landscape)
{
    if (!hasData()) {
        return 0;
    }
    if (!decode()) {
        return -1;
    }
    const int64_t pictureWidth = decoded_.width;
    const int64_t pictureHeight = decoded_.height;
    const bool wide = pictureWidth > pictureHeight;
    const bool tall = pictureWidth < pictureHeight;
    // Exact integer forms of height x aspect and width / aspect.
    int64_t thumbnailWidth = width;
    int64_t thumbnailHeight = height;
    // With fields 160 x 120 and a 1920 x 1080 picture, landscape keeps the height and gives 213 x
    // 120; otherwise the width is kept and gives 160 x 90. Square pictures keep the width in both
    // cases.
    if ((landscape && wide) || (!landscape && tall)) {
        thumbnailWidth = thumbnailHeight * pictureWidth / pictureHeight;
    } else {
        thumbnailHeight = thumbnailWidth * pictureHeight / pictureWidth;
    }
    // The size fields may come from a server.
    if (thumbnailWidth > 0 && thumbnailHeight > 0 &&
        !databasePictureAllowed(thumbnailWidth, thumbnailHeight, "thumbnail")) {
        releasePictures();
        return -1;
    }
    // A side that came out as zero also gets here. It makes scaled_ empty, so encode fails and the
    // result is -1, with the fields already changed.
    width = static_cast<int32_t>(thumbnailWidth);
    height = static_cast<int32_t>(thumbnailHeight);
    scaled_.resize(width, height);
    scaleInto(decoded_, scaled_);
    TRyxMemoryStream thumbnail;
    const bool encoded = encode(scaled_, thumbnailQuality, thumbnail);
    if (encoded) {
        // New JPEG data: the decoded picture no longer matches it.
        jpegData_ = std::move(thumbnail);
        jpegData_.setMemoryDelta(jpegGrowthStep);
        decoded = false;
    }
    releasePictures();
    return encoded ? 1 : -1;
}

// Writes the scaled picture to outputJpeg_ and leaves the JPEG data alone. A target side of 0
// follows the aspect, so 640 x 0 from 1920 x 1080 gives 640 x 360, and 0 x 0 keeps the decoded
// size.
void TDatabaseImage::makeScaledJpeg(int32_t targetWidth, int32_t targetHeight, int32_t quality, int32_t)
{
    if (!hasData() || !decode()) {
        return;
    }
    const int64_t pictureWidth = decoded_.width;
    const int64_t pictureHeight = decoded_.height;
    int64_t scaledWidth = targetWidth;
    int64_t scaledHeight = targetHeight;
    if (targetWidth == 0 && targetHeight >= 1) {
        scaledWidth = scaledHeight * pictureWidth / pictureHeight;
    } else if (targetHeight == 0 && targetWidth > 0) {
        scaledHeight = scaledWidth * pictureHeight / pictureWidth;
    } else if (targetWidth == 0 && targetHeight == 0) {
        scaledWidth = decoded_.width;
        scaledHeight = decoded_.height;
    } else if (targetWidth < 1 || targetHeight < 1) {
        // Negative sides end as an empty picture, which encode refuses, so outputJpeg_ stays
        // empty.
        scaledWidth = 0;
        scaledHeight = 0;
    }
    // Cleared before the size check so that a refused size does not leave an earlier result
    // behind.
    outputJpeg_.clear();
    if (scaledWidth > 0 && scaledHeight > 0 && !databasePictureAllowed(scaledWidth, scaledHeight, "scaled picture")) {
        releasePictures();
        return;
    }
    scaled_.resize(static_cast<int32_t>(scaledWidth), static_cast<int32_t>(scaledHeight));
    scaleInto(decoded_, scaled_);
    encode(scaled_, quality, outputJpeg_);
    releasePictures();
}

// Adds a read-write lock that callers operate themselves. The image methods above take no lock, so
// threads sharing an image must hold it around them and pair each lock with its own kind of
// unlock. Decoding and scaling change members and need the write lock.
TtsDatabaseImage::TtsDatabaseImage() : lock_(std::make_unique<kova::TReadWriteLock>())
{
}

TtsDatabaseImage::~TtsDatabaseImage() = default;

void TtsDatabaseImage::lockRead()
{
    lock_->lockRead();
}
void TtsDatabaseImage::unlockRead()
{
    lock_->unlockRead();
}
void TtsDatabaseImage::lockWrite()
{
    lock_->lockWrite();
}
void TtsDatabaseImage::unlockWrite()
{
    lock_->unlockWrite();
}

}  // namespace vms_common::kova_core
