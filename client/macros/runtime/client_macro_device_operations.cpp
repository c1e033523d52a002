// The operations on playback, devices, macros and signals, sounds and dialogs, the local microphone,
// export and video tags, web requests and plug-in functions.
#include "client/macros/runtime/client_macro_action_handler.h"

#include "client/export/controller/export_controller.h"
#include "client/macros/runtime/viewer_macro_engine.h"
#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitors_ctrl.h"
#include "client/viewer/controllers/layout_controller.h"
#include "client/viewer/controllers/playback_controller.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/layouts/layout_remote.h"
#include "client/viewer/panels/viewer_panel.h"
#include "client/viewer/panels/viewer_panel_video.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "common/base/strings/macro_variables.h"
#include "common/base/text/text_conversions.h"
#include "common/base/threads/thread_locks.h"
#include "common/macros/actions/macro_action.h"
#include "common/macros/catalogues/macro_catalogues.h"
#include "common/macros/client/api_action_source.h"
#include "common/macros/macro/kova_macro.h"
#include "common/macros/signals/macro_signal.h"
#include "common/macros/webhook/action_webhook.h"
#include "common/media_engine/device_viewer.h"
#include "common/model/devices/camera_brands.h"
#include "common/model/devices/device_settings.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_parts.h"
#include "common/server_link/userserver/user_server_connection.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_text.h"

#include <QCoreApplication>
#include <QMessageBox>

#include <memory>
#include <string>

namespace client_macros {

using vms_common::kova_core::TAction;
using vms_common::kova_core::TSignal;
using vms_common::kova_core_client::TKovaServer;
using vms_common::kova_core_client::TKovaServerList;

namespace {

int deviceOpsInteger(const TAction& action, const char* name, int fallback)
{
    std::string text;
    return action.getValue(name, text) ? kova::strToIntDef(kova::trim(text), fallback) : fallback;
}

std::string deviceOpsEvent(const std::map<std::string, std::string>& parameters, const char* name)
{
    const auto found = parameters.find(name);
    return found == parameters.end() ? std::string() : found->second;
}

uint64_t deviceOpsUnsigned64(const std::string& text)
{
    const std::string trimmed = kova::trim(text);
    if (trimmed.empty() || trimmed.size() > 19 || trimmed.find_first_not_of("0123456789") != std::string::npos) {
        return 0;
    }
    return std::stoull(trimmed);
}

}  // namespace

void ClientMacroActionHandler::registerDeviceOperations()
{
    const auto remote = [this](const TAction& action) {
        sendActionToRemoteMonitor(controllers_.monitors->model().getSelectedMonitor(), action);
    };

    // ---- Devices
    const auto selectDevice = [this, remote](PendingMacroAction& item) {
        TAction& action = item.action;
        int32_t deviceId = action.getDeviceId();
        uint64_t serverId = action.getServerId();
        if (deviceId == 0 && action.getString("serverid").empty()) {
            serverId = deviceOpsUnsigned64(deviceOpsEvent(item.eventParameters, "ServerId"));
            deviceId = static_cast<int32_t>(deviceOpsUnsigned64(deviceOpsEvent(item.eventParameters, "DeviceId")));
            action.setServerId(serverId);
            action.setDeviceId(deviceId);
        }
        const int panelIndex = deviceOpsInteger(action, "panelindex", -1);
        const std::string layoutId = action.getString("layoutid");
        const int panelId = deviceOpsInteger(action, "panelid", 0);
        if (panelIndex >= 0 || !layoutId.empty() || panelId > 0) {
            controllers_.layouts->panelDevices().setDeviceOnPanel(serverId, deviceId, panelIndex, panelId, layoutId);
        } else {
            controllers_.layouts->panelDevices().setDeviceOnPanel(serverId, deviceId, -1, 0, std::string());
        }
        remote(action);
        return true;
    };
    registerOperation("selectdevice", selectDevice);
    registerOperation("selectdevicefromevent", selectDevice);
    registerOperation("selectdevicefrompanel", [this](PendingMacroAction& item) {
        auto* video = qobject_cast<TfoViewerPanelVideo*>(controllers_.layouts->panelDevices().getSelectedPanel());
        if (video && video->serverId != 0 && video->deviceId > 0) {
            TAction& action = item.action;
            const std::string extra = action.getString("extravalue");
            action.text = action.valueText();
            action.setParameter("value", "string", extra);
            action.setServerId(video->serverId);
            action.setDeviceId(video->deviceId);
            sendToServers(item);
        }
        return true;
    });

    // ---- Macros and signals
    registerOperation("playsound", [this](PendingMacroAction& item) { return playSound(item.action.valueText()); });
    registerOperation("macroexecute", [this](PendingMacroAction& item) {
        TSignal* entry = controllers_.signalList->find("MacroExecute");
        if (!entry) {
            return false;
        }
        entry->markTriggered(nowUtc());
        entry->setValue(item.action.valueText());
        auto signal = std::make_unique<TSignal>(*entry);
        // The chain of the macro that asked: a macro already in it is not started again.
        signal->macroChain = item.action.macroChain;
        controllers_.macroEngine->addSignal(std::move(signal));
        return true;
    });
    registerOperation("macroterminate", [this](PendingMacroAction& item) {
        return controllers_.macroEngine->terminateMacro(item.action.valueText());
    });
    registerOperation("macrosetactive", [this](PendingMacroAction& item) {
        return controllers_.macroEngine->setMacroActive(item.action.valueText(), true);
    });
    registerOperation("macrosetinactive", [this](PendingMacroAction& item) {
        return controllers_.macroEngine->setMacroActive(item.action.valueText(), false);
    });
    registerOperation("triggersignal", [this](PendingMacroAction& item) { return triggerSignal(item); });

    // ---- Playback
    registerOperation("setplaybackdatetime", [this, remote](PendingMacroAction& item) {
        TCtrlPlayback& playback = *controllers_.playback;
        playback.stopIfPlaying();
        const std::string text = item.eventParameters.empty() ? item.action.valueText()
                                                              : deviceOpsEvent(item.eventParameters, "signaltimestamp");
        const kova::TDateTime position(text, kova::TDateTime::now());
        playback.setPlaybackDateTime(position, std::string());
        remote(item.action);
        return true;
    });
    registerOperation("setplaybackspeed", [this, remote](PendingMacroAction& item) {
        controllers_.playback->setPlaybackSpeed(kova::strToIntDef(kova::trim(item.action.valueText()), 0));
        remote(item.action);
        return true;
    });
    registerOperation("startplayback", [this, remote](PendingMacroAction& item) {
        controllers_.playback->startIfStopped();
        remote(item.action);
        return true;
    });
    registerOperation("stopplayback", [this, remote](PendingMacroAction& item) {
        controllers_.playback->stopIfPlaying();
        remote(item.action);
        return true;
    });
    registerOperation("playframeforward", [this](PendingMacroAction&) {
        controllers_.playback->nextFrame();
        return true;
    });
    registerOperation("playframebackward", [this](PendingMacroAction&) {
        controllers_.playback->previousFrame();
        return true;
    });
    registerOperation("playstepforward", [this](PendingMacroAction&) {
        controllers_.playback->nextBlock();
        return true;
    });
    registerOperation("playstepbackward", [this](PendingMacroAction&) {
        controllers_.playback->previousBlock();
        return true;
    });
    registerOperation("setaudioplaybackactive", [this](PendingMacroAction& item) {
        controllers_.playback->setAudioIfChanged(kova::strToBool(item.action.valueText()));
        return true;
    });

    // ---- Plug-ins, dialogs, export
    registerOperation("pluginfunction", [this](PendingMacroAction& item) { return pluginFunction(item); });
    registerOperation("showsystemwarningdialog", [this](PendingMacroAction& item) {
        if (controllers_.systemWarnings->isViewVisible()) {
            return false;
        }
        if (dialogAlreadyOpen(item)) {
            return true;
        }
        const DialogScope open(dialogOpen_);
        QCustomMessageBox box(QMessageBox::Warning, QString(),
                              QCoreApplication::translate("ClientMacroActionHandler",
                                                          "There are some system warnings that require your "
                                                          "attention.\n\nWould you like to view them now?"),
                              QMessageBox::Yes | QMessageBox::No, nullptr, Qt::FramelessWindowHint);
        if (box.exec() == QMessageBox::Yes && controllers_.systemWarnings) {
            controllers_.systemWarnings->showSystemEventView();
        }
        return true;
    });
    registerOperation("showexportimagedialog", [this](PendingMacroAction& item) {
        if (dialogAlreadyOpen(item)) {
            return true;
        }
        const DialogScope open(dialogOpen_);
        controllers_.exporter->exportImage();
        return true;
    });
    registerOperation("showbookmarkdialog", [this](PendingMacroAction& item) {
        if (dialogAlreadyOpen(item)) {
            return true;
        }
        const DialogScope open(dialogOpen_);
        controllers_.exporter->addBookmark();
        return true;
    });
    const auto tag = [this](PendingMacroAction& item) { return tagVideo(item); };
    registerOperation("tagvideostart", tag);
    registerOperation("tagvideostop", tag);
    registerOperation("exportvideotag", [this](PendingMacroAction& item) {
        const TAction& action = item.action;
        const ExportRequests::TagRequest taken = controllers_.exporter->run().exportVideoTag(
            kova::TDateTime(action.getString("startdate")), kova::TDateTime(action.getString("enddate")),
            action.getServerId(), action.getDeviceId(), action.getString("filepath"), action.getString("title"),
            item.account);
        if (!taken) {
            const char* reason = taken.outcome == ExportRequests::TagRequest::Outcome::TooManyWaiting
                                     ? "Error: Too many exports waiting"
                                     : "Error: Export path does not exist";
            sendExportEvent(reason);
            // The peer that asked hears why, not only the servers.
            if (answerPeer && vms_common::kova_core_client::ApiActionSource::connectionOf(item.macroName)) {
                answerPeer(item.macroName, reason);
            }
        }
        return true;
    });
    const auto web = [this](PendingMacroAction& item) { return webRequest(item); };
    for (const char* name : {"get", "post", "put", "update", "delete"}) {
        registerOperation(name, web);
    }
    const auto microphone = [this](PendingMacroAction& item) {
        controllers_.systemTab->setConversation(item.action.valueText(),
                                                item.action.text == "StartMicrophoneConversation");
        return true;
    };
    registerOperation("startmicrophoneconversation", microphone);
    registerOperation("stopmicrophoneconversation", microphone);
    registerOperation("showmessagebox", [this](PendingMacroAction& item) { return showMessageBox(item); });
}

bool ClientMacroActionHandler::triggerSignal(PendingMacroAction& item)
{
    TSignal* entry = controllers_.signalList->find(item.action.valueText());
    if (!entry) {
        return false;
    }
    entry->markTriggered(nowUtc());
    if (entry->text != "OperatorEvent") {
        auto signal = std::make_unique<TSignal>(*entry);
        // A macro the signal starts continues the chain of the macro that raised it.
        signal->macroChain = item.action.macroChain;
        controllers_.macroEngine->addSignal(std::move(signal));
        return true;
    }
    entry->setValue("Bookmark");
    TKovaMonitor* monitor = controllers_.monitors->model().getSelectedMonitor();
    TLayout* layout = monitor ? monitor->layout() : nullptr;
    if (auto* video = qobject_cast<TfoViewerPanelVideo*>(layout ? layout->selectedPanel : nullptr)) {
        entry->setServerId(video->serverId);
        entry->setDeviceId(video->deviceId);
    }
    TKovaServerList* list = controllers_.servers->serverList();
    if (!list) {
        return true;
    }
    vms_common::network::TNVPacket packet(vms_common::kova_core::kCmdSignalToUserServer);
    entry->writeTo(packet, vms_common::kova_core::kCmdSignalToUserServer);
    kova::TReadLocker reader(*list->lock);
    if (list->Count() > 0 && (*list)[0]) {
        ConnectionOf(*(*list)[0]).SendPacket(&packet);
    }
    return true;
}

bool ClientMacroActionHandler::tagVideo(PendingMacroAction& item)
{
    TAction& action = item.action;
    if (action.text == "TagVideoStart") {
        action.setParameter("title", "string", action.valueText());
    }
    const uint64_t serverId = action.getServerId();
    const bool everyServer = serverId == 0 || serverId == 1;
    if (!item.eventParameters.empty()) {
        action.setParameter("value", "string", deviceOpsEvent(item.eventParameters, "signaltimestamp"));
    } else {
        action.setParameter("value", "string", nowUtc().dateTimeString("yyyy-mm-dd hh:nn:ss"));
    }
    action.setParameter("singleserver", "boolean", everyServer ? "0" : "1");
    sendUnderLock(action, everyServer, serverId);
    return true;
}

bool ClientMacroActionHandler::pluginFunction(PendingMacroAction& item)
{
    TAction& action = item.action;
    // Held while the action goes out, so that no list change runs in between.
    kova::TWriteLocker writer(*controllers_.macros->lock);
    for (const vms_common::kova_core::TMacro* macro : *controllers_.macros) {
        if (!macro || !kova::sameText(macro->name, item.macroName)) {
            continue;
        }
        std::map<std::string, std::string> values = item.eventParameters;
        for (auto& [name, parameter] : action.parameters) {
            parameter.value =
                vms_common::kova_core::substituteMacroVariables(macro->placeholderNames, parameter.value, values);
        }
    }
    const uint64_t signalId = deviceOpsUnsigned64(deviceOpsEvent(item.eventParameters, "signalrecordid"));
    action.setParameter("signalid", "integer", signalId > 0 ? std::to_string(signalId) : std::string("0"));
    action.setParameter("signaltimestamp", "string", deviceOpsEvent(item.eventParameters, "signaltimestamp"));
    controllers_.userServer->sendAction(action);
    return true;
}

bool ClientMacroActionHandler::webRequest(PendingMacroAction& item)
{
    item.action.setParameter("macroname", "string", item.macroName);
    item.action.setParameter("macroid", "integer", std::to_string(item.macroId));
    std::map<std::string, std::string> values = item.eventParameters;
    webHook_->execute(vms_common::action_webhook::createUriQueueItem(item.action, values));
    return true;
}

bool ClientMacroActionHandler::showMessageBox(PendingMacroAction& item)
{
    const std::string text = item.action.getString("extravalue");
    if (dialogOpen_) {
        // A second box would stack on the first; the text is at least in the log.
        if (writesLine(item.macroName)) {
            vms_common::logger::Logger::instance().infof("MACRO: message box of macro '%s' not shown, one is open: %s",
                                                         item.macroName.c_str(),
                                                         vms_common::logger::outsideValue(text).c_str());
        }
        return true;
    }
    const DialogScope open(dialogOpen_);
    const std::string kind = item.action.valueText();
    // Compared exactly, as the macros have always been written: "Info" is not "info".
    QMessageBox::Icon icon = QMessageBox::Critical;
    if (kind == "info") {
        icon = QMessageBox::Information;
    } else if (kind == "warning") {
        icon = QMessageBox::Warning;
    }
    {
        QCustomMessageBox box(icon, QString(), QString::fromStdString(text), QMessageBox::Ok, nullptr,
                              Qt::FramelessWindowHint);
        box.exec();
    }
    return true;
}

bool ClientMacroActionHandler::dialogAlreadyOpen(const PendingMacroAction& item) const
{
    if (!dialogOpen_) {
        return false;
    }
    // A second box would open inside the first one's event loop, and the next inside that one.
    if (writesLine(item.macroName)) {
        vms_common::logger::Logger::instance().infof("MACRO: dialog of macro '%s', action '%s' not shown, one is open",
                                                     item.macroName.c_str(),
                                                     vms_common::logger::outsideValue(item.action.text).c_str());
    }
    return true;
}

// ---- Viewer signals and the exporter's callbacks

const char* ClientMacroActionHandler::deviceTypeOfBrand(int brandId)
{
    if (brandId == 50 || brandId == 55) {
        return "IO";
    }
    if ((brandId >= 1 && brandId <= 49) || brandId == 51 || brandId == 52 || (brandId >= 56 && brandId <= 81)) {
        return "Camera";
    }
    return "None";
}

void ClientMacroActionHandler::raiseTextSignal(const std::string& name, const std::string& text)
{
    if (!controllers_.signalList || !controllers_.macroEngine) {
        return;
    }
    TSignal* entry = controllers_.signalList->find(name);
    if (!entry) {
        return;
    }
    entry->setValue(text);
    entry->markTriggered(nowUtc());
    entry->setParameter("serverid", "integer", std::to_string(currentServerId()));
    controllers_.macroEngine->addSignal(std::make_unique<TSignal>(*entry));
}

void ClientMacroActionHandler::raiseDeviceSignal(
    const std::string& name, const std::shared_ptr<vms_common::kova_core_client::TDeviceViewer>& viewer)
{
    if (!controllers_.signalList || !controllers_.macroEngine || !viewer) {
        return;
    }
    TSignal* entry = controllers_.signalList->find(name);
    if (!entry) {
        return;
    }
    entry->setServerId(viewer->serverId);
    entry->setDeviceId(viewer->deviceId());
    const vms_common::kova_core::TDeviceSettings* settings = viewer->settings;
    const int brand =
        settings && settings->CameraType ? vms_common::kova_core::getCameraBrandId(settings->CameraType->getText()) : 0;
    entry->setDeviceType(deviceTypeOfBrand(brand));
    entry->setDeviceLocation(settings && settings->LocationName ? settings->LocationName->getText() : std::string());
    entry->markTriggered(nowUtc());
    controllers_.macroEngine->addSignal(std::make_unique<TSignal>(*entry));
}

void ClientMacroActionHandler::sendExportAction(const TAction& action)
{
    PendingMacroAction item(std::string(), 0, action, {});
    sendToServers(item);
}

void ClientMacroActionHandler::tagVideoFromExport(const TAction& action)
{
    PendingMacroAction item(std::string(), 0, action, {});
    item.eventParameters["signaltimestamp"] = action.getString("signaltimestamp");
    tagVideo(item);
}

void ClientMacroActionHandler::sendExportEvent(const std::string& text)
{
    TAction action("ExportEvent", true);
    action.setParameter("value", "string", text);
    action.setTime(nowUtc());
    PendingMacroAction item(std::string(), 0, action, {});
    sendToServers(item);
}

}  // namespace client_macros
