/*
 * Checks the client of the outside lens library against the fake one in two layers: LensLibrary,
 * which loads the library and binds its exports, and FisheyeDewarpImmervision, which drives it
 * frame by frame. FakeLens opens the same file as well, and so reads the records and sets the
 * answers of the copy the client uses. Those records are global to that copy, so a test makes its
 * FakeLens first, which resets them, and often clears them again just before the step it checks.
 * Other tests cover a library that is missing, incomplete or lying in a folder that must not be
 * searched.
 */
#include "common/media/dewarp/fisheye_dewarp_immervision.h"
#include "common/media/dewarp/lens_library.h"

#include "common/platform/platform_system.h"
#include "common/system/os/os_utilities.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

using vms_common::fish_eye::FisheyeDewarpImmervision;
using vms_common::fish_eye::LensLibrary;
using vms_common::fish_eye::lensList;
using vms_common::graphics::RyxBitmap;
using LensBytes = std::array<uint8_t, 3>;

constexpr int kLensCeiling = vms_common::fish_eye::DewarpCeiling;
constexpr int kLensFloor = vms_common::fish_eye::DewarpFloor;
constexpr int kLensWall = vms_common::fish_eye::DewarpWall;
const LensBytes kErrorBytes{0x23, 0xCD, 0xC2};  // 0x23CDC2 written blue, green, red

// The fake library's controls, reached through a handle of the test's own (the same loaded copy the
// binding under test uses, so its records are shared).
class FakeLens {
public:
    explicit FakeLens(const std::string& path = VEXOR_FAKE_LENS_LIBRARY)
    {
        std::string error;
        handle_ = vexor::platform::openLibrary(path, &error);
        // A constructor cannot use the ASSERT macros, which return from the function, so a failure
        // is reported here and the code goes on.
        EXPECT_NE(handle_, nullptr) << error;
        bind("FakeLens_Reset", reset_);
        bind("FakeLens_SetResults", setResults_);
        bind("FakeLens_AnswerTilt", answerTilt_);
        bind("FakeLens_Calls", calls_);
        bind("FakeLens_Params", params_);
        bind("FakeLens_LastCall", lastCall_);
        bind("FakeLens_LastLens", lastLens_);
        bind("FakeLens_Instances", instances_);
        // Records can outlast a test while the library stays loaded, so every FakeLens starts by
        // clearing them.
        if (reset_) {
            reset_();
        }
    }
    ~FakeLens()
    {
        if (handle_) {
            vexor::platform::closeLibrary(handle_, nullptr);
        }
    }

    // Splits the library's text, one name per line, into a list of its own, so later calls do not
    // change the result.
    std::vector<std::string> calls() const
    {
        std::vector<std::string> out;
        std::istringstream in(calls_());
        for (std::string line; std::getline(in, line);) {
            out.push_back(line);
        }
        return out;
    }
    int count(const std::string& name) const
    {
        const auto all = calls();
        return int(std::count(all.begin(), all.end(), name));
    }
    // Does more than its name says: the library also forgets forced results, the tilt answer and
    // the last lens name. Call setResults() or answerTilt() after it, not before.
    void clearCalls() { reset_(); }
    void setResults(int setVideoParams, int update) { setResults_(setVideoParams, update); }
    void answerTilt(bool on, float value) { answerTilt_(on ? 1 : 0, value); }
    // width, height, width2, height2, reserved bytes zero; pixel pointer now held.
    std::array<int32_t, 5> params(int which, const void** pixels) const
    {
        std::array<int32_t, 5> out{};
        params_(which, out.data(), pixels);
        return out;
    }
    std::array<int32_t, 3> arguments() const
    {
        std::array<int32_t, 3> args{};
        // The export fills all three arrays whatever the caller wants, so the unused ones need
        // room too.
        float position[3];
        int32_t tail[2];
        lastCall_(args.data(), position, tail);
        return args;
    }
    std::array<float, 3> position(std::array<int32_t, 2>* tail = nullptr) const
    {
        int32_t args[3];
        std::array<float, 3> position{};
        std::array<int32_t, 2> t{};
        lastCall_(args, position.data(), t.data());
        if (tail) {
            *tail = t;
        }
        return position;
    }
    std::string lastLens() const { return lastLens_(); }
    int instances() const { return instances_(); }

private:
    // F is taken from the member passed in. The cast checks nothing, so the pointer types declared
    // below must match the signatures of the exports.
    template <typename F>
    void bind(const char* name, F& f)
    {
        f = reinterpret_cast<F>(vexor::platform::librarySymbol(handle_, name));
        EXPECT_NE(f, nullptr) << name;
    }

    void* handle_ = nullptr;
    void (*reset_)() = nullptr;
    void (*setResults_)(int32_t, int32_t) = nullptr;
    void (*answerTilt_)(int32_t, float) = nullptr;
    const char* (*calls_)() = nullptr;
    void (*params_)(int32_t, int32_t*, const void**) = nullptr;
    void (*lastCall_)(int32_t*, float*, int32_t*) = nullptr;
    const char* (*lastLens_)() = nullptr;
    int32_t (*instances_)() = nullptr;
};

void lensFillSource(RyxBitmap& bitmap, int width, int height)
{
    bitmap.setFormat(0);
    bitmap.resize(width, height, false);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bitmap.plane(0) + int64_t(y) * bitmap.stride(0);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = uint8_t(x);
            row[3 * x + 1] = uint8_t(y);
            // Holds the 256-pixel block of x and y, plus 1 so that it is not zero at the sizes
            // used: (1000, 700) becomes {232, 188, 51}, from 1 + 3 x 16 + 2.
            row[3 * x + 2] = uint8_t(1 + (x >> 8) * 16 + (y >> 8));
        }
    }
}

void lensSized(RyxBitmap& bitmap, int width, int height, uint8_t value = 77)
{
    bitmap.setFormat(0);
    bitmap.resize(width, height, false);
    std::memset(bitmap.plane(0), value, size_t(bitmap.stride(0)) * size_t(height));
}

LensBytes lensBytesAt(const RyxBitmap& bitmap, int x, int y)
{
    const uint8_t* p = bitmap.plane(0) + int64_t(y) * bitmap.stride(0) + 3 * x;
    return {p[0], p[1], p[2]};
}

// A black picture whose other pixels are all in the error colour, gathered near the middle.
void expectErrorText(const RyxBitmap& target)
{
    int text = 0;
    long sumX = 0;
    long sumY = 0;
    for (int y = 0; y < target.height(); ++y) {
        for (int x = 0; x < target.width(); ++x) {
            const LensBytes b = lensBytesAt(target, x, y);
            if (b == LensBytes{0, 0, 0}) {
                continue;
            }
            EXPECT_EQ(b, kErrorBytes) << x << "," << y;
            ++text;
            sumX += x;
            sumY += y;
        }
    }
    // Has to stop the function when it fails, because the averages below divide by this count.
    ASSERT_GT(text, 30) << "an error text is drawn";
    // The average position of the text pixels may lie an eighth of the size off the middle: on a
    // 320x240 target, 40 pixels across and 30 down.
    EXPECT_NEAR(double(sumX) / text, target.width() / 2.0, target.width() / 8.0);
    EXPECT_NEAR(double(sumY) / text, target.height() / 2.0, target.height() / 8.0);
}

TEST(LensLibrary, ListsTheLensesOfTheLibrary)
{
    FakeLens fake;
    EXPECT_EQ(lensList(VEXOR_FAKE_LENS_LIBRARY), (std::vector<std::string>{"ImmerVision RPL", "B4"}));
    LensLibrary library(VEXOR_FAKE_LENS_LIBRARY);
    ASSERT_TRUE(library.available());
    EXPECT_EQ(library.lensName(1), "B4");
    // An index past the end or below zero gives an empty name, not an error.
    EXPECT_EQ(library.lensName(2), "");
    EXPECT_EQ(library.lensName(-1), "");
    EXPECT_EQ(library.errorMessage(12), "Lens error 12");
}

TEST(LensLibrary, InterfaceIsMadeOnLoadingAndDeletedBeforeRelease)
{
    // Made before the LensLibrary, or its reset would wipe out the first record. Its own handle
    // also keeps the library loaded after the LensLibrary has let go, so the deletion can still be
    // read.
    FakeLens fake;
    {
        LensLibrary library(VEXOR_FAKE_LENS_LIBRARY);
        EXPECT_EQ(fake.calls(), std::vector<std::string>{"NewInterface"});
        EXPECT_EQ(fake.instances(), 1);
    }
    EXPECT_EQ(fake.calls(), (std::vector<std::string>{"NewInterface", "DeleteInterface"}));
    EXPECT_EQ(fake.instances(), 0);
}

TEST(LensLibrary, MissingLibraryOrExportMakesItUnavailable)
{
    // In turn: a file that does not exist, a library lacking one export, a bare name, a relative
    // path and an empty path. One missing export is enough to make the whole library unavailable.
    const std::string cases[] = {"/nonexistent/folder/libCwrapperDLL.so", VEXOR_FAKE_LENS_WITHOUT_UPDATE,
                                 "libCwrapperDLL.so", "fake_lens/libCwrapperDLL.so", ""};
    for (const std::string& path : cases) {
        LensLibrary library(path);
        EXPECT_FALSE(library.available()) << path;
        EXPECT_FALSE(library.loadError().empty()) << path;
        // The calls still work on an unavailable library and give neutral answers, so callers need
        // not check before each one.
        EXPECT_EQ(library.lensCount(), 0);
        EXPECT_EQ(library.lensName(0), "");
        EXPECT_EQ(library.errorMessage(3), "");
        EXPECT_EQ(library.update(), 0);
        EXPECT_TRUE(lensList(path).empty()) << path;
    }
    // The program's own library folder (beside the test program) has no lens library.
    EXPECT_EQ(vms_common::fish_eye::lensLibraryPath(),
              std::filesystem::path(vexor::platform::executablePath()).parent_path().string() +
                  "/lib/libCwrapperDLL.so");
    // Without a path, both the class and lensList() use the folder of the program.
    EXPECT_FALSE(LensLibrary().available());
    EXPECT_TRUE(lensList().empty());
}

TEST(LensLibrary, OnlyTheProgramsLibraryFolderIsSearched)
{
    VEXOR_REQUIRE_PROGRAM(cp, "cp");
    vexor::test::TempDir dir;
    const std::string bin = dir.file("bin");
    const std::string planted = dir.file("planted");
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(planted);
    // The library path is built from the folder of the running executable, so the probe is copied
    // to make the temporary folder its home. It writes the number of lenses and their names to the
    // file it is given.
    const std::string probe = bin + "/lens_probe";
    std::filesystem::copy_file(VEXOR_LENS_PROBE, probe);
    std::filesystem::copy_file(VEXOR_FAKE_LENS_LIBRARY, planted + "/libCwrapperDLL.so");
    const std::string marker = dir.file("loaded");
    const std::string out = dir.file("lenses");

    // A library of that name on the search path (and in the working folder) is never loaded.
    vexor::test::ScopedEnv searchPath("LD_LIBRARY_PATH", planted.c_str());
    vexor::test::ScopedEnv loadMarker("FAKE_LENS_LOAD_MARKER", marker.c_str());
    ASSERT_EQ(kova::executeProcessAndWait(probe, {out}), 0);
    EXPECT_EQ(vexor::test::readFile(out), "0\n");
    // Stronger than the empty list above: without the marker, not even the code that runs on
    // loading was reached.
    EXPECT_FALSE(std::filesystem::exists(marker));

    // Placed in the program's library folder it is.
    std::filesystem::create_directories(bin + "/lib");
    std::filesystem::copy_file(VEXOR_FAKE_LENS_LIBRARY, bin + "/lib/libCwrapperDLL.so");
    ASSERT_EQ(kova::executeProcessAndWait(probe, {out}), 0);
    // The environment is unchanged, so the place of the file alone makes the difference.
    EXPECT_EQ(vexor::test::readFile(out), "2\nImmerVision RPL\nB4\n");
    EXPECT_TRUE(std::filesystem::exists(marker));
}

TEST(FisheyeImmervision, EqualFramesSetTheParametersOnce)
{
    FakeLens fake;
    FisheyeDewarpImmervision dewarper(VEXOR_FAKE_LENS_LIBRARY);
    RyxBitmap source;
    lensFillSource(source, 1280, 720);
    RyxBitmap target;
    lensSized(target, 640, 360);
    // Drops the NewInterface recorded when the dewarper loaded the library.
    fake.clearCalls();
    dewarper.dewarp(source, target, true);
    dewarper.dewarp(source, target, true);
    // The second frame leaves out SetVideoParams because nothing it depends on has changed, while
    // position and update are sent for every frame.
    EXPECT_EQ(fake.calls(),
              (std::vector<std::string>{"SetVideoParams", "SetPosition", "Update", "SetPosition", "Update"}));
    EXPECT_FALSE(dewarper.outlineCollected) << "the outline is not collected";
    // Value, mode and mount as the library receives them: mode 0 is a view, and the dewarper's
    // default location arrives as mount 1.
    EXPECT_EQ(fake.arguments(), (std::array<int32_t, 3>{260, 0, 1}));

    fake.clearCalls();
    dewarper.lensType = "B4";
    dewarper.dewarp(source, target, false);
    // The lens goes first, and the parameters are sent again although the sizes are the same.
    EXPECT_EQ(fake.calls(), (std::vector<std::string>{"SetLens", "SetVideoParams", "SetPosition", "Update"}));
    EXPECT_EQ(fake.lastLens(), "B4");

    fake.clearCalls();
    dewarper.location = kLensWall;
    dewarper.dewarp(source, target, false);
    EXPECT_EQ(fake.count("SetVideoParams"), 1);
    EXPECT_EQ(fake.arguments(), (std::array<int32_t, 3>{260, 0, 0})) << "wall is mount 0";
    dewarper.location = kLensFloor;
    dewarper.dewarp(source, target, false);
    EXPECT_EQ(fake.arguments(), (std::array<int32_t, 3>{260, 0, 2}));

    fake.clearCalls();
    lensSized(target, 320, 180);
    dewarper.dewarp(source, target, false);
    EXPECT_EQ(fake.count("SetVideoParams"), 1) << "a new target size";
}

TEST(FisheyeImmervision, PicturesTheLibraryCannotTakeGoThroughCopies)
{
    FakeLens fake;
    FisheyeDewarpImmervision dewarper(VEXOR_FAKE_LENS_LIBRARY);
    RyxBitmap source;
    lensFillSource(source, 1278, 720);
    // 1278 pixels take 3834 bytes, but a row here is 3836 long. The library assumes 3 x width and
    // would slip by 2 bytes with each row, hence the copy 1280 pixels wide, whose rows are 3840
    // bytes without a gap.
    ASSERT_EQ(source.stride(0), 3836);
    RyxBitmap target;
    lensSized(target, 640, 360);
    dewarper.dewarp(source, target, false);
    EXPECT_TRUE(dewarper.usesSourceCopy());
    EXPECT_FALSE(dewarper.usesTargetCopy());
    const void* pixels = nullptr;
    EXPECT_EQ(fake.params(0, &pixels), (std::array<int32_t, 5>{1280, 720, 1280, 720, 1}));
    EXPECT_NE(pixels, source.plane(0));
    EXPECT_EQ(fake.params(1, &pixels), (std::array<int32_t, 5>{640, 360, 640, 360, 1}));
    // A target that already has tight rows is handed over directly, so the library draws straight
    // into it.
    EXPECT_EQ(pixels, target.plane(0));
    // The library read the copy as tight rows: the target shows the source pixel by pixel.
    for (int y = 0; y < 360; y += 17) {
        for (int x = 0; x < 640; x += 13) {
            ASSERT_EQ(lensBytesAt(target, x, y), lensBytesAt(source, x, y)) << x << "," << y;
        }
    }

    RyxBitmap direct;
    lensFillSource(direct, 1280, 720);
    ASSERT_EQ(direct.stride(0), 3840);
    // Now the target is the one with padding: 638 pixels take 1914 bytes, which is not a whole
    // number of 4-byte units. The library draws into a copy 640 wide, and the result is brought
    // back into the target.
    RyxBitmap odd;
    lensSized(odd, 638, 358);
    dewarper.dewarp(direct, odd, false);
    // The flags follow the latest frame, so the source copy of the call before is no longer
    // reported.
    EXPECT_FALSE(dewarper.usesSourceCopy());
    EXPECT_TRUE(dewarper.usesTargetCopy());
    EXPECT_EQ(fake.params(0, &pixels)[0], 1280);
    EXPECT_EQ(pixels, direct.plane(0));
    EXPECT_EQ(fake.params(1, &pixels)[0], 640);
    // The fake copies without scaling, so equal coordinates must show equal pixels, and a slip in
    // the row length would appear further down.
    for (int y = 0; y < 358; y += 11) {
        for (int x = 0; x < 638; x += 7) {
            ASSERT_EQ(lensBytesAt(odd, x, y), lensBytesAt(direct, x, y)) << x << "," << y;
        }
    }
}

TEST(FisheyeImmervision, TiltAndFieldOfViewGivenToTheLibrary)
{
    // Passed tilts are 90 - tilt for the ceiling, -90 - tilt for the floor and -tilt for the wall.
    // The library's answer goes back the same way: on the ceiling 50 becomes 90 - 50 = 40. Fields
    // of view fit 140 - 1.35 x zoom, so zoom 50 gives 72.5 and zoom 100 gives 5, except that zoom
    // 0 gives 180.
    struct Case {
        int location;
        float tilt;
        float zoom;
        bool answer;
        float answerValue;
        float passedTilt;
        float fieldOfView;
        float tiltAfter;
    } cases[] = {
        {kLensCeiling, 30, 0, false, 0, 60, 180, 30}, {kLensCeiling, 30, 50, true, 50, 60, 72.5f, 40},
        {kLensFloor, 30, 100, false, 0, -120, 5, 30}, {kLensFloor, -20, 10, true, -60, -70, 126.5f, -30},
        {kLensWall, 20, 0, false, 0, -20, 180, 20},   {kLensWall, 20, 0, true, 5, -20, 180, -5},
    };
    FakeLens fake;
    RyxBitmap source;
    lensFillSource(source, 640, 480);
    RyxBitmap target;
    lensSized(target, 320, 240);
    for (const Case& c : cases) {
        // A new dewarper per case, because an answered tilt is written back into it and would
        // carry over.
        FisheyeDewarpImmervision dewarper(VEXOR_FAKE_LENS_LIBRARY);
        dewarper.location = c.location;
        dewarper.tilt = c.tilt;
        dewarper.zoom = c.zoom;
        dewarper.pan = 33;
        fake.answerTilt(c.answer, c.answerValue);
        dewarper.dewarp(source, target, false);
        std::array<int32_t, 2> tail{};
        const auto position = fake.position(&tail);
        EXPECT_FLOAT_EQ(position[0], 33) << "pan as it is";
        EXPECT_FLOAT_EQ(position[1], c.passedTilt) << c.location << " " << c.tilt;
        EXPECT_FLOAT_EQ(position[2], c.fieldOfView) << c.zoom;
        EXPECT_EQ(tail, (std::array<int32_t, 2>{0, 1}));
        // Without an answer the fake leaves the passed tilt alone, and converting it back gives
        // the value the test set: 90 - 60 = 30.
        EXPECT_FLOAT_EQ(dewarper.tilt, c.tiltAfter);
        EXPECT_FLOAT_EQ(dewarper.pan, 33);
    }
    fake.answerTilt(false, 0);
}

TEST(FisheyeImmervision, PanoramaMode)
{
    FakeLens fake;
    FisheyeDewarpImmervision dewarper(VEXOR_FAKE_LENS_LIBRARY);
    RyxBitmap source;
    lensFillSource(source, 640, 480);
    RyxBitmap view;
    lensSized(view, 320, 240);
    RyxBitmap strip;
    lensSized(strip, 640, 128);
    // A view comes first, so its parameters are already accepted; the panorama must send its own
    // because the mode differs.
    dewarper.dewarp(source, view, false);
    fake.clearCalls();
    dewarper.tilt = 30;
    dewarper.pan = 20;
    // In a ceiling view this answer would change the tilt to 90 - 10 = 80, so the 30 found below
    // shows that a panorama ignores it.
    fake.answerTilt(true, 10);
    dewarper.panorama(source, strip);
    fake.answerTilt(false, 0);
    EXPECT_EQ(fake.calls(), (std::vector<std::string>{"SetVideoParams", "SetPosition", "Update"}));
    EXPECT_EQ(fake.arguments(), (std::array<int32_t, 3>{260, 4, 1}));
    // The dewarper's pan 20 and tilt 30 are not used: a panorama asks for the full 360 degrees
    // from position zero.
    EXPECT_EQ(fake.position(), (std::array<float, 3>{0, 0, 360}));
    EXPECT_FLOAT_EQ(dewarper.tilt, 30) << "no tilt is taken back";
    EXPECT_EQ(dewarper.lastMode(), "Panorama");

    FisheyeDewarpImmervision other(VEXOR_FAKE_LENS_LIBRARY);
    // Nothing is checked afterwards: the calls only have to return on a dewarper that has not seen
    // a frame.
    other.drawOutline(view, 640, 480);
    other.drawPanoramaOutline(strip, 640, 480);
}

TEST(FisheyeImmervision, RefusalAndFailureShowTheLibrarysText)
{
    FakeLens fake;
    FisheyeDewarpImmervision dewarper(VEXOR_FAKE_LENS_LIBRARY);
    RyxBitmap source;
    lensFillSource(source, 640, 480);
    RyxBitmap target;
    lensSized(target, 320, 240);
    fake.setResults(7, 0);
    dewarper.dewarp(source, target, false);
    EXPECT_FALSE(dewarper.paramsAccepted());
    expectErrorText(target);
    // After a refusal the frame ends with the error text, and the library is asked for neither a
    // position nor an update.
    EXPECT_EQ(fake.count("SetPosition"), 0);

    // The next frame tries again.
    fake.clearCalls();
    dewarper.dewarp(source, target, false);
    EXPECT_EQ(fake.calls(), (std::vector<std::string>{"SetVideoParams", "SetPosition", "Update"}));
    EXPECT_TRUE(dewarper.paramsAccepted());
    EXPECT_EQ(lensBytesAt(target, 10, 10), lensBytesAt(source, 10, 10));

    fake.setResults(0, 5);
    // Filled with 77 again, so the black background expected below proves that the failed frame
    // was repainted.
    lensSized(target, 320, 240);
    dewarper.dewarp(source, target, false);
    expectErrorText(target);
    fake.setResults(0, 0);
    fake.clearCalls();
    dewarper.dewarp(source, target, false);
    // A failed update does not cast doubt on the parameters, so they are not sent again, unlike
    // after the refusal above.
    EXPECT_EQ(fake.calls(), (std::vector<std::string>{"SetPosition", "Update"})) << "the parameters stand";
}

TEST(FisheyeImmervision, WithoutTheLibraryTheTargetShowsWhy)
{
    for (const char* path : {"/nonexistent/libCwrapperDLL.so", VEXOR_FAKE_LENS_WITHOUT_UPDATE}) {
        FisheyeDewarpImmervision dewarper{std::string(path)};
        EXPECT_FALSE(dewarper.library().available());
        RyxBitmap source;
        lensFillSource(source, 640, 480);
        RyxBitmap target;
        lensSized(target, 480, 270);
        dewarper.dewarp(source, target, false);
        expectErrorText(target);
        // Wipes the text of the view, so that panorama() has to draw its own.
        lensSized(target, 480, 270);
        dewarper.panorama(source, target);
        expectErrorText(target);
    }
}

}  // namespace
