/*
 * Collects the actions of whole macro runs in one pending list and has the UI thread work through
 * it. MacroViewer::execute hands over its list with the run's chain; queueMacroActions checks the
 * suspension and both bounds, appends copies and posts one call of the virtual execute, all under
 * one hold of mutex. dropMacroActions takes a macro's entries out again. The list, the suspensions
 * and the log limiter are shared between threads, so the handler's methods lock mutex before
 * touching them.
 */
#include "common/macros/client/macro_action_handler.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "common/model/analytics/messages/main_thread_calls.h"
#include "common/system/logfiles/log_rate_limit.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_text.h"

namespace vms_common::kova_core_client {

MacroViewer::MacroViewer(const kova_core::TMacro& loaded) : TMacro(loaded)
{
}

// The copy shares the handler pointer, so both macros queue into the same list; a macro built from
// a plain TMacro has none and its runs do nothing.
MacroViewer::MacroViewer(const MacroViewer& other) : TMacro(other), actionHandler(other.actionHandler)
{
}

MacroViewer& MacroViewer::operator=(const MacroViewer& other)
{
    if (this != &other) {
        TMacro::operator=(other);
        actionHandler = other.actionHandler;
    }
    return *this;
}

MacroViewer::~MacroViewer() = default;

void MacroViewer::execute(int /*startIndex*/)
{
    if (!actionHandler) {
        return;
    }
    // The macro thread holds the read lock of actions for the whole run. What the actions start belongs to
    // this run's chain: a "MacroExecute" of a macro already in it is refused.
    std::vector<std::string> chain = runChain;
    // The name goes onto a copy, so runChain keeps only the macros before this one: with runChain
    // {A}, macro B queues {A, B}, and a second run queues {A, B} again, not {A, B, B}.
    chain.push_back(name);
    actionHandler->queueMacroActions(name, id, actions, eventParameters, true, chain);
}

PendingMacroAction::PendingMacroAction(std::string macroName, int32_t macroId, const kova_core::TAction& action,
                                       std::map<std::string, std::string> eventParameters)
    : macroName(std::move(macroName)), macroId(macroId), action(action), eventParameters(std::move(eventParameters))
{
}

std::size_t macroActionBytes(const kova_core::TAction& action)
{
    // The fixed part: the record, its map nodes and the strings' own members.
    std::size_t bytes = sizeof(kova_core::TAction) + action.name.size() + action.text.size();
    // A parameter "value" of type "int" holding "30" counts 96 + 5 + 2 + 3 = 106 bytes.
    for (const auto& [key, parameter] : action.parameters) {
        bytes += 96 + key.size() + parameter.value.size() + parameter.type.size();
    }
    for (const std::string& macro : action.macroChain) {
        bytes += sizeof(std::string) + macro.size();
    }
    return bytes;
}

MacroActionHandler::MacroActionHandler()
    : refusedLog_(std::make_unique<vms_common::logger::LogRateLimit>(1, std::chrono::seconds(1)))
{
}

MacroActionHandler::~MacroActionHandler() = default;

bool MacroActionHandler::queueMacroActions(const std::string& macroName, int32_t macroId,
                                           const kova::TypedList<kova_core::TAction*>& actions,
                                           const std::map<std::string, std::string>& eventParameters,
                                           bool checkSuspended, const std::vector<std::string>& macroChain,
                                           const std::string& account)
{
    // Held from the counting to the posting: two callers cannot both pass a bound on the same
    // count, and the entries of one run stay next to each other, which lastOfRun relies on.
    kova::TMutexLocker locker(mutex);
    if (checkSuspended && suspended.count(macroName) != 0) {
        vms_common::logger::Logger::instance().debugf("Ignoring macro %s, macro is suspended", macroName.c_str());
        return false;
    }
    std::size_t waiting = 0;
    std::size_t accountBytes = 0;
    // Counted afresh for each run, so whoever takes entries out keeps no totals. The bytes are
    // summed over all macros of the account: 5 MB under "API:1" and 2 MB under "API:2" make 7 MB
    // for either.
    for (const std::unique_ptr<PendingMacroAction>& item : pending) {
        if (!item) {
            continue;
        }
        waiting += item->macroName == macroName ? 1 : 0;
        accountBytes += !account.empty() && item->account == account ? item->bytes : 0;
    }
    std::size_t adding = 0;
    std::size_t addingBytes = 0;
    for (const kova_core::TAction* action : actions) {
        if (action) {
            ++adding;
            addingBytes += macroActionBytes(*action);
        }
    }
    // With 1000 actions waiting, a run of 24 just fits and one of 25 is refused; with none
    // waiting, even 5000 are taken.
    const bool tooMany = waiting > 0 && waiting + adding > kMaxPendingPerMacro;
    const bool tooLarge = accountBytes > 0 && accountBytes + addingBytes > kMaxPendingBytesPerAccount;
    if (tooMany || tooLarge) {
        auto& log = vms_common::logger::Logger::instance();
        const std::string name = vms_common::logger::outsideValue(macroName);
        if (refusedLog_->admit(macroName)) {
            if (tooMany) {
                log.warningf("MACRO: macro '%s' has %zu actions waiting; a run of %zu actions is refused", name.c_str(),
                             waiting, adding);
            } else {
                log.warningf("MACRO: the actions of account '%s' hold %zu bytes waiting; a run of %zu bytes of macro "
                             "'%s' is refused",
                             vms_common::logger::outsideValue(account).c_str(), accountBytes, addingBytes,
                             name.c_str());
            }
        }
        for (const auto& held : refusedLog_->takeDue()) {
            log.warningf("MACRO: %zu more runs of macro '%s' refused, its queue being full", held.count,
                         vms_common::logger::outsideValue(held.key).c_str());
        }
        return false;
    }
    PendingMacroAction* last = nullptr;
    for (kova_core::TAction* action : actions) {
        if (!action) {
            continue;
        }
        pending.push_back(std::make_unique<PendingMacroAction>(macroName, macroId, *action, eventParameters));
        last = pending.back().get();
        last->action.macroChain = macroChain;
        last->account = account;
        // Measured once the chain is set, so its names count too. Without an account the size
        // stays 0, as the sum above skips such entries.
        last->bytes = account.empty() ? 0 : macroActionBytes(last->action);
    }
    if (last) {
        last->lastOfRun = true;
    }
    // The posted call holds a bare this, so the handler must still exist when the UI thread gets
    // to it.
    kova_core::invokeInMainThread([this] { execute(); });
    return true;
}

std::size_t MacroActionHandler::dropMacroActions(const std::string& macroName)
{
    kova::TMutexLocker locker(mutex);
    const std::size_t before = pending.size();
    // A run is queued under a single name, so whole runs go and the lastOfRun marks of the others
    // still fit. Empty slots stay, and the order of the rest is kept.
    pending.erase(std::remove_if(pending.begin(), pending.end(),
                                 [&](const std::unique_ptr<PendingMacroAction>& item) {
                                     return item && item->macroName == macroName;
                                 }),
                  pending.end());
    // Also done when no action was waiting. The name must match exactly: dropping "API:1" leaves
    // "API:12" alone.
    suspended.erase(macroName);
    return before - pending.size();
}

void MacroActionHandler::execute()
{
    kova::TMutexLocker locker(mutex);
    pending.clear();
}

}  // namespace vms_common::kova_core_client
