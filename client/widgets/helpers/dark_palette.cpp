#include "client/widgets/helpers/dark_palette.h"

#include <QApplication>
#include <QColor>

namespace vexor::ui {

QPalette darkPalette(const QPalette& base)
{
    QPalette palette = base;
    // The style sheet's colour roles: window #303030, text #BBBBBB, disabled text #606060, trees #2b2b2b,
    // alternate rows #343434, bars #202020, lines #262626/#404040, dark frame #1f1f1f, accent #c2cd23.
    const QColor window(0x30, 0x30, 0x30);
    const QColor text(0xBB, 0xBB, 0xBB);
    const QColor disabledText(0x60, 0x60, 0x60);
    const struct {
        QPalette::ColorRole role;
        QColor colour;
    } roles[] = {
        {QPalette::Window, window},
        {QPalette::WindowText, text},
        {QPalette::Base, QColor(0x2b, 0x2b, 0x2b)},
        {QPalette::AlternateBase, QColor(0x34, 0x34, 0x34)},
        {QPalette::Text, text},
        {QPalette::Button, window},
        {QPalette::ButtonText, text},
        {QPalette::ToolTipBase, QColor(0x20, 0x20, 0x20)},
        {QPalette::ToolTipText, text},
        {QPalette::PlaceholderText, QColor(0x80, 0x80, 0x80)},
        {QPalette::Highlight, QColor(0x5b, 0x5b, 0x5b)},
        {QPalette::HighlightedText, QColor(0xc2, 0xcd, 0x23)},
        {QPalette::Link, QColor(0xc2, 0xcd, 0x23)},
        {QPalette::Light, QColor(0x40, 0x40, 0x40)},
        {QPalette::Midlight, QColor(0x38, 0x38, 0x38)},
        {QPalette::Mid, QColor(0x26, 0x26, 0x26)},
        {QPalette::Dark, QColor(0x1f, 0x1f, 0x1f)},
        {QPalette::Shadow, QColor(0x1a, 0x1a, 0x1a)},
    };
    for (const auto& entry : roles) {
        palette.setColor(QPalette::All, entry.role, entry.colour);
    }
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, disabledText);
    }
    return palette;
}

void applyDarkPalette()
{
    QApplication::setPalette(darkPalette(QApplication::palette()));
}

}  // namespace vexor::ui
