#include "client/macros/pages/macro_page_rows.h"

#include "client/macros/convert/kova_macro_converter.h"
#include "client/macros/parameters/macro_editor_sources.h"
#include "client/views/rest/rest_operator_name.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "client/widgets/dialogs/delete_question.h"
#include "client/widgets/dialogs/modal_runner.h"
#include "common/base/parameters/named_parameters.h"
#include "common/base/strings/delimited_fields.h"
#include "common/macros/actions/macro_action.h"
#include "common/macros/macro/kova_macro.h"
#include "common/macros/signals/macro_signal.h"
#include "common/system/logger/logger.h"

#include <QObject>

#include <algorithm>
#include <functional>

namespace macro_page_rows {

namespace {

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool isMacroReferenceAction(const std::string& name)
{
    return name == "MacroExecute" || name == "MacroSetActive" || name == "MacroSetInactive" || name == "MacroTerminate";
}

}  // namespace

bool sameText(const std::string& a, const std::string& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

bool nameExists(const std::vector<MacroModel>& rows, const std::string& name)
{
    return std::any_of(rows.begin(), rows.end(), [&](const MacroModel& row) { return sameText(row.name, name); });
}

std::string copyName(const std::vector<MacroModel>& rows, const std::string& name)
{
    for (int n = 1;; ++n) {
        std::string candidate = "Copy" + std::to_string(n) + " of " + name;
        if (!nameExists(rows, candidate)) {
            return candidate;
        }
    }
}

int countProfileUse(const std::vector<MacroModel>& rows, const std::string& profile)
{
    int count = 0;
    for (const MacroModel& row : rows) {
        if (row.profileName == profile) {
            ++count;
            continue;
        }
        for (const MacroActionModel& action : row.actionsModel.items) {
            if (action.name != "SwitchProfile") {
                continue;
            }
            const auto uses = std::count_if(action.parameters.begin(), action.parameters.end(),
                                            [&](const MacroParameter& p) { return p.value == profile; });
            if (uses > 0) {
                count += int(uses);
                break;
            }
        }
    }
    return count;
}

void removeProfile(std::vector<MacroModel>& rows, const std::string& profile)
{
    for (MacroModel& row : rows) {
        bool changed = false;
        if (row.profileName == profile) {
            row.profileName.clear();
            row.profileId = -1;
            changed = true;
        }
        for (MacroActionModel& action : row.actionsModel.items) {
            if (action.name != "SwitchProfile") {
                continue;
            }
            for (MacroParameter& parameter : action.parameters) {
                if (parameter.value == profile) {
                    parameter.value.clear();
                    changed = true;
                }
            }
        }
        if (changed) {
            row.valid = false;
            row.active = false;
            row.modified = true;
        }
    }
}

std::vector<MacroModel> renameMacroReferences(std::vector<MacroModel>& rows, const std::string& oldName,
                                              const std::string& newName, KovaMacroConverter& converter)
{
    std::vector<MacroModel> changedRows;
    for (MacroModel& row : rows) {
        bool rowChanged = false;
        for (MacroActionModel& action : row.actionsModel.items) {
            if (!isMacroReferenceAction(action.name)) {
                continue;
            }
            bool actionChanged = false;
            for (MacroParameter& parameter : action.parameters) {
                if (parameter.value == oldName) {
                    parameter.value = newName;
                    actionChanged = true;
                }
            }
            if (actionChanged) {
                action.setParameter("value", newName, "string");
                rowChanged = true;
            }
        }
        if (rowChanged) {
            row.modified = true;
            converter.actionsToText(row);
            converter.conditionsToText(row);
            changedRows.push_back(row);
        }
    }
    return changedRows;
}

bool sameDevice(const kova::NamedParameters& set, uint64_t serverId, int deviceId, bool camera)
{
    int id = 0;
    if (!set.getInteger("deviceid", id) || id != deviceId) {
        return false;
    }
    if (set.getString("serverid") != std::to_string(serverId)) {
        return false;
    }
    const bool io = set.getString("devicetype") == "IO";
    return camera ? !io : io;
}

bool relocateDevice(vms_common::kova_core::TMacro& macro, uint64_t serverId, int deviceId, const std::string& location,
                    bool camera)
{
    bool changed = false;
    for (vms_common::kova_core::TAction* action : macro.actions) {
        if (action != nullptr && sameDevice(*action, serverId, deviceId, camera)) {
            action->setParameter("devicelocation", "string", location);
            changed = true;
        }
    }
    for (vms_common::kova_core::TSignal* signal : macro.expectedSignals) {
        if (signal != nullptr && sameDevice(*signal, serverId, deviceId, camera)) {
            signal->setParameter("devicelocation", "string", location);
            changed = true;
        }
    }
    return changed;
}

KovaMacroConverter pageConverter(TMacroType type, const MacroEditorSources& sources)
{
    KovaMacroConverter converter(type);
    converter.servers = sources.servers;
    converter.monitors = sources.monitors;
    converter.layouts = sources.layouts;
    return converter;
}

void audit(const std::string& user, const char* event, const std::string& name)
{
    // No owner sets a name of its own in the program: the line names the operator who is logged in.
    const std::string who = user.empty() ? currentOperatorName() : user;
    vms_common::logger::Logger::instance().userf("%s;%s;Operator;Setup;MacroName=%s", kova::auditField(who).c_str(),
                                                 event, kova::auditField(name).c_str());
}

bool askToDelete()
{
    QCustomMessageBox box(QMessageBox::Warning, QString(), QObject::tr("Are you sure you want to delete this Macro?"),
                          QMessageBox::Yes | QMessageBox::No, nullptr);
    keepByDefault(box);
    return modal_dialogs::runModal(box) == QMessageBox::Yes;
}

void showWarning(const QString& text)
{
    QCustomMessageBox::warning(QString(), text);
}

namespace {

std::vector<std::string> rowsExecutedMacros(const MacroModel& macro)
{
    std::vector<std::string> names;
    for (const MacroActionModel& action : macro.actionsModel.items) {
        if (action.name == "MacroExecute") {
            names.push_back(action.textFor("value"));
        }
    }
    return names;
}

}  // namespace

std::vector<std::string> executionLoop(const std::vector<MacroModel>& rows, const MacroModel& edited)
{
    const auto macroOfName = [&](const std::string& name) -> const MacroModel* {
        if (sameText(name, edited.name)) {
            return &edited;
        }
        for (const MacroModel& row : rows) {
            if (row.uid != edited.uid && sameText(row.name, name)) {
                return &row;
            }
        }
        return nullptr;
    };
    // Depth first over the names, each macro entered once: the rows are few, and a chain is a path.
    std::vector<std::string> path{edited.name};
    std::vector<std::string> entered;
    std::function<bool(const MacroModel&)> reaches = [&](const MacroModel& macro) {
        for (const std::string& target : rowsExecutedMacros(macro)) {
            if (sameText(target, edited.name)) {
                path.push_back(edited.name);
                return true;
            }
            const MacroModel* next = macroOfName(target);
            const bool seen = std::any_of(entered.begin(), entered.end(),
                                          [&](const std::string& name) { return sameText(name, target); });
            if (next == nullptr || seen) {
                continue;
            }
            entered.push_back(target);
            path.push_back(next->name);
            if (reaches(*next)) {
                return true;
            }
            path.pop_back();
        }
        return false;
    };
    return reaches(edited) ? path : std::vector<std::string>();
}

}  // namespace macro_page_rows
