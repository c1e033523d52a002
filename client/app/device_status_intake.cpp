#include "client/app/device_status_intake.h"

#include "client/widgets/base/function_event_receiver.h"
#include "common/base/xml/xml_document.h"
#include "common/link_records/status/status_list.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"
#include "common/system/threads/worker_thread.h"

#include <QCoreApplication>
#include <QObject>

#include <optional>
#include <utility>

namespace status = vms_common::kova_core_client::status;

namespace {

// The document's values; none when the body is not XML. Any thread.
std::optional<std::vector<status::Status>> intakeReadDocument(const std::string& body)
{
    PugiXmlDocument document;
    if (!document.loadString(body)) {
        return std::nullopt;
    }
    return status::readStatusDocument(document);
}

void intakeLogNotXml()
{
    vms_common::logger::Logger::instance().warningf("%s: the device status body is not XML",
                                                    "TCtrlMain::handleDeviceStatusNotification");
}

}  // namespace

DeviceStatusIntake::DeviceStatusIntake()
    : guard_(std::make_unique<FunctionEventReceiver<QObject>>()),
      worker_(std::make_unique<WorkerThread>("StatusDocuments", false))
{
}

DeviceStatusIntake::~DeviceStatusIntake()
{
    // The worker first: once it has ended nothing posts to the guard any more.
    worker_.reset();
    guard_.reset();
}

void DeviceStatusIntake::readDocument(std::string body)
{
    if (QCoreApplication::instance() == nullptr) {
        const std::optional<std::vector<status::Status>> values = intakeReadDocument(body);
        if (!values) {
            intakeLogNotXml();
        }
        auto entry = std::make_shared<Entry>();
        entry->values = values.value_or(std::vector<status::Status>());
        entry->ready = true;
        queue_.push_back(std::move(entry));
        storeReady();
        return;
    }
    auto entry = std::make_shared<Entry>();
    queue_.push_back(entry);
    QObject* guard = guard_.get();
    worker_->addTask([this, guard, entry, body = std::move(body)]() mutable {
        vms_common::logger::guardedCall("DeviceStatusIntake::readDocument", [&] {
            std::optional<std::vector<status::Status>> values = intakeReadDocument(body);
            // The entry and this intake are the UI thread's: the values reach them there, while the guard
            // (and so this intake) lives.
            postFunction(guard, [this, entry = std::move(entry), values = std::move(values)]() mutable {
                if (values) {
                    entry->values = std::move(*values);
                } else {
                    intakeLogNotXml();
                }
                entry->ready = true;
                storeReady();
            });
        });
    });
}

void DeviceStatusIntake::store(const status::Status& value)
{
    if (queue_.empty()) {
        status::StatusList::get(value.type).set(value);
        return;
    }
    auto entry = std::make_shared<Entry>();
    entry->values.push_back(value);
    entry->ready = true;
    queue_.push_back(std::move(entry));
}

void DeviceStatusIntake::storeReady()
{
    while (!queue_.empty() && queue_.front()->ready) {
        // Off the queue before storing: a status callback may post or store further values.
        const std::shared_ptr<Entry> entry = std::move(queue_.front());
        queue_.pop_front();
        status::storeStatuses(entry->values);
    }
}
