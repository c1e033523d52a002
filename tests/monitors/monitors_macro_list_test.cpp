// The monitors model as the macro editors read it: the monitors in list order with name, address and
// identifier, which the monitor choices of a macro action list and the macro texts name monitors by.
#include "client/macros/models/macro_row_models.h"
#include "client/macros/parameters/action_parameter_configurator.h"
#include "client/macros/parameters/macro_editor_sources.h"
#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitors_model.h"

#include <gtest/gtest.h>

#include <string>

TEST(MonitorsMacroList, MonitorsInListOrderWithNameAddressAndIdentifier)
{
    MonitorsModel model;
    const char* names[] = {"Left", "Right"};
    for (int i = 0; i < 2; ++i) {
        auto* monitor = new TKovaMonitor(TKovaMonitor::MediaServiceRef(), TKovaMonitor::ThumbnailRef());
        monitor->setTag(std::to_string(i));
        monitor->setName(names[i]);
        monitor->setAddress("10.0.0." + std::to_string(i + 1));
        monitor->setId(std::string(32, static_cast<char>('a' + i)));
        model.monitors.Add(monitor);
    }
    const MacroMonitorList& list = model;
    ASSERT_EQ(list.monitorCount(), 2);
    EXPECT_EQ(list.monitorName(1), "Right");
    EXPECT_EQ(list.monitorAddress(0), "10.0.0.1");
    EXPECT_EQ(list.monitorIdentifier(1), std::string(32, 'b'));
    EXPECT_EQ(list.monitorName(2), "");

    // The "SelectMonitor" choices: name and address shown, the identifier kept.
    MacroEditorSources sources;
    sources.monitors = &model;
    ActionParameterConfigurator configurator;
    configurator.sources = &sources;
    MacroParameterModel choices;
    configurator.configure("SelectMonitor", choices);
    ASSERT_EQ(choices.items.size(), 2u);
    EXPECT_EQ(choices.items[0].text, "Left 10.0.0.1");
    EXPECT_EQ(choices.items[1].value, std::string(32, 'b'));
}
