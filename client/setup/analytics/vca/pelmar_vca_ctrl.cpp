/*
 * Edits a list of analytics rule sets and the shapes inside the current one, on request of a page
 * and its preview panel. The operations share one path: look up the rule set with current(), which
 * may be null, change it, and call changed() once the change has been accepted. Widget values are
 * pulled from the view during the call, not passed in. Pointers into ruleSets_ may not survive a
 * modal dialog or an addition to the list, so names are copied or used before those steps. Loading
 * and saving go through the base class.
 */
#include "client/setup/analytics/vca/pelmar_vca_ctrl.h"

#include "client/setup/analytics/vca/pelmar_vca_view.h"
#include "client/setup/analytics/vca_rule_set_ctrl_impl.h"
#include "client/viewer/controllers/name_entry_dialog.h"
#include "client/viewer/panels/viewer_panel_vca.h"
#include "client/views/rest/rest_operator_name.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "client/widgets/dialogs/delete_question.h"
#include "common/base/strings/delimited_fields.h"
#include "common/devices/dome/dome_network.h"
#include "common/media_engine/device_viewer.h"
#include "common/system/logger/logger.h"

#include <QCoreApplication>
#include <QWidget>

#include <utility>

namespace {

using vms_common::kova_core::PelmarVcaModel;

constexpr size_t kPelmarVcaCtrlShapeLimit = PelmarVcaModel::kMaxShapesOfAKind;
constexpr size_t kPelmarVcaCtrlIgnoreLimit = PelmarVcaModel::kMaxIgnoreLines;

QString pelmarVcaCtrlTr(const char* text)
{
    return QCoreApplication::translate("PelmarVcaCtrl", text);
}

// Both kinds keep their shapes in the same lines list, so callers treat them alike; the two zone
// kinds share zones in the same way.
bool pelmarVcaCtrlIsLine(const std::string& kind)
{
    return kind == "line" || kind == "multiline";
}

bool pelmarVcaCtrlIsZone(const std::string& kind)
{
    return kind == "zone" || kind == "multizone";
}

// A framed warning box whose text is shown as it is, never as rich text (names and error texts come from
// cameras).
int pelmarVcaCtrlWarning(const QString& text, QMessageBox::StandardButtons buttons)
{
    QCustomMessageBox box(QMessageBox::Warning, QString(), text, buttons);
    box.setObjectName(QStringLiteral("pelmarVcaMessage"));
    box.messageBox()->setTextFormat(Qt::PlainText);
    // Its one question asks before a rule set is deleted.
    keepByDefault(box);
    return box.exec();
}

}  // namespace

// The template's member bodies come from the included impl header; this line instantiates them for
// this pair of types, so that other units can link against them.
template class VcaRuleSetCtrl<PelmarVcaView, vms_common::kova_core::PelmarVcaSettings>;

// Hands the base class the view's readSettings as a member pointer. makeNameDialog is a
// replaceable factory, and askName copes with one that returns null.
PelmarVcaCtrl::PelmarVcaCtrl()
    : VcaRuleSetCtrl("vca", "pelmarVcaMessage", VcaRequestWithoutCamera::EmptiesAndForgets,
                     &PelmarVcaView::readSettings),
      makeNameDialog([] { return std::unique_ptr<TfoAddItem>(std::make_unique<TfoAddItemDialog>()); })
{
}

// Clears the pointer to this object that bindView gave the view, in case the view lives longer.
PelmarVcaCtrl::~PelmarVcaCtrl()
{
    if (view_) {
        view_->setVcaObjects(nullptr);
    }
}

void PelmarVcaCtrl::bindView(PelmarVcaView& view)
{
    view.setVcaObjects(this);
    view.setRuleSets(this);
}

void PelmarVcaCtrl::notifyOwner()
{
    if (onChanged) {
        onChanged();
    }
}

// ---- Binding

std::shared_ptr<vms_common::dome::TDomeBase> PelmarVcaCtrl::previewDome() const
{
    const TfoViewerPanelVca* preview = view_ ? view_->previewPanel() : nullptr;
    if (preview == nullptr || !preview->viewer()) {
        return nullptr;
    }
    return preview->viewer()->dome();
}

void PelmarVcaCtrl::reloadFromPanel()
{
    if (view_) {
        const TfoViewerPanelVca* panel = view_->previewPanel();
        requestConfiguration(panel->serverId, panel->deviceId);
    } else {
        requestConfiguration(0, 0);
    }
}

std::string PelmarVcaCtrl::currentRuleSetFileName() const
{
    const PelmarVcaModel* ruleSet = current();
    return ruleSet != nullptr ? ruleSet->fileName : std::string();
}

void PelmarVcaCtrl::saveRuleSets()
{
    if (!view_) {
        return;
    }
    const TfoViewerPanelVca* panel = view_->previewPanel();
    if (panel->serverId != 0 && panel->deviceId != 0) {
        putRuleSetsAndSettings(panel->serverId, panel->deviceId);
    }
}

// ---- IVcaObjects

bool PelmarVcaCtrl::addObject()
{
    PelmarVcaModel* ruleSet = current();
    if (ruleSet == nullptr) {
        return false;
    }
    // The kind of new shape follows the type of the rule set, not the selection; a type not listed
    // below adds nothing and returns false.
    const std::string& type = ruleSet->ruleSetType;
    bool added = false;
    if (pelmarVcaCtrlIsLine(type)) {
        // The limit is tested before the count is raised by one: with 3 lines and room left,
        // setLineCount is asked for 4; at the limit it is not called at all.
        added = ruleSet->lines.size() < kPelmarVcaCtrlShapeLimit &&
                ruleSet->setLineCount(uint32_t(ruleSet->lines.size() + 1), true);
    } else if (pelmarVcaCtrlIsZone(type)) {
        added = ruleSet->zones.size() < kPelmarVcaCtrlShapeLimit &&
                ruleSet->setZoneCount(uint32_t(ruleSet->zones.size() + 1), true);
    } else if (type == "leftobject") {
        added = ruleSet->leftObjectZones.size() < kPelmarVcaCtrlShapeLimit &&
                ruleSet->setLeftObjectZoneCount(uint32_t(ruleSet->leftObjectZones.size() + 1), true);
    }
    if (added) {
        changed();
    }
    return added;
}

bool PelmarVcaCtrl::addNamedObject(const std::string&)
{
    return false;
}

bool PelmarVcaCtrl::addIgnoreObject()
{
    PelmarVcaModel* ruleSet = current();
    // Ignore lines have a limit of their own and can be added whatever the type of the rule set.
    if (ruleSet == nullptr || ruleSet->ignoreLines.size() >= kPelmarVcaCtrlIgnoreLimit) {
        return false;
    }
    if (!ruleSet->setIgnoreLineCount(uint32_t(ruleSet->ignoreLines.size() + 1), true)) {
        return false;
    }
    changed();
    return true;
}

bool PelmarVcaCtrl::removeSelectedObject()
{
    PelmarVcaModel* ruleSet = current();
    if (ruleSet == nullptr || ruleSet->selectedIndex == -1) {
        return false;
    }
    const int32_t index = ruleSet->selectedIndex;
    bool removed = false;
    // Tested first because an ignore line can be selected in a rule set of any type; going by
    // ruleSetType alone would then remove a line or zone with the same index.
    if (ruleSet->selectedKind == "ignore") {
        removed = ruleSet->removeIgnoreLine(index);
    } else if (pelmarVcaCtrlIsLine(ruleSet->ruleSetType)) {
        removed = ruleSet->removeLine(index);
    } else if (pelmarVcaCtrlIsZone(ruleSet->ruleSetType)) {
        removed = ruleSet->removeZone(index);
    } else if (ruleSet->ruleSetType == "leftobject") {
        removed = ruleSet->removeLeftObjectZone(index);
    }
    if (removed) {
        changed();
    }
    return removed;
}

// Works on a copy of the stored shape: the view writes its widget values over it, fields it does
// not write keep their values, and the setter decides whether the result goes into the model. If
// the setter returns false, changed() is not called.
bool PelmarVcaCtrl::updateSelectedObject()
{
    PelmarVcaModel* ruleSet = current();
    if (ruleSet == nullptr || !view_) {
        return false;
    }
    const int32_t index = ruleSet->selectedIndex;
    const size_t at = size_t(index);
    const std::string& kind = ruleSet->selectedKind;
    bool updated = false;
    if (index < 0) {
        return false;
    }
    if (pelmarVcaCtrlIsLine(kind) && at < ruleSet->lines.size()) {
        auto line = ruleSet->lines[at];
        view_->readLine(line);
        updated = ruleSet->setLine(index, line);
    } else if (pelmarVcaCtrlIsZone(kind) && at < ruleSet->zones.size()) {
        auto zone = ruleSet->zones[at];
        view_->readZone(zone);
        updated = ruleSet->setZone(index, zone);
    } else if (kind == "leftobject" && at < ruleSet->leftObjectZones.size()) {
        auto zone = ruleSet->leftObjectZones[at];
        view_->readLeftObjectZone(zone);
        updated = ruleSet->setLeftObjectZone(index, zone);
    } else if (kind == "ignore" && at < ruleSet->ignoreLines.size()) {
        auto line = ruleSet->ignoreLines[at];
        view_->readIgnoreLine(line);
        updated = ruleSet->setIgnoreLine(index, line);
    }
    if (updated) {
        changed();
    }
    return updated;
}

// Stores points by kind and index, independent of the selection. A line needs at least 2 points
// and a zone at least 3, so a zone given 2 points is left as it was and false is returned.
bool PelmarVcaCtrl::setObjectPoints(const std::string& kind, int32_t index,
                                    const vms_common::kova_core::VcaPoints& points)
{
    PelmarVcaModel* ruleSet = current();
    if (ruleSet == nullptr) {
        return false;
    }
    // The callers pass indices of shapes they drew; one that names no shape changes nothing.
    const bool inRange = index >= 0;
    const size_t at = size_t(index);
    bool set = false;
    if (pelmarVcaCtrlIsLine(kind)) {
        set = points.size() >= 2 && inRange && at < ruleSet->lines.size();
        if (set) {
            ruleSet->lines[at].points = points;
        }
    } else if (pelmarVcaCtrlIsZone(kind)) {
        set = points.size() >= 3 && inRange && at < ruleSet->zones.size();
        if (set) {
            ruleSet->zones[at].points = points;
        }
    } else if (kind == "leftobject") {
        set = points.size() >= 3 && inRange && at < ruleSet->leftObjectZones.size();
        if (set) {
            ruleSet->leftObjectZones[at].points = points;
        }
    } else if (kind == "ignore") {
        set = points.size() >= 2 && inRange && at < ruleSet->ignoreLines.size();
        if (set) {
            ruleSet->ignoreLines[at].points = points;
        }
    } else if (kind == "perspective") {
        // The perspective and the two object boxes exist once in a rule set, so the index is not
        // looked at for them.
        ruleSet->perspective = points;
        set = true;
    } else if (kind == "minobject") {
        ruleSet->minObjectBox = points;
        set = true;
    } else if (kind == "maxobject") {
        ruleSet->maxObjectBox = points;
        set = true;
    }
    if (set) {
        changed();
    }
    return set;
}

bool PelmarVcaCtrl::duplicateSelectedObject()
{
    return false;
}

void PelmarVcaCtrl::sendObjectText(const std::string&)
{
}

// The pointer to member picks the flag, so the three toggles share one null test and one changed()
// call.
bool PelmarVcaCtrl::toggleRuleSetFlag(bool PelmarVcaModel::*flag)
{
    PelmarVcaModel* ruleSet = current();
    if (ruleSet == nullptr) {
        return false;
    }
    ruleSet->*flag = !(ruleSet->*flag);
    changed();
    return true;
}

bool PelmarVcaCtrl::togglePerspective()
{
    return toggleRuleSetFlag(&PelmarVcaModel::perspectiveEnabled);
}

bool PelmarVcaCtrl::toggleMinObjectSize()
{
    return toggleRuleSetFlag(&PelmarVcaModel::minObjectEnabled);
}

bool PelmarVcaCtrl::toggleMaxObjectSize()
{
    return toggleRuleSetFlag(&PelmarVcaModel::maxObjectEnabled);
}

// Reads the parameters straight into the current rule set, without the copy that
// updateSelectedObject makes.
void PelmarVcaCtrl::applyViewSettings()
{
    PelmarVcaModel* ruleSet = current();
    if (ruleSet == nullptr || !view_) {
        return;
    }
    view_->readRuleSetParameters(*ruleSet);
    changed();
}

void PelmarVcaCtrl::clearMarks()
{
}

// ---- IVcaRuleSets

void PelmarVcaCtrl::audit(const char* format, const std::string& name) const
{
    // The format must have exactly two %s, the operator first and the rule set name second. An
    // entry with more fields has to call the logger itself, as renameRuleSet does.
    vms_common::logger::Logger::instance().userf(format, kova::auditField(currentOperatorName()).c_str(),
                                                 kova::auditField(name).c_str());
}

// The name dialog gets this check through onCheckName. On success the error is cleared, so a
// message from an earlier try does not remain.
bool PelmarVcaCtrl::validateRuleSetName(const std::string& name, std::string& error) const
{
    if (name.empty()) {
        error = pelmarVcaCtrlTr("Rule set name is empty").toStdString();
        return false;
    }
    if (ruleSets_.indexOfName(name) >= 0) {
        error = pelmarVcaCtrlTr("Rule set name already exists").toStdString();
        return false;
    }
    error.clear();
    return true;
}

// Shared by adding and renaming. The name is written only when the dialog is accepted; with no
// dialog or on cancel it stays as it was and false is returned.
bool PelmarVcaCtrl::askName(const char* objectName, const char* label, const std::string& initial, std::string& name)
{
    std::unique_ptr<TfoAddItem> dialog = makeNameDialog();
    if (!dialog) {
        return false;
    }
    if (QWidget* widget = dialog->widget()) {
        widget->setObjectName(QString::fromUtf8(objectName));
    }
    dialog->onCheckName = [this](const std::string& candidate, std::string& error) {
        return validateRuleSetName(candidate, error);
    };
    dialog->setLabel(pelmarVcaCtrlTr(label).toStdString());
    dialog->setValidator(kRuleSetNamePattern);
    dialog->setName(initial);
    if (!dialog->execute()) {
        return false;
    }
    name = dialog->name();
    return true;
}

bool PelmarVcaCtrl::addRuleSet()
{
    std::string name;
    if (!askName("addRuleSetView", "Add rule set", std::string(), name)) {
        return false;
    }
    PelmarVcaModel ruleSet;
    ruleSet.name = name;
    audit("%s;CreatedRuleSet;Operator;Setup;Name=%s;", name);
    ruleSets_.add(ruleSet);
    changed();
    return true;
}

bool PelmarVcaCtrl::renameRuleSet()
{
    PelmarVcaModel* ruleSet = current();
    if (ruleSet == nullptr) {
        return false;
    }
    // Copied because the rule set behind the pointer may be gone when the dialog closes, and the
    // audit entry still needs the old name.
    const std::string oldName = ruleSet->name;
    std::string name;
    if (!askName("editRuleSetView", "Edit rule set", oldName, name)) {
        return false;
    }
    // The dialog ran modally: look the rule set up again.
    ruleSet = current();
    if (ruleSet == nullptr) {
        return false;
    }
    vms_common::logger::Logger::instance().userf("%s;ChangedRuleSetName;Operator;Setup;OldName=%s:NewName:%s;",
                                                 kova::auditField(currentOperatorName()).c_str(),
                                                 kova::auditField(oldName).c_str(), kova::auditField(name).c_str());
    ruleSet->name = name;
    changed();
    return true;
}

bool PelmarVcaCtrl::copyRuleSet()
{
    const PelmarVcaModel* source = current();
    if (source == nullptr) {
        return false;
    }
    PelmarVcaModel copy = *source;
    // selectRuleSet finds a rule set by its file name, so the copy needs its own; with a shared
    // one the first match would win.
    copy.assignNewFileName();
    copy.name = source->name + " (copy)";
    // Has to come before add: source points into the list, and adding may move its items. A rule
    // set "Gate" gives a copy named "Gate (copy)".
    audit("%s;CopiedRuleSet;Operator;Setup;Name=%s;", source->name);
    ruleSets_.add(copy);
    changed();
    return true;
}

bool PelmarVcaCtrl::deleteRuleSet()
{
    const PelmarVcaModel* ruleSet = current();
    if (ruleSet == nullptr) {
        return false;
    }
    const std::string name = ruleSet->name;
    const QString question = pelmarVcaCtrlTr("Are you sure you want to delete %1?").arg(QString::fromStdString(name));
    if (pelmarVcaCtrlWarning(question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
        return false;
    }
    const int index = ruleSets_.current;
    // Tested after the question has closed, because the list may have changed meanwhile and
    // erasing outside it would be undefined behaviour.
    if (index < 0 || size_t(index) >= ruleSets_.items.size()) {
        return false;
    }
    audit("%s;DeletedRuleSet;Operator;Setup;Name=%s;", name);
    ruleSets_.items.erase(ruleSets_.items.begin() + index);
    const int count = static_cast<int>(ruleSets_.items.size());
    // The next rule set moves up into the freed place; if the last one was deleted, the selection
    // steps back. With three sets, deleting index 0 keeps 0 and deleting index 2 gives 1; deleting
    // the only one gives -1.
    ruleSets_.current = count == 0 ? -1 : (index < count ? index : count - 1);
    changed();
    return true;
}

bool PelmarVcaCtrl::applySettings()
{
    applyPageSettings(nullptr);
    return true;
}

// Selects the first rule set with this file name; an unknown name leaves the selection alone. The
// views are told directly, without the changed() call that edits make.
void PelmarVcaCtrl::selectRuleSet(const std::string& fileName)
{
    for (size_t i = 0; i < ruleSets_.items.size(); ++i) {
        if (ruleSets_.items[i].fileName == fileName) {
            ruleSets_.current = static_cast<int>(i);
            ruleSets_.notifyViews();
            return;
        }
    }
}
