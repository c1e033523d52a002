// What this client knows of another client's monitor that it shows layouts on: the monitor's identifier,
// the text of its active layout, its screen number and size and a flag, as the other client's monitor-state
// command (0x40030105) reports them. Written from the link's thread and read from the UI thread, so every
// access goes through the record's mutex.
//
//   RemoteMonitorState state;
//   state.assign(packet.items());       // the received command's fields
//   RemoteMonitorState::Values now = state.values();
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace vms_common::network {
struct NVItem;
}

class RemoteMonitorState {
public:
    struct Values {
        std::string identifier;
        // A layout's ini text, or "-" when the other client shows no layout.
        std::string activeLayout;
        int32_t screenNumber = 0;
        int32_t width = 0;
        int32_t height = 0;
        int32_t flag = 0;
    };

    // Takes the fields of a monitor-state command: identifier (0), screen number, width and height (1 to 3,
    // each taken only from exactly 4 bytes), the active layout (4; deciphered with the site key set when it
    // came as a long text, 0x40110014, so a failing ciphertext reads empty) and the flag (5; -1 when the
    // list has no sixth field). Fields the list lacks keep their values.
    void assign(const std::vector<vms_common::network::NVItem>& items);

    void setActiveLayout(const std::string& text);
    Values values() const;

private:
    mutable std::mutex mutex_;
    // Guarded by mutex_.
    Values values_;
};
