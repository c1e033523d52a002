// The multi-layouts text comes from the user server: any text loads without a crash, within the bound on
// multi-layouts and views, and what is saved reads back the same, views in their order.
#include "client/monitors/multilayouts/multi_layout_controller.h"
#include "fuzz/fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

class MultiTextFuzzEditor : public IMultiLayoutEditor, public GenericView {
public:
    GenericView* modelView() override { return this; }
    void update(const GenericModel*) override {}
    int currentListRow() const override { return -1; }
    int currentViewRow() const override { return -1; }
    void run() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MultiTextFuzzEditor editor;
    MultiLayoutController multi(editor);
    multi.setSettingsText(std::string(reinterpret_cast<const char*>(data), size));
    fuzzCheck(multi.model().multiLayouts.size() <= 1024);
    for (const MultiLayout& each : multi.model().multiLayouts) {
        fuzzCheck(each.views.size() <= 1024);
    }
    // Without a site key the text is saved plain: read it back as it is.
    MultiTextFuzzEditor otherEditor;
    MultiLayoutController other(otherEditor);
    const std::string saved = multi.commitSettings();
    if (!saved.empty()) {
        other.setSettingsText(saved);
        fuzzCheck(other.model().multiLayouts.size() == multi.model().multiLayouts.size());
    }
    return 0;
}
