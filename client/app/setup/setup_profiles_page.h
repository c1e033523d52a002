// The "Profiles" page of the setup mode over the recording profiles controller: what the setup-mode
// controller and the settings bar ask of "Profiles", answered by SetupProfilesAdminCtrl. Made by the setup
// mode's makers once the page's form exists:
//
//   factories.set<ISetupProfilesAdminCtrl>([&](const SetupPageContext& context) {
//       auto form = std::make_unique<ProfilesAdminForm>(...);
//       QWidget* widget = form.get();
//       return makeSetupProfilesPage(context.media, std::move(form), widget);
//   });
//
// The page owns the controller, which owns the form. Operations the controller has no counterpart for
// do nothing; the first such call is logged. UI thread only.
#pragma once

#include "client/app/setup/setup_page_ctrls.h"
#include "client/setup/profiles/setup_profiles_admin_ctrl.h"

#include <memory>

struct SetupPageContext;
struct SetupPageRow;

class QWidget;

namespace vms_common::kova_core_client {
class ImageRequester;
}

// `widget` is what the page area places (null: nothing).
std::unique_ptr<ISetupProfilesAdminCtrl>
makeSetupProfilesPage(std::weak_ptr<vms_common::kova_core_client::IMediaService> media,
                      std::unique_ptr<TfoProfilesAdmin> form, QWidget* widget = nullptr);

// The same over the real page (ProfilesAdminPage) of the context's media and thumbnails, the setup mode's
// maker of the page. The page area places a host of the page: when the area goes first, the host gives the
// page back to the controller, which owns it.
std::unique_ptr<ISetupProfilesAdminCtrl> makeSetupProfilesPageWithForm(const SetupPageContext& context);

// The controller behind a page made by makeSetupProfilesPage; null for any other page.
SetupProfilesAdminCtrl* setupProfilesPageCtrl(ISetupProfilesAdminCtrl* page);

// The "Profiles" tab: with "ServerManagement"; it previews the chosen device in the page's panel.
SetupPageRow setupProfilesPageRow();
