/*
 * Runs macro actions by name against the map in the selected panel. execute picks the operation
 * from the name, while setItemText is called directly. Each operation looks its view up again from
 * the panel's tag, so it follows the selection at the moment of the call and keeps no view pointer
 * between calls. The item operations then write members of the view's current item through the
 * configuration controller. A missing controller or view ends them with false before anything is
 * written.
 */
#include "client/viewer/controllers/map_panel_macro_actions.h"

#include "client/config/controllers/base_config_ctrl.h"
#include "client/config/controllers/config_ctrl_registry.h"
#include "client/maps/editor/map_panel_image_view.h"
#include "client/maps/editor/map_panel_item_view.h"
#include "client/viewer/controllers/layout_controller.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/panels/viewer_panel.h"
#include "common/base/text/text_conversions.h"

#include <array>
#include <utility>

namespace {

constexpr int kMacroMapItemKind = 11;

const char* const kMacroSelectMapImage = "selectmapimage";
const char* const kMacroSelectMapItem = "selectmapitem";
const char* const kMacroChangeColor = "mapitemchangecolor";
const char* const kMacroBlink = "mapitemblink";
const char* const kMacroBlinkDuration = "mapitemblinkduration";

}  // namespace

MapPanelMacroActions::MapPanelMacroActions(TCtrlLayout& layouts) : layouts_(layouts)
{
}

bool MapPanelMacroActions::handles(const std::string& name)
{
    // These names and the branches of execute have to stay in step: a name added here alone would
    // be claimed by the class, yet execute would return false for it.
    for (const char* action :
         {kMacroSelectMapImage, kMacroSelectMapItem, kMacroChangeColor, kMacroBlink, kMacroBlinkDuration}) {
        if (name == action) {
            return true;
        }
    }
    return false;
}

bool MapPanelMacroActions::execute(const std::string& name, const std::string& value)
{
    if (name == kMacroSelectMapImage) {
        return selectMapImage(QString::fromStdString(value));
    }
    if (name == kMacroSelectMapItem) {
        return selectMapItem(QString::fromStdString(value));
    }
    if (name == kMacroChangeColor) {
        return changeItemColor(value, 0);
    }
    if (name == kMacroBlink) {
        return changeItemColor(value, -1);
    }
    if (name == kMacroBlinkDuration) {
        return setItemBlinkDuration(value);
    }
    return false;
}

QString MapPanelMacroActions::selectedPanelTag() const
{
    ILayoutMonitorView* monitor = layouts_.screens().selectedMonitor();
    TLayout* layout = monitor != nullptr ? monitor->layout() : nullptr;
    // A missing monitor, layout or selected panel gives the same empty string, so the callers go
    // on to ask for a view with an empty tag.
    if (layout == nullptr || layout->selectedPanel == nullptr) {
        return QString();
    }
    return layout->selectedPanel->getTagText();
}

bool MapPanelMacroActions::selectMapImage(const QString& imageUid)
{
    // The tag is worked out only when the map panel controller exists; a missing controller and a
    // missing view both end as null here.
    MapPanelImageView* images =
        layouts_.hooks().mapPanelCtrl ? layouts_.hooks().mapPanelCtrl->imageView(selectedPanelTag()) : nullptr;
    if (images == nullptr) {
        return false;
    }
    images->setCurrentUid(imageUid);
    return true;
}

bool MapPanelMacroActions::selectMapItem(const QString& itemUid)
{
    MapPanelItemView* items =
        layouts_.hooks().mapPanelCtrl ? layouts_.hooks().mapPanelCtrl->itemView(selectedPanelTag()) : nullptr;
    if (items == nullptr) {
        return false;
    }
    items->setCurrentUid(itemUid);
    return true;
}

bool MapPanelMacroActions::changeItemColor(const std::string& colorMember, int blinkDuration)
{
    QBaseConfigCtrl* controller = ConfigCtrlRegistry::instance().controller(kMacroMapItemKind);
    MapPanelItemView* items =
        layouts_.hooks().mapPanelCtrl ? layouts_.hooks().mapPanelCtrl->itemView(selectedPanelTag()) : nullptr;
    if (controller == nullptr || items == nullptr) {
        return false;
    }
    // Read once, so that the colour and the duration reach the same item even if a handler of the
    // first write moves the selection.
    const QString uid = items->currentUid();
    // The action's value is a member name, not a colour: "IdleColor" is looked up in the item, and
    // the text found there is what gets stored.
    const QString color = controller->data(uid, colorMember, false).toString();
    // Signals go out: the blink controller starts from the duration's change.
    controller->setData(uid, "CurrentColor", color, false, false);
    controller->setData(uid, "BlinkDuration", blinkDuration, false, false);
    return true;
}

bool MapPanelMacroActions::setItemBlinkDuration(const std::string& value)
{
    QBaseConfigCtrl* controller = ConfigCtrlRegistry::instance().controller(kMacroMapItemKind);
    MapPanelItemView* items =
        layouts_.hooks().mapPanelCtrl ? layouts_.hooks().mapPanelCtrl->itemView(selectedPanelTag()) : nullptr;
    if (controller == nullptr || items == nullptr) {
        return false;
    }
    // "5" stores 5 and "abc" stores 0, the same duration that a plain colour change writes.
    controller->setData(items->currentUid(), "BlinkDuration", kova::strToIntDef(value, 0), false, false);
    return true;
}

bool MapPanelMacroActions::setItemText(const std::string& value,
                                       const std::map<std::string, std::string>& eventParameters)
{
    QBaseConfigCtrl* controller = ConfigCtrlRegistry::instance().controller(kMacroMapItemKind);
    MapPanelItemView* items =
        layouts_.hooks().mapPanelCtrl ? layouts_.hooks().mapPanelCtrl->itemView(selectedPanelTag()) : nullptr;
    if (controller == nullptr || items == nullptr) {
        return false;
    }
    controller->setData(items->currentUid(), "CurrentText", replaceTextPlaceholders(value, eventParameters), false,
                        false);
    return true;
}

// With DeviceName "Gate" and no EventName, "%DeviceName%: %EventName%" becomes "Gate: ": a missing
// parameter removes its placeholder instead of leaving it visible.
QString replaceTextPlaceholders(const std::string& value, const std::map<std::string, std::string>& eventParameters)
{
    static const std::array<std::pair<const char*, const char*>, 8> kPlaceholders = {{
        {"%EventId%", "EventId"},
        {"%EventName%", "EventName"},
        {"%EventValue%", "EventValue"},
        {"%EventExtraValue%", "extravalue"},
        {"%DeviceId%", "DeviceId"},
        {"%ServerId%", "ServerId"},
        {"%DeviceName%", "DeviceName"},
        {"%ServerName%", "ServerName"},
    }};
    QString text = QString::fromStdString(value);
    // Each pass works on the result of the one before, so the table's order matters: an EventName
    // that contains "%DeviceId%" has that part replaced by the later pass.
    for (const auto& [placeholder, parameter] : kPlaceholders) {
        const auto found = eventParameters.find(parameter);
        text.replace(QLatin1String(placeholder),
                     found != eventParameters.end() ? QString::fromStdString(found->second) : QString(),
                     Qt::CaseSensitive);
    }
    return text;
}
