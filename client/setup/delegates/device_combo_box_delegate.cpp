#include "client/setup/delegates/device_combo_box_delegate.h"

#include <QString>
#include <QVariant>

DeviceComboBoxDelegate::DeviceComboBoxDelegate(QObject* parent) : ComboBoxDelegate(parent)
{
}

DeviceComboBoxDelegate::~DeviceComboBoxDelegate() = default;

void DeviceComboBoxDelegate::populateEditor(const QModelIndex&)
{
    if (editor == nullptr) {
        return;
    }
    editor->addItem(QStringLiteral("-"), QVariant(QString()));
    for (int32_t i = 0; i < devices_.count(); ++i) {
        const DeviceChoice& camera = devices_.at(i);
        editor->addItem(QString::fromStdString(camera.displayName), QVariant(QString::fromStdString(camera.uid)));
    }
}
