/*
 * Turns a polled answer into at most one RecordingsState per call and passes it to the callback.
 * Both evaluate methods take the same path: a stopped checker reports Idle without parsing,
 * malformed JSON is dropped, and one text member, read by checkerMember, decides the rest.
 * isStopped_ links the calls: started clears it and stopped sets it.
 */
#include "client/edge/service/edge_status_checkers.h"

#include <nlohmann/json.hpp>

namespace edge_recording {

namespace {

enum class CheckerMember { Absent, Text, Other };

// What the answer says under the member: Absent also for an answer that is JSON but no object.
CheckerMember checkerMember(const nlohmann::json& answer, const char* member, std::string& text)
{
    if (!answer.is_object()) {
        return CheckerMember::Absent;
    }
    const auto found = answer.find(member);
    if (found == answer.end()) {
        return CheckerMember::Absent;
    }
    if (!found->is_string()) {
        return CheckerMember::Other;
    }
    text = found->get<std::string>();
    return CheckerMember::Text;
}

}  // namespace

void StatusChecker::stopped()
{
    // Set before the report, so a callback that reads isStopped already sees the new value.
    isStopped_ = true;
    report(Idle);
}

void StatusChecker::report(RecordingsState state) const
{
    if (callback_) {
        callback_(state);
    }
}

void SearchStatusChecker::started()
{
    isStopped_ = false;
    report(SearchStarted);
}

void SearchStatusChecker::evaluate(const std::string& message)
{
    if (isStopped_) {
        report(Idle);
        return;
    }
    // The first false turns exceptions off: malformed text yields a discarded value instead of
    // throwing.
    const nlohmann::json answer = nlohmann::json::parse(message, nullptr, false, false);
    if (answer.is_discarded()) {
        return;
    }
    std::string state;
    switch (checkerMember(answer, "request_state", state)) {
    case CheckerMember::Absent:
        report(Searching);
        return;
    case CheckerMember::Other:
        return;  // a state that is no text says nothing
    case CheckerMember::Text:
        break;
    }
    // Another text, such as "queued", reports nothing.
    if (state == "completed") {
        report(Idle);
    } else if (state == "searching") {
        report(Searching);
    }
}

void SyncStatusChecker::started()
{
    isStopped_ = false;
    report(SyncStarted);
}

void SyncStatusChecker::evaluate(const std::string& message)
{
    if (isStopped_) {
        report(Idle);
        return;
    }
    const nlohmann::json answer = nlohmann::json::parse(message, nullptr, false, false);
    if (answer.is_discarded()) {
        return;
    }
    std::string state;
    // Unlike in the search checker, a missing member is silent here: {} reports Searching there
    // and nothing here.
    if (checkerMember(answer, "sync_state", state) != CheckerMember::Text) {
        return;
    }
    if (state == "syncing") {
        report(Syncing);
    } else if (state == "idle") {
        report(Idle);
    }
}

}  // namespace edge_recording
