/*
 * Adapts the recording profiles controller to the interface the setup mode uses for its "Profiles"
 * tab, and describes that tab to the setup page table. Calls from the settings bar and the
 * setup-mode controller are forwarded to the controller, while its callbacks carry edits,
 * selections and outgoing packets back. The real page is placed through a host widget, because the
 * page area and the controller would otherwise both delete it. The tab's hooks find the page in
 * the setup pages whenever they run and cope with its absence. Server data does not arrive through
 * the hooks: the refresh hook only asks for it, and the event router hands it to the controller.
 */
#include "client/app/setup/setup_profiles_page.h"

#include "client/app/setup/setup_page_rows.h"
#include "client/app/setup/setup_pages.h"
#include "client/setup/profiles/profiles_admin_page.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "common/model/analytics/profiles/profile_list.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_parts.h"
#include "common/system/logger/logger.h"

#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <utility>

namespace {

using vms_common::kova_core_client::TDeviceSettingsList;
using vms_common::kova_core_client::TKovaServer;

// What the page area holds instead of the page: the controller owns the page, so the host lets go of it
// before the area's destruction would delete it.
class SetupProfilesPageHost final : public QWidget {
public:
    // Adding the page to the layout makes it a child of this host, so from then on Qt would delete
    // it together with the host. The destructor undoes that.
    explicit SetupProfilesPageHost(QWidget* page) : page_(page)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page);
        // Placed hidden and shown with its tab: a host left visible takes its share of the page area from the
        // page or layout that is shown there.
        hide();
    }
    // Runs before the QWidget base destructor, which deletes the remaining children. Detaching the
    // page here keeps it alive for the controller's unique_ptr; left as a child it would be
    // deleted twice.
    ~SetupProfilesPageHost() override
    {
        // Null when the controller deleted the page first, as in the destructor of
        // SetupProfilesPage; there is then nothing to hand back.
        if (page_) {
            // A widget without a parent is a window of its own, so the page is hidden before it is
            // detached.
            page_->hide();
            page_->setParent(nullptr);
        }
    }
    SetupProfilesPageHost(const SetupProfilesPageHost&) = delete;
    SetupProfilesPageHost& operator=(const SetupProfilesPageHost&) = delete;

private:
    // Does not own the page; it turns null by itself when the page is deleted.
    QPointer<QWidget> page_;
};

class SetupProfilesPage final : public ISetupProfilesAdminCtrl {
public:
    // For a form with a widget chosen by the caller. No host is made, so host_ stays null,
    // pageWidget() returns the given widget and showPage() only informs the controller.
    SetupProfilesPage(std::weak_ptr<vms_common::kova_core_client::IMediaService> media,
                      std::unique_ptr<TfoProfilesAdmin> form, QWidget* widget)
        : widget_(widget), profiles_(std::make_unique<SetupProfilesAdminCtrl>(std::move(media), std::move(form)))
    {
        installSender();
    }
    // The real page: the area gets a host of it.
    SetupProfilesPage(std::weak_ptr<vms_common::kova_core_client::IMediaService> media,
                      std::unique_ptr<ProfilesAdminPage> page)
        : host_(new SetupProfilesPageHost(page.get())), widget_(host_),
          profiles_(std::make_unique<SetupProfilesAdminCtrl>(std::move(media), std::move(page)))
    {
        installSender();
    }
    ~SetupProfilesPage() override
    {
        // The controller goes first and deletes the page while the host still stands; the page
        // leaves the host's children as it dies, and the host's destructor then finds its pointer
        // null. If the page area has already deleted the host, host_ is null and the delete below
        // does nothing.
        profiles_.reset();
        delete host_.data();
    }
    SetupProfilesPage(const SetupProfilesPage&) = delete;
    SetupProfilesPage& operator=(const SetupProfilesPage&) = delete;

    SetupProfilesAdminCtrl& ctrl() override { return *profiles_; }

    QWidget* pageWidget() override { return widget_; }
    void showPage(bool show) override
    {
        // The host is shown before the controller is told and hidden only after it, so in both
        // directions setShown() runs with the host not hidden. host_ is null for a page made over
        // a plain form, and once the page area has deleted the host.
        if (host_ && show) {
            host_->show();
        }
        profiles_->setShown(show);
        if (host_ && !show) {
            host_->hide();
        }
    }
    void setPageReadOnly(bool readOnly) override { profiles_->setReadOnly(readOnly); }
    void setPageEnabled(bool enabled) override { profiles_->setActive(enabled); }
    bool isChanged() const override { return profiles_->isModified(); }
    void setChangeCallback(ChangeCallback callback) override { profiles_->modifiedChanged = std::move(callback); }
    // The bar's revert: the form shows what the server sent, and nothing is sent.
    void revert() override { profiles_->revertEdits(); }

    // ---- Wiring
    void setShowCroppedResolutions(bool show) override { profiles_->form().setCroppingAvailable(show); }
    // The licence-plate countries' choice.
    void setPickServer(std::function<std::string(const std::string&)> pick) override
    {
        wired("setPickServer");
        profiles_->chooseCountries = std::move(pick);
    }
    void setCountMacrosWithProfile(std::function<void(const std::string&, int&, int&)> count) override
    {
        wired("setCountMacrosWithProfile");
        profiles_->list().countLinkedMacros = std::move(count);
    }
    void setRemoveProfileFromMacros(std::function<void(const std::string&, int, int)> remove) override
    {
        wired("setRemoveProfileFromMacros");
        profiles_->list().removeProfileFromMacros = std::move(remove);
    }
    void setActivateProfile(std::function<void(int position)> activate) override
    {
        wired("setActivateProfile");
        profiles_->profileActivated = std::move(activate);
    }
    void setRequestProcessSettings(std::function<void(int profileId, int deviceId)> request) override
    {
        wired("setRequestProcessSettings");
        profiles_->selectionChanged = std::move(request);
    }
    void setDeviceChanged(std::function<void(int deviceId)> changed) override
    {
        wired("setDeviceChanged");
        profiles_->deviceActivated = std::move(changed);
    }
    void setSelectionCallback(std::function<void(bool)> selected) override
    {
        profiles_->rowSelectionChanged = std::move(selected);
    }
    void setPreviewViewer(ViewerCallback viewer) override
    {
        wired("setPreviewViewer");
        // The callback is wrapped because it may be empty: calling an empty std::function throws,
        // whereas the wrapper does nothing. Setting a new one replaces the former.
        profiles_->preview().previewPanel().onViewerAttached =
            [viewer = std::move(viewer)](TfoViewerPanelVideo::DeviceViewerPtr& attached) {
                if (viewer) {
                    viewer(attached);
                }
            };
    }
    void setPreviewClosed(std::function<void()> closed) override
    {
        wired("setPreviewClosed");
        // The counterpart of setPreviewViewer() for the viewer's leaving; the viewer itself is not
        // passed on, since the callback takes no argument.
        profiles_->preview().previewPanel().onViewerDetached =
            [closed = std::move(closed)](TfoViewerPanelVideo::DeviceViewerPtr&) {
                if (closed) {
                    closed();
                }
            };
    }

    // ---- Server data
    void processSettingsUnreadable() override { profiles_->settingsWait().unreadable(); }

    // ---- Settings bar
    int profileCount() override { return static_cast<int>(profiles_->profiles().profiles.size()); }
    SetupPageActions buttonActions() override
    {
        // The actions refer to the controller's own list, not to a local, so they stay usable
        // after this call returns, but only as long as the page exists.
        auto& list = profiles_->list();
        SetupPageActions buttons;
        buttons.add = [&list] { list.addProfile(); };
        buttons.remove = [&list] { list.deleteProfile(); };
        buttons.copy = [&list] { list.copyProfile(); };
        buttons.edit = [&list] { list.renameProfile(); };
        return buttons;
    }

private:
    // The page's commands (the profile list's changes, a device's settings, the preview pictures) go to the
    // server the page was given, as they are built.
    void installSender()
    {
        // The function is stored in the controller it points to, so the raw pointer is good
        // whenever the controller calls it. The server is looked up for each packet, so a change
        // of server needs no new sender.
        SetupProfilesAdminCtrl* profiles = profiles_.get();
        profiles->sendPacket = [profiles](vms_common::network::TNVPacket* packet) {
            if (TKovaServer* server = profiles->server()) {
                ConnectionOf(*server).SendPacket(packet);
            }
        };
    }
    void missing(const char* operation)
    {
        if (!loggedMissing_) {
            loggedMissing_ = true;
            vms_common::logger::Logger::instance().debugf("SetupProfilesPage: %s has no counterpart on the page yet",
                                                          operation);
        }
    }

    // Deleted here unless the page area deleted it first.
    QPointer<SetupProfilesPageHost> host_;
    QWidget* widget_;
    // Declared after host_ and widget_ on purpose: members are initialised in this order, and the
    // host's constructor needs page.get() before the page is moved into the controller.
    std::unique_ptr<SetupProfilesAdminCtrl> profiles_;
    bool loggedMissing_ = false;
};

}  // namespace

std::unique_ptr<ISetupProfilesAdminCtrl>
makeSetupProfilesPage(std::weak_ptr<vms_common::kova_core_client::IMediaService> media,
                      std::unique_ptr<TfoProfilesAdmin> form, QWidget* widget)
{
    return std::make_unique<SetupProfilesPage>(std::move(media), std::move(form), widget);
}

std::unique_ptr<ISetupProfilesAdminCtrl> makeSetupProfilesPageWithForm(const SetupPageContext& context)
{
    // The thumbnails are passed as a weak pointer, so the page does not keep them alive.
    return std::make_unique<SetupProfilesPage>(context.media,
                                               std::make_unique<ProfilesAdminPage>(std::weak_ptr(context.thumbnails)));
}

SetupProfilesAdminCtrl* setupProfilesPageCtrl(ISetupProfilesAdminCtrl* page)
{
    // The cast gives null both for a null page and for another implementation of the interface.
    auto* profiles = dynamic_cast<SetupProfilesPage*>(page);
    return profiles != nullptr ? &profiles->ctrl() : nullptr;
}

// ---- The tab of the setup page table

namespace {

using vms_common::kova_core_client::KovaServerCommands;
using vms_common::kova_core_client::TKovaServer;

void setupProfilesShow(SettingsBarCtrl& bar)
{
    ISetupProfilesAdminCtrl* profiles = bar.pages.get<ISetupProfilesAdminCtrl>();
    if (!profiles) {
        setupPageMissing(kSetupProfilesTab);
        return;
    }
    TfoSettings& form = bar.form();
    const bool connected = bar.isConnected();
    profiles->showPage(true);
    // Read-only follows the server management right and is set even without a connection; being
    // active, below, follows the connection alone.
    profiles->setPageReadOnly(!bar.hasServerManagement());
    profiles->ctrl().setActive(connected);
    if (!connected) {
        // Without a connection the page stays shown but inactive, and the bar offers no buttons,
        // so no actions or tooltips are set.
        form.setButtonsVisible(kSetupPageMaskNone);
        return;
    }
    form.setButtonsVisible(kSetupPageMaskAll);
    setupPageTakeActions(form, profiles->buttonActions());
    setupPageTooltips(form, "Add new profile", "Delete selected profile", "Copy selected profile",
                      "Edit selected profileName");
}

uint16_t setupProfilesButtons(SettingsBarCtrl& bar, bool /*message*/)
{
    if (!bar.isConnected() || !bar.pages.get<ISetupProfilesAdminCtrl>()) {
        return kSetupPageMaskNone;
    }
    const int count = bar.pages.get<ISetupProfilesAdminCtrl>()->profileCount();
    // The mask follows the number of profiles. With 0 there is nothing to copy, edit or delete, so
    // add, revert and save remain; with 1 the mask has add, copy and edit but no delete, which
    // keeps the last profile; with 2 or more it is the full mask.
    return count == 1 ? kSetupPageMaskAddCopyEdit : count == 0 ? kSetupPageMaskAddRevertSave : kSetupPageMaskAll;
}

void setupProfilesBind(SettingsBarCtrl& bar, const char* name)
{
    setupPageBindChange<setupKey<ISetupProfilesAdminCtrl>>(bar, name);
    if (ISetupProfilesAdminCtrl* profiles = bar.pages.get<ISetupProfilesAdminCtrl>()) {
        // Selecting a row has the bar work out its buttons again. The bar is held by reference and
        // must outlive the page's use of this callback.
        profiles->setSelectionCallback([&bar](bool message) { bar.updateButtons(message); });
    }
}

void setupProfilesRefresh(TCtrlMainAdmin& /*admin*/, TKovaServer& server)
{
    // Only requests are sent here. The profile list reaches the page later, through the router's
    // profileListChanged().
    server.Commands().SendStartupRequest(KovaServerCommands::StartupProfileList);
    server.Commands().SendStartupRequest(KovaServerCommands::StartupMacroList);
}

void setupProfilesClear(TCtrlMainAdmin& admin)
{
    if (ISetupProfilesAdminCtrl* profiles = admin.pages().get<ISetupProfilesAdminCtrl>()) {
        IProfilesSetupCtrl& ctrl = profiles->ctrl();
        // The server is taken away before the data: the sender passes packets on only while the
        // controller has a server, so nothing set off by emptying the page is sent to the old one.
        ctrl.setServer(nullptr);
        // The profile list is replaced by a newly made one, whereas the devices and the settings
        // are set to null.
        ctrl.setProfileList(std::make_shared<vms_common::kova_core::TProfileList>(true));
        ctrl.setDeviceList(nullptr);
        ctrl.setDeviceSettings(nullptr);
    }
}

TfoViewerPanelVideo* setupProfilesPreview(const SetupPages& pages)
{
    return pages.get<ISetupProfilesAdminCtrl>() ? pages.get<ISetupProfilesAdminCtrl>()->ctrl().preview().videoPanel()
                                                : nullptr;
}

}  // namespace

SetupPageRow setupProfilesPageRow()
{
    // The process settings feed lets the router pass settings replies and mask updates to the page
    // while this tab is current; without it tabFeeds() would refuse them.
    return setupPage<ISetupProfilesAdminCtrl, ISetupProfilesAdminCtrl>("Profiles", SetupPageRight::ServerManagement)
        .hooks(setupProfilesBind, setupProfilesShow, setupProfilesButtons, setupProfilesRefresh, setupProfilesClear,
               setupProfilesPreview)
        .with(kSetupRowServerPicker | kSetupRowReadsMacros)
        .feeding(kSetupFeedProcessSettings);
}
