// Any text as one rule set, in the search-request form of the rule-set analytics or the counting form:
// reading never fails, and the rule set written and read again has the same kind and the same shapes,
// each with as many points.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/model/analytics/vca/xml/vca_xml_converter.h"
#include "fuzz/fuzz_check.h"

namespace {

using vms_common::kova_core::PelmarVcaModel;

template <typename Shapes>
void vcaRuleSetFuzzSameShapes(const Shapes& first, const Shapes& second)
{
    fuzzCheck(first.size() == second.size());
    for (size_t i = 0; i < first.size(); ++i) {
        fuzzCheck(first[i].points.size() == second[i].points.size());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using vms_common::kova_core::VcaXmlConverter;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const VcaXmlConverter converter;
    PelmarVcaModel first;
    converter.parseRuleSet(text, first);
    PelmarVcaModel second;
    converter.parseRuleSet(converter.writeRuleSet(first), second);
    fuzzCheck(second.ruleSetType == first.ruleSetType);
    vcaRuleSetFuzzSameShapes(first.lines, second.lines);
    vcaRuleSetFuzzSameShapes(first.zones, second.zones);
    vcaRuleSetFuzzSameShapes(first.leftObjectZones, second.leftObjectZones);
    vcaRuleSetFuzzSameShapes(first.ignoreLines, second.ignoreLines);
    vcaRuleSetFuzzSameShapes(first.counters, second.counters);
    fuzzCheck(first.perspective.size() == second.perspective.size());
    fuzzCheck(first.minObjectBox.size() == second.minObjectBox.size());
    fuzzCheck(first.maxObjectBox.size() == second.maxObjectBox.size());
    fuzzCheck(first.perspectiveEnabled == second.perspectiveEnabled);
    fuzzCheck(first.maxObjectEnabled == second.maxObjectEnabled);
    return 0;
}
