// The REST side the image and video export dialogs share: the notification client and the user-scheme
// collection, followed while the dialog is shown, and the export folder the user's scheme names.
//
//   ExportUserScheme scheme(*dialog, [dialog] { dialog->applyUserSchemeExportPath(); });
//   scheme.shown("/usermanagement/v1/notifications");   // from showEvent; hidden() from hideEvent
//   std::string folder = scheme.exportFolder(userSchemeId);  // "" without a scheme or its folder
#pragma once

#include "common/http/rest_collection/rest_collection_client.h"

#include <functional>
#include <memory>
#include <string>

class IUserSchemeService;
class QObject;

class ExportUserScheme final : public vms_common::rest_collection::IConnectionHandler {
public:
    // owner: the dialog, on whose thread the client's reports run (it dispatches posted functions);
    // schemeLoaded: run there each time the client reports a loaded model.
    ExportUserScheme(QObject& owner, std::function<void()> schemeLoaded);
    // The client's worker ends before the handlers it may still call go.
    ~ExportUserScheme() override;
    ExportUserScheme(const ExportUserScheme&) = delete;
    ExportUserScheme& operator=(const ExportUserScheme&) = delete;

    vms_common::rest_collection::Client& client() { return *client_; }
    // The collection over client(); subscribed while the dialog is shown. May be null.
    void setService(std::shared_ptr<IUserSchemeService> service, bool dialogShown);
    void shown(const char* notificationPath);
    void hidden();

    // The scheme's "exportpath" for the user, with "%userprofile%/" (exact case, first occurrence) standing
    // for this user's home folder, made safe: the scheme is written for every client of the site and comes
    // from the user server. "" without a service, a row of that scheme or a folder.
    std::string exportFolder(const std::string& userSchemeId) const;

    // IConnectionHandler
    void post(std::function<void()> function) override;
    vms_common::rest_collection::ConnectionInfo connectionInfo() override;
    void onConnected() override {}
    void onDisconnected(bool lost) override;
    void onError(int severity, int source, const std::string& text) override;

private:
    QObject& owner_;
    std::function<void()> schemeLoaded_;
    std::shared_ptr<IUserSchemeService> service_;
    std::unique_ptr<vms_common::rest_collection::Client> client_;
};
