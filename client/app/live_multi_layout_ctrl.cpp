#include "client/app/live_multi_layout_ctrl.h"

#include "client/config/config_members.h"
#include "client/config/controllers/crud_control.h"
#include "client/viewer/editor/layout_manager_view.h"
#include "client/views/generic/config_ctrl.h"
#include "common/http/login/http_current_login.h"

#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace {

constexpr int kMultiLayoutConfigKind = 8;

// The configuration records of the multi-layouts, where the configuration screens and the live layout panel
// list them; null while no registry is up.
ICrudControl* multiLayoutRecords()
{
    return dynamic_cast<ICrudControl*>(configCtrlOfKind(kMultiLayoutConfigKind));
}

}  // namespace

LiveMultiLayoutCtrl::LiveMultiLayoutCtrl()
{
    controller_.askName = [this](const QString& label, const std::string& name,
                                 const MultiLayoutController::NameCheck& check) -> std::optional<std::string> {
        nameDialog_.setLabel(label.toStdString());
        nameDialog_.setName(name);
        nameDialog_.onCheckName = [&check](const std::string& entered, std::string& message) {
            QString error;
            const bool valid = check(entered, error);
            message = error.toStdString();
            return valid;
        };
        const bool accepted = nameDialog_.execute();
        nameDialog_.onCheckName = nullptr;
        if (!accepted) {
            return std::nullopt;
        }
        return nameDialog_.name();
    };
    controller_.onSettingsChanged = [this](bool modified) {
        if (changed_) {
            changed_(modified);
        }
    };
    controller_.onMultiLayoutDeleted = [this](const std::string& name) {
        if (multiLayoutDeleted) {
            multiLayoutDeleted(name);
        }
    };
    controller_.onMultiLayoutRenamed = [this](const std::string& oldName, const std::string& newName) {
        if (multiLayoutRenamed) {
            multiLayoutRenamed(oldName, newName);
        }
    };
    // The records follow the editor's changes at once (a load replaces them all).
    controller_.onConfigAdded = [](const std::string& uid, const std::string& name) {
        ICrudControl* records = multiLayoutRecords();
        if (records == nullptr) {
            return;
        }
        const IConfigCtrl::Record record = records->createConfig();
        if (!record) {
            return;
        }
        record->uid.value = uid;
        records->add(record);
        records->setData(QString::fromStdString(uid), "Name", QString::fromStdString(name), false, false);
    };
    controller_.onConfigRenamed = [](const std::string& uid, const std::string& name) {
        if (ICrudControl* records = multiLayoutRecords()) {
            records->setData(QString::fromStdString(uid), "Name", QString::fromStdString(name), false, false);
        }
    };
    // Out of the list too: a deleted multi-layout is no longer offered where the records are listed.
    controller_.onConfigRemoved = [](const std::string& uid) {
        if (ICrudControl* records = multiLayoutRecords()) {
            records->remove(QString::fromStdString(uid), false, true);
        }
    };
    controller_.onShowMultiLayout = [this](const MultiLayout& multiLayout) {
        if (!multiLayoutShown) {
            return;
        }
        std::vector<std::string> names;
        names.reserve(multiLayout.views.size());
        for (const LayoutInfo& view : multiLayout.views) {
            names.push_back(view.name);
        }
        multiLayoutShown(names);
    };
}

// The layout manager belongs to the layout controller, which goes first: it is not touched here.
LiveMultiLayoutCtrl::~LiveMultiLayoutCtrl() = default;

void LiveMultiLayoutCtrl::init()
{
    dialog_.init();
    // The editor opens seldom, and the models change at every login.
    dialog_.heldUpdates().setEnabled(true);
    dialog_.onAddMultiLayout = [this] { controller_.addMultiLayout(); };
    dialog_.onEditMultiLayout = [this] { controller_.editMultiLayout(); };
    dialog_.onDeleteMultiLayout = [this] { controller_.deleteMultiLayout(); };
    dialog_.onAddMonitor = [this] { controller_.addNewView(); };
    dialog_.onRemoveMonitor = [this] { controller_.deleteView(); };
    dialog_.onMultiLayoutClicked = [this] { controller_.selectIndex(dialog_.currentMultiLayoutRow()); };
    dialog_.onLayoutChosen = [this](const std::string& name) { controller_.assignLayoutToView(name); };
    controller_.init();
}

void LiveMultiLayoutCtrl::showMultiLayoutByName(const QString& name)
{
    if (MultiLayout* found = controller_.model().findByName(name.toStdString())) {
        controller_.selectMultiLayout(*found);
    }
}

void LiveMultiLayoutCtrl::setUser(const std::string& text)
{
    controller_.setPreferredMultiLayout(text);
    controller_.setUserName(CurrentLogin::instance().get().userName);
}

void LiveMultiLayoutCtrl::setLayoutManager(TfoLayoutManagerView* manager)
{
    if (manager_ != nullptr) {
        manager_->onEditMultiLayouts = nullptr;
    }
    manager_ = manager;
    if (manager_ != nullptr) {
        manager_->onEditMultiLayouts = [this] { controller_.openEditor(); };
    }
}
