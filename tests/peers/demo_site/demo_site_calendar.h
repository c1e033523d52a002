// The recording server's week of profiles as the demonstration site keeps it: the calendar's ini text (the
// profile of every quarter hour, the enabled flag and the profiles' colours), answered to every calendar
// request (0x400300D9) with 0x4001000E, and replaced by what a client stores (0x401100DB); after a store the
// new week goes to every client of the server, as a server tells its clients of a change. Texts travel
// enciphered with the site set (in 0x40110014, a 32-bit length and the bytes); a store that does not decipher
// with it, or that is empty, changes nothing. The text is read here from the wire, never through the
// client's records.
//
//   DemoCalendar calendar(recorder, demoCalendarText());
//   ... a client saves its calendar page ...
//   calendar.text();                         // the week the server now follows
//
// Every public function may be called from any thread; the requests are answered on the server's thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vexor::test {
class NvRecordingServer;
}

namespace vexor::demo {

class DemoCalendar {
public:
    static constexpr uint32_t kRequest = 0x400300D9;
    static constexpr uint32_t kCalendar = 0x4001000E;
    static constexpr uint32_t kStore = 0x401100DB;

    // Answers from now on; the server must outlive this object.
    DemoCalendar(vexor::test::NvRecordingServer& server, std::string plainText);
    ~DemoCalendar();
    DemoCalendar(const DemoCalendar&) = delete;
    DemoCalendar& operator=(const DemoCalendar&) = delete;

    // The plain ini text of the week the server keeps.
    std::string text() const;
    // The calendar message carrying the text; empty without a site key set to encipher it with.
    static std::vector<uint8_t> reply(const std::string& plainText);

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace vexor::demo
