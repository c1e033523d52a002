#include "client/setup/devices/setup_devices_intercoms_detail_view.h"

#include "client/views/devices/device_choices.h"
#include "common/model/intercom/intercom_settings.h"
#include "ui_setup_devices_intercoms_detail_view.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>

#include <utility>

using vms_common::kova_core::IntercomSettings;
using vms_common::kova_core::IntercomSettingsList;
using vms_common::kova_core::IntercomStation;

TSetupDevicesIntercomsDetailView_::TSetupDevicesIntercomsDetailView_(QWidget* parent)
    : QCustomWidget(parent), form_(std::make_unique<Ui_SetupDevicesIntercomsDetailView_>())
{
    form_->setupUi(this);
    connectSignals();
    form_->tableView->setModel(&stations_);
    form_->tableView->setItemDelegateForColumn(2, &cameraDelegate_);
    form_->tableView->setColumnWidth(2, 300);
    for (QLineEdit* edit : {form_->edName, static_cast<QLineEdit*>(form_->edPort), form_->edPassword,
                            static_cast<QLineEdit*>(form_->edBlockNumber)}) {
        reasons_.add(edit, FieldRule());
    }
    typeReason_ = fieldReasonLabelUnder(form_->cbDeviceType);
}

TSetupDevicesIntercomsDetailView_::~TSetupDevicesIntercomsDetailView_()
{
    // The table (a child, deleted after the members) must not reach the model or delegate on its way out.
    form_->tableView->setItemDelegateForColumn(2, nullptr);
    form_->tableView->setModel(nullptr);
}

void TSetupDevicesIntercomsDetailView_::connectSignals()
{
    for (QLineEdit* edit : {form_->edName, form_->edAddress, static_cast<QLineEdit*>(form_->edPort), form_->edPassword,
                            static_cast<QLineEdit*>(form_->edBlockNumber)}) {
        connect(edit, &QLineEdit::textEdited, this, &TSetupDevicesIntercomsDetailView_::valueEdited);
    }
    connect(form_->cbDeviceType, QOverload<int>::of(&QComboBox::activated), this,
            &TSetupDevicesIntercomsDetailView_::valueEdited);
    connect(&stations_, &IntercomStationProxyModel::modelDataChanged, this,
            &TSetupDevicesIntercomsDetailView_::valueEdited);
}

void TSetupDevicesIntercomsDetailView_::addDeviceType(const std::string& type)
{
    form_->cbDeviceType->addItem(QString::fromStdString(type));
}

void TSetupDevicesIntercomsDetailView_::update(const GenericModel* /*model*/)
{
}

void TSetupDevicesIntercomsDetailView_::update(const GenericModel* model, int /*code*/)
{
    const auto* records = dynamic_cast<const IntercomSettingsList*>(model);
    if (records == nullptr || isHidden()) {
        return;
    }
    userEdited_ = false;
    const IntercomSettings* record = records->current;
    if (record != nullptr) {
        // The signals belong to the edits of a record: neither the form's start nor the record shown
        // before leaves a warning or a red field on the stored one.
        form_->laAddressIsUnique->hide();
        setPortValid(true);
        setBlockNumberValid(true);
        showSettings(*record);
        stations_.stationModel().clear();
        std::vector<IntercomStation*> copies;
        for (int i = 0; i < record->stationCount(); ++i) {
            copies.push_back(record->stationAt(i));
        }
        stations_.stationModel().setStations(copies);
    } else {
        clear();
    }
    setViewEnabled(record != nullptr);
}

void TSetupDevicesIntercomsDetailView_::showSettings(const IntercomSettings& record)
{
    // Exact text, case included; an unknown type leaves no item current.
    form_->cbDeviceType->setCurrentIndex(form_->cbDeviceType->findData(
        QString::fromStdString(record.deviceType), Qt::DisplayRole, Qt::MatchExactly | Qt::MatchCaseSensitive));
    form_->edName->setText(QString::fromStdString(record.deviceName));
    form_->edAddress->setText(QString::fromStdString(record.ipAddress));
    form_->edPort->setText(QString::number(record.port));
    form_->edPassword->setText(QString::fromStdString(record.adminPassword));
    form_->edBlockNumber->setText(QString::fromStdString(record.blockNumber));
}

void TSetupDevicesIntercomsDetailView_::clear()
{
    form_->cbDeviceType->setCurrentIndex(form_->cbDeviceType->count() > 0 ? 0 : -1);
    for (QLineEdit* edit : {form_->edName, form_->edAddress, static_cast<QLineEdit*>(form_->edPort), form_->edPassword,
                            static_cast<QLineEdit*>(form_->edBlockNumber)}) {
        edit->clear();
    }
    form_->laAddressIsUnique->hide();
}

std::string TSetupDevicesIntercomsDetailView_::name() const
{
    return form_->edName->text().toStdString();
}

std::string TSetupDevicesIntercomsDetailView_::deviceType() const
{
    return form_->cbDeviceType->currentIndex() < 0 ? std::string() : form_->cbDeviceType->currentText().toStdString();
}

std::string TSetupDevicesIntercomsDetailView_::address() const
{
    return form_->edAddress->text().toStdString();
}

std::string TSetupDevicesIntercomsDetailView_::port() const
{
    return form_->edPort->text().toStdString();
}

std::string TSetupDevicesIntercomsDetailView_::password() const
{
    return form_->edPassword->text().toStdString();
}

std::string TSetupDevicesIntercomsDetailView_::blockNumber() const
{
    return form_->edBlockNumber->text().toStdString();
}

std::vector<std::unique_ptr<IntercomStation>> TSetupDevicesIntercomsDetailView_::stations() const
{
    std::vector<std::unique_ptr<IntercomStation>> copies;
    const IntercomStationModel& model = const_cast<IntercomStationProxyModel&>(stations_).stationModel();
    for (int row = 0; row < model.rowCount(); ++row) {
        copies.push_back(std::make_unique<IntercomStation>(*model.stationAt(row)));
    }
    return copies;
}

void TSetupDevicesIntercomsDetailView_::setViewEnabled(bool enabled)
{
    const bool pagesEnabled = readOnly ? false : enabled;
    setEnabled(enabled);
    for (int page = 0; page < form_->intercomsTabs->count(); ++page) {
        form_->intercomsTabs->widget(page)->setEnabled(pagesEnabled);
    }
}

void TSetupDevicesIntercomsDetailView_::setFieldReason(DeviceField field, const QString& reason)
{
    QLineEdit* edit = nullptr;
    switch (field) {
    case DeviceField::name:
        edit = form_->edName;
        break;
    case DeviceField::port:
        edit = form_->edPort;
        break;
    case DeviceField::password:
        edit = form_->edPassword;
        break;
    case DeviceField::blockNumber:
        edit = form_->edBlockNumber;
        break;
    case DeviceField::type:
        typeReason_->setText(reason);
        typeReason_->setVisible(!reason.isEmpty());
        return;
    case DeviceField::address:
        // The form's own warning ("Address is empty, not valid or not unique") stands for it.
        setAddressWarningVisible(!reason.isEmpty());
        return;
    case DeviceField::location:
        return;
    }
    if (FieldCheck* check = reasons_.checkOf(edit)) {
        check->showReason(reason);
    }
}

void TSetupDevicesIntercomsDetailView_::setAddressWarningVisible(bool visible)
{
    form_->laAddressIsUnique->setVisible(visible);
}

void TSetupDevicesIntercomsDetailView_::setPortValid(bool valid)
{
    form_->edPort->setTextColor(valid ? QColor(Qt::white) : QColor(Qt::red));
}

void TSetupDevicesIntercomsDetailView_::setBlockNumberValid(bool valid)
{
    form_->edBlockNumber->setTextColor(valid ? QColor(Qt::white) : QColor(Qt::red));
}

void TSetupDevicesIntercomsDetailView_::setDeviceChoices(const DeviceChoices& cameras)
{
    cameraDelegate_.setDeviceChoices(cameras);
    stations_.stationModel().setDeviceChoices(cameras);
}

void TSetupDevicesIntercomsDetailView_::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        form_->retranslateUi(this);
    }
    QCustomWidget::changeEvent(event);
}

void TSetupDevicesIntercomsDetailView_::valueEdited()
{
    // A widget's signal is the operator's edit.
    userEdited_ = sender() != nullptr;
    if (onValueEdited) {
        onValueEdited();
    }
}

void TSetupDevicesIntercomsDetailView_::on_search_textEdited(const QString& text)
{
    stations_.setFilterText(text.toStdString());
}
