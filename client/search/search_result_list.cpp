/*
 * Keeps search results sorted from newest to oldest in a row of blocks, so that an insertion
 * shifts the entries of one block and not the whole list. oldestTimes_ holds the time of each
 * block's last entry and must change together with blocks_; a lookup searches it first and then a
 * single block, both by halving. Blocks in the list are never left empty, which the lookups and
 * oldest() rely on. Emptied blocks go to spare_ and are used again with their memory.
 */
#include "client/search/search_result_list.h"

#include "common/macros/signals/signal_viewer.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

// With blocks of times [9, 7] and [5, 5, 3], oldestTimes_ is [7, 3]: time 8 gives block 0, index
// 1; time 5 gives block 1, index 0; time 2 gives block 2, the end. Short of the end, the index
// always names an entry, as the block's last one is not later.
SearchResultList::Position SearchResultList::firstNotLater(double time) const
{
    // The first block whose oldest result is not later holds the place.
    const auto oldest =
        std::partition_point(oldestTimes_.begin(), oldestTimes_.end(), [time](double t) { return t > time; });
    if (oldest == oldestTimes_.end()) {
        return {blocks_.size(), 0};
    }
    const size_t blockIndex = static_cast<size_t>(oldest - oldestTimes_.begin());
    const Block& block = blocks_[blockIndex];
    const auto entry =
        std::partition_point(block.begin(), block.end(), [time](const Entry& e) { return e.time > time; });
    return {blockIndex, static_cast<size_t>(entry - block.begin())};
}

SearchResultList::Block SearchResultList::takeBlock()
{
    // Spare blocks are empty but keep their capacity, so no new allocation is needed here.
    if (!spare_.empty()) {
        Block block = std::move(spare_.back());
        spare_.pop_back();
        return block;
    }
    Block block;
    // One more than a block holds: a full block takes the insertion before it splits.
    block.reserve(kBlockSize + 1);
    return block;
}

// A record goes before those of equal time, so among equals the first one inserted is also the
// first that removeOldest takes.
void SearchResultList::insertSorted(SearchResult record)
{
    if (!record) {
        return;
    }
    // The place first: the argument that takes the record over may be made before the other is reckoned.
    const Position position = firstNotLater(record->timestamp);
    insertAt(position, std::move(record));
}

bool SearchResultList::insertUnlessEqual(const vms_common::kova_core::TSignal& signal, SearchResult record)
{
    if (!record) {
        return false;
    }
    // One lookup serves both the comparison and the insertion; it is valid for both because
    // nothing changes the list in between.
    const Position position = firstNotLater(signal.timestamp);
    if (equalFrom(position, signal)) {
        return false;
    }
    // The record's time is the signal's: the place is the same.
    insertAt(position, std::move(record));
    return true;
}

// Looks for the held pointer itself, not for equal contents. The entry keeps its old time, so the
// new record must carry the same timestamp, or a later lookup by its own timestamp would miss it.
bool SearchResultList::replace(const SearchResult& held, SearchResult record)
{
    if (!held || !record) {
        return false;
    }
    const double time = held->timestamp;
    const Position position = firstNotLater(time);
    for (size_t b = position.block; b < blocks_.size(); ++b) {
        Block& block = blocks_[b];
        // Equal times may run on into the next block, which is then read from its start.
        for (size_t i = b == position.block ? position.index : 0; i < block.size(); ++i) {
            Entry& entry = block[i];
            if (entry.time != time) {
                return false;
            }
            if (entry.result == held) {
                entry.result = std::move(record);
                return true;
            }
        }
    }
    return false;
}

void SearchResultList::insertAt(Position position, SearchResult record)
{
    // Read now, because the record is moved away below.
    const double time = record->timestamp;
    const size_t blockIndex = position.block;
    if (blockIndex == blocks_.size()) {
        // Older than every result: at the end of the last block, or of a new one.
        if (blocks_.empty() || blocks_.back().size() >= kBlockSize) {
            // A full last block is not split here, so results arriving from newest to oldest leave
            // full blocks behind.
            blocks_.push_back(takeBlock());
            oldestTimes_.push_back(time);
        }
        blocks_.back().push_back({time, std::move(record)});
        oldestTimes_.back() = time;
        ++size_;
        return;
    }
    // Not after the block's oldest entry: that one stays the oldest.
    Block& block = blocks_[blockIndex];
    block.insert(block.begin() + static_cast<std::ptrdiff_t>(position.index), {time, std::move(record)});
    ++size_;
    if (block.size() > kBlockSize) {
        Block second = takeBlock();
        // Five entries split into two and three; the later half, with the older times, moves to
        // the new block.
        const auto half = block.begin() + static_cast<std::ptrdiff_t>(block.size() / 2);
        second.insert(second.end(), std::make_move_iterator(half), std::make_move_iterator(block.end()));
        block.erase(half, block.end());
        // Both times are read before the insertion into blocks_, which may move the blocks and
        // leave the reference dangling.
        const double firstOldest = block.back().time;
        const double secondOldest = second.back().time;
        blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(blockIndex) + 1, std::move(second));
        oldestTimes_[blockIndex] = firstOldest;
        oldestTimes_.insert(oldestTimes_.begin() + static_cast<std::ptrdiff_t>(blockIndex) + 1, secondOldest);
    }
}

bool SearchResultList::containsEqual(const vms_common::kova_core::TSignal& signal) const
{
    return equalFrom(firstNotLater(signal.timestamp), signal);
}

bool SearchResultList::equalFrom(Position position, const vms_common::kova_core::TSignal& signal) const
{
    const double time = signal.timestamp;
    // Times must match exactly. The index can be used unchecked, since firstNotLater gives an
    // existing entry whenever the block is not the end.
    if (position.block == blocks_.size() || blocks_[position.block][position.index].time != time) {
        return false;
    }
    const uint64_t serverId = signal.getServerId();
    const int32_t deviceId = signal.getDeviceId();
    const std::string value = signal.getValue();
    for (size_t b = position.block; b < blocks_.size(); ++b) {
        const Block& block = blocks_[b];
        for (size_t i = b == position.block ? position.index : 0; i < block.size(); ++i) {
            if (block[i].time != time) {
                return false;
            }
            const vms_common::kova_core::TSignal& held = *block[i].result;
            if (held.getServerId() == serverId && held.getDeviceId() == deviceId && held.text == signal.text &&
                held.getValue() == value) {
                return true;
            }
        }
    }
    return false;
}

const SearchResult& SearchResultList::oldest() const
{
    // Gives the returned reference something to refer to when the list is empty.
    static const SearchResult none;
    return blocks_.empty() ? none : blocks_.back().back().result;
}

void SearchResultList::removeOldest()
{
    if (blocks_.empty()) {
        return;
    }
    Block& last = blocks_.back();
    last.pop_back();
    --size_;
    // An emptied block has to leave the list together with its time, or the next back() would read
    // an empty block.
    if (last.empty()) {
        spare_.push_back(std::move(last));
        blocks_.pop_back();
        oldestTimes_.pop_back();
    } else {
        oldestTimes_.back() = last.back().time;
    }
}

void SearchResultList::clear()
{
    // Clearing lets go of the results but keeps each block's memory for takeBlock.
    for (Block& block : blocks_) {
        block.clear();
        spare_.push_back(std::move(block));
    }
    blocks_.clear();
    oldestTimes_.clear();
    size_ = 0;
}

void SearchResultList::appendTo(std::vector<SearchResult>& out) const
{
    out.reserve(out.size() + size_);
    for (const Block& block : blocks_) {
        for (const Entry& entry : block) {
            out.push_back(entry.result);
        }
    }
}

// Skips whole blocks: with sizes 3 and 4, index 5 becomes 2 in the second block. An index past the
// end gives null.
SearchResult SearchResultList::at(size_t index) const
{
    for (const Block& block : blocks_) {
        if (index < block.size()) {
            return block[index].result;
        }
        index -= block.size();
    }
    return nullptr;
}
