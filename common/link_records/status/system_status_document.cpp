/*
 * Builds, parses and queries a system status document through one cached handle per section under
 * the root. build() creates every section, while load() looks up whichever ones the received text
 * contains; both must refresh all handles, because these point into the tree being replaced. The
 * writers append to a section and the readers fetch child texts from it, and both treat an empty
 * handle as an absent section. The device count is kept outside the tree and only written into it
 * by toString().
 */
#include "common/link_records/status/system_status_document.h"

#include <cmath>

#include "common/base/text/text_conversions.h"
#include "common/system/datetime/date_time.h"

namespace vms_common::kova_core {

namespace {

// Used for both image times of a device. Here "mm" is the month and "nn" the minutes, so the two
// must not be swapped.
constexpr const char* kSystemStatusDateFormat = "yyyy-mm-dd hh:nn:ss.zzz";

// The node is a lightweight handle: passing it by value still adds the child to the document's own
// tree.
void systemStatusAddText(pugi::xml_node parent, const char* name, const std::string& text)
{
    PugiXmlDocument::addString(parent, name, text, false);
}

void systemStatusAddInt(pugi::xml_node parent, const char* name, int32_t value)
{
    PugiXmlDocument::addChild(parent, name, value, false);
}

std::string systemStatusChildText(pugi::xml_node node, const std::string& key)
{
    if (!node) {
        return {};
    }
    // A missing child gives an empty handle, whose text reads as "", so callers cannot tell an
    // absent element from an empty one.
    return node.child(key.c_str()).text().get();
}

}  // namespace

SystemStatusDocument::SystemStatusDocument(const std::string& id)
{
    // A new document has all its sections from the start, so the writers work without a preceding
    // load().
    build(id);
}

void SystemStatusDocument::clearSections()
{
    // Only the handles are emptied; the nodes belong to the document and are not removed by this.
    deviceStatusList_ = storage_ = health_ = systemInfo_ = serverSettings_ = statusEvents_ = kovaConnections_ =
        taggedVideo_ = database_ = pugi::xml_node();
}

void SystemStatusDocument::build(const std::string& id)
{
    // The old tree goes first, which leaves the section handles dangling until the next line
    // empties them.
    reset();
    clearSections();
    // The count belongs to the entries just discarded, so it starts again with the new list.
    deviceStatusCount_ = 0;
    pugi::xml_node root = createRoot("systemstatus");
    systemStatusAddText(root, "id", id);
    deviceStatusList_ = addElement(root, "devicestatuslist");
    storage_ = addElement(root, "storage");
    health_ = addElement(root, "health");
    systemInfo_ = addElement(root, "systeminfo");
    serverSettings_ = addElement(root, "serversettings");
    statusEvents_ = addElement(root, "statusevents");
    kovaConnections_ = addElement(root, "kovaconnections");
    taggedVideo_ = addElement(root, "taggedvideo");
    database_ = addElement(root, "database");
}

void SystemStatusDocument::load(const char* text, size_t length)
{
    // Emptied before parsing, so that an early return below cannot leave handles into the replaced
    // tree.
    clearSections();
    // No text leaves an empty document: every reader then returns "" and every writer does
    // nothing.
    if (length == 0 || text == nullptr) {
        reset();
    } else {
        loadBuffer(text, length);
    }
    // The first top-level element serves as root whatever its name; "systemstatus" is not checked.
    const pugi::xml_node root = document_element();
    if (!root) {
        return;
    }
    // A section missing from the text leaves its handle empty and is not created, so the writers
    // for it stay without effect.
    deviceStatusList_ = root.child("devicestatuslist");
    storage_ = root.child("storage");
    health_ = root.child("health");
    systemInfo_ = root.child("systeminfo");
    serverSettings_ = root.child("serversettings");
    statusEvents_ = root.child("statusevents");
    kovaConnections_ = root.child("kovaconnections");
    taggedVideo_ = root.child("taggedvideo");
    // Looked up like the others, so that the handle never points into the content load replaced.
    database_ = root.child("database");
}

std::string SystemStatusDocument::toString()
{
    if (deviceStatusList_) {
        pugi::xml_attribute count = deviceStatusList_.attribute("count");
        // An existing attribute is reused, so repeated calls, or a text that already carried a
        // count, do not produce a second one.
        if (!count) {
            count = deviceStatusList_.append_attribute("count");
        }
        count.set_value(deviceStatusCount_);
    }
    // The qualified name calls the base class; unqualified, this method would call itself without
    // end.
    return PugiXmlDocument::toString();
}

// The section names passed in must match the elements the writers create under "health".
// cpuValue("load"), for example, reads health / cpu / load, which setCpu() writes.
std::string SystemStatusDocument::healthValue(const char* section, const std::string& key) const
{
    return health_ ? systemStatusChildText(health_.child(section), key) : std::string();
}

std::string SystemStatusDocument::cpuValue(const std::string& key) const
{
    return healthValue("cpu", key);
}

std::string SystemStatusDocument::memoryValue(const std::string& key) const
{
    return healthValue("memory", key);
}

std::string SystemStatusDocument::processMemoryValue(const std::string& key) const
{
    return healthValue("processmemory", key);
}

std::string SystemStatusDocument::networkValue(const std::string& key) const
{
    return healthValue("network", key);
}

std::string SystemStatusDocument::hardDiskValue(const std::string& key) const
{
    return healthValue("harddisk", key);
}

std::string SystemStatusDocument::statusEventValue(const std::string& key) const
{
    // The values sit directly under the section, with no element in between as in "health"; the
    // key "managementconnectionstatus" reads what setManagementConnectionStatus() wrote.
    return systemStatusChildText(statusEvents_, key);
}

std::string SystemStatusDocument::taggedShareValue(const std::string& key) const
{
    return systemStatusChildText(taggedVideo_, key);
}

pugi::xml_node SystemStatusDocument::deviceStatusById(int32_t id) const
{
    // Walks all element children of the list without checking their names. With an empty list
    // handle the loop does not run and the result is an empty handle. Since an unreadable or
    // missing "id" counts as 0, a search for 0 can match such an entry.
    for (pugi::xml_node device = deviceStatusList_.first_child(); device; device = device.next_sibling()) {
        if (device.type() == pugi::node_element && kova::strToIntDef(device.child("id").text().get(), 0) == id) {
            return device;
        }
    }
    return {};
}

std::string SystemStatusDocument::retentionText(double hours)
{
    // Whole days, hours and minutes of at most about 114,000 years: a bad figure must not overflow the
    // integer conversions.
    constexpr double kMaxHours = 1e9;
    // Written as a negated comparison so that NaN, for which every comparison is false, also
    // becomes 0 along with negative figures.
    if (!(hours > 0)) {
        hours = 0;
    }
    hours = std::min(hours, kMaxHours);
    // The cap keeps this in range: 1e9 hours are 41,666,666 days, well within an int.
    const int days = static_cast<int>(hours / 24);
    // Each step takes the whole part of what the larger unit left over. 50.5 hours give 2 days,
    // leaving 2.5; then 2 hours, leaving 0.5; then 30 minutes. Fractions of a minute are cut off,
    // not rounded.
    const int wholeHours = static_cast<int>(hours - days * 24.0);
    const int minutes = static_cast<int>((hours - days * 24.0 - wholeHours) * 60);
    return kova::format("P%dD%dH%dM", days, wholeHours, minutes);
}

void SystemStatusDocument::addDeviceStatus(int32_t id, const std::string& name, const std::string& state,
                                           double retentionHours, const kova::TDateTime& firstImage,
                                           double lastImageDays, bool storageActive, bool retentionReached)
{
    if (!deviceStatusList_) {
        return;
    }
    pugi::xml_node device = addElement(deviceStatusList_, "devicestatus");
    systemStatusAddInt(device, "id", id);
    systemStatusAddText(device, "name", name);
    systemStatusAddText(device, "state", state);
    systemStatusAddText(device, "storageretentiontime", retentionText(retentionHours));
    addBool(device, "retentiontimereached", retentionReached);
    systemStatusAddText(device, "firstrecordedimage", firstImage.format(kSystemStatusDateFormat));
    // The last image time arrives as a plain day number and is wrapped here to get the same text
    // form as the first.
    systemStatusAddText(device, "lastrecordedimage", kova::TDateTime(lastImageDays).format(kSystemStatusDateFormat));
    systemStatusAddText(device, "storagestatus", storageActive ? "Active" : "NotActive");
    // Reached only when an entry was really added, so calls without a section do not count.
    ++deviceStatusCount_;
}

void SystemStatusDocument::addDomePosition(int32_t deviceId, int32_t pan, int32_t tilt, int32_t zoom, int32_t focus,
                                           int32_t iris)
{
    // The device must have been added before its position, otherwise the position is dropped. If
    // several entries share the id, the first one receives it.
    pugi::xml_node device = deviceStatusById(deviceId);
    if (!device) {
        return;
    }
    pugi::xml_node dome = addElement(device, "domeposition");
    systemStatusAddInt(dome, "pan", pan);
    systemStatusAddInt(dome, "tilt", tilt);
    systemStatusAddInt(dome, "zoom", zoom);
    systemStatusAddInt(dome, "focus", focus);
    systemStatusAddInt(dome, "iris", iris);
}

void SystemStatusDocument::setStorage(const std::string& info, const SystemStorageStatus& storage)
{
    if (!storage_) {
        return;
    }
    systemStatusAddText(storage_, "info", info);
    addChild(storage_, "storagesize", storage.size, false);
    addChild(storage_, "freespace", storage.freeSpace, false);
    // A free space above the size (a volume growing between two readings) is no negative use.
    const uint64_t used = storage.size > storage.freeSpace ? storage.size - storage.freeSpace : 0;
    // A size of 100 with 30 free gives 70; with 120 free it gives 0, where the unsigned
    // subtraction would have wrapped to a huge number.
    addChild(storage_, "usedspace", used, false);
    addChild(storage_, "blocksize", storage.blockSize, false);
    systemStatusAddText(storage_, "status", storage.ok ? "OK" : "FAULT");
    // One "statusinfo" element per line, in the order of the vector; no lines, no elements.
    for (const std::string& line : storage.statusLines) {
        systemStatusAddText(storage_, "statusinfo", line);
    }
}

void SystemStatusDocument::setCpu(const std::string& cores, const std::string& load)
{
    if (!health_) {
        return;
    }
    // Each call adds another "cpu" element, while cpuValue() reads the first, so a second call
    // does not update the value read back. The other writers under "health" work the same way.
    pugi::xml_node cpu = addElement(health_, "cpu");
    systemStatusAddText(cpu, "cores", cores);
    systemStatusAddText(cpu, "load", load);
}

void SystemStatusDocument::setNetwork(const std::string& input, const std::string& output)
{
    if (!health_) {
        return;
    }
    pugi::xml_node network = addElement(health_, "network");
    systemStatusAddText(network, "inputbandwidth", input);
    systemStatusAddText(network, "outputbandwidth", output);
}

void SystemStatusDocument::setHardDisk(const std::string& read, const std::string& write)
{
    if (!health_) {
        return;
    }
    pugi::xml_node disk = addElement(health_, "harddisk");
    systemStatusAddText(disk, "readbandwidth", read);
    systemStatusAddText(disk, "writebandwidth", write);
}

void SystemStatusDocument::setMemory(const std::string& info, int32_t load, int32_t totalPhys, int32_t availPhys,
                                     int32_t totalPageFile, int32_t availPageFile, int32_t totalVirtual,
                                     int32_t availVirtual)
{
    if (!health_) {
        return;
    }
    pugi::xml_node memory = addElement(health_, "memory");
    systemStatusAddText(memory, "info", info);
    systemStatusAddInt(memory, "load", load);
    systemStatusAddInt(memory, "totalphys", totalPhys);
    systemStatusAddInt(memory, "availphys", availPhys);
    systemStatusAddInt(memory, "totalpagefile", totalPageFile);
    systemStatusAddInt(memory, "availpagefile", availPageFile);
    systemStatusAddInt(memory, "totalvirtual", totalVirtual);
    systemStatusAddInt(memory, "availvirtual", availVirtual);
}

void SystemStatusDocument::setProcessMemory(int32_t workingSetSize)
{
    if (!health_) {
        return;
    }
    systemStatusAddInt(addElement(health_, "processmemory"), "workingsetsize", workingSetSize);
}

void SystemStatusDocument::setSystemInfo(int32_t oemId, int32_t processors, int32_t pageSize, int32_t processorType)
{
    if (!systemInfo_) {
        return;
    }
    // These go straight into the section, so a repeated call adds a second set of children instead
    // of replacing the first.
    systemStatusAddInt(systemInfo_, "oem-id", oemId);
    systemStatusAddInt(systemInfo_, "numofprocessors", processors);
    systemStatusAddInt(systemInfo_, "page-size", pageSize);
    systemStatusAddInt(systemInfo_, "processor-type", processorType);
}

void SystemStatusDocument::setManagementServerAddress(const std::string& address)
{
    if (serverSettings_) {
        systemStatusAddText(serverSettings_, "managementserveraddress", address);
    }
}

void SystemStatusDocument::setManagementConnectionStatus(const std::string& status)
{
    if (statusEvents_) {
        systemStatusAddText(statusEvents_, "managementconnectionstatus", status);
    }
}

void SystemStatusDocument::setTaggedShare(int32_t percentage, const std::string& status)
{
    if (!taggedVideo_) {
        return;
    }
    // The percentage is written as given, without a range check; taggedShareValue("percentage")
    // returns it as text.
    systemStatusAddInt(taggedVideo_, "percentage", percentage);
    systemStatusAddText(taggedVideo_, "status", status);
}

void SystemStatusDocument::setDatabaseStatus(bool connected)
{
    if (database_) {
        systemStatusAddText(database_, "status", connected ? "Connected" : "Disconnected");
    }
}

}  // namespace vms_common::kova_core
