#include "common/macros/signals/signal_viewer.h"

#include <utility>

#include "common/system/datetime/date_time.h"

namespace vms_common::kova_core_client {

namespace {

std::string viewerTimeText(double timestamp, bool withMilliseconds)
{
    return kova::TDateTime(timestamp).utcToLocal().toString(withMilliseconds ? 1 : 0);
}

std::string viewerDescribe(const kova::NamedParameters& record)
{
    std::string text = record.text + " with parameters";
    bool first = true;
    for (const auto& [parameterName, parameter] : record.parameters) {
        if (!first) {
            text += ",";
        }
        first = false;
        text += " '" + parameterName + "' = '" + parameter.value + "'";
    }
    return text;
}

}  // namespace

// ---- MacroViewerDisplay

void MacroViewerDisplay::clearDisplay()
{
    displayTexts.lines.clear();
    timeWithMilliseconds = false;
    displayTextCount = 0;
    deviceName.clear();
    serverName.clear();
}

std::string MacroViewerDisplay::displayText(int32_t index) const
{
    if (index < 0 || index >= displayTexts.count()) {
        return "_";
    }
    return displayTexts.lines[static_cast<size_t>(index)];
}

// ---- SignalViewer

SignalViewer::SignalViewer() = default;

SignalViewer::SignalViewer(const std::string& signalName) : TSignal(signalName)
{
}

SignalViewer::SignalViewer(const SignalViewer& other) : TSignal(other), MacroViewerDisplay(other)
{
}

SignalViewer& SignalViewer::operator=(const SignalViewer& other)
{
    TSignal::operator=(other);
    MacroViewerDisplay::operator=(other);
    return *this;
}

SignalViewer::~SignalViewer() = default;

void SignalViewer::clear()
{
    TSignal::clear();
    clearDisplay();
}

void SignalViewer::resetAt(const kova::TDateTime& time)
{
    TSignal::resetAt(time);
    clearDisplay();
}

void SignalViewer::reset()
{
    TSignal::reset();
    clearDisplay();
}

std::string SignalViewer::timeText() const
{
    return viewerTimeText(timestamp, timeWithMilliseconds);
}

std::string SignalViewer::describe() const
{
    return viewerDescribe(*this);
}

void SignalViewer::addDisplayText(const std::string& displayText)
{
    displayTexts.add(displayText);
    displayTextCount = static_cast<uint32_t>(displayTexts.count());
}

namespace {

// The parameter's value copied into out (its buffer reused), or "" when there is none.
void signalViewerParameterInto(const kova::NamedParameters& record, const char* parameterName, std::string& out)
{
    const auto found = record.parameters.find(parameterName);
    if (found == record.parameters.end()) {
        out.clear();
    } else {
        out = found->second.value;
    }
}

}  // namespace

uint32_t SignalViewer::updateDisplayTexts()
{
    // The texts go into the lines the list already holds: a record shown again (a pooled event or
    // search result) keeps their buffers. Display lines are plain texts, never name=value lines.
    std::vector<std::string>& lines = displayTexts.lines;
    lines.resize(kSignalDisplayLineCount);
    kova::TDateTime(timestamp).utcToLocal().toStringInto(lines[kSignalTimeLine], timeWithMilliseconds ? 1 : 0);
    if (!serverName.empty()) {
        lines[kSignalServerLine] = serverName;
    } else if (text == "GenericEvent") {
        signalViewerParameterInto(*this, "serverid", lines[kSignalServerLine]);
        if (parameters.count("serverid") == 0) {
            lines[kSignalServerLine] = "0";
        }
    } else {
        signalViewerParameterInto(*this, "ServerName", lines[kSignalServerLine]);
    }
    if (!deviceName.empty()) {
        lines[kSignalDeviceLine] = deviceName;
    } else {
        signalViewerParameterInto(*this, "DeviceName", lines[kSignalDeviceLine]);
    }
    if (text.rfind("plugin.velt", 0) == 0) {
        lines[kSignalEventLine] = eventDisplayName(text);
    } else {
        lines[kSignalEventLine] = text;
    }
    signalViewerParameterInto(*this, "value", lines[kSignalValueLine]);
    displayTextCount = static_cast<uint32_t>(displayTexts.count());
    return displayTextCount;
}

std::string SignalViewer::eventDisplayName(const std::string& signalName)
{
    static const std::pair<const char*, const char*> names[] = {
        {"plugin.velt3.UserData", "VELT3 User Data"},
        {"plugin.velt3.SimpleStatus", "VELT3 Status (simple)"},
        {"plugin.velt3.AdvancedStatus", "VELT3 Status (advanced)"},
        {"plugin.velt3.SimpleAlarm", "VELT3 Alarm (simple)"},
        {"plugin.velt3.AdvancedAlarm", "VELT3 Alarm (advanced)"},
        {"plugin.velt4.UserData", "VELT4 User Data"},
        {"plugin.velt4.SimpleStatus", "VELT4 Status (simple)"},
        {"plugin.velt4.AdvancedStatus", "VELT4 Status (advanced)"},
        {"plugin.velt4.SimpleAlarm", "VELT4 Alarm (simple)"},
        {"plugin.velt4.AdvancedAlarm", "VELT4 Alarm (advanced)"},
    };
    for (const auto& [from, to] : names) {
        if (signalName == from) {
            return to;
        }
    }
    return signalName;
}

void SignalViewer::clearSignal(vms_common::kova_core::TSignal* signal)
{
    signal->clear();
}

// ---- ActionViewer

ActionViewer::ActionViewer() = default;

ActionViewer::ActionViewer(const std::string& actionName) : TAction(actionName, false)
{
}

// Not the action's copy constructor on purpose: a viewer copies the action as its assignment does
// (copyFrom: no executor, the special parameters written again).
// NOLINTNEXTLINE(bugprone-copy-constructor-init)
ActionViewer::ActionViewer(const ActionViewer& other) : TAction(), MacroViewerDisplay(other)
{
    copyFrom(other);
}

ActionViewer& ActionViewer::operator=(const ActionViewer& other)
{
    if (this != &other) {
        copyFrom(other);
        MacroViewerDisplay::operator=(other);
    }
    return *this;
}

ActionViewer::~ActionViewer() = default;

void ActionViewer::resetAt(const kova::TDateTime& time)
{
    TAction::resetAt(time);
    clearDisplay();
}

void ActionViewer::reset()
{
    TAction::reset();
    clearDisplay();
}

std::string ActionViewer::timeText() const
{
    return viewerTimeText(timestamp, timeWithMilliseconds);
}

std::string ActionViewer::describe() const
{
    return viewerDescribe(*this);
}

}  // namespace vms_common::kova_core_client
