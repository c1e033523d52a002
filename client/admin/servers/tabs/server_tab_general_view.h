// The "General" tab of the servers page: the selected recording server's version, build and id, its short
// description, its cluster membership with the one cluster button that fits, and its external database
// with the button that opens the database configuration. The view shows the current entry of the server
// info list and what the servers controller reports; the cluster buttons run the cluster service and save
// at once.
//
//   ServerTabGeneralView view(&servers);               // the servers controller's IServerCtrl
//   infos.addView(&view);
//   view.settingsChangedCallback = [&] { tab.settingsChanged(); };
//   view.setManagementConnectionStatus(statusText);    // redraws the cluster section
//
// The description must hold 1 to 256 characters and no ";" (the settings' value text has no escape): a
// description that breaks a rule shows its reason under the field and is not reported as an edit.
//
// UI thread only. Texts from servers are shown as plain text.
#pragma once

#include "client/admin/servers/tabs/cluster_service.h"
#include "client/widgets/helpers/filename_validator.h"
#include "client/widgets/inputs/field_check.h"
#include "common/base/models/generic_model.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class IServerCtrl;
class QMovie;

namespace Ui {
class ServerTabGeneralView;
}
namespace vms_common::database::config {
class Notification;
class Options;
}  // namespace vms_common::database::config

class ServerTabGeneralView : public QWidget, public GenericView {
    Q_OBJECT

public:
    // Flag bits of the cluster button choice beyond SelectedServerInfo's (1 not master, 2 master, 4 the
    // login server).
    static constexpr int32_t kClusterMember = 8;
    static constexpr int32_t kManagementOk = 0x20;
    static constexpr int32_t kManagementLoginFailed = 0x40;

    // The servers controller is not owned and must outlive the view.
    explicit ServerTabGeneralView(IServerCtrl* servers);
    ~ServerTabGeneralView() override;
    ServerTabGeneralView(const ServerTabGeneralView&) = delete;
    ServerTabGeneralView& operator=(const ServerTabGeneralView&) = delete;

    // Does nothing: the view follows the list's item notifications.
    void update(const GenericModel* model) override;
    // Shows the current entry of a TKovaServerInfoList ("-" without one).
    void update(const GenericModel* model, int item) override;

    std::string description() const;
    std::string managementServerAddress() const;
    // True while the description or the management-server address differs from what the server holds:
    // typing the held text back is no change.
    bool differsFromServer() const;

    // Redraws the cluster status and shows the one cluster button of the flags.
    void refreshClusterStatus();
    void setManagementConnectionStatus(const std::string& text);
    void setDatabaseStatus(bool connected, const vms_common::database::config::Options& options);
    void databaseOptionsReceived(const vms_common::database::config::Options& options);
    // Only for an administrator: the notice, and the database configuration when it is accepted.
    void showDatabaseNotification(const vms_common::database::config::Notification& notice);
    // Shows exactly one cluster button, chosen by the flags.
    void createClusterButtons(int32_t flags);

    // The reason the description is refused; empty when it is taken.
    QString refusal() const { return checks_.reason(); }

    ClusterService& cluster() { return cluster_; }
    Ui::ServerTabGeneralView* form() const { return form_.get(); }

    std::function<void()> settingsChangedCallback;
    // Told whenever refusal() changes.
    std::function<void(const QString& reason)> onRefusalChanged;
    // Seams of the screens (the real ones unless replaced): the database notice run modally (1 accepted),
    // and the database configuration.
    std::function<int(const vms_common::database::config::Notification& notice)> runNotification;
    std::function<void()> configureDatabase;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void on_edServerDescription_textEdited(const QString& text);
    void on_edManagementServerAddress_textEdited(const QString& text);

private:
    // The address set without an edit signal, reported as an edit, saved at once; then the section redrawn.
    void applyManagementServerAddress(const std::string& address);
    void notifyChanged();

    IServerCtrl* servers_ = nullptr;
    ClusterService cluster_;
    std::unique_ptr<Ui::ServerTabGeneralView> form_;
    FilenameValidator descriptionValidator_;
    FieldCheckGroup checks_;
    std::string managementConnectionStatus_ = "OK";
    // What the current entry held when it was shown.
    QString heldDescription_;
    QString heldManagementAddress_;
    std::unique_ptr<QMovie> loading_;
};
