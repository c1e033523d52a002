// The walk every screen test can run over a window it built: it lists each caption a person reads (every
// QLabel, button, tab, header section and item view cell), the width of its text in its font and the
// rectangle the text has, and reports what a person would see as wrong:
//   - cut text: a text wider (or, wrapped, taller) than its rectangle;
//   - overlap: two visible captions whose texts lie over each other;
//   - placeholders: texts left over from the screen's design ("TextLabel", "Layout id 888", "88:88:88",
//     "12-04-2013", a text that is its own widget's object name), and such a title of a dialog or popup window
//     walked as the root ("Dialog", "foExitChoice").
//
//   const vexor::test::ScreenWalk walk = vexor::test::walkScreen(window);
//   EXPECT_TRUE(walk.clean()) << walk.problemsText();
//   walk.save("export/video_export_dialog");  // <build>/screenshots/export/video_export_dialog_walk.txt
//
// Sizes are in the widget's own (device-independent) pixels, so the walk reads the same at QT_SCALE_FACTOR=2.
#pragma once

#include <QRect>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

class QWidget;

namespace vexor::test {

enum class CaptionKind { Label, Button, Tab, HeaderSection, Cell };

struct ScreenCaption {
    CaptionKind kind = CaptionKind::Label;
    // The widget's object path from the walked root ("dialog/paButtons/btOk"), with "[row,column]" for a cell,
    // "[tab n]" for a tab and "[section n]" for a header section.
    QString path;
    QString text;
    // The text's width (and height) in its font, and the rectangle it has, in the root's coordinates.
    int textWidth = 0;
    int textHeight = 0;
    // The font it is measured in: the face Qt found and its size in pixels.
    QString font;
    QRect rect;
    // Where the text is drawn inside that rectangle (its alignment applied), in the root's coordinates and
    // cut to what the widget's parents leave visible.
    QRect textRect;
    bool cut = false;
};

enum class ScreenFault { CutText, Overlap, Placeholder, StrayWindow };

struct ScreenProblem {
    ScreenFault fault = ScreenFault::CutText;
    QString description;
};

struct ScreenWalkOptions {
    // Captions whose path matches are listed but never reported (a text the screen elides on purpose, with
    // its whole text in the tool tip).
    std::vector<QRegularExpression> ignored;
    // Further texts that count as placeholders (matched whole).
    QStringList placeholders;
    // Pixels a text may stand over its rectangle before it counts as cut (anti-aliasing, rounding).
    int tolerance = 1;
    // Pixels two texts may share before they count as overlapping.
    int overlapTolerance = 1;
    // Rows of each item view that are looked at (the visible ones first).
    int maxRows = 60;
};

struct ScreenWalk {
    std::vector<ScreenCaption> captions;
    std::vector<ScreenProblem> problems;

    bool clean() const { return problems.empty(); }
    int count(ScreenFault fault) const;
    // One line a caption: kind, path, text, its width x height in its font, its rectangle and "CUT" for a cut
    // one; then the problems.
    QString listing() const;
    QString problemsText() const;
    // Writes the listing to <build>/screenshots/<name>_walk.txt; the path, "" when it failed.
    std::string save(const std::string& name) const;
};

// Walks the visible widgets under root (root included). The root should be shown and laid out.
ScreenWalk walkScreen(QWidget* root, const ScreenWalkOptions& options = {});

// Whether the text looks like a designer's placeholder (the built-in patterns, plus the extra texts).
bool looksLikePlaceholder(const QString& text, const QStringList& extra = {});

const char* captionKindName(CaptionKind kind);

// The part of the widget that its parents up to its window leave visible, in the widget's own coordinates
// (its whole rectangle when nothing clips it).
QRect visiblePartOf(const QWidget* widget);

}  // namespace vexor::test

namespace vexor::test {

// Walks every shown top-level window of the application (the screen a person sees when a test takes its
// screenshot) and saves the listings as one file, <build>/screenshots/<name>_walk.txt. The problems of all
// windows together, and a stray window for each window on the screen that has no name and shows nothing (no
// shown child widget, one colour). A widget embedded in a graphics scene is walked (as "embedded") only while
// a view of its scene is shown; it is never a window of its own.
ScreenWalk walkShownWindows(const std::string& name, const ScreenWalkOptions& options = {});

}  // namespace vexor::test
