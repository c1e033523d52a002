// The recording server's own settings as the demonstration site keeps them: every settings request
// (0x400300E0) is answered with the settings reply (0x40010012) of what the site holds, followed by the
// intercom list and the state of the server's database (connected: the site's database is up) as the server
// sends them; a save (0x401100DC: the settings' value text, enciphered with the site set) replaces what it
// holds and the new reply goes to every client, as a server reports its changed settings. The value text is read here field by field, in the order the setup writes it, never through the
// client's records.
//
//   DemoServerSettings settings(recorder, link.state);
//   ... the client saves "Demo site A;92;;77;..." ...
//   settings.description();   // "Demo site A", which the next login shows too
//
// A text that does not decipher, or that has other than 25 fields, changes nothing. Every public function may
// be called from any thread.
#pragma once

#include "tests/peers/nvpacket_recording_server.h"
#include "tests/peers/recording_server_link.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vexor::test {

class DemoServerSettings {
public:
    // Installs the two responders on the server; the state's settings are what it holds at first.
    DemoServerSettings(NvRecordingServer& server, RecordingServerLink::State state);
    ~DemoServerSettings();
    DemoServerSettings(const DemoServerSettings&) = delete;
    DemoServerSettings& operator=(const DemoServerSettings&) = delete;

    std::string description() const;
    // The saves taken so far.
    int saves() const;

private:
    struct Held;
    std::shared_ptr<Held> held_;
};

// The server's report of its external database's state (0x400302DC): one bool field, "connected".
std::vector<uint8_t> demoDatabaseStatusReply(bool connected);

}  // namespace vexor::test
