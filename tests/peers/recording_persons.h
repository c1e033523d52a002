// The person database side of the recording-server stand-in, kept in a PostgreSQL database through libpq
// with parameterised statements: the person-list request (0x400300E1) is answered with the person list
// (0x40010259, one counted text field 0x40110014 per person: its seventeen values joined with ";", in id
// order); add (0x401100E6, the text in field 0x110006), update (0x401100E7, the id in 0x40010258 and the
// text), delete (0x401100E8, the id) and the CSV import (0x4011011D: the lines, the field names, the
// delimiter code and the overwrite byte, which deletes every row first) change the table and answer with the
// new list; the ID image store (0x401100EA) and delete (0x401100EB) keep the JPEG in the bytea column of
// table "person_images". The fields are read
// from the wire and the texts built here, never through the client's records.
//
//   RecordingPersons persons(server, "host=127.0.0.1 port=5433 dbname=postgres user=... sslmode=require");
//   ASSERT_TRUE(persons.ready()) << persons.error();
//   ... the client adds a person ...
//   ASSERT_TRUE(persons.waitForChanges(1, 10s));
//
// Every public function may be called from any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/peers/nvpacket_recording_server.h"

namespace vexor::test {

class RecordingPersons {
public:
    // The seventeen columns of table "persons", "id" first, in the order of a person's text.
    static const char* const kColumns[17];

    // Connects and creates the table "persons" (dropped first when there is one); answers the server's
    // person messages from now on. The server must outlive the stand-in.
    RecordingPersons(NvRecordingServer& server, const std::string& connection);
    ~RecordingPersons();
    RecordingPersons(const RecordingPersons&) = delete;
    RecordingPersons& operator=(const RecordingPersons&) = delete;

    bool ready() const;
    // The first database error; empty while there was none.
    std::string error() const;
    // The angles of the ID images stored (0x401100EA), in the order they arrived.
    std::vector<int32_t> storedAngles() const;
    // The lines text of the last import (0x4011011D) as it arrived.
    std::string lastImportText() const;
    // Whether that many add, update, delete and import messages have been applied.
    bool waitForChanges(size_t count, std::chrono::milliseconds timeout) const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace vexor::test
