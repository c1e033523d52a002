// The setup page of the Citilog traffic-analytics integration (tab "Citilog"): whether the page's own
// notification connection to the logged-in server is up, the Citilog host and port kept by the server
// (each change saved at once by CitilogService), the state of the server's link to Citilog, and one line
// with the latest report of the page's REST client. The form's designer texts are not shown: shown, the page
// says that it connects and "Loading…" until the settings came; a save is said to be done only once the
// server took it, and a refused one says the server's own reason ("Not saved: ...").
//
//   auto* page = new CitilogView(nullptr);   // builds its client and service; connects nothing yet
//   page->show();                            // subscribes, connects to the login host over HTTPS and WSS
//   page->hide();                            // unsubscribes (fields emptied) and closes the connection
//
// The page is the connection handler of its own client: it reaches only the host of the current login,
// with the standard ports of "https" and "wss". The client calls connectionInfo and post on its own thread;
// everything else runs on the UI thread.
#pragma once

#include "client/widgets/base/function_event_receiver.h"
#include "client/widgets/fields/validator_kinds.h"
#include "common/http/rest_collection/rest_collection_client.h"

#include <QWidget>

#include <memory>
#include <string>

class CitilogService;
class QLabel;
class QTimer;
class Ui_CitilogView;

class CitilogView : public FunctionEventReceiver<QWidget>, public vms_common::rest_collection::IConnectionHandler {
public:
    // The websocket path of the Citilog notifications.
    static constexpr const char* kNotificationPath = "/vexorcitilog/v1/notifications";
    // How long a report stays on the report line.
    static constexpr int kReportDisplayMs = 10000;

    explicit CitilogView(QWidget* parent = nullptr);
    // Ends the subscription and destroys the service before the client it points to.
    ~CitilogView() override;
    CitilogView(const CitilogView&) = delete;
    CitilogView& operator=(const CitilogView&) = delete;

    // ---- IConnectionHandler
    // Any thread.
    void post(std::function<void()> function) override;
    // Any thread: touches no widget, reads the login record under its lock.
    vms_common::rest_collection::ConnectionInfo connectionInfo() override;
    void onConnected() override;
    void onDisconnected(bool lost) override;
    // level 0 information, 1 error, 2 debug; kind 1 HTTP, 2 websocket.
    void onError(int level, int kind, const std::string& text) override;

    // For tests: the form and the pieces behind it.
    Ui_CitilogView& form() { return *form_; }
    CitilogService& service() { return *service_; }
    vms_common::rest_collection::Client& client() { return *client_; }
    // The timer that empties the report line; never null.
    QTimer* reportTimer() const { return reportTimer_; }

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void setCitilogStatus(bool connected);
    // A failure the service took from the server: the report line says it with the server's reason.
    void showFailure(bool save, const std::string& message);
    // The report line: what the report means to the user (level 0 information, 1 error).
    void showReport(int level, int kind, const std::string& text);
    void endSubscription();

    std::unique_ptr<Ui_CitilogView> form_;
    std::unique_ptr<vms_common::rest_collection::Client> client_;
    std::shared_ptr<CitilogService> service_;
    ValidatorLineEdit hostField_;
    ValidatorSpinBox portField_;
    // One timer for the report line, restarted by every report, so a newer line is never cleared early.
    QTimer* reportTimer_ = nullptr;  // Owned by the page (child).
    bool subscribed_ = false;
};
