// What the action row and the signal row of the macro editor share: the row widget with its changed part,
// its fill counts, the device entries its device list points at, the translator of its texts and the lists
// every row has (source type, locations, devices, plug-ins) with the fills and getters they share.
//
// The base also keeps the row's source types (name to code), selects the record's one and offers the
// fills both rows make the same way: the device list, a server list, the plug-in entries, the parameter
// choices and the value of whichever parameter editor is shown.
//
// A row derives from it (MacroActionView, MacroSignalView), builds its form and hands the shared lists over
// with setRowLists; it keeps what differs: which source types it offers, the panes each shows, its own lists
// and parameter forms, and the slots the form connects by name, each of which records the part and calls
// back:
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

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class MacroDeviceModel;
class MacroParameterModel;
class PluginInfoList;
class QComboBox;
class QLineEdit;
struct MacroDevice;

namespace vms_common::kova_core_client {
class TKovaServerList;
}

class MacroRowView : public QCustomListWidgetItem, public GenericView {
public:
    ~MacroRowView() override;
    MacroRowView(const MacroRowView&) = delete;
    MacroRowView& operator=(const MacroRowView&) = delete;

    // changedPart empty, only the source type shown, the offered source types listed under "Select source
    // type", which is current.
    void reset();

    // Getters; none changes the row.
    int sourceType() const;  // 0 for "Select source type"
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
    // The form's own texts again (retranslateUi); the base fills the source types again after it.
    virtual void retranslateForm() = 0;
    // Every pane but the source type's hidden (with hidePanes).
    virtual void hideAll() = 0;
    // The source types offered now added to sourceTypes; one listed already keeps its place.
    virtual void buildSourceTypes() = 0;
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
    // The source type list: the names of sourceTypes (translated, the name as data) sorted under "Select
    // source type", which is current.
    void fillSourceTypes();
    // The source type of that code current, else "Select source type".
    void selectSourceType(int code);
    // What every update starts with: all panes hidden but the source type's, the record's source type
    // current and, once one is chosen, the pane of the next choice shown. Returns the current code.
    int showSourceType(int recordCode, QWidget* nextPane);
    // The locations of the devices sorted under "All locations"; location (or "All locations") current.
    // Left empty without devices (requireDevices) or else without locations.
    void fillLocationList(MacroDeviceModel& devices, const std::string& location, bool requireDevices);
    // The list's entry for a device: the data the device list's item holds.
    QVariant deviceEntry(int deviceId, const std::string& serverId);
    // Empties the device list, then drops the entries its items pointed at.
    void clearDeviceList();
    // The device list filled afresh, unsorted, with the devices of the model's chosen location that
    // offered lets through (every one without it). Returns the index of the device deviceId of serverId,
    // 0 when it is not listed.
    int fillDeviceEntries(const MacroDeviceModel& devices, int deviceId, const std::string& serverId,
                          const std::function<bool(const MacroDevice&)>& offered = nullptr);
    // The plug-ins sorted; name current, else the list's current plug-in, else none.
    void fillPluginList(const PluginInfoList& plugins, const std::string& name);
    // What the plug-in source shows: the plug-in panes, the plug-in list on a full refresh or a change of
    // "plugins", and (through fillEntries) the entries of the plug-in the record's name names, else of the
    // current plug-in, on a full refresh or a change of entriesPart or "plugins".
    void showPluginChoice(
        const PluginInfoList* plugins, const std::string& recordName, const char* entriesPart,
        std::initializer_list<QWidget*> panes,
        const std::function<void(const PluginInfoList&, const std::string&, const std::string&)>& fillEntries);
    // Empties a list for a plug-in's entries and counts the fill. Without plug-ins the list shows noneText
    // (translated in "MacroSettings") alone and false is returned.
    bool startPluginEntries(QComboBox* combo, const PluginInfoList& plugins, const char* noneText);
    // The servers of the server list, added under its read lock in its order, each with the server's address
    // as data where withData. Returns the description of the server wanted names, empty for none.
    QString addServerEntries(QComboBox* combo, std::optional<uint64_t> wanted, bool withData);
    // Sorts the list, puts top (when not empty) first and makes the entry remembered current, else the first.
    static void selectRemembered(QComboBox* combo, const QString& top, const QString& remembered);
    // The list filled afresh with the model's choices (text translated in context where the choice says
    // so, its value, else its text, as data) and the fill counted. Returns the index of the last choice
    // whose data isCurrent accepts, none when no choice is.
    int fillChoices(QComboBox* list, const MacroParameterModel& model, const char* context,
                    const std::function<bool(const std::string&)>& isCurrent, int none);
    // The value of the parameter editor shown: the list's current data when shownList is shown, else the
    // field's text when it is shown, else empty.
    std::string shownValue(const QWidget* shownList, const QComboBox* list, const QLineEdit* field) const;
    // The parameter model as the configurator sets it for key; without a configurator no parameter is shown.
    template <class Configurator, class Model>
    static void configureWith(Configurator* configurator, const std::string& key, Model& model)
    {
        if (configurator == nullptr) {
            model.items.clear();
            model.current = -1;
            model.visible = false;
            return;
        }
        configurator->configure(key, model);
    }
    // The plug-in and the entry a "plugin.<plug-in>.<entry>" name names: each part other than "plugin" is the
    // plug-in when one of that name is listed, else the entry.
    static std::pair<std::string, std::string> pluginParts(const std::string& name, const PluginInfoList& plugins);

    int macroType;
    std::string changedPart;
    ryx::Translator translator;
    // The source types offered, by name, with their codes.
    std::map<std::string, int> sourceTypes;
    // The entries of the device list; their addresses are the items' data.
    std::vector<std::unique_ptr<DeviceRef>> deviceRefs_;
    MacroRowFillCounts fillCounts_;

private:
    const char* context_;
    RowLists lists_;
};
