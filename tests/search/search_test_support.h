// Pieces the search tests share: cameras for device lists, signals as servers send them, the packets a tab
// hands its request sender, the canonical form of an XML text through xmllint, and a watcher that answers
// the message boxes a tab opens.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/widgets/dialogs/custom_message_box.h"
#include "common/macros/signals/signal_viewer.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/network/nvpacket/nvpacket.h"

namespace search_test {

using vms_common::kova_core::TDeviceSettings;
using vms_common::kova_core_client::SignalViewer;
using vms_common::kova_core_client::TDeviceSettingsList;
using vms_common::network::TNVPacket;

// A camera record of a server.
std::unique_ptr<TDeviceSettings> camera(uint64_t serverId, int32_t deviceId, const std::string& name,
                                        const std::string& location = std::string());
// An owning, thread-safe list of such cameras, in the given order.
struct CameraEntry {
    uint64_t serverId = 0;
    int32_t deviceId = 0;
    std::string name;
    std::string location;
};
std::unique_ptr<TDeviceSettingsList> cameraList(const std::vector<CameraEntry>& cameras);

// A signal as a recording server sends it: time, "serverid", "deviceid" and "value".
SignalViewer serverSignal(const std::string& name, double time, uint64_t serverId, int32_t deviceId,
                          const std::string& value = std::string());

// A request as the sender received it, finished and parsed again; the server id it was given.
struct SentRequest {
    uint64_t serverId = 0;
    uint32_t command = 0;
    std::vector<uint8_t> bytes;
    // The fields of the packet, parsed again from the bytes.
    std::shared_ptr<TNVPacket> parsed;
};
class RequestCapture {
public:
    // A sender that records every request and answers `result`.
    std::function<bool(uint64_t, TNVPacket*)> sender(bool result = true);
    std::vector<SentRequest> requests;
};
// The data bytes of the packet's first field with the id; empty when it has none.
std::vector<uint8_t> fieldBytes(const TNVPacket& packet, uint32_t id);
std::string hex(const std::vector<uint8_t>& bytes);
// The text of a counted text field (0x40110014): its 32-bit length, then that many bytes. Fails the test
// when the length does not match the field.
std::string countedText(const TNVPacket& packet);

// The canonical form (xmllint --c14n) of an XML text; "" with a failure when xmllint is missing or the text
// is not XML. Skips outside CI when xmllint is missing (sets skipped).
std::string canonicalXml(const std::string& xml, bool* skipped = nullptr);

// Answers every message box that opens while it lives, with OK, and remembers their texts.
class BoxWatcher {
public:
    BoxWatcher()
    {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QCustomMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                return;
            }
            texts.push_back(box->messageBox()->text().toStdString());
            icons.push_back(box->messageBox()->icon());
            frameless.push_back(box->windowFlags().testFlag(Qt::FramelessWindowHint));
            if (QAbstractButton* ok = box->messageBox()->button(QMessageBox::Ok)) {
                ok->click();
            } else {
                box->reject();
            }
        });
        timer_.start();
    }

    std::vector<std::string> texts;
    std::vector<QMessageBox::Icon> icons;
    std::vector<bool> frameless;

private:
    QTimer timer_;
};

}  // namespace search_test
