#include "client/search/search_result_list.h"

#include "common/macros/signals/signal_viewer.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

SearchResultList::Position SearchResultList::firstNotLater(double time) const
{
    // A block's last result is its oldest: the first block whose oldest is not later holds the place.
    const auto block = std::partition_point(blocks_.begin(), blocks_.end(), [time](const std::vector<SearchResult>& b) {
        return b.back()->timestamp > time;
    });
    if (block == blocks_.end()) {
        return {blocks_.size(), 0};
    }
    const auto result = std::partition_point(block->begin(), block->end(),
                                             [time](const SearchResult& r) { return r->timestamp > time; });
    return {static_cast<size_t>(block - blocks_.begin()), static_cast<size_t>(result - block->begin())};
}

std::vector<SearchResult> SearchResultList::takeBlock()
{
    if (!spare_.empty()) {
        std::vector<SearchResult> block = std::move(spare_.back());
        spare_.pop_back();
        return block;
    }
    std::vector<SearchResult> block;
    // One more than a block holds: a full block takes the insertion before it splits.
    block.reserve(kBlockSize + 1);
    return block;
}

void SearchResultList::insertSorted(SearchResult record)
{
    if (!record) {
        return;
    }
    const Position position = firstNotLater(record->timestamp);
    size_t blockIndex = position.block;
    if (blockIndex == blocks_.size()) {
        // Older than every result: at the end of the last block, or of a new one.
        if (blocks_.empty() || blocks_.back().size() >= kBlockSize) {
            blocks_.push_back(takeBlock());
        }
        blocks_.back().push_back(std::move(record));
        ++size_;
        return;
    }
    std::vector<SearchResult>& block = blocks_[blockIndex];
    block.insert(block.begin() + static_cast<std::ptrdiff_t>(position.index), std::move(record));
    ++size_;
    if (block.size() > kBlockSize) {
        std::vector<SearchResult> second = takeBlock();
        const auto half = block.begin() + static_cast<std::ptrdiff_t>(block.size() / 2);
        second.insert(second.end(), std::make_move_iterator(half), std::make_move_iterator(block.end()));
        block.erase(half, block.end());
        blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(blockIndex) + 1, std::move(second));
    }
}

bool SearchResultList::containsEqual(const vms_common::kova_core::TSignal& signal) const
{
    const double time = signal.timestamp;
    Position position = firstNotLater(time);
    if (position.block == blocks_.size() || blocks_[position.block][position.index]->timestamp != time) {
        return false;
    }
    const uint64_t serverId = signal.getServerId();
    const int32_t deviceId = signal.getDeviceId();
    const std::string value = signal.getValue();
    for (size_t b = position.block; b < blocks_.size(); ++b) {
        const std::vector<SearchResult>& block = blocks_[b];
        for (size_t i = b == position.block ? position.index : 0; i < block.size(); ++i) {
            const vms_common::kova_core::TSignal& held = *block[i];
            if (held.timestamp != time) {
                return false;
            }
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
    static const SearchResult none;
    return blocks_.empty() ? none : blocks_.back().back();
}

void SearchResultList::removeOldest()
{
    if (blocks_.empty()) {
        return;
    }
    blocks_.back().pop_back();
    --size_;
    if (blocks_.back().empty()) {
        spare_.push_back(std::move(blocks_.back()));
        blocks_.pop_back();
    }
}

void SearchResultList::clear()
{
    for (std::vector<SearchResult>& block : blocks_) {
        block.clear();
        spare_.push_back(std::move(block));
    }
    blocks_.clear();
    size_ = 0;
}

void SearchResultList::appendTo(std::vector<SearchResult>& out) const
{
    out.reserve(out.size() + size_);
    for (const std::vector<SearchResult>& block : blocks_) {
        out.insert(out.end(), block.begin(), block.end());
    }
}

SearchResult SearchResultList::at(size_t index) const
{
    for (const std::vector<SearchResult>& block : blocks_) {
        if (index < block.size()) {
            return block[index];
        }
        index -= block.size();
    }
    return nullptr;
}
