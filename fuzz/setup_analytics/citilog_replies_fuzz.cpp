// What the Citilog page takes from its server: a websocket text (read for the Citilog status) and a load
// body of the settings service (parsed as the client parses it, then shown in the fields). Nothing may
// crash; the status label reads "Connected" or "Disconnected" once it was set; the port field stays in
// its range; a body that is not an object leaves the defaults.
#include <cstdint>
#include <string>

#include "client/setup/analytics/citilog/citilog_service.h"
#include "client/setup/analytics/citilog/citilog_view.h"
#include "common/marshalling/json/marshalling_json.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_widgets_application.h"

#include <QLabel>
#include <QSpinBox>

#include <nlohmann/json.hpp>

// Fontconfig keeps the caches of the first font lookup until the process ends.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzWidgetsApplication();
    // The page never connects here: its client is made but not started.
    static auto* page = new CitilogView(nullptr);
    const std::string text(reinterpret_cast<const char*>(data), size);

    // The websocket text as the client hands it on (a debug report, read for the Citilog status).
    page->onError(2, 2, text);
    const QString status = page->findChild<QLabel*>("citilogStatus")->text();
    fuzzCheck(status == "-" || status == "Connected" || status == "Disconnected");

    CitilogService& service = page->service();
    const nlohmann::json body = vms_common::marshalling::json::parseText(text);
    service.clear();
    service.onLoad(body);
    service.onLoaded();
    if (!body.is_object()) {
        fuzzCheck(service.host().empty());
        fuzzCheck(service.port() == CitilogService::kDefaultPort);
    }
    const int port = page->findChild<QSpinBox*>("sbPort")->value();
    fuzzCheck(port >= 1 && port <= 65535);
    return 0;
}
