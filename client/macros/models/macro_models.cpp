#include "client/macros/models/macro_models.h"

#include "common/base/text/text_conversions.h"

#include <QString>

#include <boost/uuid/random_generator.hpp>

MacroParameter::MacroParameter(std::string parameterName, std::string parameterValue, std::string parameterType)
    : name(std::move(parameterName)), type(std::move(parameterType)), value(std::move(parameterValue))
{
}

bool MacroParameter::isNamed(const std::string& text) const
{
    return kova::lowerCase(name) == kova::lowerCase(text);
}

bool MacroParameter::operator==(const MacroParameter& other) const
{
    return name == other.name && type == other.type && value == other.value;
}

void MacroParameterList::setParameter(const std::string& name, const std::string& value, const std::string& type)
{
    for (MacroParameter& parameter : parameters) {
        if (parameter.isNamed(name)) {
            parameter.name = name;
            parameter.value = value;
            parameter.type = type;
            return;
        }
    }
}

const MacroParameter* MacroParameterList::find(const std::string& name) const
{
    for (const MacroParameter& parameter : parameters) {
        if (parameter.isNamed(name)) {
            return &parameter;
        }
    }
    return nullptr;
}

std::string MacroParameterList::textFor(const std::string& name) const
{
    const MacroParameter* parameter = find(name);
    return parameter ? parameter->value : std::string();
}

int MacroParameterList::intFor(const std::string& name) const
{
    const MacroParameter* parameter = find(name);
    return parameter ? kova::strToIntDef(parameter->value, 0) : 0;
}

MacroActionModel::MacroActionModel() : MacroParameterList(defaultParameters())
{
}

MacroActionModel::MacroActionModel(std::vector<MacroParameter> parameters) : MacroParameterList(std::move(parameters))
{
}

MacroActionModel::~MacroActionModel() = default;

std::vector<MacroParameter> MacroActionModel::defaultParameters()
{
    return {{"deviceid", "0", "string"},  {"serverid", "0", "string"}, {"devicelocation", "", "string"},
            {"devicetype", "", "string"}, {"value", "", "string"},     {"extravalue", "", "string"},
            {"pluginurl", "", "string"}};
}

bool MacroActionModel::operator==(const MacroActionModel& other) const
{
    return name == other.name && sourceType == other.sourceType && id == other.id && parameters == other.parameters;
}

MacroSignalModel::MacroSignalModel() : MacroParameterList(defaultParameters())
{
}

MacroSignalModel::MacroSignalModel(std::vector<MacroParameter> parameters) : MacroParameterList(std::move(parameters))
{
}

MacroSignalModel::~MacroSignalModel() = default;

std::vector<MacroParameter> MacroSignalModel::defaultParameters()
{
    return {{"devicelocation", "", "string"}, {"serverid", "", "string"},       {"deviceid", "0", "string"},
            {"value", "", "string"},          {"parametervalue", "", "string"}, {"extravalue", "", "string"},
            {"devicetype", "", "string"}};
}

bool MacroSignalModel::operator==(const MacroSignalModel& other) const
{
    return name == other.name && sourceType == other.sourceType && id == other.id && parameters == other.parameters;
}

MacroActionsModel::~MacroActionsModel() = default;

MacroSignalsModel::~MacroSignalsModel() = default;

MacroSignalModel* MacroSignalsModel::find(int id)
{
    const int position = indexOf(id);
    return position < 0 ? nullptr : &items[size_t(position)];
}

MacroModel::MacroModel()
{
    registerMacroModelMetaType();
    boost::uuids::random_generator generator;
    uid = generator();
}

MacroModel::MacroModel(const MacroModel& other)
    : GenericModel(other), actionsModel(other.actionsModel), signalsModel(other.signalsModel)
{
    copyFields(other);
}

MacroModel& MacroModel::operator=(const MacroModel& other)
{
    if (this != &other) {
        copyFields(other);
        actionsModel.items = other.actionsModel.items;
        actionsModel.selectedIndex = other.actionsModel.selectedIndex;
        signalsModel.items = other.signalsModel.items;
        signalsModel.selectedIndex = other.signalsModel.selectedIndex;
    }
    return *this;
}

MacroModel::MacroModel(MacroModel&& other) noexcept : MacroModel(static_cast<const MacroModel&>(other))
{
    other.clearAfterMove();
}

MacroModel& MacroModel::operator=(MacroModel&& other) noexcept
{
    if (this != &other) {
        *this = static_cast<const MacroModel&>(other);
        other.clearAfterMove();
    }
    return *this;
}

MacroModel::~MacroModel() = default;

bool MacroModel::operator==(const MacroModel& other) const
{
    return id == other.id && uid == other.uid && profileId == other.profileId && timeout == other.timeout &&
           valid == other.valid && active == other.active && conditionAnd == other.conditionAnd && name == other.name &&
           profileName == other.profileName && signalsText == other.signalsText && actionsText == other.actionsText &&
           type == other.type && modified == other.modified && actionsModel.items == other.actionsModel.items &&
           actionsModel.selectedIndex == other.actionsModel.selectedIndex &&
           signalsModel.items == other.signalsModel.items &&
           signalsModel.selectedIndex == other.signalsModel.selectedIndex;
}

std::string MacroModel::uidText() const
{
    return vms_common::core::base64Encode(uid.data, uid.size());
}

void MacroModel::copyFields(const MacroModel& other)
{
    id = other.id;
    uid = other.uid;
    profileId = other.profileId;
    timeout = other.timeout;
    valid = other.valid;
    active = other.active;
    conditionAnd = other.conditionAnd;
    name = other.name;
    profileName = other.profileName;
    signalsText = other.signalsText;
    actionsText = other.actionsText;
    type = other.type;
    modified = other.modified;
}

void MacroModel::clearAfterMove()
{
    id = 0;
    profileId = 0;
    timeout = 0;
    valid = false;
    active = false;
    conditionAnd = false;
    name.clear();
    profileName.clear();
    signalsText.clear();
    actionsText.clear();
    type = MacroTypeServer;
    actionsModel.items.clear();
    signalsModel.items.clear();
    modified = false;
}

int registerMacroModelMetaType()
{
    static const int id = [] {
        const int registered = qRegisterMetaType<MacroModel>("MacroModel");
        // The list hands whole macros out under the display role, where views expect a text: its name.
        QMetaType::registerEqualsComparator<MacroModel>();
        QMetaType::registerConverter<MacroModel, QString>(
            [](const MacroModel& macro) { return QString::fromStdString(macro.name); });
        return registered;
    }();
    return id;
}
