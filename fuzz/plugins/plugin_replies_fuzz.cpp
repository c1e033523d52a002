// Any body as the plug-in manager could send it, through every reply decoder of the plug-in client: the
// plug-in list, the checked replies (installed plug-ins, plug-in, plug-in result), the settings tree with its
// wrapping, the calendar and a pushed notification part. For any input: no crash, lists within the reader's
// bound, a refused checked reply leaves its record empty.
#include "client/plugins/plugin_api.h"
#include "client/views/plugins/plugin_xml_reader.h"
#include "fuzz/fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);
    pugi::xml_document document;
    parsePluginReply(body, document);

    reflect::PluginList list;
    XmlDeserializer::deserialize(document, list);
    fuzzCheck(list.pluginlist.size() <= XmlDeserializer::kMaxListEntries);

    InstalledPluginList installed;
    if (kova::readCheckedReply(document, installed) != 0) {
        fuzzCheck(installed.installedplugins.empty());
    }
    fuzzCheck(installed.installedplugins.size() <= XmlDeserializer::kMaxListEntries);
    reflect::PluginResult result;
    kova::readCheckedReply(document, result);
    reflect::Plugin plugin;
    kova::readCheckedReply(document, plugin);

    pugi::xml_document settingsDocument;
    settingsDocument.reset(document);
    const reflect::PluginSettings settings = readPluginSettingsReply(settingsDocument);
    fuzzCheck(settings.groups.size() <= XmlDeserializer::kMaxListEntries);

    const auto calendar = kova::readCalendarReply(document);
    fuzzCheck(calendar.events.size() <= XmlDeserializer::kMaxListEntries);

    reflect::NotificationsResult notifications;
    if (!kova::readNotificationPart(body.data(), body.size(), notifications)) {
        fuzzCheck(notifications.notifications.empty());
    }
    return 0;
}
