// The summary of one thing found on the network or reported by a recording server: a camera, decoder,
// intercom server, I/O device, recording server or another client, or (as a child of a client) one of
// that client's monitors. Plain data with a deep-copied list of children.
//
//   TDeviceDescription server("Server 1", "10.0.0.5");
//   server.addChildrenFromText("10.0.0.1\r\n10.0.0.2");
//   server.getChildAddresses();   // "10.0.0.1, 10.0.0.2"
//
// No operation locks, not even the child list's own lock: the owners of lists of descriptions hold
// their list's lock while they change it, and a description is not changed while another thread reads it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/base/lists/typed_list.h"

namespace vms_common::kova_core {

class TDeviceDescription;
using TDeviceDescriptionList = kova::TSharedSafeTypedList<TDeviceDescription*>;

class TDeviceDescription {
public:
    // Kind codes; screens show any other value with a generic label.
    enum Kind : int32_t { kindNone = 0, kindCamera = 1, kindIntercom = 2, kindIoDevice = 3, kindDecoder = 4 };

    TDeviceDescription();
    TDeviceDescription(std::string name, std::string ipAddress);
    // Deep: every field, and a copy of every child (recursively) in order.
    TDeviceDescription(const TDeviceDescription& other);
    TDeviceDescription& operator=(const TDeviceDescription&) = delete;
    virtual ~TDeviceDescription();

    std::string getName() const { return name; }
    void setName(const std::string& value) { name = value; }
    std::string getDeviceBrand() const { return deviceBrand; }
    void setDeviceBrand(const std::string& value) { deviceBrand = value; }
    std::string getType() const { return type; }
    void setType(const std::string& value) { type = value; }
    std::string getIpAddress() const { return ipAddress; }
    void setIpAddress(const std::string& value) { ipAddress = value; }
    std::string getMacAddress() const { return macAddress; }
    void setMacAddress(const std::string& value) { macAddress = value; }
    std::string getVersion() const { return version; }
    void setVersion(const std::string& value) { version = value; }
    std::string getPeerInfo() const { return peerInfo; }
    void setPeerInfo(const std::string& value) { peerInfo = value; }

    // Never null; owns its children.
    TDeviceDescriptionList* getChildren() const { return children.get(); }
    // "Ip <address>, Mac: <mac>", also stored in displayText.
    std::string getDisplayText();
    // The children's addresses in list order, joined by ", "; empty without children.
    std::string getChildAddresses() const;
    // True when a child has the description's address, ignoring ASCII letter case.
    bool hasChild(const TDeviceDescription& description) const;
    // Appends a child with the description's name and address unless hasChild.
    void addChild(const TDeviceDescription& description);
    // One child with an empty name per line of the text (CR, LF or both end a line); no duplicate test.
    void addChildrenFromText(const std::string& text);

    std::string name;
    int32_t kind = kindNone;
    std::string type;
    // Filled only from a recording server's report of the devices it found.
    std::string driver;
    std::string ipAddress;
    std::string macAddress;
    std::string version;
    // Cache of getDisplayText; empty until it is called.
    std::string displayText;
    std::string deviceBrand;
    // Passed on unchanged from and to client discovery replies.
    std::string peerInfo;

private:
    std::unique_ptr<TDeviceDescriptionList> children;

public:
    bool peerFlag = false;
};

}  // namespace vms_common::kova_core
