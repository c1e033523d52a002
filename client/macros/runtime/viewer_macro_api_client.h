// The user-server link's news about the operator's viewer macros: the whole list, one changed macro, a
// removed id and the answer whether a macro name is taken. The client keeps the list and, after every
// change, hands it on the UI thread to the viewer macros page and to the viewer macro engine.
//
//   ViewerMacroApiClient client;
//   link.init(&client);                          // the link calls it on its receiving thread
//   client.setTargets(&viewerMacrosPage, &engine);
//
// The list text is an ini text, one section per macro in the macro ini form; a changed macro comes as the
// section "macro" of its own ini text. Every refresh is a function posted as object message 112, which the
// UI thread runs in posting order; a post without an installed message poster is dropped.
#pragma once

#include "client/macros/pages/viewer_macro_list_target.h"
#include "common/server_link/userserver/macro_api_client.h"

#include <cstdint>
#include <functional>
#include <shared_mutex>
#include <string>
#include <vector>

namespace vms_common::kova_core_client {
class MacroViewer;
}

namespace client_macros {

class ViewerMacroEngine;

class ViewerMacroApiClient : public vms_common::kova_core_client::IMacroApiClient {
public:
    static constexpr int kRunFunctionMessage = 112;

    ViewerMacroApiClient();
    ~ViewerMacroApiClient() override;
    ViewerMacroApiClient(const ViewerMacroApiClient&) = delete;
    ViewerMacroApiClient& operator=(const ViewerMacroApiClient&) = delete;

    // Not owned; either may be null. UI thread, before the link delivers anything.
    void setTargets(ViewerMacroListTarget* page, ViewerMacroEngine* engine);

    // On the link's receiving thread.
    void macrosReceived(const std::string& text) override;
    void macroUpdated(const std::string& text) override;
    void macroRemoved(int32_t id) override;
    void macroNameExists(bool exists) override;

    // The list as it stands (a copy).
    std::vector<vms_common::kova_core_client::MacroViewer> macros() const;
    // Whether a whole list came since the start or the last forget.
    bool listReceived() const;

    // UI thread, at a logout: the list is emptied, the engine runs none of its macros and the page forgets
    // them, so that no user's macros are shown to or run for the next one; a list is awaited again.
    void forget();
    // UI thread, once the user is applied: the page hears that the list is awaited unless it came already.
    void awaitList();

    // UI thread: hands the list to both targets.
    void refresh();

private:
    // Posts the refresh, and what is to follow it on the UI thread.
    void postRefresh(std::function<void()> after = nullptr);
    // UI thread: the page's saveAnswered.
    void answerSave(int32_t id, const std::string& tag, bool removed);

    mutable std::shared_mutex lock_;
    // Guarded by lock_. Their action handler is not set.
    std::vector<vms_common::kova_core_client::MacroViewer> macros_;
    bool received_ = false;
    ViewerMacroListTarget* page_ = nullptr;  // Not owned.
    ViewerMacroEngine* engine_ = nullptr;  // Not owned.
};

}  // namespace client_macros
