// Directory sets: every folder a program of the system works with, computed once in one place. The
// program folder (images, sounds, translations, the player launcher) and, below an application-data
// root, the company folder "vexor/" with one data folder per program and its temp, log, settings and
// backup folders.
//
//   ClientDirectories dirs(kova::GetAppDataFolder());   // ~/.config/vexor/vexorclient/...
//   dirs.setLogPath("log");                             // <data>log, no trailing "/"
//   dirs.createDirectories();                           // data, temp, settings, log, backup
//   std::string file = dirs.settingsDirectory + "VexorClient.ini";
//
// Folder paths end in "/" (a log folder taken from a relative log path excepted). The OpenAPI certificate
// and key always lie below the all-users data folder, whatever data root the set was built with. Sets
// are plain values; they are built and changed on one thread and only read afterwards.
#pragma once

#include <string>
#include <vector>

namespace vms_common::kova_core {

class Directories {
public:
    virtual ~Directories();
    Directories(const Directories&) = default;
    Directories& operator=(const Directories&) = default;

    // Creates every folder of directoriesToCreate with its parents, ignoring failures; then, when the log
    // folder is not a folder, falls back to dataDirectory + "log/" (not created here).
    virtual void createDirectories();
    // True while the set holds no configuration: the settings folder when it exists, else the data
    // folder, is empty or missing. A folder that cannot be listed counts as not empty.
    virtual bool isEmpty() const;

    // Recomputes every folder from the program's folder and the company folder, the log folder by the
    // rule of setLogPath (empty: dataDirectory + "log/"), and refills directoriesToCreate.
    void update();
    // Replaces the log folder and recomputes, unless it is the same text. A relative path is taken below
    // dataDirectory as it is ("log" gives "<data>log"); an absolute one is used unchanged.
    void setLogPath(const std::string& path);

    std::string rootDirectory;  // folder of the running program
    std::string appDataDirectory;
    std::string companyDirectory;  // appDataDirectory + "vexor/"
    std::string dataDirectory;  // companyDirectory + name + "/"
    std::string tempDirectory;
    std::string logDirectory;
    std::string settingsDirectory;
    std::string imagesDirectory;
    std::string name;
    std::string backupDirectory;
    std::string openApiCertificateFile;
    std::string openApiPrivateKeyFile;
    std::vector<std::string> directoriesToCreate;  // data, temp, settings, log, backup

protected:
    // name: this program's folder below the company folder; dataRoot: replaces the all-users data
    // folder when not empty.
    Directories(const std::string& name, const std::string& dataRoot);
};

// The company folder name between an application-data folder and the programs' folders.
extern const char* const companyFolderName;

// The emptiness rule of the directory sets: when `folder` exists, whether it has no entries (a file:
// whether it has no bytes); otherwise true when `dataFolder` is missing or its state cannot be read, else
// whether it has no entries. Whatever cannot be listed counts as not empty.
bool isConfigurationEmpty(const std::string& folder, const std::string& dataFolder);

}  // namespace vms_common::kova_core

namespace vms_common::kova_core_client {

class BaseClientDirectories : public kova_core::Directories {
public:
    ~BaseClientDirectories() override;
    BaseClientDirectories(const BaseClientDirectories&) = default;
    BaseClientDirectories& operator=(const BaseClientDirectories&) = default;

    std::string soundsDirectory;  // rootDirectory + "sounds/"
    std::string translationsDirectory;  // rootDirectory + "Translations/"
    std::string playerDirectory;  // rootDirectory + "vexorplayer/"

protected:
    BaseClientDirectories(const std::string& name, const std::string& dataRoot);
};

// "vexorclient" below the data root; an empty data root means the user's configuration folder.
class ClientDirectories : public BaseClientDirectories {
public:
    explicit ClientDirectories(const std::string& dataRoot);
    ~ClientDirectories() override;
    ClientDirectories(const ClientDirectories&) = default;
    ClientDirectories& operator=(const ClientDirectories&) = default;
};

// "vexorplayer" below the data root; an empty data root means the user's configuration folder.
class PlayerDirectories : public BaseClientDirectories {
public:
    explicit PlayerDirectories(const std::string& dataRoot);
    ~PlayerDirectories() override;
    PlayerDirectories(const PlayerDirectories&) = default;
    PlayerDirectories& operator=(const PlayerDirectories&) = default;
};

}  // namespace vms_common::kova_core_client
