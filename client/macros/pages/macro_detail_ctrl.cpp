#include "client/macros/pages/macro_detail_ctrl.h"

#include "client/macros/convert/kova_macro_converter.h"
#include "client/macros/editors/actions/macro_actions_ctrl.h"
#include "client/macros/editors/rows/macro_plugin_api.h"
#include "client/macros/editors/rows/macro_plugin_ctrl.h"
#include "client/macros/editors/signals/macro_signals_ctrl.h"
#include "client/macros/pages/macro_detail_view.h"
#include "client/macros/pages/macro_page_rows.h"
#include "client/macros/parameters/macro_editor_sources.h"
#include "common/base/text/text_conversions.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/analytics/profiles/profile_list.h"

#include <QCoreApplication>
#include <QStringList>

MacroDetailCtrl::MacroDetailCtrl(TMacroType type, std::unique_ptr<kova::IPluginApi> pluginApi)
    : dialog(std::make_unique<MacroDetailView>()), pluginCtrl(std::make_unique<MacroPluginCtrl>(std::move(pluginApi))),
      signalsCtrl(std::make_unique<MacroSignalsCtrl>(type, *pluginCtrl)),
      actionsCtrl(std::make_unique<MacroActionsCtrl>(type, *pluginCtrl)), macroType(type)
{
    macro.type = type;
    macro.addView(dialog.get());
}

MacroDetailCtrl::~MacroDetailCtrl()
{
    macro.removeView(dialog.get());
    // The lists are shown inside the dialog: they go first so the dialog never deletes them.
    actionsCtrl.reset();
    signalsCtrl.reset();
}

void MacroDetailCtrl::edit(const MacroModel& edited)
{
    macro = edited;
    askedNames.clear();

    signalsCtrl->attachTo(dialog->signalContainer());
    signalsCtrl->serverId = serverId;
    signalsCtrl->context = context;
    signalsCtrl->serverList = context != nullptr ? context->servers : nullptr;
    signalsCtrl->setModel(edited.signalsModel);
    if (withUserButtonSignal) {
        signalsCtrl->addPresetSignal(presetSignalValue, 9, "UserButtonClick");
    }
    if (withMapPolygonSignal) {
        signalsCtrl->addPresetSignal(presetSignalValue, 9, "MapPolygonClick");
    }
    if (withGenericEventSignal) {
        signalsCtrl->addPresetSignal(presetSignalValue, 11, "GenericEvent");
    }

    actionsCtrl->attachTo(dialog->actionContainer());
    actionsCtrl->defaultServerId = serverId;
    actionsCtrl->context = context;
    actionsCtrl->setModel(edited.actionsModel);

    dialog->setProfiles(context != nullptr ? context->profiles : nullptr);
    dialog->initialName = edited.name;
    dialog->prepare();
    dialog->hide();
    dialog->nameChanged = [this] { onNameChanged(); };
    dialog->okClicked = [this] { onOkClicked(); };
}

bool MacroDetailCtrl::exec()
{
    macro.notifyViews();
    dialog->setProfilesVisible(macro.type != MacroTypeViewer);
    if (!dialog->runModal()) {
        return false;
    }
    macro.name = dialog->name();
    macro.active = dialog->isActive();
    macro.profileId = dialog->profileId();
    // The name the server's list gives the chosen profile; its default profile (1) under any other name
    // keeps that name, since the row shows what the server holds.
    std::string listed;
    if (context != nullptr && context->profiles) {
        kova::TReadLocker reader(*context->profiles->lock);
        listed = context->profiles->profileName(macro.profileId);
    }
    if (macro.profileId == 1 && (listed.empty() || kova::sameText(listed, "Default Profile"))) {
        macro.profileName = "Default Profile";
    } else if (context != nullptr && context->profiles) {
        macro.profileName = listed;
    }
    macro.conditionAnd = dialog->conditionAnd();
    macro.timeout = macro.conditionAnd ? dialog->timeout() : 0;
    if (executionLoop) {
        MacroModel probe(macro);
        actionsCtrl->getModel(probe.actionsModel);
        const std::vector<std::string> loop = executionLoop(probe);
        if (!loop.empty()) {
            QStringList names;
            for (const std::string& name : loop) {
                names << QString::fromStdString(name);
            }
            macro_page_rows::showWarning(
                QCoreApplication::translate("MacroDetailView",
                                            "The actions of \"%1\" execute it again (%2). It runs only once in such a "
                                            "chain: a macro is not started again while it runs.")
                    .arg(QString::fromStdString(macro.name), names.join(QStringLiteral(" > "))));
        }
    }
    return true;
}

void MacroDetailCtrl::takeMacro(MacroModel& out)
{
    signalsCtrl->takeModel(macro.signalsModel);
    actionsCtrl->getModel(macro.actionsModel);
    auto& signalItems = macro.signalsModel.items;
    for (size_t i = signalItems.size(); i-- > 0;) {
        if (signalItems[i].sourceType == 0) {
            macro.signalsModel.remove(signalItems[i]);
        }
    }
    auto& actionItems = macro.actionsModel.items;
    for (size_t i = actionItems.size(); i-- > 0;) {
        if (actionItems[i].sourceType == 0) {
            macro.actionsModel.remove(actionItems[i]);
        }
    }
    macro.valid = !actionItems.empty();

    KovaMacroConverter converter(macroType);
    if (context != nullptr) {
        converter.servers = context->servers;
        converter.monitors = context->monitors;
        converter.layouts = context->layouts;
    }
    converter.actionsToText(macro);
    converter.conditionsToText(macro);
    out = macro;
}

void MacroDetailCtrl::clear()
{
    signalsCtrl->clearSignalCtrls();
    actionsCtrl->clear();
    askedNames.clear();
    dialog->setNamePending(false);
}

void MacroDetailCtrl::setNameExists(bool exists)
{
    if (askedNames.empty()) {
        // Nothing asked (or the edit that asked is over): an answer for no name.
        return;
    }
    const std::string answered = askedNames.front();
    askedNames.pop_front();
    const std::string shown = dialog->name();
    if (!sameIgnoringAsciiCase(answered, shown)) {
        return;
    }
    bool stillAsked = false;
    for (const std::string& asked : askedNames) {
        stillAsked = stillAsked || sameIgnoringAsciiCase(asked, shown);
    }
    dialog->setNameExists(exists);
    dialog->setNamePending(stillAsked);
}

void MacroDetailCtrl::onNameChanged()
{
    const std::string name = dialog->name();
    if (nameExists) {
        const bool taken = nameExists(name);
        if (macroType == MacroTypeServer || taken) {
            dialog->setNamePending(false);
            dialog->setNameExists(taken);
            return;
        }
    } else if (macroType == MacroTypeServer) {
        dialog->setNameExists(false);
        return;
    }
    if (checkNameRemotely) {
        askRemotely(name);
    } else {
        dialog->setNameExists(false);
    }
}

void MacroDetailCtrl::onOkClicked()
{
    signalsCtrl->completeSignals();
    actionsCtrl->refreshActions();
}

void MacroDetailCtrl::askRemotely(const std::string& name)
{
    // Free locally: the error shown for an earlier name no longer applies, and OK waits for the answer.
    dialog->setNameExists(false);
    askedNames.push_back(name);
    dialog->setNamePending(true);
    checkNameRemotely(name);
}
