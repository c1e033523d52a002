// Geometry of the viewer: fitting a layout designed for one size into a monitor window with its
// proportions kept (or, with fillTarget, over the whole window), and turning font point sizes into pixel heights for text drawn into video.
//
//   LayoutScaler scaler;
//   scaler.source = {0, 0, 1600, 900};
//   scaler.target = {0, 0, window.width(), window.height()};
//   if (scaler.calculate()) {
//       container.setGeometry(scaler.result);              // where the layout sits in the window
//       panel.setGeometry(scaler.mapRect(panelRect));      // panels inside the container
//   }
#pragma once

#include <cstdint>

// Left, top, right, bottom; right and bottom exclusive.
struct LayoutRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    bool operator==(const LayoutRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const LayoutRect& o) const { return !(*this == o); }
};

class LayoutScaler {
public:
    virtual ~LayoutScaler() = default;

    // Computes result and the scales from source and target; also kept as valid. False for a source
    // without width or height.
    bool calculate();
    // A rectangle of the source area in target coordinates (the result's offset not added); unchanged
    // while not valid. Panels sharing an edge in the source share it in the target.
    LayoutRect mapRect(const LayoutRect& rect) const;

    LayoutRect source;  // the layout's design area
    LayoutRect target;  // the area it is shown in
    LayoutRect result;  // where the layout is placed in the target, in target coordinates
    bool noShortcut = false;
    // The layout takes the target's shape: it covers the whole target, each axis scaled on its own (a
    // layout without a fixed resolution on a monitor of another shape).
    bool fillTarget = false;
    bool valid = false;
    double scaleX = 0;
    double scaleY = 0;
};

// Font point size to pixel height at the screen's vertical resolution.
class FontSize {
public:
    // Takes the screen resolution set by setScreenDpi (96 until the application sets it).
    FontSize();

    // The application gives the primary screen's logical dots per inch (vertical) once at start.
    static void setScreenDpi(int dpi);
    static int screenDpi();

    // -(pointSize * dpi) / 72, truncated toward zero: negative, as character heights are given to font
    // engines; its absolute value is the size in pixels.
    static int pixelHeightFor(int pointSize, int dpi);
    // Sets pointSize and pixelHeight for this object's resolution.
    void setPointSize(int points);

    int pointSize = 0;
    int pixelHeight = 0;
    int dpi = 96;
};
