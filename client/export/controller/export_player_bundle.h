// The player bundle a native export may carry: the files of this installation that let the export play on
// a machine without the client (the program, the archiver, the libraries and Qt plug-ins, translations,
// icons and the player folder), as source paths and their targets below the export's "Program/" folder.
//
//   ExportPlayerBundle bundle;
//   bundle.setFolders(dirs.rootDirectory, dirs.playerDirectory);
//   bundle.build(archiverPath);                      // once, after the set-up
//   copy(bundle.sources(), bundle.targets());
//
// UI thread only; the lists are copied before a worker's job reads them.
#pragma once

#include <string>
#include <vector>

class ExportPlayerBundle {
public:
    // The installation's folder and its player folder (both end with "/" from here on).
    void setFolders(const std::string& rootFolder, const std::string& playerFolder);
    const std::string& playerFolder() const { return playerFolder_; }
    // The file list again: the program (the client, else the player) and the archiver, then the build's
    // manifest ("player-bundle.txt": source, tab, relative target; others are skipped) or, without one, the
    // libraries and plug-in folders beside the program, then the translations, the icons and the player
    // folder, each folder in name order. Empty without a root folder.
    void build(const std::string& archiverPath);
    const std::vector<std::string>& sources() const { return sources_; }
    const std::vector<std::string>& targets() const { return targets_; }

private:
    void addFolderFiles(const std::string& sourceFolder, const std::string& targetPrefix);

    std::string rootFolder_;
    std::string playerFolder_;
    std::vector<std::string> sources_;
    std::vector<std::string> targets_;
};
