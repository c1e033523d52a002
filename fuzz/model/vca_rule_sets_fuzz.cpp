// Any text as the rule-set list a camera answers, with the rule sets embedded in it: reading never fails,
// the list written back and read again holds the same rule sets under the same file names, and rule sets
// that could not be read go back as they came. (As element text they pass through XML's end-of-line
// handling: a CR comes back as LF, and a text of white space alone comes back empty.)
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/model/analytics/vca/xml/vca_xml_converter.h"
#include "fuzz/fuzz_check.h"

namespace {

// The text as XML element text reads back: CR LF and CR as LF, white space alone as nothing.
std::string vcaRuleSetsFuzzAsElementText(const std::string& text)
{
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            result += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            result += text[i];
        }
    }
    return result.find_first_not_of(" \t\n") == std::string::npos ? std::string() : result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using vms_common::kova_core::PelmarVcaModel;
    using vms_common::kova_core::VcaXmlConverter;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const VcaXmlConverter converter;
    ryx::mvc::Model<PelmarVcaModel> list;
    list.add(PelmarVcaModel());
    list.items[0].name = "Entrance";
    list.items[0].setSelection(3, "zone");
    converter.parseRuleSets(text, list);
    fuzzCheck(list.current >= -1 && list.current < static_cast<int>(list.items.size()));

    ryx::mvc::Model<PelmarVcaModel> again;
    converter.parseRuleSets(converter.writeRuleSets(list), again);
    fuzzCheck(again.items.size() == list.items.size());
    for (size_t i = 0; i < list.items.size(); ++i) {
        const PelmarVcaModel& first = list.items[i];
        const PelmarVcaModel& second = again.items[i];
        fuzzCheck(second.fileName == first.fileName);
        fuzzCheck(second.parsed == first.parsed);
        fuzzCheck(first.parsed || second.originalText == vcaRuleSetsFuzzAsElementText(first.originalText));
        fuzzCheck(second.ruleSetType == first.ruleSetType);
    }
    return 0;
}
