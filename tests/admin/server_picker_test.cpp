// The server picker offscreen: entries mirror the info list with the current one and its device counts,
// unsupported versions marked, an empty list disabled, a choice reported by index and nothing more; the
// controller's choice through it; the form's contract.
#include "client/admin/servers/server_picker.h"

#include "client/admin/servers/ctrl_servers.h"
#include "common/model/server/server_info_list.h"
#include "tests/admin/admin_test_app.h"
#include "ui_server_picker.h"

#include <QComboBox>
#include <QLabel>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vms_common::kova_core::KovaServerInfo;
using vms_common::kova_core::TKovaServerInfoList;

// The description doubles as the id. The intercom count is fixed at 1 and the IO devices are left
// alone, so in the expected label the camera number is what tells two entries apart.
KovaServerInfo* spInfo(const std::string& description, const std::string& version, int cameras)
{
    auto* info = new KovaServerInfo;
    info->id = description;
    info->description = description;
    info->version = version;
    info->cameraCount = cameras;
    info->intercomCount = 1;
    return info;
}

// Reads the texts as the box shows them, top to bottom, so a comparison covers the order and the
// marks as well as the names.
QStringList spEntries(const TfoServerPicker& picker)
{
    QStringList entries;
    for (int i = 0; i < picker.form()->cbServers->count(); ++i) {
        entries.append(picker.form()->cbServers->itemText(i));
    }
    return entries;
}

TEST(ServerPicker, EntriesCurrentCountsAndTheIncompatibleMark)
{
    adminTestApp();
    TfoServerPicker picker;
    // Before the picker is a view of a list, the box is enabled and the label still has the form's
    // own text.
    EXPECT_TRUE(picker.form()->cbServers->isEnabled());
    EXPECT_EQ(picker.form()->laInstalledDevices->text(), "Number of installed devices");
    TKovaServerInfoList infos(1);
    infos.addView(&picker);
    infos.items->Add(spInfo("Hall", "2.7.1", 3));
    infos.items->Add(spInfo("Yard", "2.7", 12));
    infos.items->Add(spInfo("Newer", "2.8", 0));
    // The current entry is a pointer into items, and the picker has to turn it into a row: the
    // second entry gives index 1.
    infos.current = (*infos.items)[1];
    infos.notifyViews(3);
    // With these three versions, 2.7.1 and 2.7 go unmarked and 2.8 gets the mark.
    EXPECT_EQ(spEntries(picker), (QStringList{"Hall", "Yard", "Newer - incompatible"}));
    EXPECT_EQ(picker.form()->cbServers->currentIndex(), 1);
    EXPECT_FALSE(picker.form()->laInstalledDevices->isHidden());
    EXPECT_EQ(picker.form()->laInstalledDevices->text(), "Cameras: 12 - Intercoms: 1 - IODevices: 0");

    // A full refresh fills the same way; without a current entry nothing is current and no counts show.
    infos.current = nullptr;
    infos.notifyViews();
    EXPECT_EQ(spEntries(picker).size(), 3);
    // -1 is the combo box's index for no choice. The box stays enabled, since there are still
    // entries to choose from.
    EXPECT_EQ(picker.form()->cbServers->currentIndex(), -1);
    EXPECT_TRUE(picker.form()->cbServers->isEnabled());
    EXPECT_TRUE(picker.form()->laInstalledDevices->isHidden());

    // A choice is reported by index; the picker changes nothing itself.
    std::vector<int> chosen;
    picker.onServerActivated = [&chosen](int index) { chosen.push_back(index); };
    // Qt sends activated for a user's choice and not for a change made by code. Emitting it by
    // hand leaves the box's own index as it was.
    emit picker.form()->cbServers->activated(2);
    EXPECT_EQ(chosen, std::vector<int>{2});
    EXPECT_TRUE(picker.form()->laInstalledDevices->isHidden());

    // The current entry is already null here, so clearing the items leaves no pointer to a removed
    // one.
    infos.items->Clear();
    infos.notifyViews(3);
    EXPECT_EQ(picker.form()->cbServers->count(), 0);
    EXPECT_FALSE(picker.form()->cbServers->isEnabled());
    EXPECT_TRUE(picker.form()->laInstalledDevices->isHidden());
    // Unregistered while both objects are alive; the list is declared after the picker and goes
    // out of scope first.
    infos.removeView(&picker);
}

TEST(ServerPicker, TheControllerSelectsTheChosenServer)
{
    adminTestApp();
    CtrlServers servers(1);
    servers.init();
    // The hosts and the descriptions sort in opposite ways: the first host is called B, the second
    // A. A row mistaken for a place in host order would select the wrong server.
    servers.sessions().loadServerList(
        "[127.0.0.51]\r\nid=a\r\nDescription=B\r\n\r\n[127.0.0.52]\r\nid=b\r\nDescription=A\r\n\r\n");
    TfoServerPicker& picker = *servers.model().picker();
    EXPECT_EQ(spEntries(picker), (QStringList{"A - incompatible", "B - incompatible"})) << "no version yet";
    // Row 1 is B, whose id is "a", so that is the id the controller has to select.
    emit picker.form()->cbServers->activated(1);
    EXPECT_EQ(servers.model().selectedId(), "a");
    EXPECT_EQ(picker.form()->cbServers->currentIndex(), 1);
    EXPECT_EQ(picker.form()->laInstalledDevices->text(), "Cameras: 0 - Intercoms: 0 - IODevices: 0");
}

TEST(ServerPageForms, ThePickerHoldsItsNamedWidgets)
{
    adminTestApp();
    TfoServerPicker picker;
    EXPECT_EQ(picker.objectName(), "foServerPicker");
    EXPECT_EQ(picker.windowTitle(), "foServerPicker");
    EXPECT_EQ(picker.size(), QSize(643, 45));
    // Equal minimum and maximum sizes keep the box at 215 by 25 in whatever layout holds it.
    EXPECT_EQ(picker.form()->cbServers->minimumSize(), QSize(215, 25));
    EXPECT_EQ(picker.form()->cbServers->maximumSize(), QSize(215, 25));
    EXPECT_TRUE(picker.form()->frServerPicker->inherits("QFrame"));
    // The class is checked by its name in Qt's meta-object, which needs no header of the label's
    // type.
    EXPECT_TRUE(picker.form()->laInstalledDevices->inherits("QCustomLabel"));
}

}  // namespace
