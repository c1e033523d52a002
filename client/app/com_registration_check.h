// The start-up check for COM registrations under the user's own registry hive that would take precedence
// over the machine-wide ones of ten classes the client loads (device enumeration of DirectShow and Core
// Audio, the WMI locator, ...): a library placed there would be loaded into the client. When any exists,
// the program shows the findings and stops. The switch "--log-hijack-warning=<file>" sends the verdict to
// the file instead, and the program then always stops after the check.
//
//   const int verdict = checkComRegistrations(argc, argv, UserComRegistrations(), showComHijackMessage);
//   if (verdict != kComCheckClean) return 0;
//
// Linux has no COM: the real source finds nothing, so the check only matters through its switch.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Results of the check.
inline constexpr int kComCheckClean = 0;  // nothing found, no verdict file: start-up goes on
inline constexpr int kComCheckFound = 1;  // registrations found, shown or written
inline constexpr int kComCheckLogged = 2;  // nothing found, the verdict written to the file

inline constexpr char kComHijackTitle[] = "Possible COM Hijack attack";
inline constexpr char kComCleanVerdict[] = "No COM HiJack attempt detected";

// Where the registrations are read.
class IComRegistrationSource {
public:
    virtual ~IComRegistrationSource() = default;
    // The default value of the key below the user's hive; nothing when the key cannot be opened, "" when
    // it has no readable default value.
    virtual std::optional<std::string> keyDefaultValue(const std::string& keyPath) const = 0;
};

// The user's own registrations, through the platform layer.
class UserComRegistrations : public IComRegistrationSource {
public:
    std::optional<std::string> keyDefaultValue(const std::string& keyPath) const override;
};

// The ten class identifiers, in the order their findings are listed.
const std::vector<std::string>& comCheckedClassIds();

// "SOFTWARE\\Classes\\CLSID\\{<id>}\\InProcServer32"
std::string comInProcServerKey(const std::string& classId);

// One line per registration found, in class order: "Computer\\HKEY_CURRENT_USER\\<key> = <value>".
std::vector<std::string> comHijackFindings(const IComRegistrationSource& source);

// The message shown or written for the findings: its head, then "- <finding>\n" per finding.
std::string comHijackMessage(const std::vector<std::string>& findings);

// The path of the first argument after the program path that is the whole switch with at least one
// character after "=", or nothing.
std::optional<std::string> hijackWarningFile(int argc, const char* const* argv);

// Shows the title and text to the operator and returns when they have been seen.
using ComMessageBox = std::function<void(const std::string& title, const std::string& text)>;

// Runs the check: returns kComCheckClean, kComCheckFound or kComCheckLogged. A verdict file that cannot be
// opened is treated as no switch (the message box is used).
int checkComRegistrations(int argc, const char* const* argv, const IComRegistrationSource& source,
                          const ComMessageBox& showMessage);

// The message box of the check: the text on standard error, and a warning window when a display can be
// reached. Runs before the program's own QApplication exists.
void showComHijackMessage(const std::string& title, const std::string& text);
