// What the macro editors need of the plug-in manager: the list of plug-ins and the settings-shaped reply
// of one plug-in path. The plug-in API of the plug-in pages implements it over HTTPS on the host of the
// current login; tests implement it over canned replies.
//
//   api.getPluginList([](const reflect::PluginList& list) { ...on the UI thread... });
//
// Contract of every implementation:
// - requests run one at a time, in the order they were made, on the object's own worker;
// - a callback runs only when the plug-in manager answered with HTTP status 200, and then on the UI thread,
//   handed over once (object message 112); callbacks therefore run in request order;
// - no callback runs once the object is destroyed.
#pragma once

#include <functional>
#include <string>

namespace reflect {
class PluginList;
class PluginSettings;
}  // namespace reflect

namespace kova {

class IPluginApi {
public:
    using ListCallback = std::function<void(const reflect::PluginList&)>;
    using SettingsCallback = std::function<void(const reflect::PluginSettings&)>;

    virtual ~IPluginApi() = default;
    // GET "/plugins".
    virtual void getPluginList(ListCallback onList) = 0;
    // GET of the path; the reply's repeated settings elements wrapped before it is read.
    virtual void getPluginSettings(const std::string& path, SettingsCallback onSettings) = 0;
};

}  // namespace kova
