#include "client/admin/servers/tabs/ctrl_server_tab_server_status.h"

#include "client/admin/servers/tabs/server_tab_placement.h"
#include "common/link_records/status/system_status_document.h"

#include <charconv>
#include <cmath>
#include <limits>

CtrlServerTabServerStatus::CtrlServerTabServerStatus() : view_(new ServerTabServerStatusView())
{
    // The pointer is taken here: by the time the view reports its end, the guarded pointer reads null.
    ServerTabServerStatusView* view = view_.data();
    viewGone_ = QObject::connect(view, &QObject::destroyed, [this, view] { model.removeView(view); });
}

CtrlServerTabServerStatus::~CtrlServerTabServerStatus()
{
    QObject::disconnect(viewGone_);
    if (view_) {
        model.removeView(view_.data());
        if (view_->parent() == nullptr) {
            delete view_.data();
        }
    }
}

void CtrlServerTabServerStatus::setParentWidget(QWidget* page)
{
    placeServerTabView(page, view_.data());
}

void CtrlServerTabServerStatus::init()
{
    if (!view_) {
        return;
    }
    view_->showOpenConnectionsCallback = [this] { showOpenConnections(); };
    model.addView(view_.data());
    view_->show();
}

void CtrlServerTabServerStatus::showOpenConnections()
{
    if (onShowOpenConnections) {
        onShowOpenConnections();
    }
}

void CtrlServerTabServerStatus::clear()
{
    for (std::string* field :
         {&model.cpuCores, &model.cpuLoad, &model.memoryLoad, &model.memoryTotal, &model.memoryAvailable,
          &model.serverMemoryUsage, &model.networkBandwidthIn, &model.networkBandwidthOut, &model.diskBandwidthRead,
          &model.diskBandwidthWrite, &model.taggedVideoStorageStatus}) {
        *field = "...";
    }
    model.notifyViews();
}

std::string CtrlServerTabServerStatus::bandwidthText(const std::string& bytesPerSecond)
{
    // The leading number only, locale-free; NaN and infinity are no figure.
    double value = 0.0;
    const char* begin = bytesPerSecond.data();
    const char* end = begin + bytesPerSecond.size();
    while (begin != end && (*begin == ' ' || *begin == '\t')) {
        ++begin;
    }
    if (begin != end && *begin == '+') {
        ++begin;
    }
    const std::from_chars_result read = std::from_chars(begin, end, value, std::chars_format::general);
    if (read.ec != std::errc() || !std::isfinite(value)) {
        value = 0.0;
    }
    // The figure is a float, as the server's own status shows it; one beyond the float range would become
    // infinity (and the conversion is undefined), so it shows as no figure, like infinity itself.
    const double exact = value * 8.0 / 1000000.0;
    if (!(std::fabs(exact) <= static_cast<double>(std::numeric_limits<float>::max()))) {
        return "0.00 Mb/s";
    }
    const auto megabits = static_cast<float>(exact);
    // Two decimals with a point whatever the locale; a finite float needs at most 39 digits before it.
    char text[64];
    const std::to_chars_result written =
        std::to_chars(text, text + sizeof(text), static_cast<double>(megabits), std::chars_format::fixed, 2);
    if (written.ec != std::errc()) {
        return "0.00 Mb/s";
    }
    return std::string(text, written.ptr) + " Mb/s";
}

void CtrlServerTabServerStatus::setSystemStatus(const vms_common::kova_core::SystemStatusDocument& status)
{
    model.cpuCores = status.cpuValue("cores");
    model.cpuLoad = status.cpuValue("load") + " %";
    model.memoryLoad = status.memoryValue("load") + " %";
    model.memoryTotal = status.memoryValue("totalphys") + " MB";
    model.memoryAvailable = status.memoryValue("availphys") + " MB";
    model.serverMemoryUsage = status.processMemoryValue("workingsetsize") + " MB";
    model.networkBandwidthIn = bandwidthText(status.networkValue("inputbandwidth"));
    model.networkBandwidthOut = bandwidthText(status.networkValue("outputbandwidth"));
    model.diskBandwidthRead = bandwidthText(status.hardDiskValue("readbandwidth"));
    model.diskBandwidthWrite = bandwidthText(status.hardDiskValue("writebandwidth"));
    model.taggedVideoStorageStatus = status.taggedShareValue("percentage") + "%";
    model.notifyViews();
}
