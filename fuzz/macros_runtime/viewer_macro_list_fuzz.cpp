// Feeds arbitrary texts to the receiver of the viewer macro list, as the user-server link hands them over:
// the first byte chooses a whole list, one updated macro or a removal. Besides memory errors it checks that
// the refresh hands the engine exactly the list the receiver keeps, in its order.
#include "client/macros/runtime/viewer_macro_api_client.h"
#include "client/macros/runtime/viewer_macro_engine.h"
#include "common/base/lists/typed_list.h"
#include "common/macros/client/macro_action_handler.h"
#include "common/macros/macro/kova_macro.h"
#include "fuzz/fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One engine for the whole run, as the client has; no message poster: the refresh is run here.
    static client_macros::ViewerMacroEngine engine;
    client_macros::ViewerMacroApiClient client;
    client.setTargets(nullptr, &engine);
    if (size == 0) {
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
    case 0:
        client.macrosReceived(text);
        break;
    case 1:
        client.macrosReceived(text);
        client.macroUpdated(text);
        break;
    default: {
        client.macrosReceived(text);
        int32_t id = 0;
        std::memcpy(&id, text.data(), std::min(sizeof id, text.size()));
        client.macroRemoved(id);
        break;
    }
    }
    client.refresh();
    const std::vector<vms_common::kova_core_client::MacroViewer> kept = client.macros();
    kova::TReadLocker reader(*engine.macroList().lock);
    fuzzCheck(engine.macroList().Count() == static_cast<int>(kept.size()));
    for (size_t i = 0; i < kept.size(); ++i) {
        const auto* macro = static_cast<const vms_common::kova_core_client::MacroViewer*>(engine.macroList()[i]);
        fuzzCheck(macro->name == kept[i].name && macro->id == kept[i].id);
        fuzzCheck(macro->actionHandler == &engine.actionHandler());
    }
    return 0;
}
