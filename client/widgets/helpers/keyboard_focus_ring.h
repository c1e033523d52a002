// KeyboardFocusRing: a band in the theme's accent round the widget that has the keyboard focus. It shows in a
// window once the keyboard moved the focus in it (Tab, Shift+Tab, a shortcut), until a mouse button is pressed
// in it; in such a window it follows the focus wherever it goes (the program, a closing dialog). The style
// sheet turns the styles' own focus rectangles off ("outline: none"), and most controls show no other sign of
// the focus, so without it nothing shows where Tab went.
//
//   vexor::ui::KeyboardFocusRing ring;   // after the QApplication, for as long as it runs
//
// The ring is a widget of its own over the focused one: a child of the focused widget's window, or of the
// viewport of the scroll area that holds it, so that it scrolls and is clipped with it. It takes no mouse
// events and draws only its band, kWidth pixels on each side of the widget's edge (inside it where the
// ring's parent ends there). Menus and other popups show their current item themselves and get no ring.
// UI thread only.
#pragma once

#include <QObject>
#include <QPointer>

class QEvent;
class QWidget;

namespace vexor::ui {

class KeyboardFocusRing final : public QObject {
public:
    // The band's width on either side of the focused widget's edge, in device-independent pixels.
    static constexpr int kWidth = 2;

    // Watches the application's events; needs the QApplication.
    explicit KeyboardFocusRing(QObject* parent = nullptr);
    ~KeyboardFocusRing() override;
    KeyboardFocusRing(const KeyboardFocusRing&) = delete;
    KeyboardFocusRing& operator=(const KeyboardFocusRing&) = delete;

    // The widget the shown ring is round; null while no ring shows.
    QWidget* target() const;
    // The ring's own widget ("keyboardFocusRing"); null before the first ring and after its parent went.
    QWidget* ring() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(QWidget* widget);
    void place();
    void hideRing();
    bool movesTarget(const QObject* watched) const;

    QPointer<QWidget> target_;
    // Owned by its parent widget (see the header comment); deleted here when this object goes first.
    QPointer<QWidget> ring_;
    // A Tab or Shift+Tab key is down: the focus it moves is the keyboard's.
    bool tabPressed_ = false;
};

}  // namespace vexor::ui
