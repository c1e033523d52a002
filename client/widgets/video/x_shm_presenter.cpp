#include "client/widgets/video/x_shm_presenter.h"

#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace video_details {

struct XShmConnection {
    ~XShmConnection()
    {
        if (connection) {
            if (gc != 0) {
                xcb_free_gc(connection, gc);
            }
            xcb_flush(connection);
            xcb_disconnect(connection);
        }
    }

    xcb_connection_t* connection = nullptr;
    // The first event code of MIT-SHM on this connection (its completion event is this plus XCB_SHM_COMPLETION).
    uint8_t firstEvent = 0;
    // The graphics context of the window put on last, made for it.
    xcb_window_t gcWindow = 0;
    xcb_gcontext_t gc = 0;
    // Whether the context has clip rectangles set.
    bool clipped = false;
    // The depth of the window asked last.
    xcb_window_t depthWindow = 0;
    int depth = 0;
};

struct XShmSegment {
    int shmid = -1;
    uint8_t* memory = nullptr;
    size_t bytes = 0;
    xcb_shm_seg_t seg = 0;
    // Handed out by acquire and not yet put or released.
    bool lent = false;
    // Put and not yet read by the server; putSequence is the put's request number.
    bool busy = false;
    unsigned int putSequence = 0;
    XShmPresenter::Buffer buffer;
};

}  // namespace video_details

namespace {

using video_details::XShmConnection;
using video_details::XShmSegment;

// A picture side beyond this is refused (the server's own limit for a request's width and height is 65535).
constexpr int kXShmMaxSide = 16384;

// Whether the server keeps depth-24 pictures as 32-bit words in the processor's byte order (little-endian
// here): then an RGB32 picture's bytes are the server's own and go in without conversion.
bool xShmStoresRgb32(const xcb_setup_t* setup)
{
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) {
        return false;
    }
    for (xcb_format_iterator_t it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
        if (it.data->depth == 24) {
            return it.data->bits_per_pixel == 32 && it.data->scanline_pad == 32;
        }
    }
    return false;
}

}  // namespace

std::unique_ptr<XShmPresenter> XShmPresenter::open(const char* display, std::string* why)
{
    auto fail = [why](const char* reason) {
        if (why) {
            *why = reason;
        }
        return std::unique_ptr<XShmPresenter>();
    };
    auto connection = std::make_unique<XShmConnection>();
    connection->connection = xcb_connect(display, nullptr);
    if (xcb_connection_has_error(connection->connection)) {
        return fail("no connection to the X server");
    }
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection->connection, &xcb_shm_id);
    if (!extension || !extension->present) {
        return fail("the X server has no MIT-SHM extension");
    }
    xcb_shm_query_version_reply_t* version =
        xcb_shm_query_version_reply(connection->connection, xcb_shm_query_version(connection->connection), nullptr);
    if (!version) {
        return fail("the X server did not answer the MIT-SHM version query");
    }
    std::free(version);
    if (!xShmStoresRgb32(xcb_get_setup(connection->connection))) {
        return fail("the X server does not keep depth-24 pictures as 32-bit little-endian words");
    }
    connection->firstEvent = extension->first_event;
    return std::unique_ptr<XShmPresenter>(new XShmPresenter(std::move(connection)));
}

XShmPresenter::XShmPresenter(std::unique_ptr<XShmConnection> connection) : connection_(std::move(connection))
{
}

XShmPresenter::~XShmPresenter()
{
    // The server keeps reading a busy segment from its own mapping until it has finished the put; this side's
    // mapping goes now, and the kernel frees each segment once the server has let go as well.
    for (const auto& segment : segments_) {
        dropSegment(*segment);
    }
}

std::unique_ptr<XShmSegment> XShmPresenter::makeSegment(size_t bytes)
{
    auto segment = std::make_unique<XShmSegment>();
    segment->shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (segment->shmid < 0) {
        failed_ = std::string("shmget: ") + std::strerror(errno);
        return nullptr;
    }
    void* memory = shmat(segment->shmid, nullptr, 0);
    if (memory == reinterpret_cast<void*>(-1)) {
        failed_ = std::string("shmat: ") + std::strerror(errno);
        shmctl(segment->shmid, IPC_RMID, nullptr);
        return nullptr;
    }
    segment->memory = static_cast<uint8_t*>(memory);
    segment->bytes = bytes;
    xcb_connection_t* c = connection_->connection;
    segment->seg = xcb_generate_id(c);
    // Read-only: the server only ever reads pictures from it.
    xcb_generic_error_t* error =
        xcb_request_check(c, xcb_shm_attach_checked(c, segment->seg, static_cast<uint32_t>(segment->shmid), 1));
    // Both sides have it attached (or the server never will): from here the kernel frees it when both let go.
    shmctl(segment->shmid, IPC_RMID, nullptr);
    if (error || xcb_connection_has_error(c)) {
        std::free(error);
        failed_ = "the X server did not attach the shared memory segment";
        shmdt(segment->memory);
        return nullptr;
    }
    return segment;
}

void XShmPresenter::dropSegment(XShmSegment& segment)
{
    if (!segment.memory) {
        return;
    }
    xcb_shm_detach(connection_->connection, segment.seg);
    xcb_flush(connection_->connection);
    shmdt(segment.memory);
    segment.memory = nullptr;
}

XShmPresenter::Buffer* XShmPresenter::acquire(int width, int height)
{
    if (width <= 0 || height <= 0 || width > kXShmMaxSide || height > kXShmMaxSide || !failed_.empty()) {
        return nullptr;
    }
    takeEvents(false, std::chrono::milliseconds(0));
    const size_t bytes = size_t(width) * size_t(height) * 4;
    XShmSegment* chosen = nullptr;
    XShmSegment* tooSmall = nullptr;
    for (const auto& segment : segments_) {
        if (segment->lent || segment->busy) {
            continue;
        }
        if (segment->bytes >= bytes) {
            chosen = segment.get();
            break;
        }
        tooSmall = segment.get();
    }
    if (!chosen) {
        if (segments_.size() >= size_t(kSegments) && !tooSmall) {
            return nullptr;
        }
        std::unique_ptr<XShmSegment> made = makeSegment(bytes);
        if (!made) {
            return nullptr;
        }
        chosen = made.get();
        if (segments_.size() < size_t(kSegments)) {
            segments_.push_back(std::move(made));
        } else {
            // A larger picture than the free segment was made for: that one makes way.
            for (auto& segment : segments_) {
                if (segment.get() == tooSmall) {
                    dropSegment(*segment);
                    segment = std::move(made);
                    break;
                }
            }
        }
    }
    chosen->lent = true;
    chosen->buffer = Buffer{chosen->memory, width, height, width * 4};
    return &chosen->buffer;
}

void XShmPresenter::release(Buffer* buffer)
{
    for (const auto& segment : segments_) {
        if (&segment->buffer == buffer) {
            segment->lent = false;
        }
    }
}

int XShmPresenter::windowDepth(uint32_t window)
{
    if (connection_->depthWindow == window && connection_->depth != 0) {
        return connection_->depth;
    }
    xcb_connection_t* c = connection_->connection;
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    connection_->depthWindow = window;
    connection_->depth = geometry ? geometry->depth : 0;
    std::free(geometry);
    return connection_->depth;
}

bool XShmPresenter::put(Buffer* buffer, uint32_t window, int x, int y, int width, int height,
                        const std::vector<Rect>* clip)
{
    XShmSegment* segment = nullptr;
    for (const auto& held : segments_) {
        if (&held->buffer == buffer && held->lent) {
            segment = held.get();
        }
    }
    if (!segment) {
        return false;
    }
    if (segment->busy) {
        // The server still reads its earlier put; taking in its completion first keeps one put a segment.
        takeEvents(false, std::chrono::milliseconds(0));
        if (segment->busy) {
            return false;
        }
    }
    xcb_connection_t* c = connection_->connection;
    const int depth = windowDepth(window);
    if ((depth != 24 && depth != 32) || xcb_connection_has_error(c)) {
        return false;
    }
    if (connection_->gcWindow != window) {
        if (connection_->gc != 0) {
            xcb_free_gc(c, connection_->gc);
        }
        connection_->gc = xcb_generate_id(c);
        // No GraphicsExpose events: a put's area of the window that is covered stays covered.
        const uint32_t noExposures = 0;
        xcb_create_gc(c, connection_->gc, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
        connection_->gcWindow = window;
        connection_->clipped = false;
    }
    if (clip) {
        std::vector<xcb_rectangle_t> rectangles;
        rectangles.reserve(clip->size());
        for (const Rect& part : *clip) {
            rectangles.push_back(xcb_rectangle_t{static_cast<int16_t>(part.x), static_cast<int16_t>(part.y),
                                                 static_cast<uint16_t>(part.width),
                                                 static_cast<uint16_t>(part.height)});
        }
        xcb_set_clip_rectangles(c, XCB_CLIP_ORDERING_UNSORTED, connection_->gc, 0, 0,
                                static_cast<uint32_t>(rectangles.size()), rectangles.data());
        connection_->clipped = true;
    } else if (connection_->clipped) {
        const uint32_t none = XCB_NONE;
        xcb_change_gc(c, connection_->gc, XCB_GC_CLIP_MASK, &none);
        connection_->clipped = false;
    }
    const int shownWidth = width < 0 ? buffer->width : std::min(width, buffer->width);
    const int shownHeight = height < 0 ? buffer->height : std::min(height, buffer->height);
    const xcb_void_cookie_t cookie = xcb_shm_put_image(
        c, window, connection_->gc, static_cast<uint16_t>(buffer->width), static_cast<uint16_t>(buffer->height), 0, 0,
        static_cast<uint16_t>(shownWidth), static_cast<uint16_t>(shownHeight), static_cast<int16_t>(x),
        static_cast<int16_t>(y), static_cast<uint8_t>(depth), XCB_IMAGE_FORMAT_Z_PIXMAP, 1, segment->seg, 0);
    segment->busy = true;
    segment->putSequence = cookie.sequence;
    xcb_flush(c);
    return true;
}

bool XShmPresenter::takeEvents(bool wait, std::chrono::milliseconds timeout)
{
    xcb_connection_t* c = connection_->connection;
    const uint8_t completion = static_cast<uint8_t>(connection_->firstEvent + XCB_SHM_COMPLETION);
    bool waited = !wait;
    while (true) {
        xcb_generic_event_t* event = xcb_poll_for_event(c);
        if (!event) {
            if (waited || xcb_connection_has_error(c)) {
                return !xcb_connection_has_error(c);
            }
            pollfd descriptor{xcb_get_file_descriptor(c), POLLIN, 0};
            poll(&descriptor, 1, static_cast<int>(timeout.count()));
            waited = true;
            continue;
        }
        const uint8_t type = event->response_type & 0x7f;
        if (type == 0) {
            // An error: a put the server refused (its window was destroyed) is never read.
            const auto* error = reinterpret_cast<const xcb_generic_error_t*>(event);
            for (const auto& segment : segments_) {
                if (segment->busy && segment->putSequence == error->full_sequence) {
                    segment->busy = false;
                    ++refusedPuts_;
                }
            }
        } else if (type == completion) {
            const auto* done = reinterpret_cast<const xcb_shm_completion_event_t*>(event);
            for (const auto& segment : segments_) {
                if (segment->seg == done->shmseg) {
                    segment->busy = false;
                }
            }
        }
        std::free(event);
    }
}

int XShmPresenter::outstanding()
{
    takeEvents(false, std::chrono::milliseconds(0));
    return static_cast<int>(std::count_if(segments_.begin(), segments_.end(),
                                          [](const std::unique_ptr<XShmSegment>& segment) { return segment->busy; }));
}

bool XShmPresenter::waitIdle(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        if (outstanding() == 0) {
            return true;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !takeEvents(true, left)) {
            return false;
        }
    }
}

std::vector<int> XShmPresenter::segmentIds() const
{
    std::vector<int> ids;
    for (const auto& segment : segments_) {
        if (segment->memory) {
            ids.push_back(segment->shmid);
        }
    }
    return ids;
}
