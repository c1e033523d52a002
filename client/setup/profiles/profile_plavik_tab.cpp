/*
 * Binds the plate recognition widgets to the profile along two paths. The ordinary settings go
 * through show, reset and write, with each operator edit reported to the host as a ProfileControl.
 * The perspective correction bypasses write: its switch, frame size and quadrilateral reach the
 * controller directly through the host's events, and the countries button uses an event as well.
 * init places the perspective editor in its frame and connects its changes, so moves of the
 * quadrilateral are passed on only after it has run.
 */
#include "client/setup/profiles/profile_plavik_tab.h"

#include "ui_profiles_admin_page.h"

#include <QPixmap>
#include <QPolygonF>

ProfilePlavikTab::ProfilePlavikTab(Ui_foProfilesAdmin& form, ProfileTabHost& host) : ProfileSettingsTab(form, host)
{
    connectReports();
    connectPerspective();
}

void ProfilePlavikTab::connectReports()
{
    Ui_foProfilesAdmin& f = form_;
    reportOn(f.cxPlavikActive, &QCheckBox::clicked, ProfileControl::plavikActive);
    // The three buttons report the same control; which one is checked is worked out by mode() when
    // write runs.
    for (QRadioButton* button : {f.rbPlavikRecordedFrames, f.rbPlavikPOS, f.rbPlavikMacro}) {
        reportOn(button, &QRadioButton::clicked, ProfileControl::plavikProcessType);
    }
    reportOn(f.cxPlavikSendProcessedFrames, &QCheckBox::clicked, ProfileControl::plavikSendProcessedFrames);
    // The label follows valueChanged, so it moves during a drag, while the change is reported
    // separately on release.
    connect(f.hsPlavikConfidence, &QSlider::valueChanged, this,
            [this](int value) { form_.laPlavikConfidencePro->setText(QStringLiteral("%1 %").arg(value)); });
    reportOnRelease(f.hsPlavikConfidence, ProfileControl::plavikConfidence);
    // editingFinished fires on Enter or loss of focus, not per keystroke or on setValue. The sizes
    // are therefore compared only once a number is complete: typing 20 over 12 does not have its
    // first digit checked against the other box.
    connect(f.sbPlavikMinCharacterSize, &QSpinBox::editingFinished, this, [this] { characterSizeEdited(true); });
    connect(f.sbPlavikMaxCharacterSize, &QSpinBox::editingFinished, this, [this] { characterSizeEdited(false); });
    reportOn(f.sbPlavikMaxProcessTime, &QSpinBox::editingFinished, ProfileControl::plavikMaxProcessTime);
    reportOn(f.sbPlavikMatchDistance, &QSpinBox::editingFinished, ProfileControl::plavikMatchDistance);
    reportOn(f.sbPlavikLicensePlateFoundDistance, &QSpinBox::editingFinished,
             ProfileControl::plavikLicensePlateFoundDistance);
    connect(f.btPlavikChangeCountries, &QPushButton::clicked, this, [this] {
        if (host_.events().onCountriesClicked) {
            host_.events().onCountriesClicked();
        }
    });
}

void ProfilePlavikTab::connectPerspective()
{
    Ui_foProfilesAdmin& f = form_;
    connect(f.cxPlavikPerspectiveCorrection, &QCheckBox::clicked, this, [this] {
        // The callbacks in events() may be unset, and calling an empty std::function throws, hence
        // the test before each call.
        if (host_.events().onPerspectiveFlag) {
            host_.events().onPerspectiveFlag(0, form_.cxPlavikPerspectiveCorrection->isChecked());
        }
        // The switch also decides what can be edited, so the enabling is redone at once and does
        // not wait for applyEnabling.
        applyPerspectiveEnabling();
    });
    // Builds a slot that sends one box's value under a numeric code: 10 goes with the frame width
    // and 11 with the height. Code and box are captured by value because the slot outlives this
    // method.
    const auto reportNumber = [this](int code, QSpinBox* box) {
        return [this, code, box] {
            if (host_.events().onPerspectiveNumber) {
                host_.events().onPerspectiveNumber(code, box->value());
            }
        };
    };
    connect(f.sbPlavikPerspectiveFrameWidth, &QSpinBox::editingFinished, this,
            reportNumber(10, f.sbPlavikPerspectiveFrameWidth));
    connect(f.sbPlavikPerspectiveFrameHeight, &QSpinBox::editingFinished, this,
            reportNumber(11, f.sbPlavikPerspectiveFrameHeight));
    // The reset is followed by an explicit notice, so the controller is told of the restored shape
    // just as of a dragged one.
    connect(f.btResetPerspective, &QPushButton::clicked, this, [this] {
        perspective_.resetShape();
        perspectiveMoved();
    });
}

void ProfilePlavikTab::init()
{
    connect(&perspective_.view(), &PlavikPerspectiveView::changed, this, &ProfilePlavikTab::perspectiveMoved);
    perspective_.place(form_.frPlavikPreviewImage);
    form_.frPlavikUnit->hide();
    connectSlider(form_.hsPlavikConfidence, ProfileControl::plavikConfidence);
}

void ProfilePlavikTab::show(const ProfileDeviceSettingsModel& m)
{
    Ui_foProfilesAdmin& f = form_;
    f.cxPlavikActive->setChecked(m.plavikActive);
    // The checked button of a group cannot be unchecked alone: another mode leaves them as they are.
    if (m.plavikMode == 1) {
        f.rbPlavikRecordedFrames->setChecked(true);
    } else if (m.plavikMode == 2) {
        f.rbPlavikMacro->setChecked(true);
    } else if (m.plavikMode == 3) {
        f.rbPlavikPOS->setChecked(true);
    }
    f.hsPlavikConfidence->setValue(m.plavikConfidence);
    // Set by hand because valueChanged stays silent when the slider already has this value. The
    // text is taken from the slider and not from the model, so it shows the number after the
    // slider's range has been applied.
    f.laPlavikConfidencePro->setText(QStringLiteral("%1 %").arg(f.hsPlavikConfidence->value()));
    f.sbPlavikMinCharacterSize->setValue(m.plavikMinCharacterSize);
    f.sbPlavikMaxCharacterSize->setValue(m.plavikMaxCharacterSize);
    f.sbPlavikMaxProcessTime->setValue(m.plavikMaxProcessTime);
    f.sbPlavikMatchDistance->setValue(m.plavikMatchDistance);
    f.sbPlavikLicensePlateFoundDistance->setValue(m.plavikLicensePlateFoundDistance);
    f.cxPlavikSendProcessedFrames->setChecked(m.plavikSendProcessedFrames);
    f.edPlavikCountries->setText(QString::fromStdString(m.plavikCountries));
    f.cxPlavikPerspectiveCorrection->setChecked(m.plavikPerspectiveCorrection);
    f.sbPlavikPerspectiveFrameWidth->setValue(m.plavikPerspectiveFrameWidth);
    f.sbPlavikPerspectiveFrameHeight->setValue(m.plavikPerspectiveFrameHeight);
    perspective_.show(m.perspective);
}

void ProfilePlavikTab::reset()
{
    Ui_foProfilesAdmin& f = form_;
    f.cxPlavikActive->setChecked(false);
    f.rbPlavikRecordedFrames->setChecked(true);
    f.cxPlavikSendProcessedFrames->setChecked(false);
    f.hsPlavikConfidence->setValue(60);
    f.laPlavikConfidencePro->setText(QStringLiteral("60 %"));
    f.sbPlavikMinCharacterSize->setValue(12);
    f.sbPlavikMaxCharacterSize->setValue(95);
    f.sbPlavikMaxProcessTime->setValue(10);
    f.sbPlavikMatchDistance->setValue(0);
    f.sbPlavikLicensePlateFoundDistance->setValue(0);
    f.edPlavikCountries->clear();
}

void ProfilePlavikTab::write(ProfileFormValues& v) const
{
    const Ui_foProfilesAdmin& f = form_;
    v.plavikActive = f.cxPlavikActive->isChecked();
    // Stores the mode together with the switch: with the analysis off it is 0, whichever radio
    // button is checked. The countries and perspective values are not written here.
    v.plavikProcessType = mode();
    v.plavikSendProcessedFrames = f.cxPlavikSendProcessedFrames->isChecked();
    v.plavikConfidence = f.hsPlavikConfidence->value();
    v.plavikMinCharacterSize = f.sbPlavikMinCharacterSize->value();
    v.plavikMaxCharacterSize = f.sbPlavikMaxCharacterSize->value();
    v.plavikMaxProcessTime = f.sbPlavikMaxProcessTime->value();
    v.plavikMatchDistance = f.sbPlavikMatchDistance->value();
    v.plavikLicensePlateFoundDistance = f.sbPlavikLicensePlateFoundDistance->value();
}

void ProfilePlavikTab::applyEnabling()
{
    Ui_foProfilesAdmin& f = form_;
    const bool on = f.cxPlavikActive->isChecked();
    f.frPlavikEnabled->setEnabled(on);
    f.frPlavikPerspectionSettings->setEnabled(on);
    f.frPlavikPerspectiveActive->setEnabled(on);
    applyPerspectiveEnabling();
}

void ProfilePlavikTab::applyPerspectiveEnabling()
{
    Ui_foProfilesAdmin& f = form_;
    // Both switches must be on. With the analysis on and the correction off, the outer frames stay
    // enabled, so the correction can still be ticked, but the quadrilateral and its reset are
    // locked.
    const bool on = f.cxPlavikActive->isChecked() && f.cxPlavikPerspectiveCorrection->isChecked();
    f.frPlavikPerspectiveEnabled->setEnabled(on);
    f.frPlavikPreviewImage->setEnabled(on);
    f.btResetPerspective->setEnabled(on);
    perspective_.setEditable(on);
}

int ProfilePlavikTab::mode() const
{
    if (!form_.cxPlavikActive->isChecked()) {
        return 0;
    }
    // Recorded frames is the fallback, so an active analysis gives 1 even if none of the three
    // buttons is checked.
    return form_.rbPlavikMacro->isChecked() ? 2 : form_.rbPlavikPOS->isChecked() ? 3 : 1;
}

void ProfilePlavikTab::characterSizeEdited(bool minimum)
{
    QSpinBox* edited = minimum ? form_.sbPlavikMinCharacterSize : form_.sbPlavikMaxCharacterSize;
    QSpinBox* other = minimum ? form_.sbPlavikMaxCharacterSize : form_.sbPlavikMinCharacterSize;
    // The size just edited wins. With 12 and 95, raising the minimum to 100 lifts the maximum to
    // 100; lowering the maximum to 8 instead pulls the minimum down to 8. Equal sizes are left
    // alone.
    if (form_.sbPlavikMaxCharacterSize->value() < form_.sbPlavikMinCharacterSize->value()) {
        other->setValue(edited->value());
    }
    // One report covers both boxes, since an edit of one may have moved the other.
    host_.reportChange(ProfileControl::plavikCharacterSize);
}

void ProfilePlavikTab::perspectiveMoved()
{
    if (host_.events().onPerspectiveChanged) {
        host_.events().onPerspectiveChanged();
    }
}
