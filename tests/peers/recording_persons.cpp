/*
 * Plays the person register of a recording server, with PostgreSQL tables as its store and
 * handlers registered on the server by packet id as its interface. A change request runs its
 * statement, raises the change counter and is answered with the whole person list read back from
 * the table. Matches are not stored: they are worked out on demand by comparing the plate reads of
 * an attached recording with the plates of the stored persons. Handlers and public methods share
 * one state object, whose mutex also serialises use of the database connection. The constructor
 * creates the tables and registers the handlers, so it has to succeed before requests are
 * answered.
 */
#include "tests/peers/recording_persons.h"

#include "common/network/nvpacket/nvpacket.h"
#include "tests/peers/recording_server_link.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace vexor::test {

using vms_common::network::NVItem;
using vms_common::network::TNVPacket;

// The order is part of the message format: position 0 is the id, and position i is both the i-th
// ";" separated value of a person's text and parameter $i of the insert and update statements.
// Moving a name changes all of these together. The loops below repeat the count 17, and 16 without
// the id, as plain numbers.
const char* const RecordingPersons::kColumns[17] = {
    "id",
    "firstname",
    "lastname",
    "address",
    "postalcode",
    "city",
    "phone",
    "fax",
    "mobile",
    "licenseplate",
    "lastnameprefix",
    "notes",
    "reference",
    "expirationdate",
    "enableexpirationdate",
    "accessexpirationdate",
    "enableaccessexpirationdate",
};

// Held by shared pointer so that handlers can keep weak references to it. None of its member
// functions locks the mutex, so callers take it first; locking again inside them would deadlock,
// as std::mutex is not recursive.
struct RecordingPersons::State {
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    // Also set after a failed connection attempt, since libpq then returns an object that carries
    // the error and still has to be finished. It becomes null in the destructor.
    PGconn* connection = nullptr;  // Guarded by mutex.
    // The first failure stays here: nothing clears it, so later failures do not replace it and
    // ready() stays false from then on.
    std::string error;  // Guarded by mutex.
    // Counts handled change requests, including those whose statement failed. Changes made
    // directly through addPerson() and storeImage() are not counted.
    size_t changes = 0;  // Guarded by mutex.
    std::string lastImport;  // Guarded by mutex.
    std::vector<int32_t> angles;  // Guarded by mutex.
    NvRecordingServer* server = nullptr;  // Not owned; outlives the stand-in.
    RecordingSearch* recording = nullptr;  // Guarded by mutex. Not owned.
    uint64_t matchServerId = 0;  // Guarded by mutex.
    // The statement that adds a person from its values 1 to 16, set once at construction.
    std::string insert;  // Guarded by mutex.

    // The id is the 1-based position of the read among all plate reads of the recording, not among
    // the matches, so it does not shift when persons are added or removed. matches() fills the
    // fields by position, so their order matters.
    struct Match {
        int32_t id = 0;
        double time = 0;
        int32_t deviceId = 0;
        std::string plate;
        int32_t personId = 0;
    };

    // Runs the statement with its text parameters; false (the first error kept) when it fails.
    bool run(const std::string& sql, const std::vector<std::string>& values)
    {
        // The pointers refer into the strings of the values, which must stay alive and unchanged
        // until the call returns. Parameter types are left to the server to infer, which is why
        // statements comparing an id cast it with ::integer.
        std::vector<const char*> pointers;
        pointers.reserve(values.size());
        for (const std::string& value : values) {
            pointers.push_back(value.c_str());
        }
        PGresult* result = PQexecParams(connection, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                        pointers.data(), nullptr, nullptr, 0);
        const ExecStatusType status = PQresultStatus(result);
        // A statement without rows reports COMMAND_OK, one that returns rows TUPLES_OK; both count
        // as success. An update or delete that touches no row succeeds too.
        const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        if (!ok && error.empty()) {
            error = PQresultErrorMessage(result);
        }
        PQclear(result);
        return ok;
    }

    // Stores or replaces the person's ID image (mutex held); false (the first error kept) when it fails.
    bool storeImage(const std::string& id, const char* jpeg, int size, int32_t degrees)
    {
        const std::string turn = std::to_string(degrees);
        // A null pointer would be sent as SQL NULL, which the NOT NULL jpeg column refuses, so a
        // missing image becomes an empty one.
        const char* values[3] = {id.c_str(), jpeg != nullptr ? jpeg : "", turn.c_str()};
        const int lengths[3] = {0, jpeg != nullptr ? size : 0, 0};
        // Only the JPEG is binary. Its length has to be given because it may contain zero bytes;
        // libpq ignores the lengths of the text parameters.
        const int formats[3] = {0, 1, 0};
        PGresult* result =
            PQexecParams(connection,
                         "INSERT INTO person_images (person_id, jpeg, angle) VALUES ($1::integer, $2, $3::integer) "
                         "ON CONFLICT (person_id) DO UPDATE SET jpeg = EXCLUDED.jpeg, angle = EXCLUDED.angle",
                         3, nullptr, values, lengths, formats, 0);
        const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
        if (!ok && error.empty()) {
            error = PQresultErrorMessage(result);
        }
        PQclear(result);
        return ok;
    }

    // The person list message of the table's rows, in id order.
    std::vector<uint8_t> listReply()
    {
        // When the query fails the packet goes out without fields, which reads as an empty list;
        // the reason is kept in the error text.
        TNVPacket packet(0x40010259);
        std::string sql = "SELECT ";
        for (size_t i = 0; i < 17; ++i) {
            sql += std::string(i == 0 ? "" : ", ") + kColumns[i] + (i == 0 ? "::text" : "");
        }
        sql += " FROM persons ORDER BY id";
        PGresult* result = PQexec(connection, sql.c_str());
        if (PQresultStatus(result) == PGRES_TUPLES_OK) {
            for (int row = 0; row < PQntuples(result); ++row) {
                std::string text;
                for (int column = 0; column < 17; ++column) {
                    text += std::string(column == 0 ? "" : ";") + PQgetvalue(result, row, column);
                }
                // Each person is one field: a 4-byte length, lowest byte first, then the text
                // without a closing zero. A text of 300 bytes starts with 2C 01 00 00.
                std::vector<uint8_t> bytes(4 + text.size());
                const auto count = static_cast<uint32_t>(text.size());
                for (size_t i = 0; i < 4; ++i) {
                    bytes[i] = static_cast<uint8_t>(count >> (8 * i));
                }
                std::memcpy(bytes.data() + 4, text.data(), text.size());
                packet.addField(0x40110014, bytes.data(), static_cast<int32_t>(bytes.size()),
                                vms_common::network::NVKind::Field);
            }
        } else if (error.empty()) {
            error = PQresultErrorMessage(result);
        }
        PQclear(result);
        return NvRecordingServer::packetBytes(packet);
    }

    // The recording's plate reads that match a stored person, in the recording's order (mutex held).
    std::vector<Match> matches()
    {
        std::vector<Match> found;
        if (recording == nullptr) {
            return found;
        }
        // Keys are prepared once per person, in id order, so when two persons have the same plate
        // the one with the lower id gets the match.
        std::vector<std::pair<int32_t, std::string>> plates;
        PGresult* result = PQexec(connection, "SELECT id::text, licenseplate FROM persons ORDER BY id");
        if (PQresultStatus(result) == PGRES_TUPLES_OK) {
            for (int row = 0; row < PQntuples(result); ++row) {
                plates.emplace_back(std::stoi(PQgetvalue(result, row, 0)), plateKey(PQgetvalue(result, row, 1)));
            }
        } else if (error.empty()) {
            error = PQresultErrorMessage(result);
        }
        PQclear(result);
        int32_t position = 0;
        for (const RecordingSearch::Event& event : recording->events()) {
            if (!isPlateRead(event)) {
                continue;
            }
            // Counted before the comparison so that unmatched reads use up a number too. If reads
            // 1 and 3 of three belong to stored persons, the matches have the ids 1 and 3.
            ++position;
            // The plate is the part before the first comma, or the whole value when there is none.
            // A value "ab-12-cd,95" gives the plate "ab-12-cd", sent as it stands, and the key
            // "AB12CD", used for comparing.
            const std::string plate = event.value.substr(0, event.value.find(','));
            const std::string key = plateKey(plate);
            // An empty key never matches; otherwise a read without letters or digits would match
            // the first person who has no plate.
            const auto person = std::find_if(plates.begin(), plates.end(),
                                             [&](const auto& stored) { return !key.empty() && stored.second == key; });
            if (person != plates.end()) {
                found.push_back({position, event.time, event.deviceId, plate, person->first});
            }
        }
        return found;
    }

    static bool isPlateRead(const RecordingSearch::Event& event)
    {
        return event.type == "LicensePlateFound" || event.type == "PlavikLicensePlateFound";
    }

    // A plate's letters and digits in upper case.
    static std::string plateKey(const std::string& plate)
    {
        std::string key;
        for (const char c : plate) {
            // The casts to unsigned char are required: passing a negative char to these functions
            // is undefined behaviour.
            if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
                key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
        }
        return key;
    }

    // The match's two fields: its stored form, then the server id.
    void addMatch(TNVPacket& packet, const Match& match) const
    {
        // Layout: id at 0, time at 4, device id at 12, the zero-terminated plate at 16, then the
        // person id directly behind it. A plate of 6 characters gives 27 bytes with the person id
        // at 23. The values are copied with memcpy because they are not aligned, and they keep the
        // byte order of the host.
        std::vector<uint8_t> bytes(16 + match.plate.size() + 1 + 4);
        std::memcpy(bytes.data(), &match.id, 4);
        std::memcpy(bytes.data() + 4, &match.time, 8);
        std::memcpy(bytes.data() + 12, &match.deviceId, 4);
        std::memcpy(bytes.data() + 16, match.plate.c_str(), match.plate.size() + 1);
        std::memcpy(bytes.data() + 16 + match.plate.size() + 1, &match.personId, 4);
        packet.addField(0x40070002, bytes.data(), static_cast<int32_t>(bytes.size()),
                        vms_common::network::NVKind::Field);
        RecordingServerLink::addUInt64(packet, 0x401100F4, matchServerId);
    }

    // The match list, newest read first (mutex held).
    std::vector<uint8_t> matchListReply()
    {
        std::vector<Match> found = matches();
        // The sort is stable, so reads with equal times stay in the order of the recording.
        std::stable_sort(found.begin(), found.end(), [](const Match& a, const Match& b) { return a.time > b.time; });
        TNVPacket packet(0x4001028D);
        for (const Match& match : found) {
            addMatch(packet, match);
        }
        return NvRecordingServer::packetBytes(packet);
    }
};

namespace {

// A match's scan image as the server sends it (0x40010290): the JPEG, its angle, both display flags clear.
std::vector<uint8_t> personsScanImage(const std::string& jpeg, int32_t angle)
{
    TNVPacket image(0x40010290);
    image.addField(0x00090001, jpeg.data(), static_cast<int32_t>(jpeg.size()), vms_common::network::NVKind::Field);
    RecordingServerLink::addInt(image, 0x4001001C, angle);
    RecordingServerLink::addByte(image, 0x40010048, 0);
    RecordingServerLink::addByte(image, 0x400102A5, 0);
    return NvRecordingServer::packetBytes(image);
}

// The values 1 to 16 of a person's text (split at ";"; missing ones empty).
std::vector<std::string> personValues(const TNVPacket& packet)
{
    // Starts with 16 empty values so that the result fits the 16 placeholders of the insert
    // whatever the text holds. Values beyond the 16th are ignored.
    std::vector<std::string> values(16);
    const NVItem* item = packet.findItem(vms_common::network::kNVTextFieldId);
    if (item == nullptr || item->data == nullptr || item->size <= 0) {
        return values;
    }
    const char* data = reinterpret_cast<const char*>(item->data);
    // The text ends at its first zero byte or at the end of the field, so an unterminated field is
    // not read past its size.
    const std::string text(data, strnlen(data, static_cast<size_t>(item->size)));
    size_t start = 0;
    // Index 0 is the id and is skipped. For "1;a;b" the pieces start at 0, 2 and 4, giving
    // values[0] = "a" and values[1] = "b"; start then becomes 6, past the size of 5, and the loop
    // ends. A trailing ";" leaves start equal to the size and yields one last empty value.
    for (size_t index = 0; index <= 16 && start <= text.size(); ++index) {
        const size_t end = std::min(text.find(';', start), text.size());
        if (index > 0) {
            values[index - 1] = text.substr(start, end - start);
        }
        start = end + 1;
    }
    return values;
}

// The person id of the request as parameter text. Without a usable id field it is "-1", which no
// row of persons has because the serial column counts up from 1, so updates and deletes of persons
// then change nothing.
std::string personId(const TNVPacket& packet)
{
    const NVItem* item = packet.findItem(0x40010258);
    int32_t id = -1;
    if (item != nullptr && item->size >= 4) {
        std::memcpy(&id, item->data, 4);
    }
    return std::to_string(id);
}

// Splits at CR LF pairs; a lone line feed stays inside its line. Empty lines in the middle are
// kept, so positions in a field list hold, while a closing CR LF adds no empty line:
// "a\r\n\r\nb\r\n" gives "a", "" and "b".
std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 2;
    }
    return lines;
}

// One line's values: split at the delimiter outside double quotes, quotes removed and doubled ones kept once.
std::vector<std::string> splitCsvLine(const std::string& line, char delimiter)
{
    // Starts with one value, so even an empty line gives one empty value. With ";" as delimiter
    // the line "Lee; Ann";"say ""hi""" gives the two values Lee; Ann and say "hi".
    std::vector<std::string> values(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // This test has to come before the one for a closing quote, since a doubled quote
            // begins with the same character. The extra step of i skips its second half.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                values.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                values.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == delimiter) {
            values.emplace_back();
        } else {
            values.back() += c;
        }
    }
    return values;
}

// The texts of the fields of that id, in packet order, each up to its zero byte.
std::vector<std::string> textFields(const TNVPacket& packet, uint32_t id)
{
    std::vector<std::string> texts;
    for (const NVItem& item : packet.items()) {
        if (item.id == id && item.data != nullptr && item.size > 0) {
            const char* data = reinterpret_cast<const char*>(item.data);
            texts.emplace_back(data, strnlen(data, static_cast<size_t>(item.size)));
        }
    }
    return texts;
}

}  // namespace

// Connects and creates both tables anew, dropping what the database held under their names, then
// registers the handlers. If the connection fails it returns early: no handler is registered, and
// the reason is available from error().
RecordingPersons::RecordingPersons(NvRecordingServer& server, const std::string& connection)
    : state_(std::make_shared<State>())
{
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->server = &server;
        state_->connection = PQconnectdb(connection.c_str());
        // The server's notices ("table ... does not exist, skipping") are no errors and go nowhere.
        PQsetNoticeProcessor(
            state_->connection, [](void*, const char*) {}, nullptr);
        if (PQstatus(state_->connection) != CONNECTION_OK) {
            state_->error = PQerrorMessage(state_->connection);
            return;
        }
        // Both tables are set up in one PQexec call, which accepts several statements and reports
        // the failing one if there is one. The text columns default to '' and refuse NULL, so an
        // import may leave columns out and the list still reads an empty text for them.
        std::string create = "DROP TABLE IF EXISTS persons; CREATE TABLE persons (id serial PRIMARY KEY";
        for (size_t i = 1; i < 17; ++i) {
            create += std::string(", ") + kColumns[i] + " text NOT NULL DEFAULT ''";
        }
        create += "); DROP TABLE IF EXISTS person_images; "
                  "CREATE TABLE person_images (person_id integer PRIMARY KEY, jpeg bytea NOT NULL, angle integer)";
        PGresult* result = PQexec(state_->connection, create.c_str());
        if (PQresultStatus(result) != PGRES_COMMAND_OK) {
            state_->error = PQresultErrorMessage(result);
        }
        PQclear(result);
    }
    std::weak_ptr<State> weak = state_;
    server.respond(0x400300E1, [weak](const NvRecordingServer::ReceivedPacket&) {
        std::vector<NvRecordingServer::Answer> answers;
        if (auto state = weak.lock()) {
            std::lock_guard<std::mutex> lock(state->mutex);
            answers.push_back({NvRecordingServer::Channel::Command, state->listReply()});
        }
        return answers;
    });
    server.respond(0x400300E4, [weak](const NvRecordingServer::ReceivedPacket&) {
        std::vector<NvRecordingServer::Answer> answers;
        if (auto state = weak.lock()) {
            std::lock_guard<std::mutex> lock(state->mutex);
            answers.push_back({NvRecordingServer::Channel::Command, state->matchListReply()});
        }
        return answers;
    });
    // The ID image request: the stored JPEG with its angle, read back from the bytea column.
    server.respond(0x400300E3, [weak](const NvRecordingServer::ReceivedPacket& received) {
        std::vector<NvRecordingServer::Answer> answers;
        auto state = weak.lock();
        if (!state) {
            return answers;
        }
        const std::string id = personId(received.packet());
        // Declared after the shared pointer so that it is released first; otherwise the mutex
        // could be destroyed while still locked.
        std::lock_guard<std::mutex> lock(state->mutex);
        const char* values[1] = {id.c_str()};
        // The last argument asks for binary results, so the JPEG arrives as raw bytes instead of
        // PostgreSQL's escaped text form.
        PGresult* result =
            PQexecParams(state->connection, "SELECT jpeg, angle FROM person_images WHERE person_id = $1::integer", 1,
                         nullptr, values, nullptr, nullptr, 1);
        // A person without an image is no error: the query succeeds with no rows and the request
        // stays unanswered.
        if (PQresultStatus(result) != PGRES_TUPLES_OK) {
            if (state->error.empty()) {
                state->error = PQresultErrorMessage(result);
            }
        } else if (PQntuples(result) == 1) {
            // Binary results: the bytea as its bytes, the integer in network order.
            const auto* angleBytes = reinterpret_cast<const uint8_t*>(PQgetvalue(result, 0, 1));
            // The bytes 00 00 00 5A give 90. A NULL angle has length 0 and is sent as 0.
            const int32_t angle = PQgetlength(result, 0, 1) == 4
                                      ? static_cast<int32_t>(static_cast<uint32_t>(angleBytes[0]) << 24 |
                                                             static_cast<uint32_t>(angleBytes[1]) << 16 |
                                                             static_cast<uint32_t>(angleBytes[2]) << 8 | angleBytes[3])
                                      : 0;
            TNVPacket image(0x4001028C);
            image.addField(0x00090001, PQgetvalue(result, 0, 0), PQgetlength(result, 0, 0),
                           vms_common::network::NVKind::Field);
            RecordingServerLink::addInt(image, 0x40010037, angle);
            RecordingServerLink::addInt(image, 0x40010038, 0);
            RecordingServerLink::addInt(image, 0x40010258, std::stoi(id));
            answers.push_back({NvRecordingServer::Channel::Command, NvRecordingServer::packetBytes(image)});
        }
        PQclear(result);
        return answers;
    });
    // Builds "INSERT INTO persons (firstname, ...) VALUES ($1, ..., $16)" and "UPDATE persons SET
    // firstname = $1, ... WHERE id = $17::integer". The id is left out of the insert so that the
    // serial column assigns it.
    std::string insert = "INSERT INTO persons (";
    std::string update = "UPDATE persons SET ";
    std::string placeholders;
    for (size_t i = 1; i < 17; ++i) {
        insert += std::string(i == 1 ? "" : ", ") + kColumns[i];
        placeholders += std::string(i == 1 ? "" : ", ") + "$" + std::to_string(i);
        update += std::string(i == 1 ? "" : ", ") + kColumns[i] + " = $" + std::to_string(i);
    }
    insert += ") VALUES (" + placeholders + ")";
    update += " WHERE id = $17::integer";
    {
        // Kept for addPerson(), which appends a RETURNING clause to it.
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->insert = insert;
    }
    // Wraps a change into a handler that locks the state, applies the change, counts it, wakes
    // waitForChanges() and answers with the new list. The result of the change is not looked at: a
    // failed one is counted and answered as well, and shows in error().
    const auto change = [weak](std::function<bool(State&, const TNVPacket&)> apply) {
        return [weak, apply](const NvRecordingServer::ReceivedPacket& received) {
            std::vector<NvRecordingServer::Answer> answers;
            auto state = weak.lock();
            if (!state) {
                return answers;
            }
            const TNVPacket packet = received.packet();
            std::lock_guard<std::mutex> lock(state->mutex);
            apply(*state, packet);
            ++state->changes;
            state->changed.notify_all();
            answers.push_back({NvRecordingServer::Channel::Command, state->listReply()});
            return answers;
        };
    };
    // The statement is captured by value because the local string ends with the constructor while
    // the handler stays on the server.
    server.respond(0x401100E6, change([insert](State& state, const TNVPacket& packet) {
                       return state.run(insert, personValues(packet));
                   }));
    server.respond(0x401100E7, change([update](State& state, const TNVPacket& packet) {
                       std::vector<std::string> values = personValues(packet);
                       // The id must come last, as it is parameter $17, after the 16 column
                       // values.
                       values.push_back(personId(packet));
                       return state.run(update, values);
                   }));
    // The import: the lines split by the field list and the delimiter code (0 tab, 1 ";", 2 ",", 3 space);
    // only the table's own column names are used, so no text of the message reaches the statement itself.
    server.respond(
        0x4011011D, change([](State& state, const TNVPacket& packet) {
            // The first text holds the lines to import, the second the field names, one per line.
            const std::vector<std::string> texts = textFields(packet, vms_common::network::kNVTextFieldId);
            const NVItem* code = packet.findItem(0x40110005);
            const NVItem* overwrite = packet.findItem(0x40110002);
            int32_t delimiterCode = 0;
            if (code != nullptr && code->size >= 4) {
                std::memcpy(&delimiterCode, code->data, 4);
            }
            const char delimiters[] = {'\t', ';', ',', ' '};
            // A missing code field leaves 0 and so means tab, whereas a code outside 0 to 3 falls
            // back to the comma.
            const char delimiter = delimiterCode >= 0 && delimiterCode < 4 ? delimiters[delimiterCode] : ',';
            // Kept before anything is run, so the text can be read even when the import fails.
            state.lastImport = texts.empty() ? std::string() : texts[0];
            // Deleting the rows does not reset the serial counter, so imported persons get new ids
            // instead of starting at 1 again.
            if (overwrite != nullptr && overwrite->size >= 1 && overwrite->data[0] != 0 &&
                !state.run("DELETE FROM persons", {})) {
                return false;
            }
            std::vector<std::string> columns;
            for (const std::string& name : splitLines(texts.size() > 1 ? texts[1] : std::string())) {
                // The search begins after "id", so an imported id column is treated like an
                // unknown name. Such names become empty entries rather than being dropped, which
                // keeps the columns lined up with the values of a line.
                const auto known = std::find_if(std::begin(kColumns) + 1, std::end(kColumns),
                                                [&](const char* column) { return name == column; });
                columns.push_back(known != std::end(kColumns) ? *known : std::string());
            }
            for (const std::string& line : splitLines(texts.empty() ? std::string() : texts[0])) {
                const std::vector<std::string> values = splitCsvLine(line, delimiter);
                std::string names;
                std::string placeholders;
                std::vector<std::string> parameters;
                // Stops at the shorter of the two lists. With the fields lastname, foo, city and
                // the line "Lee;x;Delft" split at ";", the columns are lastname and city with $1 =
                // "Lee" and $2 = "Delft".
                for (size_t i = 0; i < columns.size() && i < values.size(); ++i) {
                    if (columns[i].empty()) {
                        continue;
                    }
                    parameters.push_back(values[i]);
                    names += (names.empty() ? "" : ", ") + columns[i];
                    // Numbered after the value was added, so the first placeholder is $1 and
                    // skipped columns leave no gap.
                    placeholders += (placeholders.empty() ? "$" : ", $") + std::to_string(parameters.size());
                }
                // A line without a value for a known column adds nobody. The import stops at the
                // first failing line; lines inserted before it stay, because each insert is a
                // statement of its own.
                if (!parameters.empty() &&
                    !state.run("INSERT INTO persons (" + names + ") VALUES (" + placeholders + ")", parameters)) {
                    return false;
                }
            }
            return true;
        }));
    // The ID image: stored (0x401100EA: the id, the JPEG in 0x90001, the angle in 0x40010037) or deleted
    // (0x401100EB: the id); the JPEG goes to the bytea column as a binary parameter.
    server.respond(0x401100EA, change([](State& state, const TNVPacket& packet) {
                       const NVItem* jpeg = packet.findItem(0x00090001);
                       const NVItem* angle = packet.findItem(0x40010037);
                       int32_t degrees = 0;
                       if (angle != nullptr && angle->size >= 4) {
                           std::memcpy(&degrees, angle->data, 4);
                       }
                       // Recorded before the image is stored, so storedAngles() shows what was
                       // sent even if the statement fails.
                       state.angles.push_back(degrees);
                       return state.storeImage(personId(packet),
                                               jpeg != nullptr ? reinterpret_cast<const char*>(jpeg->data) : nullptr,
                                               jpeg != nullptr ? jpeg->size : 0, degrees);
                   }));
    server.respond(0x401100EB, change([](State& state, const TNVPacket& packet) {
                       return state.run("DELETE FROM person_images WHERE person_id = $1::integer", {personId(packet)});
                   }));
    server.respond(0x401100E8, change([](State& state, const TNVPacket& packet) {
                       return state.run("DELETE FROM persons WHERE id = $1::integer", {personId(packet)});
                   }));
}

// Takes the mutex so that the connection is not closed under a running handler. A handler that
// still holds the state and gets the mutex afterwards finds a null connection, for which libpq
// reports a failed result.
RecordingPersons::~RecordingPersons()
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    PQfinish(state_->connection);
    state_->connection = nullptr;
}

bool RecordingPersons::ready() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->connection != nullptr && PQstatus(state_->connection) == CONNECTION_OK && state_->error.empty();
}

std::string RecordingPersons::error() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->error;
}

std::vector<int32_t> RecordingPersons::storedAngles() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->angles;
}

std::string RecordingPersons::lastImportText() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->lastImport;
}

// The recording is not owned and must stay valid while it is set here. With null there are no
// matches, and the plate read methods return 0.
void RecordingPersons::matchPlateReads(RecordingSearch* recording, uint64_t serverId)
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->recording = recording;
    state_->matchServerId = serverId;
}

// Adds a person directly and returns the new id, or 0 on failure, which the serial column does not
// hand out.
int32_t RecordingPersons::addPerson(const std::vector<std::string>& values)
{
    std::vector<std::string> fields = values;
    // Done before the pointers are taken, because resizing can move the strings. Missing values
    // become empty and surplus ones are dropped, so that exactly 16 parameters are passed.
    fields.resize(16);
    std::vector<const char*> pointers;
    for (const std::string& field : fields) {
        pointers.push_back(field.c_str());
    }
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->connection == nullptr) {
        return 0;
    }
    const std::string sql = state_->insert + " RETURNING id::text";
    PGresult* result = PQexecParams(state_->connection, sql.c_str(), static_cast<int>(pointers.size()), nullptr,
                                    pointers.data(), nullptr, nullptr, 0);
    int32_t id = 0;
    if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1) {
        id = static_cast<int32_t>(std::strtol(PQgetvalue(result, 0, 0), nullptr, 10));
    } else if (state_->error.empty()) {
        state_->error = PQresultErrorMessage(result);
    }
    PQclear(result);
    return id;
}

// Unlike the image request, this neither records the angle for storedAngles() nor counts as a
// change.
bool RecordingPersons::storeImage(int32_t personId, const std::string& jpeg, int32_t angle)
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->connection != nullptr &&
           state_->storeImage(std::to_string(personId), jpeg.data(), static_cast<int>(jpeg.size()), angle);
}

int32_t RecordingPersons::addPlateRead(const RecordingSearch::Event& read, const std::string& scanJpeg, int32_t angle)
{
    {
        // The lock has to end before plateReadAdded() is called, which takes the same mutex.
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (state_->recording == nullptr) {
            return 0;
        }
        state_->recording->addEvent(read);
    }
    return plateReadAdded(read, scanJpeg, angle);
}

// Announces a read that is already in the recording as its last plate read, and returns its match
// id, or 0 when nothing was sent. The match is taken from the recording's own events; the argument
// only supplies the type to check.
int32_t RecordingPersons::plateReadAdded(const RecordingSearch::Event& read, const std::string& scanJpeg, int32_t angle)
{
    std::vector<uint8_t> match;
    int32_t id = 0;
    NvRecordingServer* server = nullptr;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (state_->recording == nullptr) {
            return 0;
        }
        // The read is the recording's last plate read: a match of it is the last match, of that position.
        const std::vector<RecordingSearch::Event> events = state_->recording->events();
        const auto reads = static_cast<int32_t>(std::count_if(events.begin(), events.end(), State::isPlateRead));
        const std::vector<State::Match> found = state_->matches();
        // With three reads and matches 1 and 3 the last match has id 3 and is sent. With matches 1
        // and 2 the newest read matched nobody, so nothing is pushed.
        if (!State::isPlateRead(read) || found.empty() || found.back().id != reads) {
            return 0;
        }
        TNVPacket packet(0x4001001D);
        state_->addMatch(packet, found.back());
        match = NvRecordingServer::packetBytes(packet);
        id = found.back().id;
        server = state_->server;
    }
    // Pushed without holding the mutex, which the server's handlers also take. The match goes
    // first, followed by its scan image.
    server->push(NvRecordingServer::Channel::Command, std::move(match));
    server->push(NvRecordingServer::Channel::Command, personsScanImage(scanJpeg, angle));
    return id;
}

// Registers the handler for selecting a match. The callback is copied into it, so whatever the
// callback refers to must stay valid as long as selections can arrive.
void RecordingPersons::answerMatchSelections(std::function<std::string(int32_t deviceId, double time)> scanImage)
{
    std::weak_ptr<State> weak = state_;
    state_->server->respond(0x401100ED, [weak, scanImage](const NvRecordingServer::ReceivedPacket& received) {
        std::vector<NvRecordingServer::Answer> answers;
        auto state = weak.lock();
        const TNVPacket packet = received.packet();
        const NVItem* field = packet.findItem(0x4001028F);
        if (!state || field == nullptr || field->size < 4) {
            return answers;
        }
        int32_t id = 0;
        std::memcpy(&id, field->data, 4);
        std::optional<State::Match> selected;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            // Matches are worked out afresh, so a selection whose person has since been deleted or
            // given another plate finds nothing and gets no answer.
            for (const State::Match& match : state->matches()) {
                if (match.id == id) {
                    selected = match;
                }
            }
        }
        // The callback runs after the mutex is released, so it may call this object's public
        // methods without deadlocking.
        if (selected) {
            answers.push_back({NvRecordingServer::Channel::Command,
                               personsScanImage(scanImage(selected->deviceId, selected->time), 0)});
        }
        return answers;
    });
}

// The count is a total since construction, not since the call, so it returns at once when enough
// changes were already handled. It gives false when the timeout passes first.
bool RecordingPersons::waitForChanges(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(state_->mutex);
    return state_->changed.wait_for(lock, timeout, [&] { return state_->changes >= count; });
}

}  // namespace vexor::test
