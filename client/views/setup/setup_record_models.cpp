/*
 * Gives the setup records their copying, clearing and destruction, with extra care for the two
 * that hold passwords. Those zero a password's old buffer before it is overwritten or freed, in
 * assignment and destructor alike. The assignments therefore list the fields by hand, and a field
 * added to such a record must be added there too, or assigning would silently leave its old value.
 */
#include "client/views/setup/setup_record_models.h"

#include "common/system/crypto/crypto_wipe.h"

// ---------------------------------------------------------------------------------------------------------
// ServerTabAdvancedModel

ServerTabAdvancedModel::ServerTabAdvancedModel() = default;

// A new object has no old password to zero, so the default copy is enough here. Declaring the copy
// operations also suppresses the implicit moves: std::move on a record copies it, and the source
// keeps its password until it is cleared or destroyed.
ServerTabAdvancedModel::ServerTabAdvancedModel(const ServerTabAdvancedModel& other) = default;

ServerTabAdvancedModel& ServerTabAdvancedModel::operator=(const ServerTabAdvancedModel& other)
{
    // Without this test, assigning a record to itself would wipe the password it is about to copy.
    if (this != &other) {
        // The old password is zeroed before its buffer may be reused or freed by the copy.
        crypto::wipe(failoverOSPassword);
        GenericModel::operator=(other);
        playbackLimit = other.playbackLimit;
        daysToStoreMatches = other.daysToStoreMatches;
        daysToStorePOSMessages = other.daysToStorePOSMessages;
        personExpirationPeriod = other.personExpirationPeriod;
        minimumStorage = other.minimumStorage;
        minimumStorageThreshold = other.minimumStorageThreshold;
        transcodingQuality = other.transcodingQuality;
        minimumStorageEnabled = other.minimumStorageEnabled;
        editable = other.editable;
        minimumStorageSupported = other.minimumStorageSupported;
        clipRetentionTime = other.clipRetentionTime;
        clipRetentionSize = other.clipRetentionSize;
        failoverStorePath = other.failoverStorePath;
        failoverOSUsername = other.failoverOSUsername;
        failoverOSPassword = other.failoverOSPassword;
        externalDBRetentionTime = other.externalDBRetentionTime;
        edgeTempPath = other.edgeTempPath;
        preEventVideoTag = other.preEventVideoTag;
        postEventVideoTag = other.postEventVideoTag;
        videoTagMaxStorage = other.videoTagMaxStorage;
    }
    return *this;
}

ServerTabAdvancedModel::~ServerTabAdvancedModel()
{
    // Runs before the members are destroyed; std::string's own destructor would free the
    // characters without zeroing them.
    crypto::wipe(failoverOSPassword);
}

void ServerTabAdvancedModel::clear()
{
    // Views are not told from here, so the caller notifies once the record holds what they should
    // show.
    playbackLimit = 0;
    daysToStoreMatches = 0;
    daysToStorePOSMessages = 0;
    personExpirationPeriod = 0;
    minimumStorage = 0;
    minimumStorageThreshold = 0;
    transcodingQuality = 0;
    minimumStorageEnabled = false;
    editable = false;
    minimumStorageSupported = false;
    clipRetentionTime = 0;
    clipRetentionSize = 0;
    failoverStorePath.clear();
    failoverOSUsername.clear();
    crypto::wipe(failoverOSPassword);
    externalDBRetentionTime = 0;
    preEventVideoTag = 0;
    postEventVideoTag = 0;
    // Differs from a newly constructed record, which starts at 99999, so clearing does not bring
    // back the initial state.
    videoTagMaxStorage = 1;
}

// ---------------------------------------------------------------------------------------------------------
// The other records

ServerTabServerStatusModel::ServerTabServerStatusModel() = default;

ServerTabServerStatusModel::~ServerTabServerStatusModel() = default;

SetupDevicesModel::SetupDevicesModel() = default;

SetupDevicesModel::~SetupDevicesModel() = default;

SetupPosModel::SetupPosModel() = default;

SetupPosModel::SetupPosModel(const SetupPosModel& other) = default;

SetupPosModel& SetupPosModel::operator=(const SetupPosModel& other)
{
    // Guards both passwords against self-assignment, since the wipes come before the copying.
    if (this != &other) {
        crypto::wipe(posPassword);
        crypto::wipe(ftpPassword);
        GenericModel::operator=(other);
        connected = other.connected;
        posActive = other.posActive;
        ftpActive = other.ftpActive;
        posHost = other.posHost;
        posPort = other.posPort;
        posUsername = other.posUsername;
        posPassword = other.posPassword;
        ftpHost = other.ftpHost;
        ftpPort = other.ftpPort;
        ftpUsername = other.ftpUsername;
        ftpPassword = other.ftpPassword;
        ftpPath = other.ftpPath;
    }
    return *this;
}

SetupPosModel::~SetupPosModel()
{
    // Both passwords are zeroed while their buffers still belong to the record.
    crypto::wipe(posPassword);
    crypto::wipe(ftpPassword);
}

SystemTabLiveControlModel::SystemTabLiveControlModel() = default;

SystemTabLiveControlModel::~SystemTabLiveControlModel() = default;

StatisticsModel::StatisticsModel() = default;

StatisticsModel::~StatisticsModel() = default;
