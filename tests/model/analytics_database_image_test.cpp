// Stored still pictures: thumbnails and scaled copies through libjpeg-turbo, copies and the scaling mode.
#include <gtest/gtest.h>

#include <turbojpeg.h>

#include <cmath>

#include "common/model/analytics/images/database_image.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"

namespace {

using namespace vms_common::kova_core;

struct JpegSize {
    int width = 0;
    int height = 0;
};

// A JPEG of the given size: a horizontal grey ramp, so orientation shows in the decoded pixels.
std::string makeJpeg(int width, int height)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The last column reaches 255 exactly, and max keeps a picture one pixel wide from
            // dividing by zero. At width 640, column 320 gets 320 * 255 / 639 = 127.
            const auto value = static_cast<unsigned char>(x * 255 / std::max(width - 1, 1));
            for (int c = 0; c < 3; ++c) {
                pixels[(static_cast<size_t>(y) * width + x) * 3 + c] = value;
            }
        }
    }
    tjhandle handle = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // Pitch 0 means tightly packed rows. With a null buffer the library allocates the output
    // itself, so it is copied into the string before tjFree releases it. Full colour resolution
    // and quality 95 keep the ramp close to its computed values.
    const int result = tjCompress2(handle, pixels.data(), width, 0, height, TJPF_BGR, &jpeg, &size, TJSAMP_444, 95, 0);
    std::string bytes = result == 0 ? std::string(reinterpret_cast<char*>(jpeg), size) : std::string();
    tjFree(jpeg);
    tjDestroy(handle);
    return bytes;
}

// Reads the header without decoding the picture. Data that cannot be read, including empty output,
// gives 0 x 0, which the tests use as the sign that no JPEG was made.
JpegSize sizeOf(const TRyxMemoryStream& jpeg)
{
    JpegSize size;
    tjhandle handle = tjInitDecompress();
    int subsampling = 0;
    int colourspace = 0;
    if (tjDecompressHeader3(handle, reinterpret_cast<unsigned char*>(jpeg.memory()),
                            static_cast<unsigned long>(jpeg.size()), &size.width, &size.height, &subsampling,
                            &colourspace) != 0) {
        size = JpegSize();
    }
    tjDestroy(handle);
    return size;
}

// The 1920 x 1080 picture is encoded once and shared by the tests of the suite, so a test that
// needs to alter it must work on a copy.
class DatabaseImageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { wide = new std::string(makeJpeg(1920, 1080)); }
    static void TearDownTestSuite() { delete wide; }
    void load(TDatabaseImage& image, const std::string& jpeg) const
    {
        image.setJpegData(jpeg.data(), static_cast<int32_t>(jpeg.size()));
    }
    static std::string* wide;
};
std::string* DatabaseImageTest::wide = nullptr;

TEST_F(DatabaseImageTest, ThumbnailKeepsTheAspectRatioAlongTheChosenSide)
{
    struct Case {
        const char* name;
        int pictureWidth;
        int pictureHeight;
        bool landscape;
        int32_t widthField;
        int32_t heightField;
        int expectedWidth;
        int expectedHeight;
    };
    // The picture's shape and the flag together choose the field that holds; the other is computed
    // and overwritten. Height 90 of a 1920 x 1080 picture gives width 90 * 1920 / 1080 = 160. For
    // the square picture, width 64 holds and the 5 in the height field is replaced by 64.
    const Case cases[] = {
        {"landscape, wide picture: height holds", 1920, 1080, true, 0, 90, 160, 90},
        {"portrait flag, wide picture: width holds", 1920, 1080, false, 160, 0, 160, 90},
        {"portrait flag, tall picture: height holds", 1080, 1920, false, 0, 160, 90, 160},
        {"landscape, tall picture: width holds", 1080, 1920, true, 90, 0, 90, 160},
        {"square picture: width holds", 400, 400, true, 64, 5, 64, 64},
    };
    for (const Case& c : cases) {
        TDatabaseImage image;
        // Width 1920 selects the shared picture, so a case of that width must also be 1080 high.
        load(image, c.pictureWidth == 1920 ? *wide : makeJpeg(c.pictureWidth, c.pictureHeight));
        image.width = c.widthField;
        image.height = c.heightField;
        EXPECT_EQ(image.makeThumbnail(c.landscape), 1) << c.name;
        EXPECT_EQ(image.width, c.expectedWidth) << c.name;
        EXPECT_EQ(image.height, c.expectedHeight) << c.name;
        const JpegSize size = sizeOf(image.jpegData());
        EXPECT_EQ(size.width, c.expectedWidth) << c.name;
        EXPECT_EQ(size.height, c.expectedHeight) << c.name;
        EXPECT_TRUE(image.decodedPicture().pixels.empty()) << c.name;  // freed after encoding
    }
}

// The two failures differ: 0 when there is no data at all, -1 when data is there but cannot be
// decoded. In the second case the stored bytes stay as they were.
TEST_F(DatabaseImageTest, ThumbnailWithoutUsableData)
{
    TDatabaseImage empty;
    EXPECT_EQ(empty.makeThumbnail(true), 0);
    TDatabaseImage broken;
    // Starts with genuine JPEG marker bytes, so a check of the first bytes alone would accept it.
    const std::string notAPicture = "\xff\xd8\xff\xe0 not a picture";
    load(broken, notAPicture);
    broken.height = 90;
    EXPECT_EQ(broken.makeThumbnail(true), -1);
    EXPECT_EQ(broken.jpegData().size(), notAPicture.size());
}

// The JPEG with the size its frame header claims replaced (the data still holds the real picture).
std::string withClaimedSize(std::string jpeg, int width, int height)
{
    // Begins after the two-byte start marker and looks for a frame header, FF C0 to FF C2. Two
    // length bytes and one precision byte follow the marker, which puts the height at i + 5 and
    // the width at i + 7, high byte first: 16385 is stored as 0x40 0x01. The loop bound keeps i +
    // 8 inside the data. Without a frame header the result is empty.
    for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
        const auto marker = static_cast<unsigned char>(jpeg[i + 1]);
        if (static_cast<unsigned char>(jpeg[i]) == 0xFF && marker >= 0xC0 && marker <= 0xC2) {
            jpeg[i + 5] = static_cast<char>(height >> 8);
            jpeg[i + 6] = static_cast<char>(height);
            jpeg[i + 7] = static_cast<char>(width >> 8);
            jpeg[i + 8] = static_cast<char>(width);
            return jpeg;
        }
    }
    return std::string();
}

TEST_F(DatabaseImageTest, PictureHeaderClaimingAHugeSizeIsRefused)
{
    vexor::test::ScopedLogCapture capture;
    // 287 bytes whose header claims 65500 x 65500: decoding would zero-fill 12.9 GB first.
    const std::string huge =
        vexor::test::readFile(vexor::test::dataDir() + "/model/analytics/header_claims_65500x65500.jpg");
    ASSERT_EQ(huge.size(), 287u);
    TDatabaseImage image;
    load(image, huge);
    image.height = 90;
    EXPECT_EQ(image.makeThumbnail(true), -1);
    EXPECT_EQ(image.jpegData().size(), huge.size());
    // makeScaledJpeg is not checked through a result here; a refusal shows as empty output.
    image.makeScaledJpeg(0, 0, 75, 0);
    EXPECT_EQ(image.outputJpeg().size(), 0u);
    EXPECT_TRUE(capture->contains("error", "TDatabaseImage: picture of 65500 x 65500 refused"));

    const std::string small = makeJpeg(16, 16);
    // The first two rows are too long on one side. The third has shorter sides but 8193 * 8192 =
    // 67117056 pixels. The fourth is refused with halfHeight set, which doubles its 8193 rows to
    // 16386.
    const struct {
        int width;
        int height;
        bool halfHeight;
    } refused[] = {{16385, 16, false}, {16, 16385, false}, {8193, 8192, false}, {16, 8193 * 1, true}};
    for (const auto& c : refused) {
        // Without this, the message of the previous row would satisfy the check below.
        capture->clear();
        TDatabaseImage claimed;
        load(claimed, withClaimedSize(small, c.width, c.height));
        claimed.halfHeight = c.halfHeight;
        claimed.height = 90;
        EXPECT_EQ(claimed.makeThumbnail(true), -1) << c.width << "x" << c.height;
        EXPECT_TRUE(capture->contains("refused")) << c.width << "x" << c.height;
    }
}

TEST_F(DatabaseImageTest, SizeFieldsBeyondTheBoundsAreRefused)
{
    vexor::test::ScopedLogCapture capture;
    TDatabaseImage image;
    load(image, *wide);
    // The width follows from the picture's shape: 65500 * 1920 / 1080 = 116444. The refusal must
    // leave both size fields and the stored JPEG untouched, so width is still 0 afterwards.
    image.height = 65500;  // as a server may send it: the thumbnail would be 116444 wide
    EXPECT_EQ(image.makeThumbnail(true), -1);
    EXPECT_EQ(image.jpegData().size(), wide->size());
    EXPECT_EQ(image.height, 65500);
    EXPECT_EQ(image.width, 0);
    EXPECT_TRUE(capture->contains("error", "TDatabaseImage: thumbnail of 116444 x 65500 refused"));
    // One side is enough for a refusal in the first two pairs; the third, 12000 x 12000, asks for
    // 144 million pixels.
    for (const auto& [width, height] : {std::pair{20000, 0}, std::pair{0, 16385}, std::pair{12000, 12000}}) {
        image.makeScaledJpeg(width, height, 75, 0);
        EXPECT_EQ(image.outputJpeg().size(), 0u) << width << "x" << height;
    }
    // The same object still scales normally after the refusals.
    image.makeScaledJpeg(320, 0, 75, 0);
    EXPECT_EQ(sizeOf(image.outputJpeg()).width, 320);
}

TEST_F(DatabaseImageTest, JpegDataBeyondTheFrameCapIsNotDecoded)
{
    vexor::test::ScopedLogCapture capture;
    std::string padded = makeJpeg(16, 16);
    padded.resize(16u * 1024u * 1024u + 1u, '\0');  // decoders ignore what follows the end marker
    TDatabaseImage image;
    load(image, padded);
    image.width = 8;
    image.height = 8;
    EXPECT_EQ(image.makeThumbnail(true), -1);
    EXPECT_TRUE(capture->contains("error", "TDatabaseImage: JPEG data of 16777217 bytes refused"));
    // Exactly 16 MiB, 16777216 bytes, is accepted. One byte more was refused above, so the two
    // calls pin the cap from both sides.
    padded.resize(16u * 1024u * 1024u);
    load(image, padded);
    EXPECT_EQ(image.makeThumbnail(true), 1);
}

TEST_F(DatabaseImageTest, ScaledJpegSizes)
{
    struct Case {
        int32_t width;
        int32_t height;
        int expectedWidth;
        int expectedHeight;
    };
    // A zero side is computed from the other one: height 540 gives width 540 * 1920 / 1080 = 960,
    // and width 320 gives height 180. Two zeros keep the original size, two positive sides are
    // taken as they are even if that distorts the picture, and a negative side gives no output.
    const Case cases[] = {{0, 0, 1920, 1080},   {0, 540, 960, 540}, {320, 0, 320, 180},
                          {100, 100, 100, 100}, {-1, 50, 0, 0},     {50, -3, 0, 0}};
    for (const Case& c : cases) {
        TDatabaseImage image;
        load(image, *wide);
        image.makeScaledJpeg(c.width, c.height, 75, 0);
        const JpegSize size = sizeOf(image.outputJpeg());
        EXPECT_EQ(size.width, c.expectedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(size.height, c.expectedHeight) << c.width << "x" << c.height;
        EXPECT_EQ(image.jpegData().size(), wide->size());  // the picture itself stays
    }
}

TEST_F(DatabaseImageTest, ScalingModeAveragesOnlyWhenBothSidesShrink)
{
    TDatabaseImage image;
    load(image, *wide);
    // The scaled pixels are read further down, after encoding, and keepPictures has to be set for
    // them to be kept.
    image.keepPictures = true;
    // 960 x 540 shrinks both sides and is averaged. In the next call just the width shrinks, and
    // in the one after it both sides grow; those two use the bilinear scaler.
    image.makeScaledJpeg(960, 0, 75, 0);
    EXPECT_EQ(image.scalingMode(), scalingArea);
    image.makeScaledJpeg(960, 1080, 75, 0);
    EXPECT_EQ(image.scalingMode(), scalingBilinear);
    image.makeScaledJpeg(2000, 1200, 75, 0);
    EXPECT_EQ(image.scalingMode(), scalingBilinear);

    // Both scalers keep the ramp: dark on the left, bright on the right.
    load(image, makeJpeg(640, 360));
    // From 640 x 360, width 160 shrinks both sides and width 800 enlarges them, so both scalers
    // are exercised.
    for (int32_t width : {160, 800}) {
        image.makeScaledJpeg(width, 0, 90, 0);
        const DatabasePicture& scaled = image.scaledPicture();
        ASSERT_EQ(scaled.width, width);
        // Offset of the first pixel of the middle row at three bytes a pixel; for 160 x 90 that is
        // 45 * 160 * 3 = 21600.
        const size_t row = static_cast<size_t>(scaled.height / 2) * scaled.width * 3;
        EXPECT_LT(scaled.pixels[row], 10) << width;
        EXPECT_GT(scaled.pixels[row + static_cast<size_t>(scaled.width - 1) * 3], 245) << width;
        EXPECT_NEAR(scaled.pixels[row + static_cast<size_t>(scaled.width / 2) * 3], 128, 6) << width;
    }
}

TEST_F(DatabaseImageTest, RotationAndFieldDoublingApplyAfterDecoding)
{
    TDatabaseImage turned;
    load(turned, makeJpeg(64, 32));
    turned.rotation = 90;
    turned.keepPictures = true;
    turned.makeScaledJpeg(0, 0, 90, 0);
    ASSERT_EQ(turned.decodedPicture().width, 32);
    ASSERT_EQ(turned.decodedPicture().height, 64);
    // A clockwise quarter turn puts the ramp's dark left edge at the top.
    const auto& pixels = turned.decodedPicture().pixels;
    EXPECT_LT(pixels[0], 20);
    // The first pixel of the last row: the turned picture is 32 wide, so row 63 starts at byte 63
    // * 32 * 3 = 6048. A turn the other way would swap dark and bright.
    EXPECT_GT(pixels[(static_cast<size_t>(63) * 32) * 3], 235);

    TDatabaseImage field;
    load(field, makeJpeg(64, 32));
    // The 32 stored rows are taken as half the picture's height, so the output has 64 while the
    // width stays.
    field.halfHeight = true;
    field.makeScaledJpeg(0, 0, 90, 0);
    const JpegSize size = sizeOf(field.outputJpeg());
    EXPECT_EQ(size.width, 64);
    EXPECT_EQ(size.height, 64);
}

TEST_F(DatabaseImageTest, CopiesTakeTheFieldsAndNotTheDecodedState)
{
    TDatabaseImage source;
    load(source, *wide);
    source.id = 11;
    source.secondNumber = 12;
    source.flagA = true;
    source.numberA = 13;
    source.flagB = true;
    source.blockA = {1, 2, 3, 4};
    source.rotation = 180;
    source.halfHeight = true;
    source.interlaced = true;
    source.width = 160;
    source.height = 90;
    source.deviceId = 14;
    source.name = "Gate";
    source.active = false;
    source.keepPictures = true;
    // Setting a small picture directly marks the source as decoded without a real decode. The
    // assertion on it gives the later check that the copy is not decoded its meaning.
    DatabasePicture picture;
    picture.resize(2, 2);
    source.setDecodedPicture(picture);
    ASSERT_TRUE(source.decoded);

    // The active and keepPictures fields do not travel with a copy. The source holds the opposite
    // of the values expected here, so copying them by mistake would fail the test.
    TDatabaseImage copy(source);
    EXPECT_FALSE(copy.decoded);
    EXPECT_FALSE(copy.keepPictures);
    EXPECT_TRUE(copy.active);
    EXPECT_EQ(copy.id, 11);
    EXPECT_EQ(copy.secondNumber, 12);
    EXPECT_TRUE(copy.flagA);
    EXPECT_EQ(copy.numberA, 13);
    EXPECT_TRUE(copy.flagB);
    // The outer parentheses keep the macro from splitting its argument at the commas inside the
    // braces.
    EXPECT_EQ(copy.blockA, (std::array<int32_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(copy.rotation, 180);
    EXPECT_TRUE(copy.halfHeight);
    EXPECT_TRUE(copy.interlaced);
    EXPECT_EQ(copy.width, 160);
    EXPECT_EQ(copy.height, 90);
    EXPECT_EQ(copy.deviceId, 14);
    EXPECT_EQ(copy.getName(), "Gate");
    EXPECT_EQ(copy.jpegData().size(), wide->size());
    EXPECT_TRUE(copy.decodedPicture().pixels.empty());
}

TEST_F(DatabaseImageTest, FilesRoundTrip)
{
    vexor::test::TempDir temp;
    TDatabaseImage image;
    load(image, *wide);
    ASSERT_TRUE(image.saveToFile(temp.path() + "/ref.jpg"));
    TDatabaseImage back;
    // A failed load returns false and leaves the new object without data.
    EXPECT_FALSE(back.loadFromFile(temp.path() + "/missing.jpg"));
    EXPECT_FALSE(back.hasData());
    ASSERT_TRUE(back.loadFromFile(temp.path() + "/ref.jpg"));
    // Built from pointer and length because JPEG data contains zero bytes. Equality with the
    // source shows that the bytes are stored as they are, not encoded again.
    EXPECT_EQ(std::string(back.jpegData().memory(), back.jpegData().size()), *wide);
}

}  // namespace
