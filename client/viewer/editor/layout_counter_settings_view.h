// The counter frame of the layout manager's counter kind: how often the panel refreshes, its offset, whether
// it counts continuously or between a start and an end time of day, and its increment and decrement events
// (edited in the counter dialog). Every change sends the whole settings; the times as day counts of the base
// day 1899-12-30 (whole minutes). UI thread only.
#pragma once

#include "client/viewer/controllers/layout_panel_settings_forms.h"
#include "client/viewer/editor/layout_panel_settings_view.h"
#include "client/viewer/panels/counter_configure_dialog.h"

class LayoutCounterSettingsView : public LayoutPanelSettingsView, public TfoLayoutCounterSettings {
public:
    explicit LayoutCounterSettingsView(Ui_foLayoutManager& form);

    QWidget& frame() const override;
    bool servesKind(int code) const override;
    // Continuous, without times; the time and offset fields report from then on.
    void init() override;

    void setCounterSettings(const CounterConfigInfo& settings) override;

    CounterConfigureDialog& counterDialog() { return counterDialog_; }

private:
    void continuousClicked(bool checked);
    void configure();
    void reportSettings();

    CounterConfigureDialog counterDialog_;
    bool fieldsConnected_ = false;
};
