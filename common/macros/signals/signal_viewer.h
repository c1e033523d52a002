// Signals and actions as the client shows them: the macro building blocks with display texts for the rows
// of event lists and search results (time, server, device, event, value), a milliseconds flag and two
// name overrides.
//
//   auto signal = std::make_unique<SignalViewer>();
//   signal->readFrom(packet);                  // a signal message of a recording server
//   signal->serverName = session.GetDescription();
//   signal->updateDisplayTexts();
//   row.time = signal->displayText(0);
//
// Neither class locks. Event lists reuse signal viewers through pools whose reset policy is
// SignalViewerResetPolicy, which clears a returned object completely.
#pragma once

#include <cstdint>
#include <string>

#include "common/base/strings/string_list.h"
#include "common/macros/actions/macro_action.h"
#include "common/macros/signals/macro_signal.h"

namespace vms_common::kova_core_client {

// The display lines updateDisplayTexts makes, in this order; a search adds its own lines after them.
enum SignalDisplayLine : int32_t {
    kSignalTimeLine,
    kSignalServerLine,
    kSignalDeviceLine,
    kSignalEventLine,
    kSignalValueLine,
    kSignalDisplayLineCount
};

// The display state that signal and action viewers keep beside their record.
class MacroViewerDisplay {
public:
    // Display texts emptied, milliseconds off, count 0, both names emptied.
    void clearDisplay();
    // The text at the index; "_" outside the list.
    std::string displayText(int32_t index) const;

    kova::StringList displayTexts;
    bool timeWithMilliseconds = false;
    uint32_t displayTextCount = 0;
    // Shown instead of the "DeviceName" parameter when not empty.
    std::string deviceName;
    // Shown instead of the server from the parameters when not empty.
    std::string serverName;
};

class SignalViewer : public vms_common::kova_core::TSignal, public MacroViewerDisplay {
public:
    SignalViewer();
    explicit SignalViewer(const std::string& signalName);
    SignalViewer(const SignalViewer& other);
    SignalViewer& operator=(const SignalViewer& other);
    ~SignalViewer() override;

    // The signal's clear, reset and resetAt, each followed by clearDisplay.
    void clear() override;
    void resetAt(const kova::TDateTime& time) override;
    void reset() override;

    // The signal's UTC time as local time, by the locale's pattern with or without milliseconds.
    std::string timeText() const;
    // "<name> with parameters", then " '<name>' = '<value>'" per parameter, joined by ",".
    std::string describe() const;
    // Appends a column (the analytics search adds its own).
    void addDisplayText(const std::string& displayText);
    // Rebuilds the standard lines (SignalDisplayLine); returns their number.
    uint32_t updateDisplayTexts();
    // The display name of a plug-in signal name; other names unchanged.
    static std::string eventDisplayName(const std::string& signalName);
    // Clears the signal through its virtual clear (the function behind SignalViewerResetPolicy).
    static void clearSignal(vms_common::kova_core::TSignal* signal);
};

class ActionViewer : public vms_common::kova_core::TAction, public MacroViewerDisplay {
public:
    ActionViewer();
    // A client action of that kind (isServerAction false).
    explicit ActionViewer(const std::string& actionName);
    ActionViewer(const ActionViewer& other);
    ActionViewer& operator=(const ActionViewer& other);
    ~ActionViewer() override;

    // The action's reset and resetAt, each followed by clearDisplay; clear keeps the display state.
    void resetAt(const kova::TDateTime& time) override;
    void reset() override;

    std::string timeText() const;
    std::string describe() const;
};

// The reset policy of signal-viewer pools: a returned object is cleared, base and display state.
class SignalViewerResetPolicy {
public:
    void reset(SignalViewer* signal) const
    {
        if (signal) {
            SignalViewer::clearSignal(signal);
        }
    }
};

}  // namespace vms_common::kova_core_client
