// The list of server summaries: lookups by entry id, selection and its notification, clearing.
#include "common/model/server/server_info_list.h"

#include <gtest/gtest.h>

#include <vector>

using vms_common::kova_core::KovaServerInfo;
using vms_common::kova_core::TKovaServerInfoList;

namespace {

// The overload without a code records -1, which keeps it apart from a selection, recorded as 3.
// Comparing the whole vector checks the number of notifications along with their codes.
struct RecordingView : GenericView {
    void update(const GenericModel*) override { codes.push_back(-1); }
    void update(const GenericModel*, int code) override { codes.push_back(code); }
    std::vector<int> codes;
};

// Returns a raw pointer that the caller must give to an owning list, which then deletes the
// record.
KovaServerInfo* info(const std::string& id, const std::string& host)
{
    auto* record = new KovaServerInfo();
    record->id = id;
    record->host = host;
    return record;
}

}  // namespace

TEST(ServerInfoList, NewRecordDefaults)
{
    KovaServerInfo record;
    EXPECT_EQ(record.port, 51410);
    EXPECT_EQ(record.uniqueId, 0u);
    EXPECT_FALSE(record.connected);
    EXPECT_EQ(record.cameraCount, 0);
    EXPECT_TRUE(record.id.empty());
}

TEST(ServerInfoList, FindByIdTakesTheFirstExactMatch)
{
    TKovaServerInfoList list(1);
    EXPECT_EQ(list.findById(""), nullptr);
    list.items->Add(info("a", "first"));
    list.items->Add(info("b", "second"));
    list.items->Add(info("b", "third"));
    // An empty id is an id like any other: it finds nothing in the empty list above, but matches
    // this record.
    list.items->Add(info("", "empty"));
    EXPECT_EQ(list.findById("b")->host, "second");
    EXPECT_EQ(list.findById("B"), nullptr);
    EXPECT_EQ(list.findById("")->host, "empty");
    EXPECT_EQ(list.findById("b "), nullptr);
}

TEST(ServerInfoList, SelectIndexSelectsTheFirstRecordOfThatIdAndNotifies)
{
    TKovaServerInfoList list(1);
    RecordingView view;
    list.addView(&view);
    list.items->Add(info("a", "first"));
    list.items->Add(info("b", "second"));
    list.items->Add(info("b", "third"));
    // The index is only used to look up an id. Index 2 holds "b", and the search for "b" stops at
    // index 1, so "second" becomes current.
    list.selectIndex(2);
    ASSERT_NE(list.current, nullptr);
    EXPECT_EQ(list.current->host, "second");
    EXPECT_EQ(view.codes, (std::vector<int>{3}));
    // The view is declared after the list and destroyed before it, so it is taken out while both
    // still exist.
    list.removeView(&view);
}

TEST(ServerInfoList, SelectIndexOutsideTheListDoesNothing)
{
    TKovaServerInfoList list(1);
    RecordingView view;
    list.addView(&view);
    list.selectIndex(0);
    list.items->Add(info("a", "first"));
    list.selectId("a");
    // Forgets the notification of the selection above, so that any code found later comes from the
    // loop.
    view.codes.clear();
    // With one record only index 0 is valid; 1 is the first value past the end.
    for (int index : {-1, 1, 5}) {
        list.selectIndex(index);
    }
    EXPECT_TRUE(view.codes.empty());
    EXPECT_EQ(list.current->host, "first");
    list.removeView(&view);
}

TEST(ServerInfoList, SelectIdOfAnUnknownIdClearsAndStillNotifies)
{
    TKovaServerInfoList list(1);
    RecordingView view;
    list.addView(&view);
    list.items->Add(info("a", "first"));
    list.selectId("a");
    EXPECT_EQ(list.current, (*list.items)[0]);
    list.selectId("zzz");
    EXPECT_EQ(list.current, nullptr);
    // One code for each selectId call, the failed one included, so views learn that the selection
    // is gone.
    EXPECT_EQ(view.codes, (std::vector<int>{3, 3}));
    list.removeView(&view);
}

TEST(ServerInfoList, ClearEmptiesAndOnlyAnOwningListDeletes)
{
    TKovaServerInfoList list(1);
    list.items->Add(info("a", "first"));
    list.items->Add(info("b", "second"));
    list.selectIndex(1);
    list.clear();  // the records go with it (the leak checker of the sanitizer builds sees any left)
    EXPECT_EQ(list.current, nullptr);
    EXPECT_EQ(list.items->Count(), 0);

    // A list that does not own its records must not delete them: these live on the stack.
    KovaServerInfo kept;
    kept.id = "k";
    {
        TKovaServerInfoList borrowed(0);
        borrowed.items->Add(&kept);
        borrowed.selectId("k");
        EXPECT_EQ(borrowed.current, &kept);
        borrowed.clear();
        EXPECT_EQ(borrowed.current, nullptr);
        // Added again so that the destructor, too, meets a record it does not own.
        borrowed.items->Add(&kept);
    }
    EXPECT_EQ(kept.id, "k");
}
