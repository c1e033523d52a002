#include "tests/app_road/road_screen_grab.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace vexor::road {

namespace {

struct RoadXcbFree {
    void operator()(void* reply) const { std::free(reply); }
};

// Whether the screen's pixels are 0x00RRGGBB words, least significant byte first: what QImage's RGB32 holds
// on this machine, so that rows are copied as they are.
bool roadScreenIsRgb32(const xcb_setup_t* setup, const xcb_screen_t* screen)
{
    if (screen->root_depth != 24 || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) {
        return false;
    }
    bool wordPixels = false;
    for (xcb_format_iterator_t format = xcb_setup_pixmap_formats_iterator(setup); format.rem;
         xcb_format_next(&format)) {
        if (format.data->depth == 24) {
            wordPixels = format.data->bits_per_pixel == 32 && format.data->scanline_pad == 32;
        }
    }
    for (xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(screen); depth.rem; xcb_depth_next(&depth)) {
        for (xcb_visualtype_iterator_t visual = xcb_depth_visuals_iterator(depth.data); visual.rem;
             xcb_visualtype_next(&visual)) {
            if (visual.data->visual_id == screen->root_visual) {
                return wordPixels && visual.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                       visual.data->red_mask == 0xff0000 && visual.data->green_mask == 0xff00 &&
                       visual.data->blue_mask == 0xff;
            }
        }
    }
    return false;
}

}  // namespace

QImage roadScreenImage(const std::string& display, int width, int height)
{
    if (width <= 0 || height <= 0 || width > 0x7fff || height > 0x7fff) {
        return QImage();
    }
    int screenNumber = 0;
    const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> connection(
        xcb_connect(display.c_str(), &screenNumber), &xcb_disconnect);
    if (!connection || xcb_connection_has_error(connection.get()) != 0) {
        return QImage();
    }
    const xcb_setup_t* setup = xcb_get_setup(connection.get());
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    for (int n = 0; n < screenNumber && screens.rem; ++n) {
        xcb_screen_next(&screens);
    }
    if (screens.rem == 0) {
        return QImage();
    }
    const xcb_screen_t* screen = screens.data;
    if (width > screen->width_in_pixels || height > screen->height_in_pixels || !roadScreenIsRgb32(setup, screen)) {
        return QImage();
    }
    const xcb_get_image_cookie_t cookie =
        xcb_get_image(connection.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0, static_cast<uint16_t>(width),
                      static_cast<uint16_t>(height), ~0U);
    xcb_generic_error_t* error = nullptr;
    const std::unique_ptr<xcb_get_image_reply_t, RoadXcbFree> reply(
        xcb_get_image_reply(connection.get(), cookie, &error));
    std::free(error);
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    if (!reply || xcb_get_image_data_length(reply.get()) < 0 ||
        static_cast<size_t>(xcb_get_image_data_length(reply.get())) < rowBytes * static_cast<size_t>(height)) {
        return QImage();
    }
    const uint8_t* data = xcb_get_image_data(reply.get());
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) {
        return QImage();
    }
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        std::memcpy(row, data + rowBytes * static_cast<size_t>(y), rowBytes);
        // RGB32's unused byte is 0xff.
        for (int x = 0; x < width; ++x) {
            row[x] |= 0xff000000U;
        }
    }
    return image;
}

}  // namespace vexor::road
