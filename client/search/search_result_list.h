// A search tab's results: shared result records ordered by descending event time, newest first; among
// results of one time the one inserted last comes first. Beside the order it answers whether an equal
// result (same time, server, device, event name and value) is held.
//
//   SearchResultList list;
//   if (!list.containsEqual(signal)) list.insertSorted(record);
//   list.appendTo(rows);                              // newest first
//
// The results lie in blocks of at most kBlockSize, each block and the blocks in that order, so an insertion
// moves at most one block's entries whatever the order in which results arrive (a single vector moves all
// of them when results come oldest first); finding a place bisects the blocks' oldest times, then the
// block. Each entry holds its result's time beside the pointer, so a search reads no record. Blocks that
// empty are kept for reuse, so a warm list allocates nothing.
//
// No lock of its own: the tab holds its results' lock around every use.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace vms_common::kova_core {
class TSignal;
}
namespace vms_common::kova_core_client {
class SignalViewer;
}

using SearchResult = std::shared_ptr<vms_common::kova_core_client::SignalViewer>;

class SearchResultList {
public:
    static constexpr size_t kBlockSize = 256;

    SearchResultList() = default;
    SearchResultList(const SearchResultList&) = delete;
    SearchResultList& operator=(const SearchResultList&) = delete;

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // Before the first result whose time is not later than the record's; after all when it is older than
    // every one. A null record is ignored.
    void insertSorted(SearchResult record);
    // A result of the same time with the same server id, device id, name (byte for byte) and value text.
    bool containsEqual(const vms_common::kova_core::TSignal& signal) const;
    // insertSorted, unless a result equal to the signal is held (then false and the record is let go); one
    // search of the list.
    bool insertUnlessEqual(const vms_common::kova_core::TSignal& signal, SearchResult record);
    // The oldest result; null when empty.
    const SearchResult& oldest() const;
    // Lets the oldest result go.
    void removeOldest();
    // Lets every result go; the blocks stay for reuse.
    void clear();
    // The results appended to the vector, newest first.
    void appendTo(std::vector<SearchResult>& out) const;
    // The result at the position, newest first (0 is the newest); null outside the list. Linear in the
    // number of blocks.
    SearchResult at(size_t index) const;

    // Calls the function for every result, newest first.
    template <typename Function>
    void forEach(Function&& function) const
    {
        for (const Block& block : blocks_) {
            for (const Entry& entry : block) {
                function(entry.result);
            }
        }
    }
    // Puts the record in the place of the result it replaces, which keeps its place in the order (the two
    // are of one time); false when that result is no longer held. A null record is ignored.
    bool replace(const SearchResult& held, SearchResult record);

private:
    struct Entry {
        double time = 0;
        SearchResult result;
    };
    using Block = std::vector<Entry>;
    struct Position {
        size_t block = 0;
        size_t index = 0;
    };
    // The first result not later than the time; {blocks, 0} when every result is later.
    Position firstNotLater(double time) const;
    // Whether a result from the position on, of the signal's time, equals it.
    bool equalFrom(Position position, const vms_common::kova_core::TSignal& signal) const;
    void insertAt(Position position, SearchResult record);
    Block takeBlock();

    std::vector<Block> blocks_;  // none empty
    std::vector<double> oldestTimes_;  // the time of each block's last (oldest) entry
    std::vector<Block> spare_;  // empty, capacity kept
    size_t size_ = 0;
};
