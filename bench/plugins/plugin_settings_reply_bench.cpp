// A 3 MB settings reply of a plug-in (20 groups x 10 subgroups x 25 settings x 5 options): the client's
// decoding (parse, wrapping of the repeated elements, reading into the settings records) against pugixml's
// load_buffer of the same body followed by a walk over every node and attribute, the least any reader of
// that tree does. Both take the body from memory; the ratio is the cost of the records over the bare parse.
#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <cstddef>
#include <string>
#include <string_view>

#include "client/views/plugins/plugin_records.h"
#include "client/views/plugins/plugin_xml_reader.h"

namespace {

std::string psrBody()
{
    std::string body = "<settings name=\"Lights\">";
    int id = 0;
    for (int group = 0; group < 20; ++group) {
        body += "<group id=\"" + std::to_string(group) + "\" name=\"Group " + std::to_string(group) + "\">";
        for (int subgroup = 0; subgroup < 10; ++subgroup) {
            body +=
                "<subgroup id=\"" + std::to_string(subgroup) + "\" name=\"Subgroup " + std::to_string(subgroup) + "\">";
            for (int setting = 0; setting < 25; ++setting, ++id) {
                const std::string n = std::to_string(id);
                body += "<setting id=\"" + n + "\" name=\"setting_" + n + "\" type=\"string\" value=\"value " + n +
                        "\" default=\"default " + n + "\" help=\"What setting " + n +
                        " changes on the plug-in\" title=\"Setting " + n +
                        "\" min=\"0\" max=\"100\" show=\"true\" enable=\"true\" wildcard=\"false\"><optionlist>";
                for (int option = 0; option < 5; ++option) {
                    body += "<option id=\"" + std::to_string(option) + "\" value=\"v" + std::to_string(option) +
                            "\" description=\"Choice number " + std::to_string(option) + " of this setting\"/>";
                }
                body += "</optionlist></setting>";
            }
            body += "</subgroup>";
        }
        body += "</group>";
    }
    return body + "</settings>";
}

const std::string& psrReply()
{
    static const std::string body = psrBody();
    return body;
}

void BM_SettingsReplyDecode3MB(benchmark::State& state)
{
    const std::string& body = psrReply();
    size_t settings = 0;
    for (auto _ : state) {
        pugi::xml_document document;
        parsePluginReply(body, document);
        const reflect::PluginSettings tree = readPluginSettingsReply(document);
        settings = tree.groups.size() * tree.groups.front().subgroups.size() *
                   tree.groups.front().subgroups.front().settings.size();
        benchmark::DoNotOptimize(settings);
    }
    state.counters["bytes"] = static_cast<double>(body.size());
    state.counters["settings"] = static_cast<double>(settings);
}
BENCHMARK(BM_SettingsReplyDecode3MB)->MeasureProcessCPUTime();

void BM_SettingsReplyPugixmlWalk3MB(benchmark::State& state)
{
    const std::string& body = psrReply();
    for (auto _ : state) {
        pugi::xml_document document;
        document.load_buffer(body.data(), body.size());
        size_t nodes = 0;
        size_t text = 0;
        struct Walker : pugi::xml_tree_walker {
            size_t* nodes;
            size_t* text;
            bool for_each(pugi::xml_node& node) override
            {
                ++*nodes;
                for (pugi::xml_attribute attribute : node.attributes()) {
                    *text += std::string_view(attribute.value()).size();
                }
                return true;
            }
        } walker;
        walker.nodes = &nodes;
        walker.text = &text;
        document.traverse(walker);
        benchmark::DoNotOptimize(nodes);
        benchmark::DoNotOptimize(text);
    }
    state.counters["bytes"] = static_cast<double>(body.size());
}
BENCHMARK(BM_SettingsReplyPugixmlWalk3MB)->MeasureProcessCPUTime();

}  // namespace
