#include "client/setup/camera/camera_catalogue.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace {

const char* const catalogueDomeTypes[] = {"-",
                                          "Bosch OSRD",
                                          "Elbex",
                                          "NTCIP",
                                          "ONVIF",
                                          "Panasonic",
                                          "Pelco",
                                          "Sony VISCA",
                                          "VCL",
                                          "Ryx",
                                          "IP Axis",
                                          "IP Bosch",
                                          "IP Brickcom",
                                          "IP Canon",
                                          "Dahua",
                                          "Flir",
                                          "IP Grundig",
                                          "Grundig 1",
                                          "IP Hanwha Techwin",
                                          "IP Hikvision",
                                          "Ostrel Tarvel",
                                          "Ostrel Vuvovivi Solutions 3400/3500 series",
                                          "IP JVC",
                                          "IP JVC 2",
                                          "Orlaco",
                                          "IP Panasonic",
                                          "IP Panasonic BB",
                                          "IP Pelco",
                                          "PSIA",
                                          "PSIA Timed",
                                          "IP Samsung",
                                          "IP Samsung 2",
                                          "IP Samsung 3",
                                          "IP Samsung 4",
                                          "IP Samsung NetI",
                                          "IP Pelmar",
                                          "IP Pelmar Megapixel",
                                          "Pelmar 3400/3500 series",
                                          "IP Sony",
                                          "IP Sony 2",
                                          "IP Sony IPELA",
                                          "IP Ryx",
                                          "IP Vivotek",
                                          "IP Vivotek 2",
                                          "IP Vivotek 3",
                                          "IP Ximea",
                                          "DomeDummy",
                                          "Ostrel Moldrin"};

const char* const catalogueBaudRates[] = {"2400", "4800", "9600", "19200", "38400"};

const char* const catalogueIntercomTypes[] = {"GE300", "GE800", "G7-Upgrade card", "G8-IP32 card", "IS300", "Zenitel"};

const char* const catalogueIoTypes[] = {"6050", "6051", "6052", "6060", "6250", "6251", "6256", "6260", "6266", "Wago"};

// The camera page's gated fields and stream options, one bit each, in the order of CameraCapabilityLists.
enum CatalogueCapability : uint32_t {
    kCatalogueCodec = 1u << 0,
    kCatalogueChannel = 1u << 1,
    kCatalogueStreamPort = 1u << 2,
    kCatalogueRtspPort = 1u << 3,
    kCatalogueStreamProfile = 1u << 4,
    kCatalogueFieldMode = 1u << 5,
    kCatalogueDeinterlace = 1u << 6,
    kCatalogueRtpTimestamps = 1u << 7,
    kCatalogueAudio = 1u << 8,
    kCatalogueRtspOverTcp = 1u << 9,
    kCatalogueRtspOverHttps = 1u << 10,
    kCatalogueFastConnect = 1u << 11,
    kCatalogueMultiStreaming = 1u << 12,
    kCatalogueMulticast = 1u << 13,
    kCatalogueRtspAutoMulticast = 1u << 14,
    kCatalogueRtspManualMulticast = 1u << 15,
    kCataloguePassiveMulticast = 1u << 16,
    kCatalogueMultiStreamProfile = 1u << 17,
    kCatalogueHttps = 1u << 18,
    kCatalogueEventAddress = 1u << 19,
    kCatalogueEventPort = 1u << 20,
    kCatalogueEventUrl = 1u << 21,
    kCatalogueCameraVca = 1u << 22,
};

// The list each bit adds the camera type to, in bit order.
kova::StringList CameraCapabilityLists::*const catalogueCapabilityLists[] = {
    &CameraCapabilityLists::codecDeviceTypes,
    &CameraCapabilityLists::channelDeviceTypes,
    &CameraCapabilityLists::streamPortDeviceTypes,
    &CameraCapabilityLists::rtspPortDeviceTypes,
    &CameraCapabilityLists::streamProfileDeviceTypes,
    &CameraCapabilityLists::fieldModeDeviceTypes,
    &CameraCapabilityLists::deinterlaceDeviceTypes,
    &CameraCapabilityLists::rtpTimestampsDeviceTypes,
    &CameraCapabilityLists::audioDeviceTypes,
    &CameraCapabilityLists::rtspOverTcpDeviceTypes,
    &CameraCapabilityLists::rtspOverHttpsDeviceTypes,
    &CameraCapabilityLists::fastConnectDeviceTypes,
    &CameraCapabilityLists::multiStreamingDeviceTypes,
    &CameraCapabilityLists::multicastDeviceTypes,
    &CameraCapabilityLists::rtspAutoMulticastDeviceTypes,
    &CameraCapabilityLists::rtspManualMulticastDeviceTypes,
    &CameraCapabilityLists::passiveMulticastDeviceTypes,
    &CameraCapabilityLists::multiStreamProfileDeviceTypes,
    &CameraCapabilityLists::httpsDeviceTypes,
    &CameraCapabilityLists::eventAddressDeviceTypes,
    &CameraCapabilityLists::eventPortDeviceTypes,
    &CameraCapabilityLists::eventUrlDeviceTypes,
    &CameraCapabilityLists::cameraVcaDeviceTypes,
};
static_assert(kCatalogueCameraVca == 1u << (std::size(catalogueCapabilityLists) - 1), "one list for every bit");

// A camera device type and the CatalogueCapability bits of what applies to it.
struct CatalogueCameraType {
    const char* name;
    uint32_t capabilities;
};

// The 67 fixed camera device types, in the order the page shows them, each with what applies to it.
const CatalogueCameraType catalogueCameraTypes[] = {
    {"Acti", kCatalogueCodec | kCatalogueChannel | kCatalogueRtspPort | kCatalogueRtpTimestamps |
                 kCatalogueRtspOverTcp | kCatalogueMultiStreaming},
    {"Arecont", kCatalogueCodec | kCatalogueChannel | kCatalogueRtspPort | kCatalogueRtspOverTcp |
                    kCatalogueMultiStreaming | kCatalogueMultiStreamProfile},
    {"Arlotto", kCatalogueCodec},
    {"Axis ANPR", 0},
    {"Axis", kCatalogueCodec | kCatalogueChannel | kCatalogueRtspPort | kCatalogueRtpTimestamps | kCatalogueAudio |
                 kCatalogueRtspOverTcp | kCatalogueMultiStreaming | kCatalogueMulticast | kCatalogueMultiStreamProfile |
                 kCatalogueHttps},
    {"Axis Audio", kCatalogueAudio},
    {"Baudisch", 0},
    {"Bosch", kCatalogueCodec | kCatalogueChannel | kCatalogueRtspPort | kCatalogueFieldMode | kCatalogueRtpTimestamps |
                  kCatalogueAudio | kCatalogueRtspOverTcp | kCatalogueFastConnect | kCatalogueMultiStreaming |
                  kCatalogueMulticast | kCatalogueRtspAutoMulticast | kCatalogueRtspManualMulticast | kCatalogueHttps},
    {"Brickcom",
     kCatalogueCodec | kCatalogueRtspPort | kCatalogueAudio | kCatalogueRtspOverTcp | kCatalogueMultiStreaming},
    {"Canon", 0},
    {"Commend", kCatalogueStreamPort},
    {"Kova", kCatalogueStreamPort},
    {"FLIR", kCatalogueChannel},
    {"GeoVision", 0},
    {"Grundig", kCatalogueCodec | kCatalogueStreamPort | kCatalogueRtspPort | kCatalogueRtpTimestamps |
                    kCatalogueAudio | kCatalogueRtspOverTcp | kCatalogueMultiStreaming | kCatalogueMulticast |
                    kCatalogueMultiStreamProfile},
    {"Grundig 1", kCatalogueCodec | kCatalogueChannel | kCatalogueRtspPort | kCatalogueStreamProfile |
                      kCatalogueRtpTimestamps | kCatalogueAudio | kCatalogueRtspOverTcp | kCatalogueMultiStreaming |
                      kCatalogueMulticast | kCatalogueRtspAutoMulticast | kCatalogueRtspManualMulticast |
                      kCatalogueMultiStreamProfile},
    {"Hikvision", kCatalogueCodec | kCatalogueChannel | kCatalogueRtspPort | kCatalogueDeinterlace |
                      kCatalogueRtpTimestamps | kCatalogueAudio | kCatalogueRtspOverTcp | kCatalogueRtspOverHttps |
                      kCatalogueFastConnect | kCatalogueMultiStreaming | kCatalogueMulticast |
                      kCatalogueMultiStreamProfile | kCatalogueHttps},
    {"IQEye", kCatalogueCodec | kCatalogueRtspPort | kCatalogueRtspOverTcp | kCatalogueMultiStreaming},
    {"Hanwha Techwin", kCatalogueCodec | kCatalogueChannel | kCatalogueRtspPort | kCatalogueAudio |
                           kCatalogueRtspOverTcp | kCatalogueMultiStreaming | kCatalogueMulticast |
                           kCatalogueRtspAutoMulticast | kCataloguePassiveMulticast},
    {"HTTP", kCatalogueFieldMode | kCatalogueDeinterlace},
    {"JVC", kCatalogueCodec},
    {"JVC HD", kCatalogueCodec},
    {"Mango DSP", kCatalogueCodec | kCatalogueChannel | kCatalogueFieldMode},
    {"Messoa", kCatalogueRtspPort | kCatalogueRtpTimestamps | kCatalogueRtspOverTcp},
    {"Mirasys", kCatalogueChannel | kCatalogueRtspOverTcp},
    {"Mobotix", kCatalogueCodec | kCatalogueStreamPort | kCatalogueRtspPort | kCatalogueRtpTimestamps |
                    kCatalogueAudio | kCatalogueRtspOverTcp},
    {"Mobotix Move", kCatalogueCodec | kCatalogueChannel | kCatalogueRtspPort | kCatalogueStreamProfile |
                         kCatalogueRtpTimestamps | kCatalogueAudio | kCatalogueMultiStreaming | kCatalogueMulticast |
                         kCatalogueRtspAutoMulticast | kCatalogueRtspManualMulticast | kCatalogueMultiStreamProfile},
    {"Moxa", kCatalogueCodec | kCatalogueChannel | kCatalogueAudio},
    {"Opgal", kCatalogueCodec | kCatalogueChannel | kCatalogueRtspOverTcp},
    {"Onvif", kCatalogueCodec | kCatalogueChannel | kCatalogueRtspPort | kCatalogueStreamProfile |
                  kCatalogueRtpTimestamps | kCatalogueAudio | kCatalogueRtspOverTcp | kCatalogueMultiStreaming |
                  kCatalogueMulticast | kCatalogueRtspAutoMulticast | kCatalogueMultiStreamProfile | kCatalogueHttps},
    {"OptSys", 0},
    {"Orlaco", kCatalogueCodec | kCatalogueChannel | kCatalogueRtspPort | kCatalogueRtspOverTcp |
                   kCatalogueMultiStreaming | kCatalogueMulticast},
    {"Panasonic iPro", kCatalogueCodec},
    {"Panasonic iPro2", kCatalogueCodec | kCatalogueChannel | kCatalogueStreamPort | kCatalogueRtspPort |
                            kCatalogueRtpTimestamps | kCatalogueAudio | kCatalogueRtspOverTcp | kCatalogueFastConnect |
                            kCatalogueMultiStreaming | kCatalogueMulticast | kCatalogueRtspAutoMulticast |
                            kCatalogueMultiStreamProfile | kCatalogueHttps | kCatalogueEventPort},
    {"Panasonic", kCatalogueCodec},
    {"Norvo", kCatalogueChannel | kCatalogueRtspOverTcp},
    {"Bayscope", kCatalogueStreamPort | kCatalogueRtpTimestamps},
    {"Pelco", kCatalogueCodec},
    {"Pelco Sarix", kCatalogueCodec},
    {"RTSP", kCatalogueCodec | kCatalogueRtspPort | kCatalogueRtpTimestamps | kCatalogueAudio | kCatalogueRtspOverTcp |
                 kCatalogueFastConnect | kCatalogueMultiStreaming | kCatalogueMulticast | kCatalogueRtspAutoMulticast |
                 kCataloguePassiveMulticast},
    {"Samsung", kCatalogueCodec | kCatalogueRtspPort | kCatalogueAudio | kCatalogueRtspOverTcp | kCatalogueMulticast},
    {"Samsung WiseNet III", kCatalogueCodec | kCatalogueChannel | kCatalogueRtspPort | kCatalogueAudio |
                                kCatalogueRtspOverTcp | kCatalogueMultiStreaming | kCatalogueMulticast |
                                kCatalogueRtspAutoMulticast | kCataloguePassiveMulticast},
    {"Santec", 0},
    {"Sanyo", kCatalogueCodec},
    {"Sentry360", kCatalogueCodec | kCatalogueRtpTimestamps | kCatalogueAudio | kCatalogueRtspOverTcp |
                      kCatalogueMultiStreaming | kCatalogueMulticast | kCatalogueMultiStreamProfile},
    {"Sentry360 Pro", kCatalogueRtspPort | kCatalogueRtspOverTcp},
    {"Pelmar", kCatalogueCodec | kCatalogueChannel | kCatalogueStreamPort | kCatalogueRtspPort |
                   kCatalogueRtpTimestamps | kCatalogueAudio | kCatalogueRtspOverTcp | kCatalogueRtspOverHttps |
                   kCatalogueFastConnect | kCatalogueMultiStreaming | kCatalogueMulticast |
                   kCatalogueRtspAutoMulticast | kCataloguePassiveMulticast},
    {"Pelmar 3400/3500 series", kCatalogueCodec | kCatalogueChannel | kCatalogueRtspPort | kCatalogueStreamProfile |
                                    kCatalogueRtpTimestamps | kCatalogueAudio | kCatalogueRtspOverTcp |
                                    kCatalogueMultiStreaming | kCatalogueMulticast | kCatalogueRtspAutoMulticast |
                                    kCatalogueMultiStreamProfile},
    {"Pelmar Legacy",
     kCatalogueCodec | kCatalogueRtspPort | kCatalogueDeinterlace | kCatalogueRtspOverTcp | kCatalogueMulticast},
    {"Pelmar Megapixel", kCatalogueCodec | kCatalogueRtspPort | kCatalogueRtpTimestamps | kCatalogueAudio |
                             kCatalogueRtspOverTcp | kCatalogueRtspOverHttps | kCatalogueMultiStreaming |
                             kCatalogueMulticast | kCatalogueRtspAutoMulticast | kCataloguePassiveMulticast |
                             kCatalogueMultiStreamProfile | kCatalogueHttps | kCatalogueEventPort |
                             kCatalogueCameraVca},
    {"Sony", kCatalogueChannel},
    {"Sony IPELA", kCatalogueCodec | kCatalogueChannel | kCatalogueRtspPort | kCatalogueRtpTimestamps |
                       kCatalogueAudio | kCatalogueRtspOverTcp | kCatalogueMultiStreaming | kCatalogueMulticast},
    {"Tattile", kCatalogueRtspPort | kCatalogueRtpTimestamps | kCatalogueRtspOverTcp | kCatalogueEventAddress |
                    kCatalogueEventPort},
    {"Tattile STARK", kCatalogueRtspPort | kCatalogueRtpTimestamps | kCatalogueRtspOverTcp | kCatalogueEventAddress |
                          kCatalogueEventPort},
    {"Ostrel Tarvel", kCatalogueCodec | kCatalogueChannel | kCatalogueRtspPort | kCatalogueStreamProfile |
                          kCatalogueRtpTimestamps | kCatalogueAudio | kCatalogueRtspOverTcp | kCatalogueMultiStreaming |
                          kCatalogueMulticast | kCatalogueRtspAutoMulticast | kCatalogueRtspManualMulticast |
                          kCatalogueMultiStreamProfile},
    {"Ostrel Vuvovivi", kCatalogueCodec | kCatalogueChannel | kCatalogueRtspPort | kCatalogueStreamProfile |
                            kCatalogueRtpTimestamps | kCatalogueAudio | kCatalogueRtspOverTcp |
                            kCatalogueMultiStreaming | kCatalogueMulticast | kCatalogueRtspAutoMulticast |
                            kCatalogueMultiStreamProfile | kCatalogueHttps},
    {"Ostrel Vuvovivi Solutions 3400/3500 series",
     kCatalogueCodec | kCatalogueChannel | kCatalogueStreamPort | kCatalogueRtspPort | kCatalogueRtpTimestamps |
         kCatalogueAudio | kCatalogueRtspOverTcp | kCatalogueRtspOverHttps | kCatalogueFastConnect |
         kCatalogueMultiStreaming | kCatalogueMulticast | kCatalogueRtspAutoMulticast | kCatalogueRtspManualMulticast |
         kCatalogueMultiStreamProfile | kCatalogueHttps},
    {"Ostrel Moldrin", kCatalogueCodec | kCatalogueChannel | kCatalogueStreamPort | kCatalogueRtspPort |
                           kCatalogueStreamProfile | kCatalogueRtpTimestamps | kCatalogueAudio | kCatalogueRtspOverTcp |
                           kCatalogueMultiStreaming | kCatalogueMulticast | kCatalogueRtspAutoMulticast |
                           kCatalogueRtspManualMulticast | kCatalogueHttps | kCatalogueEventAddress |
                           kCatalogueEventPort | kCatalogueEventUrl},
    {"Ryx", kCatalogueCodec | kCatalogueStreamPort | kCatalogueRtspPort | kCatalogueRtpTimestamps | kCatalogueAudio |
                kCatalogueRtspOverTcp | kCatalogueRtspOverHttps | kCatalogueMultiStreaming | kCatalogueMulticast |
                kCatalogueRtspAutoMulticast | kCatalogueRtspManualMulticast | kCatalogueMultiStreamProfile},
    {"Ryx Screen Capture", kCatalogueRtspPort | kCatalogueRtspOverTcp},
    {"Verint", kCatalogueCodec | kCatalogueChannel | kCatalogueFieldMode | kCatalogueAudio},
    {"Vivotek", kCatalogueCodec | kCatalogueFieldMode},
    {"Vivotek 8000", kCatalogueCodec | kCatalogueChannel | kCatalogueRtspPort | kCatalogueRtpTimestamps |
                         kCatalogueAudio | kCatalogueRtspOverTcp | kCatalogueMultiStreaming | kCatalogueHttps},
    {"Ximea", kCatalogueCodec},
    {"Xumo", 0},
    {"Dahua", kCatalogueCodec | kCatalogueChannel | kCatalogueRtspPort | kCatalogueDeinterlace |
                  kCatalogueRtpTimestamps | kCatalogueAudio | kCatalogueRtspOverTcp | kCatalogueRtspOverHttps |
                  kCatalogueFastConnect | kCatalogueMultiStreaming | kCatalogueMulticast | kCatalogueRtspAutoMulticast |
                  kCatalogueMultiStreamProfile | kCatalogueHttps},
    {"Zepcam", kCatalogueStreamProfile | kCatalogueAudio | kCatalogueRtspOverTcp | kCatalogueHttps},
};

}  // namespace

void fillCameraCatalogue(ICameraCatalogueTarget& view, bool withDummy, bool withWebcam)
{
    for (const char* protocol : catalogueDomeTypes) {
        view.addDomeType(protocol);
    }
    for (const char* rate : catalogueBaudRates) {
        view.addBaudRate(rate);
    }
    CameraCapabilityLists& lists = view.capabilityLists();
    for (const CatalogueCameraType& camera : catalogueCameraTypes) {
        const std::string type(camera.name);
        view.addDeviceType(type);
        for (size_t bit = 0; bit < std::size(catalogueCapabilityLists); ++bit) {
            if ((camera.capabilities & (1u << bit)) != 0) {
                (lists.*catalogueCapabilityLists[bit]).add(type);
            }
        }
    }
    if (withDummy) {
        view.addDeviceType("Dummy");
        lists.channelDeviceTypes.add("Dummy");
        lists.multiStreamingDeviceTypes.add("Dummy");
        lists.streamPortDeviceTypes.add("Dummy");
        // The dummy device's RTSP-over-TCP flag goes by another camera type name, one the page never
        // offers, so the check box stays hidden for "Dummy".
        lists.rtspOverTcpDeviceTypes.add("DumDev");
    }
    if (withWebcam) {
        view.addDeviceType("Webcam");
        lists.channelDeviceTypes.add("Webcam");
    }
}

void fillIntercomTypes(IDeviceTypeChoice& view)
{
    for (const char* type : catalogueIntercomTypes) {
        view.addDeviceType(type);
    }
}

void fillIODeviceTypes(IDeviceTypeChoice& view)
{
    for (const char* type : catalogueIoTypes) {
        view.addDeviceType(type);
    }
}
