// The client data of one site for the parameter editor tests: servers with cameras, I/O modules and
// profiles, layouts, multi-layouts, monitors, styles, sounds, sequences and macros.
#pragma once

#include "client/admin/system/alarm_sounds.h"
#include "client/macros/models/macro_row_models.h"
#include "client/macros/parameters/action_parameter_configurator.h"
#include "client/macros/parameters/macro_editor_sources.h"
#include "client/viewer/controllers/device_group_reader.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/layouts/layout_lists.h"
#include "client/viewer/layouts/multi_layout_model.h"
#include "common/base/strings/string_list.h"
#include "common/macros/macro/kova_macro.h"
#include "common/media_engine/osd_style.h"
#include "common/model/analytics/profiles/profile.h"
#include "common/model/analytics/profiles/profile_list.h"
#include "common/model/osm/osm_model.h"
#include "common/server_link/server/kova_server_lists.h"
#include "tests/client_macros/client_macros_fixtures.h"
#include "tests/client_macros/client_macros_test_support.h"
#include "tests/common/test_support.h"

#include <gtest/gtest.h>

#include <fstream>

namespace client_macros_test {

inline void addProfiles(vms_common::kova_core::TProfileList& list, std::initializer_list<const char*> names)
{
    kova::TWriteLocker writer(*list.lock);
    for (const char* name : names) {
        auto* profile = new vms_common::kova_core::TProfile("");
        profile->setName(name);
        list.Add(profile);
    }
}

inline TLayout* addLayout(LayoutList& list, const std::string& name)
{
    auto* layout = new TLayout();
    layout->sectionName = name;
    list.Add(layout);
    return layout;
}

inline std::vector<std::string> layoutNames(const LayoutList& list)
{
    std::vector<std::string> names;
    for (const TLayout* layout : list) {
        names.push_back(layout->sectionName);
    }
    return names;
}

// The client data of one site: two servers, their cameras, I/O modules and profiles, layouts, monitors,
// styles, sounds, sequences and macros.
class ParameterSourcesFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        main = fixture.addServer(5, "Main");
        TKovaServer* other = fixture.addServer(7, "Other");
        auto* gate = FixtureServers::addCamera(main, 5, "Gate cam");
        gate->DomePresetList->setText("Door,Gate");
        gate->StreamCount->setValue(3);
        gate->Stream1ResolutionList->setText("640x480");
        gate->Stream2ResolutionList->setText("1920x1080,1280x720");
        gate->Stream2FramerateList->setText("25,12");
        FixtureServers::addCamera(main, 6, "Yard");
        FixtureServers::addCamera(other, 1, "Lobby");
        FixtureServers::addModule(main, 5, "Door I/O", "6060");
        FixtureServers::addModule(main, 8, "Wago I/O", "Wago");
        addProfiles(*main->Lists().profiles, {"DefaultProfile", "Day"});
        addProfiles(*other->Lists().profiles, {"Day", "Night"});
        fixture.servers.MergeDeviceList(main);
        fixture.servers.MergeDeviceList(other);

        for (const char* name : {"beep.wav", "alarm.wav"}) {
            std::ofstream(soundDir.file(name)) << "RIFF";
        }
        sounds.load(soundDir.path() + "/");
        for (const char* name : {"beta", "Alpha"}) {
            MultiLayout multiLayout;
            multiLayout.name = name;
            multiLayouts.multiLayouts.push_back(multiLayout);
        }
        addLayout(layouts, "beta");
        addLayout(layouts, "Alpha");
        addLayout(addedLayouts, "Fixed 1");
        for (const char* name : {"Red", "Blue"}) {
            vms_common::kova_core_client::osd::Style style;
            style.name = name;
            osdStyles.items.push_back(style);
        }
        OSMModel ticker;
        ticker.name = "Ticker";
        osmStyles.items.push_back(ticker);
        for (const char* name : {"Tour A", "Tour B"}) {
            DeviceGroupRecord sequence;
            sequence.name = name;
            sequences.push_back(sequence);
        }
        for (const char* name : {"M1", "M2"}) {
            auto* macro = new vms_common::kova_core::TMacro();
            macro->name = name;
            macros.Add(macro);
        }

        sources.multiLayouts = &multiLayouts;
        sources.layouts = &layouts;
        sources.addedLayouts = &addedLayouts;
        sources.monitors = &monitors;
        sources.osdStyles = &osdStyles;
        sources.osmStyles = &osmStyles;
        sources.sounds = &sounds;
        sources.servers = &fixture.servers;
        sources.cameraSequences = &sequences;
        sources.macros = &macros;
    }

    FixtureServers fixture;
    TKovaServer* main = nullptr;
    vexor::test::TempDir soundDir;
    SoundFileList sounds;
    MultiLayoutModel multiLayouts;
    LayoutList layouts{true};
    LayoutList addedLayouts{true};
    FixtureMonitors monitors{{{"Left", "10.0.0.1", "0"}, {"Right", "10.0.0.1", "1"}}};
    ryx::mvc::Model<vms_common::kova_core_client::osd::Style> osdStyles;
    ryx::mvc::Model<OSMModel> osmStyles;
    std::vector<DeviceGroupRecord> sequences;
    kova::TSharedSafeTypedList<vms_common::kova_core::TMacro*> macros{true};
    MacroEditorSources sources;
    MacroParameterModel model;
};

}  // namespace client_macros_test
