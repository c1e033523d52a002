/*
 * Generates a shell wrapper and a JSON settings file in a temporary folder, then reads back the
 * log that the started script is told to write there. The wrapper stays the same for the object's
 * life, while the settings are rewritten whole on a mode change, so the two sides share nothing
 * but these files.
 */
#include "tests/peers/oidc_portal_browser.h"

#include "tests/common/child_program.h"
#include "tests/peers/http_peers.h"
#include "tests/peers/lemonldap_provider.h"

#include <sys/stat.h>

#include <sstream>

namespace vexor::test {

PortalBrowser::PortalBrowser(std::string authority) : authority_(std::move(authority))
{
    // The exec makes Python take over the shell's process id, so a signal to the started program
    // reaches the script itself.
    writeFile(program(), "#!/bin/sh\nVEXOR_BROWSER_CONFIG='" + folder_.file("browser.json") +
                             "' exec /usr/bin/python3 '" + peersDir() + "/oidc_portal_browser.py' \"$@\"\n");
    ::chmod(program().c_str(), 0700);
    setMode("login");
}

void PortalBrowser::setMode(const std::string& mode)
{
    writeFile(folder_.file("browser.json"), nlohmann::json{{"user", kLemonldapUser},
                                                           {"password", kLemonldapUser},
                                                           {"ca", authority_},
                                                           {"log", folder_.file("browser.log")},
                                                           {"mode", mode}}
                                                .dump());
}

std::vector<nlohmann::json> PortalBrowser::waitForNotes(const std::string& step, size_t count,
                                                        std::chrono::seconds timeout)
{
    // The search is textual and needs exactly one space after the colon, as Python's json.dumps
    // writes by default. Nothing here empties the log, so count includes matching notes left from
    // earlier attempts.
    waitForTextInFolder(folder_.path(), "browser.log", "\"step\": \"" + step + "\"", timeout, count);
    std::vector<nlohmann::json> found;
    for (const nlohmann::json& note : notes()) {
        if (note.value("step", "") == step) {
            found.push_back(note);
        }
    }
    return found;
}

nlohmann::json PortalBrowser::notes() const
{
    nlohmann::json all = nlohmann::json::array();
    std::istringstream lines(readFile(folder_.file("browser.log")));
    for (std::string line; std::getline(lines, line);) {
        // With exceptions off, a half-written last line parses to a discarded value, which is no
        // object and is skipped.
        const nlohmann::json note = nlohmann::json::parse(line, nullptr, false);
        if (note.is_object()) {
            all.push_back(note);
        }
    }
    return all;
}

}  // namespace vexor::test
