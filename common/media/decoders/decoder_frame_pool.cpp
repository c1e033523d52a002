#include "common/media/decoders/decoder_frame_pool.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include <sys/mman.h>

extern "C" {
#include <libavutil/buffer.h>
}

namespace vms_common::graphics {

namespace {

constexpr size_t kFramePoolPage = 4096;

}  // namespace

struct DecoderFramePool::State {
    // One piece of picture memory, idle in the pool or out as a libavutil buffer.
    struct Block {
        uint8_t* data = nullptr;  // Owned: a mapping of its own, page aligned.
        size_t size = 0;
        std::chrono::steady_clock::time_point lastUse;
        // Set while the block is out: keeps the pool's state alive until the block is back.
        std::shared_ptr<State> owner;
    };

    explicit State(Clock now) : clock(std::move(now)) {}

    static Block* makeBlock(size_t size)
    {
        // A mapping of its own: zero without a pass over it (a new buffer costs only the page faults of
        // the pages the decoder writes), page aligned (more than libavcodec's vector loads want), and
        // unmapped when freed. Through the heap, a freed picture would stay resident: once the allocator
        // has seen a large block freed it serves blocks of that size from its arenas, which keep them.
        void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) {
            return nullptr;
        }
        auto* block = new (std::nothrow) Block;
        if (block == nullptr) {
            munmap(mapped, size);
            return nullptr;
        }
        block->data = static_cast<uint8_t*>(mapped);
        block->size = size;
        return block;
    }

    static void freeBlock(Block* block)
    {
        munmap(block->data, block->size);
        delete block;
    }

    // With mutex held: takes the blocks idle for longer than the lifetime out of the pool, except the ones
    // the claims of their size count on: a stream readied before its first frame keeps its pictures however
    // late that frame comes (a camera that connects slowly, a key frame a group of pictures away).
    std::vector<Block*> takeExpiredLocked(std::chrono::steady_clock::time_point now)
    {
        std::vector<Block*> expired;
        lastPurge = now;
        for (auto entry = idle.begin(); entry != idle.end();) {
            std::vector<Block*>& blocks = entry->second;
            const auto claim = claims.find(entry->first);
            const size_t covering = claim != claims.end() && claim->second > 0
                                        ? std::min(blocks.size(), static_cast<size_t>(claim->second))
                                        : 0;
            // The oldest are at the front: returned blocks go to the back, and the claims count on the newest.
            size_t kept = 0;
            while (kept < blocks.size() - covering && now - blocks[kept]->lastUse > kIdleLifetime) {
                ++kept;
            }
            for (size_t i = 0; i < kept; ++i) {
                idleBytes -= blocks[i]->size;
                --idleBlocks;
                expired.push_back(blocks[i]);
            }
            blocks.erase(blocks.begin(), blocks.begin() + static_cast<std::ptrdiff_t>(kept));
            entry = blocks.empty() ? idle.erase(entry) : std::next(entry);
        }
        return expired;
    }

    static void freeAll(const std::vector<Block*>& blocks)
    {
        for (Block* block : blocks) {
            freeBlock(block);
        }
    }

    // libavutil's free callback: the last reference to the buffer went.
    static void giveBack(void* opaque, uint8_t*)
    {
        auto* block = static_cast<Block*>(opaque);
        const std::shared_ptr<State> state = std::move(block->owner);
        std::vector<Block*> expired;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            --state->out;
            if (state->closed) {
                expired.push_back(block);
            } else {
                const auto now = state->clock();
                block->lastUse = now;
                state->idle[block->size].push_back(block);
                state->idleBytes += block->size;
                ++state->idleBlocks;
                if (now - state->lastPurge > kPurgeInterval) {
                    expired = state->takeExpiredLocked(now);
                }
            }
        }
        freeAll(expired);
    }

    const Clock clock;
    mutable std::mutex mutex;
    // Guarded by mutex: the idle blocks by size (owned; the most recently returned last), their count and
    // bytes, the claims by size, the blocks out, the blocks made, whether the pool is gone, and the time of
    // the last purge.
    std::unordered_map<size_t, std::vector<Block*>> idle;
    std::unordered_map<size_t, int> claims;
    int idleBlocks = 0;
    size_t idleBytes = 0;
    int out = 0;
    uint64_t made = 0;
    bool closed = false;
    std::chrono::steady_clock::time_point lastPurge;
};

DecoderFramePool& DecoderFramePool::instance()
{
    // Never destroyed: decoded pictures may be let go by threads that outlive static destruction.
    static auto* pool = new DecoderFramePool();
    return *pool;
}

DecoderFramePool::DecoderFramePool(Clock clock)
    : state_(std::make_shared<State>(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })))
{
    state_->lastPurge = state_->clock();
}

DecoderFramePool::~DecoderFramePool()
{
    std::vector<State::Block*> idle;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->closed = true;
        for (auto& [size, blocks] : state_->idle) {
            idle.insert(idle.end(), blocks.begin(), blocks.end());
        }
        state_->idle.clear();
        state_->idleBlocks = 0;
        state_->idleBytes = 0;
    }
    State::freeAll(idle);
}

size_t DecoderFramePool::bufferSize(size_t bytes)
{
    return (bytes + kFramePoolPage - 1) / kFramePoolPage * kFramePoolPage;
}

AVBufferRef* DecoderFramePool::acquire(size_t bytes, bool claimed)
{
    if (bytes == 0) {
        return nullptr;
    }
    const size_t size = bufferSize(bytes);
    State::Block* block = nullptr;
    std::vector<State::Block*> expired;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (claimed) {
            auto claim = state_->claims.find(size);
            if (claim != state_->claims.end() && --claim->second <= 0) {
                state_->claims.erase(claim);
            }
        }
        auto found = state_->idle.find(size);
        if (found != state_->idle.end()) {
            block = found->second.back();
            found->second.pop_back();
            if (found->second.empty()) {
                state_->idle.erase(found);
            }
            state_->idleBytes -= size;
            --state_->idleBlocks;
        }
        const auto now = state_->clock();
        if (now - state_->lastPurge > kPurgeInterval) {
            expired = state_->takeExpiredLocked(now);
        }
    }
    State::freeAll(expired);
    if (block == nullptr) {
        block = State::makeBlock(size);
        if (block == nullptr) {
            return nullptr;
        }
        std::lock_guard<std::mutex> lock(state_->mutex);
        ++state_->made;
    }
    block->owner = state_;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        ++state_->out;
    }
    AVBufferRef* buffer = av_buffer_create(block->data, size, &State::giveBack, block, 0);
    if (buffer == nullptr) {
        // Not handed out: straight back, as if it had been used.
        State::giveBack(block, block->data);
    }
    return buffer;
}

int DecoderFramePool::reserve(size_t bytes, int count)
{
    if (bytes == 0 || count <= 0) {
        return 0;
    }
    const size_t size = bufferSize(bytes);
    int missing = 0;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (state_->closed) {
            return 0;
        }
        int& claims = state_->claims[size];
        claims += count;
        auto idle = state_->idle.find(size);
        const int covered = idle != state_->idle.end() ? static_cast<int>(idle->second.size()) : 0;
        // Made now only what the idle buffers and the buffers made for earlier claims do not cover.
        missing = std::min(count, claims - covered);
    }
    std::vector<State::Block*> made;
    for (int i = 0; i < missing; ++i) {
        State::Block* block = State::makeBlock(size);
        if (block == nullptr) {
            break;
        }
        // One write per page makes the kernel back it now, outside the chain's frames.
        volatile uint8_t* page = block->data;
        for (size_t at = 0; at < size; at += kFramePoolPage) {
            page[at] = 0;
        }
        page[size - 1] = 0;
        made.push_back(block);
    }
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->closed) {
        State::freeAll(made);
        return 0;
    }
    const auto now = state_->clock();
    std::vector<State::Block*>& idle = state_->idle[size];
    // At the back, with the newest: acquire hands these out first, purges take the oldest from the front.
    for (State::Block* block : made) {
        block->lastUse = now;
        idle.push_back(block);
    }
    // The idle buffers the claims count on are in use from now: a purge before the stream's first pictures
    // must not free them, or the stream pays for fresh memory after all. The newest cover the claims, so
    // the order stays oldest first.
    const auto claim = state_->claims.find(size);
    const size_t covering = claim != state_->claims.end() && claim->second > 0
                                ? std::min(idle.size(), static_cast<size_t>(claim->second))
                                : 0;
    for (size_t i = idle.size() - covering; i < idle.size(); ++i) {
        idle[i]->lastUse = now;
    }
    if (idle.empty()) {
        state_->idle.erase(size);
    }
    state_->idleBytes += size * made.size();
    state_->idleBlocks += static_cast<int>(made.size());
    state_->made += made.size();
    return static_cast<int>(made.size());
}

void DecoderFramePool::unreserve(size_t bytes, int count)
{
    if (bytes == 0 || count <= 0) {
        return;
    }
    std::lock_guard<std::mutex> lock(state_->mutex);
    auto claim = state_->claims.find(bufferSize(bytes));
    if (claim != state_->claims.end()) {
        claim->second -= count;
        if (claim->second <= 0) {
            state_->claims.erase(claim);
        }
    }
}

int DecoderFramePool::claimCount(size_t bytes) const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    auto claim = state_->claims.find(bufferSize(bytes));
    return claim != state_->claims.end() ? claim->second : 0;
}

void DecoderFramePool::purge()
{
    std::vector<State::Block*> expired;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        expired = state_->takeExpiredLocked(state_->clock());
    }
    State::freeAll(expired);
}

int DecoderFramePool::idleCount() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->idleBlocks;
}

size_t DecoderFramePool::idleBytes() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->idleBytes;
}

uint64_t DecoderFramePool::madeCount() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->made;
}

int DecoderFramePool::outCount() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->out;
}

}  // namespace vms_common::graphics
