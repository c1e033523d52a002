// The controller of event clips (registry kind 12), the one kind with a backend: added clips go to their
// recording servers, removed ones are removed there, built ones are downloaded. A failed backend call marks
// the clip failed ("progress" 100, "errorcode", "status" 4); a removed clip's leftover temporary files are
// deleted.
//
//   clips.setClient(&clipConnections);
//   clips.addConfigs(records);
//   clips.download(record);    // when the server reports it built ("status" 2)
//
// UI thread only.
#pragma once

#include "client/config/controllers/base_config_ctrl.h"

class QEventClipConfigCtrl final : public QBaseConfigCtrl {
public:
    QEventClipConfigCtrl();

    Record createConfig() override;
    Record createStatus(const std::string& uid) override;
    // A code other than 0 marks the clip failed; only the "status" write reaches the views.
    void onBackendResult(const std::string& uid, int code) override;
    // Asks the backend (when it is the clips' backend) to download the built clip; a failure marks the clip
    // failed and done. Logs "clip: Download - <result text>".
    void download(const Record& clip);
    // Deletes the clip's leftover temporary files, then removes it.
    void remove(const QModelIndex& index, bool withChildren, bool fromBackend) override;
    using QBaseConfigCtrl::remove;
};
