// Recording fakes of the edge-recording screens for the edge layout controllers' tests: the recordings
// screen over a real camera list (ClientListView bound to a device configuration controller), the preview
// cache (which files queued pictures as the real one does), the camera picture requester, the request list,
// the edge servers page, and an export client that only notes what it is asked.
#pragma once

#include "client/config/controllers/layout_config_ctrls.h"
#include "client/viewer/controllers/edge_recording_views.h"
#include "client/viewer/controllers/storage_export.h"
#include "client/views/generic/client_list_view.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/base/models/generic_model.h"
#include "common/system/datetime/date_time.h"

#include <QByteArray>
#include <QImage>
#include <QModelIndex>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace edge_test {

// What the controllers did, in order, as short texts ("stop 32", "start 9/5/32", "view init"...).
struct EdgeLog {
    // The fakes hold this log by reference, so calls made on different fakes land in one list and
    // their order can be compared.
    std::vector<std::string> lines;
    void add(std::string line) { lines.push_back(std::move(line)); }
    size_t count(const std::string& line) const
    {
        size_t n = 0;
        for (const std::string& l : lines) {
            n += l == line ? 1 : 0;
        }
        return n;
    }
    // The index of the first line equal to the text at or after `from`; -1 when none.
    int indexOf(const std::string& line, size_t from = 0) const
    {
        // A start at or past the end skips the loop and gives -1.
        for (size_t i = from; i < lines.size(); ++i) {
            if (lines[i] == line) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
};

// Starts no stream: it logs the request and hands out a number as the handle. The log has to
// outlive it.
class EdgeFakeExport : public IStorageExport {
public:
    explicit EdgeFakeExport(EdgeLog& log) : log_(log) {}
    uint64_t startStream(uint64_t serverId, int deviceId, int displayType) override
    {
        log_.add("start " + std::to_string(serverId) + "/" + std::to_string(deviceId) + "/" +
                 std::to_string(displayType));
        // Counted up before it is returned, so the first handle is 101 and the next 102; none is
        // 0, which the tests read as no stream running.
        return ++handles_;
    }
    // Logged whether or not a stream was started, so a stop line proves the call and not that
    // something was running.
    void stopStreams(int displayType) override { log_.add("stop " + std::to_string(displayType)); }

private:
    EdgeLog& log_;
    uint64_t handles_ = 100;
};

// Stands in for the screen and for its server picker at once. What the controller sets is appended
// to the public vectors, and the callbacks it installs are kept so that a test can call them in
// place of a user.
class EdgeFakeRecordingView : public edge_recording::IEdgeRecordingView, public GenericView {
public:
    EdgeFakeRecordingView(EdgeLog& log, QDeviceConfigCtrl& devices) : log_(log), cameras_(&screen_)
    {
        cameras_.setConfigCtrl(&devices);
    }
    ~EdgeFakeRecordingView() = default;

    QWidget* widget() override { return &screen_; }
    // As the screen does: the camera list reports each new current uid.
    void init() override
    {
        log_.add("view init");
        // currentCamera_ is looked up when the uid changes, not when init runs, so the controller
        // may install its callback before or after init. Until then a change is dropped.
        cameras_.addCurrentUidCallback([this](const QString& uid) {
            if (currentCamera_) {
                currentCamera_(uid);
            }
        });
    }
    void setServerChosenCallback(ServerChosen callback) override { serverChosen = std::move(callback); }
    // The view is its own picker, so updates of the server summaries arrive in the update
    // overloads below.
    GenericView* serverPicker() override { return this; }
    ClientMasterView* cameraList() override { return &cameras_; }
    void setServerId(uint64_t serverId) override { serverIds.push_back(serverId); }
    void setDeviceId(int deviceId) override { deviceIds.push_back(deviceId); }
    void setCameraPreview(const QPixmap& pixmap) override { cameraPreviews.push_back(pixmap); }
    void setRecordingPreview(const kova::TDateTime& time, const QPixmap& pixmap) override
    {
        // The time is kept as its plain double, so a test can compare it directly, as with
        // 45000.5.
        recordingPreviews.emplace_back(time.value(), pixmap);
    }
    void clearAndHide() override
    {
        log_.add("clear and hide");
        // The list gives up its current uid here, so a camera that is current after the next
        // showing was chosen again by the controller.
        cameras_.clearCurrentUid();
        screen_.hide();
    }
    void setCurrentCameraCallback(CurrentCamera callback) override { currentCamera_ = std::move(callback); }
    void setItemDoubleClickedCallback(RecordingChosen callback) override { recordingChosen = std::move(callback); }
    void setPreviewRequestCallback(PreviewWanted callback) override { previewWanted = std::move(callback); }
    void setCameraImageRequestCallback(CameraImageWanted callback) override { cameraImageWanted = std::move(callback); }

    // The picker as a view of the server summaries.
    void update(const GenericModel*) override { pickerUpdates.push_back(-1); }
    // Keeps the code as given, while the overload without a code records -1; a test can thus tell
    // which one was called.
    void update(const GenericModel*, int code) override { pickerUpdates.push_back(code); }

    // The camera list's shown uids, in row order.
    std::vector<QString> shownCameras() const
    {
        std::vector<QString> uids;
        // Reads the rows of the list's own model rather than the device controller, so cameras of
        // other servers that the list leaves out do not appear.
        for (int row = 0; row < cameras_.model()->rowCount(); ++row) {
            uids.push_back(::columnData(cameras_.model()->index(row, 0), QStringLiteral("Uid")).toString());
        }
        return uids;
    }

    // Set by the controller through the setters above; serverChosen(1), for example, plays a user
    // picking the second server.
    ServerChosen serverChosen;
    RecordingChosen recordingChosen;
    PreviewWanted previewWanted;
    CameraImageWanted cameraImageWanted;
    // One entry for each call, repeats included: the size tells how often the controller called,
    // back() what it set last.
    std::vector<uint64_t> serverIds;
    std::vector<int> deviceIds;
    std::vector<QPixmap> cameraPreviews;
    std::vector<std::pair<double, QPixmap>> recordingPreviews;
    std::vector<int> pickerUpdates;

private:
    EdgeLog& log_;
    // Has to stay declared before cameras_, which is constructed with its address; members are
    // built in this order and destroyed in reverse.
    QWidget screen_;
    ClientListView cameras_;
    CurrentCamera currentCamera_;
};

// The preview cache: notes the camera a picture was queued for, hands the queued pictures to the ready
// callback when they are taken, and notes the camera current then. queueImage and queueCameraImage may come
// from any thread.
class EdgeFakePreviewCache : public edge_recording::IPreviewImageCache {
public:
    struct Queued {
        double time = 0;
        QImage image;
        // The thread that queued the picture, for tests that care where it was delivered from.
        std::thread::id thread;
        // The camera the picture was queued for; none through queueImage.
        bool hasCamera = false;
        // Means something only when hasCamera is true; otherwise both ids stay 0.
        uint64_t serverId = 0;
        int deviceId = 0;
    };
    // One record for two lists: in requests it is the camera and time asked for, in taken the
    // camera current at the taking and the time of the picture.
    struct Taken {
        uint64_t serverId = 0;
        int deviceId = 0;
        double time = 0;
    };

    void request(uint64_t serverId, int deviceId, const kova::TDateTime& time) override
    {
        // Noted before the fetch and even when no fetch callback is set. The fetch runs inside
        // this call and is given the time but not the camera.
        requests.push_back({serverId, deviceId, time.value()});
        if (fetch_) {
            fetch_(time, 0, 0);
        }
    }
    void queueImage(const kova::TDateTime& time, const QImage& image) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The camera fields are left out, so they keep their defaults and hasCamera stays false.
        queued_.push_back({time.value(), image, std::this_thread::get_id()});
        // This second copy survives both taking and clearing, so queuedSoFar still reports
        // pictures that have left the queue.
        everQueued_.push_back(queued_.back());
    }
    void queueCameraImage(const kova::TDateTime& time, const QImage& image, uint64_t serverId, int deviceId) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queued_.push_back({time.value(), image, std::this_thread::get_id(), true, serverId, deviceId});
        everQueued_.push_back(queued_.back());
    }
    // Hands over the oldest picture. The ids are those of the camera current now, which can differ
    // from the one the picture was queued for. On an empty queue nothing is noted and no callback
    // runs.
    void takeQueuedImage(uint64_t serverId, int deviceId) override
    {
        // Copied out so that the lock ends with the inner block. The ready callback then runs
        // unlocked and may call back into the cache; std::mutex is not recursive, so doing that
        // under the lock could deadlock.
        Queued front;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (queued_.empty()) {
                return;
            }
            front = queued_.front();
            queued_.pop_front();
        }
        taken.push_back({serverId, deviceId, front.time});
        if (ready_) {
            // Converted only here because a QPixmap belongs to the GUI thread, while a QImage can
            // be filled on any thread; this method is therefore called on the GUI thread.
            ready_(kova::TDateTime(front.time), QPixmap::fromImage(front.image));
        }
    }
    void clearQueue() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queued_.clear();
        // Counts calls, not emptied pictures: clearing an empty queue raises it too.
        ++clears;
    }
    void setRequestCallback(Fetch callback) override { fetch_ = std::move(callback); }
    void setReadyCallback(Ready callback) override { ready_ = std::move(callback); }

    // Returns a copy made under the lock, so the caller can walk it while other threads go on
    // queueing.
    std::vector<Queued> queuedSoFar() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return everQueued_;
    }
    size_t waiting() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return queued_.size();
    }

    // Neither this list nor taken is guarded by mutex_, so request, takeQueuedImage and the reads
    // of a test belong on one thread.
    std::vector<Taken> requests;
    std::vector<Taken> taken;
    int clears = 0;

private:
    // Mutable so that the const readers can lock it.
    mutable std::mutex mutex_;
    std::deque<Queued> queued_;  // Guarded by mutex_.
    std::vector<Queued> everQueued_;  // Guarded by mutex_.
    Fetch fetch_;
    Ready ready_;
};

// Notes what is asked and never answers by itself. A test calls imageCallback when it wants a
// reply, which lets it deliver a late one or one for another camera.
class EdgeFakeRequester : public edge_recording::IPreviewImageRequester {
public:
    struct Asked {
        std::string uid;
        uint64_t serverId = 0;
        int deviceId = 0;
        QSize size;
    };
    void requestImage(const std::string& uid, uint64_t serverId, int deviceId, const QSize& size) override
    {
        asked.push_back({uid, serverId, deviceId, size});
    }
    void setImageCallback(ImageCallback callback) override { imageCallback = std::move(callback); }
    void onImageReceived(uint64_t, const vms_common::kova_core::TDatabaseImage&) override {}
    std::vector<Asked> asked;
    ImageCallback imageCallback;
};

class EdgeFakeRequestView : public EdgeRequestView {
public:
    explicit EdgeFakeRequestView(EdgeLog& log) : log_(log) {}
    QWidget* widget() override { return &screen; }
    void init() override { log_.add("requests init"); }
    void deactivate() override { log_.add("requests deactivate"); }
    void setDeviceNameLookup(kova::TSharedSafeTypedList<vms_common::kova_core_types::TDeviceNameLookup*>* list) override
    {
        // Only the pointer is kept; the list stays with the caller.
        names = list;
    }
    QWidget screen;
    kova::TSharedSafeTypedList<vms_common::kova_core_types::TDeviceNameLookup*>* names = nullptr;

private:
    EdgeLog& log_;
};

// The init and disconnect lines carry the page's visibility at that moment, which pins their order
// against showing and hiding: "servers init, shown 0" means the model was connected while the page
// was still hidden.
class EdgeFakeServersView : public EdgeServersView {
public:
    explicit EdgeFakeServersView(EdgeLog& log) : log_(log) {}
    QWidget* widget() override { return &page; }
    void init() override { log_.add(std::string("servers init, shown ") + (page.isVisible() ? "1" : "0")); }
    void disconnectModel() override
    {
        log_.add(std::string("servers disconnect, shown ") + (page.isVisible() ? "1" : "0"));
    }
    void setReadOnly(bool readOnly) override { log_.add(std::string("servers read-only ") + (readOnly ? "1" : "0")); }
    // Lives inside the view, so a pointer to it survives moving the owning unique_ptr but not the
    // destruction of the view.
    QWidget page;

private:
    EdgeLog& log_;
};

}  // namespace edge_test
