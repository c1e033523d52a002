// The part the device groups and user schemes pages share: a page that owns a REST collection client of
// the user server and hears it. Functions the client's threads post run on the page; the client connects
// where connectionSource says (the current login's endpoints when it is empty); the status strip tells the
// connection and each report, and the page is usable only while connected. The page makes the strip in its
// constructor, from its form's labels. UI thread only, except post and connectionInfo, which the client
// calls from its own threads.
#pragma once

#include "client/admin/usermanagement/um_status_strip.h"
#include "client/widgets/base/function_event_receiver.h"
#include "common/http/rest_collection/rest_collection_client.h"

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
