// The main controller's viewer macro engine: the engine of the viewer macros at run time, bound to the live
// and setup modes' controllers once they exist. For MainControllerParts:
//
//   parts.viewerMacroEngine = [] { return std::make_unique<ViewerMacroEngineEntry>(); };
//   parts.macroApiClient = [] { return std::make_unique<client_macros::ViewerMacroApiClient>(); };
//
// A controller the client does not have yet leaves the handler unbound: its actions are dropped with the
// handler's error line, and init names what is missing once in the log. UI thread only, except
// executeApiAction.
#pragma once

#include "client/app/viewer_macro_engine.h"

#include <memory>

namespace client_macros {
class ViewerMacroEngine;
}

class ViewerMacroEngineEntry : public ViewerMacroEngine {
public:
    ViewerMacroEngineEntry();
    ~ViewerMacroEngineEntry() override;

    void stop() override;
    bool executeApiAction(const vms_common::kova_core::TAction& action) override;
    bool executeConnectionAction(const vms_common::kova_core::TAction& action,
                                 const vms_common::kova_core_client::ApiActionSource& source) override;
    void dropConnectionActions(const vms_common::kova_core_client::ApiActionSource& source) override;
    void setPeerAnswer(std::function<void(const std::string& macroName, const std::string& text)> answer) override;
    void setActive(bool active) override;
    void periodicStep(const kova::TDateTime& now) override;
    void executeMacro(const std::string& macroName) override;
    void queueSignal(const vms_common::kova_core::TSignal& signal) override;
    void init(MonitorsCtrl* monitors, vms_common::kova_core_client::TCtrlUserServerConnection* userServer) override;
    void keyboardFunctionKey(int key) override;
    void setViewerParts(TCtrlMainViewer* viewer, TCtrlMainAdmin* admin, CtrlServers* servers,
                        vms_common::kova_core_client::IMacroApiClient* macroApi) override;

    client_macros::ViewerMacroEngine& engine() { return *engine_; }

private:
    struct Sources;
    std::unique_ptr<Sources> sources_;
    // Goes before the sources it points to.
    std::unique_ptr<client_macros::ViewerMacroEngine> engine_;
};
