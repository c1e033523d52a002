// One monitor on which the client shows layouts. A screen of this computer (kind 0) has a window with its
// monitor bar and a full-screen layout (screenWindow(), MonitorScreenWindow). The monitors controller
// creates, owns and lists the monitors; the layout controller reaches them through ILayoutMonitorView.
//
//   TKovaMonitor monitor(mediaService, thumbnails);
//   monitor.setScreenIndex(0);
//   monitor.setTag("0");
//   monitor.setType(ILayoutMonitorView::kLocalScreen);  // makes the window, its bar and the full-screen layout
//   monitor.onChanged = [&] { model.notifyViews(3); };
//   monitor.screenWindow().showWindow(true);            // full screen on its screen
//
// Decoders (kind 1) and other clients' monitors (kind 2) reach their station or client through the
// monitor's peer link (peer(), MonitorPeerLink), which reads the monitor's name, address, kind and size.
//
// UI thread, but for the peer link's callbacks: the name and the address are written under the monitor's
// mutex and read under it, the kind, the notify flag and the size are atomic.
#pragma once

#include "client/monitors/monitor_peer_link.h"
#include "client/monitors/monitor_screen_identity.h"
#include "client/monitors/monitor_screen_window.h"
#include "client/viewer/controllers/layout_monitor_view.h"
#include "common/base/threads/thread_locks.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

namespace kova {
class TDateTime;
class TIniFile;
}  // namespace kova

// A monitor's section of the local monitors file or of the user's monitors text, as read and written.
struct MonitorSection {
    int32_t kind = ILayoutMonitorView::kLocalScreen;
    std::string name;
    std::string address;
    std::string id;
    std::string tag;
    int32_t screenIndex = -1;
    bool primary = false;
    bool active = false;
    bool startup = false;
    int32_t pixelWidth = 0;
    int32_t pixelHeight = 0;
    std::string plugName;
    std::string oldTag;
    std::string screenSerial;
    std::set<uint64_t> migratedServers;

    bool operator==(const MonitorSection& other) const;
    bool operator!=(const MonitorSection& other) const { return !(*this == other); }
};

class TKovaMonitor : public ILayoutMonitorView {
public:
    // The services a monitor hands on: the media service goes to its full-screen layout, the thumbnail
    // requester to its window's live menu.
    using MediaServiceRef = MonitorScreenWindow::MediaServiceRef;
    using ThumbnailRef = MonitorScreenWindow::ThumbnailRef;

    // Kind -1, screen index -1, no window: everything else comes from the setters.
    TKovaMonitor(MediaServiceRef mediaService, ThumbnailRef thumbnails);
    // Stops the peer link, then deletes the screen window. A layout shown in the window lives in its layout
    // area: it is deleted or taken out (TLayout::setContainer(nullptr)) before the monitor goes.
    ~TKovaMonitor() override;
    TKovaMonitor(const TKovaMonitor&) = delete;
    TKovaMonitor& operator=(const TKovaMonitor&) = delete;

    // ---- ILayoutMonitor / ILayoutMonitorView
    int32_t kind() const override { return kind_; }
    bool isActive() const override { return active_; }
    std::string tag() const override { return tag_; }
    // A copy under the monitor's mutex: the peer link reads it on its threads.
    std::string name() const override;
    TLayout* layout() const override { return activeLayout_; }
    // Through the peer link (MonitorPeerLink::send).
    bool send(vms_common::network::TNVPacket& packet) override { return peer_->send(packet); }
    bool isSelected() const override { return selected_; }
    bool isPrimary() const override { return primary_; }
    // A screen's window stays hidden until the controller shows it, and while the monitor is not in use.
    bool isHidden() const override { return screenWindow_->isWindowHidden() || !active_; }
    // Sets the selected flag only; the monitors model clears the others'.
    void select() override { selected_ = true; }
    // The monitor's id (32 hexadecimal digits).
    std::string identifier() const override { return id_; }
    // A copy under the monitor's mutex, as the name.
    std::string address() const override;
    // The 1-based position in the monitors list.
    int number() const override { return position_; }
    void setLayout(TLayout* layout) override;
    TLayout* previousLayout() const override { return previousLayout_; }
    void setOriginalLayout() override { previousLayout_ = activeLayout_; }
    QWidget* layoutContainer() const override;
    QScrollArea* layoutScrollArea() const override;
    QWidget* window() const override;
    TFullScreenLayout* fullScreenLayout() const override { return screenWindow_->fullScreenLayout(); }
    // The bar shows the monitor's state again.
    void layoutChanged() override { screenWindow_->applyMonitorBarHidden(); }
    // A layout was sent to the decoder or the other client: the monitor list's views show it again. No
    // setting of the monitor changed, so this is not the changed callback (which marks the settings
    // changed and would have every logout after a login with decoders ask to save them).
    void reportChanged() override
    {
        if (onShownChanged) {
            onShownChanged();
        }
    }

    // ---- Setters (UI thread). Those marked "notify" end with the changed callback while notify is on.
    // Blank (spaces only) or unchanged: nothing; else the name takes the text untrimmed; notify.
    void setName(const std::string& name);
    // Changed: the peer link forgets the peer's size and the address is taken; notify.
    void setAddress(const std::string& address);
    // Unchanged: nothing. Kind 0 makes the window, its bar and the full-screen layout
    // (MonitorScreenWindow::createPanels); notify.
    void setType(int32_t kind);
    // Kind 0 in use: geometry and primary flag from its screen, then full screen when the window is allowed;
    // not in use: hidden when allowed; notify.
    void setActive(bool active);
    // Stored and passed to the bar; logged; no notify.
    void setPrimary(bool primary);
    void setStartup(bool startup);  // notify
    // With a window: stored, the window moved or resized keeping the other value; notify.
    void setX(int x);
    void setY(int y);
    void setWidth(int width);
    void setHeight(int height);
    // The full-screen layout's edit mode.
    void setEditMode(bool on);
    // The bar's clock and the active layout's clock panels take the time.
    void updateTime(const kova::TDateTime& time);

    // Plain values (no notification).
    void setId(const std::string& id) { id_ = id; }
    void setTag(const std::string& tag) { tag_ = tag; }
    void setScreenIndex(int32_t index) { screenIndex_ = index; }
    void setPosition(int32_t position) { position_ = position; }
    void setSelected(bool selected) { selected_ = selected; }
    // The size alone, no window moved (the peer's monitor size for kinds 1 and 2); safe off the UI thread.
    void setSize(int32_t width, int32_t height);
    void setNotify(bool on) { notify_ = on; }
    void setInVideoWall(bool inWall) { inVideoWall_ = inWall; }
    // Set while this client shows the monitor's layout as a remote layout.
    void setRemoteView(bool on) { remoteView_ = on; }

    // ---- Queries
    const std::string& id() const { return id_; }
    // The tag as a Qt text, refreshed from the tag.
    const QString& tagText();
    int32_t screenIndex() const { return screenIndex_; }
    int32_t position() const { return position_; }
    bool isStartup() const { return startup_; }
    bool notifyEnabled() const { return notify_; }
    bool isInVideoWall() const { return inVideoWall_; }
    bool isRemoteView() const { return remoteView_; }
    int32_t left() const { return left_; }
    int32_t top() const { return top_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    // The screen a stored local monitor claims and its tag's migration (plain values, no notification).
    MonitorScreenIdentity& screenIdentity() { return screenIdentity_; }
    const MonitorScreenIdentity& screenIdentity() const { return screenIdentity_; }

    // ---- The peer (kinds 1 and 2)
    MonitorPeerLink& peer() { return *peer_; }
    const MonitorPeerLink& peer() const { return *peer_; }

    // ---- The monitor's section of the local monitors file (and of the user's monitors text)
    // Writes the keys in their order; "oldtag", "screenserial" and "migratedservers" are removed while
    // empty; "migratedservers" holds the ids ascending, as decimal texts joined by ",".
    void saveToIni(kova::TIniFile& ini, const std::string& section) const
    {
        writeSection(ini, section, storedSection());
    }
    // applySection of readSection.
    void loadFromIni(const kova::TIniFile& ini, const std::string& section) { applySection(readSection(ini, section)); }
    // The section as a record, nothing built: a primary monitor reads as active whatever "active" says; a
    // "migratedservers" piece that is no unsigned 64-bit number is skipped and logged, the other pieces and
    // keys are still read.
    static MonitorSection readSection(const kova::TIniFile& ini, const std::string& section);
    // The record's keys written as saveToIni writes them.
    static void writeSection(kova::TIniFile& ini, const std::string& section, const MonitorSection& stored);
    // Takes the record with notify off (no changed callback); its servers join those already noted. The kind
    // goes through setType, so a screen gets its window.
    void applySection(const MonitorSection& stored);
    // What saveToIni writes.
    MonitorSection storedSection() const;

    // ---- The window (kind 0)
    MonitorScreenWindow& screenWindow() { return *screenWindow_; }
    const MonitorScreenWindow& screenWindow() const { return *screenWindow_; }

    // ---- Callbacks, each skipped while empty
    std::function<void()> onChanged;
    // What the monitor shows changed (reportChanged), its settings did not.
    std::function<void()> onShownChanged;

private:
    void notifyChanged();

    TLayout* activeLayout_ = nullptr;  // Not owned.
    TLayout* previousLayout_ = nullptr;  // Not owned.
    std::atomic<bool> notify_{true};
    std::atomic<int32_t> kind_{-1};
    mutable kova::TMutex identityMutex_;
    std::string address_;  // Guarded by identityMutex_.
    std::string name_;  // Guarded by identityMutex_.
    int32_t screenIndex_ = -1;
    bool primary_ = false;
    bool active_ = false;
    bool startup_ = false;
    int32_t position_ = 0;
    std::string id_;
    std::string tag_;
    QString tagText_;
    MonitorScreenIdentity screenIdentity_;
    std::atomic<int32_t> width_{0};
    std::atomic<int32_t> height_{0};
    int32_t left_ = 0;
    int32_t top_ = 0;
    bool selected_ = false;
    bool inVideoWall_ = false;
    bool remoteView_ = false;
    // Made in the constructor; the screen window after the values it reads, the peer link last, so that it
    // goes first.
    std::unique_ptr<MonitorScreenWindow> screenWindow_;
    std::unique_ptr<MonitorPeerLink> peer_;
};
