#include "client/widgets/helpers/window_system_place.h"

#include <QGuiApplication>
#include <QPoint>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

struct WindowPlaceConnectionEnd {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

}  // namespace

std::optional<QPoint> windowSystemPlace(const QWidget& window)
{
    const QWindow* handle = window.windowHandle();
    if (QGuiApplication::platformName() != QStringLiteral("xcb") || handle == nullptr || !window.isVisible()) {
        return std::nullopt;
    }
    // A connection of its own for the one question: Qt's is not reachable without its private headers.
    const std::unique_ptr<xcb_connection_t, WindowPlaceConnectionEnd> connection(xcb_connect(nullptr, nullptr));
    if (!connection || xcb_connection_has_error(connection.get()) != 0) {
        return std::nullopt;
    }
    const xcb_setup_t* setup = xcb_get_setup(connection.get());
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (screens.rem == 0) {
        return std::nullopt;
    }
    const auto native = static_cast<xcb_window_t>(handle->winId());
    const xcb_translate_coordinates_cookie_t cookie =
        xcb_translate_coordinates(connection.get(), native, screens.data->root, 0, 0);
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> reply(
        xcb_translate_coordinates_reply(connection.get(), cookie, nullptr), &std::free);
    if (!reply) {
        return std::nullopt;
    }
    const double ratio = handle->devicePixelRatio() > 0 ? handle->devicePixelRatio() : 1.0;
    return QPoint(static_cast<int>(std::lround(reply->dst_x / ratio)),
                  static_cast<int>(std::lround(reply->dst_y / ratio)));
}
