#include "client/export/controller/export_player_bundle.h"

#include "client/export/controller/export_files.h"
#include "common/base/files/file_functions.h"
#include "common/base/files/file_paths.h"
#include "common/base/text/text_conversions.h"
#include "common/model/archive/zip_archive.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;
namespace kc = vms_common::kova_core;

void ExportPlayerBundle::setFolders(const std::string& rootFolder, const std::string& playerFolder)
{
    rootFolder_ = kova::IncludeTrailingPathDelimiter(rootFolder);
    playerFolder_ = kova::IncludeTrailingPathDelimiter(playerFolder);
}

void ExportPlayerBundle::build(const std::string& archiverPath)
{
    sources_.clear();
    targets_.clear();
    if (rootFolder_.empty()) {
        return;
    }
    // A player started from an export bundles itself.
    const std::string client = rootFolder_ + "VexorClient";
    sources_.push_back(kova::FileExists(client) ? client : rootFolder_ + "VexorPlayer");
    targets_.push_back("VexorPlayer");
    sources_.push_back(archiverPath);
    targets_.push_back(kc::kArchiverName);
    // The libraries and Qt plug-ins the program loads, as the build listed them; a player that runs from a
    // bundle has them beside itself instead.
    const std::string manifest = rootFolder_ + ExportFiles::playerManifestName;
    if (kova::FileExists(manifest)) {
        for (const std::string& line : kova::splitString(kova::readFileToString(manifest), "\n", false)) {
            const size_t tab = line.find('\t');
            const std::string target = tab == std::string::npos ? std::string() : line.substr(tab + 1);
            if (target.empty() || target[0] == '/' || target.find("..") != std::string::npos) {
                continue;
            }
            sources_.push_back(line.substr(0, tab));
            targets_.push_back(target);
        }
    } else {
        std::error_code error;
        std::vector<std::string> names;
        for (fs::directory_iterator it(rootFolder_, error), end; !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            if (name.rfind("lib", 0) == 0 && name.find(".so") != std::string::npos) {
                names.push_back(name);
            }
        }
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            sources_.push_back(rootFolder_ + name);
            targets_.push_back(name);
        }
        addFolderFiles(rootFolder_ + "platforms/", "platforms/");
        addFolderFiles(rootFolder_ + "imageformats/", "imageformats/");
    }
    addFolderFiles(rootFolder_ + "Translations/", "Translations/");
    addFolderFiles(rootFolder_ + "Images/icons/", "Images/icons/");
    if (!playerFolder_.empty()) {
        // Lower case as in the installation: "VexorPlayer" beside it is the program.
        addFolderFiles(playerFolder_, "vexorplayer/");
    }
}

void ExportPlayerBundle::addFolderFiles(const std::string& sourceFolder, const std::string& targetPrefix)
{
    std::error_code error;
    std::vector<std::string> names;
    for (fs::directory_iterator it(sourceFolder, error), end; !error && it != end; it.increment(error)) {
        names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        sources_.push_back(sourceFolder + name);
        targets_.push_back(targetPrefix + name);
    }
}
