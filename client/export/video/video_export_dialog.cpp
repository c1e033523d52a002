#include "client/export/video/video_export_dialog.h"

#include "client/export/video/export_user_scheme.h"
#include "client/export/video/video_export_comment_step.h"
#include "client/export/video/video_export_destination_step.h"
#include "client/export/video/video_export_device_step.h"
#include "client/export/video/video_export_format_step.h"
#include "client/export/video/video_export_range_step.h"
#include "client/views/rest/rest_user_scheme_interface.h"
#include "client/widgets/dialogs/drag_event_filter.h"
#include "common/model/devices/device_settings_list.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/system/datetime/date_time.h"

#include "ui_video_export_dialog.h"

#include <QEvent>
#include <QFileDialog>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include <utility>

namespace {

constexpr const char* kVideoExportNotificationPath = "/usermanagement/v1/notifications";

}  // namespace

TfoVideoExportDlg::TfoVideoExportDlg(QWidget* parent)
    : FunctionEventReceiver(parent), ui_(new Ui_foVideoExportDlg),
      userSettings_(std::make_unique<vms_common::kova_core_client::OperatorRights>("", "", 0)),
      userScheme_(std::make_unique<ExportUserScheme>(*this, [this] { destination_->applyUserSchemeExportPath(); })),
      context_{*this, *ui_, *userSettings_, callbacks, *userScheme_, [this] { validate(); }}
{
    userScheme_->setService(makeUserSchemeService(userScheme_->client(), this), false);
    ui_->setupUi(this);
    ui_->edPassword->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[\\x20-\\x7E]+$")), ui_->edPassword));
    new DragEventFilter(ui_->laTitleBar, this);
    callbacks.chooseFolder = [](QWidget* owner, const QString& start) {
        return QFileDialog::getExistingDirectory(owner, QString(), start, QFileDialog::ShowDirsOnly);
    };
    format_ = std::make_unique<VideoExportFormatStep>(context_);
    devices_ = std::make_unique<VideoExportDeviceStep>(context_);
    range_ = std::make_unique<VideoExportRangeStep>(context_, *format_, *devices_);
    destination_ = std::make_unique<VideoExportDestinationStep>(context_, *format_, *range_, *devices_);
    comment_ = std::make_unique<VideoExportCommentStep>(context_);
    // A changed export list changes the size to write: the range asks for a new estimate before the checks.
    connect(devices_.get(), &VideoExportDeviceStep::changed, range_.get(), &VideoExportRangeStep::notifyRangeChanged);
    connect(devices_.get(), &VideoExportDeviceStep::changed, this, &TfoVideoExportDlg::recheck);
    connect(range_.get(), &VideoExportRangeStep::changed, this, &TfoVideoExportDlg::recheck);
    connect(format_.get(), &VideoExportFormatStep::changed, this, &TfoVideoExportDlg::recheck);
    connect(format_.get(), &VideoExportFormatStep::formatApplied, this, &TfoVideoExportDlg::applyFormat);
    connect(destination_.get(), &VideoExportDestinationStep::changed, this, &TfoVideoExportDlg::recheck);
    connect(ui_->btOk, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(ui_->btCancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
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
    range_->init();
    destination_->init();
    comment_->init();
    format_->init();
    devices_->init();
}

void TfoVideoExportDlg::reset(bool keepDevicesAndComment)
{
    range_->reset();
    destination_->reset();
    if (!keepDevicesAndComment) {
        devices_->reset();
    }
    format_->reset();
    destination_->fillPersonList();
    if (!keepDevicesAndComment) {
        comment_->reset();
    }
}

bool TfoVideoExportDlg::execute()
{
    range_->notifyRangeChanged();
    recheck();
    destination_->prepare();
    format_->prepare();
    comment_->prepare();
    return exec() == QDialog::Accepted;
}

void TfoVideoExportDlg::setUserSettings(const vms_common::kova_core_client::OperatorRights& settings)
{
    *userSettings_ = settings;
}

// ---- checks

void TfoVideoExportDlg::validate()
{
    const bool rangeOk = range_->check();
    const bool destinationOk = destination_->check();
    const bool commentOk = comment_->check();
    ui_->btOk->setEnabled(rangeOk && destinationOk && devices_->exportedDevices().count() > 0 && commentOk);
}

void TfoVideoExportDlg::recheck()
{
    validate();
    destination_->updateCompressedFolderState();
}

void TfoVideoExportDlg::applyFormat(ExportFormat format)
{
    range_->applyFormat(format);
    destination_->applyFormat(format);
    devices_->applyFormat(format);
    ui_->btOk->setText(format == ExportFormat::Clip ? tr("Create clip") : tr("Export"));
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
        destination_->retranslate();
        comment_->retranslate();
        validate();
    }
    QCustomDialog::changeEvent(event);
}

// ---- REST

void TfoVideoExportDlg::setUserSchemeService(std::shared_ptr<IUserSchemeService> service)
{
    userScheme_->setService(std::move(service), isVisible());
}
