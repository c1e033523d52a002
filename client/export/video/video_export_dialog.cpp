#include "client/export/video/video_export_dialog.h"

#include "client/export/video/export_names.h"
#include "client/export/video/export_user_scheme.h"
#include "client/views/rest/rest_user_scheme_interface.h"
#include "client/widgets/controls/custom_date_time_edit.h"
#include "client/widgets/dialogs/drag_event_filter.h"
#include "common/base/files/file_functions.h"
#include "common/base/files/file_paths.h"
#include "common/base/text/text_conversions.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/analytics/persons/person.h"
#include "common/model/analytics/persons/person_list.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/environment/client_environment.h"
#include "common/model/functions/model_functions.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/system/datetime/date_time.h"

#include "ui_video_export_dialog.h"

#include <QAction>
#include <QBoxLayout>
#include <QColor>
#include <QCursor>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpressionValidator>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

using vms_common::kova_core::TDeviceSettings;
using vms_common::kova_core_client::TDeviceSettingsList;

constexpr const char* kVideoExportNotificationPath = "/usermanagement/v1/notifications";
constexpr const char* kVideoExportNormalColour = "#CCCCCC";
constexpr const char* kVideoExportErrorColour = "#DE0813";
// Durations are compared at 100000 units per day, moments against the clock at 100000000.
constexpr double kVideoExportSpanUnits = 100000.0;
constexpr double kVideoExportNowUnits = 100000000.0;
constexpr double kVideoExportClipLimit = 1.0 / 6.0;  // 4 hours
constexpr double kVideoExportNativeLimit = 1.0;  // 24 hours for all devices together

bool videoExportSpanExceeds(double span, double limit)
{
    return std::trunc(span * kVideoExportSpanUnits) > std::trunc(limit * kVideoExportSpanUnits);
}

bool videoExportEarlierAtNowPrecision(double a, double b)
{
    return std::trunc(a * kVideoExportNowUnits) < std::trunc(b * kVideoExportNowUnits);
}

QString videoExportText(const char* source)
{
    return TfoVideoExportDlg::tr(source);
}

}  // namespace

TfoVideoExportDlg::TfoVideoExportDlg(QWidget* parent)
    : FunctionEventReceiver(parent), ui_(new Ui_foVideoExportDlg),
      userSettings_(std::make_unique<vms_common::kova_core_client::OperatorRights>("", "", 0)),
      passwordExpression_(QStringLiteral("^[\\x20-\\x7E]+$"))
{
    userScheme_ = std::make_unique<ExportUserScheme>(*this, [this] { applyUserSchemeExportPath(); });
    userScheme_->setService(makeUserSchemeService(userScheme_->client(), this), false);
    ui_->setupUi(this);
    ui_->edPassword->setValidator(new QRegularExpressionValidator(passwordExpression_, ui_->edPassword));
    new DragEventFilter(ui_->laTitleBar, this);
    chooseFolder = [](QWidget* owner, const QString& start) {
        return QFileDialog::getExistingDirectory(owner, QString(), start, QFileDialog::ShowDirsOnly);
    };
    connect(ui_->edSearchDisplayDevices, &QLineEdit::textEdited, this,
            &TfoVideoExportDlg::onEdSearchDisplayDevicesTextEdited);
    connect(ui_->edSearchExportDevices, &QLineEdit::textEdited, this,
            &TfoVideoExportDlg::onEdSearchExportDevicesTextEdited);
    connect(ui_->btRemoveExportDevice, &QPushButton::clicked, this, &TfoVideoExportDlg::onBtRemoveExportDeviceClicked);
    connect(ui_->cbLiftPrivacyMask, &QCheckBox::clicked, this, &TfoVideoExportDlg::onCbLiftPrivacyMaskClicked);
    connect(ui_->dtStartTime, &QDateTimeEdit::dateTimeChanged, this, &TfoVideoExportDlg::onDtStartTimeDateTimeChanged);
    connect(ui_->edComments, &QTextEdit::textChanged, this, &TfoVideoExportDlg::onEdCommentsTextChanged);
    // The note shares the warning's cell: a warning keeps OK off, so the note matters only without one.
    nameNote_ = new QLabel(ui_->laWarning->parentWidget());
    nameNote_->setObjectName(QStringLiteral("laNameShortened"));
    nameNote_->setText(videoExportText("The title is shortened to fit a file name"));
    nameNote_->setAlignment(Qt::AlignCenter);
    nameNote_->setWordWrap(true);
    nameNote_->hide();
    if (auto* grid = qobject_cast<QGridLayout*>(ui_->laWarning->parentWidget()->layout())) {
        int row = 0;
        int column = 0;
        int rows = 1;
        int columns = 1;
        grid->getItemPosition(grid->indexOf(ui_->laWarning), &row, &column, &rows, &columns);
        grid->addWidget(nameNote_, row, column, rows, columns);
    }
    // Without the right to leave it empty the comment is required: the box is named so in the place of the
    // "Add comments" check box, which that user does not get, and the reason Export stays off stands beside it.
    commentsTitle_ = new QLabel(videoExportText("Comment (required)"), ui_->cxComments->parentWidget());
    commentsTitle_->setObjectName(QStringLiteral("laCommentsRequired"));
    commentsTitle_->hide();
    if (auto* grid = qobject_cast<QGridLayout*>(ui_->cxComments->parentWidget()->layout())) {
        int row = 0;
        int column = 0;
        int rows = 1;
        int columns = 1;
        grid->getItemPosition(grid->indexOf(ui_->cxComments), &row, &column, &rows, &columns);
        grid->addWidget(commentsTitle_, row, column, rows, 4);
    }
    commentsTitle_->setBuddy(ui_->edComments);
    ui_->edComments->setAccessibleName(videoExportText("Comments"));
    okReason_ = new QLabel(ui_->paButtons);
    okReason_->setObjectName(QStringLiteral("laExportBlocked"));
    okReason_->setStyleSheet(QStringLiteral("color: rgb(222, 8, 19);"));
    okReason_->hide();
    if (auto* row = qobject_cast<QBoxLayout*>(ui_->paButtons->layout())) {
        row->insertWidget(row->indexOf(ui_->btOk), okReason_);
    }
}

TfoVideoExportDlg::~TfoVideoExportDlg()
{
    // The REST client's worker ends before the handlers it may still call go.
    userScheme_.reset();
    delete ui_;
}

// ---- set-up and opening

void TfoVideoExportDlg::init()
{
    setWindowFlags(Qt::FramelessWindowHint);
    ui_->laWarningDateTime->clear();
    ui_->laWarning->hide();
    ui_->cxComments->setChecked(true);
    ui_->edComments->show();
    ui_->edComments->clear();
    ui_->laCharacterLimit->show();

    auto& environment = vms_common::kova_core_client::ClientEnvironment::instance();
    const bool personPaths =
        environment.options.getBool(vms_common::kova_core_client::ClientOption::EnablePersonExportPath);
    ui_->cxPersonExportPath->setVisible(personPaths);
    ui_->cbPersonList->setVisible(personPaths && ui_->cxPersonExportPath->isChecked());

    fillVcaDataChoices();
    fillOsmChoices();
    if (environment.clientMode == 0) {
        // The player exports only its own store.
        ui_->cbFormat->setEnabled(false);
    }

    // The system's date-time pattern; without a readable locale the form's own pattern stays.
    const std::string date = kova::localeInfo(kova::LOCALE_ITEM_SHORT_DATE);
    const std::string time = kova::localeInfo(kova::LOCALE_ITEM_TIME_FORMAT);
    if (!date.empty() && !time.empty() && date != "----" && time != "----") {
        std::string format = date + " " + time;
        vms_common::kova_core::toQtTimeFormat(format);
        ui_->dtStartTime->setDisplayFormat(QString::fromStdString(format));
        ui_->dtEndTime->setDisplayFormat(QString::fromStdString(format));
    }

    ui_->displayList->setModel(&displayModel_);
    ui_->exportList->setModel(&exportModel_);
    ui_->exportList->viewport()->installEventFilter(this);
    connect(ui_->displayList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TfoVideoExportDlg::displaySelectionChanged);
    connect(ui_->exportList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TfoVideoExportDlg::exportSelectionChanged);
}

void TfoVideoExportDlg::reset()
{
    ui_->laDataSizeValue->setText(QStringLiteral("-"));
    ui_->laExportPathSizeValue->setText(QStringLiteral("-"));
    ui_->laMediumTypeValue->setText(QStringLiteral("-"));
    ui_->laWarningDateTime->clear();
    ui_->laWarning->hide();
    opticalWarning_ = false;
    exportModel_.listModel().refill([](TDeviceSettingsList& devices) {
        devices.clear();
        devices.notifyViews();
    });
    exportModel_.setSearchText(std::string());
    exportModel_.setLocationFilter(std::string());
    freeSpace_ = 0;
    const int none = ui_->cbVCAdata->findData(QStringLiteral("none"));
    if (none >= 0) {
        ui_->cbVCAdata->setCurrentIndex(none);
    }
    fillPersonList();
    ui_->edComments->clear();
    ui_->cbOSM->setCurrentIndex(0);
    nameSuffix_.clear();
    nameNote_->hide();
}

void TfoVideoExportDlg::setNameSuffix(const std::string& suffix)
{
    nameSuffix_ = suffix;
    validate();
}

bool TfoVideoExportDlg::isNameShortened() const
{
    const std::string suffix = exportSafeSuffix(nameSuffix_);
    if (suffix.empty()) {
        return false;
    }
    const std::string stamp = startTime().utcToLocal().format("yyyymmdd_hhnnss");
    bool shortened = false;
    exportFolderBaseName(stamp, exportFormat(), suffix, 0, &shortened);
    if (shortened || exportFormat() == ExportFormat::Native) {
        return shortened;
    }
    // Each clip's file carries the title too, after the device's name and the time.
    const TDeviceSettingsList& devices = exportedDevices();
    for (int32_t i = 0; i < devices.count(); ++i) {
        const TDeviceSettings* device = devices.get(i);
        if (device == nullptr) {
            continue;
        }
        exportFitName({{std::string(), exportSafeName(device->getDisplayName()), true},
                       {"_", stamp, false},
                       {"_", suffix, true},
                       {std::string(), ".mp4", false}},
                      kExportArchiveSuffix, &shortened);
        if (shortened) {
            return true;
        }
    }
    return false;
}

bool TfoVideoExportDlg::execute()
{
    notifyRangeChanged();
    validate();
    updateCompressedFolderState();
    ui_->edPassword->clear();
    ui_->edPassword->setEnabled(ui_->cxCreateCompressedFolder->isChecked());
    ui_->cbLiftPrivacyMask->setEnabled(hasLiftPrivacyMaskRight());
    const bool emptyAllowed = hasAllowEmptyCommentRight();
    ui_->cxComments->setVisible(emptyAllowed);
    commentsTitle_->setVisible(!emptyAllowed);
    if (!emptyAllowed) {
        ui_->cxComments->setChecked(true);
        ui_->edComments->show();
        ui_->laCharacterLimit->show();
    }
    return exec() == QDialog::Accepted;
}

// ---- range

void TfoVideoExportDlg::setStartTime(const kova::TDateTime& utc)
{
    ui_->dtStartTime->setDateTime(toQDateTime(utc.utcToLocal()));
}

void TfoVideoExportDlg::setEndTime(const kova::TDateTime& utc)
{
    ui_->dtEndTime->setDateTime(toQDateTime(utc.utcToLocal()));
}

kova::TDateTime TfoVideoExportDlg::startTime() const
{
    return toTDateTime(ui_->dtStartTime->dateTime()).localToUtc();
}

kova::TDateTime TfoVideoExportDlg::endTime() const
{
    return toTDateTime(ui_->dtEndTime->dateTime()).localToUtc();
}

void TfoVideoExportDlg::setTrackbarRangeAvailable(bool available)
{
    ui_->cxUseTrackbarStartEndTime->setEnabled(available);
    ui_->cxUseTrackbarStartEndTime->setChecked(available);
}

bool TfoVideoExportDlg::isUseTrackbarChecked() const
{
    return ui_->cxUseTrackbarStartEndTime->isChecked();
}

// ---- devices

void TfoVideoExportDlg::setDisplayDevices(TDeviceSettingsList* devices)
{
    displayModel_.listModel().refill([devices](TDeviceSettingsList& offered) {
        if (devices == nullptr) {
            offered.clear();
            return;
        }
        devices->lockShared();
        try {
            offered.copyFrom(*devices);
        } catch (...) {
            devices->unlockShared();
            throw;
        }
        devices->unlockShared();
    });
    ui_->edSearchDisplayDevices->clear();
    displayModel_.setSearchText(std::string());
    displayModel_.setLocationFilter(std::string());
}

bool TfoVideoExportDlg::addToExportList(const TDeviceSettings& device)
{
    return exportModel_.listModel().addDevice(std::make_unique<TDeviceSettings>(device));
}

void TfoVideoExportDlg::preselectDevices(uint64_t serverId, int32_t deviceId, bool all)
{
    const TDeviceSettingsList& offered = displayModel_.listModel().devices();
    for (int32_t i = 0; i < offered.count(); ++i) {
        const TDeviceSettings* device = offered.get(i);
        if (device == nullptr) {
            continue;
        }
        bool wanted = false;
        if (device->serverId == serverId) {
            wanted = device->id->getInteger() == deviceId || (deviceId == 0 && all);
        } else {
            wanted = serverId == 0 && deviceId == 0 && all;
        }
        if (wanted && addToExportList(*device)) {
            refreshExportList();
            if (serverId != 0 && deviceId != 0) {
                break;
            }
        }
    }
}

void TfoVideoExportDlg::addDevices(uint64_t serverId, int32_t deviceId)
{
    const TDeviceSettingsList& offered = displayModel_.listModel().devices();
    bool added = false;
    for (int32_t i = 0; i < offered.count(); ++i) {
        const TDeviceSettings* device = offered.get(i);
        if (device == nullptr) {
            continue;
        }
        const bool wanted =
            serverId == 0 || (device->serverId == serverId && (deviceId <= 0 || device->id->getInteger() == deviceId));
        if (wanted && addToExportList(*device)) {
            added = true;
        }
    }
    if (added) {
        exportListChanged();
    }
}

void TfoVideoExportDlg::exportListChanged()
{
    refreshExportList();
    notifyRangeChanged();
    validate();
    updateCompressedFolderState();
}

bool TfoVideoExportDlg::dropDevices(const QString& dragText)
{
    // The drag text of the device lists; nothing of a drop is trusted beyond naming an offered device.
    constexpr int kLargestDrop = 1 << 20;
    if (dragText.size() > kLargestDrop) {
        return false;
    }
    const TDeviceSettingsList& offered = displayModel_.listModel().devices();
    bool added = false;
    for (const QString& piece : dragText.split(QStringLiteral("/n/r"), Qt::SkipEmptyParts)) {
        const QStringList fields = piece.split(QLatin1Char(';'));
        if (fields.size() < 2 || fields.at(0) != QLatin1String("Device") || fields.at(1).isEmpty()) {
            continue;
        }
        if (const TDeviceSettings* device = offered.findByUid(fields.at(1).toUtf8().toStdString())) {
            added = addToExportList(*device) || added;
        }
    }
    if (added) {
        exportListChanged();
    }
    return added;
}

bool TfoVideoExportDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui_->exportList->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (drag->mimeData() != nullptr && drag->mimeData()->hasText()) {
                drag->acceptProposedAction();
            } else {
                drag->ignore();
            }
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const bool added = drop->mimeData() != nullptr && dropDevices(drop->mimeData()->text());
            if (added) {
                drop->acceptProposedAction();
            } else {
                drop->ignore();
            }
            return true;
        }
        default:
            break;
        }
    }
    return QCustomDialog::eventFilter(watched, event);
}

const TDeviceSettingsList& TfoVideoExportDlg::exportDevices()
{
    return exportModel_.listModel().devices();
}

const TDeviceSettingsList& TfoVideoExportDlg::exportedDevices() const
{
    // The proxy's source is its own list model, which the checks only read.
    return static_cast<const ViewerPanelDeviceListModel*>(exportModel_.sourceModel())->devices();
}

void TfoVideoExportDlg::refreshExportList()
{
    ui_->edSearchExportDevices->clear();
    // Telling the list's observers changes no row: the list model hands the list out read-only only to
    // keep its rows and keys in step.
    const_cast<TDeviceSettingsList&>(exportModel_.listModel().devices()).notifyViews();
    exportModel_.setSearchText(std::string());
    exportModel_.setLocationFilter(std::string());
}

QMenu* TfoVideoExportDlg::buildLocationMenu(bool exportList)
{
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    DeviceListPanelModel& model = exportList ? exportModel_ : displayModel_;
    const kova::StringList locations = model.listModel().locations();
    // The first entry is "All locations", which the list's own panel offers and this menu does not.
    for (size_t i = 1; i < locations.lines.size(); ++i) {
        menu->addAction(QString::fromStdString(locations.lines[i]));
    }
    connect(menu, &QMenu::triggered, this,
            exportList ? &TfoVideoExportDlg::onSelectExportLocation : &TfoVideoExportDlg::onSelectLocation);
    return menu;
}

void TfoVideoExportDlg::showLocationMenu(bool exportList)
{
    QMenu* menu = buildLocationMenu(exportList);
    menu->exec(QCursor::pos());
    menu->close();
}

// ---- extras, destination and sizes

void TfoVideoExportDlg::setOsmStyles(const ryx::mvc::Model<OSMModel>& styles)
{
    osmStyles_ = styles;
    fillOsmChoices();
}

void TfoVideoExportDlg::setExportPathSelectable(bool selectable)
{
    ui_->edExportPath->setEnabled(selectable);
    ui_->btChooseExportPath->setEnabled(selectable);
}

void TfoVideoExportDlg::setExportPath(const std::string& path)
{
    ui_->edExportPath->setText(QString::fromStdString(path));
}

std::string TfoVideoExportDlg::exportPath() const
{
    return ui_->edExportPath->text().toUtf8().toStdString();
}

void TfoVideoExportDlg::setMediumType(const std::string& medium)
{
    ui_->laMediumTypeValue->setText(QString::fromStdString(medium));
}

void TfoVideoExportDlg::setFreeSpace(uint64_t bytes)
{
    if (bytes == freeSpace_) {
        return;
    }
    freeSpace_ = bytes;
    ui_->laExportPathSizeValue->setText(QString::number(bytes >> 20));
    validate();
    updateCompressedFolderState();
}

void TfoVideoExportDlg::setDataSize(uint64_t bytes)
{
    if (exportFormat() == ExportFormat::Clip) {
        dataSize_ = 0;
        return;
    }
    if (bytes == dataSize_) {
        return;
    }
    dataSize_ = bytes;
    ui_->laDataSizeValue->setText(QString::number(bytes >> 20));
    validate();
    updateCompressedFolderState();
}

void TfoVideoExportDlg::showWarning(bool show)
{
    opticalWarning_ = show;
    ui_->laWarning->setVisible(show);
    validate();
}

void TfoVideoExportDlg::setIncludePlayer(bool include)
{
    ui_->cxIncludeKovaPlayer->setChecked(include);
}

bool TfoVideoExportDlg::includePlayer() const
{
    return ui_->cxIncludeKovaPlayer->isChecked();
}

void TfoVideoExportDlg::setUserSettings(const vms_common::kova_core_client::OperatorRights& settings)
{
    *userSettings_ = settings;
}

bool TfoVideoExportDlg::hasLiftPrivacyMaskRight() const
{
    return userSettings_->liftPrivacyMask;
}

bool TfoVideoExportDlg::hasAllowEmptyCommentRight() const
{
    return userSettings_->allowEmptyVideoExportComment;
}

// ---- choices

ExportFormat TfoVideoExportDlg::exportFormat() const
{
    return exportFormatAt(ui_->cbFormat->currentIndex());
}

std::string TfoVideoExportDlg::vcaData() const
{
    return ui_->cbVCAdata->currentData().toString().toUtf8().toStdString();
}

std::string TfoVideoExportDlg::osmId() const
{
    return ui_->cbOSM->currentData().toString().toUtf8().toStdString();
}

bool TfoVideoExportDlg::liftPrivacyMask() const
{
    return hasLiftPrivacyMaskRight() && ui_->cbLiftPrivacyMask->isChecked();
}

bool TfoVideoExportDlg::isCompressedFolder() const
{
    return ui_->cxCreateCompressedFolder->isChecked();
}

std::string TfoVideoExportDlg::password() const
{
    return ui_->edPassword->text().toUtf8().toStdString();
}

bool TfoVideoExportDlg::isAddCommentsChecked() const
{
    return ui_->cxComments->isChecked();
}

std::string TfoVideoExportDlg::comments() const
{
    return ui_->edComments->toPlainText().toUtf8().toStdString();
}

std::string TfoVideoExportDlg::personExportReference() const
{
    if (!ui_->cxPersonExportPath->isChecked()) {
        return std::string();
    }
    return ui_->cbPersonList->currentData().toString().toUtf8().toStdString();
}

// ---- the steps the slots share

void TfoVideoExportDlg::applyFormat(ExportFormat format)
{
    const bool clip = format == ExportFormat::Clip;
    ui_->laVCAData->setEnabled(clip);
    ui_->cbVCAdata->setEnabled(clip);
    const int none = ui_->cbVCAdata->findData(QStringLiteral("none"));
    if (none >= 0) {
        ui_->cbVCAdata->setCurrentIndex(none);
    }
    ui_->cbLiftPrivacyMask->setEnabled(hasLiftPrivacyMaskRight());
    ui_->cbOSM->setCurrentIndex(0);
    ui_->cxIncludeKovaPlayer->setEnabled(!clip);
    ui_->frTrackbarTimeSelection->setEnabled(!clip);
    ui_->cxCreateCompressedFolder->setText(clip ? videoExportText("Create compressed folder")
                                                : videoExportText("Create compressed folder (Max 2GB)"));
    ui_->btOk->setText(clip ? videoExportText("Create clip") : videoExportText("Export"));
    ui_->laExportPathSelection->setText(clip ? videoExportText("Clip location selection")
                                             : videoExportText("Export location selection"));
    ui_->laExportDevices->setText(clip ? videoExportText("Create clip from devices")
                                       : videoExportText("Export video from devices"));
    // The size is unknown in either format until the servers answer for the current range and devices; it
    // is not asked again here.
    ui_->laDataSizeValue->setText(QStringLiteral("-"));
    dataSize_ = 0;
    ui_->laExportDataSize->setEnabled(!clip);
    ui_->laDataSizeValue->setEnabled(!clip);
    ui_->laDataSizeMB->setEnabled(!clip);
}

void TfoVideoExportDlg::fillVcaDataChoices()
{
    ui_->cbVCAdata->clear();
    ui_->cbVCAdata->addItem(videoExportText("All VCA"), QStringLiteral("all"));
    ui_->cbVCAdata->addItem(videoExportText("VCA alarms / lines"), QStringLiteral("alarms"));
    ui_->cbVCAdata->addItem(videoExportText("VCA objects"), QStringLiteral("objects"));
    ui_->cbVCAdata->addItem(videoExportText("No VCA"), QStringLiteral("none"));
    ui_->cbVCAdata->setCurrentIndex(ui_->cbVCAdata->findData(QStringLiteral("none"), Qt::UserRole, Qt::MatchExactly));
}

void TfoVideoExportDlg::fillOsmChoices()
{
    ui_->cbOSM->clear();
    ui_->cbOSM->addItem(QString());
    for (const OSMModel& style : osmStyles_.items) {
        ui_->cbOSM->addItem(QString::fromStdString(style.name), QString::fromStdString(style.id));
    }
    // The first style; without styles the empty entry.
    ui_->cbOSM->setCurrentIndex(ui_->cbOSM->count() > 1 ? 1 : 0);
}

void TfoVideoExportDlg::fillPersonList()
{
    ui_->cbPersonList->clear();
    ui_->cbPersonList->addItem(QStringLiteral("-"), QString());
    vms_common::kova_core::TPersonList* persons = personList ? personList() : nullptr;
    if (persons == nullptr) {
        return;
    }
    kova::TReadLocker reader(*persons->lock);
    for (int i = 0; i < persons->Count(); ++i) {
        const vms_common::kova_core::TPerson* person = (*persons)[i];
        if (person == nullptr) {
            continue;
        }
        const std::string reference = person->fieldByName("reference");
        const std::string text = kova::format("%s, %s %s", reference.c_str(), person->fieldByName("firstname").c_str(),
                                              person->fieldByName("lastname").c_str());
        ui_->cbPersonList->addItem(QString::fromStdString(text), QString::fromStdString(reference));
    }
}

void TfoVideoExportDlg::notifyRangeChanged()
{
    if (exportFormat() == ExportFormat::Native && onRangeChanged) {
        onRangeChanged();
    }
}

void TfoVideoExportDlg::updateCompressedFolderState()
{
    if (exportFormat() == ExportFormat::Native && dataSize_ >= kCompressLimit) {
        ui_->cxCreateCompressedFolder->setEnabled(false);
        ui_->cxCreateCompressedFolder->setChecked(false);
        ui_->edPassword->setEnabled(false);
        ui_->laPassword->setEnabled(false);
        ui_->edPassword->clear();
        return;
    }
    ui_->cxCreateCompressedFolder->setEnabled(true);
    const bool compressed = ui_->cxCreateCompressedFolder->isChecked();
    ui_->edPassword->setEnabled(compressed);
    ui_->laPassword->setEnabled(compressed);
}

void TfoVideoExportDlg::applyUserSchemeExportPath()
{
    const std::string path = userScheme_->exportFolder(userSchemeId);
    baseExportPath_ = path.empty() ? kova::GetSpecialFolder(kova::SpecialFolderDocuments) : path;
    ui_->edExportPath->setText(QString::fromStdString(baseExportPath_));
    applyPersonExportPath();
}

void TfoVideoExportDlg::applyPersonExportPath()
{
    std::string path = baseExportPath_;
    if (ui_->cxPersonExportPath->isChecked()) {
        // A reference of the person database names a sub-folder: only a safe name of it.
        const std::string reference = exportSafeName(personExportReference());
        if (!reference.empty()) {
            path = kova::IncludeTrailingPathDelimiter(baseExportPath_) + reference;
        }
    }
    ui_->edExportPath->setText(QString::fromStdString(path));
    if (onExportPathChanged) {
        onExportPathChanged(path);
    }
}

// ---- checks

std::string TfoVideoExportDlg::dateTimeRangeError() const
{
    const double start = startTime().value();
    const double end = endTime().value();
    const double span = std::fabs(end - start);
    if (exportFormat() == ExportFormat::Clip) {
        if (videoExportSpanExceeds(span, kVideoExportClipLimit)) {
            return "Time range is too large, maximum 4 hours";
        }
    } else {
        const double devices = static_cast<double>(exportedDevices().count());
        if (videoExportSpanExceeds(devices * span, kVideoExportNativeLimit)) {
            return "Time range is too large, maximum 24 hours for all combined clips";
        }
    }
    if (start > end) {
        return videoExportText("enddate is before startdate").toUtf8().toStdString();
    }
    const double now = kova::TDateTime::nowUtc().value();
    if (videoExportEarlierAtNowPrecision(now, start) || videoExportEarlierAtNowPrecision(now, end)) {
        return videoExportText("Start or End time is larger than current time").toUtf8().toStdString();
    }
    return std::string();
}

bool TfoVideoExportDlg::isDestinationValid() const
{
    if (ui_->edExportPath->text().isEmpty()) {
        return false;
    }
    return exportFormat() == ExportFormat::Clip || (dataSize_ != 0 && dataSize_ < freeSpace_);
}

bool TfoVideoExportDlg::isDestinationPathTooLong() const
{
    const std::string base = kova::ExcludeTrailingPathDelimiter(exportPath());
    const std::string stamp = startTime().format("yyyymmdd_hhnnss");
    const std::string folder = exportFolderPrefix(exportFormat()) + stamp;
    const std::string dir = kova::format("%s/%s/", base.c_str(), folder.c_str());
    const TDeviceSettingsList& devices = exportedDevices();
    for (int32_t i = 0; i < devices.count(); ++i) {
        const TDeviceSettings* device = devices.get(i);
        if (device == nullptr) {
            continue;
        }
        const std::string name = exportSafeName(device->getDisplayName());
        const std::string part = kova::format("%d_%s", device->id->getInteger(), name.c_str());
        const std::string file = kova::format("%s%s_%s.mp4", dir.c_str(), kova::spacesToUnderscores(part).c_str(),
                                              kova::spacesToUnderscores(stamp).c_str());
        if (file.size() > kDestinationLimit) {
            return true;
        }
    }
    return false;
}

int TfoVideoExportDlg::commentLineCount() const
{
    return static_cast<int>(kova::splitString(comments(), "\n", true).size());
}

void TfoVideoExportDlg::validate()
{
    const std::string dateError = dateTimeRangeError();
    const bool dateOk = dateError.empty();
    const bool destinationOk = isDestinationValid();
    const bool tooLong = isDestinationPathTooLong();
    const bool commentOk = (hasAllowEmptyCommentRight() || !ui_->edComments->toPlainText().isEmpty()) &&
                           commentLineCount() <= kCommentLines;

    if (tooLong) {
        ui_->laWarning->setText(videoExportText("Destination path too long. Please shorten the devicename/filename"));
        ui_->laWarning->show();
    } else if (dataSize_ >= kDataSizeLimit) {
        ui_->laWarning->setText(videoExportText("Combined data size cannot exceed 100 GB"));
        ui_->laWarning->show();
    } else {
        // An optical disc stays refused while it is the destination: its warning stays and keeps OK off.
        ui_->laWarning->setText(videoExportText("Export to CD/DVD not supported"));
        ui_->laWarning->setVisible(opticalWarning_);
    }

    const QString normal = QString::fromLatin1(kVideoExportNormalColour);
    const QString error = QString::fromLatin1(kVideoExportErrorColour);
    ui_->laExportPathSizeValue->setColor(!destinationOk && freeSpace_ != 0 && dataSize_ != 0 ? error : normal);
    ui_->dtStartTime->setTextColor(dateOk ? normal : error);
    ui_->dtEndTime->setTextColor(dateOk ? normal : error);
    ui_->laDataSizeValue->setColor(dataSize_ >= kDataSizeLimit ? error : normal);
    ui_->laWarningDateTime->setText(QString::fromStdString(dateError));
    nameNote_->setVisible(ui_->laWarning->isHidden() && isNameShortened());

    ui_->btOk->setEnabled(dateOk && destinationOk && !tooLong && exportModel_.listModel().devices().count() > 0 &&
                          ui_->laWarning->isHidden() && dataSize_ < kDataSizeLimit && commentOk);
    // The other reasons are told in their places; the comment's is told here, where the operator looks.
    if (commentOk) {
        okReason_->hide();
    } else {
        okReason_->setText(commentLineCount() > kCommentLines ? videoExportText("The comment has more than 12 lines")
                                                              : videoExportText("A comment is required to export"));
        okReason_->show();
    }
}

// ---- Qt events

void TfoVideoExportDlg::showEvent(QShowEvent* event)
{
    userScheme_->shown(kVideoExportNotificationPath);
    QCustomDialog::showEvent(event);
}

void TfoVideoExportDlg::hideEvent(QHideEvent* event)
{
    userScheme_->hidden();
    QCustomDialog::hideEvent(event);
}

void TfoVideoExportDlg::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui_->retranslateUi(this);
        nameNote_->setText(videoExportText("The title is shortened to fit a file name"));
        commentsTitle_->setText(videoExportText("Comment (required)"));
        ui_->edComments->setAccessibleName(videoExportText("Comments"));
        validate();
    }
    QCustomDialog::changeEvent(event);
}

// ---- REST

vms_common::rest_collection::Client& TfoVideoExportDlg::restClient()
{
    return userScheme_->client();
}

void TfoVideoExportDlg::setUserSchemeService(std::shared_ptr<IUserSchemeService> service)
{
    userScheme_->setService(std::move(service), isVisible());
}

// ---- slots

void TfoVideoExportDlg::onEdSearchDisplayDevicesTextEdited(const QString& text)
{
    displayModel_.setLocationFilter(std::string());
    displayModel_.setSearchText(text.toUtf8().toStdString());
}

void TfoVideoExportDlg::onEdSearchExportDevicesTextEdited(const QString& text)
{
    exportModel_.setLocationFilter(std::string());
    exportModel_.setSearchText(text.toUtf8().toStdString());
}

void TfoVideoExportDlg::on_pbDisplayDropDown_clicked()
{
    showLocationMenu(false);
}

void TfoVideoExportDlg::on_pbExportDropDown_clicked()
{
    showLocationMenu(true);
}

void TfoVideoExportDlg::onSelectLocation(QAction* action)
{
    ui_->edSearchDisplayDevices->setText(action->text());
    displayModel_.setLocationFilter(action->text().toUtf8().toStdString());
}

void TfoVideoExportDlg::onSelectExportLocation(QAction* action)
{
    ui_->edSearchExportDevices->setText(action->text());
    exportModel_.setLocationFilter(action->text().toUtf8().toStdString());
}

void TfoVideoExportDlg::displaySelectionChanged(const QItemSelection& /*selected*/,
                                                const QItemSelection& /*deselected*/)
{
    ui_->btAddExportDevice->setEnabled(ui_->displayList->selectionModel()->hasSelection());
}

void TfoVideoExportDlg::exportSelectionChanged(const QItemSelection& /*selected*/, const QItemSelection& /*deselected*/)
{
    ui_->btRemoveExportDevice->setEnabled(ui_->exportList->selectionModel()->hasSelection());
}

void TfoVideoExportDlg::on_btAddExportDevice_clicked()
{
    bool added = false;
    QModelIndexList rows = ui_->displayList->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& row : rows) {
        if (const TDeviceSettings* device = displayModel_.deviceAt(row)) {
            added = addToExportList(*device) || added;
        }
    }
    if (added) {
        exportListChanged();
    }
}

void TfoVideoExportDlg::onBtRemoveExportDeviceClicked()
{
    bool removed = false;
    QItemSelectionModel* selection = ui_->exportList->selectionModel();
    while (selection->hasSelection()) {
        QModelIndexList rows = selection->selectedRows();
        if (rows.isEmpty()) {
            break;
        }
        const TDeviceSettings* device = exportModel_.deviceAt(rows.first());
        if (device == nullptr || !exportModel_.listModel().removeDevice(*device)) {
            break;
        }
        removed = true;
    }
    if (removed) {
        exportListChanged();
    }
}

void TfoVideoExportDlg::on_cbFormat_currentIndexChanged(int index)
{
    applyFormat(exportFormatAt(index));
}

void TfoVideoExportDlg::on_cbFormat_activated(int /*index*/)
{
    validate();
    updateCompressedFolderState();
}

void TfoVideoExportDlg::on_cbVCAdata_currentIndexChanged(int /*index*/)
{
    validate();
    updateCompressedFolderState();
}

void TfoVideoExportDlg::onCbLiftPrivacyMaskClicked()
{
    validate();
    updateCompressedFolderState();
}

void TfoVideoExportDlg::rangeEdited()
{
    ui_->cxUseTrackbarStartEndTime->setChecked(false);
    notifyRangeChanged();
    validate();
    updateCompressedFolderState();
}

void TfoVideoExportDlg::onDtStartTimeDateTimeChanged(const QDateTime& /*dateTime*/)
{
    rangeEdited();
}

void TfoVideoExportDlg::on_dtEndTime_dateTimeChanged(const QDateTime& /*dateTime*/)
{
    rangeEdited();
}

void TfoVideoExportDlg::on_cxUseTrackbarStartEndTime_clicked()
{
    if (onUseTrackbarTime) {
        onUseTrackbarTime();
    }
}

void TfoVideoExportDlg::on_btResetRange_clicked()
{
    ui_->cxUseTrackbarStartEndTime->setChecked(false);
    if (onResetRange) {
        onResetRange();
    }
    validate();
    updateCompressedFolderState();
}

void TfoVideoExportDlg::on_btGetFullDateTimeRange_clicked()
{
    ui_->cxUseTrackbarStartEndTime->setChecked(false);
    if (onGetFullRange) {
        onGetFullRange();
    }
    validate();
    updateCompressedFolderState();
}

void TfoVideoExportDlg::on_btChooseExportPath_clicked()
{
    if (!chooseFolder) {
        return;
    }
    const QString start = QString::fromStdString(kova::GetSpecialFolder(kova::SpecialFolderDocuments));
    const QString chosen = chooseFolder(this, start);
    if (chosen.isEmpty()) {
        return;
    }
    baseExportPath_ = chosen.toUtf8().toStdString();
    applyPersonExportPath();
}

void TfoVideoExportDlg::on_edExportPath_editingFinished()
{
    const QString text = ui_->edExportPath->text();
    if (text.isEmpty()) {
        ui_->btOk->setEnabled(false);
        return;
    }
    if (onExportPathChanged) {
        onExportPathChanged(text.toUtf8().toStdString());
    }
}

void TfoVideoExportDlg::on_cxPersonExportPath_clicked(bool checked)
{
    ui_->cbPersonList->setVisible(checked);
    applyPersonExportPath();
}

void TfoVideoExportDlg::on_cbPersonList_currentIndexChanged(int /*index*/)
{
    applyPersonExportPath();
}

void TfoVideoExportDlg::on_cxCreateCompressedFolder_clicked()
{
    const bool checked = ui_->cxCreateCompressedFolder->isChecked();
    ui_->edPassword->setEnabled(checked);
    ui_->laPassword->setEnabled(checked);
    if (!checked) {
        ui_->edPassword->clear();
    }
}

void TfoVideoExportDlg::on_cxComments_clicked()
{
    const bool checked = ui_->cxComments->isChecked();
    ui_->edComments->setVisible(checked);
    ui_->laCharacterLimit->setVisible(checked);
}

void TfoVideoExportDlg::onEdCommentsTextChanged()
{
    const int lines = commentLineCount();
    const bool empty = ui_->edComments->toPlainText().isEmpty();
    int count = lines;
    bool wrong = false;
    if (lines > kCommentLines) {
        count = kCommentLines - lines;
        wrong = true;
    } else if (empty) {
        count = hasAllowEmptyCommentRight() ? 1 : 0;
        wrong = !hasAllowEmptyCommentRight();
    }
    const QString colour = QColor(wrong ? Qt::red : Qt::gray).name();
    ui_->laCharacterLimit->setStyleSheet(
        QStringLiteral("QLabel:disabled { color: #606060; } QLabel { color: %1; }").arg(colour));
    ui_->laCharacterLimit->setText(QStringLiteral("(%1/%2)").arg(count).arg(kCommentLines));
    validate();
}

void TfoVideoExportDlg::on_btOk_clicked()
{
    done(QDialog::Accepted);
}

void TfoVideoExportDlg::on_btCancel_clicked()
{
    done(QDialog::Rejected);
}
