// Plug-in manager replies as a peer may send them, read into every kind of plug-in record. Nothing may
// crash or hang, and no list holds more than the reader's limit of entries.
#include <cstddef>
#include <cstdint>
#include <string>

#include "client/views/plugins/plugin_xml_reader.h"
#include "fuzz/fuzz_check.h"

namespace {

template <typename Record>
Record pluginFuzzRead(const pugi::xml_node& node)
{
    Record record;
    XmlDeserializer::deserialize(node, record);
    return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);
    pugi::xml_document document;
    if (!parsePluginReply(body, document)) {
        return 0;
    }
    const reflect::PluginList list = pluginFuzzRead<reflect::PluginList>(document);
    fuzzCheck(list.pluginlist.size() <= XmlDeserializer::kMaxListEntries);
    for (const reflect::Plugin& plugin : list.pluginlist) {
        fuzzCheck(plugin.commandlist.size() <= XmlDeserializer::kMaxListEntries);
    }
    const pugi::xml_node result = document.child("result");
    (void)pluginFuzzRead<reflect::PluginResult>(result);
    (void)pluginFuzzRead<reflect::Plugin>(result);
    (void)pluginFuzzRead<reflect::NotificationsResult>(result);
    (void)pluginFuzzRead<reflect::PluginSetting>(document.first_child());
    const reflect::PluginSettings settings = readPluginSettingsReply(document);
    fuzzCheck(settings.groups.size() <= XmlDeserializer::kMaxListEntries);
    for (const reflect::PluginSettingsGroup& group : settings.groups) {
        fuzzCheck(group.subgroups.size() <= XmlDeserializer::kMaxListEntries);
    }
    return 0;
}
