#include "client/mainwindow/about/user_profile_dialog.h"

#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

#include <utility>

namespace {

UserProfileDlgFactory& userProfileDlgFactory()
{
    static UserProfileDlgFactory factory;
    return factory;
}

}  // namespace

void setUserProfileDlgFactory(UserProfileDlgFactory factory)
{
    userProfileDlgFactory() = std::move(factory);
}

std::unique_ptr<IUserProfileDlg> makeUserProfileDlg(const MenuRights& rights, std::function<void()> logout,
                                                    QWidget* parent)
{
    const UserProfileDlgFactory factory = userProfileDlgFactory();
    if (!factory) {
        static const bool logged = [] {
            vms_common::logger::Logger::instance().info("User profile dialog not available: no factory installed");
            return true;
        }();
        (void)logged;
        return nullptr;
    }
    std::unique_ptr<IUserProfileDlg> dialog;
    vms_common::logger::guardedCall("makeUserProfileDlg", [&] { dialog = factory(rights, std::move(logout), parent); });
    return dialog;
}
