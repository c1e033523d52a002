/*
 * Edits one server's calendar in the model while a separate saved text holds what a revert goes
 * back to. The view's edit events end in markModified; while that flag is set, setCalendarText
 * ignores incoming texts, until save takes the model's text over or revert restores the saved one.
 * Without a view the model is still loaded and updated, and only the display steps are skipped.
 */
#include "client/admin/calendar/calendar_ctrl.h"

#include "client/views/calendar/calendar_model.h"
#include "common/model/calendar/profile_calendar.h"
#include "common/server_link/server/kova_server_lists.h"

CalendarCtrl::CalendarCtrl(const ViewFactory& makeView) : model(std::make_unique<CalendarModel>())
{
    if (makeView) {
        view = makeView(*model);
    }
}

CalendarCtrl::~CalendarCtrl()
{
    // The view goes before the model it shows.
    view.reset();
    model.reset();
}

void CalendarCtrl::setServer(const vms_common::kova_core_client::KovaServerLists* selected)
{
    // Changes only what revert would restore; the model and the modified flag stay as they are.
    serverLists = selected;
    saved = serverLists != nullptr && serverLists->calendar != nullptr ? serverLists->calendar->getCalendarIniText()
                                                                       : std::string();
}

void CalendarCtrl::setProfiles(std::shared_ptr<vms_common::kova_core::TProfileList> profiles)
{
    profilesReady = false;
    model->setProfiles(std::move(profiles));
    profilesReady = true;
}

void CalendarCtrl::setCalendarText(const std::string& text)
{
    if (modified) {
        return;
    }
    model->setCalendarIniText(text);
    saved = text;
    if (view) {
        view->redraw();
    }
}

void CalendarCtrl::activate()
{
    if (!view) {
        model->reload();
        return;
    }
    view->hide();
    model->reload();
    view->setProfileColorChanged([this](int, int32_t) { markModified(); });
    // Choosing a profile is not an edit, so it is reported without setting the modified flag.
    view->setProfileChosen([this] {
        if (active && profileSelected) {
            profileSelected(model->indexOfProfile(model->currentProfile));
        }
    });
    view->setEnabledToggled([this] { markModified(); });
    // An unused profile has nothing to clear, so the press leaves the page unmodified.
    view->setClearProfileRequested([this] {
        if (!model->isCurrentProfileUnused()) {
            model->clearCurrentProfile();
            markModified();
        }
    });
    view->setClearCalendarRequested([this] {
        if (!model->isCalendarClear()) {
            model->clearCalendar();
            markModified();
        }
    });
    view->setCalendarChanged([this] { markModified(); });
}

void CalendarCtrl::setActive(bool on)
{
    active = on;
    if (!view) {
        return;
    }
    if (on) {
        view->show();
    } else {
        view->hide();
    }
    view->redraw();
}

void CalendarCtrl::save()
{
    saved = model->calendar.getCalendarIniText();
    modified = false;
}

void CalendarCtrl::revert()
{
    if (!modified) {
        return;
    }
    model->setCalendarIniText(saved);
    modified = false;
    if (view) {
        view->redraw();
    }
}

void CalendarCtrl::markModified()
{
    modified = true;
    // An edit on an inactive page still sets the flag but is not reported.
    if (active && modifiedChanged) {
        modifiedChanged(true);
    }
}
