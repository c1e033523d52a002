/*
 * Collects actions that arrive one at a time into open sequences, told apart by source and
 * sequence id, and hands a sequence back whole when its ending action arrives. Each add first
 * drops aged sequences, then finds or opens the right one, checks the limits and stores a copy.
 * One mutex guards the groups; dropAged and makeRoom do not take it themselves and count on add
 * holding it. New groups go to the back, so the vector runs from the sequence opened first to the
 * one opened last.
 */
#include "client/macros/runtime/api_action_sequences.h"

#include "common/macros/client/macro_action_handler.h"
#include "common/system/logger/logger.h"

#include <algorithm>
#include <utility>

namespace client_macros {

using vms_common::kova_core::TAction;

ApiActionSequences::ApiActionSequences(Clock clock) : clock_(std::move(clock))
{
    if (!clock_) {
        clock_ = [] { return std::chrono::steady_clock::now(); };
    }
}

ApiActionSequences::~ApiActionSequences() = default;

size_t ApiActionSequences::openSequences() const
{
    kova::TMutexLocker locker(lock_);
    return groups_.size();
}

// Returns the number of actions discarded, not of sequences; an overflowed sequence adds 0 because
// its actions are already gone.
size_t ApiActionSequences::dropSource(const std::string& source)
{
    kova::TMutexLocker locker(lock_);
    size_t dropped = 0;
    for (auto it = groups_.begin(); it != groups_.end();) {
        if (it->source == source) {
            dropped += it->actions.size();
            it = groups_.erase(it);
        } else {
            ++it;
        }
    }
    return dropped;
}

void ApiActionSequences::dropAged(std::chrono::steady_clock::time_point now)
{
    for (auto it = groups_.begin(); it != groups_.end();) {
        if (now - it->lastArrival > kMaxAge) {
            vms_common::logger::Logger::instance().warningf(
                "MACRO: API sequence %d dropped: no action for %lld s, %zu actions discarded", it->sequenceId,
                static_cast<long long>(kMaxAge.count()), it->actions.size());
            it = groups_.erase(it);
        } else {
            ++it;
        }
    }
}

// Drops the account's other sequences, oldest first, until the new bytes fit; the one named by
// source and keep is passed over. With a limit of 100, 90 held and 20 to add, dropping a first
// sequence of 30 leaves 60 + 20 and the loop stops.
void ApiActionSequences::makeRoom(const std::string& account, size_t adding, const std::string& source, int32_t keep)
{
    size_t held = 0;
    for (const ActionSequence& group : groups_) {
        held += group.account == account ? group.bytes : 0;
    }
    for (auto it = groups_.begin(); it != groups_.end() && held + adding > kMaxBytesPerAccount;) {
        if (it->account != account || (it->source == source && it->sequenceId == keep)) {
            ++it;
            continue;
        }
        vms_common::logger::Logger::instance().warningf(
            "MACRO: API sequence %d dropped: its account's open sequences hold more than %zu bytes, %zu actions "
            "discarded",
            it->sequenceId, kMaxBytesPerAccount, it->actions.size());
        held -= it->bytes;
        it = groups_.erase(it);
    }
}

std::vector<TAction> ApiActionSequences::add(const TAction& action, const std::string& source,
                                             const std::string& account)
{
    kova::TMutexLocker locker(lock_);
    const auto now = clock_();
    // Runs before the lookup, so an action that follows too long a pause opens a new sequence
    // instead of joining the stale one.
    dropAged(now);

    auto copy = std::make_unique<TAction>(action);
    const int32_t sequenceId = copy->getSequenceId();
    const bool ends = copy->endOfSequence;

    auto group = groups_.begin();
    while (group != groups_.end() && (group->sequenceId != sequenceId || group->source != source)) {
        ++group;
    }
    if (group == groups_.end()) {
        // The front is the sequence opened first, which need not be the one idle longest.
        if (groups_.size() >= kMaxOpenSequences) {
            vms_common::logger::Logger::instance().warningf(
                "MACRO: API sequence %d dropped: more than %zu open sequences, %zu actions discarded",
                groups_.front().sequenceId, kMaxOpenSequences, groups_.front().actions.size());
            groups_.erase(groups_.begin());
        }
        groups_.emplace_back();
        group = groups_.end() - 1;
        group->source = source;
        group->account = account;
        group->sequenceId = sequenceId;
    }
    // Refreshed for an overflowed sequence too, so it does not age out while its actions keep
    // coming.
    group->lastArrival = now;
    // An overflowed sequence stays open without actions so that its remaining ones are swallowed;
    // if it were erased, the next action would open a new sequence and its tail would be returned
    // as if complete.
    if (!group->overflowed) {
        const size_t bytes = vms_common::kova_core_client::macroActionBytes(*copy);
        if (group->actions.size() >= kMaxActions) {
            vms_common::logger::Logger::instance().warningf("MACRO: API sequence %d dropped: more than %zu actions",
                                                            sequenceId, kMaxActions);
            group->actions.clear();
            group->bytes = 0;
            group->overflowed = true;
        } else if (group->bytes + bytes > kMaxBytesPerAccount) {
            // Here the sequence would break the account's limit on its own, so dropping others
            // could not help.
            vms_common::logger::Logger::instance().warningf("MACRO: API sequence %d dropped: more than %zu bytes",
                                                            sequenceId, kMaxBytesPerAccount);
            group->actions.clear();
            group->bytes = 0;
            group->overflowed = true;
        } else {
            makeRoom(account, bytes, source, sequenceId);
            // Dropping others moved the sequence within the vector.
            group = std::find_if(groups_.begin(), groups_.end(), [&](const ActionSequence& each) {
                return each.sequenceId == sequenceId && each.source == source;
            });
            group->bytes += bytes;
            group->actions.push_back(std::move(copy));
        }
    }

    std::vector<TAction> result;
    // An empty result therefore means either that the sequence is still open or that it
    // overflowed.
    if (ends) {
        if (!group->overflowed) {
            result.reserve(group->actions.size());
            for (const auto& held : group->actions) {
                result.emplace_back(*held);
            }
        }
        groups_.erase(group);
    }
    return result;
}

}  // namespace client_macros
