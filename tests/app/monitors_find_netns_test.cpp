// The monitors' find dialog against the LAN discovery for real, over a veth pair between two network
// namespaces. The far host (192.168.77.2) is another client configured as video wall (its
// DiscoveryResponseThread announcing "Wall A" and "Wall B") and, on a second address (192.168.77.3), a
// decoder played by a python3 peer on the stations' port. On the near host the monitors controller with
// its setup screens opens the dialog as the operator does, the search is set up as the main controller sets
// it up, the discovery task runs and its result goes through the main event dispatcher into the open
// dialog; then "Select All" and "Add". A monitor already configured ("Wall A") shows disabled and is not
// added.
#include "client/app/main_event_dispatcher.h"
#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitors_ctrl.h"
#include "client/monitors/monitors_model.h"
#include "client/monitors/setup/find_remote_tovan_view.h"
#include "client/monitors/setup/monitors_setup_screens.h"
#include "client/widgets/controls/custom_label.h"
#include "client/widgets/controls/custom_push_button.h"
#include "common/server_link/discovery/discovery_response_thread.h"
#include "common/server_link/discovery/kova_discover_task.h"
#include "tests/common/test_support.h"
#include "tests/peers/netns_runner.h"

#include <QApplication>
#include <QCheckBox>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vms_common::kova_core::TTaskKovaDiscover;
using vms_common::kova_core_client::DiscoveryResponseThread;

// The decoder: receives on the stations' port of every address, answers the first request as a "QMF-100"
// decoder from its own address 192.168.77.3, prints "ready" first and then how many requests it answered;
// it ends after its answer or after 30 s.
constexpr const char* kFindDecoderPeer = R"PY(
import socket, struct, time
def field(fid, text):
    data = text.encode() + b"\0"
    data += b"\0" * (-len(data) % 4)
    return struct.pack("<II", (2 << 28) | (1 + len(data) // 4), fid) + data
def packet(cmd, fields):
    body = b"".join(fields)
    item = struct.pack("<II", (2 << 28) | (1 + len(body) // 4), cmd) + body
    return struct.pack("<I", 16 + len(item)) + b"\0" * 16 + item
listen = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
listen.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
listen.bind(("0.0.0.0", 51412))
own = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
own.bind(("192.168.77.3", 0))
print("ready", flush=True)
listen.settimeout(0.2)
answered = 0
end = time.time() + 30
while time.time() < end and answered == 0:
    try:
        data, peer = listen.recvfrom(65536)
    except socket.timeout:
        continue
    cmd = struct.unpack_from("<I", data, 24)[0] if len(data) >= 28 else 0
    if cmd == 0x20020003:
        own.sendto(packet(0x30020001, [field(0x110006, "4.1"), field(0x110006, "QMF-100"),
                                       field(0x110006, "00-1a-2b-3c-4d-5e"), field(0x110006, "")]), peer)
        answered += 1
print("answered %d" % answered, flush=True)
)PY";

std::string findPeerLine(FILE* output)
{
    char line[512] = {};
    std::string text = output != nullptr && std::fgets(line, sizeof line, output) != nullptr ? line : "";
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

// The open dialog as the operator sees it: the count, then each row's cells and whether it can be checked.
std::string findDialogText(FindRemoteTovanView& dialog)
{
    QTableWidget* table = dialog.form()->lvDeviceList;
    std::string text = dialog.form()->laDeviceCount->text().toStdString();
    for (int row = 0; row < table->rowCount(); ++row) {
        text += " [";
        for (int column = 0; column < table->columnCount(); ++column) {
            const QTableWidgetItem* item = table->item(row, column);
            text += (column > 0 ? "|" : "") + (item != nullptr ? item->text().toStdString() : std::string());
        }
        const bool enabled = (table->item(row, 0)->flags() & Qt::ItemIsEnabled) != 0;
        text += enabled ? "]" : " disabled]";
    }
    return text;
}

std::string findNearRoad(const vexor::test::VethSide& side)
{
    if (!side.wait(20s)) {
        return "far not ready";
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "monitors_find";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    const vexor::test::TempDir folder;
    std::string report;
    {
        MonitorsCtrl monitors(folder.file("localmonitors.ini"));
        auto screens = std::make_unique<MonitorsSetupScreens>();
        MonitorsSetupScreens* setup = screens.get();
        monitors.setScreens(std::move(screens));
        monitors.currentUserName = [] { return std::string("anna"); };
        monitors.init({});
        TKovaMonitor* configured = monitors.createMonitor();
        configured->setType(ILayoutMonitorView::kRemoteClient);
        configured->setName("Wall A");
        configured->setAddress("192.168.77.2");

        TTaskKovaDiscover task(-1, true);
        task.product = "Vexor Client";
        task.version = "2.2";
        task.installCallbacks();
        task.setListening(15, 100ms);
        MainEventDispatcher dispatcher;
        dispatcher.discovery = &task;
        dispatcher.setMonitors(&monitors);

        // The task runs here instead of on the task runner; its end is the dispatcher's message 49. The
        // answer reaches the dialog while it runs modally, as in the program; then Select All and Add.
        FindRemoteTovanView* dialog = setup->findDialog();
        const auto searchAndAdd = [&](bool decoders) {
            QTimer::singleShot(0, [&, decoders] {
                prepareMonitorSearch(task, decoders);
                task.run();
                dispatcher.handleEvent(49, 0, 0);
                report += (decoders ? "decoders: " : "clients: ") + findDialogText(*dialog);
                dialog->form()->cxSelectAll->click();
                report += " checked " + std::to_string(dialog->checkedStations().Count()) + "; ";
                dialog->form()->btOk->click();
                // Add stays disabled with nothing checked: the dialog is closed as the operator would.
                if (dialog->isVisible()) {
                    report += "cancelled; ";
                    dialog->form()->btCancel->click();
                }
            });
        };
        monitors.onFindClients = [&] { searchAndAdd(false); };
        monitors.onFindDecoders = [&] { searchAndAdd(true); };
        monitors.findClients();
        monitors.findDecoders();
        for (TKovaMonitor* monitor : monitors.model().monitors) {
            if (monitor->kind() != ILayoutMonitorView::kLocalScreen) {
                report += monitor->name() + "@" + monitor->address() + " kind " + std::to_string(monitor->kind()) + ";";
            }
        }
    }
    side.signal();
    return report;
}

std::string findFarRoad(const vexor::test::VethSide& side, const std::string& ip, const std::string& peerCommand)
{
    if (!vexor::test::runIp(ip, {"addr", "add", "192.168.77.3/24", "dev", "v1"})) {
        return "no second address";
    }
    DiscoveryResponseThread responder;
    responder.setMonitors(kova::StringList(std::vector<std::string>{"Wall A", "Wall B"}));
    responder.SetActive(true);
    FILE* peer = ::popen(peerCommand.c_str(), "r");
    if (peer == nullptr) {
        return "no python";
    }
    const std::string ready = findPeerLine(peer);
    side.signal();
    const std::string answered = findPeerLine(peer);
    ::pclose(peer);
    side.wait(60s);
    responder.Terminate();
    return ready == "ready" ? answered : "peer: " + ready;
}

TEST(MonitorsFind_netns, TheDialogListsAnotherClientsWallMonitorsAndADecoderAndAddsTheNewOnes)
{
    VEXOR_REQUIRE_PROGRAM(ip, "ip");
    VEXOR_REQUIRE_PROGRAM(python3, "python3");
    const vexor::test::TempDir folder;
    const std::string script = folder.file("decoder_peer.py");
    std::ofstream(script) << kFindDecoderPeer;
    const std::string peerCommand = python3 + " " + script;
    const auto run = vexor::test::runOnVethPair(
        findNearRoad, [&](const vexor::test::VethSide& side) { return findFarRoad(side, ip, peerCommand); }, 120s);
    VEXOR_REQUIRE_NAMESPACE(run);
    // The client search lists the wall's two monitors; "Wall A" is configured already: shown disabled,
    // left out by "Select All", so Add makes "Wall B" alone. The decoder search right after it asks the
    // network again and finds the decoder with its MAC address as the table writes it. (The discovery files
    // a decoder under kind code 1, which the table's device class column names "Camera".) The monitors
    // follow in the model's order, by kind.
    EXPECT_EQ(run.text,
              "clients: 2 Results [192.168.77.2|Vexor Videowall|Wall A disabled] [192.168.77.2|Vexor Videowall|Wall B]"
              " checked 1; decoders: 1 Result [192.168.77.3|00:1A:2B:3C:4D:5E|Camera|Kova|QMF-100|] checked 1; "
              "Decoder 1@192.168.77.3 kind 1;Wall A@192.168.77.2 kind 2;Wall B@192.168.77.2 kind 2;|answered 1");
}

}  // namespace
