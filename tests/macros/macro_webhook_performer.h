// A small client action performer for tests: it performs the five webhook kinds the way the client's
// performer does (placeholders for the macros of its list, macro name and id into the parameters, the
// request built and queued at once) and records every other action it is handed, with the thread it ran on.
#pragma once

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/base/lists/typed_list.h"
#include "common/base/threads/thread_locks.h"
#include "common/macros/client/macro_action_handler.h"
#include "common/macros/webhook/action_webhook.h"

namespace vexor::test {

class WebhookPerformer : public vms_common::kova_core_client::MacroActionHandler {
public:
    struct Performed {
        std::string macroName;
        std::string kind;
        bool lastOfRun = false;
        std::thread::id thread;
        vms_common::action_webhook::UriQueueItem item;  // for the webhook kinds
    };

    ~WebhookPerformer() override = default;

    void execute() override
    {
        {
            std::lock_guard<std::mutex> lock(performedMutex_);
            ++executeCalls_;
        }
        for (;;) {
            std::unique_ptr<vms_common::kova_core_client::PendingMacroAction> entry;
            {
                kova::TMutexLocker locker(mutex);
                auto it = std::find_if(pending.begin(), pending.end(), [&](const auto& candidate) {
                    return suspended.count(candidate->macroName) == 0;
                });
                if (it == pending.end()) {
                    break;
                }
                entry = std::move(*it);
                pending.erase(it);
            }
            perform(*entry);
        }
        changed_.notify_all();
    }

    // The macros whose placeholders fill the actions of their runs; not owned.
    kova::TSharedSafeTypedList<vms_common::kova_core::TMacro*>* macros = nullptr;

    std::vector<Performed> performed() const
    {
        std::lock_guard<std::mutex> lock(performedMutex_);
        return performed_;
    }
    int executeCalls() const
    {
        std::lock_guard<std::mutex> lock(performedMutex_);
        return executeCalls_;
    }
    bool waitForPerformed(size_t count, std::chrono::seconds timeout = std::chrono::seconds(20)) const
    {
        std::unique_lock<std::mutex> lock(performedMutex_);
        return changed_.wait_for(lock, timeout, [&] { return performed_.size() >= count; });
    }

private:
    static std::string lower(std::string text)
    {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return text;
    }

    void perform(vms_common::kova_core_client::PendingMacroAction& entry)
    {
        Performed record{entry.macroName, entry.action.text, entry.lastOfRun, std::this_thread::get_id(), {}};
        // The placeholders are filled from the values the macro had when it ran (the entry's copy): the
        // macro's own map belongs to the macro thread, which may be writing it right now.
        bool known = false;
        if (macros) {
            kova::TReadLocker reader(*macros->lock);
            for (vms_common::kova_core::TMacro* macro : *macros) {
                known = known || (macro && lower(macro->name) == lower(entry.macroName));
            }
        }
        if (known) {
            vms_common::kova_core::TMacro filler;
            filler.eventParameters = entry.eventParameters;
            filler.fillPlaceholders(entry.action);
        }
        const std::string kind = lower(entry.action.text);
        if (kind == "get" || kind == "post" || kind == "put" || kind == "update" || kind == "delete") {
            entry.action.setString("macroname", entry.macroName);
            entry.action.setInteger("macroid", entry.macroId);
            record.item = vms_common::action_webhook::createUriQueueItem(entry.action, entry.eventParameters);
            webhook_.execute(record.item);
        }
        std::lock_guard<std::mutex> lock(performedMutex_);
        performed_.push_back(std::move(record));
    }

    vms_common::action_webhook::WebHook webhook_;
    mutable std::mutex performedMutex_;
    mutable std::condition_variable changed_;
    std::vector<Performed> performed_;  // Guarded by performedMutex_.
    int executeCalls_ = 0;  // Guarded by performedMutex_.
};

}  // namespace vexor::test
