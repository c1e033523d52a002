// The X server's screen read in the calling process: the road's grabs, which it takes several a second while
// it waits for a screen, each without a program started for it (ffmpeg's x11grab cost about 0.23 CPU s a
// grab, its PNG included).
//
//   const QImage screen = roadScreenImage(":12", 1920, 1080);   // null when the display cannot be read
#pragma once

#include <QImage>

#include <string>

namespace vexor::road {

// The top-left width x height pixels of the display's screen (its root window), as QImage::Format_RGB32;
// null when the display cannot be reached, the screen is smaller, or its pixels are not 24-bit TrueColor in
// 32-bit words (as Xvfb's -screen ...x24 makes them).
QImage roadScreenImage(const std::string& display, int width, int height);

}  // namespace vexor::road
