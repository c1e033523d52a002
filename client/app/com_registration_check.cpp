/*
 * Looks up a fixed list of class identifiers in a registration source and turns each hit into a
 * line of a warning. checkComRegistrations drives it: it opens the verdict file if the switch
 * names one, collects the findings, then writes to the file or calls the message callback, and
 * returns the code by which the caller decides whether to go on. The registry access and the
 * window are passed in, so the check itself depends on neither.
 */
#include "client/app/com_registration_check.h"

#include "common/base/text/text_conversions.h"
#include "common/platform/platform_com_registrations.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

constexpr std::string_view kComHijackWarningSwitch = "--log-hijack-warning=";

bool comDisplayReachable()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    // A prefix test, so "offscreen" followed by plugin options counts as well.
    if (platform && std::string(platform).rfind("offscreen", 0) == 0) {
        return false;
    }
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display.
    return (x11 && *x11) || (wayland && *wayland);
}

}  // namespace

std::optional<std::string> UserComRegistrations::keyDefaultValue(const std::string& keyPath) const
{
    return vexor::platform::userRegistryKeyDefault(keyPath);
}

const std::vector<std::string>& comCheckedClassIds()
{
    static const std::vector<std::string> ids = {
        "33d9a762-90c8-11d0-bd43-00a0c911ce86",  // DirectShow audio input device category
        "9fc8e510-a27c-4b3b-b9a3-bf65f00256a8", "2155fee3-2419-4373-b102-6843707eb41f",
        "bcde0395-e52f-467c-8e3d-c4579291692e",  // Core Audio device enumerator
        "4b0a2997-e555-4f84-b45b-68ab8bc57635",
        "62be5d10-60eb-11d0-bd3b-00a0c911ce86",  // DirectShow system device enumerator
        "860bb310-5d01-11d0-bd3b-00a0c911ce86",  // DirectShow video input device category
        "317d06e8-5f24-433d-bdf7-79ce68d8abc2",
        "4590f811-1d3a-11d0-891f-00aa004b2e24",  // WMI locator
        "1f486a52-3cb1-48fd-8f50-b8dc300d9f9d",
    };
    return ids;
}

std::string comInProcServerKey(const std::string& classId)
{
    // The path carries no hive: the source looks below the user's hive by itself, and
    // comHijackFindings adds the hive only to the text shown.
    return "SOFTWARE\\Classes\\CLSID\\{" + classId + "}\\InProcServer32";
}

std::vector<std::string> comHijackFindings(const IComRegistrationSource& source)
{
    std::vector<std::string> findings;
    for (const std::string& id : comCheckedClassIds()) {
        const std::string key = comInProcServerKey(id);
        // The key's existence is the finding, not its content: an empty default value still adds a
        // line, ending in " = ".
        if (const std::optional<std::string> value = source.keyDefaultValue(key)) {
            findings.push_back("Computer\\HKEY_CURRENT_USER\\" + key + " = " + *value);
        }
    }
    return findings;
}

std::string comHijackMessage(const std::vector<std::string>& findings)
{
    const std::string head = "The following registry keys should not exist.\nThis might be an attempt to hijack "
                             "'EXENAME'.\nThe program will be stopped.\n\nPress <CTRL><C> to copy this message\n\n";
    std::string message = kova::stringReplace(head, "EXENAME", "VexorClient", true);
    for (const std::string& finding : findings) {
        message += "- " + finding + "\n";
    }
    return message;
}

std::optional<std::string> hijackWarningFile(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i) {
        if (!argv[i]) {
            continue;
        }
        // Arguments may be of any length: a plain prefix compare, never a regular expression (its matcher
        // recurses per character and overflows the stack on a long argument). A line break ends the switch's
        // value, as it always has: a value holding one is not taken.
        const std::string_view argument(argv[i]);
        // The size test is strict, so a switch with nothing after "=" is passed over. For
        // "--log-hijack-warning=/tmp/v.txt" the 21 characters of the switch match and "/tmp/v.txt"
        // is returned.
        if (argument.size() > kComHijackWarningSwitch.size() &&
            argument.compare(0, kComHijackWarningSwitch.size(), kComHijackWarningSwitch) == 0) {
            const std::string_view value = argument.substr(kComHijackWarningSwitch.size());
            if (value.find_first_of("\r\n") == std::string_view::npos) {
                return std::string(value);
            }
        }
    }
    return std::nullopt;
}

int checkComRegistrations(int argc, const char* const* argv, const IComRegistrationSource& source,
                          const ComMessageBox& showMessage)
{
    std::FILE* verdictFile = nullptr;
    if (const std::optional<std::string> path = hijackWarningFile(argc, argv)) {
        // Mode "w" empties an existing file, and "e" closes it in programs started by exec.
        verdictFile = std::fopen(path->c_str(), "we");
    }
    const std::vector<std::string> findings = comHijackFindings(source);
    // Stays in force whenever there are findings, even when neither a file nor a callback takes
    // the message.
    int result = kComCheckFound;
    if (findings.empty()) {
        if (verdictFile) {
            std::fputs(kComCleanVerdict, verdictFile);
            result = kComCheckLogged;
        } else {
            result = kComCheckClean;
        }
    } else {
        const std::string message = comHijackMessage(findings);
        if (verdictFile) {
            std::fputs(message.c_str(), verdictFile);
        } else if (showMessage) {
            showMessage(kComHijackTitle, message);
        }
    }
    if (verdictFile) {
        std::fclose(verdictFile);
    }
    return result;
}

void showComHijackMessage(const std::string& title, const std::string& text)
{
    // Standard error comes first, so the text is out even when no window can be shown.
    std::fprintf(stderr, "%s\n\n%s", title.c_str(), text.c_str());
    std::fflush(stderr);
    // Without this test QApplication would end the process when it finds no display to connect to.
    if (!comDisplayReachable()) {
        return;
    }
    // QApplication refers to argc and argv for its whole life, so they are declared before it. It
    // is destroyed on return, which makes room for the program's own instance, as Qt allows one at
    // a time.
    int argc = 1;
    char name[] = "VexorClient";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(title), QString::fromStdString(text), QMessageBox::Ok);
    box.exec();
}
