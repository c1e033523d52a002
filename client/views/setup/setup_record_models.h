// The observable records of several setup screens: each screen's controller owns one, fills its plain
// fields from server replies or settings and calls notifyViews; the view's full update casts the model to
// its record type and copies every field into its widgets. No rows, no Qt signals, no locks: UI thread only.
//
// The passwords held here (failover store user, POS and FTP connections) are zeroed when the record is
// cleared or destroyed.
#pragma once

#include <cstdint>
#include <string>

#include "common/base/models/generic_model.h"

// One recording server's advanced settings (the server list's advanced tab).
class ServerTabAdvancedModel : public GenericModel {
public:
    ServerTabAdvancedModel();
    ServerTabAdvancedModel(const ServerTabAdvancedModel& other);
    ServerTabAdvancedModel& operator=(const ServerTabAdvancedModel& other);
    ~ServerTabAdvancedModel() override;

    // Every number and flag 0 or false, the failover texts empty (the password zeroed), the tagged-video
    // storage limit 1; the edge recordings' temporary folder stays.
    void clear();

    int32_t playbackLimit = 0;  // minutes
    int32_t daysToStoreMatches = 0;
    int32_t daysToStorePOSMessages = 0;
    int32_t personExpirationPeriod = 0;
    int32_t minimumStorage = 0;
    int32_t minimumStorageThreshold = 0;
    int32_t transcodingQuality = 0;
    bool minimumStorageEnabled = false;
    // The view enables the editors of the settings above and of preEventVideoTag only when true.
    bool editable = false;
    // The view shows the minimum-storage editors only when true.
    bool minimumStorageSupported = false;
    int32_t clipRetentionTime = 0;
    int32_t clipRetentionSize = 0;
    std::string failoverStorePath;
    std::string failoverOSUsername;
    std::string failoverOSPassword;
    int32_t externalDBRetentionTime = 0;  // days
    std::string edgeTempPath;
    int32_t preEventVideoTag = 0;  // seconds
    int32_t postEventVideoTag = 0;  // seconds
    int32_t videoTagMaxStorage = 99999;
};

// The texts of one server's load figures, each shown unchanged in one label of the status tab.
class ServerTabServerStatusModel : public GenericModel {
public:
    ServerTabServerStatusModel();
    ~ServerTabServerStatusModel() override;

    std::string cpuCores;
    std::string cpuLoad;
    std::string memoryLoad;
    std::string memoryTotal;
    std::string memoryAvailable;
    std::string serverMemoryUsage;
    std::string networkBandwidthIn;
    std::string networkBandwidthOut;
    std::string diskBandwidthRead;
    std::string diskBandwidthWrite;
    std::string taggedVideoStorageStatus;
};

// Which kind of device the devices setup lists.
class SetupDevicesModel : public GenericModel {
public:
    enum Kind : int32_t { Cameras = 0, IoDevices = 1, Intercoms = 2, OnvifAudioDevices = 3 };

    SetupDevicesModel();
    ~SetupDevicesModel() override;

    int32_t kind = Cameras;
};

// A server's POS and FTP connection settings and the POS connection state.
class SetupPosModel : public GenericModel {
public:
    SetupPosModel();
    SetupPosModel(const SetupPosModel& other);
    SetupPosModel& operator=(const SetupPosModel& other);
    ~SetupPosModel() override;

    bool connected = false;
    bool posActive = false;
    bool ftpActive = false;
    std::string posHost;
    std::string posPort;
    std::string posUsername;
    std::string posPassword;
    std::string ftpHost;
    std::string ftpPort;
    std::string ftpUsername;
    std::string ftpPassword;
    std::string ftpPath;
};

// The CCTV keyboard settings and state of the live-control system tab.
class SystemTabLiveControlModel : public GenericModel {
public:
    SystemTabLiveControlModel();
    ~SystemTabLiveControlModel() override;

    // The keyboard protocol code (the view hides its custom-buttons frame for 3, 5, 7, 9, 10 and 11).
    int32_t keyboardType = 3;
    bool keyboardActive = false;
    bool keyboardConnected = false;
    int32_t keyboardPort = 0;
    bool customButtons = false;
    // While the views are told of settings read anew (a revert, a login): a port the user is typing, refused
    // or not, gives way to the stored one.
    bool replacesTyped = false;
};

// No fields: the statistics controller derives from it so that the statistics view observes the controller.
class StatisticsModel : public GenericModel {
public:
    StatisticsModel();
    ~StatisticsModel() override;
};
