/*
 * Puts the camera list widget on top of a generic list view: the controller's selection, filter
 * and status calls are handed to that view, and changes of its current uid come back through one
 * callback. The list must be initialised before a server is chosen, because choosing a server
 * works on the proxy model bound there. Choosing one narrows that model to the server's cameras
 * and makes the first of them current. Showing the widget reports the current camera again, and a
 * flag mutes the callback while the selection is being cleared.
 */
#include "client/setup/camera/setup_devices_cameras_list_view.h"

#include "client/setup/delegates/camera_picker_list.h"
#include "client/views/generic/client_list_view.h"
#include "client/views/proxies/client_sort_filter_proxy_model.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/server_link/thumbnails/image_requester.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

#include "ui_setup_devices_cameras_list_view.h"

#include <QEvent>
#include <QShowEvent>

namespace {

constexpr int kCameraListDeviceKind = 3;
// The uid that stands for no camera; showEvent treats it like an empty one.
const QString kCameraListNoRecord = QStringLiteral("-");

ClientSortFilterProxyModel* cameraListProxy(ClientListView* view)
{
    // The cast gives null for a missing model as well as for a model of another type, so callers
    // must test the result.
    return qobject_cast<ClientSortFilterProxyModel*>(view->model());
}

}  // namespace

TSetupDevicesCamerasListView_::TSetupDevicesCamerasListView_(
    std::weak_ptr<vms_common::kova_core_client::ImageRequester> requester, QWidget* parent)
    : QWidget(parent), form_(std::make_unique<Ui_SetupDevicesCamerasListView_>()), imageRequester_(std::move(requester))
{
    form_->setupUi(this);
}

TSetupDevicesCamerasListView_::~TSetupDevicesCamerasListView_() = default;

void TSetupDevicesCamerasListView_::init()
{
    initList();
    initDelegate();
}

void TSetupDevicesCamerasListView_::initList()
{
    ClientListView* list = form_->devices;
    // The callback is added only to a list that was prepared; after a failure init still goes on
    // to the delegate.
    if (!prepareCameraPickerList(*list, delegate_, "TSetupDevicesCamerasListView_")) {
        return;
    }
    list->addCurrentUidCallback([this](const QString& uid) {
        if (!silent_) {
            report(uid);
        }
    });
}

void TSetupDevicesCamerasListView_::initDelegate()
{
    prepareCameraPickerDelegate(delegate_, this, imageRequester_, "TSetupDevicesCamerasListView_");
}

void TSetupDevicesCamerasListView_::setServerFilter(const uint64_t& serverId)
{
    ClientListView* list = form_->devices;
    ClientSortFilterProxyModel* proxy = cameraListProxy(list);
    // Without a bound model there is no "ServerId" column to look up, so the filter and the
    // selection stay as they are.
    if (proxy == nullptr || proxy->sourceModel() == nullptr) {
        return;
    }
    // An exact match: a containment test would list the cameras of servers 10, 12 or 100 under server 1.
    proxy->setExactTextFilter(columnIndex(proxy->sourceModel(), std::string("ServerId")), QString::number(serverId));
    list->setCurrentUid(list->firstUid());
    proxy->invalidateFilter();
}

ClientListView* TSetupDevicesCamerasListView_::devicesView() const
{
    return form_->devices;
}

void TSetupDevicesCamerasListView_::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    vms_common::logger::guardedCall("TSetupDevicesCamerasListView_::showEvent", [&] {
        ClientListView* list = form_->devices;
        const QString uid = list->currentUid();
        // With no camera current, the first one is selected and the list's own callback does the
        // reporting, so report is not called here as well.
        if (uid.isEmpty() || uid == kCameraListNoRecord) {
            list->setCurrentUid(list->firstUid());
        } else {
            // The detail page shows the camera again each time the list comes into view.
            report(uid);
        }
    });
}

void TSetupDevicesCamerasListView_::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        setToolTip(QString());
    }
    QWidget::changeEvent(event);
}

void TSetupDevicesCamerasListView_::report(const QString& uid)
{
    if (onCurrentCameraChanged) {
        onCurrentCameraChanged(uid);
    }
}

void TSetupDevicesCamerasListView_::setServerId(uint64_t serverId)
{
    setServerFilter(serverId);
}

void TSetupDevicesCamerasListView_::setSelectionCallback(std::function<void(const std::string& uid)> callback)
{
    // An empty function is stored as null instead of being wrapped: the wrapper itself would count
    // as set, pass the test in report and throw std::bad_function_call when called.
    if (!callback) {
        onCurrentCameraChanged = nullptr;
        return;
    }
    onCurrentCameraChanged = [callback = std::move(callback)](const QString& uid) { callback(uid.toStdString()); };
}

std::string TSetupDevicesCamerasListView_::currentUid() const
{
    return form_->devices->currentUid().toStdString();
}

void TSetupDevicesCamerasListView_::clearCurrentUid()
{
    // The flag mutes callbacks that run inside clearCurrentUid. It is down again before the
    // controller sets the next uid, so that change is reported.
    silent_ = true;
    form_->devices->clearCurrentUid();
    silent_ = false;
}

void TSetupDevicesCamerasListView_::setCurrentUid(const std::string& uid)
{
    form_->devices->setCurrentUid(QString::fromStdString(uid));
}

std::string TSetupDevicesCamerasListView_::firstUid() const
{
    return form_->devices->firstUid().toStdString();
}

void TSetupDevicesCamerasListView_::refilter()
{
    form_->devices->refreshFilter();
}

void TSetupDevicesCamerasListView_::subscribeStatus(const std::string& uid)
{
    form_->devices->subscribe(kCameraListDeviceKind, uid);
}

void TSetupDevicesCamerasListView_::unsubscribeStatus(const std::string& uid)
{
    form_->devices->unsubscribe(uid);
}

void TSetupDevicesCamerasListView_::setShown(bool shown)
{
    // Becoming visible triggers showEvent, which reports the current camera again.
    setVisible(shown);
}
