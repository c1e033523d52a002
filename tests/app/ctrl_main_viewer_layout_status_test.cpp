// The layout status of other clients applied to the monitors of theirs this client drives: which monitor
// matches (its whole address, its exact name, another client's monitor), the clients that do not count, the
// layouts that are not known, malformed documents, and the hand-over of a received status to the UI thread.
#include "client/app/ctrl_main_viewer.h"

#include "tests/app/live_mode_test_support.h"
#include "tests/common/post_recorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using live_test::LiveTestMonitor;

// One client of a layout status: its addresses, its id and its monitors (name, layout id).
struct StatusClient {
    std::string addresses;
    std::string id;
    std::vector<std::pair<std::string, std::string>> monitors;
};

std::string statusDocument(const std::vector<StatusClient>& clients)
{
    std::string text = "<?xml version=\"1.0\"?>\n<layoutstatus><kovas>";
    for (const StatusClient& client : clients) {
        text += "<kova><addresses>" + client.addresses + "</addresses><kovaid>" + client.id + "</kovaid><monitors>";
        for (const auto& [name, layoutId] : client.monitors) {
            text +=
                "<monitor><name>" + name + "</name><layout><layoutid>" + layoutId + "</layoutid></layout></monitor>";
        }
        text += "</monitors></kova>";
    }
    return text + "</kovas></layoutstatus>";
}

class LayoutStatusApply : public live_test::LiveModeFixture {
protected:
    LayoutStatusApply()
    {
        monitors.list = {&local, &wallOne, &wallTwelve, &decoder};
        makeAndInit();
        for (const char* id : {"L-7", "L-8"}) {
            auto* layout = new TLayout;
            layout->id = id;
            layout->sectionName = std::string("Layout ") + id;
            viewer->ctrlLayout->layouts.Add(layout);
        }
    }
    TLayout* layout(const std::string& id) const { return viewer->ctrlLayout->layouts.findById(id); }
    size_t notices() const { return log.count("Monitors.notifyModel 3"); }

    // Two monitors of other clients named alike, one of which has an address that begins like the other's.
    LiveTestMonitor wallOne{"Wall", ILayoutMonitorView::kRemoteClient, "10.0.0.1"};
    LiveTestMonitor wallTwelve{"Wall", ILayoutMonitorView::kRemoteClient, "10.0.0.12"};
    LiveTestMonitor decoder{"Wall", ILayoutMonitorView::kDecoder, "10.0.0.1"};
};

TEST_F(LayoutStatusApply, AMonitorMatchesByAWholeAddressAndItsExactName)
{
    local.setLayout(layout("L-8"));
    viewer->applyLayoutStatus(statusDocument({{"192.168.5.5,10.0.0.1", "99", {{"Wall", "L-7"}, {"wall", "L-8"}}}}));
    EXPECT_EQ(wallOne.layout(), layout("L-7"));
    EXPECT_EQ(wallTwelve.layout(), nullptr) << "10.0.0.1 is not 10.0.0.12";
    EXPECT_EQ(decoder.layout(), nullptr) << "only other clients' monitors take a status";
    EXPECT_EQ(local.layout(), layout("L-8")) << "the client's own screens never change here";
    EXPECT_EQ(notices(), 1u);

    // The same status again changes nothing and tells nobody.
    viewer->applyLayoutStatus(statusDocument({{"192.168.5.5,10.0.0.1", "99", {{"Wall", "L-7"}}}}));
    EXPECT_EQ(notices(), 1u);

    // The longer address is a whole entry of its own.
    viewer->applyLayoutStatus(statusDocument({{"10.0.0.12", "98", {{"Wall", "L-8"}}}}));
    EXPECT_EQ(wallTwelve.layout(), layout("L-8"));
    EXPECT_EQ(wallOne.layout(), layout("L-7"));
    EXPECT_EQ(notices(), 2u);
}

TEST_F(LayoutStatusApply, AClientWithoutIdentifierIsIgnored)
{
    viewer->applyLayoutStatus(statusDocument({{"10.0.0.1", "0", {{"Wall", "L-7"}}}}));
    EXPECT_EQ(wallOne.layout(), nullptr);
    EXPECT_EQ(notices(), 0u);
    // In the same document another client still counts.
    viewer->applyLayoutStatus(
        statusDocument({{"10.0.0.1", "0", {{"Wall", "L-8"}}}, {"10.0.0.12", "5", {{"Wall", "L-7"}}}}));
    EXPECT_EQ(wallOne.layout(), nullptr);
    EXPECT_EQ(wallTwelve.layout(), layout("L-7"));
}

TEST_F(LayoutStatusApply, AnUnknownLayoutLeavesNoLayoutAndStillTells)
{
    wallOne.setLayout(layout("L-7"));
    viewer->applyLayoutStatus(statusDocument({{"10.0.0.1", "4", {{"Wall", "L-404"}}}}));
    EXPECT_EQ(wallOne.layout(), nullptr);
    EXPECT_EQ(notices(), 1u);
    // An entry without a layout id names no layout either.
    wallOne.setLayout(layout("L-8"));
    viewer->applyLayoutStatus(
        "<layoutstatus><kovas><kova><addresses>10.0.0.1</addresses><kovaid>4</kovaid><monitors><monitor><name>Wall"
        "</name></monitor></monitors></kova></kovas></layoutstatus>");
    EXPECT_EQ(wallOne.layout(), nullptr);
    EXPECT_EQ(notices(), 2u);
}

TEST_F(LayoutStatusApply, MalformedDocumentsChangeNothing)
{
    wallOne.setLayout(layout("L-7"));
    for (const std::string& text : {std::string(), std::string("<layoutstatus><kovas><kova>"),
                                    std::string("<other><kovas><kova><addresses>10.0.0.1</addresses><kovaid>4</kovaid>"
                                                "<monitors><monitor><name>Wall</name></monitor></monitors></kova>"
                                                "</kovas></other>"),
                                    std::string("<layoutstatus><kova><addresses>10.0.0.1</addresses></kova>"
                                                "</layoutstatus>"),
                                    std::string("\xff\xfe<\0l", 5)}) {
        viewer->applyLayoutStatus(text);
    }
    EXPECT_EQ(wallOne.layout(), layout("L-7"));
    EXPECT_EQ(notices(), 0u);
}

TEST_F(LayoutStatusApply, AReceivedStatusIsAppliedOnlyWhereThePostedFunctionRuns)
{
    vexor::test::PostRecorder posts;
    viewer->layoutStatusReceived(statusDocument({{"10.0.0.1", "4", {{"Wall", "L-7"}}}}));
    EXPECT_EQ(wallOne.layout(), nullptr) << "nothing is applied on the thread that received it";
    const std::vector<vexor::test::PostRecorder::Post> posted = posts.posts(TCtrlMainViewer::kPostFunction);
    ASSERT_EQ(posted.size(), 1u);
    const auto& run = *static_cast<const std::function<void()>*>(posted[0].object.get());
    run();
    EXPECT_EQ(wallOne.layout(), layout("L-7"));

    // A function posted before the viewer went does nothing when it runs afterwards.
    viewer->layoutStatusReceived(statusDocument({{"10.0.0.1", "4", {{"Wall", "L-8"}}}}));
    const std::vector<vexor::test::PostRecorder::Post> late = posts.posts(TCtrlMainViewer::kPostFunction);
    ASSERT_EQ(late.size(), 2u);
    const int setsBefore = wallOne.layoutSets;
    viewer.reset();
    (*static_cast<const std::function<void()>*>(late[1].object.get()))();
    EXPECT_EQ(wallOne.layoutSets, setsBefore) << "the viewer is gone: its function touches no monitor";
}

TEST(LayoutStatusDocument_parser, TargetsTakeTheirLayoutBeforeTheNextEntry)
{
    std::vector<LayoutStatusTarget> targets(2);
    targets[0].address = "10.1.1.1";
    targets[0].name = "A";
    targets[1].address = "10.1.1.1";
    targets[1].name = "B";
    std::vector<std::string> changes;
    const auto change = [&](size_t target, const std::string& layoutId) {
        changes.push_back(std::to_string(target) + ":" + layoutId);
        return layoutId != "none";
    };
    // A names L1, then (in a second client) L1 again and B a layout that does not exist.
    const std::string text =
        statusDocument({{"10.1.1.1", "1", {{"A", "L1"}}}, {"10.1.1.1", "2", {{"A", "L1"}, {"B", "none"}}}});
    EXPECT_TRUE(applyLayoutStatusDocument(text, targets, change));
    EXPECT_EQ(changes, (std::vector<std::string>{"0:L1", "1:none"}));
    EXPECT_TRUE(targets[0].shows);
    EXPECT_EQ(targets[0].layoutId, "L1");
    EXPECT_FALSE(targets[1].shows);
    // An empty address never matches, nor does an empty entry of the list.
    targets[0].address.clear();
    changes.clear();
    EXPECT_FALSE(applyLayoutStatusDocument(statusDocument({{",10.1.1.1,", "1", {{"A", "L9"}}}}), targets, change));
    EXPECT_TRUE(changes.empty());
}

}  // namespace
