// The connected clients of a recording server from its system status document: rows with the description
// after the id, the count of this client program, and a dialog that hears one refresh per update.
#include "client/views/admin/ctrl_client_connection_status.h"

#include "common/link_records/status/system_status_document.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A dialog that records what it was shown.
class RecordingConnectionsView : public IClientConnectionStatusView {
public:
    // The cast is unchecked: it relies on the controller passing its ClientConnectionStatusModel
    // and nothing else. The ids are cleared first so they describe the latest refresh alone, while
    // refreshes keeps adding up over the whole test.
    void update(const GenericModel* model) override
    {
        const auto* connections = static_cast<const ClientConnectionStatusModel*>(model);
        ++refreshes;
        ids.clear();
        for (const auto& entry : connections->connections) {
            ids.push_back(entry.kovaid);
        }
        count = connections->desktopClientCount;
    }
    bool runModal() override
    {
        ++runs;
        return true;
    }

    int refreshes = 0;
    int runs = 0;
    std::vector<std::string> ids;
    // Starts at -1 so that a reported count of 0 can be told from no update at all.
    int count = -1;
};

// The texts go into the XML unescaped, so a description with "<" or "&" would break the document.
std::string connectionElement(const std::string& description, const std::string& id, const std::string& type)
{
    return "<connection><description>" + description + "</description><kovaid>" + id + "</kovaid><type>" + type +
           "</type><address>10.0.0.9</address><username>op</username></connection>";
}

// The list element is written even when connections is empty, so a status without any list has to
// be built by hand, as the second test does.
vms_common::kova_core::SystemStatusDocument statusWith(const std::string& connections)
{
    vms_common::kova_core::SystemStatusDocument document;
    document.load("<systemstatus><id>1</id><kovaconnections>" + connections + "</kovaconnections></systemstatus>");
    return document;
}

class ClientConnectionStatusTest : public ::testing::Test {
protected:
    ClientConnectionStatusTest()
    {
        auto recording = std::make_unique<RecordingConnectionsView>();
        // Taken before the move, since recording is null afterwards. The controller owns the
        // dialog, so this pointer is good only while connections lives.
        view = recording.get();
        connections = std::make_unique<CtrlClientConnectionStatus>(std::move(recording));
        connections->init();
    }

    RecordingConnectionsView* view = nullptr;
    std::unique_ptr<CtrlClientConnectionStatus> connections;
};

TEST_F(ClientConnectionStatusTest, RowsCarryTheDescriptionAfterTheIdAndNativeClientsAreCounted)
{
    // Four clients give four rows but a count of 2: "17" and "18" match the type text exactly,
    // "19" differs in letter case and "20" is a web client. The empty description of "18" leaves
    // the bare id, without brackets.
    const auto document = statusWith(
        connectionElement("Desk 4", "17", "Native Vexor Client") + connectionElement("", "18", "Native Vexor Client") +
        connectionElement("Wall", "19", "native vexor client") + connectionElement("Tablet", "20", "Web Client"));
    connections->update(&document);
    EXPECT_EQ(view->refreshes, 1);
    EXPECT_EQ(view->ids, (std::vector<std::string>{"17 (Desk 4)", "18", "19 (Wall)", "20 (Tablet)"}));
    EXPECT_EQ(view->count, 2) << "another letter case is not this program";
    EXPECT_EQ(connections->model().connections[0].address, "10.0.0.9");
    EXPECT_EQ(connections->model().connections[0].username, "op");
}

TEST_F(ClientConnectionStatusTest, NoStatusOrNoListEmptiesTheDialog)
{
    const auto document = statusWith(connectionElement("Desk 4", "17", "Native Vexor Client"));
    connections->update(&document);
    ASSERT_EQ(view->ids.size(), 1u);
    connections->update(nullptr);
    EXPECT_TRUE(view->ids.empty());
    EXPECT_EQ(view->count, 0);
    // A null document still refreshes the dialog: one update with the list, one without a
    // document.
    EXPECT_EQ(view->refreshes, 2);
    // Filled again, so that the empty rows below come from the missing list and are not left over
    // from the null update.
    connections->update(&document);
    vms_common::kova_core::SystemStatusDocument withoutList;
    withoutList.load("<systemstatus><id>1</id></systemstatus>");
    connections->update(&withoutList);
    EXPECT_TRUE(view->ids.empty());
    EXPECT_EQ(view->count, 0);
}

TEST_F(ClientConnectionStatusTest, TheDialogRunsAndWithoutOneNothingDoes)
{
    EXPECT_TRUE(connections->showDialog());
    EXPECT_EQ(view->runs, 1);
    // Built without a dialog, so showDialog has nothing to run and returns false, and update has
    // to cope with a missing dialog and a null document at once.
    CtrlClientConnectionStatus withoutDialog;
    withoutDialog.init();
    EXPECT_FALSE(withoutDialog.showDialog());
    withoutDialog.update(nullptr);
    EXPECT_EQ(withoutDialog.model().desktopClientCount, 0);
}

}  // namespace
