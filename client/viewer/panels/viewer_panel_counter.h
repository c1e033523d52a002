// The counter panel of a layout (display type 29): one integer in large digits that the user server keeps
// from two events (an increment and a decrement event, each an event type name and value). The panel counts
// nothing itself: while it is shown outside edit mode it subscribes its configuration through the counter
// status service, which writes every new count into the panel. An operator with the right
// "CounterPanelControl" may correct the shown value: the panel turns the desired value into a new dynamic
// offset and subscribes again.
//
//   auto* panel = new TfoViewerPanelCounter(container);
//   panel->rights = operatorRights;                       // copied from the layout
//   panel->onDynamicOffsetChanged = [&] { layout.setModified(); };
//   panel->setCounterStatus(counterStatusHandler);
//   panel->loadFromIni(ini, "Lobby", 3);                  // "Panel.3.DataSource", "Panel.3.DataSourceConfig"
//
// UI thread only.
#pragma once

#include "client/viewer/panels/viewer_panel.h"
#include "common/server_link/userserver/counter_status.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QHideEvent;
class QShowEvent;
class Ui_TfoViewerPanelCounter;

namespace vms_common::kova_core_client {
class OperatorRights;
}
namespace vms_common::nvpacket_api::vexor {
class DatabaseCounterConfig;
}

// The flat copy of a counter configuration the layout editor and the counter configure dialog exchange.
struct CounterConfigInfo {
    int32_t kind = 0;  // 0: the database source, the only one a panel takes
    std::string incrementEventName;  // UTF-8
    std::string incrementEventValue;
    std::string decrementEventName;
    std::string decrementEventValue;
    int32_t refreshRate = 0;
    int32_t offset = 0;
    bool dynamicOffsetEnabled = false;
    bool continuous = false;
    int32_t dynamicOffset = 0;
    double startTime = 0.0;  // kova::TDateTime time of day
    double endTime = 0.0;

    bool operator==(const CounterConfigInfo& other) const;
    bool operator!=(const CounterConfigInfo& other) const { return !(*this == other); }
};

class TfoViewerPanelCounter : public TfoViewerPanel, public vms_common::kova_core_client::ICounterPanel {
    Q_OBJECT

public:
    explicit TfoViewerPanelCounter(QWidget* parent = nullptr);
    // Unsubscribes unless the layout is in edit mode.
    ~TfoViewerPanelCounter() override;

    // The base keys, then "DataSource" and "DataSourceConfig". A configuration text that does not parse,
    // or holds no database source, keeps the panel's present configuration. Never throws.
    void loadFromIni(kova::TIniFile& ini, const std::string& section, int index) override;
    // The base keys, then "DataSource" ("database") and "DataSourceConfig" (the subscription record as one
    // line of XML).
    void saveToIni(kova::TIniFile& ini, const std::string& section, int index) const override;
    int getPanelType() const override { return 29; }
    // The base's, then the digits and offset controls hide in edit mode.
    void setEditMode(bool on) override;

    // Keeps a weak reference and registers the panel with the service.
    void setCounterStatus(const std::shared_ptr<vms_common::kova_core_client::ICounterStatus>& service);
    CounterConfigInfo getConfigInfo() const;
    // Takes the info into the configuration (kind 0 only); the server hears of it at the next subscription.
    void setConfigInfo(const CounterConfigInfo& info);
    void setCounterText(const QString& text);
    // The colour as hexadecimal text ("ff0000" is red), as the "settextcolor" macro action gives it.
    void setTextColor(const std::string& hexText);
    void setDynamicOffset(int32_t value);

    // The configuration as "DataSourceConfig" holds it: an XML declaration without encoding, then the
    // subscription record without line breaks.
    std::string dataSourceConfigText() const;

    // ICounterPanel
    std::string counterTagText() const override;
    void setCounterValueText(const std::string& text) override;

    // Called after a new dynamic offset was applied.
    std::function<void()> onDynamicOffsetChanged;
    // The operator's rights, copied from the layout; only "CounterPanelControl" is read. Without them the
    // offset controls stay hidden.
    std::shared_ptr<const vms_common::kova_core_client::OperatorRights> rights;

    Ui_TfoViewerPanelCounter* form() const { return counterUi; }

public slots:
    void on_pbShowHide_clicked(bool checked);
    void on_cxDynamicEnabled_clicked(bool checked);
    void on_pbApply_clicked();
    void on_pbClear_clicked();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void subscribe();
    void unsubscribe();
    void applyConfigInfo(const CounterConfigInfo& info);
    void enableOffsetControls(bool on);

    Ui_TfoViewerPanelCounter* counterUi = nullptr;  // Owned.
    std::shared_ptr<vms_common::nvpacket_api::vexor::DatabaseCounterConfig> configuration_;
    std::weak_ptr<vms_common::kova_core_client::ICounterStatus> service_;
};
