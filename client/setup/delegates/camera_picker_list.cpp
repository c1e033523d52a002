#include "client/setup/delegates/camera_picker_list.h"

#include "client/config/controllers/config_ctrl_registry.h"
#include "client/views/generic/client_list_view.h"
#include "client/views/proxies/client_sort_filter_proxy_model.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "client/widgets/views/resource_delegate.h"
#include "common/server_link/thumbnails/image_requester.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

#include <string>
#include <utility>

namespace {

// The configuration records of the cameras.
constexpr int kCameraPickerDeviceKind = 3;

}  // namespace

bool prepareCameraPickerList(ClientListView& list, ryx::view::ResourceDelegate& delegate, const char* owner)
{
    IConfigCtrl* devices = ConfigCtrlRegistry::instance().controller(kCameraPickerDeviceKind);
    if (devices == nullptr) {
        vms_common::logger::Logger::instance().errorf(
            "%s::initList: no device configuration controller; the camera list stays empty", owner);
        return false;
    }
    list.setConfigCtrl(devices);
    if (auto* proxy = qobject_cast<ClientSortFilterProxyModel*>(list.model())) {
        const QAbstractItemModel* source = proxy->sourceModel();
        for (const char* column : {"Driver", "IP address", "LocationName"}) {
            proxy->setBoolFilter(columnIndex(source, std::string(column)), false);
        }
    }
    if (QWidget* buttons = list.buttonFrame()) {
        buttons->hide();
    }
    list.setIconPath(QStringLiteral(":/LiveMenu/images/LiveMenu/"));
    list.setIconName(QStringLiteral("Camera"));
    list.setListDelegate(&delegate);
    list.sortBy("Name");
    for (const char* option : {"Name", "DeviceId", "IP address", "Driver"}) {
        list.addSortOption(option);
    }
    return true;
}

void prepareCameraPickerDelegate(ryx::view::ResourceDelegate& delegate, QObject* context,
                                 std::weak_ptr<vms_common::kova_core_client::ImageRequester> requester,
                                 const char* owner)
{
    delegate.separator = QStringLiteral("-");
    delegate.detailColumns = QStringList{QStringLiteral("IP address"), QStringLiteral("Driver")};
    delegate.imageColumn = QStringLiteral("thumbnail");
    delegate.frameHighlighted = true;
    delegate.showStatus = true;
    QObject::connect(&delegate, &ryx::view::ResourceDelegate::onRequestImage, context,
                     [requester = std::move(requester),
                      what = std::string(owner) + "::requestImage"](const QModelIndex& index, const QSize& size) {
                         if (std::shared_ptr<vms_common::kova_core_client::ImageRequester> held = requester.lock()) {
                             vms_common::logger::guardedCall(what.c_str(), [&] { held->requestImage(index, size); });
                         }
                     });
}
