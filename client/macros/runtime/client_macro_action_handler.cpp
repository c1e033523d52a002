#include "client/macros/runtime/client_macro_action_handler.h"

#include "client/admin/system/alarm_sounds.h"
#include "client/export/controller/export_controller.h"
#include "client/viewer/controllers/layout_controller.h"
#include "common/base/strings/macro_variables.h"
#include "common/base/text/text_conversions.h"
#include "common/base/threads/thread_locks.h"
#include "common/macros/actions/macro_action.h"
#include "common/macros/macro/kova_macro.h"
#include "common/macros/webhook/action_webhook.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/system/logfiles/log_rate_limit.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"
#include "common/system/logger/logger_text.h"

#include <utility>
#include <vector>

namespace client_macros {

using vms_common::kova_core::TAction;
using vms_common::kova_core::TMacro;
using vms_common::kova_core_client::TKovaServer;
using vms_common::kova_core_client::TKovaServerList;
using vms_common::logger::Logger;

bool VexorClientControllers::complete() const
{
    return monitors && layouts && macros && multiLayouts && signalList && servers && playback && systemWarnings &&
           exporter && macroEngine && systemTab && userServer;
}

namespace {

// The macro names under which the actions from outside run: "API", and "API:<connection>" for each
// command-API connection.
const char* const kApiMacroName = "API";

bool handlerIsApiMacro(const std::string& macroName)
{
    return macroName == kApiMacroName || macroName.rfind("API:", 0) == 0;
}

// The seconds of a wait's value: decimal digits after trimming, saturated at longest; 0 for anything else.
uint32_t handlerWaitSeconds(const std::string& text, uint32_t longest)
{
    const std::string value = kova::trim(text);
    if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos) {
        return 0;
    }
    uint64_t seconds = 0;
    for (const char digit : value) {
        seconds = seconds * 10 + static_cast<uint64_t>(digit - '0');
        if (seconds >= longest) {
            return longest;
        }
    }
    return static_cast<uint32_t>(seconds);
}

// The actions that open a modal box or dialog, with an event loop of its own.
bool handlerOpensDialog(const std::string& lowerName)
{
    return lowerName == "showmessagebox" || lowerName == "showsystemwarningdialog" ||
           lowerName == "showexportimagedialog" || lowerName == "showbookmarkdialog";
}

bool handlerIsWebRequest(const std::string& lowerName)
{
    return lowerName == "get" || lowerName == "post" || lowerName == "put" || lowerName == "update" ||
           lowerName == "delete";
}

}  // namespace

ClientMacroActionHandler::ClientMacroActionHandler()
    : nowUtc([] { return kova::TDateTime::nowUtc(); }),
      playSound([](const std::string& name) { return ::playSound(name); }),
      webHook_(std::make_unique<vms_common::action_webhook::WebHook>()),
      apiLines_(std::make_unique<vms_common::logger::LogRateLimit>(kApiLinesPerMinute, std::chrono::minutes(1)))
{
    registerViewOperations();
    registerDeviceOperations();
    registerOperation("wait", [this](PendingMacroAction& item) { return waitOperation(item); });
}

ClientMacroActionHandler::~ClientMacroActionHandler()
{
    // The web requests stop first (their worker may be in a request), then the table, then the base.
    webHook_.reset();
    actions_.clear();
}

void ClientMacroActionHandler::registerOperation(const std::string& name, Operation operation)
{
    actions_[name] = std::move(operation);
}

void ClientMacroActionHandler::init(const VexorClientControllers& controllers)
{
    controllers_ = controllers;
    if (controllers_.layouts) {
        LayoutViewerSignals macroSignals;
        macroSignals.onRegionClick = [this](const std::string& text) { raiseTextSignal("RegionClick", text); };
        macroSignals.onUserButtonClick = [this](const std::string& text) { raiseTextSignal("UserButtonClick", text); };
        macroSignals.onMapPolygonClick = [this](const std::string& text) { raiseTextSignal("MapPolygonClick", text); };
        macroSignals.onDeviceSelected =
            [this](const std::shared_ptr<vms_common::kova_core_client::TDeviceViewer>& viewer) {
                raiseDeviceSignal("DeviceSelected", viewer);
            };
        macroSignals.onDeviceDeselected =
            [this](const std::shared_ptr<vms_common::kova_core_client::TDeviceViewer>& viewer) {
                raiseDeviceSignal("DeviceDeselected", viewer);
            };
        macroSignals.onLayoutChanged = [this](const std::string& name) { raiseTextSignal("layoutChangedTo", name); };
        controllers_.layouts->setViewerSignals(std::move(macroSignals));
    }
    if (controllers_.exporter) {
        CtrlExport& exporter = *controllers_.exporter;
        exporter.bookmarkCallback = [this](TAction& action) { sendExportAction(action); };
        exporter.videoTagCallback = [this](TAction& action) { tagVideoFromExport(action); };
        exporter.infoCallback = [this](const std::string& text) { sendExportEvent(text); };
    }
}

void ClientMacroActionHandler::deinit()
{
    {
        kova::TMutexLocker locker(mutex);
        suspended.clear();
    }
    if (controllers_.layouts) {
        controllers_.layouts->setViewerSignals({});
    }
    // The exporter must not reach this handler once its controllers are gone.
    if (controllers_.exporter) {
        controllers_.exporter->bookmarkCallback = nullptr;
        controllers_.exporter->videoTagCallback = nullptr;
        controllers_.exporter->infoCallback = nullptr;
    }
    controllers_ = VexorClientControllers();
}

bool ClientMacroActionHandler::writesLine(const std::string& macroName) const
{
    if (!handlerIsApiMacro(macroName)) {
        return true;
    }
    for (const auto& held : apiLines_->takeDue()) {
        Logger::instance().infof("MACRO: %zu more lines of macro 'API' not written", held.count);
    }
    // One count for every connection's macro: the lines of outside actions are bounded together.
    return apiLines_->admit(kApiMacroName);
}

void ClientMacroActionHandler::clearQueue()
{
    kova::TMutexLocker locker(mutex);
    pending.clear();
}

std::unique_ptr<ClientMacroActionHandler::PendingMacroAction> ClientMacroActionHandler::takeNextAction()
{
    kova::TMutexLocker locker(mutex);
    for (auto it = pending.begin(); it != pending.end(); ++it) {
        if (*it && suspended.count((*it)->macroName) == 0) {
            // Inside a box's event loop the command API's actions wait, in their order, for the box to close;
            // one that would open a box of its own goes on and is refused as the box is open.
            if (dialogOpen_ && handlerIsApiMacro((*it)->macroName) &&
                !handlerOpensDialog(kova::lowerCase((*it)->action.text))) {
                return nullptr;
            }
            std::unique_ptr<PendingMacroAction> item = std::move(*it);
            pending.erase(it);
            return item;
        }
    }
    return nullptr;
}

void ClientMacroActionHandler::execute()
{
    if (!controllers_.complete()) {
        kova::TMutexLocker locker(mutex);
        pending.clear();
        Logger::instance().errorf("MACRO: VexorClientControllers is no longer valid, one of its members is a nullptr");
        return;
    }
    bool skip = false;
    while (std::unique_ptr<PendingMacroAction> item = takeNextAction()) {
        bool failed = false;
        if (skip) {
            if (writesLine(item->macroName)) {
                Logger::instance().warningf(
                    "MACRO: macro '%s', action '%s' is skipped", item->macroName.c_str(),
                    vms_common::logger::outsideValue(kova::lowerCase(item->action.text)).c_str());
            }
            failed = true;
        } else {
            failed = !runItem(*item);
        }
        // A modal box's nested loop may have unbound the handler meanwhile.
        if (!controllers_.complete()) {
            execute();
            return;
        }
        skip = item->lastOfRun ? false : failed;
    }
}

bool ClientMacroActionHandler::runItem(PendingMacroAction& item)
{
    const std::string key = kova::lowerCase(item.action.text);
    const std::string value = item.action.valueText();
    const auto logResult = [&](bool done) {
        if (!writesLine(item.macroName)) {
            return done;
        }
        if (done) {
            Logger::instance().infof("MACRO: macro '%s', action '%s' with value '%s' executed", item.macroName.c_str(),
                                     vms_common::logger::outsideValue(key).c_str(),
                                     vms_common::logger::outsideValue(value).c_str());
        } else {
            Logger::instance().warningf("MACRO: macro '%s', action '%s' with value '%s' could not be executed",
                                        item.macroName.c_str(), vms_common::logger::outsideValue(key).c_str(),
                                        vms_common::logger::outsideValue(value).c_str());
        }
        return done;
    };
    // An operation's exception counts as its failure; it never reaches the event loop.
    const auto guarded = [&](const Operation& operation) {
        try {
            return operation(item);
        } catch (const std::exception& e) {
            Logger::instance().errorf("%s failed with exception: %s", "ClientMacroActionHandler::execute", e.what());
        } catch (...) {
            Logger::instance().errorf("%s failed with exception: %s", "ClientMacroActionHandler::execute",
                                      "unknown exception");
        }
        return false;
    };
    const auto found = actions_.find(key);
    if (found != actions_.end()) {
        applyMacroVariables(item.macroName, item.action, item.eventParameters);
        item.action.isServerAction = false;
        return logResult(guarded(found->second));
    }
    if (key.find("plugin") != std::string::npos) {
        return logResult(guarded(actions_.at("pluginfunction")));
    }
    const auto eventValue = [&item](const char* name) {
        const auto it = item.eventParameters.find(name);
        return it == item.eventParameters.end() ? std::string() : it->second;
    };
    item.action.setParameter("signaleventname", "string", eventValue("EventName"));
    item.action.setParameter("signaleventvalue", "string", eventValue("EventValue"));
    if (writesLine(item.macroName)) {
        Logger::instance().infof("MACRO: macro '%s', send action '%s' to server", item.macroName.c_str(),
                                 vms_common::logger::outsideValue(key).c_str());
    }
    applyMacroVariables(item.macroName, item.action, item.eventParameters);
    guarded([this](PendingMacroAction& forwarded) {
        sendToServers(forwarded);
        return true;
    });
    return true;
}

void ClientMacroActionHandler::applyMacroVariables(const std::string& macroName, TAction& action,
                                                   const std::map<std::string, std::string>& eventParameters)
{
    MacroList* list = controllers_.macros;
    if (!list) {
        return;
    }
    const bool webRequest = handlerIsWebRequest(kova::lowerCase(action.text));
    // The macro thread reads the list meanwhile; the engine changes it only under the write lock.
    kova::TReadLocker reader(*list->lock);
    for (const TMacro* macro : *list) {
        if (!macro || !kova::sameText(macro->name, macroName)) {
            continue;
        }
        // A copy: the event parameters of the queued item stay as they came.
        std::map<std::string, std::string> values = eventParameters;
        for (auto& [name, parameter] : action.parameters) {
            if (webRequest && (name == "value" || name == "Body")) {
                continue;
            }
            parameter.value =
                vms_common::kova_core::substituteMacroVariables(macro->placeholderNames, parameter.value, values);
        }
    }
}

void ClientMacroActionHandler::sendUnderLock(TAction& action, bool everyServer, uint64_t serverId)
{
    TKovaServerList* list = controllers_.servers ? controllers_.servers->serverList() : nullptr;
    if (!list) {
        return;
    }
    action.isServerAction = true;
    kova::TReadLocker reader(*list->lock);
    if (everyServer) {
        for (TKovaServer* server : *list) {
            if (server) {
                server->Commands().ExecuteServerAction(action);
            }
        }
    } else if (TKovaServer* server = list->FindById(serverId)) {
        server->Commands().ExecuteServerAction(action);
    }
}

void ClientMacroActionHandler::sendToServers(PendingMacroAction& item)
{
    const uint64_t serverId = item.action.getServerId();
    sendUnderLock(item.action, serverId == 0, serverId);
}

uint64_t ClientMacroActionHandler::currentServerId()
{
    if (!controllers_.servers) {
        return 0;
    }
    TKovaServerList* list = controllers_.servers->serverList();
    const std::string host = controllers_.servers->currentHost();
    if (!list || host.empty()) {
        return 0;
    }
    kova::TReadLocker reader(*list->lock);
    for (TKovaServer* server : *list) {
        if (server && server->Host() == host) {
            return server->ServerId();
        }
    }
    return 0;
}

bool ClientMacroActionHandler::takeTermination(const std::string& macroName)
{
    MacroList* list = controllers_.macros;
    if (!list) {
        return false;
    }
    bool found = false;
    kova::TWriteLocker writer(*list->lock);
    for (TMacro* macro : *list) {
        if (!macro || !kova::sameText(macro->name, macroName) || !macro->stopRequested) {
            continue;
        }
        {
            kova::TMutexLocker locker(mutex);
            for (auto it = pending.end(); it != pending.begin();) {
                --it;
                if (*it && kova::sameText((*it)->macroName, macroName)) {
                    it = pending.erase(it);
                }
            }
        }
        macro->setStopRequested(false);
        found = true;
    }
    return found;
}

bool ClientMacroActionHandler::waitOperation(PendingMacroAction& item)
{
    if (takeTermination(item.macroName)) {
        return true;
    }
    // A wait from outside holds back only its own connection's actions, and not for longer than a sequence
    // of actions needs between two of them.
    const uint32_t longest = handlerIsApiMacro(item.macroName) ? kLongestApiWaitSeconds : kLongestWaitSeconds;
    const uint32_t seconds = handlerWaitSeconds(item.action.valueText(), longest);
    kova::TMutexLocker locker(mutex);
    vms_common::kova_core_client::MacroSuspension& entry = suspended[item.macroName];
    entry.waitTime = static_cast<int32_t>(seconds);
    entry.time = nowUtc();
    entry.text = item.macroName;
    return true;
}

void ClientMacroActionHandler::checkWaitingMacros()
{
    std::vector<std::pair<std::string, vms_common::kova_core_client::MacroSuspension>> waiting;
    {
        kova::TMutexLocker locker(mutex);
        waiting.assign(suspended.begin(), suspended.end());
    }
    const kova::TDateTime now = nowUtc();
    for (const auto& [name, entry] : waiting) {
        const bool due = now.value() - entry.time.value() > static_cast<double>(entry.waitTime) / 86400.0;
        if (due || takeTermination(name)) {
            {
                kova::TMutexLocker locker(mutex);
                suspended.erase(name);
            }
            execute();
            return;
        }
    }
}

}  // namespace client_macros
