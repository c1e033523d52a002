// Puts 32-bit pictures onto an X window straight from shared memory (the MIT-SHM extension), over a
// connection of its own to the X server: a picture rendered into one of its segments reaches the window
// without another copy in this process, and since the connection is its own, the put can be made from any
// thread without the UI thread's event loop.
//
//   std::string why;
//   auto presenter = XShmPresenter::open(":0", &why);          // null: no server, not local, no MIT-SHM
//   XShmPresenter::Buffer* buffer = presenter->acquire(1920, 1080);  // null while every segment is busy
//   render into buffer->pixels (buffer->stride bytes a row, 0xFFRRGGBB words, QImage::Format_RGB32)
//   presenter->put(buffer, window, 0, 0);                     // busy until the server has read it
//   presenter->release(buffer);                               // lent again once the server has read it
//
// Segments: at most kSegments, each made for the picture size first asked of it and made again when a larger
// picture comes. A segment is handed out only when it was released and no put still reads it: its completion event arrived (or
// the server refused the put, which it then never reads). Each segment is marked for removal (IPC_RMID)
// right after the server attached it, so the kernel frees it when both sides let go of it, also when either
// process is killed. Destroying the presenter with puts outstanding is safe: the server keeps its own
// mapping until it has let go, and nothing writes into a segment after this side detached it.
//
// Threads: one thread at a time per presenter (it has no lock of its own).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace video_details {
struct XShmConnection;
struct XShmSegment;
}  // namespace video_details

class XShmPresenter {
public:
    static constexpr int kSegments = 3;

    // A segment lent to the caller: width x height pixels of 4 bytes, rows stride bytes apart.
    struct Buffer {
        uint8_t* pixels = nullptr;
        int width = 0;
        int height = 0;
        int stride = 0;
    };

    // Connects to the display (null: $DISPLAY) and checks that the server has MIT-SHM and stores depth-24
    // pictures as 32-bit little-endian words. Null, with why set, when any of it is missing; the caller then
    // draws through Qt.
    static std::unique_ptr<XShmPresenter> open(const char* display, std::string* why);
    ~XShmPresenter();
    XShmPresenter(const XShmPresenter&) = delete;
    XShmPresenter& operator=(const XShmPresenter&) = delete;

    // A free segment for a width x height picture, taking in the completions that already arrived (it does
    // not wait). Null while every segment is busy or lent, for a size that is not positive or too large, and
    // when the server refuses to attach a new segment (failed() then tells why; a server that cannot reach
    // this process's memory, in another machine or namespace, refuses every one).
    Buffer* acquire(int width, int height);
    // Gives the buffer back: acquire lends it again once no put reads it any more.
    void release(Buffer* buffer);
    // Puts the buffer's picture (or its top-left width x height part, when given) at x, y of the window, only
    // inside clip (rectangles in the window's pixels) when one is given; the server reads it from then until
    // its completion arrives, and the caller must not write into it meanwhile. The buffer stays lent (the
    // caller may read it and put it again) until release. False when the window's depth is not 24 or 32,
    // the window is gone or the buffer is not lent.
    struct Rect {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };
    bool put(Buffer* buffer, uint32_t window, int x, int y, int width = -1, int height = -1,
             const std::vector<Rect>* clip = nullptr);

    // Takes in the completions and errors that arrived; the puts still outstanding.
    int outstanding();
    // Waits until no put is outstanding; false when the time ran out or the connection broke.
    bool waitIdle(std::chrono::milliseconds timeout);

    // Why the last segment could not be made (empty while none failed).
    const std::string& failed() const { return failed_; }
    // The System V ids of the segments held (tests check that they go away).
    std::vector<int> segmentIds() const;
    // Puts the server refused (a window destroyed meanwhile); their buffers were freed without a completion.
    int refusedPuts() const { return refusedPuts_; }

private:
    explicit XShmPresenter(std::unique_ptr<video_details::XShmConnection> connection);

    // Reads every event that arrived; with wait, blocks for at most timeout for the first one.
    bool takeEvents(bool wait, std::chrono::milliseconds timeout);
    // Depth of the window (asked once per window); 0 when it is gone.
    int windowDepth(uint32_t window);
    // A new segment of at least bytes; null with failed_ set when it cannot be made or attached.
    std::unique_ptr<video_details::XShmSegment> makeSegment(size_t bytes);
    void dropSegment(video_details::XShmSegment& segment);

    std::unique_ptr<video_details::XShmConnection> connection_;
    std::vector<std::unique_ptr<video_details::XShmSegment>> segments_;
    std::string failed_;
    int refusedPuts_ = 0;
};
