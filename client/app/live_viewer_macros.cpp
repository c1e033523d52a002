/*
 * Adapts the live mode's narrow interface to the setup page: the calls are handed to the object
 * behind page() or to the setup page base, so both modes work on one macro list and no copy is
 * kept here. Control also runs the other way, as the constructor and init hook the page's
 * callbacks and pass them on to handlers that may be unset.
 */
#include "client/app/live_viewer_macros.h"

#include "client/macros/models/macro_models.h"
#include "client/macros/pages/viewer_macros_config_ctrl.h"
#include "client/plugins/plugin_api.h"

#include <utility>

LiveViewerMacrosConfig::LiveViewerMacrosConfig(std::unique_ptr<kova::IPluginApi> pluginApi)
    : SetupViewerMacrosPage(nullptr, std::move(pluginApi))
{
    page().onMacroDeleted = [this](const QString& uid) {
        // Tested when the page calls, not when the hook is set, so the handler can be assigned
        // after construction.
        if (macroDeleted) {
            macroDeleted(uid);
        }
    };
    page().onMacroRenamed = [this](const QString& uid) {
        if (macroRenamed) {
            macroRenamed(uid);
        }
    };
}

LiveViewerMacrosConfig::~LiveViewerMacrosConfig() = default;

MacroEditorSources& LiveViewerMacrosConfig::sources()
{
    return page().editorContext;
}

void LiveViewerMacrosConfig::init()
{
    // The live mode's own step after the list first arrives (the monitor migration check).
    page().setMacrosReceivedCallback([this] {
        if (configurationReceived) {
            configurationReceived();
        }
    });
}

void LiveViewerMacrosConfig::renameLayoutInMacros(const std::string& oldName, const std::string& newName)
{
    page().renameLayout(oldName, newName);
}

void LiveViewerMacrosConfig::removeLayoutFromMacros(const std::string& name)
{
    page().clearLayoutReferences(name);
}

kova::StringList LiveViewerMacrosConfig::macrosUsingLayout(const std::string& name)
{
    return page().macrosUsingLayout(name);
}

QString LiveViewerMacrosConfig::updateButtonMacro(const std::string& key, const QString& text)
{
    // The result goes back unchanged, without the fallback to text that createButtonMacro has.
    return page().openButtonMacro(key, text);
}

QString LiveViewerMacrosConfig::createButtonMacro(const std::string& key, const QString& text)
{
    const QString uid = page().openPolygonMacro(key, text);
    // A cancelled dialog leaves the map item linked as it was.
    return uid.isEmpty() ? text : uid;
}

void LiveViewerMacrosConfig::deleteMacro(const QString& name)
{
    page().deleteMacro(name);
}

QString LiveViewerMacrosConfig::macroNameOf(const std::string& key)
{
    // The answer is the uid the list holds for this name, whereas macroNameOfId gives the macro's
    // name.
    return page().listModel.uidOfName(key);
}

QString LiveViewerMacrosConfig::macroNameOfId(int32_t id)
{
    MacroModel macro;
    // An id the list does not know gives a null QString, so callers can test isEmpty().
    return page().listModel.getMacroById(id, macro) ? QString::fromStdString(macro.name) : QString();
}

void LiveViewerMacrosConfig::removeMultiLayoutFromMacros(const std::string& name)
{
    page().clearMultiLayoutReferences(name);
}

void LiveViewerMacrosConfig::renameMultiLayoutInMacros(const std::string& oldName, const std::string& newName)
{
    page().renameMultiLayoutReferences(oldName, newName);
}

kova::StringList LiveViewerMacrosConfig::regionClickMacros(const std::string& layoutName)
{
    kova::StringList values;
    page().regionClickValues(values, layoutName);
    return values;
}

void LiveViewerMacrosConfig::clearListModel()
{
    clearMacroList();
}

void LiveViewerMacrosConfig::countProfileMacros(const std::string& profile, int* count)
{
    // A null count skips the counting. The value is not reset here, so the caller sets its start.
    if (count != nullptr) {
        page().countProfileUse(profile, *count);
    }
}

void LiveViewerMacrosConfig::removeProfileFromMacros(const std::string& profile)
{
    page().removeProfile(profile);
}

void LiveViewerMacrosConfig::save()
{
    // The qualified name matters: a plain save() would call this override again without end.
    SetupViewerMacrosPage::save();
}

void LiveViewerMacrosConfig::renameCalendarSignal(int id, const std::string& name)
{
    page().openCalendarMacro(id, name);
}

void LiveViewerMacrosConfig::setServer(vms_common::kova_core_client::TKovaServer* /*server*/, uint64_t serverId)
{
    // Only the id is kept, so a null server is accepted. The page and its detail each hold an id,
    // and both must change together.
    page().serverId = serverId;
    page().detail.serverId = serverId;
}

void LiveViewerMacrosConfig::editSelectedMacro()
{
    SetupViewerMacrosPage::editMacro();
}
