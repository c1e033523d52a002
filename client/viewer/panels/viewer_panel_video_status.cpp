// The panel's status display: the device's and the server's statuses, the status view over the picture and its
// text's size.
#include "client/viewer/panels/viewer_panel_video.h"

#include "ui_viewer_panel_video.h"

#include "client/widgets/helpers/ui_helpers.h"
#include "common/base/strings/state_names.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/osd_style.h"
#include "common/model/devices/device_settings.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"
#include "common/system/messages/message_poster.h"
#include "common/system/os/os_utilities.h"
#include "common/translator/translator.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLayout>
#include <QPalette>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace {

namespace engine = vms_common::kova_core_client;
namespace status = vms_common::kova_core_client::status;

// Message the main dispatcher hears when a panel's shown status changes.
constexpr int kShownStatusMessage = 53;

std::string settingText(const vms_common::kova_core::TDeviceSettings* settings, const char* which)
{
    if (settings == nullptr) {
        return {};
    }
    if (std::string(which) == "address") {
        return settings->CameraAddress != nullptr ? settings->CameraAddress->getText() : std::string();
    }
    if (std::string(which) == "uid") {
        return settings->CameraUid != nullptr ? settings->CameraUid->getText() : std::string();
    }
    return settings->getDisplayName();
}

}  // namespace

// ---- Status display

void TfoViewerPanelVideo::onStatusChanged(const status::Status* changed)
{
    if (changed == nullptr || changed->type != status::kServerConnectionStatusType) {
        return;
    }
    serverStatus = changed->value;
    updateStatusView();
}

void TfoViewerPanelVideo::setDeviceStatus(const std::string& text)
{
    deviceStatus = text;
    updateStatusView();
}

void TfoViewerPanelVideo::setCurrentStatus(const std::string& text)
{
    if (text == currentStatus) {
        return;
    }
    // A show passes through the statuses of its steps (the server's, then the camera's once the viewer
    // reports it): under a hold only the last is reported, once, as the view shows it. Each report has the
    // main dispatcher build the layout status of every panel again.
    if (statusViewHolds_ > 0) {
        if (!shownStatusPending_) {
            shownStatusPending_ = true;
            statusBeforeHold_ = currentStatus;
        }
        currentStatus = text;
        return;
    }
    currentStatus = text;
    reportShownStatus();
}

void TfoViewerPanelVideo::reportShownStatus()
{
    postMessage(kShownStatusMessage, 0, 0);
    if (onShownStatusChanged) {
        onShownStatusChanged(currentStatus);
    }
}

TfoViewerPanelVideo::StatusViewHold::StatusViewHold(TfoViewerPanelVideo& panel) : panel_(panel)
{
    ++panel_.statusViewHolds_;
}

TfoViewerPanelVideo::StatusViewHold::~StatusViewHold()
{
    if (--panel_.statusViewHolds_ != 0) {
        return;
    }
    if (panel_.statusViewPending_ && panel_.isVisible()) {
        vms_common::logger::guardedCall("TfoViewerPanelVideo::StatusViewHold", [&] { panel_.layOutStatusView(); });
    }
    if (panel_.shownStatusPending_) {
        panel_.shownStatusPending_ = false;
        if (panel_.currentStatus != panel_.statusBeforeHold_) {
            vms_common::logger::guardedCall("TfoViewerPanelVideo::StatusViewHold", [&] { panel_.reportShownStatus(); });
        }
    }
}

void TfoViewerPanelVideo::setStatusView(StatusView view)
{
    statusView_ = std::move(view);
    statusViewPending_ = true;
    // Off screen nothing of it is seen: the show lays it out.
    if (statusViewHolds_ == 0 && isVisible()) {
        layOutStatusView();
    }
}

void TfoViewerPanelVideo::layOutStatusView()
{
    statusViewPending_ = false;
    ++statusViewLayouts_;
    switch (statusView_.kind) {
    case StatusView::Kind::none:
        videoUi->paVideo->hide();
        videoUi->laMessage->hide();
        break;
    case StatusView::Kind::picture:
        showVideo();
        break;
    case StatusView::Kind::text:
        showStatusText(statusView_.name);
        break;
    }
}

void TfoViewerPanelVideo::updateStatusView()
{
    if (editMode) {
        setStatusView({StatusView::Kind::none, {}});
        return;
    }
    const auto deviceView = [this] {
        return deviceStatus == kova::kCameraNormal ? StatusView{StatusView::Kind::picture, {}}
                                                   : StatusView{StatusView::Kind::text, deviceStatus};
    };
    if (inPlayerMode() && isVisible()) {
        setStatusView(deviceView());
        return;
    }
    // Only a live viewer reports its server's and its device's statuses (subscribeStatus); the pictures of
    // any other viewer (recorded video, a flashback) show, as no status tracks them.
    if (deviceViewer && deviceViewer->displayType() != 1) {
        setStatusView({StatusView::Kind::picture, {}});
        return;
    }
    const bool multicast = deviceViewer && deviceViewer->multicastActive();
    const bool serverOk = serverStatus == kova::kServerOk;
    enum class View { device, noAccess, server, blank };
    View view = View::device;
    if (multicast) {
        view = View::device;
    } else if (!streamAccepted) {
        view = View::noAccess;
    } else if (serverOk) {
        view = View::device;
    } else {
        view = serverId != 0 ? View::server : View::blank;
    }
    switch (view) {
    case View::device:
        setStatusView(deviceView());
        setCurrentStatus(deviceStatus);
        break;
    case View::noAccess:
        setStatusView({StatusView::Kind::text, kova::kNoAccess});
        // The reported text has a blank between the words; the shown one is the translation of the name.
        setCurrentStatus("No Access");
        break;
    case View::server: {
        const std::string shown = serverStatus;
        setStatusView({StatusView::Kind::text, shown});
        setCurrentStatus(shown);
        break;
    }
    case View::blank:
        setStatusView({StatusView::Kind::text, std::string()});
        break;
    }
}

int TfoViewerPanelVideo::statusFontSize(const std::string& text)
{
    QFont font = videoUi->laMessage->font();
    font.setFamily(QStringLiteral("Tahoma"));
    // The same few texts are measured for every panel of a layout and again at each status change of each:
    // the size for a text, font and panel size is kept (measuring shapes the text three times). UI thread.
    struct Measured {
        QString font;
        std::string text;
        int width = 0;
        int height = 0;
        bool operator==(const Measured& other) const
        {
            return width == other.width && height == other.height && text == other.text && font == other.font;
        }
    };
    struct MeasuredHash {
        size_t operator()(const Measured& key) const
        {
            return std::hash<std::string>()(key.text) ^ (static_cast<size_t>(qHash(key.font)) << 1U) ^
                   (static_cast<size_t>(key.width) << 20U) ^ static_cast<size_t>(key.height);
        }
    };
    static std::unordered_map<Measured, int, MeasuredHash> measured;
    Measured key{font.key(), text, width(), height()};
    const auto found = measured.find(key);
    if (found != measured.end()) {
        return found->second;
    }
    if (measured.size() >= 512) {
        measured.clear();
    }
    const int size = measureStatusFontSize(font, text);
    measured.emplace(std::move(key), size);
    return size;
}

int TfoViewerPanelVideo::measureStatusFontSize(QFont font, const std::string& text) const
{
    const QString shown = QString::fromStdString(text);
    const int w = QFontMetrics(font).horizontalAdvance(shown);
    // In 64 bits: a panel may be as large as a widget can be (a layout from outside), and the products of
    // its size and a font's height do not fit an int.
    const int64_t ws = w != 0 ? int64_t{width()} * QFontMetrics(font).height() / w : 0;
    const int64_t fitted = std::min<int64_t>(height(), ws);
    font.setPixelSize(static_cast<int>(std::max<int64_t>(fitted, 1)));
    const int h = QFontMetrics(font).height();
    if (h == 0) {
        return 10;
    }
    return static_cast<int>(std::clamp<int64_t>(fitted * font.pixelSize() / h, 10, 40));
}

void TfoViewerPanelVideo::showStatusText(const std::string& name)
{
    if (name.empty()) {
        showMessage(std::string());
        return;
    }
    const QString text = QString::fromStdString(ryx::Translator().translate("Status", name));
    const int size = static_cast<int>(statusFontSize(text.toStdString()) * 0.75);
    QString html = QStringLiteral("<span style='font-size:%1pt; font-family:Tahoma;'>%2</span>")
                       .arg(size)
                       .arg(text.toHtmlEscaped());
    if (deviceViewer) {
        struct Line {
            QString label;
            QString value;
        };
        const vms_common::kova_core::TDeviceSettings* settings = deviceViewer->settings;
        const std::vector<Line> candidates = {
            {QCoreApplication::translate("foViewerPanelVideo", "Server name"),
             QString::fromStdString(deviceViewer->serverName())},
            {QCoreApplication::translate("foViewerPanelVideo", "Device name"),
             QString::fromStdString(settingText(settings, "name"))},
            {QCoreApplication::translate("foViewerPanelVideo", "Address"),
             QString::fromStdString(settingText(settings, "address"))},
        };
        std::vector<Line> lines;
        int detail = static_cast<int>(size * 0.53);
        for (const Line& line : candidates) {
            if (line.value.isEmpty()) {
                continue;
            }
            lines.push_back(line);
            const std::string measured = (line.label + QStringLiteral(": ") + line.value).toStdString();
            detail = std::min(detail, static_cast<int>(statusFontSize(measured) * 0.75));
        }
        detail = std::max(detail, 8);
        html += QStringLiteral("<span style='font-size:%1pt; font-family:Tahoma;'>").arg(detail);
        for (const Line& line : lines) {
            // Names and addresses come from the servers and the operators: shown as text, never as markup.
            html += QStringLiteral("<br />%1: %2").arg(line.label.toHtmlEscaped(), line.value.toHtmlEscaped());
        }
        html += QStringLiteral("</span>");
    }
    showMessage(html.toStdString());
}

void TfoViewerPanelVideo::showVideo()
{
    // Shown by hand, or laid out: either way no view waits any more.
    statusViewPending_ = false;
    videoUi->laMessage->hide();
    const QMargins margins = layout() != nullptr ? layout()->contentsMargins() : QMargins(1, 1, 1, 1);
    videoUi->paVideo->setGeometry(rect().marginsRemoved(margins));
    videoUi->paVideo->show();
}

void TfoViewerPanelVideo::showMessage(const std::string& html)
{
    statusViewPending_ = false;
    videoUi->paVideo->hide();
    if (html.empty()) {
        videoUi->laMessage->clear();
    } else {
        videoUi->laMessage->setText(QString::fromStdString(html));
    }
    videoUi->laMessage->show();
}

void TfoViewerPanelVideo::subscribeStatus()
{
    unsubscribeAll();
    if (!deviceViewer) {
        return;
    }
    const int32_t type = deviceViewer->displayType();
    if (type == 1) {
        subscribe(status::kServerConnectionStatusType, std::to_string(serverId));
    } else if (type == 2) {
        currentStatus = kova::kCameraNormal;
        if (inPlayerMode()) {
            subscribe(status::kDeviceStatusType, settingText(deviceViewer->settings, "uid"));
        }
    }
}

std::string TfoViewerPanelVideo::getStatus()
{
    if (osdStyle->indicator(engine::osd::BorderLatencyWarning) && deviceViewer) {
        const std::string uid = settingText(deviceViewer->settings, "uid");
        if (status::StatusList::get(status::kLatencyStatusType).value(uid) == kova::kLatencyDelayed) {
            return kova::kLatencyDelayed;
        }
    }
    return currentStatus;
}
