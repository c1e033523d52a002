// A recording server's status document as it arrives: any text, into the servers page's general tab, its
// "Server Status" tab and the connected-clients dialog. Nothing may crash; the dialog shows exactly the
// model's rows under a total that counts them; every bandwidth reads as a finite number of megabits; the
// labels show the texts as plain text.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include <QLabel>
#include <QTableWidget>

#include "client/admin/servers/ctrl_servers.h"
#include "client/admin/servers/tabs/client_connection_status_view.h"
#include "client/admin/servers/tabs/ctrl_server_tab_server_status.h"
#include "client/views/admin/ctrl_client_connection_status.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_widgets_application.h"

namespace {

// "12.34 Mb/s" with a finite number in the C locale.
bool serverStatusFuzzBandwidth(const std::string& text)
{
    const std::string unit = " Mb/s";
    if (text.size() <= unit.size() || text.compare(text.size() - unit.size(), unit.size(), unit) != 0) {
        return false;
    }
    double value = 0;
    const char* end = text.data() + text.size() - unit.size();
    const auto [rest, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && rest == end && std::isfinite(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzWidgetsApplication();
    static CtrlServers* servers = [] {
        auto* made = new CtrlServers();
        made->init();
        return made;
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);
    servers->tabs().systemStatusReceived(text);

    const CtrlClientConnectionStatus& connections = *servers->tabs().clientConnectionStatus();
    const auto* dialog = dynamic_cast<const ClientConnectionStatusView*>(connections.view());
    fuzzCheck(dialog != nullptr);
    const ClientConnectionStatusModel& model = connections.model();
    const auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("twClients"));
    const auto* summary = dialog->findChild<QLabel*>(QStringLiteral("laSummary"));
    fuzzCheck(table != nullptr && summary != nullptr);
    fuzzCheck(table->rowCount() == static_cast<int>(model.connections.size()));
    fuzzCheck(model.desktopClientCount >= 0 &&
              static_cast<size_t>(model.desktopClientCount) <= model.connections.size());
    fuzzCheck(summary->text().startsWith(
        QStringLiteral("Total: %1, ").arg(static_cast<qulonglong>(model.connections.size()))));

    const ServerTabServerStatusModel& status = servers->tabs().serverStatus()->model;
    for (const std::string* bandwidth : {&status.networkBandwidthIn, &status.networkBandwidthOut,
                                         &status.diskBandwidthRead, &status.diskBandwidthWrite}) {
        fuzzCheck(serverStatusFuzzBandwidth(*bandwidth));
    }
    for (const QLabel* label : servers->tabs().serverStatus()->view()->findChildren<QLabel*>()) {
        fuzzCheck(label->textFormat() == Qt::PlainText);
    }
    return 0;
}
