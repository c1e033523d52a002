/*
 * Copies the ready-made texts of a server status model into the labels of a form, one label per
 * field. update does no formatting of its own, so an empty field leaves an empty label. The
 * open-connections button only runs the owner's callback, if one is installed.
 */
#include "client/admin/servers/tabs/server_tab_server_status_view.h"

#include "client/views/setup/setup_record_models.h"
#include "ui_server_tab_server_status_view.h"

#include <QEvent>
#include <QLabel>

#include <string>
#include <utility>

ServerTabServerStatusView::ServerTabServerStatusView(QWidget* parent)
    : QWidget(parent), form_(std::make_unique<Ui::ServerTabServerStatusView>())
{
    form_->setupUi(this);
    // This has to follow setupUi, which creates the labels. With Qt's default AutoText, a reported
    // text that looks like HTML would be rendered as rich text.
    for (QLabel* label : findChildren<QLabel*>()) {
        label->setTextFormat(Qt::PlainText);
    }
}

ServerTabServerStatusView::~ServerTabServerStatusView() = default;

void ServerTabServerStatusView::update(const GenericModel* model)
{
    const auto* status = dynamic_cast<const ServerTabServerStatusModel*>(model);
    if (status == nullptr) {
        return;
    }
    const Ui::ServerTabServerStatusView& form = *form_;
    // The pairs point into the model and are used up within this call; nothing keeps a pointer to
    // the model's strings afterwards.
    const std::pair<QLabel*, const std::string*> values[] = {
        {form.laCpuCores, &status->cpuCores},
        {form.laCpuLoad, &status->cpuLoad},
        {form.laSystemMemoryLoad, &status->memoryLoad},
        {form.laSystemMemoryTotal, &status->memoryTotal},
        {form.laSystemMemoryAvailable, &status->memoryAvailable},
        {form.laKovaMemoryUsage, &status->serverMemoryUsage},
        {form.laNetworkBandwidthInput, &status->networkBandwidthIn},
        {form.laNetworkBandwidthOutput, &status->networkBandwidthOut},
        {form.laHarddiskBandwidthRead, &status->diskBandwidthRead},
        {form.laHarddiskBandwidthWrite, &status->diskBandwidthWrite},
        {form.laTaggedVideoStorageStatus, &status->taggedVideoStorageStatus},
    };
    for (const auto& [label, text] : values) {
        label->setText(QString::fromUtf8(text->data(), static_cast<int>(text->size())));
    }
}

void ServerTabServerStatusView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        form_->retranslateUi(this);
    }
    QWidget::changeEvent(event);
}

void ServerTabServerStatusView::on_pbShowOpenConnections_clicked()
{
    if (showOpenConnectionsCallback) {
        showOpenConnectionsCallback();
    }
}
