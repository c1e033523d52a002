#include "client/monitors/decoders/decoder_control.h"

#include "client/mainwindow/bar/monitor_bar_view.h"
#include "client/mainwindow/window/layout_panel_view.h"
#include "client/viewer/controllers/layout_monitor_view.h"
#include "common/model/devices/device_name_lookup.h"

#include "common/system/logger/logger.h"

#include <QCoreApplication>
#include <QLayout>

namespace decoder {

std::optional<Decoder> DecoderCtrl::findDecoder(const Decoder& query)
{
    model.find(query);
    if (const Decoder* found = model.currentItem()) {
        return *found;
    }
    return std::nullopt;
}

void DecoderCtrl::setDecoders(const std::vector<ILayoutMonitorView*>& monitors)
{
    model.items.clear();
    model.current = -1;
    for (const ILayoutMonitorView* monitor : monitors) {
        if (monitor != nullptr && monitor->kind() == ILayoutMonitorView::kUnsupportedDecoder) {
            model.items.push_back({monitor->name(), monitor->address()});
        }
    }
    model.fixCurrent();
}

void LayoutCtrl::init()
{
    if (view == nullptr) {
        return;
    }
    view->setViewPortDropCallback([this](int index, const std::string& name, const std::string& streamUri) {
        setViewPort(index, name, streamUri);
    });
    model.addView(view);
}

void LayoutCtrl::submit(RestWorker::Job job)
{
    if (worker == nullptr) {
        return;
    }
    worker->submit(std::move(job), [this](const LayoutReport& report) {
        applyLayoutReport(model, report);
        if (onReport) {
            onReport(report);
        }
    });
}

void LayoutCtrl::setLayout(int dimension)
{
    model.setLayout(dimension);
    const int32_t kind = layoutKindOfDimension(dimension);
    submit([kind](RestClient& client) {
        if (kind != 0) {
            client.setLayoutKind(0, kind);
        }
        return readLayoutReport(client);
    });
}

void LayoutCtrl::setViewPort(int index, const std::string& name, const std::string& streamUri)
{
    model.setViewPort(index, name, streamUri);
    if (index < 0 || static_cast<size_t>(index) >= model.items.size()) {
        return;
    }
    const std::string uri = model.items[static_cast<size_t>(index)].connectionUri;
    submit([index, uri](RestClient& client) {
        client.setViewPortUri(0, index, uri);
        return readLayoutReport(client);
    });
}

void LayoutCtrl::refresh()
{
    submit([](RestClient& client) { return readLayoutReport(client); });
}

void DeviceCtrl::setDevices(const DeviceNames& names)
{
    model.items.clear();
    model.current = -1;
    for (const vms_common::kova_core_types::TDeviceNameLookup* entry : names) {
        if (entry != nullptr && !entry->streamUri.empty()) {
            Device device;
            device.number = 0;
            device.address = entry->address;
            device.name = entry->name;
            device.streamUri = entry->streamUri;
            model.items.push_back(device);
        }
    }
    model.notifyViews();
}

}  // namespace decoder

PelmarDecoderControl::PelmarDecoderControl() : view_(std::make_unique<DecoderMainView>())
{
    view_->hide();
}

PelmarDecoderControl::~PelmarDecoderControl()
{
    // The models unregister nothing themselves: their views go before them.
    decoders_.model.removeView(view_->decoderComboBox());
    layout_.model.removeView(view_->layoutView());
    devices_.model.removeView(view_->deviceList());
    view_.reset();
}

void PelmarDecoderControl::init()
{
    view_->setLayoutTypeCallback([this](int dimension) { layout_.setLayout(dimension); });
    view_->setDecoderCallback([this](const std::string& name) { selectDecoder(name); });
    decoders_.comboBox = view_->decoderComboBox();
    decoders_.attachView();
    layout_.view = view_->layoutView();
    layout_.worker = &worker_;
    layout_.onReport = [this](const decoder::LayoutReport& report) { showReport(report); };
    layout_.init();
    worker_.onBusyChanged = [this](bool busy) { showBusy(busy); };
    devices_.list = view_->deviceList();
    devices_.attachView();
}

void PelmarDecoderControl::selectDecoder(const std::string& name, const std::string& address)
{
    const std::optional<Decoder> found = decoders_.findDecoder({name, address});
    if (!found) {
        return;
    }
    // What was asked of the decoder before is no longer wanted.
    worker_.cancelQueued();
    host_ = found->address;
    const std::string host = host_;
    worker_.submit(
        [host](decoder::RestClient& client) {
            client.setHost(host);
            return decoder::readLayoutReport(client);
        },
        [this](const decoder::LayoutReport& report) {
            decoder::applyLayoutReport(layout_.model, report);
            showReport(report);
        });
}

void PelmarDecoderControl::showReport(const decoder::LayoutReport& report)
{
    if (report.answered) {
        view_->setStatusText(QString());
        return;
    }
    vms_common::logger::Logger::instance().warningf("Pelmar decoder %s did not answer", host_.c_str());
    view_->setStatusText(QCoreApplication::translate("DecoderMainView", "The decoder does not answer"));
}

void PelmarDecoderControl::showBusy(bool busy)
{
    view_->setBusy(busy);
    if (busy) {
        view_->setStatusText(QCoreApplication::translate("DecoderMainView", "Waiting for the decoder..."));
    } else if (view_->statusText() == QCoreApplication::translate("DecoderMainView", "Waiting for the decoder...")) {
        view_->setStatusText(QString());
    }
}

void PelmarDecoderControl::showIn(BasicLayoutPanelView* window)
{
    if (window == nullptr) {
        view_->hide();
        view_->setParent(nullptr);
        return;
    }
    QWidget* area = window->layoutArea();
    view_->setParent(area);
    if (area->layout() != nullptr) {
        area->layout()->addWidget(view_.get());
    }
    view_->show();
    const QRect bar = window->monitorBar() != nullptr ? window->monitorBar()->geometry() : QRect();
    const int barHeight = bar.isNull() ? 0 : bar.bottom() - bar.top() + 1;
    view_->move(area->pos() + QPoint(0, barHeight));
    view_->resize(window->size());
}
