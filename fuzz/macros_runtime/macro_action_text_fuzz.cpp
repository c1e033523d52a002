// Feeds arbitrary action texts (the XML form the command API and the user server send) through the
// viewer macro engine's command-API entry and the client macro action handler, over the real controllers
// of the viewer on the offscreen platform. Actions that would open modal windows, write export files or
// send web requests off this machine are left out. Besides memory errors it checks that a completed
// sequence leaves the queue empty once the handler has run, unless a wait holds it.
#include "client/export/controller/export_controller.h"
#include "client/macros/runtime/client_macro_controllers.h"
#include "client/macros/runtime/viewer_macro_engine.h"
#include "client/monitors/monitors_ctrl.h"
#include "client/monitors/multilayouts/multi_layout_controller.h"
#include "client/viewer/controllers/layout_controller.h"
#include "client/viewer/controllers/playback_controller.h"
#include "common/base/models/generic_model.h"
#include "common/base/text/text_conversions.h"
#include "common/macros/actions/macro_action.h"
#include "common/macros/catalogues/macro_catalogues.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/userserver/user_server_connection.h"
#include "fuzz/fuzz_check.h"

#include <QApplication>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

namespace {

class FuzzServers : public client_macros::MacroServers {
public:
    vms_common::kova_core_client::TKovaServerList* serverList() override { return &list; }
    std::string currentHost() override { return std::string(); }
    vms_common::kova_core_client::TKovaServerList list{true};
};
class FuzzWarnings : public client_macros::MacroSystemWarnings {
public:
    bool isViewVisible() override { return true; }
    void showSystemEventView() override {}
};
class FuzzMicrophone : public client_macros::MacroMicrophone {
public:
    void setConversation(const std::string&, bool) override {}
};
class FuzzMultiEditor : public IMultiLayoutEditor, public GenericView {
public:
    GenericView* modelView() override { return this; }
    void update(const GenericModel*) override {}
    int currentListRow() const override { return -1; }
    int currentViewRow() const override { return -1; }
    void run() override {}
};

struct FuzzViewer {
    FuzzViewer()
    {
        monitors.init({});
        layouts.layoutsStore().setText(
            "[Desk]\r\nid=d1\r\nVersion=2\r\nWidth=1280\r\nHeight=1024\r\nPanelCount=2\r\n"
            "Panel.1.Type=20\r\nPanel.1.Width=600\r\nPanel.1.Height=300\r\nPanel.1.Id=1\r\n"
            "Panel.2.Type=1\r\nPanel.2.Left=600\r\nPanel.2.Width=600\r\nPanel.2.Height=300\r\n"
            "Panel.2.Id=2\r\n\r\n");
        layouts.setLayoutMonitors(monitors.monitors());
        multi.init();
        client_macros::VexorClientControllers controllers;
        controllers.monitors = &monitors;
        controllers.layouts = &layouts;
        controllers.multiLayouts = &multi;
        controllers.signalList = &signalList;
        controllers.servers = &servers;
        controllers.playback = &playbacks[0];
        controllers.systemWarnings = &warnings;
        controllers.exporter = &exporter;
        controllers.systemTab = &microphone;
        controllers.userServer = &userServer;
        engine.actionHandler().playSound = [](const std::string&) { return false; };
        engine.init(controllers);
    }

    MonitorsCtrl monitors;
    std::array<TCtrlPlayback, 2> playbacks;
    TCtrlLayout layouts{playbacks};
    FuzzMultiEditor editor;
    MultiLayoutController multi{editor};
    vms_common::kova_core::TSignalList signalList;
    FuzzServers servers;
    FuzzWarnings warnings;
    CtrlExport exporter{nullptr};
    FuzzMicrophone microphone;
    vms_common::kova_core_client::TCtrlUserServerConnection userServer;
    client_macros::ViewerMacroEngine engine;
};

FuzzViewer& fuzzViewer()
{
    static int argc = 1;
    static char name[] = "macro_action_text_fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QApplication(argc, argv);
    }();
    (void)app;
    // Kept for the whole run; the process ends without tearing the viewer down.
    static FuzzViewer* viewer = new FuzzViewer();
    return *viewer;
}

bool fuzzLeftOut(const std::string& lowerName)
{
    static const std::set<std::string> leftOut{"showmessagebox",
                                               "showsystemwarningdialog",
                                               "showexportimagedialog",
                                               "showbookmarkdialog",
                                               "exportvideotag",
                                               "get",
                                               "post",
                                               "put",
                                               "update",
                                               "delete"};
    return leftOut.count(lowerName) != 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzViewer& viewer = fuzzViewer();
    vms_common::kova_core::TAction action;
    action.fromText(std::string(reinterpret_cast<const char*>(data), size));
    if (fuzzLeftOut(kova::lowerCase(action.text))) {
        return 0;
    }
    // Every input ends its sequence, so that each one runs.
    action.endOfSequence = true;
    viewer.engine.executeApiAction(action);
    viewer.engine.actionHandler().execute();
    client_macros::ClientMacroActionHandler& handler = viewer.engine.actionHandler();
    kova::TMutexLocker locker(handler.mutex);
    // Only a wait holds actions back.
    fuzzCheck(handler.pending.empty() || !handler.suspended.empty());
    // The next input starts afresh.
    handler.pending.clear();
    handler.suspended.clear();
    return 0;
}
