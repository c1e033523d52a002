#include "client/viewer/panels/viewer_panel_controls.h"

#include "client/viewer/panels/panel_types.h"
#include "ui_viewer_panel_controls.h"
#include "ui_viewer_panel_controls_live_playback.h"

#include "client/viewer/controls/live_controls_form.h"
#include "client/viewer/controls/playback_form.h"

#include <QEvent>
#include <QResizeEvent>
#include <QSize>

#include <utility>

namespace {

constexpr int kLiveTab = 0;
constexpr int kPlaybackTab = 1;

}  // namespace

// ---- Common part

TfoViewerPanelControls::TfoViewerPanelControls(QWidget* parent) : TfoViewerPanel(parent)
{
    controlsUi = new Ui_foViewerPanelControls();
    controlsUi->setupUi(this);
}

TfoViewerPanelControls::~TfoViewerPanelControls()
{
    delete controlsUi;
}

void TfoViewerPanelControls::clearCallbacks()
{
    onControlsRemoved = nullptr;
    TfoViewerPanel::clearCallbacks();
}

void TfoViewerPanelControls::notifyControlsRemoved()
{
    // Taken out first: the handler may clear the panel's callbacks, and it runs once.
    const std::function<void(TfoViewerPanelControls*)> removed = std::move(onControlsRemoved);
    onControlsRemoved = nullptr;
    if (removed) {
        removed(this);
    }
}

// ---- Live controls

TfoViewerPanelControlsLive::TfoViewerPanelControlsLive(QWidget* parent)
    : TfoViewerPanelControls(parent), live(new TfoLiveControls())
{
    setIcon("livecontrols.png");
    positioning.minimumSize = QSize(655, 115);
    controlsUi->gridLayout->addWidget(live);
    live->show();
}

TfoViewerPanelControlsLive::~TfoViewerPanelControlsLive()
{
    notifyControlsRemoved();
    delete live;
}

void TfoViewerPanelControlsLive::setEditMode(bool on)
{
    TfoViewerPanel::setEditMode(on);
    controlsUi->paControls->setVisible(!on);
}

// ---- Playback controls

TfoViewerPanelControlsPlayback::TfoViewerPanelControlsPlayback(QWidget* parent)
    : TfoViewerPanelControls(parent), playback(new TfoPlayback())
{
    setIcon("playbackcontrols.png");
    positioning.minimumSize = QSize(640, 175);
    controlsUi->gridLayout->addWidget(playback);
    playback->show();
}

TfoViewerPanelControlsPlayback::~TfoViewerPanelControlsPlayback()
{
    notifyControlsRemoved();
    delete playback;
}

void TfoViewerPanelControlsPlayback::setEditMode(bool on)
{
    TfoViewerPanel::setEditMode(on);
    controlsUi->paControls->setVisible(!on);
}

// ---- Live and playback controls on two tabs

TfoViewerPanelControlsLivePlayback::TfoViewerPanelControlsLivePlayback(QWidget* parent) : TfoViewerPanelControls(parent)
{
    tabsUi = new Ui_foViewerPanelControlsLivePlayback();
    tabsUi->setupUi(this);
    setIcon("liveplaybackcontrols.png");
    positioning.minimumSize = QSize(655, 195);
    live = new TfoLiveControls();
    playback = new TfoPlayback();
    tabsUi->gridLayout_2->addWidget(live);
    tabsUi->gridLayout_3->addWidget(playback);
    tabsUi->tabWidget->move(0, 0);
}

TfoViewerPanelControlsLivePlayback::~TfoViewerPanelControlsLivePlayback()
{
    notifyControlsRemoved();
    delete tabsUi;
    tabsUi = nullptr;
    delete live;
    delete playback;
}

void TfoViewerPanelControlsLivePlayback::setEditMode(bool on)
{
    tabsUi->tabWidget->setVisible(!on);
    TfoViewerPanel::setEditMode(on);
}

void TfoViewerPanelControlsLivePlayback::setCurrentTab(int index)
{
    tabsUi->tabWidget->setCurrentIndex(index);
}

void TfoViewerPanelControlsLivePlayback::resizeEvent(QResizeEvent* event)
{
    if (tabsUi != nullptr) {
        tabsUi->tabWidget->resize(event->size());
    }
    TfoViewerPanelControls::resizeEvent(event);
}

void TfoViewerPanelControlsLivePlayback::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange && tabsUi != nullptr) {
        tabsUi->retranslateUi(this);
    }
    TfoViewerPanelControls::changeEvent(event);
}

// ---- Binding to the controllers

void bindControlsPanel(TfoViewerPanelControls& panel, std::shared_ptr<const ControlsRegistration> registration)
{
    if (!registration) {
        return;
    }
    panel.onControlsRemoved = [registration](TfoViewerPanelControls* removed) {
        releasePanel(*removed, *registration);
    };
    if (TfoPlayback* playback = panel.playbackForm()) {
        playback->setEnabled(registration->playbackAllowed && registration->playbackAllowed());
        if (registration->registerPlayback) {
            registration->registerPlayback(playback);
        }
    }
    if (TfoLiveControls* live = panel.liveControlsForm()) {
        if (registration->registerLive) {
            registration->registerLive(live);
        }
    }
}

void releasePanel(TfoViewerPanelControls& panel, const ControlsRegistration& registration)
{
    if (TfoPlayback* playback = panel.playbackForm()) {
        playback->setEnabled(registration.playbackAllowed && registration.playbackAllowed());
        if (registration.unregisterPlayback) {
            registration.unregisterPlayback(playback);
        }
    }
    if (TfoLiveControls* live = panel.liveControlsForm()) {
        if (registration.unregisterLive) {
            registration.unregisterLive(live);
        }
    }
}

int controlsTabForDisplayType(int displayType)
{
    switch (displayType) {
    case 1:
    case 5:
        return kLiveTab;
    case 2:
    case 6:
        return kPlaybackTab;
    default:
        return -1;
    }
}

void selectControlsTab(const std::vector<TfoViewerPanel*>& panels, int displayType, int playbackIndex)
{
    for (TfoViewerPanel* panel : panels) {
        if (panel == nullptr || panel->getPanelType() != vms_common::kova_core_types::ControlsLivePlayback) {
            continue;
        }
        auto* controls = qobject_cast<TfoViewerPanelControlsLivePlayback*>(panel);
        const int tab = controlsTabForDisplayType(displayType);
        if (controls != nullptr && controls->playbackIndex == playbackIndex && tab >= 0) {
            controls->setCurrentTab(tab);
        }
        return;
    }
}
