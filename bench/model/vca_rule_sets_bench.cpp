// A camera's rule-set list of 8 rule sets with 8 zones each (and an ignore line, the perspective and both
// boxes), written as the document a save sends and read back into the list as an answer is. The reference
// is pugixml alone on the same texts: load_string and save of the list document and of each rule set's
// document embedded in it, the least any XML round trip of this list does.
#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "common/model/analytics/vca/xml/vca_xml_converter.h"

namespace {

using vms_common::kova_core::PelmarVcaModel;
using vms_common::kova_core::VcaXmlConverter;
using VcaBenchRuleSets = ryx::mvc::Model<PelmarVcaModel>;

const VcaBenchRuleSets& vcaBenchList()
{
    static const VcaBenchRuleSets list = [] {
        VcaBenchRuleSets rules;
        for (int i = 0; i < 8; ++i) {
            PelmarVcaModel ruleSet;
            ruleSet.ruleSetType = "zone";
            ruleSet.name = "Rule set " + std::to_string(i);
            ruleSet.setZoneCount(8, false);
            for (size_t zone = 0; zone < ruleSet.zones.size(); ++zone) {
                ruleSet.zones[zone].eventText = "Zone & <" + std::to_string(zone) + ">";
                ruleSet.zones[zone].shapeTime = 1.5f;
            }
            ruleSet.setIgnoreLineCount(1, false);
            ruleSet.perspectiveEnabled = true;
            rules.add(ruleSet);
        }
        return rules;
    }();
    return list;
}

std::string vcaBenchSave(const pugi::xml_document& document)
{
    std::ostringstream out;
    document.save(out, "\t", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

void BM_VcaRuleSetListWriteAndRead(benchmark::State& state)
{
    const VcaXmlConverter converter;
    const VcaBenchRuleSets& list = vcaBenchList();
    VcaBenchRuleSets back;
    for (auto _ : state) {
        const std::string text = converter.writeRuleSets(list);
        converter.parseRuleSets(text, back);
        benchmark::DoNotOptimize(back.items.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(converter.writeRuleSets(list).size()));
}
BENCHMARK(BM_VcaRuleSetListWriteAndRead)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_PugixmlLoadAndSaveSameTexts(benchmark::State& state)
{
    const std::string text = VcaXmlConverter().writeRuleSets(vcaBenchList());
    for (auto _ : state) {
        pugi::xml_document outer;
        outer.load_string(text.c_str(), pugi::parse_default);
        std::vector<std::string> saved;
        for (pugi::xml_node ruleSet : outer.child("rulesets").children()) {
            pugi::xml_document inner;
            inner.load_string(ruleSet.text().get(), pugi::parse_default);
            saved.push_back(vcaBenchSave(inner));
        }
        const std::string again = vcaBenchSave(outer);
        benchmark::DoNotOptimize(again.data());
        benchmark::DoNotOptimize(saved.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_PugixmlLoadAndSaveSameTexts)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace
