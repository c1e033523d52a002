// The "Macro Rules" dialog's steps that the server and viewer macro pages take alike: edit the selected
// row, change a row, copy the selected row. A page hands itself (its list view, list model, dialog
// controller, server id, rebuild and reference rename) and its audit line. UI thread only.
#pragma once

#include "client/macros/models/macro_models.h"
#include "client/macros/pages/macro_page_rows.h"
#include "common/system/logger/logger_exception.h"

#include <QString>

#include <string>

namespace macro_page_dialogs {

// The row's macro through the dialog; OK takes the edits, audits "ChangedMacro", renames the references to
// a changed name and rebuilds.
template <typename Page, typename Audit>
void changeMacro(Page& page, MacroModel& macro, const Audit& audit)
{
    page.detail.serverId = page.serverId;
    page.detail.edit(macro);
    if (!page.detail.exec()) {
        page.detail.clear();
        return;
    }
    const std::string oldName = macro.name;
    page.detail.takeMacro(macro);
    macro.modified = true;
    audit("ChangedMacro", macro.name);
    page.listModel.updateMacro(macro);
    if (macro.name != oldName) {
        page.renameMacroReferences(oldName, macro.name);
    }
    page.rebuildMacros();
    page.view.updateMacro(macro);
    page.detail.clear();
}

// The selected row, when there is one, through changeMacro.
template <typename Page, typename Audit>
void editSelectedMacro(Page& page, const Audit& audit)
{
    const QString uid = page.view.currentUid();
    MacroModel macro;
    if (uid == QStringLiteral("-") || !page.listModel.getMacroByUid(uid, macro)) {
        return;
    }
    changeMacro(page, macro, audit);
}

// A copy of the selected row with a new uid, no id and a free "Copy<N> of" name, of the page's macro type,
// through the dialog; OK adds it, audits "CopiedMacro" and rebuilds. A failing random source is logged
// under `where` and changes nothing.
template <typename Page, typename Audit>
void copySelectedMacro(Page& page, TMacroType macroType, const char* where, const Audit& audit)
{
    try {
        MacroModel copy;
        const QString uid = page.view.currentUid();
        if (uid == QStringLiteral("-") || !page.listModel.getMacroByUid(uid, copy)) {
            return;
        }
        copy.uid = MacroModel().uid;
        copy.id = 0;
        const std::string name = macro_page_rows::copyName(page.listModel.macros, copy.name);
        copy.name = name;
        copy.type = macroType;
        page.detail.edit(copy);
        if (page.detail.exec()) {
            page.detail.takeMacro(copy);
            copy.modified = true;
            page.listModel.addMacro(copy);
            audit("CopiedMacro", name);
            page.rebuildMacros();
        }
    } catch (...) {
        vms_common::logger::logCaughtException(where);
    }
    page.detail.clear();
}

}  // namespace macro_page_dialogs
