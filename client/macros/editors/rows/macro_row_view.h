// What the action row and the signal row of the macro editor share: the row widget with its changed part,
// its fill counts, the device entries its device list points at, the translator of its texts and the lists
// every row has (source type, locations, devices, plug-ins) with the fills and getters they share.
//
// A row derives from it (MacroActionView, MacroSignalView), builds its form and hands the shared lists over
// with setRowLists; it keeps what differs: its source types, the panes each shows, its own lists and
// parameter forms, and the slots the form connects by name, each of which records the part and calls back:
//
//   void MacroSignalView::on_cbSignalLocations_currentIndexChanged(const QString&)
//   {
//       partChanged("locations", onLocationsChanged);
//   }
//
// UI thread only.
#pragma once

#include "client/macros/editors/rows/macro_device_ref.h"
#include "client/macros/editors/rows/macro_row_fills.h"
#include "client/widgets/lists/custom_list_widget.h"
#include "common/base/models/generic_model.h"
#include "common/translator/translator.h"

#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class MacroDeviceModel;
class PluginInfoList;
class QComboBox;

namespace vms_common::kova_core_client {
class TKovaServerList;
}

class MacroRowView : public QCustomListWidgetItem, public GenericView {
public:
    ~MacroRowView() override;
    MacroRowView(const MacroRowView&) = delete;
    MacroRowView& operator=(const MacroRowView&) = delete;

    // Getters; none changes the row.
    const DeviceRef* selectedDevice() const;  // valid until the device list is filled again; null for none
    std::string locationText() const;  // empty for "All locations"
    std::string pluginName() const;
    int pluginIndex() const;

    const std::string& changedPartKey() const { return changedPart; }
    // What the row shows, left to right: the current texts of its shown lists, the texts of its shown
    // fields and the captions of its shown buttons, joined by ", ". The row's accessible name follows it, and
    // the editor's list names the row by it for a screen reader (the row's own lists are not reachable there).
    QString visibleText() const;
    const MacroRowFillCounts& fills() const { return fillCounts_; }

    // Set by the controller.
    vms_common::kova_core_client::TKovaServerList* serverList = nullptr;  // Not owned; may be null.
    bool parameterEditEnabled = false;
    bool extraParameterEditEnabled = false;

    std::function<void()> onSourceTypeChanged;
    std::function<void()> onDevicesChanged;
    std::function<void()> onLocationsChanged;
    std::function<void()> onParameterChanged;
    std::function<void()> onExtraParameterChanged;
    std::function<void()> onPluginsChanged;
    std::function<void()> onPluginEditClicked;

protected:
    // The lists of the row's form every row has; the form owns them.
    struct RowLists {
        QComboBox* sourceType = nullptr;
        QComboBox* locations = nullptr;
        QComboBox* devices = nullptr;
        QComboBox* plugins = nullptr;
    };

    // Gives the row its accessible name again when it goes out of scope: a refresh fills the lists with
    // their signals blocked, so the lists' own change signals do not tell.
    class NameRefresh {
    public:
        explicit NameRefresh(MacroRowView& row) : row_(row) {}
        ~NameRefresh() { row_.refreshAccessibleName(); }
        NameRefresh(const NameRefresh&) = delete;
        NameRefresh& operator=(const NameRefresh&) = delete;

    private:
        MacroRowView& row_;
    };

    // macroType: 1 server macro, 2 viewer macro. context: the translation context of the row's own texts.
    MacroRowView(int macroType, const char* context, QWidget* parent);

    // Also follows every change of the form's lists and fields with the row's accessible name: the form is
    // built by then.
    void setRowLists(const RowLists& lists);
    void refreshAccessibleName();
    // The form's texts again (retranslateUi) and the source types refilled.
    virtual void retranslate() = 0;
    void changeEvent(QEvent* event) override;

    static std::string rowText(const QString& text);
    static QString rowQText(const std::string& text);
    static bool keyIn(const std::string& key, std::initializer_list<const char*> keys);
    // A copy runs: the controller may let go of its callbacks while this one is under way.
    static void call(const std::function<void()>& callback);
    // Records the part and calls the callback: what each list's slot does.
    void partChanged(const char* part, const std::function<void()>& callback);
    QString translated(const char* context, const std::string& text) const;

    // Shows only the source type pane: the others are hidden. A focused line edit that is hidden finishes
    // its editing; with the edit flags down meanwhile that reports nothing.
    void hidePanes(QWidget* sourceTypePane, std::initializer_list<QWidget*> panes);
    // The source type list: the names (translated, the name as data) sorted under "Select source type",
    // which is current.
    void fillSourceTypeList(const std::vector<std::string>& names);
    // The locations of the devices sorted under "All locations"; location (or "All locations") current.
    // Left empty without devices (requireDevices) or else without locations.
    void fillLocationList(MacroDeviceModel& devices, const std::string& location, bool requireDevices);
    // The list's entry for a device: the data the device list's item holds.
    QVariant deviceEntry(int deviceId, const std::string& serverId);
    // Empties the device list, then drops the entries its items pointed at.
    void clearDeviceList();
    // The plug-ins sorted; name current, else the list's current plug-in, else none.
    void fillPluginList(const PluginInfoList& plugins, const std::string& name);
    // The plug-in and the entry a "plugin.<plug-in>.<entry>" name names: each part other than "plugin" is the
    // plug-in when one of that name is listed, else the entry.
    static std::pair<std::string, std::string> pluginParts(const std::string& name, const PluginInfoList& plugins);

    int macroType;
    std::string changedPart;
    ryx::Translator translator;
    // The entries of the device list; their addresses are the items' data.
    std::vector<std::unique_ptr<DeviceRef>> deviceRefs_;
    MacroRowFillCounts fillCounts_;

private:
    const char* context_;
    RowLists lists_;
};
