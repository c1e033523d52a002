// Still pictures held as JPEG bytes, with what is needed to decode, scale and re-encode them (device
// reference pictures, server snapshots, search and export pictures), and the guarded picture list.
//
//   TDatabaseImage image;
//   image.setJpegData(bytes, length);
//   image.setHeightField(90);
//   image.makeThumbnail(true);              // a landscape 1920x1080 picture becomes 160x90 JPEG data
//
// Decoding and encoding are libjpeg-turbo's; pictures are held as 24-bit BGR. Sizes come from outside (a
// picture's header, a server's size fields), so no picture beyond 16384 pixels per side or 8192 x 8192
// pixels in all is made, and no JPEG data beyond 16 MiB is decoded: such a request fails and is logged.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/base/lists/typed_list.h"
#include "common/base/streams/memory_stream.h"

namespace kova {
class TReadWriteLock;
}

namespace vms_common::kova_core {

// A 24-bit BGR picture, rows without padding.
struct DatabasePicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;

    void resize(int32_t newWidth, int32_t newHeight);
    // Frees the pixel memory; the size becomes 0 x 0.
    void release();
    bool empty() const { return width <= 0 || height <= 0; }
};

// Scaling modes of scalingMode: bilinear, or area averaging when shrinking both ways.
constexpr int32_t scalingBilinear = 1;
constexpr int32_t scalingArea = 2;
// makeThumbnail's encoding quality.
constexpr int32_t thumbnailQuality = 80;

class TDatabaseImage {
public:
    TDatabaseImage();
    // Copies the identity, geometry and name fields and the JPEG bytes (setJpegData); decoded and keep
    // pictures start false, active true.
    TDatabaseImage(const TDatabaseImage& other);
    TDatabaseImage& operator=(const TDatabaseImage&) = delete;
    virtual ~TDatabaseImage();

    // JPEG data := exactly these bytes, position 0; decoded := false.
    void setJpegData(const void* bytes, int32_t length);
    bool hasData() const { return jpegData_.size() > 0; }
    const TRyxMemoryStream& jpegData() const { return jpegData_; }
    bool loadFromFile(const std::string& path);
    bool saveToFile(const std::string& path);

    // Copies the picture into the decoded picture; decoded := true.
    void setDecodedPicture(const DatabasePicture& picture);
    // scalingArea when the scaled picture is smaller than the decoded one in both width and height, else
    // scalingBilinear.
    int32_t scalingMode() const;
    // Replaces the JPEG data by a thumbnail (quality 80). With landscape and a wide picture (or without
    // landscape and a tall one) the height field holds and the width field is set from the aspect ratio;
    // otherwise the width field holds and the height field is set. Returns 0 without JPEG data, -1 when
    // the data does not decode or encode, 1 on success.
    int32_t makeThumbnail(bool landscape);
    // Encodes a scaled copy into the output JPEG, keeping the aspect ratio: width 0 follows the height,
    // height 0 follows the width, both 0 keep the decoded size. Nothing without data or when decoding
    // fails. The scaler variant is accepted for callers and not used (one scaler per mode here).
    void makeScaledJpeg(int32_t width, int32_t height, int32_t quality, int32_t scalerVariant);
    const TRyxMemoryStream& outputJpeg() const { return outputJpeg_; }

    const DatabasePicture& decodedPicture() const { return decoded_; }
    const DatabasePicture& scaledPicture() const { return scaled_; }

    int32_t id = 0;
    int32_t secondNumber = 0;
    // The moment the picture shows (a day count, UTC) when its source knows it, as a picture taken from a
    // video panel does; 0 otherwise.
    double pictureTime = 0;
    bool active = true;
    // Copied with the picture, not interpreted.
    bool flagA = false;
    int32_t numberA = 0;
    bool flagB = false;
    std::array<int32_t, 4> blockA{};
    // Degrees applied after decoding; multiples of 90 turn the picture clockwise, other angles are not
    // applied.
    int32_t rotation = 0;
    // The picture is one field of an interlaced frame and is doubled in height after decoding.
    bool halfHeight = false;
    // De-interlace (blend each odd row from its neighbours) after decoding.
    bool interlaced = false;
    int32_t width = 0;
    int32_t height = 0;
    int32_t deviceId = 0;
    std::string name;
    // The uid ("CameraUid") of the device the picture belongs to, when its server knows the device.
    std::string cameraUid;
    bool decoded = false;
    bool keepPictures = false;

    const std::string& getName() const { return name; }
    void setName(const std::string& text) { name = text; }

protected:
    // Decodes the JPEG data into the decoded picture (half height, interlace and rotation applied) at the
    // largest scale the decoder offers whose result fits fitWidth x fitHeight after the rotation (0 for a
    // side: no limit; the smallest scale when none fits). True on success.
    bool decodeFitting(int32_t fitWidth, int32_t fitHeight);
    // Scales the decoded picture to exactly width x height into the scaled picture and replaces the JPEG
    // data by its encoding (decoded stays true: the picture now matches the data). False, the data
    // unchanged, without a decoded picture or for a size beyond the bounds.
    bool encodeDecodedAs(int32_t width, int32_t height, int32_t quality);
    // Frees both working pictures whatever keepPictures says; decoded := false.
    void clearPictures();

private:
    bool decode();
    bool encode(const DatabasePicture& picture, int32_t quality, TRyxMemoryStream& out);
    void scaleInto(const DatabasePicture& source, DatabasePicture& target) const;
    void releasePictures();

    TRyxMemoryStream jpegData_;
    DatabasePicture decoded_;
    DatabasePicture scaled_;
    TRyxMemoryStream outputJpeg_;
};

// A picture that a network thread writes and the UI thread reads: writers take the write lock around
// setJpegData and the rotation, half-height and interlaced fields; readers the read lock while they copy or
// show it.
class TtsDatabaseImage : public TDatabaseImage {
public:
    TtsDatabaseImage();
    ~TtsDatabaseImage() override;

    void lockRead();
    void unlockRead();
    void lockWrite();
    void unlockWrite();
    kova::TReadWriteLock& lock() { return *lock_; }

private:
    std::unique_ptr<kova::TReadWriteLock> lock_;
};

// The stored still pictures of a device, under the list's reader/writer lock.
class TDatabaseImageList : public kova::TSharedSafeTypedList<TDatabaseImage*> {
public:
    explicit TDatabaseImageList(bool ownsItems) : kova::TSharedSafeTypedList<TDatabaseImage*>(ownsItems) {}
};

}  // namespace vms_common::kova_core
