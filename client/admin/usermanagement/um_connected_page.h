// The part the device groups and user schemes pages share: a page that owns a REST collection client of
// the user server and hears it. Functions the client's threads post run on the page; the client connects
// where connectionSource says (the current login's endpoints when it is empty); the status strip tells the
// connection and each report, and the page is usable only while connected. The page makes the strip in its
// constructor, from its form's labels. UmServicePage adds the form, the client and the one collection
// service such a page is built on. UI thread only, except post and connectionInfo, which the client calls
// from its own threads.
#pragma once

#include "client/admin/usermanagement/um_status_strip.h"
#include "client/widgets/base/function_event_receiver.h"
#include "common/http/rest_collection/rest_collection_client.h"

#include <QEvent>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class UmConnectedPage : public FunctionEventReceiver<QWidget>, public vms_common::rest_collection::IConnectionHandler {
public:
    using FunctionEventReceiver::FunctionEventReceiver;

    // ---- IConnectionHandler
    void post(std::function<void()> function) override;
    vms_common::rest_collection::ConnectionInfo connectionInfo() override;
    void onConnected() override;
    void onDisconnected(bool lost) override;
    void onError(int level, int source, const std::string& message) override;

    UmStatusStrip& statusStrip() { return *strip; }

    // Where the client connects: the current login's endpoints (tests point it elsewhere). Set before show.
    std::function<vms_common::rest_collection::ConnectionInfo()> connectionSource;

protected:
    std::unique_ptr<UmStatusStrip> strip;
};

// A connected page of one generated form (Form, complete where the page is made and deleted) and one
// collection service (Service, made on the page's client with the page as its receiver). Hiding the page
// unsubscribes the service and disconnects the client; a language change retranslates the form. The
// derived page's destructor disconnects the client before its own members go.
template <typename Form, typename Service>
class UmServicePage : public UmConnectedPage {
public:
    Form& form() { return *ui; }
    vms_common::rest_collection::Client& client() { return client_; }

protected:
    UmServicePage()
        : UmConnectedPage(nullptr), ui(std::make_unique<Form>()), client_(*this),
          service(std::make_shared<Service>(client_, this))
    {
    }

    void hideEvent(QHideEvent* event) override
    {
        service->unsubscribe();
        client_.disconnect();
        QWidget::hideEvent(event);
    }
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::LanguageChange) {
            ui->retranslateUi(this);
        }
    }

    std::unique_ptr<Form> ui;
    // Declared before the service, so that it outlives it.
    vms_common::rest_collection::Client client_;
    std::shared_ptr<Service> service;
};
