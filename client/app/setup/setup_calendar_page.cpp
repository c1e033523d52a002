#include "client/app/setup/setup_calendar_page.h"

#include "client/admin/calendar/calendar_ctrl.h"
#include "client/app/setup/setup_page_rows.h"
#include "client/app/setup/setup_pages.h"
#include "client/setup/calendar/week_calendar_view.h"
#include "client/views/calendar/calendar_model.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/analytics/profiles/profile_list.h"
#include "common/model/calendar/profile_calendar.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/server_link/server/kova_server_parts.h"

#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace {

// What the page area holds instead of the view: the controller owns the view, so the host lets go of it
// before the area's destruction would delete it.
class SetupCalendarHost final : public QWidget {
public:
    explicit SetupCalendarHost(QWidget* view) : view_(view)
    {
        setObjectName(QStringLiteral("SetupCalendarPage"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        // Placed hidden: the settings bar shows it with its tab.
        hide();
    }
    ~SetupCalendarHost() override
    {
        if (view_) {
            view_->hide();
            view_->setParent(nullptr);
        }
    }
    SetupCalendarHost(const SetupCalendarHost&) = delete;
    SetupCalendarHost& operator=(const SetupCalendarHost&) = delete;

private:
    QPointer<QWidget> view_;
};

// The settings bar's side of the page.
class SetupCalendarEditing final : public ICalendarCtrl {
public:
    SetupCalendarEditing()
        : calendar_([this](CalendarModel& model) {
              auto view = std::make_unique<WeekCalendarView>(nullptr, &model);
              view_ = view.get();
              return view;
          }),
          host_(new SetupCalendarHost(view_))
    {
    }
    ~SetupCalendarEditing() override { delete host_.data(); }
    SetupCalendarEditing(const SetupCalendarEditing&) = delete;
    SetupCalendarEditing& operator=(const SetupCalendarEditing&) = delete;

    CalendarCtrl& ctrl() { return calendar_; }
    WeekCalendarView& view() { return *view_; }

    // ---- ISetupPage
    QWidget* pageWidget() override { return host_; }
    void showPage(bool show) override
    {
        if (host_) {
            host_->setVisible(show);
        }
        calendar_.setActive(show);
    }
    void setPageReadOnly(bool readOnly) override { view_->setReadOnly(readOnly); }
    void setPageEnabled(bool enabled) override
    {
        if (host_) {
            host_->setEnabled(enabled);
        }
    }

    // ---- IEditableSetupPage
    bool isChanged() const override { return calendar_.isModified(); }
    void setChangeCallback(ChangeCallback callback) override { calendar_.modifiedChanged = std::move(callback); }
    void revert() override { calendar_.revert(); }

    // ---- ICalendarCtrl
    CalendarModel& model() override { return calendar_.calendarModel(); }
    // The view edits the model itself: what it holds becomes the saved schedule.
    void applyEdits() override { calendar_.save(); }
    void setServerConnected(bool connected) override { view_->setServerConnected(connected); }

private:
    WeekCalendarView* view_ = nullptr;  // Owned by calendar_.
    CalendarCtrl calendar_;
    // Deleted here unless the page area deleted it first.
    QPointer<SetupCalendarHost> host_;
};

// The setup-mode controller's side: the selected server's profiles and schedule into the page, the choice
// of a profile out to the server.
class SetupCalendarPage final : public IBlinkItemExecuteCtrl {
public:
    CalendarCtrl& ctrl() { return page_.ctrl(); }
    WeekCalendarView& view() { return page_.view(); }

    // The position of the chosen profile in the server's list; -1 (not in it) is not passed on.
    void setActivateProfile(std::function<void(int position)> activate) override
    {
        wired("setActivateProfile");
        page_.ctrl().profileSelected = [activate = std::move(activate)](int position) {
            if (activate && position >= 0) {
                activate(position);
            }
        };
    }
    void init() override { page_.ctrl().activate(); }
    // The saved schedule becomes the server's, and an unchanged page shows it at once; without a server the
    // page keeps nothing of the previous one to revert to.
    void setServer(vms_common::kova_core_client::TKovaServer* server) override
    {
        CalendarCtrl& calendar = page_.ctrl();
        const vms_common::kova_core_client::KovaServerLists* lists = ListsOf(server);
        calendar.setServer(lists);
        if (lists != nullptr && lists->calendar != nullptr && !calendar.isModified()) {
            const std::string saved = calendar.savedText();
            calendar.setCalendarText(saved);
        }
    }
    void setProfileList(std::shared_ptr<vms_common::kova_core::TProfileList> profiles) override
    {
        page_.ctrl().setProfiles(std::move(profiles));
    }
    void setCalendarText(const std::string& text) override { page_.ctrl().setCalendarText(text); }
    // The server's active profile becomes the one the page paints with, when its list holds it.
    void setActiveProfile(int profileId) override
    {
        CalendarModel& model = page_.ctrl().calendarModel();
        if (model.indexOfProfile(profileId) >= 0 && model.currentProfile != profileId) {
            model.setCurrentProfile(profileId);
        }
    }
    // A schedule whose current profile is not in the list (none chosen yet, or deleted on the server) would
    // paint cells with a profile the server does not have: the list's active profile, else its first, is
    // taken instead.
    void refreshCalendar() override
    {
        CalendarModel& model = page_.ctrl().calendarModel();
        model.reload();
        if (model.profiles && model.indexOfProfile(model.currentProfile) < 0) {
            int32_t fallback = -1;
            {
                kova::TReadLocker reader(*model.profiles->lock);
                const int32_t active = model.profiles->activeProfileId();
                fallback = model.profiles->findProfile(active) != nullptr ? active
                           : model.profiles->Count() > 0                  ? model.profiles->profileIdAt(0)
                                                                          : -1;
            }
            if (fallback >= 0) {
                model.setCurrentProfile(fallback);
            }
        }
        page_.view().redraw();
    }
    ICalendarCtrl* calendar() override { return &page_; }

private:
    SetupCalendarEditing page_;
};

}  // namespace

std::unique_ptr<IBlinkItemExecuteCtrl> makeSetupCalendarPage(const SetupPageContext& /*context*/)
{
    return std::make_unique<SetupCalendarPage>();
}

CalendarCtrl* setupCalendarPageCtrl(IBlinkItemExecuteCtrl* page)
{
    auto* calendar = dynamic_cast<SetupCalendarPage*>(page);
    return calendar != nullptr ? &calendar->ctrl() : nullptr;
}

WeekCalendarView* setupCalendarPageView(IBlinkItemExecuteCtrl* page)
{
    auto* calendar = dynamic_cast<SetupCalendarPage*>(page);
    return calendar != nullptr ? &calendar->view() : nullptr;
}

// ---- The tab of the setup page table

namespace {

using vms_common::kova_core_client::KovaServerCommands;
using vms_common::kova_core_client::TKovaServer;

void setupCalendarShow(SettingsBarCtrl& bar)
{
    ICalendarCtrl* calendar = bar.pages.get<ICalendarCtrl>();
    if (!calendar) {
        setupPageMissing("Calendar");
        return;
    }
    const bool connected = bar.isConnected();
    calendar->showPage(true);
    calendar->setPageReadOnly(!bar.hasServerManagement());
    calendar->setServerConnected(connected);
    bar.form().setButtonsVisible(connected ? kSetupPageMaskRevertSave : kSetupPageMaskNone);
}

void setupCalendarRefresh(TCtrlMainAdmin& /*admin*/, TKovaServer& server)
{
    server.Commands().SendStartupRequest(KovaServerCommands::StartupProfileList);
    server.Commands().SendStartupRequest(KovaServerCommands::StartupCalendar);
}

void setupCalendarClear(TCtrlMainAdmin& admin)
{
    if (IBlinkItemExecuteCtrl* blink = admin.pages().get<IBlinkItemExecuteCtrl>()) {
        blink->setServer(nullptr);
        blink->setProfileList(std::make_shared<vms_common::kova_core::TProfileList>(true));
    }
}

}  // namespace

SetupPageRow setupCalendarPageRow()
{
    return setupPage<ICalendarCtrl, IBlinkItemExecuteCtrl>("Calendar", SetupPageRight::ServerManagement)
        .hooks(setupCalendarShow, setupPageRevertSaveButtons, setupCalendarRefresh, setupCalendarClear)
        .with(kSetupRowServerPicker);
}
