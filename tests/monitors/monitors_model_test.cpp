// The monitors model: lookups at the edges, selection, removal (which deletes), sorting and renumbering.
// Its monitors are decoders and other clients' monitors (no windows), or kind-less ones.
#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitors_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Counts its own deletion, so that a test sees the model delete what it removes.
class CountedMonitor : public TKovaMonitor {
public:
    explicit CountedMonitor(int* deleted) : TKovaMonitor(MediaServiceRef(), ThumbnailRef()), deleted_(deleted) {}
    // Adds to the caller's counter through a plain pointer, so the integer must outlive the
    // monitor.
    ~CountedMonitor() override { ++*deleted_; }

private:
    int* deleted_;
};

class MonitorsModelTest : public ::testing::Test {
protected:
    TKovaMonitor* add(const std::string& tag, int kind = ILayoutMonitorView::kDecoder, int screenIndex = -1,
                      const std::string& name = std::string())
    {
        auto* monitor = new CountedMonitor(&deleted);
        monitor->setTag(tag);
        monitor->setType(kind);
        monitor->setScreenIndex(screenIndex);
        // An empty name becomes "Monitor " plus the tag, so tag "b" gives "Monitor b"; the lookup
        // by address and name relies on that.
        monitor->setName(name.empty() ? "Monitor " + tag : name);
        // From here the model owns the monitor. The pointer returned to the test holds until the
        // model removes the monitor or is cleared.
        model.monitors.Add(monitor);
        return monitor;
    }
    std::vector<std::string> tags() const
    {
        std::vector<std::string> all;
        for (int i = 0; i < model.getMonitorCount(); ++i) {
            all.push_back(model.tagAt(i));
        }
        return all;
    }

    // Declared before the model because members are destroyed in reverse order: a monitor deleted
    // while the model goes away still finds its counter.
    int deleted = 0;
    MonitorsModel model;
};

TEST_F(MonitorsModelTest, LookupsOutsideTheListGiveNothing)
{
    add("a");
    add("b");
    // With two monitors the valid indexes are 0 and 1, so -1 and 2 are the nearest ones outside on
    // either side.
    EXPECT_EQ(model.getMonitor(-1), nullptr);
    EXPECT_EQ(model.getMonitor(2), nullptr);
    EXPECT_EQ(model.tagAt(0), "a");
    EXPECT_EQ(model.tagAt(2), "");
    EXPECT_EQ(model.tagAt(-1), "");
    EXPECT_EQ(model.findMonitor("c"), nullptr);
    EXPECT_EQ(model.indexOfTag("b"), 1);
    // Tags compare byte for byte.
    EXPECT_EQ(model.indexOfTag("A"), -1);
    EXPECT_EQ(model.getSelectedMonitor(), nullptr);
    EXPECT_EQ(model.getSelectedMonitorTag(), "");
    EXPECT_EQ(model.getSelectedIndex(), -1);
}

TEST_F(MonitorsModelTest, AnUnknownTagKeepsTheSelectionAndAnUnknownTextClearsIt)
{
    TKovaMonitor* a = add("a");
    TKovaMonitor* b = add("b");
    ASSERT_TRUE(model.setSelectedMonitor("b"));
    // The failed call returns false and leaves "b" selected, while the lookup by tag text further
    // down clears the selection when it finds nothing.
    EXPECT_FALSE(model.setSelectedMonitor("zz"));
    EXPECT_EQ(model.getSelectedMonitor(), b);
    EXPECT_FALSE(a->isSelected());
    EXPECT_EQ(model.getSelectedIndex(), 1);
    EXPECT_EQ(model.getSelectedMonitorTagText(), QStringLiteral("b"));

    EXPECT_EQ(model.selectMonitorByTagText(QStringLiteral("a")), a);
    EXPECT_FALSE(b->isSelected());
    EXPECT_EQ(model.selectMonitorByTagText(QStringLiteral("zz")), nullptr);
    EXPECT_EQ(model.getSelectedMonitor(), nullptr);
}

TEST_F(MonitorsModelTest, RemovingDeletesTheMonitorAndNumbersTheRest)
{
    add("a");
    add("b");
    add("c");
    // Gives positions 1, 2 and 3. After "b" goes, "c" sits at index 1 and must change from 3 to 2.
    model.numberMonitors();
    model.removeMonitor("b");
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(tags(), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(model.getMonitor(1)->position(), 2);
    EXPECT_EQ(model.getMonitor(1)->number(), 2);

    // An unknown tag removes nothing and numbers again.
    model.getMonitor(0)->setPosition(7);
    // The position 7 set just before makes the renumbering visible: had the call returned early on
    // the unknown tag, 7 would still stand.
    model.removeMonitor("zz");
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(model.getMonitor(0)->position(), 1);

    model.clear();
    // One deletion from "b" and two from the monitors that were left.
    EXPECT_EQ(deleted, 3);
    EXPECT_EQ(model.getMonitorCount(), 0);
}

TEST_F(MonitorsModelTest, TheNeighbourIsTheNextThenThePreviousMonitor)
{
    add("a");
    add("b");
    add("c");
    EXPECT_EQ(model.neighbourOfSelected(), nullptr);
    // In a, b, c the monitor after "b" is "c". "c" is the last, so it falls back to "b", and a
    // monitor alone in the list has no neighbour.
    model.setSelectedMonitor("b");
    EXPECT_EQ(model.neighbourOfSelected()->tag(), "c");
    model.setSelectedMonitor("c");
    EXPECT_EQ(model.neighbourOfSelected()->tag(), "b");
    model.removeMonitor("b");
    model.removeMonitor("c");
    model.setSelectedMonitor("a");
    EXPECT_EQ(model.neighbourOfSelected(), nullptr);
}

TEST_F(MonitorsModelTest, SortingPutsSmallerKindsAndThenSmallerScreenIndexesFirst)
{
    // Added out of order on purpose. "p" has screen index 0 and still ends last, so the kind
    // outranks the index; among the decoders -1 comes before 0 and 1.
    add("r", ILayoutMonitorView::kRemoteClient, -1);
    add("d1", ILayoutMonitorView::kDecoder, 1);
    add("p", ILayoutMonitorView::kUnsupportedDecoder, 0);
    add("d0", ILayoutMonitorView::kDecoder, 0);
    add("dn", ILayoutMonitorView::kDecoder, -1);
    model.sortMonitors();
    EXPECT_EQ(tags(), (std::vector<std::string>{"dn", "d0", "d1", "r", "p"}));
}

TEST_F(MonitorsModelTest, RenumberingMovesTheScreenIndexTagAndDefaultName)
{
    // "Monitor 6" is the default name for screen index 5, the index plus one. At list place 0 the
    // monitor therefore becomes "Monitor 1" with tag "0".
    add("5", ILayoutMonitorView::kDecoder, 5, "Monitor 6");
    add("7", ILayoutMonitorView::kDecoder, 7, "Lobby");
    add("2", ILayoutMonitorView::kDecoder, 2, "Monitor 3");
    int changes = 0;
    // Attached after the monitor was set up, so the setters called in add() do not count.
    model.getMonitor(0)->onChanged = [&] { ++changes; };
    model.renumberScreens();
    EXPECT_EQ(model.getMonitor(0)->screenIndex(), 0);
    EXPECT_EQ(model.getMonitor(0)->tag(), "0");
    EXPECT_EQ(model.getMonitor(0)->name(), "Monitor 1");
    // A name the operator gave stays.
    EXPECT_EQ(model.getMonitor(1)->tag(), "1");
    EXPECT_EQ(model.getMonitor(1)->name(), "Lobby");
    // Already at its place: nothing changes.
    EXPECT_EQ(model.getMonitor(2)->name(), "Monitor 3");
    EXPECT_EQ(model.getMonitor(2)->tag(), "2");
    // The renumbering is no change of the operator's: no change notification.
    EXPECT_EQ(changes, 0);
}

TEST_F(MonitorsModelTest, StartupAndUsableMonitors)
{
    TKovaMonitor* a = add("a");
    TKovaMonitor* b = add("b");
    TKovaMonitor* remote = add("r", ILayoutMonitorView::kRemoteClient);
    EXPECT_EQ(model.startupMonitorIndex(), -1);
    b->setStartup(true);
    EXPECT_EQ(model.startupMonitorIndex(), 1);

    EXPECT_EQ(model.usableMonitorCount(), 0);
    a->setActive(true);
    b->setActive(true);
    remote->setActive(true);
    // Three monitors are active now. This one leaves for the video wall and the remote one has no
    // link, so just "a" counts.
    b->setInVideoWall(true);
    // The other client's monitor has no connected link: not usable.
    EXPECT_EQ(model.usableMonitorCount(), 1);
    EXPECT_EQ(remote->peer().errorMark(), "!");
}

TEST_F(MonitorsModelTest, FindsByAddressAndName)
{
    TKovaMonitor* a = add("a");
    TKovaMonitor* b = add("b");
    a->setAddress("10.0.0.1");
    b->setAddress("10.0.0.1");
    // Both monitors share the address, and the first in list order is returned.
    EXPECT_EQ(model.findMonitorByAddress("10.0.0.1"), a);
    EXPECT_EQ(model.findMonitorByAddressAndName("10.0.0.1", "Monitor b"), b);
    // The name alone is not enough: "Monitor b" exists, but at another address.
    EXPECT_EQ(model.findMonitorByAddressAndName("10.0.0.2", "Monitor b"), nullptr);
    EXPECT_EQ(model.findMonitorByTagText(QStringLiteral("b")), b);
    EXPECT_EQ(model.findMonitorByTagText(QStringLiteral("B")), nullptr);
}

}  // namespace
