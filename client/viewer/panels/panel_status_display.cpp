#include "client/viewer/panels/panel_status_display.h"

#include "client/viewer/panels/panel_types.h"
#include "client/viewer/panels/viewer_panel_video.h"
#include "client/widgets/video/video_widget.h"
#include "common/base/strings/state_names.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/osd_style.h"
#include "common/model/devices/device_settings.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"
#include "common/system/messages/message_poster.h"
#include "common/translator/translator.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QPalette>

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

PanelStatusDisplay::PanelStatusDisplay(TfoViewerPanelVideo& panel)
    : panel_(panel), serverStatus_(kova::kServerConnectionLost), deviceStatus_(kova::kConnectionLost)
{
}

PanelStatusDisplay::~PanelStatusDisplay()
{
    unsubscribeAll();
}

void PanelStatusDisplay::setMessageLook(QLabel& message)
{
    // Yellow 36-point Tahoma on black, given by palette and font rather than a style sheet of the label's own:
    // that sheet was parsed, and the label polished through the style-sheet style, for every panel a layout
    // builds, which cost the panel more than all its other widgets. The application's style sheet gives the
    // label the same look (TfoViewerPanelVideo QLabel#laMessage), since its rules win over a palette.
    QPalette palette = message.palette();
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::WindowText, Qt::yellow);
    message.setPalette(palette);
    message.setAutoFillBackground(true);
    QFont font = message.font();
    font.setFamily(QStringLiteral("Tahoma"));
    font.setPointSize(36);
    message.setFont(font);
}

// ---- The statuses

void PanelStatusDisplay::onStatusChanged(const status::Status* changed)
{
    if (changed == nullptr || changed->type != status::kServerConnectionStatusType) {
        return;
    }
    setServerStatus(changed->value);
}

void PanelStatusDisplay::setServerStatus(const std::string& text)
{
    serverStatus_ = text;
    update();
}

void PanelStatusDisplay::setDeviceStatus(const std::string& text)
{
    deviceStatus_ = text;
    update();
}

void PanelStatusDisplay::resetStatuses()
{
    currentStatus_.clear();
    serverStatus_ = kova::kServerConnectionLost;
    deviceStatus_ = kova::kConnectionLost;
}

void PanelStatusDisplay::setCurrentStatus(const std::string& text)
{
    if (text == currentStatus_) {
        return;
    }
    // A show passes through the statuses of its steps (the server's, then the camera's once the viewer
    // reports it): under a hold only the last is reported, once, as the view shows it. Each report has the
    // main dispatcher build the layout status of every panel again.
    if (holds_ > 0) {
        if (!shownStatusPending_) {
            shownStatusPending_ = true;
            statusBeforeHold_ = currentStatus_;
        }
        currentStatus_ = text;
        return;
    }
    currentStatus_ = text;
    reportShownStatus();
}

void PanelStatusDisplay::reportShownStatus()
{
    postMessage(kShownStatusMessage, 0, 0);
    if (onShownStatusChanged) {
        onShownStatusChanged(currentStatus_);
    }
}

void PanelStatusDisplay::subscribeViewer()
{
    unsubscribeAll();
    const TfoViewerPanelVideo::DeviceViewerPtr& viewer = panel_.viewer();
    if (!viewer) {
        return;
    }
    const int32_t type = viewer->displayType();
    if (type == 1) {
        subscribe(status::kServerConnectionStatusType, std::to_string(panel_.serverId));
    } else if (type == 2) {
        currentStatus_ = kova::kCameraNormal;
        if (TfoViewerPanelVideo::inPlayerMode()) {
            subscribe(status::kDeviceStatusType, settingText(viewer->settings, "uid"));
        }
    }
}

std::string PanelStatusDisplay::getStatus() const
{
    const TfoViewerPanelVideo::DeviceViewerPtr& viewer = panel_.viewer();
    if (panel_.osdStyle->indicator(engine::osd::BorderLatencyWarning) && viewer) {
        const std::string uid = settingText(viewer->settings, "uid");
        if (status::StatusList::get(status::kLatencyStatusType).value(uid) == kova::kLatencyDelayed) {
            return kova::kLatencyDelayed;
        }
    }
    return currentStatus_;
}

// ---- The view

PanelStatusDisplay::Hold::Hold(PanelStatusDisplay& display) : display_(display)
{
    ++display_.holds_;
}

PanelStatusDisplay::Hold::~Hold()
{
    if (--display_.holds_ != 0) {
        return;
    }
    if (display_.viewPending_ && display_.panel_.isVisible()) {
        vms_common::logger::guardedCall("PanelStatusDisplay::Hold", [&] { display_.layOut(); });
    }
    if (display_.shownStatusPending_) {
        display_.shownStatusPending_ = false;
        if (display_.currentStatus_ != display_.statusBeforeHold_) {
            vms_common::logger::guardedCall("PanelStatusDisplay::Hold", [&] { display_.reportShownStatus(); });
        }
    }
}

void PanelStatusDisplay::setView(View view)
{
    view_ = std::move(view);
    viewPending_ = true;
    // Off screen nothing of it is seen: the show lays it out.
    if (holds_ == 0 && panel_.isVisible()) {
        layOut();
    }
}

void PanelStatusDisplay::showPictureView()
{
    setView({View::Kind::picture, {}});
}

void PanelStatusDisplay::layOut()
{
    viewPending_ = false;
    ++layouts_;
    switch (view_.kind) {
    case View::Kind::none:
        panel_.videoWidget()->hide();
        panel_.messageLabel()->hide();
        break;
    case View::Kind::picture:
        showVideo();
        break;
    case View::Kind::text:
        showStatusText(view_.name);
        break;
    }
}

void PanelStatusDisplay::update()
{
    if (panel_.editMode) {
        setView({View::Kind::none, {}});
        return;
    }
    const auto deviceView = [this] {
        return deviceStatus_ == kova::kCameraNormal ? View{View::Kind::picture, {}}
                                                    : View{View::Kind::text, deviceStatus_};
    };
    if (TfoViewerPanelVideo::inPlayerMode() && panel_.isVisible()) {
        setView(deviceView());
        return;
    }
    // Only a live viewer reports its server's and its device's statuses (subscribeViewer); the pictures of
    // any other viewer (recorded video, a flashback) show, as no status tracks them.
    const TfoViewerPanelVideo::DeviceViewerPtr& viewer = panel_.viewer();
    if (viewer && viewer->displayType() != vms_common::kova_core_types::Live) {
        setView({View::Kind::picture, {}});
        return;
    }
    const bool multicast = viewer && viewer->multicastActive();
    const bool serverOk = serverStatus_ == kova::kServerOk;
    enum class Shown { device, noAccess, server, blank };
    Shown shown = Shown::device;
    if (multicast) {
        shown = Shown::device;
    } else if (!panel_.streamAccepted) {
        shown = Shown::noAccess;
    } else if (serverOk) {
        shown = Shown::device;
    } else {
        shown = panel_.serverId != 0 ? Shown::server : Shown::blank;
    }
    switch (shown) {
    case Shown::device:
        setView(deviceView());
        setCurrentStatus(deviceStatus_);
        break;
    case Shown::noAccess:
        setView({View::Kind::text, kova::kNoAccess});
        // The reported text has a blank between the words; the shown one is the translation of the name.
        setCurrentStatus("No Access");
        break;
    case Shown::server: {
        const std::string server = serverStatus_;
        setView({View::Kind::text, server});
        setCurrentStatus(server);
        break;
    }
    case Shown::blank:
        setView({View::Kind::text, std::string()});
        break;
    }
}

int PanelStatusDisplay::fontSize(const std::string& text)
{
    QFont font = panel_.messageLabel()->font();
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
    Measured key{font.key(), text, panel_.width(), panel_.height()};
    const auto found = measured.find(key);
    if (found != measured.end()) {
        return found->second;
    }
    if (measured.size() >= 512) {
        measured.clear();
    }
    const int size = measureFontSize(font, text);
    measured.emplace(std::move(key), size);
    return size;
}

int PanelStatusDisplay::measureFontSize(QFont font, const std::string& text) const
{
    const QString shown = QString::fromStdString(text);
    const int w = QFontMetrics(font).horizontalAdvance(shown);
    // In 64 bits: a panel may be as large as a widget can be (a layout from outside), and the products of
    // its size and a font's height do not fit an int.
    const int64_t ws = w != 0 ? int64_t{panel_.width()} * QFontMetrics(font).height() / w : 0;
    const int64_t fitted = std::min<int64_t>(panel_.height(), ws);
    font.setPixelSize(static_cast<int>(std::max<int64_t>(fitted, 1)));
    const int h = QFontMetrics(font).height();
    if (h == 0) {
        return 10;
    }
    return static_cast<int>(std::clamp<int64_t>(fitted * font.pixelSize() / h, 10, 40));
}

void PanelStatusDisplay::showStatusText(const std::string& name)
{
    if (name.empty()) {
        showMessage(std::string());
        return;
    }
    const QString text = QString::fromStdString(ryx::Translator().translate("Status", name));
    const int size = static_cast<int>(fontSize(text.toStdString()) * 0.75);
    QString html = QStringLiteral("<span style='font-size:%1pt; font-family:Tahoma;'>%2</span>")
                       .arg(size)
                       .arg(text.toHtmlEscaped());
    if (const TfoViewerPanelVideo::DeviceViewerPtr& viewer = panel_.viewer()) {
        struct Line {
            QString label;
            QString value;
        };
        const vms_common::kova_core::TDeviceSettings* settings = viewer->settings;
        const std::vector<Line> candidates = {
            {QCoreApplication::translate("foViewerPanelVideo", "Server name"),
             QString::fromStdString(viewer->serverName())},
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
            detail = std::min(detail, static_cast<int>(fontSize(measured) * 0.75));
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

void PanelStatusDisplay::showVideo()
{
    // Shown by hand, or laid out: either way no view waits any more.
    viewPending_ = false;
    panel_.messageLabel()->hide();
    const QMargins margins = panel_.layout() != nullptr ? panel_.layout()->contentsMargins() : QMargins(1, 1, 1, 1);
    panel_.videoWidget()->setGeometry(panel_.rect().marginsRemoved(margins));
    panel_.videoWidget()->show();
}

void PanelStatusDisplay::showMessage(const std::string& html)
{
    viewPending_ = false;
    panel_.videoWidget()->hide();
    QLabel* message = panel_.messageLabel();
    if (html.empty()) {
        message->clear();
    } else {
        message->setText(QString::fromStdString(html));
    }
    message->show();
}
