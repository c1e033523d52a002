// The observable models in which the macro editors hold a macro while it is listed and edited: one macro
// (`MacroModel`) with its lists of signals and actions, each row with its named parameters. The macro
// converter turns a model into the engine's `TMacro` and back and writes it as the macro ini text.
//
//   MacroModel macro;                                  // a random uid, modified, valid and active
//   MacroActionModel action;                           // the seven default action parameters
//   action.id = macro.actionsModel.nextId();
//   action.name = "SwitchLayout";
//   action.setParameter("value", "Entrance", "string");
//   macro.actionsModel.items.push_back(action);
//   macro.actionsModel.notifyViews();
//
// Parameter names are looked up ignoring ASCII case, the first match in list order winning. UI thread
// only; nothing here locks.
#pragma once

#include "common/base/models/generic_model.h"

#include <QMetaType>

#include <boost/uuid/uuid.hpp>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// The macro kind shared by the editors.
enum TMacroType : int {
    MacroTypeServer = 1,  // stored on a recording server
    MacroTypeViewer = 2,  // stored for the client by the user server
};

// One named parameter of an action or signal, as the engine's parameter triples hold it.
struct MacroParameter {
    MacroParameter() = default;
    MacroParameter(std::string parameterName, std::string parameterValue, std::string parameterType);

    // Whether the name equals the text, both lower-cased (ASCII).
    bool isNamed(const std::string& text) const;

    bool operator==(const MacroParameter& other) const;

    std::string name;
    std::string type = "string";  // "string" or "integer"
    std::string value;
};

// The parameter entries of one row and their access by name; neither operation reorders, adds or removes an
// entry.
class MacroParameterList {
public:
    explicit MacroParameterList(std::vector<MacroParameter> initial) : parameters(std::move(initial)) {}

    // The first entry whose name matches takes the name as passed, the value and the type; nothing when
    // none matches.
    void setParameter(const std::string& name, const std::string& value, const std::string& type);
    // The value of the first matching entry; empty when none.
    std::string textFor(const std::string& name) const;
    // That value read as a signed 32-bit number (leading blanks skipped, trailing text allowed); 0 when
    // none matches or the text is no number.
    int intFor(const std::string& name) const;
    // The first matching entry; null when none.
    const MacroParameter* find(const std::string& name) const;

    std::vector<MacroParameter> parameters;
};

// One action of a macro.
class MacroActionModel : public GenericModel, public MacroParameterList {
public:
    // Empty name, source type 0, id 0; "deviceid" "0", "serverid" "0", then "devicelocation",
    // "devicetype", "value", "extravalue" and "pluginurl" empty, all of type "string".
    MacroActionModel();
    // As the default, but with these parameters instead of the default ones.
    explicit MacroActionModel(std::vector<MacroParameter> parameters);
    MacroActionModel(const MacroActionModel&) = default;
    MacroActionModel& operator=(const MacroActionModel&) = default;
    ~MacroActionModel() override;

    static std::vector<MacroParameter> defaultParameters();

    // Name, source type, id and parameters.
    bool operator==(const MacroActionModel& other) const;

    std::string name;  // "SwitchLayout"; a plug-in action: "plugin.<plug-in>.<action>"
    int32_t sourceType = 0;  // the action row's source code; 0: none chosen
    int32_t id = 0;  // unique within the macro's actions
};

// One signal of a macro.
class MacroSignalModel : public GenericModel, public MacroParameterList {
public:
    // Empty name, source type 0, id 0; "devicelocation" and "serverid" empty, "deviceid" "0", then
    // "value", "parametervalue", "extravalue" and "devicetype" empty, all of type "string".
    MacroSignalModel();
    // As the default, but with these parameters instead of the default ones.
    explicit MacroSignalModel(std::vector<MacroParameter> parameters);
    MacroSignalModel(const MacroSignalModel&) = default;
    MacroSignalModel& operator=(const MacroSignalModel&) = default;
    ~MacroSignalModel() override;

    static std::vector<MacroParameter> defaultParameters();

    bool operator==(const MacroSignalModel& other) const;

    std::string name;
    int32_t sourceType = 0;
    int32_t id = 0;
};

// The rows of one list of a macro, in display order.
template <typename Item>
class MacroItemsModel : public GenericModel {
public:
    MacroItemsModel() = default;
    MacroItemsModel(const MacroItemsModel&) = default;
    MacroItemsModel& operator=(const MacroItemsModel&) = default;
    ~MacroItemsModel() override = default;

    // Erases the first item of the item's id and selects the row before it (-1 for the first row);
    // nothing when no item has the id. No view is notified: the caller notifies.
    void remove(const Item& item)
    {
        const int position = indexOf(item.id);
        if (position < 0) {
            return;
        }
        selectedIndex = position - 1;
        items.erase(items.begin() + position);
    }

    // Selects the first item of the item's id (-1 when none), then notifies every view.
    void select(const Item& item)
    {
        selectedIndex = indexOf(item.id);
        notifyViews();
    }

    // Position of the first item of that id; -1 when none.
    int indexOf(int id) const
    {
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].id == id) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    // The largest id plus one; 0 for an empty list.
    int nextId() const
    {
        if (items.empty()) {
            return 0;
        }
        int largest = items.front().id;
        for (const Item& item : items) {
            largest = std::max(largest, item.id);
        }
        return largest + 1;
    }

    std::vector<Item> items;
    int selectedIndex = -1;
};

class MacroActionsModel : public MacroItemsModel<MacroActionModel> {
public:
    ~MacroActionsModel() override;
};

class MacroSignalsModel : public MacroItemsModel<MacroSignalModel> {
public:
    ~MacroSignalsModel() override;

    // The first signal of that id; null when none.
    MacroSignalModel* find(int id);
};

// One macro as the editors hold it.
class MacroModel : public GenericModel {
public:
    // A random (version 4) uid from the system's cryptographic random source; throws when that source
    // fails (boost::uuids::entropy_error).
    MacroModel();
    // Every field and the nested lists with their items and selections; views are never copied.
    MacroModel(const MacroModel& other);
    // Every field and, of the nested lists, items and selection; this model and its nested lists keep
    // their views and notification state, and nobody is notified.
    MacroModel& operator=(const MacroModel& other);
    // As a copy, then the source is cleared (settings 0 or false, texts and lists empty, type 1, not
    // modified); it keeps its uid.
    MacroModel(MacroModel&& other) noexcept;
    MacroModel& operator=(MacroModel&& other) noexcept;
    ~MacroModel() override;

    // Every field and both item lists with their selections.
    bool operator==(const MacroModel& other) const;

    // The uid as standard base64 text of its 16 bytes (24 characters).
    std::string uidText() const;

    int32_t id = 0;  // 0 until the macro has been stored
    boost::uuids::uuid uid{};
    int32_t profileId = 0;  // 1 is the default profile
    int32_t timeout = 0;  // seconds within which all signals must occur when conditionAnd is set
    bool valid = true;
    bool active = true;
    bool conditionAnd = true;
    std::string name;
    std::string profileName;
    std::string signalsText;
    std::string actionsText;
    TMacroType type = MacroTypeServer;
    MacroActionsModel actionsModel;
    MacroSignalsModel signalsModel;
    bool modified = true;

private:
    void copyFields(const MacroModel& other);
    void clearAfterMove();
};

// Registers the meta type "MacroModel" and its conversion to a text (the macro's name). Every constructor
// of a macro calls it.
int registerMacroModelMetaType();

Q_DECLARE_METATYPE(MacroModel)
