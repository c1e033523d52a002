// Feeds arbitrary texts to the reading of the "layoutstatus" documents that the recording servers pass on
// from other clients, against three monitors of other clients (two of them named alike at addresses where one
// begins like the other). Besides memory errors it checks what must hold for any document.
#include "client/app/ctrl_main_viewer.h"
#include "fuzz/fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

std::vector<LayoutStatusTarget> layoutStatusFuzzTargets()
{
    std::vector<LayoutStatusTarget> targets(3);
    targets[0].address = "10.0.0.1";
    targets[0].name = "Wall";
    targets[1].address = "10.0.0.12";
    targets[1].name = "Wall";
    targets[2].address = "192.168.1.5";
    targets[2].name = "Desk";
    targets[2].shows = true;
    targets[2].layoutId = "L-1";
    return targets;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<LayoutStatusTarget> targets = layoutStatusFuzzTargets();
    size_t changes = 0;
    const bool changed = applyLayoutStatusDocument(text, targets, [&](size_t target, const std::string& layoutId) {
        fuzzCheck(target < targets.size());
        // A layout that differs from what the monitor shows, or a monitor that shows none.
        fuzzCheck(!targets[target].shows || targets[target].layoutId != layoutId);
        ++changes;
        return layoutId == "L-1" || layoutId == "L-2";
    });
    fuzzCheck(changed == (changes > 0));
    for (const LayoutStatusTarget& target : targets) {
        fuzzCheck(target.shows || target.layoutId.empty());
        fuzzCheck(!target.shows || target.layoutId == "L-1" || target.layoutId == "L-2");
    }
    return 0;
}
