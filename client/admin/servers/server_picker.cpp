#include "client/admin/servers/server_picker.h"

#include "common/model/server/server_info_list.h"
#include "common/server_link/server/server_connection_status.h"
#include "common/system/logger/logger_exception.h"
#include "ui_server_picker.h"

#include <QCoreApplication>
#include <QEvent>
#include <QStringList>

namespace {

QString serverPickerTr(const char* text)
{
    return QCoreApplication::translate("TfoServerPicker", text);
}

}  // namespace

TfoServerPicker::TfoServerPicker(QWidget* parent) : QCustomWidget(parent), form_(std::make_unique<Ui::foServerPicker>())
{
    form_->setupUi(this);
}

TfoServerPicker::~TfoServerPicker() = default;

void TfoServerPicker::update(const GenericModel* model)
{
    update(model, 0);
}

void TfoServerPicker::update(const GenericModel* model, int /*code*/)
{
    const auto* infos = dynamic_cast<const vms_common::kova_core::TKovaServerInfoList*>(model);
    if (infos != nullptr) {
        form_->cbServers->clear();
        const auto& items = *infos->items;
        if (!items.empty()) {
            QStringList texts;
            int current = -1;
            for (int index = 0; index < static_cast<int>(items.size()); ++index) {
                const vms_common::kova_core::KovaServerInfo* info = items[static_cast<size_t>(index)];
                if (info == nullptr) {
                    texts.append(QString());
                    continue;
                }
                QString text = QString::fromStdString(info->description);
                if (!vms_common::kova_core_client::isCompatibleServerVersion(info->version)) {
                    text += " - " + serverPickerTr("incompatible");
                }
                texts.append(text);
                if (info == infos->current) {
                    current = index;
                }
            }
            form_->cbServers->insertItems(0, texts);
            form_->cbServers->setCurrentIndex(current);
            form_->cbServers->setEnabled(true);
            if (current >= 0) {
                const vms_common::kova_core::KovaServerInfo& info = *infos->current;
                form_->laInstalledDevices->setText(QString("%1: %2 - %3: %4 - %5: %6")
                                                       .arg(serverPickerTr("Cameras"))
                                                       .arg(info.cameraCount)
                                                       .arg(serverPickerTr("Intercoms"))
                                                       .arg(info.intercomCount)
                                                       .arg(serverPickerTr("IODevices"))
                                                       .arg(info.ioDeviceCount));
                form_->laInstalledDevices->show();
            } else {
                form_->laInstalledDevices->hide();
            }
            return;
        }
    }
    form_->cbServers->setCurrentIndex(-1);
    form_->cbServers->setEnabled(false);
    form_->laInstalledDevices->hide();
}

void TfoServerPicker::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        setToolTip(QString());
        form_->cbServers->setToolTip(QString());
        form_->laInstalledDevices->setToolTip(QString());
        form_->laInstalledDevices->setText(
            QCoreApplication::translate("foServerPicker", "Number of installed devices"));
    }
}

void TfoServerPicker::on_cbServers_activated(int index)
{
    if (onServerActivated) {
        vms_common::logger::guardedCall("TfoServerPicker::onServerActivated",
                                        [this, index] { onServerActivated(index); });
    }
}
