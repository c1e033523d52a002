/*
 * Carries out the changes and switches of multi-layouts on one model that it shares with the
 * editor dialog. A stored text is deciphered into ini_ and loaded into the model; edits change the
 * model alone, and ini_ keeps the last loaded or committed state, which is what revert goes back
 * to. Most edits refresh the views, write an audit line and call setModified, and the flag then
 * stays set until clearModified or revert. Showing is left to the onShowMultiLayout callback. init
 * has to run before the editor's view follows the model.
 */
#include "client/monitors/multilayouts/multi_layout_controller.h"

#include "client/widgets/dialogs/delete_question.h"
#include "common/base/ini/ini_file.h"
#include "common/base/strings/delimited_fields.h"
#include "common/model/functions/peer_text_cipher.h"
#include "common/system/logger/logger.h"
#include "common/system/os/os_utilities.h"

#include <QCoreApplication>
#include <QMessageBox>

#include <exception>

MultiLayoutController::MultiLayoutController(IMultiLayoutEditor& editor)
    : editor_(editor), ini_(std::make_unique<kova::TIniFile>(nullptr, false))
{
}

MultiLayoutController::~MultiLayoutController()
{
    // Undoes init while both sides exist: the editor lives on, the model is destroyed with this
    // object.
    model_.removeView(editor_.modelView());
}

void MultiLayoutController::init()
{
    model_.addView(editor_.modelView());
}

void MultiLayoutController::audit(const std::string& line) const
{
    vms_common::logger::Logger::instance().userf("%s;%s", kova::auditField(userName_).c_str(), line.c_str());
}

void MultiLayoutController::setSettingsText(const std::string& text)
{
    // A text that does not decipher is read as an empty ini, and that empty state is then also
    // what revert returns to.
    ini_->setText(vms_common::kova_core::decipherFromPeer(text, "multi-layouts text").value_or(""));
    model_.loadFromIni(*ini_);
    model_.sortByName();
    model_.refresh();
}

std::string MultiLayoutController::commitSettings()
{
    // Cleared first, since sections of deleted or renamed multi-layouts could otherwise stay in
    // the text. modified_ is not touched here: the caller clears it once the text is handed over.
    ini_->clear();
    model_.saveToIni(*ini_);
    return vms_common::kova_core::encipherForPeer(ini_->getText(), "multi-layouts text");
}

void MultiLayoutController::revert()
{
    // The index belongs to the list before the reload and could point at another entry afterwards.
    model_.selectedIndex = -1;
    model_.loadFromIni(*ini_);
    model_.sortByName();
    model_.refresh();
    modified_ = false;
}

void MultiLayoutController::setModified()
{
    modified_ = true;
    if (onSettingsChanged) {
        onSettingsChanged(true);
    }
}

bool MultiLayoutController::validateName(const std::string& name, QString& error) const
{
    if (name.empty()) {
        error = QCoreApplication::translate("QObject", "MultiLayout name is empty");
        return false;
    }
    const int found = model_.indexOfName(name);
    // With "Night" selected at index 2, entering "night" finds index 2 and passes; a name found at
    // index 0 is refused. With nothing selected (-1), every name already in the list is refused.
    if (found >= 0 && found != model_.selectedIndex) {
        error = QCoreApplication::translate("QObject", "MultiLayout name already exists");
        return false;
    }
    error.clear();
    return true;
}

void MultiLayoutController::addMultiLayout()
{
    if (!askName) {
        return;
    }
    // A new name: no multi-layout is its own here.
    const int selected = model_.selectedIndex;
    model_.selectedIndex = -1;
    const std::optional<std::string> name =
        askName(QCoreApplication::translate("QObject", "Add Multi Layout"), std::string(),
                [this](const std::string& entered, QString& error) { return validateName(entered, error); });
    // Put back before the answer is looked at, so a cancelled dialog leaves the selection as it
    // was.
    model_.selectedIndex = selected;
    if (!name) {
        return;
    }
    std::string uid;
    // The uid is made before the model is touched, so a failure here leaves no half-added entry.
    try {
        uid = kova::createUuid();
    } catch (const std::exception& error) {
        vms_common::logger::Logger::instance().errorf("Multi-layout not added: no uid (%s)", error.what());
        return;
    }
    model_.addMultiLayout(*name, uid);
    audit("AddedMultiLayout;Operator;Setup;Name=" + kova::auditField(*name));
    setModified();
    // Works on the selected multi-layout, so the first view goes to whichever entry the model has
    // selected after the addition.
    addNewView();
    if (onConfigAdded) {
        onConfigAdded(uid, *name);
    }
}

void MultiLayoutController::editMultiLayout()
{
    MultiLayout* selected = model_.getSelectedMultiLayout();
    if (selected == nullptr || selected->name.empty() || !askName) {
        return;
    }
    const std::string oldName = selected->name;
    const std::optional<std::string> name =
        askName(QCoreApplication::translate("QObject", "Edit MultiLayout"), oldName,
                [this](const std::string& entered, QString& error) { return validateName(entered, error); });
    if (!name) {
        return;
    }
    selected->name = *name;
    // Copied before the sort, which can move entries: afterwards the selected pointer may refer to
    // another multi-layout.
    const std::string uid = selected->id;
    model_.sortByName();
    // The name is a reliable key here because validateName has refused duplicates.
    model_.selectedIndex = model_.indexOfName(*name);
    model_.refresh();
    if (onMultiLayoutRenamed) {
        onMultiLayoutRenamed(oldName, *name);
    }
    if (onConfigRenamed) {
        onConfigRenamed(uid, *name);
    }
    audit("ChangedMultiLayoutName;Operator;Setup;oldName=" + kova::auditField(oldName) +
          ";newName=" + kova::auditField(*name));
    setModified();
}

void MultiLayoutController::deleteMultiLayout()
{
    // Goes by the row of the editor's list, not by selectedIndex as the other edits do.
    MultiLayout* current = model_.getMultiLayout(editor_.currentListRow());
    if (current == nullptr) {
        return;
    }
    const QString question =
        QCoreApplication::translate("QObject", "Are you sure you want to delete this Multi Layout?");
    bool yes = false;
    if (confirm) {
        yes = confirm(question);
    } else {
        yes = askToDelete(question, QString(), QMessageBox::Question);
    }
    if (!yes) {
        return;
    }
    // A copy, because removal invalidates the pointer while the name and id are still needed.
    // onMultiLayoutDeleted runs while the entry is still in the model, onConfigRemoved after it is
    // gone.
    const MultiLayout removed = *current;
    if (onMultiLayoutDeleted) {
        onMultiLayoutDeleted(removed.name);
    }
    model_.removeMultiLayout(removed);
    audit("DeletedMultiLayout;Operator;Setup;Name=" + kova::auditField(removed.name));
    if (onConfigRemoved) {
        onConfigRemoved(removed.id);
    }
    setModified();
}

void MultiLayoutController::addNewView()
{
    MultiLayout* selected = model_.getSelectedMultiLayout();
    if (selected == nullptr) {
        return;
    }
    selected->views.emplace_back();
    model_.refresh();
    audit("AddedViewToMultiLayout;Operator;Setup;Name=" + kova::auditField(selected->name));
    setModified();
}

void MultiLayoutController::deleteView()
{
    MultiLayout* selected = model_.getSelectedMultiLayout();
    if (selected == nullptr || selected->views.empty()) {
        return;
    }
    const int row = editor_.currentViewRow();
    // With three views, row 1 removes the second; row -1 or a stale row 3 removes the last.
    if (row >= 0 && static_cast<size_t>(row) < selected->views.size()) {
        selected->views.erase(selected->views.begin() + row);
    } else {
        selected->views.pop_back();
    }
    model_.refresh();
    audit("RemoveViewFromMultiLayout;Operator;Setup;Name=" + kova::auditField(selected->name));
    setModified();
}

void MultiLayoutController::selectIndex(int index)
{
    model_.selectedIndex = index;
    model_.refresh();
}

void MultiLayoutController::assignLayoutToView(const std::string& layoutName)
{
    MultiLayout* selected = model_.getSelectedMultiLayout();
    const int row = editor_.currentViewRow();
    // There is no fallback to the last view as in deleteView: without a valid row nothing is
    // assigned.
    if (selected == nullptr || row < 0 || static_cast<size_t>(row) >= selected->views.size()) {
        return;
    }
    selected->views[static_cast<size_t>(row)].name = layoutName;
    model_.refresh();
    // "Monitor" is the row counted from 0, so the first view is logged as Monitor=0.
    audit("AssignedLayout;Operator;Setup;Layout=" + kova::auditField(layoutName) + ";Monitor=" + std::to_string(row) +
          ";MultiLayout=" + kova::auditField(selected->name));
    setModified();
}

void MultiLayoutController::openEditor()
{
    model_.sortByName();
    model_.refresh();
    editor_.run();
}

void MultiLayoutController::show(const MultiLayout& multiLayout)
{
    if (onShowMultiLayout) {
        onShowMultiLayout(multiLayout);
    }
}

void MultiLayoutController::chooseMultiLayout(const QString& uid)
{
    if (MultiLayout* found = model_.findById(uid)) {
        selectMultiLayout(*found);
    }
}

void MultiLayoutController::selectMultiLayout(const MultiLayout& multiLayout)
{
    audit("SelectMultiLayout;Operator;Live;MultiLayout=" + kova::auditField(multiLayout.name));
    // The argument may come from outside the model, so the model's own entry of that name is
    // shown. The audit line is written even when there is none.
    if (MultiLayout* found = model_.findByName(multiLayout.name)) {
        show(*found);
    }
}

bool MultiLayoutController::showPreferredMultiLayout()
{
    if (model_.multiLayouts.empty()) {
        return false;
    }
    // The preferred name wins, then the selection, then the first entry; the list is known not to
    // be empty, so front() is valid.
    MultiLayout* chosen = model_.findByName(preferredName_);
    if (chosen == nullptr) {
        chosen = model_.getSelectedMultiLayout();
    }
    if (chosen == nullptr) {
        chosen = &model_.multiLayouts.front();
    }
    show(*chosen);
    return true;
}

void MultiLayoutController::switchToMultiLayout(int index)
{
    MultiLayout* target = model_.getMultiLayout(index);
    MultiLayout* selected = model_.getSelectedMultiLayout();
    if (target == nullptr || selected == nullptr || setupMode_) {
        return;
    }
    // Only the starting point is remembered: going from "Day" to "Night" and on to "Alarm" keeps
    // "Day" as the one to return to. Setup mode returns earlier and records nothing.
    if (previousName_.empty()) {
        previousName_ = selected->name;
    }
    show(*target);
}

void MultiLayoutController::switchToPreviousMultiLayout()
{
    const int index = model_.indexOfName(previousName_);
    if (previousName_.empty() || index < 0) {
        return;
    }
    // The name is cleared after the switch, not before: while it is set, switchToMultiLayout does
    // not record the multi-layout being left, and the next switch starts afresh.
    switchToMultiLayout(index);
    previousName_.clear();
}

bool MultiLayoutController::isLayoutUsed(const std::string& layoutName) const
{
    for (const MultiLayout& multiLayout : model_.multiLayouts) {
        for (const LayoutInfo& view : multiLayout.views) {
            // The comparison is exact, case included, as in renameLayout.
            if (view.name == layoutName) {
                return true;
            }
        }
    }
    return false;
}

void MultiLayoutController::renameLayout(const std::string& oldName, const std::string& newName)
{
    for (MultiLayout& multiLayout : model_.multiLayouts) {
        bool changed = false;
        for (LayoutInfo& view : multiLayout.views) {
            if (view.name == oldName) {
                view.name = newName;
                changed = true;
            }
        }
        // One refresh per changed multi-layout, however many of its views were renamed.
        if (changed) {
            model_.refresh();
        }
    }
}
