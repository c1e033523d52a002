// Draws the images of the style sheet and writes the resource collection file that compiles them, the style
// sheet and the two application fonts into the client.
// Run by the build:
//
//   vexor_draw_style_images <output folder> <kova.css> <book font> <heavy font>
//
// Every image is drawn here from simple shapes, in the theme's colours (grey #999999 for idle, the accent
// #c2cd23 for active, #505050 for disabled), so the program carries no picture it did not make itself.
// Exit status 0 when every file was written.
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

const QColor kGrey(0x99, 0x99, 0x99);
const QColor kAccent(0xc2, 0xcd, 0x23);
const QColor kGreen(0x5c, 0xb8, 0x5c);
const QColor kDisabled(0x50, 0x50, 0x50);
// Fills check boxes, radio buttons and idle map tools. On map tools filled with the accent or
// green it serves as the glyph colour instead, so the glyph shows dark on bright.
const QColor kBox(0x2b, 0x2b, 0x2b);
// The opaque ground of the .bmp pictures. drawImage fills their canvas with it, and logoutIcon and
// closeIcon paint it again themselves, which also makes close.png, a PNG drawn by closeIcon,
// opaque.
const QColor kBarBackground(0x1b, 0x1b, 0x1b);

using Draw = std::function<void(QPainter&, int w, int h)>;

// One picture to draw and to list in the collection. drawImage and writeCollection both join the
// output folder, the prefix, a slash and the file, so a prefix begins with a slash and does not
// end with one: "/Buttons" and "images/add.png" become "<folder>/Buttons/images/add.png" on disk
// and ":/Buttons/images/add.png" in the client.
struct StyleImage {
    QString prefix;  // resource prefix, e.g. "/Buttons"
    QString file;  // path below the prefix, e.g. "images/add.png"
    // Size in pixels. The draw function gets the same two numbers as w and h and places its shapes
    // as fractions of them, while most stroke widths are fixed pixel values and do not grow with
    // the picture.
    int width;
    int height;
    // Called once, on a fresh painter with antialiasing on, no brush and no transform. A draw
    // function may therefore leave its pen and brush changed, and one that sets no brush gets
    // outlines.
    Draw draw;
};

// Round caps reach half the stroke width past the end points, so shapes keep a margin to the
// picture's edge: a line of width 2 that ends at 5.6 is painted to 4.6. Round joins keep the sharp
// corners of arrows and triangles from growing spikes.
QPen pen(const QColor& color, qreal width)
{
    QPen p(color, width);
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    return p;
}

// The colour is captured by value, here and in the other factories, because the returned function
// runs in drawImage, long after the factory and its argument are gone.
Draw plus(QColor color)
{
    return [color](QPainter& p, int w, int h) {
        p.setPen(pen(color, 1.5));
        // The inset keeps the whole ring inside the picture: at 20 pixels it runs from 1.5 to
        // 18.5, and half the stroke adds 0.75, which leaves a quarter of a pixel on each side. The
        // bars of the cross run from 5.6 to 14.4.
        p.drawEllipse(QRectF(1.5, 1.5, w - 3, h - 3));
        p.setPen(pen(color, 2));
        p.drawLine(QPointF(w / 2.0, h * 0.28), QPointF(w / 2.0, h * 0.72));
        p.drawLine(QPointF(w * 0.28, h / 2.0), QPointF(w * 0.72, h / 2.0));
    };
}

Draw minus(QColor color)
{
    // Ring and bar have the same coordinates and strokes as in plus(), so the add and remove
    // buttons look like a pair when they stand side by side. Change both together.
    return [color](QPainter& p, int w, int h) {
        p.setPen(pen(color, 1.5));
        p.drawEllipse(QRectF(1.5, 1.5, w - 3, h - 3));
        p.setPen(pen(color, 2));
        p.drawLine(QPointF(w * 0.28, h / 2.0), QPointF(w * 0.72, h / 2.0));
    };
}

Draw copyIcon(QColor color)
{
    // Two sheets of equal size, the second shifted right and up. At 20 pixels they cover 3 to 13
    // by 6 to 17 and 7 to 17 by 2.4 to 13.4. Neither is filled, so both outlines show where they
    // overlap.
    return [color](QPainter& p, int w, int h) {
        p.setPen(pen(color, 1.5));
        p.drawRect(QRectF(w * 0.15, h * 0.3, w * 0.5, h * 0.55));
        p.drawRect(QRectF(w * 0.35, h * 0.12, w * 0.5, h * 0.55));
    };
}

Draw pencil(QColor color)
{
    // Used at 20x20 for the edit buttons and at 25x19 for the dome controls. The thick shaft
    // starts at (0.3, 0.7), which is also a corner of the filled tip, so the two parts stay joined
    // at either size. The brush has no effect on the shaft, as lines are not filled.
    return [color](QPainter& p, int w, int h) {
        p.setPen(pen(color, 2.5));
        p.drawLine(QPointF(w * 0.3, h * 0.7), QPointF(w * 0.82, h * 0.18));
        p.setPen(pen(color, 1.5));
        QPolygonF tip;
        tip << QPointF(w * 0.3, h * 0.7) << QPointF(w * 0.15, h * 0.85) << QPointF(w * 0.22, h * 0.62);
        p.setBrush(color);
        p.drawPolygon(tip);
    };
}

Draw rotateIcon(QColor color)
{
    return [color](QPainter& p, int w, int h) {
        p.setPen(pen(color, 1.8));
        const QRectF r(w * 0.2, h * 0.2, w * 0.6, h * 0.6);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // The arc starts at 30 degrees and spans 280, so it ends at 310 and leaves a gap of 80
        // degrees on the right.
        p.drawArc(r, 30 * 16, 280 * 16);
        QPolygonF head;
        // The head sits on the arc's starting end: at 30 degrees the circle passes through about
        // (0.76, 0.35), which lies inside this triangle. If the start angle changes, these three
        // points have to move with it.
        head << QPointF(w * 0.78, h * 0.18) << QPointF(w * 0.82, h * 0.42) << QPointF(w * 0.6, h * 0.36);
        p.setBrush(color);
        p.drawPolygon(head);
    };
}

Draw logoutIcon(QColor color)
{
    return [color](QPainter& p, int w, int h) {
        // The ground is painted first, since it covers the whole picture. The three lines after it
        // form a frame open to the right, and the arrow starts inside it at 0.4, passes the open
        // side at 0.55 and ends at 0.88, where both strokes of its head meet.
        p.fillRect(QRect(0, 0, w, h), kBarBackground);
        p.setPen(pen(color, 1.5));
        p.drawLine(QPointF(w * 0.55, h * 0.2), QPointF(w * 0.2, h * 0.2));
        p.drawLine(QPointF(w * 0.2, h * 0.2), QPointF(w * 0.2, h * 0.8));
        p.drawLine(QPointF(w * 0.2, h * 0.8), QPointF(w * 0.55, h * 0.8));
        p.drawLine(QPointF(w * 0.4, h * 0.5), QPointF(w * 0.88, h * 0.5));
        p.drawLine(QPointF(w * 0.72, h * 0.34), QPointF(w * 0.88, h * 0.5));
        p.drawLine(QPointF(w * 0.72, h * 0.66), QPointF(w * 0.88, h * 0.5));
    };
}

Draw closeIcon(QColor color)
{
    return [color](QPainter& p, int w, int h) {
        // Painted before the cross, as it covers the whole canvas. At 16 pixels the two strokes
        // run between 4 and 12 in both directions and cross in the middle.
        p.fillRect(QRect(0, 0, w, h), kBarBackground);
        p.setPen(pen(color, 2));
        p.drawLine(QPointF(w * 0.25, h * 0.25), QPointF(w * 0.75, h * 0.75));
        p.drawLine(QPointF(w * 0.75, h * 0.25), QPointF(w * 0.25, h * 0.75));
    };
}

// Screen, stand and foot, shared by the plain and the remote monitor. The brush is cleared
// explicitly, so the screen stays an outline whatever the caller had set.
void monitorShape(QPainter& p, int w, int h, const QColor& color)
{
    p.setPen(pen(color, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(w * 0.1, h * 0.15, w * 0.8, h * 0.55), 2, 2);
    // The stand starts at the screen's lower edge, 0.15 + 0.55 = 0.7. It stops short of the foot,
    // but the strokes close the gap: at 32 pixels the ends are 26.24 and 27.2, less than a pixel
    // apart, and each stroke adds 0.75.
    p.drawLine(QPointF(w * 0.5, h * 0.7), QPointF(w * 0.5, h * 0.82));
    p.drawLine(QPointF(w * 0.3, h * 0.85), QPointF(w * 0.7, h * 0.85));
}

Draw monitorIcon(QColor color, bool remote)
{
    return [color, remote](QPainter& p, int w, int h) {
        monitorShape(p, w, h, color);
        if (remote) {
            // Waves in the screen's corner: shown elsewhere.
            p.setPen(pen(color, 1.2));
            // Both boxes have their centre at (0.675, 0.345), so the two quarter arcs, from three
            // o'clock up to twelve, are concentric. Moving or resizing one box means recomputing
            // the other.
            p.drawArc(QRectF(w * 0.55, h * 0.22, w * 0.25, h * 0.25), 0, 90 * 16);
            p.drawArc(QRectF(w * 0.45, h * 0.14, w * 0.45, h * 0.41), 0, 90 * 16);
        }
    };
}

Draw videoWallIcon(QColor color)
{
    return [color](QPainter& p, int w, int h) {
        p.setPen(pen(color, 1.2));
        // Two cells and the gap between them fill the width evenly: 0.1 + 0.38 + 0.04 + 0.38 =
        // 0.9, the same margin left and right. Downwards the cells end at 0.15 + 0.3 + 0.05 + 0.3
        // = 0.8, which leaves room for the stand from 0.82 to 0.9.
        const qreal cw = w * 0.38;
        const qreal ch = h * 0.3;
        for (int row = 0; row < 2; ++row) {
            for (int col = 0; col < 2; ++col) {
                p.drawRect(QRectF(w * 0.1 + col * (cw + w * 0.04), h * 0.15 + row * (ch + h * 0.05), cw, ch));
            }
        }
        p.drawLine(QPointF(w * 0.5, h * 0.82), QPointF(w * 0.5, h * 0.9));
    };
}

// cells is the number of fields along one side, not in total: 2 draws a 2x2 grid, 3 a 3x3 grid.
Draw decoderGrid(QColor color, int cells)
{
    return [color, cells](QPainter& p, int w, int h) {
        p.setPen(pen(color, 1.2));
        const QRectF outer(1.5, 1.5, w - 3, h - 3);
        p.drawRect(outer);
        // Starting at 1 skips the frame's own edge, so there is one line less than there are
        // cells. At 24 pixels the frame runs from 1.5 to 22.5; with 3 cells the lines fall at 8.5
        // and 15.5, with 2 cells at 12. The width is a floating-point number, so the division does
        // not truncate.
        for (int i = 1; i < cells; ++i) {
            const qreal x = outer.left() + outer.width() * i / cells;
            const qreal y = outer.top() + outer.height() * i / cells;
            p.drawLine(QPointF(x, outer.top()), QPointF(x, outer.bottom()));
            p.drawLine(QPointF(outer.left(), y), QPointF(outer.right(), y));
        }
    };
}

Draw fullScreen(QColor color)
{
    return [color](QPainter& p, int w, int h) {
        p.setPen(pen(color, 1.2));
        p.drawRect(QRectF(1.5, 1.5, w - 3, h - 3));
        p.setPen(pen(color, 1.8));
        // One inset, taken from the width, serves both axes, which suits the square pictures it is
        // used for. At 24 pixels the upper left mark starts at (6, 6) and its arms reach 9.6; the
        // lower right mark starts at (18, 18) and its arms reach back to 14.4.
        const qreal a = w * 0.25;
        p.drawLine(QPointF(a, a), QPointF(a + w * 0.15, a));
        p.drawLine(QPointF(a, a), QPointF(a, a + h * 0.15));
        p.drawLine(QPointF(w - a, h - a), QPointF(w - a - w * 0.15, h - a));
        p.drawLine(QPointF(w - a, h - a), QPointF(w - a, h - a - h * 0.15));
    };
}

// The stroke width is a parameter because the mark is drawn in boxes of 12, 16 and 18 pixels and,
// on its own, as the login window's server mark.
void checkMark(QPainter& p, int w, int h, const QColor& color, qreal width)
{
    p.setPen(pen(color, width));
    QPainterPath path;
    path.moveTo(w * 0.22, h * 0.52);
    path.lineTo(w * 0.42, h * 0.72);
    path.lineTo(w * 0.78, h * 0.28);
    // drawPath fills even an open path, closing it with a straight line, and checkBox arrives here
    // with its box brush still set. Without this reset the angle of the mark would be filled as
    // well.
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

Draw checkBox(QColor frame, QColor mark, bool checked)
{
    return [frame, mark, checked](QPainter& p, int w, int h) {
        p.setPen(pen(frame, 1));
        p.setBrush(kBox);
        // Half a pixel of inset puts a stroke of width 1 exactly on a row or column of pixels. On
        // whole coordinates antialiasing would spread it over two and blur the frame. At 16 pixels
        // the frame runs from 0.5 to 15.5.
        p.drawRect(QRectF(0.5, 0.5, w - 1, h - 1));
        if (checked) {
            // The small boxes of 12 pixels get the thinner stroke, those of 16 and 18 the thicker
            // one.
            checkMark(p, w, h, mark, w > 13 ? 2.0 : 1.6);
        }
    };
}

Draw radio(QColor frame, QColor mark, bool checked)
{
    // Built like checkBox, with the same half-pixel inset for a crisp ring and the same arguments,
    // so the two kinds of control match in every state.
    return [frame, mark, checked](QPainter& p, int w, int h) {
        p.setPen(pen(frame, 1));
        p.setBrush(kBox);
        p.drawEllipse(QRectF(0.5, 0.5, w - 1, h - 1));
        if (checked) {
            // The frame's pen is switched off so that the dot is filled without a ring in the
            // frame's colour. At 16 pixels the dot spans 4.8 to 11.2, centred in the ring.
            p.setPen(Qt::NoPen);
            p.setBrush(mark);
            p.drawEllipse(QRectF(w * 0.3, h * 0.3, w * 0.4, h * 0.4));
        }
    };
}

// One rounded end of a search field, the field's own colour: the left end, or the right one. The field
// stretches the picture's middle between its ends.
Draw searchFieldEnd(bool left)
{
    return [left](QPainter& p, int w, int h) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x37, 0x36, 0x36));
        // A half circle as end needs a radius of half the height. At 20x24 it is 12, and the field
        // is 40 wide: the left picture shows 0 to 20 of it, while the far end starts to curve at
        // 28, out of sight. This holds as long as the width is at least half the height.
        const qreal radius = h / 2.0;
        // Twice as wide as the picture, so only the one rounded end falls inside it.
        const QRectF field = left ? QRectF(0, 0, 2.0 * w, h) : QRectF(-w, 0, 2.0 * w, h);
        p.drawRoundedRect(field, radius, radius);
    };
}

// A filled triangle pointing in a direction: 0 up, 1 down, 2 left, 3 right.
Draw triangle(QColor color, int direction)
{
    return [color, direction](QPainter& p, int w, int h) {
        QPolygonF t;
        // The pictures pointing up and down span 0.8 of the width and 0.6 of the height, those
        // pointing sideways the reverse. At 8x6, direction 1 gives the corners (0.8, 1.2), (7.2,
        // 1.2) and (4, 4.8). Any number other than 0, 1 or 2 points right.
        switch (direction) {
        case 0:
            t << QPointF(w / 2.0, h * 0.2) << QPointF(w * 0.9, h * 0.8) << QPointF(w * 0.1, h * 0.8);
            break;
        case 1:
            t << QPointF(w * 0.1, h * 0.2) << QPointF(w * 0.9, h * 0.2) << QPointF(w / 2.0, h * 0.8);
            break;
        case 2:
            t << QPointF(w * 0.8, h * 0.1) << QPointF(w * 0.8, h * 0.9) << QPointF(w * 0.2, h / 2.0);
            break;
        default:
            t << QPointF(w * 0.2, h * 0.1) << QPointF(w * 0.2, h * 0.9) << QPointF(w * 0.8, h / 2.0);
            break;
        }
        // No outline: even a thin stroke would visibly fatten the triangle in pictures as small as
        // 8x5.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPolygon(t);
    };
}

Draw branchLine(bool end)
{
    return [end](QPainter& p, int w, int h) {
        // Built directly instead of with pen(), as this line is dotted.
        p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1, Qt::DotLine));
        // The line runs to the very edge of the picture, without the usual margin, so that
        // pictures in rows above one another join into one line. The end form stops at half the
        // height and turns right.
        p.drawLine(QPointF(w / 2.0, 0), QPointF(w / 2.0, end ? h / 2.0 : h));
        if (end) {
            p.drawLine(QPointF(w / 2.0, h / 2.0), QPointF(w, h / 2.0));
        }
    };
}

Draw camera(QColor color)
{
    return [color](QPainter& p, int w, int h) {
        p.setPen(pen(color, 1.5));
        // The body ends at 0.12 + 0.55 = 0.67, where the lens begins. The lens widens from there
        // to the right, and both parts are outlines, as no brush is set.
        p.drawRoundedRect(QRectF(w * 0.12, h * 0.3, w * 0.55, h * 0.4), 2, 2);
        QPolygonF lens;
        lens << QPointF(w * 0.67, h * 0.42) << QPointF(w * 0.9, h * 0.3) << QPointF(w * 0.9, h * 0.7)
             << QPointF(w * 0.67, h * 0.58);
        p.drawPolygon(lens);
    };
}

Draw intercom(QColor color)
{
    return [color](QPainter& p, int w, int h) {
        p.setPen(pen(color, 1.5));
        p.drawRoundedRect(QRectF(w * 0.25, h * 0.1, w * 0.5, h * 0.8), 3, 3);
        // Three slots of the loudspeaker, a tenth of the height apart: at 24 pixels they lie at
        // 6.72, 9.12 and 11.52. The call button below them starts at 0.66, clear of the last slot
        // at 0.48.
        for (int i = 0; i < 3; ++i) {
            const qreal y = h * (0.28 + 0.1 * i);
            p.drawLine(QPointF(w * 0.38, y), QPointF(w * 0.62, y));
        }
        p.drawEllipse(QRectF(w * 0.43, h * 0.66, w * 0.14, h * 0.14));
    };
}

Draw ioPlug(QColor color)
{
    return [color](QPainter& p, int w, int h) {
        p.setPen(pen(color, 1.5));
        // The box spans 0.3 to 0.65 of the height. The two pins start on its upper edge and the
        // cable on its lower one, so all three lines touch the box; moving it means moving their
        // ends too.
        p.drawRect(QRectF(w * 0.25, h * 0.3, w * 0.5, h * 0.35));
        p.drawLine(QPointF(w * 0.38, h * 0.3), QPointF(w * 0.38, h * 0.12));
        p.drawLine(QPointF(w * 0.62, h * 0.3), QPointF(w * 0.62, h * 0.12));
        p.drawLine(QPointF(w * 0.5, h * 0.65), QPointF(w * 0.5, h * 0.9));
    };
}

Draw questionMark(QColor color)
{
    return [color](QPainter& p, int w, int h) {
        p.setPen(pen(color, 1.4));
        p.drawEllipse(QRectF(1, 1, w - 2, h - 2));
        p.setPen(pen(color, 1.8));
        // The hook starts at six o'clock and turns 270 degrees counter-clockwise over the right
        // side and the top to nine o'clock, which leaves the lower left quarter open. Its box ends
        // at 0.2 + 0.3 = 0.5, so the hook starts exactly where the stem below begins.
        p.drawArc(QRectF(w * 0.33, h * 0.2, w * 0.34, h * 0.3), -90 * 16, 270 * 16);
        p.drawLine(QPointF(w * 0.5, h * 0.5), QPointF(w * 0.5, h * 0.6));
        // Set this late on purpose: with a brush in place earlier, the ring would be filled and
        // hide the mark. The dot's radius is 0.8 pixels, and half the stroke of 1.8 brings it to
        // 1.7.
        p.setBrush(color);
        p.drawEllipse(QPointF(w * 0.5, h * 0.76), 0.8, 0.8);
    };
}

Draw magnifier(QColor color)
{
    return [color](QPainter& p, int w, int h) {
        p.setPen(pen(color, 1.6));
        // The glass has its centre at 0.375 and a radius of 0.225, so towards the lower right its
        // edge lies at about 0.534. The handle starts at 0.55, close enough for the strokes to
        // overlap: at 20 pixels these are 10.7 and 11.
        p.drawEllipse(QRectF(w * 0.15, h * 0.15, w * 0.45, h * 0.45));
        p.setPen(pen(color, 2.2));
        p.drawLine(QPointF(w * 0.55, h * 0.55), QPointF(w * 0.85, h * 0.85));
    };
}

Draw sizeGrip()
{
    return [](QPainter& p, int w, int h) {
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        for (int row = 0; row < 3; ++row) {
            // The first column moves left as the rows go down: row 0 has column 2, row 1 columns 1
            // and 2, row 2 all three. The six dots form a triangle in the lower right corner.
            for (int col = 2 - row; col < 3; ++col) {
                // The dots are 2 pixels wide whatever the picture's size. At 12 pixels they start
                // at 2.4, 5.64 and 8.88, so the last one ends just inside the picture.
                p.drawRect(QRectF(w * (0.2 + 0.27 * col), h * (0.2 + 0.27 * row), 2, 2));
            }
        }
    };
}

Draw splitterHandle()
{
    return [](QPainter& p, int w, int h) {
        p.setPen(pen(kGrey, 1));
        // At the 20x5 used here the lines lie at 1.5 and 3.5, the middle of a pixel row, so a
        // stroke of width 1 stays sharp. Another height can lose this.
        p.drawLine(QPointF(w * 0.3, h * 0.3), QPointF(w * 0.7, h * 0.3));
        p.drawLine(QPointF(w * 0.3, h * 0.7), QPointF(w * 0.7, h * 0.7));
    };
}

Draw logo()
{
    return [](QPainter& p, int w, int h) {
        p.setPen(pen(kAccent, 3));
        // An open path drawn without a brush, so the chevron stays two strokes. A brush set before
        // drawPath would fill the space between them.
        QPainterPath v;
        v.moveTo(w * 0.15, h * 0.2);
        v.lineTo(w * 0.5, h * 0.82);
        v.lineTo(w * 0.85, h * 0.2);
        p.drawPath(v);
    };
}

Draw serverOk()
{
    // The same mark as in the check boxes, with a slightly heavier stroke because it stands
    // without a box around it.
    return [](QPainter& p, int w, int h) { checkMark(p, w, h, kGreen, 2.2); };
}

// The login window's back button: an arrow pointing left in a ring.
Draw backArrow(QColor color)
{
    return [color](QPainter& p, int w, int h) {
        p.setPen(pen(color, 2));
        // An inset of 2 with a stroke of width 2 leaves one pixel free around the ring. Shaft and
        // both strokes of the head start at the same tip: at 32 pixels that is (9.6, 16), with the
        // head's ends at x 15.36, 5.76 above and below the shaft.
        p.drawEllipse(QRectF(2, 2, w - 4, h - 4));
        p.drawLine(QPointF(w * 0.3, h / 2.0), QPointF(w * 0.72, h / 2.0));
        p.drawLine(QPointF(w * 0.3, h / 2.0), QPointF(w * 0.48, h * 0.32));
        p.drawLine(QPointF(w * 0.3, h / 2.0), QPointF(w * 0.48, h * 0.68));
    };
}

// The login window's logo: the accent chevron with three bars beside it.
// A map pin: a round head with a hole, tapering to a point.
Draw locationPin(QColor color)
{
    return [color](QPainter& p, int w, int h) {
        QPainterPath pin;
        // The outline starts at the lower point, climbs the left side, passes over the head and
        // comes down the right side to the same point, so the path is closed when the hole is
        // added.
        pin.moveTo(w * 0.5, h * 0.92);
        pin.cubicTo(w * 0.3, h * 0.62, w * 0.2, h * 0.5, w * 0.2, h * 0.38);
        // A negative sweep runs clockwise, from nine o'clock over the top to three o'clock. The
        // circle's centre is (0.5, 0.38) and its radius 0.3, so the arc begins at (0.2, 0.38),
        // where the curve before it ended, and finishes at (0.8, 0.38), where the next one starts.
        // Other values would add a connecting line.
        pin.arcTo(QRectF(w * 0.2, h * 0.08, w * 0.6, h * 0.6), 180, -180);
        pin.cubicTo(w * 0.8, h * 0.5, w * 0.7, h * 0.62, w * 0.5, h * 0.92);
        // The path keeps QPainterPath's default odd-even fill, so this inner circle stays
        // unpainted and the pin gets a hole through which the background shows.
        pin.addEllipse(QPointF(w * 0.5, h * 0.38), w * 0.11, h * 0.11);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPath(pin);
    };
}

// The login window's logo; scale 2 draws its @2x form, with strokes twice as wide.
Draw loginLogo(qreal scale = 1.0)
{
    return [scale](QPainter& p, int w, int h) {
        p.setPen(pen(kAccent, 6 * scale));
        QPainterPath v;
        // The chevron's x values are fractions of the height, so it keeps its shape in this wide
        // picture: at 300x70 it spans 10.5 to 59.5 in both directions.
        v.moveTo(h * 0.15, h * 0.15);
        v.lineTo(h * 0.5, h * 0.85);
        v.lineTo(h * 0.85, h * 0.15);
        p.drawPath(v);
        p.setPen(pen(kGrey, 6 * scale));
        // The bars start at 1.2 heights, right of the chevron, and get shorter downwards. At
        // 300x70 they start at 84 and end at 286, 250 and 214, at the heights 17.5, 35 and 52.5.
        // At 600x140 these numbers double, and the scale doubles the strokes to match.
        for (int bar = 0; bar < 3; ++bar) {
            const qreal y = h * (0.25 + 0.25 * bar);
            p.drawLine(QPointF(h * 1.2, y), QPointF(w - h * 0.2 - bar * w * 0.12, y));
        }
    };
}

// The video fit modes side by side, the layout manager's and new-layout dialog's tooltip: a wide picture
// (a sun over a hill) in a square panel: fitted with bars, filled and cut, stretched.
Draw fitFillStretchPicture()
{
    return [](QPainter& p, int w, int h) {
        p.fillRect(QRect(0, 0, w, h), QColor(0x30, 0x30, 0x30));
        const qreal cell = w / 3.0;
        // The largest square that leaves 12 pixels between the panels and 4 above and below. At
        // 240x96 a cell is 80 wide, so the side is min(68, 88) = 68 and the panels start at 6, 86
        // and 166.
        const qreal side = std::min(cell - 12.0, h - 8.0);
        for (int mode = 0; mode < 3; ++mode) {
            const QRectF panel(mode * cell + (cell - side) / 2, 4, side, side);
            p.fillRect(panel, Qt::black);
            // Starting from the panel itself covers the third mode, stretched: the picture keeps
            // the panel's square shape. The first two modes change one dimension to get back to
            // 16:9.
            QRectF picture = panel;
            if (mode == 0) {
                // Fitted: 68 wide gives a height of 38.25, and moving it down by half the
                // difference, 14.875, leaves equal black bars above and below.
                picture.setHeight(side * 9 / 16);
                picture.moveTop(panel.top() + (side - picture.height()) / 2);
            } else if (mode == 1) {
                // Filled: 68 high gives a width of about 120.9, so some 26.4 pixels stick out on
                // either side of the panel and are cut by the clip set below.
                picture.setWidth(side * 16 / 9);
                picture.moveLeft(panel.left() - (picture.width() - side) / 2);
            }
            // The clip has to be gone before the next round, which paints its black panel before
            // it sets a clip of its own; restore() takes care of that and also brings back pen and
            // brush. The frame is drawn after it, so the clip does not halve its stroke.
            p.save();
            p.setClipRect(panel);
            p.fillRect(picture, QColor(0x4a, 0x7a, 0xb0));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x5f, 0x8f, 0x3f));
            p.drawEllipse(QRectF(picture.left(), picture.center().y(), picture.width(), picture.height()));
            p.setBrush(kAccent);
            p.drawEllipse(QRectF(picture.left() + picture.width() * 0.65, picture.top() + picture.height() * 0.15,
                                 picture.height() * 0.25, picture.height() * 0.25));
            p.restore();
            p.setPen(pen(kGrey, 1));
            p.setBrush(Qt::NoBrush);
            p.drawRect(panel);
        }
    };
}

// The counter panel's edit-frame icon: a display with two seven-segment digits ("17").
Draw counterIcon(QColor color)
{
    return [color](QPainter& p, int w, int h) {
        p.setPen(pen(color, 1.5));
        p.drawRoundedRect(QRectF(1, h * 0.15, w - 2, h * 0.7), 2, 2);
        p.setPen(pen(color, 1.6));
        // Both digits share these three heights, 6, 10 and 14 at 20 pixels, inside a display that
        // runs from 3 to 17. The "1" stands at 7.2 and the "7" spans 10.8 to 14.8.
        const qreal top = h * 0.3;
        const qreal middle = h * 0.5;
        const qreal bottom = h * 0.7;
        // "1": the right-hand segments.
        p.drawLine(QPointF(w * 0.36, top), QPointF(w * 0.36, bottom));
        // "7": the top and the right-hand segments.
        p.drawLine(QPointF(w * 0.54, top), QPointF(w * 0.74, top));
        // Two strokes for one straight line, as on a real display: one ends at the middle height
        // and the other starts there.
        p.drawLine(QPointF(w * 0.74, top), QPointF(w * 0.74, middle));
        p.drawLine(QPointF(w * 0.74, middle), QPointF(w * 0.74, bottom));
    };
}

// The map panels' edit-frame icon: a map folded in three with a pin on it.
Draw mapIcon(QColor color)
{
    return [color](QPainter& p, int w, int h) {
        p.setPen(pen(color, 1.3));
        QPolygonF folds;
        // The points run along the upper edge from left to right and back along the lower one.
        // Both edges zigzag in step, which gives the look of a folded sheet; at 20 pixels the left
        // fold runs from 2.4 to 17.6 and the right one from 5 to 19.
        folds << QPointF(1, h * 0.25) << QPointF(w * 0.35, h * 0.12) << QPointF(w * 0.65, h * 0.25)
              << QPointF(w - 1, h * 0.12) << QPointF(w - 1, h * 0.88) << QPointF(w * 0.65, h - 1)
              << QPointF(w * 0.35, h * 0.88) << QPointF(1, h - 1);
        p.drawPolygon(folds);
        // The fold lines connect corners of the outline, so their ends repeat the outline's values
        // and have to change with them.
        p.drawLine(QPointF(w * 0.35, h * 0.12), QPointF(w * 0.35, h * 0.88));
        p.drawLine(QPointF(w * 0.65, h * 0.25), QPointF(w * 0.65, h - 1));
        QPainterPath pin;
        pin.addEllipse(QPointF(w * 0.5, h * 0.42), w * 0.14, w * 0.14);
        p.setPen(Qt::NoPen);
        // The pin takes the accent whatever colour the map is drawn in. It comes after the folds,
        // as it lies on top of them.
        p.setBrush(kAccent);
        p.drawPath(pin);
        QPolygonF tip;
        // Completes the pin's point. Its upper corners lie 0.12 to the side of the centre at 0.48;
        // the head's circle is about 0.126 wide there, so in a square picture the corners
        // disappear inside it and no edge shows.
        tip << QPointF(w * 0.38, h * 0.48) << QPointF(w * 0.62, h * 0.48) << QPointF(w * 0.5, h * 0.72);
        p.drawPolygon(tip);
    };
}

// ---- The playback controls of the timeline panel and the playback strip, and the timeline's own images

// A filled triangle in the box, pointing right or left.
void drawTriangle(QPainter& p, const QRectF& box, bool right, const QColor& color)
{
    QPolygonF triangle;
    if (right) {
        triangle << box.topLeft() << QPointF(box.right(), box.center().y()) << box.bottomLeft();
    } else {
        triangle << box.topRight() << QPointF(box.left(), box.center().y()) << box.bottomRight();
    }
    // The pen stays off after the call, and frameStepIcon and endIcon count on it: they draw their
    // bar right afterwards and set just a brush. If a pen were set here, the bars would gain an
    // outline.
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPolygon(triangle);
}

// A filled diamond: how the timeline marks an event.
void drawDiamond(QPainter& p, QPointF centre, qreal radius, const QColor& color)
{
    QPolygonF diamond;
    // The radius is the distance from the centre to a corner, so the diamond is twice that wide
    // and high, in pixels on both axes, whatever the shape of the picture.
    diamond << QPointF(centre.x(), centre.y() - radius) << QPointF(centre.x() + radius, centre.y())
            << QPointF(centre.x(), centre.y() + radius) << QPointF(centre.x() - radius, centre.y());
    // Leaves the pen switched off, so a caller that draws lines afterwards, as eventListIcon does,
    // has to set its pen again.
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPolygon(diamond);
}

// Play forward or backward: one triangle.
Draw playIcon(QColor color, bool forward)
{
    return [color, forward](QPainter& p, int w, int h) {
        // The same box serves both directions, and the triangle is mirrored within it. It also
        // makes the go-to-preset button of the dome controls at 25x19, where the triangle becomes
        // wider in proportion.
        drawTriangle(p, QRectF(w * 0.28, h * 0.2, w * 0.48, h * 0.6), forward, color);
    };
}

// Fast forward or backward: two triangles.
Draw fastIcon(QColor color, bool forward)
{
    return [color, forward](QPainter& p, int w, int h) {
        // The boxes meet at 0.5, so the tip of one triangle touches the base of the other.
        // Together they span 0.1 to 0.9 and are centred in the picture.
        drawTriangle(p, QRectF(w * 0.1, h * 0.25, w * 0.4, h * 0.5), forward, color);
        drawTriangle(p, QRectF(w * 0.5, h * 0.25, w * 0.4, h * 0.5), forward, color);
    };
}

// One frame on or back: a triangle against a bar.
Draw frameStepIcon(QColor color, bool forward)
{
    return [color, forward](QPainter& p, int w, int h) {
        // The two directions mirror each other. Forward, the triangle covers 0.25 to 0.65 and the
        // bar 0.68 to 0.8; backward, the bar covers 0.2 to 0.32 and the triangle 0.35 to 0.75. A
        // gap of 0.03, about half a pixel at 16, keeps them apart.
        const qreal bar = forward ? w * 0.68 : w * 0.2;
        drawTriangle(p, QRectF(forward ? w * 0.25 : w * 0.35, h * 0.25, w * 0.4, h * 0.5), forward, color);
        p.setBrush(color);
        p.drawRect(QRectF(bar, h * 0.25, w * 0.12, h * 0.5));
    };
}

// To the first or the last recording: a bar at the end the triangle points to.
Draw endIcon(QColor color, bool last)
{
    return [color, last](QPainter& p, int w, int h) {
        // Close to frameStepIcon but larger, to tell the two apart at 16 pixels: the triangle is
        // 0.44 wide instead of 0.4 and 0.56 high instead of 0.5. The bar keeps its place at 0.68
        // or 0.2, so the gap shrinks to 0.02.
        drawTriangle(p, QRectF(last ? w * 0.22 : w * 0.34, h * 0.22, w * 0.44, h * 0.56), last, color);
        p.setBrush(color);
        p.drawRect(QRectF(last ? w * 0.68 : w * 0.2, h * 0.22, w * 0.12, h * 0.56));
    };
}

Draw stopIcon(QColor color)
{
    return [color](QPainter& p, int w, int h) {
        // The pen is switched off so that the square is exactly half the picture wide; at 16
        // pixels it runs from 4 to 12, on whole pixels and thus with sharp edges.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRect(QRectF(w * 0.25, h * 0.25, w * 0.5, h * 0.5));
    };
}

// To the previous or next event: a triangle towards an event's diamond.
Draw eventStepIcon(QColor color, bool next)
{
    return [color, next](QPainter& p, int w, int h) {
        // Next: the triangle covers 0.12 to 0.54 and the diamond, centred at 0.76, 0.58 to 0.94.
        // Previous is the mirror image, with the diamond from 0.06 to 0.42 and the triangle from
        // 0.46 to 0.88.
        drawTriangle(p, QRectF(next ? w * 0.12 : w * 0.46, h * 0.25, w * 0.42, h * 0.5), next, color);
        drawDiamond(p, QPointF(next ? w * 0.76 : w * 0.24, h * 0.5), w * 0.18, color);
    };
}

// An arrow leaving the picture towards the upper right: what exporting adds to the film or the picture.
void drawExportArrow(QPainter& p, int w, int h, const QColor& color)
{
    // Sets both pen and brush, because exportVideoIcon and exportImageIcon call it last, with the
    // pen switched off and a brush still set.
    p.setPen(pen(color, 1.6));
    p.setBrush(Qt::NoBrush);
    // The shaft starts inside the frame that both export icons draw, which has its upper right
    // corner at (0.68, 0.35), and leaves it towards (0.9, 0.1). The two strokes of the head run
    // along the edges of that corner.
    p.drawLine(QPointF(w * 0.55, h * 0.45), QPointF(w * 0.9, h * 0.1));
    p.drawLine(QPointF(w * 0.62, h * 0.1), QPointF(w * 0.9, h * 0.1));
    p.drawLine(QPointF(w * 0.9, h * 0.1), QPointF(w * 0.9, h * 0.38));
}

// Video export: a film strip with its holes, and the arrow.
Draw exportVideoIcon(QColor color)
{
    return [color](QPainter& p, int w, int h) {
        p.setPen(pen(color, 1.3));
        p.setBrush(Qt::NoBrush);
        // The same frame as in exportImageIcon, so the arrow crosses its corner at the same place
        // in both. It fills the lower left of the picture and leaves the upper right to the arrow.
        p.drawRect(QRectF(w * 0.08, h * 0.35, w * 0.6, h * 0.55));
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        // Three holes along each edge of the film. At 16 pixels they start at 2.24, 5.12 and 8 and
        // are 1.6 wide; the lower row ends at 0.85, just above the film's edge at 0.9.
        for (int hole = 0; hole < 3; ++hole) {
            p.drawRect(QRectF(w * (0.14 + 0.18 * hole), h * 0.4, w * 0.1, h * 0.08));
            p.drawRect(QRectF(w * (0.14 + 0.18 * hole), h * 0.77, w * 0.1, h * 0.08));
        }
        drawExportArrow(p, w, h, color);
    };
}

// Image export: a picture with a mountain, and the arrow.
Draw exportImageIcon(QColor color)
{
    return [color](QPainter& p, int w, int h) {
        p.setPen(pen(color, 1.3));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(w * 0.08, h * 0.35, w * 0.6, h * 0.55));
        QPolygonF mountain;
        // Two peaks, the higher at (0.32, 0.55) and the lower at (0.52, 0.64). The foot at 0.86
        // stays above the frame's lower edge at 0.9, so a thin line of background separates them.
        mountain << QPointF(w * 0.12, h * 0.86) << QPointF(w * 0.32, h * 0.55) << QPointF(w * 0.45, h * 0.72)
                 << QPointF(w * 0.52, h * 0.64) << QPointF(w * 0.64, h * 0.86);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPolygon(mountain);
        drawExportArrow(p, w, h, color);
    };
}

// A bookmark: a ribbon with a notch at its foot.
Draw bookmarkIcon(QColor color)
{
    return [color](QPainter& p, int w, int h) {
        QPolygonF ribbon;
        // The fourth point is the notch: it lies at 0.68, between the two feet at 0.9. Filled
        // without a stroke, so the notch stays open at 16 pixels.
        ribbon << QPointF(w * 0.28, h * 0.12) << QPointF(w * 0.72, h * 0.12) << QPointF(w * 0.72, h * 0.9)
               << QPointF(w * 0.5, h * 0.68) << QPointF(w * 0.28, h * 0.9);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPolygon(ribbon);
    };
}

// A video tag: a label with its eyelet.
Draw videoTagIcon(QColor color)
{
    return [color](QPainter& p, int w, int h) {
        QPainterPath tag;
        tag.moveTo(w * 0.08, h * 0.5);
        tag.lineTo(w * 0.35, h * 0.2);
        tag.lineTo(w * 0.92, h * 0.2);
        tag.lineTo(w * 0.92, h * 0.8);
        tag.lineTo(w * 0.35, h * 0.8);
        // Closes the label before the eyelet is added, so that the circle becomes a shape of its
        // own within the path.
        tag.closeSubpath();
        tag.addEllipse(QPointF(w * 0.36, h * 0.5), w * 0.08, w * 0.08);
        // Under this rule an area enclosed twice is left out, so the eyelet becomes a hole and the
        // background shows through it. Its radius is taken from the width on both axes, which
        // keeps it round.
        tag.setFillRule(Qt::OddEvenFill);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPath(tag);
    };
}

// A span between two brackets: exporting the selected range.
Draw exportRangeIcon(QColor color)
{
    return [color](QPainter& p, int w, int h) {
        p.setPen(pen(color, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(w * 0.15, h * 0.2), QPointF(w * 0.15, h * 0.8));
        p.drawLine(QPointF(w * 0.85, h * 0.2), QPointF(w * 0.85, h * 0.8));
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        // The bar keeps 0.1 of the width from either bracket. At 16 pixels that is 1.6, less 0.75
        // for half the bracket's stroke, so a little under a pixel stays free.
        p.drawRect(QRectF(w * 0.25, h * 0.4, w * 0.5, h * 0.2));
    };
}

// A loudspeaker with two waves.
Draw soundIcon(QColor color)
{
    return [color](QPainter& p, int w, int h) {
        QPolygonF speaker;
        speaker << QPointF(w * 0.1, h * 0.38) << QPointF(w * 0.28, h * 0.38) << QPointF(w * 0.5, h * 0.15)
                << QPointF(w * 0.5, h * 0.85) << QPointF(w * 0.28, h * 0.62) << QPointF(w * 0.1, h * 0.62);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPolygon(speaker);
        p.setPen(pen(color, 1.3));
        p.setBrush(Qt::NoBrush);
        // Both waves span 120 degrees centred on three o'clock, from 60 below to 60 above. Their
        // ends lie at about 0.6 and 0.75 of the width, right of the speaker's edge at 0.5, so the
        // waves do not run into it.
        p.drawArc(QRectF(w * 0.38, h * 0.3, w * 0.3, h * 0.4), -60 * 16, 120 * 16);
        p.drawArc(QRectF(w * 0.38, h * 0.15, w * 0.5, h * 0.7), -60 * 16, 120 * 16);
    };
}

// A calendar leaf: binding rings, a header and a grid of days.
Draw calendarIcon(QColor color)
{
    return [color](QPainter& p, int w, int h) {
        p.setPen(pen(color, 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(w * 0.1, h * 0.2, w * 0.8, h * 0.72));
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        // The header fills the top of the leaf's outline, from 0.2 to 0.38. The two rings start at
        // 0.06 and end at 0.26, so they rise above the leaf and melt into the header, which has
        // the same colour.
        p.drawRect(QRectF(w * 0.1, h * 0.2, w * 0.8, h * 0.18));
        p.drawRect(QRectF(w * 0.28, h * 0.06, w * 0.1, h * 0.2));
        p.drawRect(QRectF(w * 0.62, h * 0.06, w * 0.1, h * 0.2));
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < 3; ++column) {
                // Six days in two rows, starting at 0.22, 0.44 and 0.66 of the width. At 16 pixels
                // each is just under 2 pixels wide, about as small as still reads as a grid.
                p.drawRect(QRectF(w * (0.22 + 0.22 * column), h * (0.48 + 0.2 * row), w * 0.12, h * 0.12));
            }
        }
    };
}

// The zoom slider's ends: a small and a large magnifier.
Draw zoomLevelIcon(QColor color, bool large)
{
    return [color, large](QPainter& p, int w, int h) {
        const qreal scale = large ? 1.0 : 0.65;
        // At 16 pixels the large glass is 8.8 wide and the small one 5.72. Strokes keep their
        // width, so the small form does not look fainter.
        const qreal side = w * 0.55 * scale;
        // Shifted by 0.7 of its size up and left to make room for the handle. The glass then
        // reaches 0.7 from the middle one way, and glass and handle 0.65 the other way, so the
        // magnifier as a whole sits about in the middle.
        const QRectF lens(w * 0.5 - side * 0.7, h * 0.5 - side * 0.7, side, side);
        p.setPen(pen(color, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(lens);
        p.setPen(pen(color, 2));
        // The corner of the lens's box lies outside the ring. At 45 degrees the ring is about
        // 0.146 of the size in from that corner, so going back by 0.15 starts the handle on the
        // ring itself.
        p.drawLine(lens.bottomRight() - QPointF(side * 0.15, side * 0.15),
                   lens.bottomRight() + QPointF(side * 0.35, side * 0.35));
    };
}

// The timeline panel's edit-frame icon: camera bars along a time axis with the playback cursor.
Draw timelineIcon(QColor color)
{
    return [color](QPainter& p, int w, int h) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRect(QRectF(w * 0.1, h * 0.22, w * 0.45, h * 0.12));
        p.drawRect(QRectF(w * 0.3, h * 0.44, w * 0.6, h * 0.12));
        p.drawRect(QRectF(w * 0.1, h * 0.66, w * 0.35, h * 0.12));
        // The cursor takes the accent whatever the colour of the bars. It is drawn last because at
        // 0.62 it crosses the middle bar, which runs from 0.3 to 0.9; the other two end left of
        // it.
        p.setPen(pen(kAccent, 1.5));
        p.drawLine(QPointF(w * 0.62, h * 0.1), QPointF(w * 0.62, h * 0.9));
    };
}

// The event list panel's edit-frame icon: rows of a list, each with its event mark.
Draw eventListIcon(QColor color)
{
    return [color](QPainter& p, int w, int h) {
        for (int row = 0; row < 3; ++row) {
            const qreal y = h * (0.25 + 0.25 * row);
            // The first row's mark is in the accent, the others in the icon's colour. drawDiamond
            // switches the pen off, which is why the pen for the row's line is set anew in each
            // round.
            drawDiamond(p, QPointF(w * 0.18, y), w * 0.08, row == 0 ? kAccent : color);
            p.setPen(pen(color, 1.6));
            p.drawLine(QPointF(w * 0.35, y), QPointF(w * 0.88, y));
        }
    };
}

// The event history panel's edit-frame icon: pictures of past events, stacked.
Draw eventHistoryIcon(QColor color)
{
    return [color](QPainter& p, int w, int h) {
        p.setPen(pen(color, 1.3));
        p.setBrush(Qt::NoBrush);
        // Drawn from back to front, every frame 0.1 further left and 0.14 lower than the one
        // before. The brush is set for the last, which therefore covers the parts of the other two
        // behind it.
        p.drawRect(QRectF(w * 0.3, h * 0.12, w * 0.6, h * 0.48));
        p.drawRect(QRectF(w * 0.2, h * 0.26, w * 0.6, h * 0.48));
        p.setBrush(color);
        p.drawRect(QRectF(w * 0.1, h * 0.4, w * 0.6, h * 0.48));
    };
}

// The server list's row icon: a rack server with its green status light. (Its error form, with a large red
// light, is a file of the admin pages' collection: only their code names it.)
Draw serverIcon()
{
    return [](QPainter& p, int w, int h) {
        p.setPen(pen(QColor(0xd0, 0xd0, 0xd0), 1.2));
        // These greys belong to this icon alone. The two dark slots and the light are painted
        // after the case, as they lie on it; the light is an ellipse with a radius of 0.08 of the
        // picture, about 2.6 pixels at 32.
        p.setBrush(QColor(0x70, 0x70, 0x70));
        p.drawRoundedRect(QRectF(w * 0.16, h * 0.1, w * 0.68, h * 0.8), 2, 2);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x30, 0x30, 0x30));
        p.drawRect(QRectF(w * 0.26, h * 0.2, w * 0.48, h * 0.12));
        p.drawRect(QRectF(w * 0.26, h * 0.4, w * 0.48, h * 0.12));
        p.setBrush(kGreen);
        p.drawEllipse(QPointF(w * 0.64, h * 0.72), w * 0.08, h * 0.08);
    };
}

// The tab icon of a server whose login is still to be given: a red padlock.
Draw lockIcon(QColor color)
{
    return [color](QPainter& p, int w, int h) {
        p.setPen(pen(color, 1.8));
        p.setBrush(Qt::NoBrush);
        // The upper half of an ellipse whose centre is at 0.08 + 0.25 = 0.33. The arc therefore
        // ends at that height on both sides, where the two straight legs take over.
        p.drawArc(QRectF(w * 0.28, h * 0.08, w * 0.44, h * 0.5), 0, 180 * 16);
        p.drawLine(QPointF(w * 0.28, h * 0.33), QPointF(w * 0.28, h * 0.48));
        p.drawLine(QPointF(w * 0.72, h * 0.33), QPointF(w * 0.72, h * 0.48));
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        // The body starts at 0.46 while the legs run to 0.48, so they overlap and no seam shows
        // between shackle and body.
        p.drawRoundedRect(QRectF(w * 0.14, h * 0.46, w * 0.72, h * 0.48), 1.5, 1.5);
    };
}

// A key: a ring for the bow, a shaft with two teeth (the identity-provider switch of the users page).
Draw keyIcon(QColor color)
{
    return [color](QPainter& p, int w, int h) {
        // The stroke grows with the picture, 3.2 pixels at 32, because it forms the body of the
        // key and is not merely an outline.
        p.setPen(pen(color, w / 10.0));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(w * 0.1, h * 0.3, w * 0.36, h * 0.36));
        // The shaft starts at the ring's right edge, 0.1 + 0.36 = 0.46, at the height of its
        // centre, 0.3 + 0.18 = 0.48. The tooth nearer the end is the longer one.
        p.drawLine(QPointF(w * 0.46, h * 0.48), QPointF(w * 0.9, h * 0.48));
        p.drawLine(QPointF(w * 0.78, h * 0.48), QPointF(w * 0.78, h * 0.68));
        p.drawLine(QPointF(w * 0.64, h * 0.48), QPointF(w * 0.64, h * 0.62));
    };
}

// The plug-ins page's empty pane: a mains plug with its cable, in the disabled grey.
Draw pluginIcon(QColor color)
{
    return [color](QPainter& p, int w, int h) {
        // Like keyIcon, the stroke follows the width: 4 pixels at 64.
        p.setPen(pen(color, w / 16.0));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(w * 0.3, h * 0.3, w * 0.4, h * 0.3), w * 0.05, h * 0.05);
        p.drawLine(QPointF(w * 0.4, h * 0.3), QPointF(w * 0.4, h * 0.12));
        p.drawLine(QPointF(w * 0.6, h * 0.3), QPointF(w * 0.6, h * 0.12));
        QPainterPath cable(QPointF(w * 0.5, h * 0.6));
        cable.cubicTo(QPointF(w * 0.5, h * 0.8), QPointF(w * 0.25, h * 0.75), QPointF(w * 0.25, h * 0.92));
        // The cable is an open curve, and drawPath would fill the area between it and the straight
        // line joining its ends. The brush cleared above keeps it a line.
        p.drawPath(cable);
    };
}

// ---- The map editor's tool bar: a square per tool, its glyph in the state's colours. Idle tools are an
// outline, the armed tool ("Checked") is filled with the accent, the tool armed for several items in a row
// ("MultiChecked") with green, and a disabled tool is drawn in the disabled grey.
using Glyph = std::function<void(QPainter&, int w, int h, const QColor& color)>;

// The state decides the square's border and fill and the colour handed to the glyph. Idle and
// Disabled have a border and a dark fill, the two checked states a bright fill and no border.
enum class MapToolState { Idle, Checked, MultiChecked, Disabled };

// The glyph is copied into the returned function. The table of tools in addMapToolImages is local
// and gone by the time drawImage calls it, so a captured reference would dangle.
Draw mapTool(const Glyph& glyph, MapToolState state)
{
    return [glyph, state](QPainter& p, int w, int h) {
        const QRectF box(1, 1, w - 2, h - 2);
        // Idle keeps this value; the other three states replace it.
        QColor glyphColor = kGrey;
        switch (state) {
        case MapToolState::Idle:
            p.setPen(pen(kGrey, 1));
            p.setBrush(kBox);
            break;
        case MapToolState::Checked:
            p.setPen(Qt::NoPen);
            p.setBrush(kAccent);
            glyphColor = kBox;
            break;
        case MapToolState::MultiChecked:
            p.setPen(Qt::NoPen);
            p.setBrush(kGreen);
            glyphColor = kBox;
            break;
        case MapToolState::Disabled:
            p.setPen(pen(kDisabled, 1));
            p.setBrush(kBox);
            glyphColor = kDisabled;
            break;
        }
        p.drawRoundedRect(box, 3, 3);
        // The square's fill is still set as brush. Left in place it would fill the glyph's closed
        // shapes, and most glyphs set just a pen and take outlines for granted.
        p.setBrush(Qt::NoBrush);
        glyph(p, w, h, glyphColor);
    };
}

void moveGlyph(QPainter& p, int w, int h, const QColor& color)
{
    p.setPen(pen(color, 1.5));
    p.drawLine(QPointF(w * 0.5, h * 0.2), QPointF(w * 0.5, h * 0.8));
    p.drawLine(QPointF(w * 0.2, h * 0.5), QPointF(w * 0.8, h * 0.5));
    // The short strokes of each arrowhead lead back towards the middle, so their sign depends on
    // which half the tip lies in. At 30 pixels the upper tip at y 6 gets +3 and the lower one at y
    // 24 gets -3, each with strokes 2.4 to the left and right. The second loop does the same for
    // the left and right tips.
    for (const QPointF& tip : {QPointF(w * 0.5, h * 0.2), QPointF(w * 0.5, h * 0.8)}) {
        const qreal dy = tip.y() < h * 0.5 ? h * 0.1 : -h * 0.1;
        p.drawLine(tip, tip + QPointF(-w * 0.08, dy));
        p.drawLine(tip, tip + QPointF(w * 0.08, dy));
    }
    for (const QPointF& tip : {QPointF(w * 0.2, h * 0.5), QPointF(w * 0.8, h * 0.5)}) {
        const qreal dx = tip.x() < w * 0.5 ? w * 0.1 : -w * 0.1;
        p.drawLine(tip, tip + QPointF(dx, -h * 0.08));
        p.drawLine(tip, tip + QPointF(dx, h * 0.08));
    }
}

void cameraGlyph(QPainter& p, int w, int h, const QColor& color)
{
    p.setPen(pen(color, 1.5));
    // The shape of the camera icon kept within 0.2 to 0.8, which leaves a margin to the tool's
    // square. Body and lens meet at 0.6.
    p.drawRoundedRect(QRectF(w * 0.2, h * 0.36, w * 0.4, h * 0.28), 2, 2);
    QPolygonF lens;
    lens << QPointF(w * 0.6, h * 0.45) << QPointF(w * 0.8, h * 0.36) << QPointF(w * 0.8, h * 0.64)
         << QPointF(w * 0.6, h * 0.55);
    p.drawPolygon(lens);
}

void domeGlyph(QPainter& p, int w, int h, const QColor& color)
{
    p.setPen(pen(color, 1.5));
    p.drawLine(QPointF(w * 0.2, h * 0.35), QPointF(w * 0.8, h * 0.35));
    // Starting at 180 degrees and turning counter-clockwise draws the lower half. The ellipse's
    // centre is at 0.12 + 0.23 = 0.35, so the bowl hangs with both ends on the ceiling line drawn
    // before it.
    p.drawArc(QRectF(w * 0.28, h * 0.12, w * 0.44, h * 0.46), 180 * 16, 180 * 16);
    p.drawEllipse(QPointF(w * 0.5, h * 0.48), w * 0.05, h * 0.05);
}

void intercomGlyph(QPainter& p, int w, int h, const QColor& color)
{
    p.setPen(pen(color, 1.5));
    p.drawRoundedRect(QRectF(w * 0.33, h * 0.2, w * 0.34, h * 0.6), 2, 2);
    for (int i = 0; i < 3; ++i) {
        // The slots lie at 0.32, 0.4 and 0.48 of the height, at 30 pixels 2.4 apart. That leaves
        // less than a pixel between strokes of width 1.5, so a fourth slot would need a smaller
        // stroke.
        const qreal y = h * (0.32 + 0.08 * i);
        p.drawLine(QPointF(w * 0.42, y), QPointF(w * 0.58, y));
    }
    p.drawEllipse(QPointF(w * 0.5, h * 0.66), w * 0.05, h * 0.05);
}

void ioGlyph(QPainter& p, int w, int h, const QColor& color)
{
    p.setPen(pen(color, 1.5));
    // The ioPlug icon made smaller for the tool's square. Pins and cable end on the box's edges,
    // at 0.38 and 0.62, and have to follow when the box moves.
    p.drawRect(QRectF(w * 0.3, h * 0.38, w * 0.4, h * 0.24));
    p.drawLine(QPointF(w * 0.4, h * 0.38), QPointF(w * 0.4, h * 0.22));
    p.drawLine(QPointF(w * 0.6, h * 0.38), QPointF(w * 0.6, h * 0.22));
    p.drawLine(QPointF(w * 0.5, h * 0.62), QPointF(w * 0.5, h * 0.8));
}

void statusGlyph(QPainter& p, int w, int h, const QColor& color)
{
    p.setPen(pen(color, 1.5));
    p.drawEllipse(QPointF(w * 0.5, h * 0.5), w * 0.25, h * 0.25);
    p.setBrush(color);
    p.drawEllipse(QPointF(w * 0.5, h * 0.5), w * 0.09, h * 0.09);
    // Puts back the state mapTool handed over, as the dot in the middle needed a fill.
    p.setBrush(Qt::NoBrush);
}

void polygonGlyph(QPainter& p, int w, int h, const QColor& color)
{
    p.setPen(pen(color, 1.5));
    QPolygonF outline;
    // Five corners, mirrored about the vertical middle. drawPolygon joins the last to the first,
    // so the outline is closed without repeating a point.
    outline << QPointF(w * 0.5, h * 0.2) << QPointF(w * 0.8, h * 0.42) << QPointF(w * 0.68, h * 0.78)
            << QPointF(w * 0.32, h * 0.78) << QPointF(w * 0.2, h * 0.42);
    p.drawPolygon(outline);
}

void targetGlyph(QPainter& p, int w, int h, const QColor& color)
{
    p.setPen(pen(color, 1.5));
    p.drawEllipse(QPointF(w * 0.5, h * 0.5), w * 0.24, h * 0.24);
    p.drawEllipse(QPointF(w * 0.5, h * 0.5), w * 0.1, h * 0.1);
    // The ring's top and bottom lie at 0.26 and 0.74, and the marks run from 0.16 to 0.3 and from
    // 0.7 to 0.84. They cross the ring and stop before the inner circle, which begins at 0.4.
    p.drawLine(QPointF(w * 0.5, h * 0.16), QPointF(w * 0.5, h * 0.3));
    p.drawLine(QPointF(w * 0.5, h * 0.7), QPointF(w * 0.5, h * 0.84));
}

void copyGlyph(QPainter& p, int w, int h, const QColor& color)
{
    p.setPen(pen(color, 1.5));
    // Two equal sheets as in copyIcon, the second to the right and above. With no brush set by
    // mapTool, both outlines remain visible.
    p.drawRect(QRectF(w * 0.22, h * 0.34, w * 0.34, h * 0.4));
    p.drawRect(QRectF(w * 0.42, h * 0.22, w * 0.34, h * 0.4));
}

void removeGlyph(QPainter& p, int w, int h, const QColor& color)
{
    p.setPen(pen(color, 1.8));
    // The two strokes are mirrored about the middle. The cross takes a heavier stroke than the
    // other glyphs, having no further detail.
    p.drawLine(QPointF(w * 0.32, h * 0.32), QPointF(w * 0.68, h * 0.68));
    p.drawLine(QPointF(w * 0.68, h * 0.32), QPointF(w * 0.32, h * 0.68));
}

void homeGlyph(QPainter& p, int w, int h, const QColor& color)
{
    p.setPen(pen(color, 1.5));
    QPolygonF house;
    house << QPointF(w * 0.2, h * 0.5) << QPointF(w * 0.5, h * 0.22) << QPointF(w * 0.8, h * 0.5);
    // A polyline, so that the roof stays open at the bottom; a polygon would add a line across the
    // walls at 0.5. The walls start at 0.48, slightly above the ends of the roof, and the door
    // shares their lower edge at 0.78.
    p.drawPolyline(house);
    p.drawRect(QRectF(w * 0.3, h * 0.48, w * 0.4, h * 0.3));
    p.drawRect(QRectF(w * 0.44, h * 0.6, w * 0.12, h * 0.18));
}

// ":/mapIcons/images/map icons/<tool><state>.png" for every tool and state the editor's buttons load.
void addMapToolImages(std::vector<StyleImage>& list)
{
    struct Tool {
        const char* name;
        Glyph glyph;
        bool multi;  // placing several in a row: has a MultiChecked picture
        bool checkable;  // has Checked pictures
    };
    // The names are the beginnings of the file names, in the spelling the pictures are loaded by.
    // Each tool yields an idle and a disabled picture, checkable ones a checked one and those
    // placed in a row another: 22 + 8 + 7, and the extra one for home make 38.
    const std::vector<Tool> tools = {
        {"movetool", moveGlyph, false, true},  {"camera", cameraGlyph, true, true},
        {"dome", domeGlyph, true, true},       {"intercom", intercomGlyph, true, true},
        {"iodevice", ioGlyph, true, true},     {"status", statusGlyph, true, true},
        {"polygon", polygonGlyph, true, true}, {"target", targetGlyph, true, true},
        {"copy", copyGlyph, false, false},     {"remove", removeGlyph, false, false},
        {"home", homeGlyph, false, false},
    };
    const QString prefix = "/mapIcons";
    const QString folder = "images/map icons/";
    for (const Tool& tool : tools) {
        // For "camera" the base is "images/map icons/camera", so its pictures are found as
        // ":/mapIcons/images/map icons/camera.png", "cameraDisabled.png", "cameraChecked.png" and
        // "cameraMultiChecked.png". The space is part of the folder's name.
        const QString base = folder + tool.name;
        list.push_back({prefix, base + ".png", 30, 30, mapTool(tool.glyph, MapToolState::Idle)});
        list.push_back({prefix, base + "Disabled.png", 30, 30, mapTool(tool.glyph, MapToolState::Disabled)});
        // The monitor setup list's startup button shows the home picture checked.
        if (std::string(tool.name) == "home") {
            // Drawn like a checked picture but named "Selected". Home is not marked checkable, so
            // it gets no "Checked" file as well.
            list.push_back({prefix, base + "Selected.png", 30, 30, mapTool(tool.glyph, MapToolState::Checked)});
        }
        if (tool.checkable) {
            list.push_back({prefix, base + "Checked.png", 30, 30, mapTool(tool.glyph, MapToolState::Checked)});
        }
        if (tool.multi) {
            list.push_back(
                {prefix, base + "MultiChecked.png", 30, 30, mapTool(tool.glyph, MapToolState::MultiChecked)});
        }
    }
}

// The pan and tilt pad of the dome controls: a ring with an arrow towards each of the four directions.
Draw panTiltPad(QColor color)
{
    return [color](QPainter& p, int w, int h) {
        const QPointF centre(w / 2.0, h / 2.0);
        // Two pixels off the half size leave one free outside the ring, whose stroke is 2 wide. At
        // 100 pixels the radius is 48, the circle in the middle 8.64, and the arrows reach from 24
        // to 38.4.
        const qreal radius = std::min(w, h) / 2.0 - 2;
        p.setPen(pen(color, 2));
        p.drawEllipse(centre, radius, radius);
        p.drawEllipse(centre, radius * 0.18, radius * 0.18);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        const qreal tip = radius * 0.8;
        const qreal base = radius * 0.5;
        const qreal half = radius * 0.18;
        for (int quarter = 0; quarter < 4; ++quarter) {
            // Given around the origin and pointing right; the transform below carries it to the
            // ring and turns it. The quarters are right, down, left and up, as positive angles
            // turn clockwise on screen.
            QPolygonF arrow({QPointF(tip, 0), QPointF(base, -half), QPointF(base, half)});
            p.save();
            // Moving to the centre comes before turning, so the arrow turns about the centre of
            // the pad. In the other order it would be carried round the picture's corner. save()
            // and restore() keep the moves and turns of the rounds from adding up.
            p.translate(centre);
            p.rotate(90.0 * quarter);
            p.drawPolygon(arrow);
            p.restore();
        }
    };
}

// ---- The dome controls' buttons (25x19 pictures on 40x30 buttons)

// A digit of seven strokes in the middle of the picture, for the go-to-preset buttons.
Draw presetDigit(QColor color, int digit)
{
    // The strokes of each digit, a bit each: top, top right, bottom right, bottom, bottom left, top left,
    // middle.
    static const int kStrokes[10] = {0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d, 0x7d, 0x07, 0x7f, 0x6f};
    // The table is static, so the returned function can use it without capturing it; colour and
    // digit are copied in.
    return [color, digit](QPainter& p, int w, int h) {
        const qreal left = w * 0.36;
        const qreal right = w * 0.64;
        const qreal top = h * 0.16;
        const qreal middle = h * 0.5;
        const qreal bottom = h * 0.84;
        // The order is that of the bits in the table: bit n switches strokes[n] on. Reordering
        // either one alone would draw wrong digits. At 25x19 the digit spans 9 to 16 across and
        // about 3 to 16 down.
        const QLineF strokes[7] = {{left, top, right, top},        {right, top, right, middle},
                                   {right, middle, right, bottom}, {left, bottom, right, bottom},
                                   {left, middle, left, bottom},   {left, top, left, middle},
                                   {left, middle, right, middle}};
        p.setPen(pen(color, 1.8));
        for (int stroke = 0; stroke < 7; ++stroke) {
            // The remainder keeps the index within the ten entries for larger numbers, so 12 draws
            // a 2. The digit must not be negative, as its remainder would be negative too.
            if ((kStrokes[digit % 10] >> stroke) & 1) {
                p.drawLine(strokes[stroke]);
            }
        }
    };
}

// The home preset: a house, its roof and its walls.
Draw homeIcon(QColor color)
{
    return [color](QPainter& p, int w, int h) {
        p.setPen(pen(color, 1.6));
        QPolygonF house;
        // One outline for roof and walls. The steps from 0.7 to 0.66 on the right and from 0.34
        // back to 0.3 on the left are the eaves; the latter is the closing line that drawPolygon
        // adds.
        house << QPointF(w * 0.3, h * 0.48) << QPointF(w * 0.5, h * 0.14) << QPointF(w * 0.7, h * 0.48)
              << QPointF(w * 0.66, h * 0.48) << QPointF(w * 0.66, h * 0.86) << QPointF(w * 0.34, h * 0.86)
              << QPointF(w * 0.34, h * 0.48);
        p.drawPolygon(house);
    };
}

// Zoom in or out: a magnifier with a plus or a minus in its glass.
Draw zoomIcon(QColor color, bool in)
{
    return [color, in](QPainter& p, int w, int h) {
        const QPointF centre(w * 0.44, h * 0.42);
        // Taken from the height on both axes, so the glass stays round at 25x19, where the radius
        // is 5.7.
        const qreal radius = h * 0.3;
        p.setPen(pen(color, 1.6));
        p.drawEllipse(centre, radius, radius);
        p.setPen(pen(color, 2.2));
        // 0.72 of the radius both across and down is 1.02 radii from the centre, so the handle
        // begins right at the ring's edge.
        p.drawLine(QPointF(centre.x() + radius * 0.72, centre.y() + radius * 0.72), QPointF(w * 0.72, h * 0.9));
        p.setPen(pen(color, 1.4));
        const qreal arm = radius * 0.5;
        // The bar is common to both signs, and zooming in adds the upright to make a plus. The
        // arms are half the radius long and stay clear of the ring.
        p.drawLine(QPointF(centre.x() - arm, centre.y()), QPointF(centre.x() + arm, centre.y()));
        if (in) {
            p.drawLine(QPointF(centre.x(), centre.y() - arm), QPointF(centre.x(), centre.y() + arm));
        }
    };
}

// Focus far, two mountains; focus near, a flower on its stem.
Draw focusIcon(QColor color, bool far)
{
    return [color, far](QPainter& p, int w, int h) {
        p.setPen(pen(color, 1.5));
        if (far) {
            QPolygonF mountains;
            mountains << QPointF(w * 0.24, h * 0.8) << QPointF(w * 0.42, h * 0.3) << QPointF(w * 0.54, h * 0.56)
                      << QPointF(w * 0.62, h * 0.42) << QPointF(w * 0.76, h * 0.8);
            // Open at the bottom: a polygon would draw a ground line between the feet of the
            // mountains.
            p.drawPolyline(mountains);
            return;
        }
        const QPointF bloom(w * 0.5, h * 0.34);
        // The stem starts 0.14 of the height below the bloom's centre, inside the lowest petal,
        // which reaches from 0.04 to 0.2, so flower and stem are joined.
        p.drawLine(QPointF(bloom.x(), bloom.y() + h * 0.14), QPointF(bloom.x(), h * 0.86));
        p.drawLine(QPointF(bloom.x(), h * 0.7), QPointF(w * 0.62, h * 0.6));
        for (int petal = 0; petal < 4; ++petal) {
            // Even petals move sideways and odd ones up or down: 0 left, 1 up, 2 right, 3 down. At
            // a height of 19 they are 2.28 from the centre and have a radius of 1.52, so
            // neighbours, 3.2 apart, just clear each other before the stroke is added.
            const qreal dx = petal % 2 == 0 ? (petal == 0 ? -1 : 1) * h * 0.12 : 0;
            const qreal dy = petal % 2 == 1 ? (petal == 1 ? -1 : 1) * h * 0.12 : 0;
            p.drawEllipse(QPointF(bloom.x() + dx, bloom.y() + dy), h * 0.08, h * 0.08);
        }
    };
}

// Iris open, a ring with a wide opening; iris close, a ring with a small one.
Draw irisIcon(QColor color, bool open)
{
    return [color, open](QPainter& p, int w, int h) {
        const QPointF centre(w / 2.0, h / 2.0);
        const qreal radius = h * 0.36;
        p.setPen(pen(color, 1.5));
        p.drawEllipse(centre, radius, radius);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        // At a height of 19 the ring's radius is 6.84, and the filled opening has one of 4.2 when
        // open and 1.5 when closed. The contrast has to be this strong to be seen at that size.
        const qreal opening = open ? radius * 0.62 : radius * 0.22;
        p.drawEllipse(centre, opening, opening);
    };
}

// Automatic focus or iris: the letter A.
Draw autoIcon(QColor color)
{
    return [color](QPainter& p, int w, int h) {
        p.setPen(pen(color, 1.6));
        QPolygonF letter;
        letter << QPointF(w * 0.34, h * 0.84) << QPointF(w * 0.5, h * 0.16) << QPointF(w * 0.66, h * 0.84);
        p.drawPolyline(letter);
        // At a height of 0.6 the legs are about 0.104 to either side of the middle, so a bar from
        // 0.4 to 0.6 just reaches them.
        p.drawLine(QPointF(w * 0.4, h * 0.6), QPointF(w * 0.6, h * 0.6));
    };
}

// Turn the dome by 180 degrees: half a circle ending in an arrow.
Draw turnIcon(QColor color)
{
    return [color](QPainter& p, int w, int h) {
        const qreal radius = h * 0.32;
        const QRectF circle(w / 2.0 - radius, h * 0.56 - radius, radius * 2, radius * 2);
        p.setPen(pen(color, 1.6));
        // From three o'clock over the top to nine o'clock. The arrow is attached to the starting
        // end, on the right, and points down, so the movement reads clockwise.
        p.drawArc(circle, 0, 180 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        const QPointF end(circle.right(), circle.center().y());
        QPolygonF arrow;
        // The base lies slightly above the arc's end and covers its round cap. At 25x19 the end is
        // at (18.6, 10.6) and the tip about 4.2 below it.
        arrow << QPointF(end.x() - h * 0.16, end.y() - h * 0.04) << QPointF(end.x() + h * 0.16, end.y() - h * 0.04)
              << QPointF(end.x(), end.y() + h * 0.22);
        p.drawPolygon(arrow);
    };
}

// Infrared light on, a lamp with its rays; off, the lamp struck through.
Draw infraredIcon(QColor color, bool on)
{
    return [color, on](QPainter& p, int w, int h) {
        const QPointF centre(w / 2.0, h / 2.0);
        const qreal radius = h * 0.18;
        p.setPen(pen(color, 1.5));
        p.drawEllipse(centre, radius, radius);
        if (on) {
            // Eight rays, 45 degrees apart, each drawn to the right of the origin and turned into
            // place. The state is saved per ray so that the angles do not add up. At a height of
            // 19 they reach from 5.5 to 7.9 from the centre, within the 9.5 there are.
            for (int ray = 0; ray < 8; ++ray) {
                p.save();
                p.translate(centre);
                p.rotate(45.0 * ray);
                p.drawLine(QPointF(radius * 1.6, 0), QPointF(radius * 2.3, 0));
                p.restore();
            }
        } else {
            // Its ends lie opposite each other about the middle of the picture, so the line goes
            // through the centre of the lamp.
            p.drawLine(QPointF(w * 0.3, h * 0.84), QPointF(w * 0.7, h * 0.16));
        }
    };
}

// The wipers: a blade on its arm sweeping over an arc.
Draw wiperIcon(QColor color)
{
    return [color](QPainter& p, int w, int h) {
        const QPointF pivot(w / 2.0, h * 0.86);
        const qreal radius = h * 0.66;
        p.setPen(pen(color, 1.2));
        p.drawArc(QRectF(pivot.x() - radius, pivot.y() - radius, radius * 2, radius * 2), 30 * 16, 120 * 16);
        p.setPen(pen(color, 1.8));
        // The blade stands at 60 degrees: the factors 0.5 and 0.86 are its cosine and, rounded,
        // its sine. Its end therefore lies on the arc, which sweeps from 30 to 150 degrees about
        // the same pivot.
        p.drawLine(pivot, QPointF(pivot.x() + radius * 0.5, pivot.y() - radius * 0.86));
    };
}

// 3D PTZ: a cube's edges.
Draw cubeIcon(QColor color)
{
    return [color](QPainter& p, int w, int h) {
        const qreal side = h * 0.5;
        const qreal depth = h * 0.2;
        const QRectF front(w / 2.0 - side * 0.6, h * 0.36, side, side);
        p.setPen(pen(color, 1.3));
        p.drawRect(front);
        // The rear face is the front one moved right and up by the depth, and the four lines after
        // it join matching corners. Nothing is filled, so hidden edges show too. The height sets
        // side and depth, which keeps the faces square at 25x19.
        p.drawRect(front.translated(depth, -depth));
        p.drawLine(front.topLeft(), front.topLeft() + QPointF(depth, -depth));
        p.drawLine(front.topRight(), front.topRight() + QPointF(depth, -depth));
        p.drawLine(front.bottomRight(), front.bottomRight() + QPointF(depth, -depth));
        p.drawLine(front.bottomLeft(), front.bottomLeft() + QPointF(depth, -depth));
    };
}

// A page of the controls' pages: a ring, filled for the page shown.
Draw pageDot(QColor color, bool current)
{
    return [color, current](QPainter& p, int w, int h) {
        p.setPen(pen(color, 1.2));
        // Both branches are wrapped in QBrush because a colour and a brush style have no common
        // type for the conditional operator.
        p.setBrush(current ? QBrush(color) : QBrush(Qt::NoBrush));
        // The margin of 1.5 holds half the stroke and some air: at 11 pixels the centre is 5.5 and
        // the radius 4, so the ring ends at 4.6 from the centre.
        p.drawEllipse(QPointF(w / 2.0, h / 2.0), w / 2.0 - 1.5, h / 2.0 - 1.5);
    };
}

// Names the pictures to be made, with size and drawing. The client finds them by prefix and file
// name, so a name here has to match its users letter for letter, capitals and spaces included. Two
// entries with the same prefix and name would write the same file, the later one over the earlier.
// Nothing is drawn yet: an entry holds a function that drawImage calls.
std::vector<StyleImage> styleImages()
{
    const QString buttons = "/Buttons";
    const QString decoder = "/decoder";
    const QString images = "/images";
    const QString panels = "/panels";
    const QString playback = "/PlaybackControls";
    const QString live = "/LiveControls";
    std::vector<StyleImage> list = {
        // The edit frames of the panels show these (":/panels/images/panel icons/<name>").
        {panels, "images/panel icons/counter.png", 20, 20, counterIcon(kGrey)},
        {panels, "images/panel icons/map.png", 20, 20, mapIcon(kGrey)},
        {panels, "images/panel icons/timeline.png", 20, 20, timelineIcon(kGrey)},
        {panels, "images/panel icons/eventlist.png", 20, 20, eventListIcon(kGrey)},
        {panels, "images/panel icons/eventhistory.png", 20, 20, eventHistoryIcon(kGrey)},
        // The timeline panel's date picker (its style sheet) and the pictures beside its zoom slider.
        {panels, "images/panel icons/calendar.png", 16, 16, calendarIcon(kGrey)},
        {panels, "images/panel icons/calendarHover.png", 16, 16, calendarIcon(kAccent)},
        {panels, "images/panel icons/zoomLevelSmall.png", 16, 16, zoomLevelIcon(kGrey, false)},
        {panels, "images/panel icons/zoomLevelBig.png", 16, 16, zoomLevelIcon(kGrey, true)},
        // The playback buttons of the timeline panel and of the playback strip, which their forms and the
        // timeline's export buttons name. The next-event button's disabled picture is named with ".png" twice.
        {playback, "images/Playback Controls/pbc_Play.png", 16, 16, playIcon(kGrey, true)},
        {playback, "images/Playback Controls/pbc_Reverse.png", 16, 16, playIcon(kGrey, false)},
        {playback, "images/Playback Controls/pbc_Stop.png", 16, 16, stopIcon(kGrey)},
        {playback, "images/Playback Controls/pbc_FFWD.png", 16, 16, fastIcon(kGrey, true)},
        {playback, "images/Playback Controls/pbc_FRWD.png", 16, 16, fastIcon(kGrey, false)},
        {playback, "images/Playback Controls/pbc_FrameFWD.png", 16, 16, frameStepIcon(kGrey, true)},
        {playback, "images/Playback Controls/pbc_FrameRWD.png", 16, 16, frameStepIcon(kGrey, false)},
        {playback, "images/Playback Controls/pbc_First.png", 16, 16, endIcon(kGrey, false)},
        {playback, "images/Playback Controls/pbc_Last.png", 16, 16, endIcon(kGrey, true)},
        {playback, "images/Playback Controls/pbc_PreviousEvent.png", 16, 16, eventStepIcon(kGrey, false)},
        {playback, "images/Playback Controls/pbc_PreviousEvent_disabled.png", 16, 16, eventStepIcon(kDisabled, false)},
        {playback, "images/Playback Controls/pbc_NextEvent.png", 16, 16, eventStepIcon(kGrey, true)},
        {playback, "images/Playback Controls/pbc_NextEvent_disabled.png.png", 16, 16, eventStepIcon(kDisabled, true)},
        {playback, "images/Playback Controls/pbc_ExportVideo.png", 16, 16, exportVideoIcon(kGrey)},
        {playback, "images/Playback Controls/pbc_ExportVideo_disabled.png", 16, 16, exportVideoIcon(kDisabled)},
        {playback, "images/Playback Controls/pbc_ExportImage.png", 16, 16, exportImageIcon(kGrey)},
        {playback, "images/Playback Controls/pbc_ExportImage_disabled.png", 16, 16, exportImageIcon(kDisabled)},
        {playback, "images/Playback Controls/pbc_Bookmark.png", 16, 16, bookmarkIcon(kGrey)},
        {playback, "images/Playback Controls/pbc_BookmarkDisabled.png", 16, 16, bookmarkIcon(kDisabled)},
        {playback, "images/Playback Controls/pbc_TagVideo.png", 16, 16, videoTagIcon(kGrey)},
        {playback, "images/Playback Controls/export_range.png", 16, 16, exportRangeIcon(kGrey)},
        {playback, "images/Playback Controls/pbc_Sound.png", 16, 16, soundIcon(kGrey)},
        // The dome controls' pan and tilt pad (":/LiveControls/images/Live Controls/PTZ_control.png").
        {"/LiveControls", "images/Live Controls/PTZ_control.png", 100, 100, panTiltPad(kGrey)},
        // Dimmed as the buttons are while it is disabled (no dome to steer, or no right).
        {"/LiveControls", "images/Live Controls/PTZ_control_disabled.png", 100, 100, panTiltPad(kDisabled)},
        // The dome controls' go-to and store buttons of a preset (the live controls and the pump dialog).
        {"/LiveControls", "images/Live Controls/lc_go.png", 25, 19, playIcon(kGrey, true)},
        {"/LiveControls", "images/Live Controls/lc_go_disabled.png", 25, 19, playIcon(kDisabled, true)},
        {"/LiveControls", "images/Live Controls/lc_modify.png", 25, 19, pencil(kGrey)},
        {"/LiveControls", "images/Live Controls/lc_modifyDisabled.png", 25, 19, pencil(kDisabled)},
        // The dome controls' other buttons, each with the picture of its disabled state, and the page marks.
        {live, "images/Live Controls/lc_preset1.png", 25, 19, presetDigit(kGrey, 1)},
        {live, "images/Live Controls/lc_preset1_disabled.png", 25, 19, presetDigit(kDisabled, 1)},
        {live, "images/Live Controls/lc_preset2.png", 25, 19, presetDigit(kGrey, 2)},
        {live, "images/Live Controls/lc_preset2_disabled.png", 25, 19, presetDigit(kDisabled, 2)},
        {live, "images/Live Controls/lc_preset3.png", 25, 19, presetDigit(kGrey, 3)},
        {live, "images/Live Controls/lc_preset3_disabled.png", 25, 19, presetDigit(kDisabled, 3)},
        {live, "images/Live Controls/lc_preset4.png", 25, 19, presetDigit(kGrey, 4)},
        {live, "images/Live Controls/lc_preset4_disabled.png", 25, 19, presetDigit(kDisabled, 4)},
        {live, "images/Live Controls/lc_preset5.png", 25, 19, presetDigit(kGrey, 5)},
        {live, "images/Live Controls/lc_preset5_disabled.png", 25, 19, presetDigit(kDisabled, 5)},
        {live, "images/Live Controls/lc_home.png", 25, 19, homeIcon(kGrey)},
        {live, "images/Live Controls/lc_home_disabled.png", 25, 19, homeIcon(kDisabled)},
        {live, "images/Live Controls/lc_zoom.png", 25, 19, zoomIcon(kGrey, true)},
        {live, "images/Live Controls/lc_zoom_disabled.png", 25, 19, zoomIcon(kDisabled, true)},
        {live, "images/Live Controls/lc_zoomout.png", 25, 19, zoomIcon(kGrey, false)},
        {live, "images/Live Controls/lc_zoomout_disabled.png", 25, 19, zoomIcon(kDisabled, false)},
        {live, "images/Live Controls/lc_focus_far.png", 25, 19, focusIcon(kGrey, true)},
        {live, "images/Live Controls/lc_focus_far_disabled.png", 25, 19, focusIcon(kDisabled, true)},
        {live, "images/Live Controls/lc_focus_near.png", 25, 19, focusIcon(kGrey, false)},
        {live, "images/Live Controls/lc_focus_near_disabled.png", 25, 19, focusIcon(kDisabled, false)},
        {live, "images/Live Controls/lc_iris_open.png", 25, 19, irisIcon(kGrey, true)},
        {live, "images/Live Controls/lc_iris_open_disabled.png", 25, 19, irisIcon(kDisabled, true)},
        {live, "images/Live Controls/lc_iris_close.png", 25, 19, irisIcon(kGrey, false)},
        {live, "images/Live Controls/lc_iris_close_disabled.png", 25, 19, irisIcon(kDisabled, false)},
        {live, "images/Live Controls/lc_auto.png", 25, 19, autoIcon(kGrey)},
        {live, "images/Live Controls/lc_auto_disabled.png", 25, 19, autoIcon(kDisabled)},
        {live, "images/Live Controls/lc_180.png", 25, 19, turnIcon(kGrey)},
        {live, "images/Live Controls/lc_180_disabled.png", 25, 19, turnIcon(kDisabled)},
        {live, "images/Live Controls/lc_IR_on.png", 25, 19, infraredIcon(kGrey, true)},
        {live, "images/Live Controls/lc_IR_on_disabled.png", 25, 19, infraredIcon(kDisabled, true)},
        {live, "images/Live Controls/lc_IR_off.png", 25, 19, infraredIcon(kGrey, false)},
        {live, "images/Live Controls/lc_IR_off_disabled.png", 25, 19, infraredIcon(kDisabled, false)},
        {live, "images/Live Controls/lc_wiper.png", 25, 19, wiperIcon(kGrey)},
        {live, "images/Live Controls/lc_wiper_disabled.png", 25, 19, wiperIcon(kDisabled)},
        {live, "images/Live Controls/lc_3d.png", 25, 19, cubeIcon(kGrey)},
        {live, "images/Live Controls/lc_3d_on.png", 25, 19, cubeIcon(kAccent)},
        {live, "images/Live Controls/lc_page.png", 11, 11, pageDot(kGrey, false)},
        {live, "images/Live Controls/lc_currentPage.png", 11, 11, pageDot(kAccent, true)},
        {buttons, "images/add.png", 20, 20, plus(kGrey)},
        {buttons, "images/addDisabled.png", 20, 20, plus(kDisabled)},
        {buttons, "images/remove.png", 20, 20, minus(kGrey)},
        {buttons, "images/removeDisabled.png", 20, 20, minus(kDisabled)},
        {buttons, "images/copy.png", 20, 20, copyIcon(kGrey)},
        {buttons, "images/copyDisabled.png", 20, 20, copyIcon(kDisabled)},
        {buttons, "images/edit.png", 20, 20, pencil(kGrey)},
        {buttons, "images/editDisabled.png", 20, 20, pencil(kDisabled)},
        // The layout manager's layout buttons.
        {buttons, "images/edit_buttonIcon.png", 20, 20, pencil(kGrey)},
        {buttons, "images/edit_buttonIconDisabled.png", 20, 20, pencil(kDisabled)},
        {images, "FitFillStretchTooltop.png", 240, 96, fitFillStretchPicture()},
        {buttons, "images/rotate.png", 20, 20, rotateIcon(kGrey)},
        {buttons, "images/rotateDisabled.png", 20, 20, rotateIcon(kDisabled)},
        {buttons, "images/logout grey.bmp", 16, 16, logoutIcon(kGrey)},
        {buttons, "images/logout active.bmp", 16, 16, logoutIcon(kAccent)},
        {buttons, "images/close grey.bmp", 16, 16, closeIcon(kGrey)},
        {buttons, "images/close active.bmp", 16, 16, closeIcon(kAccent)},
        {buttons, "images/monitor_disabled.png", 32, 32, monitorIcon(kDisabled, false)},
        // The sort marks of the edge recordings' table header.
        {images, "ServerIcon.png", 32, 32, serverIcon()},
        {images, "LockedRed.png", 16, 16, lockIcon(QColor(0xe0, 0x20, 0x20))},
        {images, "TableSort_arrowup.png", 8, 6, triangle(kGrey, 0)},
        // The rounded ends of the intercom stations' search field.
        {images, "searchBorderLeft.png", 20, 24, searchFieldEnd(true)},
        {images, "searchBorderRight.png", 20, 24, searchFieldEnd(false)},
        {images, "key-active-32.png", 32, 32, keyIcon(kAccent)},
        {images, "key-gray-32.png", 32, 32, keyIcon(kGrey)},
        {images, "TableSort_arrowdown.png", 8, 6, triangle(kGrey, 1)},
        // The live controls' page buttons beside the pages they turn.
        {buttons, "images/PagePrevious.png", 8, 12, triangle(kGrey, 2)},
        {buttons, "images/PageNext.png", 8, 12, triangle(kGrey, 3)},
        {decoder, "images/decoder/2x2_green.png", 24, 24, decoderGrid(kGreen, 2)},
        {decoder, "images/decoder/2x2_grey.png", 24, 24, decoderGrid(kGrey, 2)},
        // The same pictures under the names the video-tag list's panel switch uses: four panels, grey and
        // under the pointer, and back to one.
        {decoder, "images/decoder/decoder2x2_grey.png", 24, 24, decoderGrid(kGrey, 2)},
        {decoder, "images/decoder/decoder2x2_green.png", 24, 24, decoderGrid(kGreen, 2)},
        {decoder, "images/decoder/decoderFullscreen_grey.png", 24, 24, fullScreen(kGrey)},
        {decoder, "images/decoder/decoderFullscreen_green.png", 24, 24, fullScreen(kGreen)},
        {decoder, "images/decoder/3x3_green.png", 24, 24, decoderGrid(kGreen, 3)},
        {decoder, "images/decoder/3x3_grey.png", 24, 24, decoderGrid(kGrey, 3)},
        {decoder, "images/decoder/fullscreen_green.png", 24, 24, fullScreen(kGreen)},
        {decoder, "images/decoder/fullscreen_grey.png", 24, 24, fullScreen(kGrey)},
        {images, "checkbox/checkbox.png", 16, 16, checkBox(kGrey, kAccent, false)},
        {images, "checkbox/checkbox_hover.png", 16, 16, checkBox(kAccent, kAccent, false)},
        {images, "checkbox/checkbox_checked.png", 16, 16, checkBox(kGrey, kAccent, true)},
        {images, "checkbox/checkbox_checked_hover.png", 16, 16, checkBox(kAccent, kAccent, true)},
        {images, "checkbox/checkbox_checked_disabled.png", 16, 16, checkBox(kDisabled, kDisabled, true)},
        {images, "checkbox/checkbox_disabled.png", 16, 16, checkBox(kDisabled, kDisabled, false)},
        {images, "checkbox/checkbox_small.png", 12, 12, checkBox(kGrey, kAccent, false)},
        {images, "checkbox/checkbox_small_hover.png", 12, 12, checkBox(kAccent, kAccent, false)},
        {images, "checkbox/checkbox_small_checked.png", 12, 12, checkBox(kGrey, kAccent, true)},
        {images, "checkbox/checkbox_small_checked_hover.png", 12, 12, checkBox(kAccent, kAccent, true)},
        {images, "checkbox/checkbox_small_checked_disabled.png", 12, 12, checkBox(kDisabled, kDisabled, true)},
        {images, "checkbox/checkbox_small_disabled.png", 12, 12, checkBox(kDisabled, kDisabled, false)},
        {images, "checkbox/radio.png", 16, 16, radio(kGrey, kAccent, false)},
        {images, "checkbox/radio_hover.png", 16, 16, radio(kAccent, kAccent, false)},
        {images, "checkbox/radio_checked.png", 16, 16, radio(kGrey, kAccent, true)},
        {images, "checkbox/radio_checked_hover.png", 16, 16, radio(kAccent, kAccent, true)},
        {images, "checkbox/radio_checked_disabled.png", 16, 16, radio(kDisabled, kDisabled, true)},
        {images, "checkbox/radio_disabled.png", 16, 16, radio(kDisabled, kDisabled, false)},
        {images, "arrows/arrow_up.png", 8, 8, triangle(kGrey, 0)},
        {images, "arrows/arrow_down.png", 8, 8, triangle(kGrey, 1)},
        {images, "arrows/arrow_left.png", 8, 8, triangle(kGrey, 2)},
        {images, "arrows/arrow_right.png", 8, 8, triangle(kGrey, 3)},
        // The scroll arrows of a tab bar too narrow for its tabs, with their forms for a screen at 200 %.
        {images, "arrows/tab_scroll_left.png", 10, 10, triangle(kGrey, 2)},
        {images, "arrows/tab_scroll_left@2x.png", 20, 20, triangle(kGrey, 2)},
        {images, "arrows/tab_scroll_right.png", 10, 10, triangle(kGrey, 3)},
        {images, "arrows/tab_scroll_right@2x.png", 20, 20, triangle(kGrey, 3)},
        {images, "arrows/tab_scroll_left_disabled.png", 10, 10, triangle(kDisabled, 2)},
        {images, "arrows/tab_scroll_left_disabled@2x.png", 20, 20, triangle(kDisabled, 2)},
        {images, "arrows/tab_scroll_right_disabled.png", 10, 10, triangle(kDisabled, 3)},
        {images, "arrows/tab_scroll_right_disabled@2x.png", 20, 20, triangle(kDisabled, 3)},
        {images, "arrows/spin_up.png", 8, 5, triangle(kGrey, 0)},
        {images, "arrows/spin_up_hover.png", 8, 5, triangle(kAccent, 0)},
        {images, "arrows/spin_up_pressed.png", 8, 5, triangle(kDisabled, 0)},
        {images, "arrows/spin_down.png", 8, 5, triangle(kGrey, 1)},
        {images, "arrows/spin_down_hover.png", 8, 5, triangle(kAccent, 1)},
        {images, "arrows/spin_down_pressed.png", 8, 5, triangle(kDisabled, 1)},
        {images, "arrows/sort_up.png", 8, 6, triangle(kGrey, 0)},
        {images, "arrows/sort_down.png", 8, 6, triangle(kGrey, 1)},
        {images, "tree/branch_closed.png", 10, 10, triangle(kGrey, 3)},
        {images, "tree/branch_open.png", 10, 10, triangle(kGrey, 1)},
        {images, "tree/branch_vline.png", 10, 10, branchLine(false)},
        {images, "tree/branch_end.png", 10, 10, branchLine(true)},
        {images, "devices/cameras.png", 24, 24, camera(kGrey)},
        {images, "devices/cameras_hover.png", 24, 24, camera(kAccent)},
        {images, "devices/intercoms.png", 24, 24, intercom(kGrey)},
        {images, "devices/intercoms_hover.png", 24, 24, intercom(kAccent)},
        {images, "devices/io.png", 24, 24, ioPlug(kGrey)},
        {images, "devices/io_hover.png", 24, 24, ioPlug(kAccent)},
        {images, "monitors/videowall_grey.png", 32, 32, videoWallIcon(kGrey)},
        {images, "monitors/videowall_green.png", 32, 32, videoWallIcon(kGreen)},
        {images, "monitors/monitor_grey.png", 32, 32, monitorIcon(kGrey, false)},
        {images, "monitors/monitor_green.png", 32, 32, monitorIcon(kGreen, false)},
        {images, "monitors/monitor_remote.png", 32, 32, monitorIcon(kGrey, true)},
        {images, "monitors/monitor_remote_green.png", 32, 32, monitorIcon(kGreen, true)},
        // The target panel's monitor buttons and the playback strip's search button name these in their forms.
        {images, "monitor.png", 32, 32, monitorIcon(kGrey, false)},
        {images, "monitor_green.png", 32, 32, monitorIcon(kGreen, false)},
        // The monitor setup list's rows (active and startup buttons, the video-wall mark) and the monitor
        // drop-down's arrow.
        {buttons, "images/monitor_off.png", 32, 32, monitorIcon(kGrey, false)},
        {buttons, "images/monitor_on.png", 32, 32, monitorIcon(kAccent, false)},
        {images, "layout.png", 20, 20, decoderGrid(kGrey, 2)},
        // The remote monitor bar's close button.
        {images, "close.png", 16, 16, closeIcon(kGrey)},
        {images, "PluginDisabled.png", 64, 64, pluginIcon(kDisabled)},
        {images, "down_arrow.png", 21, 21, triangle(kGrey, 1)},
        {images, "search_active.png", 20, 20, magnifier(kAccent)},
        {images, "info/questionmark.png", 16, 16, questionMark(kGrey)},
        {images, "info/questionmark_active.png", 16, 16, questionMark(kAccent)},
        {images, "info/questionmark_disabled.png", 16, 16, questionMark(kDisabled)},
        {images, "search/search.png", 20, 20, magnifier(kGrey)},
        {images, "search/search_small.png", 14, 14, magnifier(kGrey)},
        {images, "search.png", 20, 20, magnifier(kGrey)},
        {images, "pin.png", 25, 25, locationPin(kGrey)},
        {images, "sizegrip/sizegrip.png", 12, 12, sizeGrip()},
        {images, "splitter/splitter_vertical.png", 20, 5, splitterHandle()},
        {images, "logo/logo_small.png", 24, 24, logo()},
        {images, "login/server_ok.png", 16, 16, serverOk()},
        {images, "back-button-32.png", 32, 32, backArrow(kGrey)},
        {images, "back-button-active-32.png", 32, 32, backArrow(kAccent)},
        {"/logo", "images/logo/ostrel-logo.png", 300, 70, loginLogo()},
        {"/logo", "images/logo/ostrel-logo@2x.png", 600, 140, loginLogo(2.0)},
        {"/loginform", "images/loginform/checkbox_default.png", 18, 18, checkBox(kGrey, kAccent, false)},
        {"/loginform", "images/loginform/checkbox_hover.png", 18, 18, checkBox(kAccent, kAccent, false)},
        {"/loginform", "images/loginform/checkbox_checked.png", 18, 18, checkBox(kGrey, kAccent, true)},
        {"/loginform", "images/loginform/checkbox_checked_hover.png", 18, 18, checkBox(kAccent, kAccent, true)},
        {"/loginform", "images/loginform/checkbox_checked_disabled.png", 18, 18, checkBox(kDisabled, kDisabled, true)},
        {"/loginform", "images/loginform/checkbox_disabled.png", 18, 18, checkBox(kDisabled, kDisabled, false)},
    };
    // Added in code and not in the table above, because the map tools' names and states combine by
    // rule.
    addMapToolImages(list);
    return list;
}

bool drawImage(const QString& folder, const StyleImage& image)
{
    // The ending decides the format, case included: ".bmp" is written as an opaque bitmap, any
    // other name as a PNG.
    const bool bitmap = image.file.endsWith(".bmp");
    // The bitmap canvas has no transparency, so its edges blend into the bar's colour as they are
    // drawn. The PNG canvas keeps alpha, premultiplied, the form Qt paints fastest.
    QImage canvas(image.width, image.height, bitmap ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so the fill is needed for both kinds: without it,
    // whatever was in memory would show around the shapes.
    canvas.fill(bitmap ? kBarBackground : QColor(Qt::transparent));
    {
        // The inner block ends the painter before the canvas is saved; an image should not be read
        // out while a painter is still active on it.
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing, true);
        image.draw(painter, image.width, image.height);
    }
    const QString path = folder + image.prefix + "/" + image.file;
    // Many names contain folders of their own, such as "images/decoder/2x2_grey.png", and save()
    // does not create them. Should this fail, the save below fails too and returns false.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return canvas.save(path, bitmap ? "BMP" : "PNG");
}

QString xmlEscaped(const QString& text)
{
    // Replaces the angle brackets, the ampersand and the double quote, so a folder name that
    // contains one of them cannot break the attribute or the element it is written into.
    return text.toHtmlEscaped();
}

// Writes the list that Qt's resource compiler reads. In each entry the alias is the name below the
// prefix that the client uses, and the text is the file on disk it is taken from. Returns false
// when the file cannot be opened or written.
bool writeCollection(const QString& folder, const std::vector<StyleImage>& images, const QString& styleSheet,
                     const QString& bookFont, const QString& heavyFont)
{
    QFile file(folder + "/kova.qrc");
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    QTextStream out(&file);
    out << "<!DOCTYPE RCC><RCC version=\"1.0\">\n";
    // With the prefix "/" the style sheet becomes ":/kova.css", whatever the name of the file it
    // was read from.
    out << "<qresource prefix=\"/\">\n  <file alias=\"kova.css\">" << xmlEscaped(styleSheet) << "</file>\n"
        << "</qresource>\n";
    // The folder name occurs in both prefix and alias, so the fonts are found under
    // ":/fonts/fonts/".
    out << "<qresource prefix=\"/fonts\">\n"
        << "  <file alias=\"fonts/Avenir-Book.ttf\">" << xmlEscaped(bookFont) << "</file>\n"
        << "  <file alias=\"fonts/Avenir-Heavy.ttf\">" << xmlEscaped(heavyFont) << "</file>\n"
        << "</qresource>\n";
    for (const StyleImage& image : images) {
        // Every picture gets a qresource element of its own; the format allows a prefix to be
        // repeated, so the pictures need no grouping. The prefix is written as it stands and must
        // stay free of characters that XML reserves. The path on disk is put together exactly as
        // in drawImage.
        out << "<qresource prefix=\"" << image.prefix << "\">\n  <file alias=\"" << xmlEscaped(image.file) << "\">"
            << xmlEscaped(folder + image.prefix + "/" + image.file) << "</file>\n</qresource>\n";
    }
    out << "</RCC>\n";
    // The stream holds text back in a buffer. Flushing it before the check makes a failed write,
    // such as on a full disk, show in the file's error state.
    out.flush();
    return file.error() == QFile::NoError;
}

}  // namespace

// No application object is created, which suffices for painting shapes on a QImage. Drawing text
// would need a QGuiApplication. Exit status 2 stands for wrong arguments, 1 for a file that could
// not be written.
int main(int argc, char** argv)
{
    // The program's name and its four arguments.
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <output folder> <kova.css> <book font> <heavy font>\n", argv[0]);
        return 2;
    }
    // Made absolute because the collection file records the pictures' paths, which then hold
    // whatever folder the resource compiler is run from.
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const std::vector<StyleImage> images = styleImages();
    // Stops at the first picture that cannot be saved. The collection is written after the loop,
    // so a run that failed here does not write one that names a missing picture.
    for (const StyleImage& image : images) {
        if (!drawImage(folder, image)) {
            std::fprintf(stderr, "cannot write %s/%s\n", qPrintable(image.prefix), qPrintable(image.file));
            return 1;
        }
    }
    if (!writeCollection(folder, images, QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath(),
                         QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]))) {
        std::fprintf(stderr, "cannot write the resource collection\n");
        return 1;
    }
    return 0;
}
