// The match layout offscreen: the server choice when shown, the table built only while shown, the
// selection kept across refills of a list that grows at the top, a licence-plate match reported and its
// person's image asked for twice, empty required callbacks without abort, a row whose match left the list,
// and the images received.
#include "client/search/persons/match_layout.h"

#include "client/search/persons/match_view.h"
#include "common/base/strings/string_list.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/analytics/persons/person_list.h"
#include "common/model/analytics/process/plavik_data.h"

#include "tests/widgets/widgets_test_support.h"

#include "ui_match_view.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace persons_match_layout_test {

using vms_common::kova_core::TKovaMatch;
using vms_common::kova_core::TPlavikMatch;

TPlavikMatch* layoutMatch(int32_t id, int32_t personId)
{
    auto* match = new TPlavikMatch();
    match->setId(id);
    match->setPersonId(personId);
    match->setDeviceId(7);
    match->setServerId(3);
    return match;
}

class MatchLayoutCtrl : public ::testing::Test, protected widgets_test::WithApp {
protected:
    MatchLayoutCtrl()
    {
        persons.loadFromList(
            kova::StringList(std::vector<std::string>{"1;Ann;Lee;;;;;;;;;;;;;;", "2;Bob;Ray;;;;;;;;;;;;;;"}));
        layout.setServerNames({"North", "South"});
        layout.onServerSelected = [this](int index) { servers.push_back(index); };
        layout.onRequestMatchList = [this] { ++matchListRequests; };
        layout.onRequestReferenceImage = [this](int id) { requested.push_back(id); };
        layout.setOnMatchSelected([this](const TKovaMatch& match) { selected.push_back(match.id()); });
        layout.setPersonList(&persons);
        layout.init();
        layout.layout().background->resize(1280, 800);
        layout.layout().background->show();
    }
    ~MatchLayoutCtrl() override { layout.detachReferenceImage(); }

    // Ids n..1: the newest match first, as the server keeps them.
    void fill(int count)
    {
        kova::TWriteLocker writer(*matches.lock);
        matches.Clear();
        for (int id = count; id >= 1; --id) {
            matches.Add(layoutMatch(id, id % 2 + 1));
        }
    }

    TfoMatch& view() { return layout.view(); }

    MatchList matches{true};
    vms_common::kova_core::TPersonList persons{true};
    PersonMatchLayout layout;
    std::vector<int> servers;
    std::vector<int> requested;
    std::vector<int> selected;
    int matchListRequests = 0;
};

TEST_F(MatchLayoutCtrl, NothingIsBuiltBeforeTheLayoutIsShown)
{
    fill(4);
    layout.showMatches(&matches);
    EXPECT_EQ(view().rowCount(), 0);
    layout.serverIndex = 5;
    layout.layout().callbacks().onShown();
    EXPECT_EQ(matchListRequests, 1);
    EXPECT_EQ(servers, std::vector<int>{0});
    layout.showMatches(&matches);
    EXPECT_EQ(view().rowCount(), 4);
    // A first refill with nothing selected selects row 0, the newest match, and reports it.
    EXPECT_EQ(view().currentRow(), 0);
    EXPECT_EQ(selected.back(), 4);
    layout.layout().callbacks().onHidden();
    fill(6);
    layout.showMatches(&matches);
    EXPECT_EQ(view().rowCount(), 4);
}

TEST_F(MatchLayoutCtrl, SelectionKeptAfterTwoNew)
{
    layout.layout().callbacks().onShown();
    fill(10);
    layout.showMatches(&matches);
    view().selectRow(3);
    const int chosen = selected.back();
    fill(12);
    layout.showMatches(&matches);
    EXPECT_EQ(view().currentRow(), 5);
    EXPECT_EQ(selected.back(), chosen);
    // Row 9 of a list that shrank to five: the last row.
    fill(10);
    layout.showMatches(&matches);
    view().selectRow(9);
    fill(5);
    layout.showMatches(&matches);
    EXPECT_EQ(view().currentRow(), 4);
    // An empty list selects nothing and clears the person frame.
    fill(0);
    layout.showMatches(&matches);
    EXPECT_EQ(view().rowCount(), 0);
    EXPECT_EQ(view().form().edFirstName_2->text(), "");
}

TEST_F(MatchLayoutCtrl, APlateMatchShowsItsPersonAndAsksForTheImageTwice)
{
    layout.layout().callbacks().onShown();
    fill(3);  // ids 3, 2, 1 with persons 2, 1, 2
    layout.showMatches(&matches);
    requested.clear();
    view().selectRow(1);
    EXPECT_EQ(selected.back(), 2);
    EXPECT_EQ(requested, (std::vector<int>{1, 1}));
    EXPECT_EQ(view().form().edFirstName_2->text(), "Ann");
    EXPECT_EQ(view().form().lvMatchList->item(1, 3)->text(), "Ann Lee");
}

TEST_F(MatchLayoutCtrl, RequiredCallbacksEmpty)
{
    layout.onRequestReferenceImage = nullptr;
    layout.onMatchSelected = nullptr;
    layout.onRequestMatchList = nullptr;
    layout.onServerSelected = nullptr;
    layout.layout().callbacks().onShown();
    fill(3);
    layout.showMatches(&matches);
    view().selectRow(1);
    EXPECT_EQ(view().currentRow(), 1);
    EXPECT_EQ(view().form().edFirstName_2->text(), "Ann");
}

TEST_F(MatchLayoutCtrl, ARowWhoseMatchLeftTheListSelectsNothing)
{
    layout.layout().callbacks().onShown();
    fill(3);
    layout.showMatches(&matches);
    const size_t before = selected.size();
    // The server replaces its list; the table still holds the old rows until the next refill. The new
    // matches may well sit at the addresses of the old ones.
    {
        kova::TWriteLocker writer(*matches.lock);
        matches.Clear();
        for (int id = 9; id < 12; ++id) {
            matches.Add(layoutMatch(id, 1));
        }
    }
    view().selectRow(2);
    view().selectRow(1);
    EXPECT_EQ(selected.size(), before);
}

TEST_F(MatchLayoutCtrl, ImagesReceived)
{
    layout.layout().callbacks().onShown();
    fill(2);
    layout.showMatches(&matches);
    view().selectRow(1);  // match 1, person 2
    ASSERT_EQ(layout.model().currentId(), 2);
    const QByteArray jpeg = widgets_test::encodeImage(widgets_test::solidImage(160, 120, Qt::blue), "JPEG");
    auto other = std::make_shared<vms_common::kova_core::TDatabaseImage>();
    other->secondNumber = 1;
    other->setJpegData(jpeg.constData(), jpeg.size());
    layout.referenceImageReceived(other);
    EXPECT_FALSE(layout.referenceImage().hasData());
    auto mine = std::make_shared<vms_common::kova_core::TDatabaseImage>();
    mine->secondNumber = 2;
    mine->rotation = 450;
    mine->setJpegData(jpeg.constData(), jpeg.size());
    layout.referenceImageReceived(mine);
    EXPECT_TRUE(layout.referenceImage().hasData());
    EXPECT_EQ(layout.referenceImage().rotation, 90);
    // An empty image does not clear the shown one.
    layout.referenceImageReceived(std::make_shared<vms_common::kova_core::TDatabaseImage>());
    EXPECT_TRUE(layout.referenceImage().hasData());

    vms_common::kova_core::TtsDatabaseImage scan;
    scan.setJpegData(jpeg.constData(), jpeg.size());
    scan.rotation = 180;
    layout.matchImageReceived(scan);
    EXPECT_EQ(layout.scanImage().rotation, 180);
    EXPECT_FALSE(layout.scanImage().pixmap().isNull());

    layout.clear();
    EXPECT_EQ(view().rowCount(), 0);
    EXPECT_EQ(view().currentServerIndex(), -1);
}

}  // namespace persons_match_layout_test
