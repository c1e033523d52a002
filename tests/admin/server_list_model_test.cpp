// The list screens' model without its controller: a new selection is refreshed before it is reported; a
// selection by id goes through the owner's selection, also for the id already selected; the records carry
// each server's restarting flag and its host's transcoding in the sorted order; the picker is made once and
// hands its choice to the owner.
#include "client/admin/servers/server_list_model.h"

#include "client/admin/servers/server_picker.h"
#include "client/admin/servers/transcode_settings.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/server/server_info_list.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"
#include "tests/admin/admin_test_app.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using vms_common::kova_core_client::TKovaServer;

// A list of three servers (ids a, b, c; descriptions out of order) and a model whose owner records its steps.
class SlmOwner {
public:
    SlmOwner()
        : list(true), model(list, restarting, transcode, onSelectedServerChanged,
                            {[this](int row) { events.push_back("select " + std::to_string(row)); },
                             [this] { events.push_back("refresh " + model.selectedId()); }})
    {
        add("a", "10.0.0.1", "Gate 10");
        add("b", "10.0.0.2", "Gate 9");
        add("c", "10.0.0.3", "Gate 9");
        onSelectedServerChanged = [this] { events.push_back("changed"); };
    }

    void add(const std::string& id, const std::string& host, const std::string& description)
    {
        auto* server = new TKovaServer();
        server->SetUniqueId(id);
        server->SetHost(host);
        server->SetDescription(description);
        list.AddServer(server);
    }

    vms_common::kova_core_client::TKovaServerList list;
    std::set<std::string> restarting;
    TranscodeSettings transcode;
    std::function<void()> onSelectedServerChanged;
    std::vector<std::string> events;
    ServerListModel model;
};

TEST(ServerListModel, ANewSelectionIsRefreshedBeforeItIsReportedAndARowOutsideTheListChangesNothing)
{
    SlmOwner owner;
    owner.model.select(1);
    EXPECT_EQ(owner.events, (std::vector<std::string>{"refresh b", "changed"}));
    EXPECT_EQ(owner.model.selectedServer(), owner.list[1]);
    EXPECT_EQ(owner.model.selectedRow(), 1);
    owner.model.select(1);
    EXPECT_EQ(owner.events.size(), 2U) << "the selected row again";
    EXPECT_THROW(owner.model.select(3), std::out_of_range);
    EXPECT_THROW(owner.model.select(-2), std::out_of_range);
    EXPECT_EQ(owner.events.size(), 2U);
    EXPECT_EQ(owner.model.selectedId(), "b");
    owner.model.select(-1);
    EXPECT_EQ(owner.model.selectedServer(), nullptr);
    EXPECT_EQ(owner.model.selectedRow(), -1);
}

TEST(ServerListModel, ASelectionByIdGoesThroughTheOwnerAlsoForTheSelectedId)
{
    SlmOwner owner;
    owner.model.setSelectedId("c");
    EXPECT_TRUE(owner.events.empty()) << "setting the id neither refreshes nor reports";
    owner.model.selectById("c");
    // The owner's selection finds no id selected, so the new server behind the kept id is refreshed.
    EXPECT_EQ(owner.events, std::vector<std::string>{"select 2"});
    EXPECT_EQ(owner.model.selectedId(), "");
    owner.events.clear();
    owner.model.selectById("zz");
    EXPECT_EQ(owner.events, std::vector<std::string>{"select -1"});
}

TEST(ServerListModel, TheRecordsCarryEachServersRestartingFlagAndTranscodingInTheSortedOrder)
{
    SlmOwner owner;
    owner.restarting.insert("a");
    owner.transcode.set("10.0.0.3", {true, 256});
    owner.model.setSelectedId("c");
    owner.model.rebuild();
    vms_common::kova_core::TKovaServerInfoList& infos = owner.model.infos();
    ASSERT_EQ(infos.items->Count(), 3);
    const std::vector<std::string> order{(*infos.items)[0]->id, (*infos.items)[1]->id, (*infos.items)[2]->id};
    EXPECT_EQ(order, (std::vector<std::string>{"b", "c", "a"})) << "Gate 9 before Gate 10, equal ones by host";
    EXPECT_EQ(owner.list[0]->UniqueId(), "b") << "the sessions take the order too";
    EXPECT_FALSE((*infos.items)[0]->restarting);
    EXPECT_TRUE((*infos.items)[2]->restarting);
    EXPECT_TRUE((*infos.items)[1]->transcodeEnabled);
    EXPECT_EQ((*infos.items)[1]->transcodeBandwidth, 256);
    EXPECT_EQ((*infos.items)[0]->transcodeBandwidth, TranscodeSettings::kDefaultBandwidth);
    ASSERT_NE(infos.current, nullptr);
    EXPECT_EQ(infos.current->id, "c");
    EXPECT_EQ(owner.model.selectedRow(), 1);
}

// The picker's line names the installed cameras: four cameras of one address are four.
TEST(ServerListModel, TheCameraCountIsTheServersCamerasWhateverTheirAddresses)
{
    SlmOwner owner;
    TKovaServer& server = *owner.list[0];
    server.Lists().devices->lock();
    for (int id = 1; id <= 4; ++id) {
        auto* camera = new vms_common::kova_core::TDeviceSettings();
        camera->id->setValue(id);
        camera->CameraAddress->setText("127.0.0.1");
        server.Lists().devices->add(camera);
    }
    server.Lists().devices->unlock();
    owner.model.rebuild();
    const vms_common::kova_core::TKovaServerInfoList& infos = owner.model.infos();
    const vms_common::kova_core::KovaServerInfo* info = infos.findById(server.UniqueId());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->cameraCount, 4);
}

TEST(ServerListModel, ThePickerIsMadeOnceHandsItsChoiceToTheOwnerAndMayBeDeletedByItsFrame)
{
    adminTestApp();
    SlmOwner owner;
    owner.model.createPicker();
    TfoServerPicker* picker = owner.model.picker();
    ASSERT_NE(picker, nullptr);
    owner.model.createPicker();
    EXPECT_EQ(owner.model.picker(), picker);
    picker->onServerActivated(2);
    EXPECT_EQ(owner.events, std::vector<std::string>{"select 2"});
    delete picker;
    EXPECT_EQ(owner.model.picker(), nullptr);
    owner.model.rebuild();
    owner.model.dropPicker();
}

TEST(ServerListModel, TheRowAfterARemovalIsTheSameRowOrTheNewLastOne)
{
    const struct {
        int row;
        int count;
        int expected;
    } cases[] = {{0, 0, -1}, {0, 2, 0}, {1, 2, 1}, {2, 2, 1}, {-1, 3, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(ServerListModel::rowAfterRemoval(c.row, c.count), c.expected) << c.row << " of " << c.count;
    }
}

}  // namespace
