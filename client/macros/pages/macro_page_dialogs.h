// The steps that the server and viewer macro pages take alike: create, edit, change, copy and delete a row
// through the "Macro Rules" dialog, open a calendar event's macro, select a row by name, rename the
// references to a macro and turn the changed rows into the texts a save sends. A page hands itself (its list view, list model, dialog controller, server id,
// deletions, question, rebuild and reference rename) and its audit line. UI thread only.
#pragma once

#include "client/macros/convert/kova_macro_converter.h"
#include "client/macros/models/macro_models.h"
#include "client/macros/pages/macro_page_rows.h"
#include "common/system/logger/logger_exception.h"

#include <QObject>
#include <QString>

#include <algorithm>
#include <string>

namespace macro_page_dialogs {

// What both pages set up alike: the view starts hidden on the rows, Return edits and Delete deletes the
// current row, the current row is remembered, and the dialog takes the page's server, sources and local
// name test; a row's box writes through macroRowChanged.
template <typename Page>
void initPage(Page& page)
{
    page.view.hide();
    page.view.returnPressed = [&page] { page.editSelectedMacro(); };
    page.view.deletePressed = [&page] { page.deleteSelectedMacro(); };
    page.view.currentChanged = [&page] { page.currentUid = page.view.currentUid(); };
    page.view.setModel(&page.listModel);
    page.detail.serverId = page.serverId;
    page.detail.context = &page.editorContext;
    page.detail.nameExists = [&page](const std::string& name) { return page.macroNameExists(name); };
    page.detail.executionLoop = [&page](const MacroModel& edited) {
        return macro_page_rows::executionLoop(page.listModel.macros, edited);
    };
    page.listModel.rowChanged = [&page](MacroModel& macro) { page.macroRowChanged(macro); };
}

// The page's audit line, as the steps below write it.
template <typename Page>
auto pageAudit(const Page& page)
{
    return [&page](const char* event, const std::string& name) { macro_page_rows::audit(page.auditUser, event, name); };
}

// A new macro of the page's type through the dialog, named as given; OK adds it, rebuilds and audits
// "CreatedMacro". The result is the new row's uid text, empty when cancelled. A failing random source is
// logged under `where` and changes nothing.
template <typename Page, typename Audit>
QString createMacro(Page& page, TMacroType macroType, const std::string& name, const char* where, const Audit& audit)
{
    QString uid;
    try {
        MacroModel macro;
        macro.type = macroType;
        macro.name = name;
        page.detail.edit(macro);
        if (page.detail.exec()) {
            page.detail.takeMacro(macro);
            macro.modified = true;
            page.listModel.addMacro(macro);
            page.rebuildMacros();
            audit("CreatedMacro", macro.name);
            uid = QString::fromStdString(macro.uidText());
        }
    } catch (...) {
        vms_common::logger::logCaughtException(where);
    }
    page.detail.clear();
    return uid;
}

// The selected row, when there is one and the page's question is answered yes: `leaving` hears its uid
// text first, then the row goes with its "DeletedMacro" audit line, a stored macro's id is kept for Save,
// the rows are rebuilt, and the row now at its place, else the new last, becomes current.
template <typename Page, typename Audit, typename Leaving>
void deleteSelectedMacro(Page& page, const Audit& audit, const Leaving& leaving)
{
    MacroModel macro;
    const QString uid = page.view.currentUid();
    if (uid == QStringLiteral("-") || !page.listModel.getMacroByUid(uid, macro)) {
        return;
    }
    if (!page.confirmDelete || !page.confirmDelete()) {
        return;
    }
    leaving(QString::fromStdString(macro.uidText()));
    const int row = page.listModel.removeMacro(macro.uid);
    if (row < 0) {
        return;
    }
    audit("DeletedMacro", macro.name);
    if (macro.id != 0) {
        page.deletedIds.push_back(macro.id);
    }
    page.rebuildMacros();
    const int count = page.listModel.rowCount();
    const int next = std::max(0, row == count ? row - 1 : row);
    MacroModel shown;
    if (next < count && page.listModel.getMacro(next, shown)) {
        page.view.setCurrentUid(QString::fromStdString(shown.uidText()));
    }
}

// The row of exactly that name, when there is one, becomes current.
template <typename Page>
void selectMacroByName(Page& page, const std::string& name)
{
    MacroModel macro;
    if (page.listModel.getMacroByName(name, macro)) {
        page.view.setCurrentUid(QString::fromStdString(macro.uidText()));
    }
}

// The macro a calendar event starts (kinds 1 and 3: "voverir.start.<summary>") or ends (2 and 4:
// "voverir.end.<summary>"): edited when a row has that name, else created with the event's "GenericEvent"
// signal.
template <typename Page>
void openCalendarMacro(Page& page, int kind, const std::string& summary)
{
    std::string name;
    if (!summary.empty()) {
        if (kind == 1 || kind == 3) {
            name = "voverir.start." + summary;
        } else if (kind == 2 || kind == 4) {
            name = "voverir.end." + summary;
        }
    }
    if (page.listModel.rowOfName(name) < 0) {
        page.detail.withGenericEventSignal = true;
        page.detail.presetSignalValue = name;
        page.createMacro(name);
        page.detail.withGenericEventSignal = false;
        return;
    }
    page.selectMacroByName(name);
    page.editSelectedMacro();
}

// Every changed row in row order as its ini text: `take` gets the row and its text, then the row's flag is
// cleared. A row whose name or a value holds a line break is not written: it stays changed and the page
// tells the operator.
template <typename Page, typename Take>
void takeChangedRows(Page& page, const Take& take)
{
    for (MacroModel& row : page.listModel.macros) {
        if (!row.modified) {
            continue;
        }
        std::string text;
        if (!KovaMacroConverter::modelToIni(row, text)) {
            if (page.showStatus) {
                page.showStatus(QObject::tr("The macro \"%1\" cannot be saved: its name or a value holds a line break.")
                                    .arg(QString::fromStdString(row.name)));
            }
            continue;
        }
        take(row, text);
        row.modified = false;
    }
    page.modified = std::any_of(page.listModel.macros.begin(), page.listModel.macros.end(),
                                [](const MacroModel& row) { return row.modified; });
}

// The rows whose macro actions name the old name exactly name the new one and are shown again.
template <typename Page>
void renameMacroReferences(Page& page, TMacroType macroType, const std::string& oldName, const std::string& newName)
{
    KovaMacroConverter converter = macro_page_rows::pageConverter(macroType, page.editorContext);
    for (const MacroModel& row :
         macro_page_rows::renameMacroReferences(page.listModel.macros, oldName, newName, converter)) {
        page.view.updateMacro(row);
    }
}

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
