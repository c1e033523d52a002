#include "client/setup/profiles/profile_settings_wait.h"

#include "client/setup/profiles/profiles_admin_form.h"
#include "common/server_link/server/kova_server.h"
#include "common/system/logger/logger.h"

#include <QCoreApplication>
#include <QString>
#include <QTimer>

ProfileSettingsWait::ProfileSettingsWait(TfoProfilesAdmin& form,
                                         vms_common::kova_core_client::TKovaServer* const& server)
    : form_(form), server_(server), timer_(std::make_unique<QTimer>())
{
    timer_->setSingleShot(true);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { missing(); });
}

ProfileSettingsWait::~ProfileSettingsWait() = default;

void ProfileSettingsWait::start(int profileId, int deviceId)
{
    profile_ = profileId;
    device_ = deviceId;
    form_.setSettingsStatus(QCoreApplication::translate("SetupProfilesAdminCtrl", "Loading…"));
    timer_->start(answerMs);
}

void ProfileSettingsWait::finish()
{
    stop();
    form_.setSettingsStatus(QString());
}

void ProfileSettingsWait::unreadable()
{
    if (!isAwaiting()) {
        return;
    }
    stop();
    form_.setSettingsStatus(QCoreApplication::translate(
        "SetupProfilesAdminCtrl", "The server's answer with this camera's settings could not be read. Select the "
                                  "profile again to ask once more."));
}

void ProfileSettingsWait::missing()
{
    if (!isAwaiting()) {
        return;
    }
    vms_common::logger::Logger::instance().warningf(
        "Profiles: no settings of device %d in profile %d from %s within %d ms", device_, profile_,
        server_ != nullptr ? server_->Host().c_str() : "no server", answerMs);
    stop();
    form_.setSettingsStatus(QCoreApplication::translate(
        "SetupProfilesAdminCtrl",
        "The server did not send this camera's settings. Select the profile again to ask once more."));
}

void ProfileSettingsWait::stop()
{
    profile_ = -1;
    device_ = -1;
    timer_->stop();
}
