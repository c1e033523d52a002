// The "Profiles" page refreshed for one camera: the settings model's notification fills the eight tabs
// (frame rates, sliders and their labels, spin boxes with their limits, check boxes and radio buttons, the
// OSD swatch, both quadrilaterals, the enabling and the mask rules), against a careful engineer's plain fill
// of the same kinds of bare widgets: the same number of setValue, setChecked, setCurrentIndex and label
// setText calls with their signals blocked. Judged on process CPU time.
#include "bench/bench_offscreen_app.h"
#include "client/setup/profiles/profiles_admin_page.h"
#include "client/views/setup/profile_models.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// What one refresh of the page sets.
constexpr int kPageRefreshChecks = 18;
// Split evenly below into 13 spin boxes and 13 sliders.
constexpr int kPageRefreshValues = 26;
constexpr int kPageRefreshChoices = 7;
constexpr int kPageRefreshLabels = 8;

// Switches on the features of the tabs and gives them plausible values, so that a refresh fills
// enabled controls and not mostly empty ones.
ProfileDeviceSettingsModel pageRefreshModel()
{
    ProfileDeviceSettingsModel m;
    m.deviceActive = true;
    m.framerateChoices.lines = {"1", "2", "5", "10", "15", "25"};
    // An index into the six choices above, so it must stay within 0 to 5; 3 selects "10". The
    // second camera's index 1 selects "2".
    m.framerateIndex = 3;
    m.storeFactor = 5;
    m.alarmTimeout = 2000;
    m.connectionLostSendInterval = 10;
    m.osdTextColor = 0x3366CC;
    m.osdBarOpacity = 60;
    m.motionActive = true;
    m.motionThreshold = 7.5F;
    m.motionSensitivity = 200;
    m.storageActive = true;
    m.storageMode = 1;
    m.storagePreEvent = 60;
    m.storagePostEvent = 90;
    m.pavroActive = true;
    m.plavikActive = true;
    m.plavikMode = 2;
    m.plavikConfidence = 70;
    m.plavikMinCharacterSize = 14;
    m.plavikMaxCharacterSize = 90;
    m.plavikMaxProcessTime = 800;
    m.plavikPerspectiveCorrection = true;
    m.plavikPerspectiveFrameWidth = 3000;
    m.plavikPerspectiveFrameHeight = 2000;
    // The corners are fractions of the picture. The pair at y 0.3 comes first, then the pair at y
    // 0.9, each from left to right, so joining them in this order would not trace the outline.
    m.perspective = {{{0.2F, 0.3F}, {0.8F, 0.3F}, {0.1F, 0.9F}, {0.9F, 0.9F}}};
    m.sarnelActive = true;
    m.mivelActive = true;
    m.mivelFaceSize = 40;
    m.thermalActive = true;
    m.thermalMinThreshold = 40;
    m.thermalMaxThreshold = 50;
    m.thermalPollInterval = 5;
    m.deviceTypeCode = 2;
    return m;
}

void BM_ProfilesPageRefreshOneCamera(benchmark::State& state)
{
    benchOffscreenApplication("profiles_page_refresh_bench");
    // An empty weak_ptr locks to null, so the page has no image requester to fetch pictures from.
    ProfilesAdminPage page{std::weak_ptr<vms_common::kova_core_client::ImageRequester>()};
    page.initForm();
    page.setSettingsTabsEnabled(true);
    ProfileDeviceSettingsModel models[2] = {pageRefreshModel(), pageRefreshModel()};
    // Two cameras in turn, so that every refresh changes the values.
    models[1].framerateIndex = 1;
    // The ranges 40 to 50 and 10 to 30 do not overlap. Going to the second camera, the new maximum
    // lies below the old minimum; going back, the new minimum lies above the old maximum. The
    // page's limits therefore have to move along with the values on each switch.
    models[1].thermalMinThreshold = 10;
    models[1].thermalMaxThreshold = 30;
    models[1].osdBarOpacity = 20;
    models[1].mivelFaceSize = 60;
    size_t turn = 0;
    for (auto _ : state) {
        page.update(&models[turn++ % 2]);
        // Reading the form back is inside the loop, so the cost of values() is part of the
        // reported time.
        benchmark::DoNotOptimize(page.values().thermalMaxThreshold);
    }
}
BENCHMARK(BM_ProfilesPageRefreshOneCamera)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

void BM_ProfilesBareWidgetsSameCalls(benchmark::State& state)
{
    benchOffscreenApplication("profiles_page_refresh_bench");
    // Owns the widgets created below as their parent; the vectors hold plain pointers. The host is
    // never shown, so the loop causes no painting.
    QWidget host;
    std::vector<QCheckBox*> checks;
    std::vector<QSpinBox*> spins;
    std::vector<QSlider*> sliders;
    std::vector<QComboBox*> choices;
    std::vector<QLabel*> labels;
    for (int i = 0; i < kPageRefreshChecks; ++i) {
        checks.push_back(new QCheckBox(&host));
    }
    for (int i = 0; i < kPageRefreshValues; ++i) {
        if (i % 2 == 0) {
            spins.push_back(new QSpinBox(&host));
            // A QSpinBox ends at 99 by default, which would clamp 2000 and 2001 to the same value
            // and leave nothing to change.
            spins.back()->setRange(0, 100000);
        } else {
            sliders.push_back(new QSlider(Qt::Horizontal, &host));
            sliders.back()->setRange(0, 300);
        }
    }
    for (int i = 0; i < kPageRefreshChoices; ++i) {
        choices.push_back(new QComboBox(&host));
        // Three entries make both indexes used in the loop, 0 and 1, valid.
        choices.back()->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    }
    for (int i = 0; i < kPageRefreshLabels; ++i) {
        labels.push_back(new QLabel(&host));
    }
    const ProfileDeviceSettingsModel models[2] = {pageRefreshModel(), pageRefreshModel()};
    size_t turn = 0;
    for (auto _ : state) {
        const ProfileDeviceSettingsModel& m = models[turn % 2];
        // Reads turn before raising it, so the model and flip belong to the same pass. The two
        // models are equal here; it is flip that makes the values differ between passes.
        const int flip = static_cast<int>(turn++ % 2);
        for (QCheckBox* check : checks) {
            // Blocks this one widget's signals until the end of the loop body and then restores
            // the earlier state.
            const QSignalBlocker blocker(check);
            // deviceActive is true, so flip 0 ticks the box and flip 1 unticks it.
            check->setChecked((flip != 0) != m.deviceActive);
        }
        for (QSpinBox* spin : spins) {
            const QSignalBlocker blocker(spin);
            // Alternates between 2000 and 2001, because setting a value the box already holds
            // would skip most of the work.
            spin->setValue(m.alarmTimeout + flip);
        }
        for (QSlider* slider : sliders) {
            const QSignalBlocker blocker(slider);
            slider->setValue(m.osdBarOpacity + flip);
        }
        for (QComboBox* choice : choices) {
            const QSignalBlocker blocker(choice);
            choice->setCurrentIndex(flip);
        }
        for (QLabel* label : labels) {
            // arg replaces %1 and leaves the lone percent sign, giving "60 %" and "61 %" in turn.
            label->setText(QStringLiteral("%1 %").arg(m.osdBarOpacity + flip));
        }
        benchmark::DoNotOptimize(spins.back()->value());
    }
}
BENCHMARK(BM_ProfilesBareWidgetsSameCalls)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

}  // namespace
