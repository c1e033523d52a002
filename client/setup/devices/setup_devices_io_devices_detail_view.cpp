#include "client/setup/devices/setup_devices_io_devices_detail_view.h"

#include "common/model/iodevices/adam_io_settings.h"
#include "ui_setup_devices_io_devices_detail_view.h"

#include <QEvent>
#include <QLineEdit>
#include <QSignalBlocker>

using vms_common::kova_core::AdamIOSettings;
using vms_common::kova_core::AdamIOSettingsList;

TSetupDevicesIODevicesDetailView_::TSetupDevicesIODevicesDetailView_(QWidget* parent)
    : QCustomWidget(parent), form_(std::make_unique<Ui_SetupDevicesIODevicesDetailView_>())
{
    form_->setupUi(this);
    setObjectName(QStringLiteral("SetupDevicesIODevicesDetailView_"));
    form_->laAddressIsUnique->clear();
    connectSignals();
    reasons_.add(form_->edDeviceName, FieldRule());
    if (QLineEdit* location = form_->cbLocationList->lineEdit()) {
        reasons_.add(location, FieldRule(), nullptr, form_->cbLocationList);
    }
}

TSetupDevicesIODevicesDetailView_::~TSetupDevicesIODevicesDetailView_() = default;

void TSetupDevicesIODevicesDetailView_::connectSignals()
{
    connect(form_->edDeviceName, &QLineEdit::textEdited, this, &TSetupDevicesIODevicesDetailView_::valueEdited);
    connect(form_->edIpAddress, &QLineEdit::textEdited, this, &TSetupDevicesIODevicesDetailView_::valueEdited);
    connect(form_->cbLocationList, QOverload<int>::of(&QComboBox::activated), this,
            &TSetupDevicesIODevicesDetailView_::valueEdited);
    connect(form_->cbLocationList, &QComboBox::editTextChanged, this, &TSetupDevicesIODevicesDetailView_::valueEdited);
    connect(form_->cbDeviceType, QOverload<int>::of(&QComboBox::activated), this,
            &TSetupDevicesIODevicesDetailView_::valueEdited);
}

void TSetupDevicesIODevicesDetailView_::addDeviceType(const std::string& type)
{
    form_->cbDeviceType->insertItem(catalogueTypes_++, QString::fromStdString(type));
}

void TSetupDevicesIODevicesDetailView_::update(const GenericModel* /*model*/)
{
}

void TSetupDevicesIODevicesDetailView_::update(const GenericModel* model, int /*code*/)
{
    const auto* modules = dynamic_cast<const AdamIOSettingsList*>(model);
    if (modules == nullptr || isHidden()) {
        return;
    }
    loaded_ = false;
    const AdamIOSettings* module = modules->current;
    QComboBox& types = *form_->cbDeviceType;
    QComboBox& locations = *form_->cbLocationList;
    // The previous module's own type goes; only the catalogue's stay.
    while (types.count() > catalogueTypes_) {
        types.removeItem(types.count() - 1);
    }
    if (module == nullptr) {
        form_->edDeviceName->clear();
        form_->edIpAddress->clear();
        locations.setCurrentIndex(-1);
        types.setCurrentIndex(-1);
        form_->laAddressIsUnique->clear();
        setViewEnabled(false);
        return;
    }
    form_->edDeviceName->setText(QString::fromStdString(module->getDeviceName()));
    form_->edIpAddress->setText(QString::fromStdString(module->getIpAddress()));
    const QString location = QString::fromStdString(module->getLocationName());
    locations.setCurrentText(location);
    const QString type = QString::fromStdString(module->getDeviceType());
    int typeIndex = types.findData(type, Qt::DisplayRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (typeIndex < 0 && !type.isEmpty()) {
        // A type the catalogue does not know is kept as it is, not rewritten to the first type on save.
        types.addItem(type);
        typeIndex = types.count() - 1;
    }
    types.setCurrentIndex(typeIndex);
    if (!location.isEmpty() && locations.findText(location, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
        const QSignalBlocker blocker(locations);
        locations.addItem(location);
        locations.setCurrentText(location);
    }
    if (types.currentIndex() < 0 && types.count() > 0) {
        types.setCurrentIndex(0);
    }
    loaded_ = true;
    valueEdited();
    setViewEnabled(true);
}

std::string TSetupDevicesIODevicesDetailView_::name() const
{
    return form_->edDeviceName->text().toStdString();
}

std::string TSetupDevicesIODevicesDetailView_::location() const
{
    return form_->cbLocationList->currentText().toStdString();
}

std::string TSetupDevicesIODevicesDetailView_::deviceType() const
{
    return form_->cbDeviceType->currentText().toStdString();
}

std::string TSetupDevicesIODevicesDetailView_::address() const
{
    return form_->edIpAddress->text().toStdString();
}

void TSetupDevicesIODevicesDetailView_::setAddressWarning(const std::string& text)
{
    form_->laAddressIsUnique->setText(QString::fromStdString(text));
}

void TSetupDevicesIODevicesDetailView_::setFieldReason(DeviceField field, const QString& reason)
{
    QLineEdit* edit = nullptr;
    if (field == DeviceField::name) {
        edit = form_->edDeviceName;
    } else if (field == DeviceField::location) {
        edit = form_->cbLocationList->lineEdit();
    }
    if (FieldCheck* check = edit != nullptr ? reasons_.checkOf(edit) : nullptr) {
        check->showReason(reason);
    }
}

void TSetupDevicesIODevicesDetailView_::setViewEnabled(bool enabled)
{
    setEnabled(enabled);
    form_->General->setEnabled(readOnly ? false : enabled);
}

void TSetupDevicesIODevicesDetailView_::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        const QString warning = form_->laAddressIsUnique->text();
        form_->retranslateUi(this);
        form_->laAddressIsUnique->setText(warning);
    }
    QCustomWidget::changeEvent(event);
}

void TSetupDevicesIODevicesDetailView_::valueEdited()
{
    if (!loaded_) {
        return;
    }
    // Called directly after a record was shown (no sender): the controller checks without an edit.
    userEdited_ = sender() != nullptr;
    if (onValueEdited) {
        onValueEdited();
    }
}
