// The MIT-SHM presenter on X servers of the test's own: what it puts is what the window then holds, pixel for
// pixel; a segment the server may still read is never lent again; a server without MIT-SHM (or no server)
// gives no presenter, so the caller keeps drawing through Qt; and its segments are gone once it is destroyed,
// also with a put outstanding.
#include "client/widgets/video/x_shm_presenter.h"
#include "tests/common/x_server.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vexor::test::TestXServer;

constexpr int kShmWidth = 96;
constexpr int kShmHeight = 64;

// A test's own connection to the server, with one mapped window it waits to be exposed.
class XShmTestWindow {
public:
    explicit XShmTestWindow(const std::string& display)
    {
        connection_ = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(connection_)) {
            return;
        }
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        window_ = xcb_generate_id(connection_);
        const uint32_t values[] = {screen->black_pixel, XCB_EVENT_MASK_EXPOSURE};
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 10, 10, kShmWidth * 4,
                          kShmHeight * 4, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        xcb_map_window(connection_, window_);
        xcb_flush(connection_);
        // Mapped and viewable once its first Expose arrives (the server has no window manager).
        while (xcb_generic_event_t* event = xcb_wait_for_event(connection_)) {
            const bool exposed = (event->response_type & 0x7f) == XCB_EXPOSE;
            std::free(event);
            if (exposed) {
                exposed_ = true;
                break;
            }
        }
    }
    ~XShmTestWindow()
    {
        if (connection_) {
            xcb_disconnect(connection_);
        }
    }

    bool ok() const { return exposed_; }
    xcb_connection_t* connection() const { return connection_; }
    xcb_window_t window() const { return window_; }

    // The window's pixels as 0xRRGGBB words, row after row.
    std::vector<uint32_t> pixels(int x, int y, int width, int height) const
    {
        std::vector<uint32_t> words;
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            connection_,
            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, static_cast<int16_t>(x),
                          static_cast<int16_t>(y), static_cast<uint16_t>(width), static_cast<uint16_t>(height), ~0u),
            nullptr);
        if (!image) {
            return words;
        }
        const uint8_t* data = xcb_get_image_data(image);
        if (xcb_get_image_data_length(image) >= width * height * 4) {
            words.resize(size_t(width) * size_t(height));
            for (size_t i = 0; i < words.size(); ++i) {
                uint32_t word = 0;
                std::memcpy(&word, data + i * 4, 4);
                words[i] = word & 0xFFFFFFu;
            }
        }
        std::free(image);
        return words;
    }

    // Holds every other client's requests until ungrab (answered once the server has the grab).
    void grab()
    {
        xcb_grab_server(connection_);
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }
    void ungrab()
    {
        xcb_ungrab_server(connection_);
        xcb_flush(connection_);
    }

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t window_ = 0;
    bool exposed_ = false;
};

// A picture no two neighbouring pixels of which are alike, different for every seed.
void fillXShmPattern(XShmPresenter::Buffer& buffer, uint32_t seed)
{
    for (int y = 0; y < buffer.height; ++y) {
        for (int x = 0; x < buffer.width; ++x) {
            const uint32_t word = 0xFF000000u | (((x * 37 + seed) & 0xFF) << 16) | (((y * 53 + seed * 3) & 0xFF) << 8) |
                                  ((x * y + seed * 7) & 0xFF);
            std::memcpy(buffer.pixels + int64_t(y) * buffer.stride + int64_t(x) * 4, &word, 4);
        }
    }
}

uint32_t xShmPatternAt(const XShmPresenter::Buffer& buffer, int x, int y)
{
    uint32_t word = 0;
    std::memcpy(&word, buffer.pixels + int64_t(y) * buffer.stride + int64_t(x) * 4, 4);
    return word & 0xFFFFFFu;
}

// Whether the kernel still has the segment (it frees it once both sides detached after IPC_RMID).
bool xShmSegmentExists(int shmid)
{
    shmid_ds status{};
    return shmctl(shmid, IPC_STAT, &status) == 0;
}

class XShmPresenterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = new TestXServer(TestXServer::Options{}); }
    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(server_->ok()) << server_->why(); }

    static TestXServer* server_;
};

TestXServer* XShmPresenterTest::server_ = nullptr;

TEST_F(XShmPresenterTest, WhatIsPutIsWhatTheWindowHolds)
{
    XShmTestWindow window(server_->display());
    ASSERT_TRUE(window.ok());
    std::string why;
    auto presenter = XShmPresenter::open(server_->display().c_str(), &why);
    ASSERT_TRUE(presenter) << why;

    struct Case {
        int x, y, width, height;  // Where it goes; -1: the whole buffer.
    };
    uint32_t seed = 1;
    for (const Case& put : {Case{0, 0, -1, -1}, Case{130, 70, -1, -1}, Case{5, 80, 40, 23}}) {
        SCOPED_TRACE(::testing::Message() << "put at " << put.x << ", " << put.y << " of " << put.width);
        XShmPresenter::Buffer* buffer = presenter->acquire(kShmWidth, kShmHeight);
        ASSERT_NE(buffer, nullptr) << presenter->failed();
        fillXShmPattern(*buffer, seed++);
        ASSERT_TRUE(presenter->put(buffer, window.window(), put.x, put.y, put.width, put.height));
        ASSERT_TRUE(presenter->waitIdle(30s));
        const int width = put.width < 0 ? kShmWidth : put.width;
        const int height = put.height < 0 ? kShmHeight : put.height;
        // One pixel of the window's black beyond its right and bottom edges (the puts do not overlap), to see
        // that nothing went further.
        const std::vector<uint32_t> shown = window.pixels(put.x, put.y, width + 1, height + 1);
        ASSERT_EQ(shown.size(), size_t(width + 1) * size_t(height + 1));
        int wrong = 0;
        for (int y = 0; y <= height; ++y) {
            for (int x = 0; x <= width; ++x) {
                const uint32_t expected = (x < width && y < height) ? xShmPatternAt(*buffer, x, y) : 0u;
                wrong += shown[size_t(y) * size_t(width + 1) + size_t(x)] != expected;
            }
        }
        EXPECT_EQ(wrong, 0);
        presenter->release(buffer);
    }

    // Inside clip rectangles only; the next put without them covers its whole area again.
    XShmPresenter::Buffer* buffer = presenter->acquire(kShmWidth, kShmHeight);
    ASSERT_NE(buffer, nullptr);
    fillXShmPattern(*buffer, 9);
    const std::vector<XShmPresenter::Rect> clip{{250, 150, 20, 10}, {300, 190, 7, 5}};
    ASSERT_TRUE(presenter->put(buffer, window.window(), 250, 150, -1, -1, &clip));
    ASSERT_TRUE(presenter->waitIdle(30s));
    auto countWrong = [&](bool clipped) {
        const std::vector<uint32_t> shown = window.pixels(250, 150, kShmWidth, kShmHeight);
        int wrong = shown.empty() ? 1 : 0;
        for (int y = 0; y < kShmHeight && !shown.empty(); ++y) {
            for (int x = 0; x < kShmWidth; ++x) {
                const bool inside = (x < 20 && y < 10) || (x >= 50 && x < 57 && y >= 40 && y < 45);
                const uint32_t expected = (!clipped || inside) ? xShmPatternAt(*buffer, x, y) : 0u;
                wrong += shown[size_t(y) * kShmWidth + size_t(x)] != expected;
            }
        }
        return wrong;
    };
    EXPECT_EQ(countWrong(true), 0);
    ASSERT_TRUE(presenter->put(buffer, window.window(), 250, 150));
    ASSERT_TRUE(presenter->waitIdle(30s));
    EXPECT_EQ(countWrong(false), 0);
    presenter->release(buffer);
}

TEST_F(XShmPresenterTest, ASegmentTheServerMayStillReadIsNotLentAgain)
{
    XShmTestWindow window(server_->display());
    ASSERT_TRUE(window.ok());
    std::string why;
    auto presenter = XShmPresenter::open(server_->display().c_str(), &why);
    ASSERT_TRUE(presenter) << why;
    // Every segment made and the window's depth known beforehand: while the server is grabbed, nothing of the
    // presenter's gets an answer.
    std::vector<XShmPresenter::Buffer*> made;
    for (int i = 0; i < XShmPresenter::kSegments; ++i) {
        made.push_back(presenter->acquire(kShmWidth, kShmHeight));
        ASSERT_NE(made.back(), nullptr) << presenter->failed();
    }
    for (int i = 1; i < XShmPresenter::kSegments; ++i) {
        presenter->release(made[size_t(i)]);
    }
    ASSERT_TRUE(presenter->put(made[0], window.window(), 0, 0));
    ASSERT_TRUE(presenter->waitIdle(30s));
    presenter->release(made[0]);

    window.grab();
    XShmPresenter::Buffer* shown = presenter->acquire(kShmWidth, kShmHeight);
    ASSERT_NE(shown, nullptr);
    uint8_t* const busyPixels = shown->pixels;
    ASSERT_TRUE(presenter->put(shown, window.window(), 0, 0));
    EXPECT_EQ(presenter->outstanding(), 1);
    // Put twice while the server has not read it yet: refused, one put a segment.
    EXPECT_FALSE(presenter->put(shown, window.window(), 0, 0));
    // Released while the server may still read it.
    presenter->release(shown);
    std::vector<XShmPresenter::Buffer*> others;
    for (int i = 1; i < XShmPresenter::kSegments; ++i) {
        XShmPresenter::Buffer* other = presenter->acquire(kShmWidth, kShmHeight);
        ASSERT_NE(other, nullptr);
        EXPECT_NE(other->pixels, busyPixels);
        others.push_back(other);
    }
    // The busy one is neither lent nor remade for a larger picture.
    EXPECT_EQ(presenter->acquire(kShmWidth, kShmHeight), nullptr);
    EXPECT_EQ(presenter->acquire(kShmWidth * 2, kShmHeight), nullptr);
    for (XShmPresenter::Buffer* other : others) {
        presenter->release(other);
    }
    for (int i = 1; i < XShmPresenter::kSegments; ++i) {
        XShmPresenter::Buffer* again = presenter->acquire(kShmWidth, kShmHeight);
        ASSERT_NE(again, nullptr);
        EXPECT_NE(again->pixels, busyPixels);
    }
    EXPECT_EQ(presenter->outstanding(), 1);
    window.ungrab();

    ASSERT_TRUE(presenter->waitIdle(30s));
    EXPECT_EQ(presenter->outstanding(), 0);
    XShmPresenter::Buffer* freed = presenter->acquire(kShmWidth, kShmHeight);
    ASSERT_NE(freed, nullptr);
    EXPECT_EQ(freed->pixels, busyPixels);
}

TEST_F(XShmPresenterTest, APutToAWindowThatIsGoneFreesItsSegment)
{
    XShmTestWindow window(server_->display());
    ASSERT_TRUE(window.ok());
    std::string why;
    auto presenter = XShmPresenter::open(server_->display().c_str(), &why);
    ASSERT_TRUE(presenter) << why;
    XShmPresenter::Buffer* buffer = presenter->acquire(kShmWidth, kShmHeight);
    ASSERT_NE(buffer, nullptr);
    ASSERT_TRUE(presenter->put(buffer, window.window(), 0, 0));
    ASSERT_TRUE(presenter->waitIdle(30s));
    presenter->release(buffer);

    xcb_destroy_window(window.connection(), window.window());
    std::free(xcb_get_input_focus_reply(window.connection(), xcb_get_input_focus(window.connection()), nullptr));
    // The presenter knows the window's depth already: the put goes out and the server refuses it.
    buffer = presenter->acquire(kShmWidth, kShmHeight);
    ASSERT_NE(buffer, nullptr);
    presenter->put(buffer, window.window(), 0, 0);
    ASSERT_TRUE(presenter->waitIdle(30s));
    EXPECT_EQ(presenter->refusedPuts(), 1);
    EXPECT_EQ(presenter->outstanding(), 0);
    // A window the presenter has not seen before and that does not exist is refused at once.
    presenter.reset();
    presenter = XShmPresenter::open(server_->display().c_str(), &why);
    ASSERT_TRUE(presenter) << why;
    buffer = presenter->acquire(kShmWidth, kShmHeight);
    ASSERT_NE(buffer, nullptr);
    EXPECT_FALSE(presenter->put(buffer, window.window(), 0, 0));
    EXPECT_NE(presenter->acquire(kShmWidth, kShmHeight), nullptr);
}

TEST_F(XShmPresenterTest, SegmentsAreMarkedForRemovalAndGoWithThePresenterEvenWithAPutOutstanding)
{
    XShmTestWindow window(server_->display());
    ASSERT_TRUE(window.ok());
    std::string why;
    auto presenter = XShmPresenter::open(server_->display().c_str(), &why);
    ASSERT_TRUE(presenter) << why;
    XShmPresenter::Buffer* buffer = presenter->acquire(kShmWidth, kShmHeight);
    ASSERT_NE(buffer, nullptr);
    ASSERT_TRUE(presenter->put(buffer, window.window(), 0, 0));
    ASSERT_TRUE(presenter->waitIdle(30s));
    presenter->release(buffer);
    const std::vector<int> ids = presenter->segmentIds();
    ASSERT_EQ(ids.size(), 1u);
    shmid_ds status{};
    ASSERT_EQ(shmctl(ids[0], IPC_STAT, &status), 0);
    // Marked for removal while both sides still have it: a killed client or server leaves nothing behind.
    EXPECT_NE(status.shm_perm.mode & SHM_DEST, 0u);
    EXPECT_EQ(status.shm_nattch, 2u);

    window.grab();
    buffer = presenter->acquire(kShmWidth, kShmHeight);
    ASSERT_NE(buffer, nullptr);
    ASSERT_TRUE(presenter->put(buffer, window.window(), 0, 0));
    ASSERT_EQ(presenter->outstanding(), 1);
    presenter.reset();
    window.ungrab();
    // The server lets go when it takes in the detach; the kernel then frees the segment.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (xShmSegmentExists(ids[0]) && std::chrono::steady_clock::now() < deadline) {
        std::free(xcb_get_input_focus_reply(window.connection(), xcb_get_input_focus(window.connection()), nullptr));
        std::this_thread::yield();
    }
    EXPECT_FALSE(xShmSegmentExists(ids[0]));
}

TEST(XShmPresenterFallback, NoPresenterWithoutMitShmOrWithoutAServer)
{
    TestXServer::Options options;
    options.arguments = {"-screen", "0", "640x480x24", "-extension", "MIT-SHM"};
    TestXServer plain(options);
    ASSERT_TRUE(plain.ok()) << plain.why();
    std::string why;
    EXPECT_EQ(XShmPresenter::open(plain.display().c_str(), &why), nullptr);
    EXPECT_NE(why.find("MIT-SHM"), std::string::npos) << why;

    why.clear();
    // A display number no server of the tests takes.
    EXPECT_EQ(XShmPresenter::open(":9999999", &why), nullptr);
    EXPECT_FALSE(why.empty());
}

}  // namespace
