// A recording server's system status document: device recording states, storage, health, system
// information, management-server settings and connection, connected clients, tagged video and database.
// The client builds an empty one (a server without a status text) and reads received ones; the writers
// define the format the readers expect.
//
//   SystemStatusDocument document;
//   document.load(statusText);
//   std::string load = document.cpuValue("load");            // "" when the server sent no health
//   readClientConnections(document.kovaConnections(), entries);
//
// Used by one thread at a time. Section handles point into the current content: build() and load()
// replace them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/base/xml/xml_document.h"

namespace kova {
class TDateTime;
}

namespace vms_common::kova_core {

// What the storage section reports; sizes in bytes.
struct SystemStorageStatus {
    uint64_t size = 0;
    uint64_t blockSize = 0;
    uint64_t freeSpace = 0;
    bool ok = false;
    std::vector<std::string> statusLines;
};

class SystemStatusDocument : public PugiXmlDocument {
public:
    explicit SystemStatusDocument(const std::string& id = std::string());

    // Starts over: the root "systemstatus" with "id" and every section empty; no declaration node.
    void build(const std::string& id);
    // Replaces the content by the parsed text (default options; a broken text leaves what could be
    // built, often nothing) and looks the sections up among the root's children.
    void load(const char* text, size_t length);
    void load(const std::string& text) { load(text.data(), text.size()); }
    // The document with the device count written into "devicestatuslist", one tab per level.
    std::string toString();

    // Readers: the text of the named child of the first such element, "" when anything is missing.
    std::string cpuValue(const std::string& key) const;
    std::string memoryValue(const std::string& key) const;
    std::string processMemoryValue(const std::string& key) const;
    std::string networkValue(const std::string& key) const;
    std::string hardDiskValue(const std::string& key) const;
    std::string statusEventValue(const std::string& key) const;
    std::string taggedShareValue(const std::string& key) const;
    // The first "devicestatus" whose "id" reads as id (a text that is not a number reads as 0).
    pugi::xml_node deviceStatusById(int32_t id) const;
    // The clients connected to the server; an empty handle when absent.
    pugi::xml_node kovaConnections() const { return kovaConnections_; }
    int32_t deviceStatusCount() const { return deviceStatusCount_; }

    // Writers: each appends under its section and does nothing when the section is absent.
    void addDeviceStatus(int32_t id, const std::string& name, const std::string& state, double retentionHours,
                         const kova::TDateTime& firstImage, double lastImageDays, bool storageActive,
                         bool retentionReached);
    void addDomePosition(int32_t deviceId, int32_t pan, int32_t tilt, int32_t zoom, int32_t focus, int32_t iris);
    void setStorage(const std::string& info, const SystemStorageStatus& storage);
    void setCpu(const std::string& cores, const std::string& load);
    void setNetwork(const std::string& input, const std::string& output);
    void setHardDisk(const std::string& read, const std::string& write);
    void setMemory(const std::string& info, int32_t load, int32_t totalPhys, int32_t availPhys, int32_t totalPageFile,
                   int32_t availPageFile, int32_t totalVirtual, int32_t availVirtual);
    void setProcessMemory(int32_t workingSetSize);
    void setSystemInfo(int32_t oemId, int32_t processors, int32_t pageSize, int32_t processorType);
    void setManagementServerAddress(const std::string& address);
    void setManagementConnectionStatus(const std::string& status);
    void setTaggedShare(int32_t percentage, const std::string& status);
    void setDatabaseStatus(bool connected);

    // "P<days>D<hours>H<minutes>M" of a retention time in hours (50.5 gives P2D2H30M).
    static std::string retentionText(double hours);

private:
    void clearSections();
    std::string healthValue(const char* section, const std::string& key) const;

    pugi::xml_node deviceStatusList_;
    pugi::xml_node storage_;
    pugi::xml_node health_;
    pugi::xml_node systemInfo_;
    pugi::xml_node serverSettings_;
    pugi::xml_node statusEvents_;
    pugi::xml_node kovaConnections_;
    pugi::xml_node taggedVideo_;
    pugi::xml_node database_;
    int32_t deviceStatusCount_ = 0;
};

}  // namespace vms_common::kova_core
