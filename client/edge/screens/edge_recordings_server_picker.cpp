#include "client/edge/screens/edge_recordings_server_picker.h"

#include "common/model/server/server_info_list.h"
#include "common/server_link/server/server_connection_status.h"

#include "ui_edge_recordings_server_picker.h"

#include <QEvent>
#include <QStringList>

namespace edge_recording {

using vms_common::kova_core::KovaServerInfo;
using vms_common::kova_core::TKovaServerInfoList;

EdgeRecordingsServerPicker::EdgeRecordingsServerPicker(QWidget* parent)
    : QCustomWidget(parent), ui(new Ui_EdgeRecordingsServerPicker)
{
    ui->setupUi(this);
    connect(ui->cbServers, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        if (serverChosenCallback) {
            serverChosenCallback(index);
        }
    });
}

EdgeRecordingsServerPicker::~EdgeRecordingsServerPicker()
{
    delete ui;
}

void EdgeRecordingsServerPicker::update(const GenericModel* model)
{
    const auto* servers = dynamic_cast<const TKovaServerInfoList*>(model);
    if (servers != nullptr) {
        ui->cbServers->clear();
    }
    const int count = servers != nullptr ? servers->items->Count() : 0;
    if (count == 0) {
        ui->cbServers->setCurrentIndex(-1);
        ui->cbServers->setEnabled(false);
        return;
    }
    QStringList texts;
    int current = -1;
    for (int position = 0; position < count; ++position) {
        const KovaServerInfo* info = (*servers->items)[static_cast<size_t>(position)];
        QString text = QString::fromStdString(info->description);
        if (!vms_common::kova_core_client::isCompatibleServerVersion(info->version)) {
            text += QStringLiteral(" - ") + tr("incompatible");
        }
        texts << text;
        if (info == servers->current) {
            current = position;
        }
    }
    ui->cbServers->insertItems(0, texts);
    ui->cbServers->setCurrentIndex(current);
    ui->cbServers->setEnabled(true);
}

void EdgeRecordingsServerPicker::update(const GenericModel* model, int)
{
    update(model);
}

void EdgeRecordingsServerPicker::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        setWindowTitle(QCoreApplication::translate("EdgeRecordingsServerPicker", "Form"));
    }
}

}  // namespace edge_recording
