/*
 * Holds the viewer macros that the link delivers and feeds them to a page and an engine. The
 * link's callbacks parse outside the lock, edit the list under the write lock and post a function;
 * that function reads the list when it runs, so it hands over the state of that moment. The two
 * targets and the received flag share the lock with the list. A null target is skipped, so news
 * that comes before setTargets stays in the list only.
 */
#include "client/macros/runtime/viewer_macro_api_client.h"

#include "common/base/text/text_conversions.h"

#include "client/macros/runtime/viewer_macro_engine.h"
#include "common/base/ini/ini_file.h"
#include "common/macros/client/macro_action_handler.h"
#include "common/macros/macro/macro_ini.h"
#include "common/system/logger/logger_exception.h"
#include "common/system/messages/message_poster.h"

#include <functional>
#include <memory>
#include <mutex>

namespace client_macros {

using vms_common::kova_core_client::MacroViewer;

namespace {

// A macro read from a section; missing keys take the reader's defaults.
MacroViewer apiClientReadMacro(const kova::TIniFile& ini, const std::string& section)
{
    MacroViewer macro;
    vms_common::kova_core::readMacroIni(section, ini, macro);
    // The engine puts its own handler into the copies it makes in setMacros.
    macro.actionHandler = nullptr;
    return macro;
}

}  // namespace

ViewerMacroApiClient::ViewerMacroApiClient() = default;

ViewerMacroApiClient::~ViewerMacroApiClient() = default;

void ViewerMacroApiClient::setTargets(ViewerMacroListTarget* page, ViewerMacroEngine* engine)
{
    std::unique_lock<std::shared_mutex> writer(lock_);
    page_ = page;
    engine_ = engine;
}

void ViewerMacroApiClient::macrosReceived(const std::string& text)
{
    vms_common::logger::guardedCall("ViewerMacroApiClient::macrosReceived", [&] {
        kova::TIniFile ini(nullptr, false);
        ini.setText(text);
        std::vector<MacroViewer> fresh;
        // The new list is built before the lock is taken: readers wait only for the swap, and an
        // exception while parsing leaves the old list in place.
        for (const std::string& section : ini.getSections()) {
            fresh.push_back(apiClientReadMacro(ini, section));
        }
        std::unique_lock<std::shared_mutex> writer(lock_);
        macros_.swap(fresh);
        // Set for an empty list too, which tells "no macros" from "not arrived yet".
        received_ = true;
        postRefresh();
    });
}

void ViewerMacroApiClient::macroUpdated(const std::string& text)
{
    vms_common::logger::guardedCall("ViewerMacroApiClient::macroUpdated", [&] {
        kova::TIniFile ini(nullptr, false);
        ini.setText(text);
        MacroViewer macro = apiClientReadMacro(ini, "macro");
        std::unique_lock<std::shared_mutex> writer(lock_);
        // A changed macro moves to the end: with ids 3, 5, 8 an update of 5 gives 3, 8, 5. An
        // unknown id is simply appended.
        for (auto it = macros_.begin(); it != macros_.end(); ++it) {
            if (it->id == macro.id) {
                macros_.erase(it);
                break;
            }
        }
        // Copied by value, because the posted function runs after macro is gone.
        const int32_t id = macro.id;
        const std::string tag = vms_common::core::base64Encode(macro.tag, sizeof(macro.tag));
        macros_.push_back(macro);
        postRefresh([this, id, tag] { answerSave(id, tag, false); });
    });
}

void ViewerMacroApiClient::macroRemoved(int32_t id)
{
    vms_common::logger::guardedCall("ViewerMacroApiClient::macroRemoved", [&] {
        std::unique_lock<std::shared_mutex> writer(lock_);
        for (auto it = macros_.begin(); it != macros_.end(); ++it) {
            if (it->id == id) {
                macros_.erase(it);
                break;
            }
        }
        // Posted even when no entry had the id, so the page gets its answer either way.
        postRefresh([this, id] { answerSave(id, std::string(), true); });
    });
}

void ViewerMacroApiClient::macroNameExists(bool exists)
{
    // The list is unchanged, so no refresh is posted. The page is looked up when the function runs
    // and called after the lock is released.
    auto answer = std::make_shared<std::function<void()>>([this, exists] {
        ViewerMacroListTarget* page = nullptr;
        {
            std::shared_lock<std::shared_mutex> reader(lock_);
            page = page_;
        }
        if (page) {
            page->setNameExists(exists);
        }
    });
    postObject(kRunFunctionMessage, answer);
}

std::vector<MacroViewer> ViewerMacroApiClient::macros() const
{
    std::shared_lock<std::shared_mutex> reader(lock_);
    return macros_;
}

bool ViewerMacroApiClient::listReceived() const
{
    std::shared_lock<std::shared_mutex> reader(lock_);
    return received_;
}

void ViewerMacroApiClient::forget()
{
    // The targets are called without the lock. A refresh posted earlier but run after this finds
    // the emptied list and cannot bring the old macros back.
    ViewerMacroListTarget* page = nullptr;
    ViewerMacroEngine* engine = nullptr;
    {
        std::unique_lock<std::shared_mutex> writer(lock_);
        macros_.clear();
        received_ = false;
        page = page_;
        engine = engine_;
    }
    if (engine) {
        engine->setMacros({});
    }
    if (page) {
        page->forgetMacros();
    }
}

void ViewerMacroApiClient::awaitList()
{
    ViewerMacroListTarget* page = nullptr;
    {
        std::shared_lock<std::shared_mutex> reader(lock_);
        if (received_) {
            return;
        }
        page = page_;
    }
    if (page) {
        page->awaitMacros();
    }
}

void ViewerMacroApiClient::postRefresh(std::function<void()> after)
{
    // One function a change: the page hears of a save's answer after the refresh it brought.
    postObject(kRunFunctionMessage, std::make_shared<std::function<void()>>([this, after = std::move(after)] {
                   // The function holds a bare this, so the client has to outlive whatever it has
                   // posted.
                   refresh();
                   if (after) {
                       after();
                   }
               }));
}

void ViewerMacroApiClient::answerSave(int32_t id, const std::string& tag, bool removed)
{
    ViewerMacroListTarget* page = nullptr;
    {
        std::shared_lock<std::shared_mutex> reader(lock_);
        page = page_;
    }
    if (page) {
        page->saveAnswered(id, tag, removed);
    }
}

void ViewerMacroApiClient::refresh()
{
    // Held through the calls below, so a target must not call back into anything here that takes
    // the write lock.
    std::shared_lock<std::shared_mutex> reader(lock_);
    if (page_) {
        page_->setMacros(macros_);
        // A single update before the whole list shows its macro but does not end the page's wait.
        if (received_) {
            page_->macrosArrived();
        }
    }
    if (engine_) {
        engine_->setMacros(macros_);
    }
}

}  // namespace client_macros
