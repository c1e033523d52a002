// One settings tab of the profiles page and what it asks of the page that holds it. A tab works on its own
// widgets of the page's form: it fills them from a camera's settings, resets them without a camera, reads
// them into the form's values, enables its frames by its "active" box and follows the operator's changes,
// which it reports through its host. Its widgets are connected to it in code when it is made (the form is
// set up by then; a QObject, the tab takes its connections with it); the sliders' clicks and keys are
// connected by init, with the page's initForm.
//
//   ProfilePavroTab pavro(form, host);   // after form.setupUi(page)
//   pavro.show(settings);  ...  pavro.write(values);
//
// UI thread only.
#pragma once

#include "client/setup/profiles/profiles_admin_form.h"

#include <QObject>

#include <functional>

class ProfileDeviceSettingsModel;
class QCustomSlider;
class QSlider;
class Ui_foProfilesAdmin;

// The page as its tabs see it.
class ProfileTabHost {
public:
    // The operator changed a control: the frames' enabling follows at once, then the controller is told.
    virtual void reportChange(ProfileControl control) = 0;
    // A slider was let go: reported unless the page is being filled (its signals are blocked).
    virtual void reportRelease(ProfileControl control) = 0;
    // The page is being filled or reset (its signals are blocked): a value change is no operator's change.
    virtual bool isFilling() const = 0;
    // The controller's events, the tabs' own among them.
    virtual TfoProfilesAdmin& events() = 0;
    // The page widget, the parent of the tabs' dialogs.
    virtual QWidget& pageWidget() = 0;
    // A tab allows another set of masks: the mask buttons follow.
    virtual void masksAllowedChanged() = 0;
    // The mask no longer applies: while it is the one shown, "None" is checked and the change reported.
    virtual void leaveMask(ProfileMaskView shown) = 0;
    // The mask choice changed with the tab ("None" first when noneFirst): the buttons follow and the
    // controller is told.
    virtual void reportMaskChoice(bool noneFirst) = 0;

protected:
    ProfileTabHost() = default;
    ~ProfileTabHost() = default;
    ProfileTabHost(const ProfileTabHost&) = default;
    ProfileTabHost& operator=(const ProfileTabHost&) = default;
};

class ProfileSettingsTab : public QObject {
public:
    // The form is the page's, set up, and outlives the tab; so does the host.
    ProfileSettingsTab(Ui_foProfilesAdmin& form, ProfileTabHost& host) : form_(form), host_(host) {}

    // With the page's initForm, once.
    virtual void init() {}
    virtual void show(const ProfileDeviceSettingsModel& settings) = 0;
    // The values without a camera.
    virtual void reset() = 0;
    virtual void write(ProfileFormValues& values) const = 0;
    // The tab's frames enabled by its "active" box.
    virtual void applyEnabling() = 0;

protected:
    // A click on the slider (the value under the pointer, rounded) and a key release set it to a value
    // through set.
    void connectSlider(QCustomSlider* slider, std::function<void(int value)> set);
    // A click and a key release move the slider and report the control.
    void connectSlider(QCustomSlider* slider, ProfileControl control);
    // Each of the widget's signals reports the control.
    template <typename Widget, typename Signal>
    void reportOn(Widget* widget, Signal signal, ProfileControl control)
    {
        connect(widget, signal, this, [this, control] { host_.reportChange(control); });
    }
    // Letting go of the slider reports the control, unless the page is being filled.
    void reportOnRelease(QSlider* slider, ProfileControl control);

    Ui_foProfilesAdmin& form_;
    ProfileTabHost& host_;
};
