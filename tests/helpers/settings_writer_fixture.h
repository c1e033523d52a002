// What the settings writer helper writes, shared with the tests that kill it or fill its disk, so they
// can tell a whole old or new file from a damaged one.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vexor::test::settings_writer {

// The settings tree of the encryption and backup modes: path below the settings folder, plain content.
// Sizes run from 300 bytes to about 6 KiB so that a file size limit fails some files and not others.
inline std::vector<std::pair<std::string, std::string>> settingsTree()
{
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < 60; ++i) {
        std::string content = "[Settings]\r\n";
        const size_t size = 300 + static_cast<size_t>(i) * 100;
        for (int k = 0; content.size() < size; ++k) {
            content += "Key" + std::to_string(k) + "=value " + std::to_string(i) + "\r\n";
        }
        const std::string folder = i % 3 == 0 ? "" : (i % 3 == 1 ? "devices/" : "layouts/sub/");
        files.emplace_back(folder + "file" + std::to_string(i) + (i % 2 ? ".xml" : ".ini"), content);
    }
    return files;
}

// The two option values the options mode alternates between.
inline int autoLogoutMinutes(int round)
{
    return round % 2 ? 20 : 10;
}
inline std::string decoderName(int round)
{
    // Long enough that the options file changes size between the two.
    return round % 2 ? std::string(3000, 'b') : "a";
}

// The two programs the autostart mode alternates between.
inline std::string autostartProgram(int round)
{
    return round % 2 ? "/opt/vexor b/VexorClient" : "/opt/vexor a/" + std::string(2000, 'a');
}

}  // namespace vexor::test::settings_writer
