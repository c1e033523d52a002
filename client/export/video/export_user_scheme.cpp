#include "client/export/video/export_user_scheme.h"

#include "client/export/video/export_names.h"
#include "client/views/rest/rest_user_scheme_interface.h"
#include "client/widgets/base/function_event.h"
#include "client/widgets/session/connection_settings.h"
#include "common/base/files/file_functions.h"

#include <QString>
#include <QVariant>

#include <algorithm>
#include <utility>
#include <vector>

ExportUserScheme::ExportUserScheme(QObject& owner, std::function<void()> schemeLoaded)
    : owner_(owner), schemeLoaded_(std::move(schemeLoaded)),
      client_(std::make_unique<vms_common::rest_collection::Client>(*this))
{
}

ExportUserScheme::~ExportUserScheme()
{
    // The service first: it closes the client's websocket when it goes, which needs the client whole. The
    // client then releases what it still holds before its worker ends.
    service_.reset();
    client_.reset();
}

void ExportUserScheme::setService(std::shared_ptr<IUserSchemeService> service, bool dialogShown)
{
    if (service_ && dialogShown) {
        service_->unsubscribe();
    }
    service_ = std::move(service);
    if (service_ && dialogShown) {
        service_->subscribe();
    }
}

void ExportUserScheme::shown(const char* notificationPath)
{
    if (service_) {
        service_->subscribe();
    }
    client_->connect(notificationPath);
}

void ExportUserScheme::hidden()
{
    if (service_) {
        service_->unsubscribe();
    }
    client_->disconnect();
}

std::string ExportUserScheme::exportFolder(const std::string& userSchemeId) const
{
    if (!service_ || userSchemeId.empty()) {
        return std::string();
    }
    const int row = service_->getUserSchemeIndex(userSchemeId);
    const std::vector<std::string> columns = service_->columnNames();
    const auto column = std::find(columns.begin(), columns.end(), "exportpath");
    if (row < 0 || row >= service_->rowCount() || column == columns.end()) {
        return std::string();
    }
    std::string path =
        service_->displayData(row, static_cast<int>(column - columns.begin())).toString().toUtf8().toStdString();
    static const std::string profile = "%userprofile%/";
    const size_t at = path.find(profile);
    if (at != std::string::npos) {
        path.replace(at, profile.size(), kova::GetSpecialFolder(kova::SpecialFolderProfile));
    }
    return exportSafePath(path);
}

void ExportUserScheme::post(std::function<void()> function)
{
    postFunction(&owner_, std::move(function));
}

vms_common::rest_collection::ConnectionInfo ExportUserScheme::connectionInfo()
{
    return currentConnectionSettings();
}

void ExportUserScheme::onDisconnected(bool /*lost*/)
{
}

void ExportUserScheme::onError(int /*severity*/, int /*source*/, const std::string& text)
{
    // Runs on the owner's thread: the client hands its reports through post.
    if (text.find("load model") != std::string::npos && schemeLoaded_) {
        schemeLoaded_();
    }
}
