// The summaries of the recording servers the client knows, for the screens that list servers, and the
// server currently selected. Used on the UI thread only; no operation takes the item list's lock.
//
//   TKovaServerInfoList servers(1);
//   servers.items->Add(info);        // the list owns what it is given
//   servers.selectId(previousId);    // notifies the views with code 3
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/base/lists/typed_list.h"
#include "common/base/models/generic_model.h"

namespace vms_common::kova_core {

struct KovaServerInfo {
    // The server's "UniqueId" setting as a number.
    uint64_t uniqueId = 0;
    // The "id" of the server's entry in the client's list of servers: the key of this list.
    std::string id;
    std::string host;
    std::string description;
    std::string version;
    std::string versionDetail;
    std::string managementAddress;
    bool transcodeEnabled = false;
    bool connected = false;
    bool authenticated = false;
    bool restarting = false;
    int32_t ioDeviceCount = 0;
    int32_t intercomCount = 0;
    int32_t cameraCount = 0;
    int32_t transcodeBandwidth = 0;
    bool loginAs = false;
    std::string entryName;
    uint16_t port = 51410;
    std::string userId;
    std::string userName;
};

class TKovaServerInfoList : public GenericModel {
public:
    // The notification code of a selection.
    static constexpr int kSelectionChanged = 3;

    // ownsItems nonzero: the list deletes its records when cleared and destroyed.
    explicit TKovaServerInfoList(int ownsItems);
    TKovaServerInfoList(const TKovaServerInfoList&) = delete;
    TKovaServerInfoList& operator=(const TKovaServerInfoList&) = delete;
    ~TKovaServerInfoList() override;

    // current := null, then the records go. Views are not notified.
    void clear();
    // The first record whose id is exactly the text; null when none.
    KovaServerInfo* findById(const std::string& id) const;
    // For an index inside the list: selects the first record with that record's id and notifies with
    // code 3. Any other index changes and notifies nothing.
    void selectIndex(int index);
    // Selects the first record with the id (null when none) and notifies with code 3.
    void selectId(const std::string& id);

    const std::unique_ptr<kova::TSharedSafeTypedList<KovaServerInfo*>> items;
    // Points into items or is null; never owns.
    KovaServerInfo* current = nullptr;
};

}  // namespace vms_common::kova_core
