// PersonMatchLayout: the live-mode layout "Vexor Match" listing the licence-plate matches one recording
// server reports against its person database, new ones on top with the selection kept, with the matched
// person's data, the scan image of the match and the person's ID image. It never talks to a server: the
// owner answers its requests on the current server and feeds it the match list, images and person lists.
//
//   PersonMatchLayout matches;
//   matches.setOnMatchSelected([&](const TKovaMatch& match) { ... });
//   matches.onRequestReferenceImage = [&](int personId) { ... };
//   matches.init();
//   matches.showMatches(server->matches());     // after every change of the list, while visible
//
// UI thread only. The server's network thread writes the match list under its lock; the layout copies what
// it needs of at most 1000 matches under the shared lock and builds the rows after releasing it.
#pragma once

#include "client/search/persons/match_rows.h"
#include "client/search/persons/person_model.h"
#include "client/viewer/layouts/layout.h"
#include "client/widgets/pictures/database_image_viewer.h"
// The owning list of device names below deletes them in its inline destructor.
#include "common/model/devices/device_name_lookup.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TfoDatabaseImageFullScreen;
class TfoMatch;

namespace vms_common::kova_core {
class TDatabaseImage;
class TKovaMatch;
class TPersonList;
class TtsDatabaseImage;
}  // namespace vms_common::kova_core

class PersonMatchLayout {
public:
    static constexpr const char* kLayoutName = "Vexor Match";

    PersonMatchLayout();
    ~PersonMatchLayout();
    PersonMatchLayout(const PersonMatchLayout&) = delete;
    PersonMatchLayout& operator=(const PersonMatchLayout&) = delete;

    void init();
    void setServerNames(std::vector<std::string> names) { serverNames_ = std::move(names); }
    // The current server's match list (not owned; null empties the table). Rebuilt only while shown.
    void showMatches(MatchList* matches);
    void setPersonList(vms_common::kova_core::TPersonList* persons);
    void referenceImageReceived(const std::shared_ptr<vms_common::kova_core::TDatabaseImage>& image);
    // The server's match image, which its network thread rewrites: data, angle and flags are copied under its
    // read lock.
    void matchImageReceived(vms_common::kova_core::TtsDatabaseImage& image);
    bool isLayoutVisible() const;
    void reloadLayouts(bool setup);
    void clear();
    // The reference image's label leaves the view (before the view goes).
    void detachReferenceImage();
    void setOnMatchSelected(std::function<void(const vms_common::kova_core::TKovaMatch& match)> handler)
    {
        onMatchSelected = std::move(handler);
    }

    TLayout& layout() { return layout_; }
    TfoMatch& view() { return *view_; }
    PersonModel& model() { return model_; }
    MatchDeviceNames& deviceNames() { return deviceNames_; }
    const TDatabaseImageViewer& scanImage() const { return scanImage_; }
    const TDatabaseImageViewer& referenceImage() const { return referenceImage_; }
    TfoDatabaseImageFullScreen& fullScreen() { return *fullScreen_; }

    // The owner's; an empty one is skipped (with a log line for the two every selection needs).
    std::function<void()> onRequestMatchList;
    std::function<void(int personId)> onRequestReferenceImage;
    std::function<void(const vms_common::kova_core::TKovaMatch& match)> onMatchSelected;
    std::function<void(int index)> onServerSelected;
    std::function<void(TLayout* layout)> onLayoutCreated;
    int serverIndex = 0;

private:
    void hideImages();
    void layoutShown();
    void selectionChanged();
    void serverChosen();
    void requestReferenceImage(int personId);
    void showFullScreen();

    TLayout layout_;
    PersonModel model_;
    std::unique_ptr<TfoDatabaseImageFullScreen> fullScreen_;
    TDatabaseImageViewer scanImage_;
    TDatabaseImageViewer referenceImage_;
    MatchDeviceNames deviceNames_{true};
    TfoMatch* view_ = nullptr;  // Owned until init, then by the layout's content.
    std::unique_ptr<TfoMatch> ownedView_;
    MatchList* matches_ = nullptr;  // Not owned.
    vms_common::kova_core::TPersonList* persons_ = nullptr;  // Not owned.
    std::vector<std::string> serverNames_;
    bool shown_ = false;
};
