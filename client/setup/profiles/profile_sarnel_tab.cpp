#include "client/setup/profiles/profile_sarnel_tab.h"

#include "ui_profiles_admin_page.h"

ProfileSarnelTab::ProfileSarnelTab(Ui_foProfilesAdmin& form, ProfileTabHost& host) : ProfileSettingsTab(form, host)
{
    reportOn(form.cxSarnelActive, &QCheckBox::clicked, ProfileControl::sarnelActive);
    connect(form.btResetRegion, &QPushButton::clicked, this, [this] {
        region_.resetShape();
        regionMoved();
    });
}

void ProfileSarnelTab::init()
{
    connect(&region_.view(), &PlavikPerspectiveView::changed, this, &ProfileSarnelTab::regionMoved);
    region_.place(form_.frSarnelPreviewImage);
}

void ProfileSarnelTab::show(const ProfileDeviceSettingsModel& m)
{
    form_.cxSarnelActive->setChecked(m.sarnelActive);
    region_.show(m.region);
}

void ProfileSarnelTab::reset()
{
    form_.cxSarnelActive->setChecked(false);
}

void ProfileSarnelTab::write(ProfileFormValues& v) const
{
    v.sarnelActive = form_.cxSarnelActive->isChecked();
}

void ProfileSarnelTab::applyEnabling()
{
    const bool on = form_.cxSarnelActive->isChecked();
    form_.frSarnelEnabled->setEnabled(on);
    form_.frSarnelPreviewImage->setEnabled(on);
    region_.setEditable(on);
}

void ProfileSarnelTab::regionMoved()
{
    if (host_.events().onRegionChanged) {
        host_.events().onRegionChanged();
    }
}
