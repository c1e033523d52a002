/*
 * Wires the panels of the system tab together and passes their events to the owner's callbacks.
 * CtrlSystemTab places each panel in a layout of its main view, while CtrlSystemTabLiveControl
 * keeps the keyboard settings in a model. A user's change goes from the view into that model, then
 * through report and liveControlChanged to keyboardSettingsChanged. Settings from outside are
 * written to the same model, which then notifies its views. Owner callbacks are tested when an
 * event arrives, so they may be set after init.
 */
#include "client/admin/system/ctrl_system_tab.h"

#include "client/admin/system_tab_microphone_view.h"
#include "common/model/environment/client_environment.h"
#include "common/model/options/client_options.h"
#include "ui_system_tab_dual_login_view.h"
#include "ui_system_tab_live_control_view.h"
#include "ui_system_tab_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLayout>
#include <QLineEdit>

using vms_common::kova_core_client::ClientOption;

namespace {

void systemTabPlace(QLayout* layout, QWidget* page)
{
    if (layout != nullptr && page != nullptr) {
        layout->addWidget(page);
    }
}

}  // namespace

CtrlSystemTabLiveControl::CtrlSystemTabLiveControl()
{
    view_.onTypeChanged = [this] { onKeyboardTypeChanged(); };
    view_.onActiveChanged = [this] { onKeyboardActiveClicked(); };
    view_.onPortChanged = [this] { onPortEdited(); };
    view_.onCustomButtonsChanged = [this] { onCustomButtonsClicked(); };
    // Runs after the callbacks are bound, but changed is still empty, so nothing that filling the
    // list sets off gets past report.
    view_.fillKeyboardTypes();
}

CtrlSystemTabLiveControl::~CtrlSystemTabLiveControl()
{
    // The model keeps a pointer to the view from init on, so it is removed before the members are
    // destroyed.
    model_.removeView(&view_);
}

void CtrlSystemTabLiveControl::init(QLayout* layout)
{
    systemTabPlace(layout, &view_);
    model_.addView(&view_);
    // Shows the model's current values at once, without waiting for the first change.
    model_.notifyViews();
}

void CtrlSystemTabLiveControl::onKeyboardTypeChanged()
{
    // The model is written before report, because the receiver reads the values from the model and
    // not from the view. The other three handlers keep the same order.
    model_.keyboardType = view_.keyboardType();
    report();
}

void CtrlSystemTabLiveControl::onKeyboardActiveClicked()
{
    model_.keyboardActive = view_.isKeyboardActive();
    report();
}

void CtrlSystemTabLiveControl::onPortEdited()
{
    model_.keyboardPort = view_.keyboardPort();
    report();
}

void CtrlSystemTabLiveControl::onCustomButtonsClicked()
{
    model_.customButtons = view_.useCustomButtons();
    report();
}

void CtrlSystemTabLiveControl::report()
{
    if (changed) {
        changed();
    }
}

CtrlSystemTab::CtrlSystemTab(vms_common::kova_core::OptionsInterface* options)
    : options_(options), dualLoginView_(nullptr, options),
      videoDecoderView_(std::make_unique<SystemTabVideoDecoderView>())
{
    // Set in the constructor and used only in init, so an owner can replace it in between.
    microphoneFactory = [] { return std::make_unique<SystemTabMicrophoneView>(); };
}

CtrlSystemTab::~CtrlSystemTab() = default;

void CtrlSystemTab::init()
{
    view_.hide();
    systemTabPlace(view_.syncLayout(), &syncView_);
    syncView_.onSync = [this] {
        if (syncRequested) {
            syncRequested();
        }
    };
    restoreSystem_.init(view_.systemRestoreLayout());
    liveControl_.init(view_.liveControlsLayout());
    // Bound after liveControl_.init, so the first filling of the view is not reported as a change
    // by the user.
    liveControl_.changed = [this] { liveControlChanged(); };
    liveControl_.view().onPortRefusalChanged = [this](const QString& reason) {
        if (view_.onRefusalChanged) {
            view_.onRefusalChanged(reason);
        }
    };
    systemTabPlace(view_.dualLoginLayout(), &dualLoginView_);

    // A null options_ falls back to the client's own options for the test below; dualLoginView_
    // was given the pointer as it came.
    vms_common::kova_core::OptionsInterface& options =
        options_ != nullptr ? *options_ : vms_common::kova_core_client::ClientEnvironment::instance().options;
    if (options.getBool(ClientOption::EnableCommendSpeaker)) {
        // Made only here: the page opens the sound input and a websocket client, which a client without a
        // loudspeaker has no use for.
        if (!microphoneView_ && microphoneFactory) {
            // A page made by an earlier init is kept. If the factory is empty or returns null,
            // systemTabPlace adds nothing, though the panel is still shown.
            microphoneView_ = microphoneFactory();
        }
        systemTabPlace(view_.microphoneLayout(), microphoneView_.get());
        view_.form().paMicrophone->show();
    } else {
        view_.form().paMicrophone->hide();
    }

    systemTabPlace(view_.videoDecoderLayout(), videoDecoderView_.get());
    videoDecoderView_->onDecoderChosen = [this](const QString& name) {
        if (videoDecoderChanged) {
            videoDecoderChanged(name.toStdString());
        }
    };
}

void CtrlSystemTab::setServerList(vms_common::kova_core_client::TKovaServerList* servers)
{
    restoreSystem_.setServerList(servers);
}

void CtrlSystemTab::setRestoreSettings(const std::string& text)
{
    restoreSystem_.setUserSettingsText(text);
}

void CtrlSystemTab::setKeyboardSettings(const KeyboardSettings& settings)
{
    // All fields are set before the single notification, so the views never see a mix of old and
    // new settings.
    SystemTabLiveControlModel& model = liveControl_.model();
    model.keyboardActive = settings.active;
    model.keyboardConnected = settings.connected;
    model.keyboardPort = settings.port;
    model.keyboardType = settings.type;
    model.customButtons = settings.customButtons;
    // Raised for this one notification only; a later one, such as that of setKeyboardConnected,
    // runs with the flag down.
    model.replacesTyped = true;
    model.notifyViews();
    model.replacesTyped = false;
}

void CtrlSystemTab::setKeyboardConnected(bool connected)
{
    liveControl_.model().keyboardConnected = connected;
    liveControl_.model().notifyViews();
}

void CtrlSystemTab::liveControlChanged()
{
    if (keyboardSettingsChanged) {
        const SystemTabLiveControlModel& model = liveControl_.model();
        // Passes all four values whichever one changed, so the receiver gets the complete state
        // and need not merge.
        keyboardSettingsChanged(model.keyboardType, model.keyboardActive, model.keyboardPort, model.customButtons);
    }
}

bool CtrlSystemTab::isAutoLogoutEnabled() const
{
    // Reads the check box itself, so the answer is what the page shows now, whether or not it has
    // been stored in the options.
    return dualLoginView_.form().cxAutoLogout->isChecked();
}
