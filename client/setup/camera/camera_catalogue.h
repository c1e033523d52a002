// The fixed vocabulary of the device setup: the camera device types, PTZ dome protocols and serial baud
// rates of the camera page, the intercom and I/O module types, and for each camera device type which of
// the camera page's fields and stream options apply (23 capability lists). Compiled in; nothing is read
// from files or servers.
//
//   fillCameraCatalogue(detailView, options.getBool(ClientOption::DummyGetThread),
//                       options.getBool(ClientOption::Webcam));
//   bool rtsp = detailView.capabilityLists().rtspPortDeviceTypes.indexOf(type) >= 0;
//
// A page stores the chosen entry's text, never its position, so the order matters only for what the user
// sees: "Acti" is the first camera type and "-" (no PTZ protocol) the first dome protocol. The fills
// append without looking at what is there: a second call appends everything again (membership is all that
// counts). UI thread only, like the pages.
#pragma once

#include "common/base/strings/string_list.h"

#include <string>

// Which camera device types each gated field or stream option of the camera page applies to. Membership
// is an exact, case-sensitive text match (kova::StringList::indexOf); positions carry no meaning.
struct CameraCapabilityLists {
    kova::StringList codecDeviceTypes;
    kova::StringList channelDeviceTypes;
    kova::StringList streamPortDeviceTypes;
    kova::StringList rtspPortDeviceTypes;
    kova::StringList streamProfileDeviceTypes;
    kova::StringList fieldModeDeviceTypes;
    kova::StringList deinterlaceDeviceTypes;
    kova::StringList rtpTimestampsDeviceTypes;
    kova::StringList audioDeviceTypes;
    kova::StringList rtspOverTcpDeviceTypes;
    kova::StringList rtspOverHttpsDeviceTypes;
    kova::StringList fastConnectDeviceTypes;
    kova::StringList multiStreamingDeviceTypes;
    kova::StringList multicastDeviceTypes;
    kova::StringList rtspAutoMulticastDeviceTypes;
    kova::StringList rtspManualMulticastDeviceTypes;
    kova::StringList passiveMulticastDeviceTypes;
    kova::StringList multiStreamProfileDeviceTypes;
    kova::StringList httpsDeviceTypes;
    kova::StringList eventAddressDeviceTypes;
    kova::StringList eventPortDeviceTypes;
    kova::StringList eventUrlDeviceTypes;
    kova::StringList cameraVcaDeviceTypes;
};

// What the catalogue needs of the camera detail page: three choice lists to append to and the page's
// capability lists.
class ICameraCatalogueTarget {
public:
    // Each appends one entry to the end of its choice list (text only, no icon, no data).
    virtual void addDeviceType(const std::string& type) = 0;
    virtual void addDomeType(const std::string& protocol) = 0;
    virtual void addBaudRate(const std::string& rate) = 0;
    virtual CameraCapabilityLists& capabilityLists() = 0;

protected:
    ~ICameraCatalogueTarget() = default;
};

// The intercom and I/O module pages: one choice list of device types.
class IDeviceTypeChoice {
public:
    virtual void addDeviceType(const std::string& type) = 0;

protected:
    ~IDeviceTypeChoice() = default;
};

// The dome protocols, the baud rates and the 67 fixed camera types in page order, each with its
// memberships; then "Dummy" (and "DumDev" for RTSP over TCP only) when withDummy, then "Webcam" when
// withWebcam. The two flags are the client options "DummyGetThread" and "Webcam" as read at that moment.
void fillCameraCatalogue(ICameraCatalogueTarget& view, bool withDummy, bool withWebcam);
// "GE300", "GE800", "G7-Upgrade card", "G8-IP32 card", "IS300", "Zenitel".
void fillIntercomTypes(IDeviceTypeChoice& view);
// "6050" ... "6266", "Wago".
void fillIODeviceTypes(IDeviceTypeChoice& view);
