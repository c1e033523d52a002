// The demonstration recording server's person database, the profile feature "Database" and its matches
// ("Vexor Match"): a PostgreSQL server of the site's own (PostgresTestServer) under the recording server's
// person database side (RecordingPersons), which keeps what a client adds, changes and deletes for the
// site's life. At start it holds four persons with their ID pictures, drawn here (a head and shoulders on a
// background of the person's own colour). Camera 4 reads a plate a minute ("VX" and four octal digits,
// DemoEvents); two persons' plates were read in the recorded hour (the match list's two matches) and one is
// read three minutes after the start, pushed then as a new match with camera 4's picture as its scan image.
//
//   DemoPersons persons(recorder, search, cameras, serverId);
//   if (!persons.ok()) { ... persons.error() ... }
//   events.onRaised = [&](const Event& event) { persons.raised(event); };
#pragma once

#include "tests/peers/recording_search.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vexor::test {
class NvRecordingServer;
class PostgresTestServer;
class RecordingPersons;
}  // namespace vexor::test

namespace vexor::demo {

class DemoCameras;

class DemoPersons {
public:
    // None is owned; all outlive this object. Starts the database and fills it; see ok().
    DemoPersons(vexor::test::NvRecordingServer& server, vexor::test::RecordingSearch& search, DemoCameras& cameras,
                uint64_t serverId);
    ~DemoPersons();
    DemoPersons(const DemoPersons&) = delete;
    DemoPersons& operator=(const DemoPersons&) = delete;

    // Whether the database runs and holds the persons; else error() says why.
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    // An event the site raised (on the thread that ticks): a plate read of a person's plate is pushed as a
    // match.
    void raised(const vexor::test::RecordingSearch::Event& event);

private:
    DemoCameras& cameras_;
    std::unique_ptr<vexor::test::PostgresTestServer> database_;
    std::unique_ptr<vexor::test::RecordingPersons> persons_;
    std::string error_;
};

}  // namespace vexor::demo
