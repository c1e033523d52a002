// What the profile calendar controller needs of the calendar page's view: showing, hiding and redrawing it,
// and its six events. The week calendar's widget implements it; the controller only drives it.
//
//   view.setCalendarChanged([&] { markModified(); });
//   view.show();
//
// UI thread only; the events come while the operator works on the page.
#pragma once

#include <cstdint>
#include <functional>

class CalendarView {
public:
    virtual ~CalendarView() = default;

    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void redraw() = 0;

    // A colour was chosen for the current profile.
    virtual void setProfileColorChanged(std::function<void(int profileIndex, int32_t color)> handler) = 0;
    // A profile was chosen in the profile list (the model's current profile is that one).
    virtual void setProfileChosen(std::function<void()> handler) = 0;
    // "Enable Calendar" was clicked.
    virtual void setEnabledToggled(std::function<void()> handler) = 0;
    // "Clear Profile" was pressed.
    virtual void setClearProfileRequested(std::function<void()> handler) = 0;
    // "Clear All" was pressed.
    virtual void setClearCalendarRequested(std::function<void()> handler) = 0;
    // Slots were painted with the mouse, or the enabled flag changed.
    virtual void setCalendarChanged(std::function<void()> handler) = 0;
};
