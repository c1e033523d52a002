// Actions of the command API that must run together arrive one by one, each naming its sequence
// ("sequenceid", 0 when absent); the action whose "endofsequence" flag is set completes it. The buffer
// keeps the open sequences and hands out a whole sequence, in arrival order, once it is complete.
//
//   ApiActionSequences sequences;
//   std::vector<TAction> ready = sequences.add(action);   // empty while the sequence is open
//   for (const TAction& a : ready) ...                     // copies owned by the caller
//
// The callers are outside peers, so the buffer is bounded: at most kMaxOpenSequences open sequences (a
// new one beyond that drops the oldest), at most kMaxActions actions in one (a sequence that grows beyond
// it is dropped whole and its further actions are discarded until it ends), and a sequence whose last
// action is older than kMaxAge is dropped on the next add. The sequences of one source (a command-API
// connection) are apart from another's, whatever their ids; those of one account (all its connections) hold
// at most kMaxBytesPerAccount: beyond, the account's oldest open sequences are dropped, and a sequence that
// alone grows beyond it is dropped as one beyond kMaxActions is. Each drop is a warning in the log.
// Well-formed traffic never meets these bounds.
//
// Any thread: one mutex serialises add.
#pragma once

#include "common/base/threads/thread_locks.h"
#include "common/macros/actions/macro_action.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace client_macros {

class ApiActionSequences {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr size_t kMaxOpenSequences = 64;
    static constexpr size_t kMaxActions = 256;
    static constexpr std::chrono::seconds kMaxAge{60};
    static constexpr size_t kMaxBytesPerAccount = 8u * 1024u * 1024u;

    // The clock decides the age of a sequence; tests hand in their own.
    explicit ApiActionSequences(Clock clock = {});
    ApiActionSequences(const ApiActionSequences&) = delete;
    ApiActionSequences& operator=(const ApiActionSequences&) = delete;
    ~ApiActionSequences();

    // Files a copy of the action under its source and sequence id, its bytes counted against the account;
    // returns copies of the completed sequence in arrival order, or nothing while it is still open (or when
    // it was dropped).
    std::vector<vms_common::kova_core::TAction> add(const vms_common::kova_core::TAction& action,
                                                    const std::string& source = std::string(),
                                                    const std::string& account = std::string());

    // The source's open sequences go (its connection closed); the number of actions they held.
    size_t dropSource(const std::string& source);

    // For diagnostics and tests.
    size_t openSequences() const;

private:
    struct ActionSequence {
        std::string source;
        std::string account;
        int32_t sequenceId = 0;
        size_t bytes = 0;
        std::vector<std::unique_ptr<vms_common::kova_core::TAction>> actions;
        std::chrono::steady_clock::time_point lastArrival;
        // Grew beyond kMaxActions: its actions are gone, and the rest is discarded until it ends.
        bool overflowed = false;
    };

    void dropAged(std::chrono::steady_clock::time_point now);
    // Drops the account's oldest sequences but the source's one of id keep while the account's bytes and
    // adding exceed the bound.
    void makeRoom(const std::string& account, size_t adding, const std::string& source, int32_t keep);

    Clock clock_;
    mutable kova::TMutex lock_;
    // In the order their first action arrived. Guarded by lock_.
    std::vector<ActionSequence> groups_;
};

}  // namespace client_macros
