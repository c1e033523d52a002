// The person database side of the recording-server stand-in, kept in a PostgreSQL database through libpq
// with parameterised statements: the person-list request (0x400300E1) is answered with the person list
// (0x40010259, one counted text field 0x40110014 per person: its seventeen values joined with ";", in id
// order); add (0x401100E6, the text in field 0x110006), update (0x401100E7, the id in 0x40010258 and the
// text), delete (0x401100E8, the id) and the CSV import (0x4011011D: the lines, the field names, the
// delimiter code and the overwrite byte, which deletes every row first) change the table and answer with the
// new list; the ID image store (0x401100EA) and delete (0x401100EB) keep the JPEG in the bytea column of
// table "person_images", and the ID image request (0x400300E3, the id in 0x40010258) is answered from there
// with the image (0x4001028C: the JPEG in 0x90001, the angle in 0x40010037, 0 in 0x40010038, the id in
// 0x40010258; nothing when the person has none). With a recording (a RecordingSearch on the same server),
// its plate reads matched against the persons' "licenseplate" are the server's licence-plate matches: the
// match list request (0x400300E4) gets the list, and a plate read added while the client is connected is
// pushed as a new match with its scan image. The fields are read from the wire and the texts and packets
// built here, never through the client's records.
//
//   RecordingPersons persons(server, "host=127.0.0.1 port=5433 dbname=postgres user=... sslmode=require");
//   ASSERT_TRUE(persons.ready()) << persons.error();
//   ... the client adds a person ...
//   ASSERT_TRUE(persons.waitForChanges(1, 10s));
//   persons.matchPlateReads(&recording, 11);         // the recording's plate reads become the matches
//   persons.addPlateRead({time, 5, "LicensePlateFound", "AB12CD"}, jpeg);   // a new match, pushed
//
// Every public function may be called from any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/peers/nvpacket_recording_server.h"
#include "tests/peers/recording_search.h"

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
    // Whether that many add, update, delete, import and ID image store and delete messages have been applied.
    bool waitForChanges(size_t count, std::chrono::milliseconds timeout) const;

    // The recording whose plate reads make the matches (not owned: it must outlive the stand-in, or be
    // replaced by null before it goes), and the server id the matches carry. From now on the match list
    // request (0x400300E4) is answered with the match list (0x4001028D). A plate read is an event of type
    // "LicensePlateFound" or "PlavikLicensePlateFound" whose value, up to its first ",", is the plate; it is a
    // match when the plate equals a stored person's "licenseplate" (letters and digits compared, case
    // ignored; of several such persons the lowest id). Each match is field 0x40070002 (32-bit id, the read's
    // time as a 64-bit day count, 32-bit device id, the plate with its zero, 32-bit person id) followed by
    // field 0x401100F4 (the 64-bit server id); the newest read first. A match's id is its read's position
    // among the recording's plate reads, from 1.
    void matchPlateReads(RecordingSearch* recording, uint64_t serverId);
    // A plate read the recording gains while the client is connected: added to the recording; when it is a
    // match, the new match (0x4001001D, its fields as in the list) and then its scan image (0x40010290: the
    // JPEG in 0x90001, the angle in 0x4001001C, the two display flags 0x40010048 and 0x400102A5 clear) are
    // pushed to every command connection. The new match's id; 0 when it matched no person (nothing pushed)
    // or there is no recording.
    int32_t addPlateRead(const RecordingSearch::Event& read, const std::string& scanJpeg, int32_t angle = 0);
    // The same for a read the recording holds already (its last plate read): the match pushed when it is one.
    int32_t plateReadAdded(const RecordingSearch::Event& read, const std::string& scanJpeg, int32_t angle = 0);

    // From now on a match's selection (0x401100ED, the match id in 0x4001028F) is answered with its scan image
    // (0x40010290, as with a new match), the JPEG the function makes of the match's read (its device and day
    // count); an id of no match gets nothing. Called on the server's thread.
    void answerMatchSelections(std::function<std::string(int32_t deviceId, double time)> scanImage);

    // A person stored as the server has it, from its values 1 to 16 (first name ... enable access expiration
    // date; missing ones empty), without a client's message: its new id, 0 when the database refused it.
    int32_t addPerson(const std::vector<std::string>& values);
    // Stores or replaces the person's ID image; false when the database refused it.
    bool storeImage(int32_t personId, const std::string& jpeg, int32_t angle = 0);

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace vexor::test
