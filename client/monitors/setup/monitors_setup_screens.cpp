/*
 * Builds the setup widgets, joins them to the controller's model and leads their callbacks back to
 * the controller. attach comes first and makes the interaction, the list page and the find dialog;
 * attachBar then adds the strip and the drop-down, which need that interaction. detach takes the
 * widgets out of the model but keeps them alive, and the destructor deletes them. Before attach
 * the calls that need these parts do nothing or return an empty result.
 */
#include "client/monitors/setup/monitors_setup_screens.h"

#include "client/mainwindow/bar/monitor_bar_view.h"
#include "client/monitors/kova_monitor.h"
#include "client/monitors/setup/find_remote_tovan_view.h"
#include "client/monitors/setup/monitor_drop_down.h"
#include "client/monitors/setup/monitor_icon_view.h"
#include "client/monitors/setup/monitor_interaction.h"
#include "client/monitors/setup/monitors_view.h"

#include <QLayout>
#include <QWidget>

#include <utility>

// Constructor and destructor are defined here because the unique_ptr members need their complete
// types, which the header only declares.
MonitorsSetupScreens::MonitorsSetupScreens() = default;

MonitorsSetupScreens::~MonitorsSetupScreens()
{
    // The views leave the model before they are deleted, or it would keep pointers to dead
    // widgets.
    if (model_ != nullptr) {
        detach(*model_);
    }
    // A QPointer turns null when a parent has already deleted the widget, so nothing is deleted
    // twice. The interaction is a member and still exists while these widgets go.
    delete view_.data();
    delete icons_.data();
    delete dropDown_.data();
}

MonitorsView* MonitorsSetupScreens::view() const
{
    // Defined here rather than in the header because QPointer needs the complete widget type for
    // this conversion.
    return view_.data();
}

MonitorIconView* MonitorsSetupScreens::iconView() const
{
    return icons_.data();
}

MonitorDropDownButton* MonitorsSetupScreens::dropDown() const
{
    return dropDown_.data();
}

void MonitorsSetupScreens::setDialogs(std::unique_ptr<MonitorSetupDialogs> dialogs)
{
    if (interaction_) {
        interaction_->setDialogs(std::move(dialogs));
    } else {
        pendingDialogs_ = std::move(dialogs);
    }
}

void MonitorsSetupScreens::attach(MonitorsCtrl& monitors)
{
    MonitorsModel& model = monitors.model();
    // A second attach leaves the old model first, while model_ still points to it.
    if (model_ != nullptr) {
        detach(*model_);
    }
    model_ = &model;
    interaction_ = std::make_unique<MonitorInteraction>(model);
    if (pendingDialogs_) {
        // The move empties pendingDialogs_, so the dialogs serve this attach only.
        interaction_->setDialogs(std::move(pendingDialogs_));
    }
    // These callbacks hold the controller by reference, so it must exist whenever one of them
    // runs.
    interaction_->selectCallback = [&monitors](const std::string& tag) { monitors.selectMonitor(tag); };
    interaction_->currentUserName = [&monitors] {
        // setupOperatorName goes first when it is set, then currentUserName; with neither, the
        // name is empty.
        if (monitors.setupOperatorName) {
            return monitors.setupOperatorName();
        }
        return monitors.currentUserName ? monitors.currentUserName() : std::string();
    };
    delete view_.data();
    view_ = new MonitorsView(interaction_.get());
    model.addView(view_.data());
    view_->hideDeviceSettings();
    view_->hide();
    view_->onDeleteKey = [&monitors] { monitors.deleteSelectedMonitor(); };
    view_->onCurrentRowChanged = [&monitors](int row) { monitors.selectMonitorByIndex(row); };

    find_ = std::make_unique<FindRemoteTovanView>();
    find_->init();
    find_->setModel(&model);
    find_->onSaveDecoders = [&monitors] { monitors.addFoundDecoders(); };
    find_->onSaveClients = [&monitors](vms_common::kova_core::TDeviceDescriptionList&) { monitors.addFoundClients(); };
    find_->onSearchDecoders = [&monitors] { monitors.findDecoders(); };
    find_->onSearchClients = [&monitors] { monitors.findClients(); };
}

void MonitorsSetupScreens::detach(MonitorsModel& model)
{
    if (bar_ != nullptr) {
        model.removeView(bar_);
        // The bar lets go of the selectors before they are taken out of it below.
        bar_->setMonitorSelectors(nullptr, nullptr);
        bar_ = nullptr;
    }
    if (icons_) {
        model.removeView(icons_.data());
        // Out of the bar, which goes with its monitor.
        icons_->setParent(nullptr);
    }
    if (dropDown_) {
        model.removeView(dropDown_->popup().list());
        // Updates held for the closed popup are dropped too, so that none for this model is left
        // when it opens later.
        dropDown_->popup().list()->heldUpdates().forget(&model);
        dropDown_->setParent(nullptr);
    }
    if (view_) {
        model.removeView(view_.data());
    }
    if (find_) {
        find_->setModel(nullptr);
    }
    model_ = nullptr;
}

void MonitorsSetupScreens::setDeviceSettingsVisible(bool visible)
{
    if (view_) {
        view_->setDeviceSettingsVisible(visible);
    }
}

void MonitorsSetupScreens::placeView(QWidget* page)
{
    // Without a page or a layout the view stays hidden, as attach left it. addWidget makes the
    // page its parent, so the page deletes it if it goes first.
    if (view_ && page != nullptr && page->layout() != nullptr) {
        page->layout()->addWidget(view_.data());
        view_->show();
    }
}

QWidget* MonitorsSetupScreens::pageWidget()
{
    return view_.data();
}

void MonitorsSetupScreens::addMonitor(const std::function<TKovaMonitor*()>& factory)
{
    if (interaction_) {
        interaction_->addMonitor(factory);
    }
}

void MonitorsSetupScreens::editMonitor(const std::string& tag)
{
    if (interaction_) {
        interaction_->editMonitor(tag);
    }
}

bool MonitorsSetupScreens::warn(const QString& text, bool question)
{
    // True means one thing, a question answered with Yes; a plain warning and a call before attach
    // both give false.
    if (!interaction_) {
        return false;
    }
    if (question) {
        return interaction_->dialogs().askQuestion(text);
    }
    interaction_->dialogs().showWarning(text);
    return false;
}

void MonitorsSetupScreens::prepareFind(bool decoders)
{
    if (find_) {
        find_->prepare(decoders);
    }
}

bool MonitorsSetupScreens::isFindOpen() const
{
    return find_ && find_->isVisible();
}

void MonitorsSetupScreens::runFind()
{
    if (find_) {
        find_->runFresh();
    }
}

void MonitorsSetupScreens::showFound(const vms_common::kova_core::TDeviceDescriptionList& found)
{
    if (find_) {
        find_->showResults(found);
    }
}

std::vector<vms_common::kova_core::TDeviceDescription*> MonitorsSetupScreens::checkedStations()
{
    std::vector<vms_common::kova_core::TDeviceDescription*> stations;
    if (find_) {
        for (vms_common::kova_core::TDeviceDescription* station : find_->checkedStations()) {
            stations.push_back(station);
        }
    }
    return stations;
}

void MonitorsSetupScreens::attachBar(MonitorBarView& bar, MonitorsModel& model)
{
    // The two selectors are made as a pair: if a bar took either along when it was destroyed, the
    // other is deleted and both are new. After a detach they still exist and are used again.
    if (!icons_ || !dropDown_) {
        delete icons_.data();
        delete dropDown_.data();
        icons_ = new MonitorIconView();
        dropDown_ = new MonitorDropDownButton();
        dropDown_->setObjectName(QStringLiteral("pbMonitorDropdown"));
    }
    // Set on each call, since attach makes a new interaction and reused widgets would still point
    // to the old one.
    icons_->interaction = interaction_.get();
    dropDown_->popup().list()->interaction = interaction_.get();
    bar.setMonitorSelectors(icons_.data(), dropDown_.data());
    // A plain pointer that does not turn null by itself, so detach has to run while the bar
    // exists.
    bar_ = &bar;
    model.addView(icons_.data());
    // The popup opens seldom: its rows are made when it does.
    dropDown_->popup().list()->heldUpdates().setEnabled(true);
    // Added once holding is switched on, so no notice reaches the list before that.
    model.addView(dropDown_->popup().list());
    model.addView(&bar);
}
