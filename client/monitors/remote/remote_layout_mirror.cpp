/*
 * Shows the layout of another client's monitor on a local screen and sends the user's input back
 * to it. Mouse events and selections become action packets for the remote monitor; its replies are
 * parsed in the packet handler and posted to the UI thread, where a layout state replaces the
 * mirrored layout and an error text is shown. setRemoteKovaMonitor opens the channel, bind
 * attaches the screen, and close undoes both, shows the former layout again and restores the local
 * playback time. Posted work reaches the mirror through a weak token, since the mirror may be gone
 * when it runs.
 */
#include "client/monitors/remote/remote_layout_mirror.h"

#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitor_messages.h"
#include "client/monitors/remote/remote_monitor_bar_view.h"
#include "client/viewer/layouts/layout_full_screen.h"
#include "client/widgets/controls/custom_label.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "common/base/ini/ini_file.h"
#include "common/macros/actions/macro_action.h"
#include "common/macros/signals/signal_viewer.h"
#include "common/model/functions/peer_text_cipher.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"
#include "common/system/messages/message_poster.h"

#include <QCoreApplication>
#include <QMessageBox>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// The code of a function posted to the UI thread.
constexpr int kRemoteLayoutPostFunction = 112;
// The bar sits below the monitor bar of the window unless it is asked to the top.
constexpr int kRemoteBarOffset = 42;

// Relayed pointer moves, counted over the whole process: every fourth is sent, the others are dropped
// (the other client replays each move it gets).
unsigned remoteRelayedMoves = 0;

// Posts the function with the layout's token; it runs only while the layout still exists.
void postToRemoteLayout(const std::weak_ptr<RemoteLayoutMirror*>& token, std::function<void(RemoteLayoutMirror&)> work)
{
    // The token is locked when the function runs, not when it is posted. It keeps only the cell
    // with the pointer alive, not the layout itself, so layouts have to be destroyed on the UI
    // thread: there the destructor cannot run between the lock and the work.
    postObject(kRemoteLayoutPostFunction, std::make_shared<std::function<void()>>([token, work = std::move(work)] {
                   vms_common::logger::guardedCall("RemoteLayoutMirror posted function", [&] {
                       if (std::shared_ptr<RemoteLayoutMirror*> layout = token.lock()) {
                           work(**layout);
                       }
                   });
               }));
}

// The local playback time as the controller has it after a move (what was asked for when nobody tells).
std::string remoteLocalTimeText(const std::function<kova::TDateTime()>& local, double asked)
{
    return (local ? local() : kova::TDateTime(asked)).format("yyyy-mm-dd hh:nn:ss.zzz");
}

}  // namespace

RemoteLayoutMirror::RemoteLayoutMirror()
    : layoutIni_(std::make_shared<kova::TIniFile>(nullptr, false)), bar_(new RemoteMonitorBarView),
      alive_(std::make_shared<RemoteLayoutMirror*>(this))
{
    // Stays hidden until applyLayoutState has a layout to show and a window to put it in.
    bar_->hide();
    bar_->onClose = [this] { close(); };
    // A click on the background still clears the selection (the layout's own handler); press and release
    // also go to the other client.
    background->onMousePress = [this](QCustomLabel*, int x, int y) { relayBackgroundMouseDown(x, y); };
    background->onMouseRelease = [this](QCustomLabel*, int x, int y) { relayBackgroundMouseUp(x, y); };
}

RemoteLayoutMirror::~RemoteLayoutMirror()
{
    // The token goes first, so functions already posted find no layout; then the handler is
    // removed, so that no further ones are posted.
    alive_.reset();
    if (remoteKovaMonitor_ != nullptr) {
        remoteKovaMonitor_->peer().setPacketHandler({});
    }
    // bar_ can be null by now, as the tests elsewhere allow for; deleting null does nothing.
    delete bar_.data();
}

QWidget* RemoteLayoutMirror::overlayWidget() const
{
    return bar_.data();
}

RemoteMonitorBarView* RemoteLayoutMirror::bar() const
{
    return bar_.data();
}

void RemoteLayoutMirror::bind(ILayoutMonitorView* screen)
{
    // When the mirror moves to another screen, the old one has to lose its relay and its remote
    // mark, or it would go on sending input here. Binding the same screen again skips this.
    if (boundMonitor != nullptr && boundMonitor != screen) {
        setRelayOnFullScreen(boundMonitor, nullptr);
        if (auto* old = dynamic_cast<TKovaMonitor*>(boundMonitor)) {
            old->setRemoteView(false);
        }
    }
    TLayoutRemote::bind(screen);
    setRelayOnFullScreen(screen, this);
    if (auto* monitor = dynamic_cast<TKovaMonitor*>(screen)) {
        monitor->setRemoteView(true);
    }
}

void RemoteLayoutMirror::setRelayOnFullScreen(ILayoutMonitorView* screen, IRelayMouseEvents* relay)
{
    if (screen == nullptr) {
        return;
    }
    if (TFullScreenLayout* fullScreen = screen->fullScreenLayout()) {
        fullScreen->setMouseRelay(relay);
    }
}

void RemoteLayoutMirror::setRemoteKovaMonitor(ILayoutMonitorView* monitor)
{
    // The former monitor is detached before it is replaced, otherwise its messages would still be
    // posted to this layout. A null argument therefore simply ends the connection.
    if (remoteKovaMonitor_ != nullptr) {
        remoteKovaMonitor_->peer().setPacketHandler({});
    }
    remoteMonitor_ = monitor;
    remoteKovaMonitor_ = dynamic_cast<TKovaMonitor*>(monitor);
    // With a new monitor the local playback time has to be saved afresh at its first state.
    playbackTimeSaved_ = false;
    if (remoteKovaMonitor_ != nullptr) {
        // The handler captures the token instead of this, because it can be called after the
        // layout is destroyed.
        std::weak_ptr<RemoteLayoutMirror*> token = alive_;
        remoteKovaMonitor_->peer().setPacketHandler(
            [token](const vms_common::network::TNVPacket* packet) { ReceivePacket(token, packet); });
    }
}

void RemoteLayoutMirror::setFormProperties(TfoViewerPanel* panel, DisplayType code)
{
    TLayout::setFormProperties(panel, code);
    if (panel == nullptr) {
        return;
    }
    panel->relayMouseEvents = this;
    // Selection is handled locally by this layout, while the mouse events of the panel go through
    // the relay set above.
    panel->onSelected = [this](TfoViewerPanel* selected) { setSelectedPanel(selected); };
}

// ---- Relayed commands

std::string RemoteLayoutMirror::panelText(const std::string& panelName, int x, int y) const
{
    // For monitor "Wall", layout "Lobby", panel "P1" and point 10,20 this gives
    // "Wall.Lobby.P1:10,20".
    return remoteMonitorName_ + "." + sectionName + "." + panelName + ":" + std::to_string(x) + "," + std::to_string(y);
}

void RemoteLayoutMirror::relayMouseDown(const std::string& panelName, int x, int y)
{
    // Makes the next applied state count as the answer to this press; applyLayoutState then does
    // not save the playback time for it.
    mouseDownPending_ = true;
    sendCommand("layoutobjectmousedown", panelText(panelName, x, y));
}

void RemoteLayoutMirror::relayMouseMove(const std::string& panelName, int x, int y)
{
    ++remoteRelayedMoves;
    // The counter is shared by all mirrors and not reset at a press, so a short drag may send no
    // move at all; relayMouseUp makes up for that.
    if (remoteRelayedMoves % 4 == 0) {
        sendCommand("layoutobjectmousemove", panelText(panelName, x, y));
    }
}

void RemoteLayoutMirror::relayMouseUp(const std::string& panelName, int x, int y)
{
    const std::string text = panelText(panelName, x, y);
    // An unthinned move to the release point: the last moves may have been dropped, and the other
    // client would otherwise get the release with the pointer still at an older place.
    sendCommand("layoutobjectmousemove", text);
    sendCommand("layoutobjectmouseup", text);
}

void RemoteLayoutMirror::relayDoubleClick(const std::string& panelName, int x, int y)
{
    sendCommand("layoutobjectdblclick", panelText(panelName, x, y));
}

void RemoteLayoutMirror::relayWheel(const std::string& panelName, int delta, int x, int y)
{
    // The delta follows the point as a third number, as in "Wall.Lobby.P1:10,20,-120".
    sendCommand("layoutobjectmousewheel", panelText(panelName, x, y) + "," + std::to_string(delta));
}

void RemoteLayoutMirror::relayBackgroundMouseDown(int x, int y)
{
    sendCommand("layoutobjectmousedown",
                remoteMonitorName_ + "." + sectionName + ":" + std::to_string(x) + "," + std::to_string(y));
}

void RemoteLayoutMirror::relayBackgroundMouseUp(int x, int y)
{
    sendCommand("layoutobjectmouseup",
                remoteMonitorName_ + "." + sectionName + ":" + std::to_string(x) + "," + std::to_string(y));
}

void RemoteLayoutMirror::sendCommand(const std::string& command, const std::string& value)
{
    if (remoteMonitor_ == nullptr) {
        return;
    }
    vms_common::kova_core_client::ActionViewer action(command);
    action.setString("value", value);
    // Each command is a sequence of its own: number 0, and already marked as the end.
    action.setSequenceId(0);
    action.endOfSequence = true;
    vms_common::network::TNVPacket packet(0);
    action.writeTo(packet);
    remoteMonitor_->send(packet);
}

void RemoteLayoutMirror::sendSelectDevice(uint64_t serverId, int32_t deviceId, int panelId, const std::string& layoutId)
{
    if (remoteMonitor_ == nullptr) {
        return;
    }
    vms_common::kova_core_client::ActionViewer action("SelectDevice");
    action.setDeviceId(deviceId);
    action.setServerId(serverId);
    action.setSequenceId(0);
    action.endOfSequence = true;
    // The panel and layout ids tell the other client where the device is to appear.
    action.setInteger("panelid", panelId);
    action.setString("layoutid", layoutId);
    vms_common::network::TNVPacket packet(0);
    action.writeTo(packet);
    remoteMonitor_->send(packet);
}

void RemoteLayoutMirror::sendSelectCameraSequence(const std::string& value, int panelId, const std::string& layoutId)
{
    if (remoteMonitor_ == nullptr) {
        return;
    }
    vms_common::kova_core_client::ActionViewer action("SelectCameraSequence");
    // No single device is meant, so both ids are 0 and the value carries the sequence.
    action.setDeviceId(0);
    action.setServerId(0);
    action.setString("value", value);
    action.setSequenceId(0);
    action.endOfSequence = true;
    action.setInteger("panelid", panelId);
    action.setString("layoutid", layoutId);
    vms_common::network::TNVPacket packet(0);
    action.writeTo(packet);
    remoteMonitor_->send(packet);
}

// ---- Received messages

void RemoteLayoutMirror::ReceivePacket(const std::weak_ptr<RemoteLayoutMirror*>& token,
                                       const vms_common::network::TNVPacket* packet)
{
    // Static, and given only the token: the handler must not touch members, as the layout may no
    // longer exist. Packets of other commands, and those that cannot be parsed, are dropped.
    if (packet == nullptr) {
        return;
    }
    const uint32_t command = packet->commandId();
    if (command == monitor_messages::kCmdLayoutState) {
        std::optional<monitor_messages::LayoutState> state = monitor_messages::readLayoutState(*packet);
        if (!state) {
            return;
        }
        // The function owns the parsed state, so nothing refers to the packet once the handler has
        // returned.
        postToRemoteLayout(token, [state = std::move(*state)](RemoteLayoutMirror& layout) {
            layout.applyLayoutState(state.layoutText, state.monitorName, state.kind, state.stateText,
                                    state.playbackTime);
        });
    } else if (command == monitor_messages::kCmdReplyText) {
        std::optional<std::string> text = monitor_messages::readFirstText(*packet);
        if (!text) {
            return;
        }
        postToRemoteLayout(token,
                           [text = std::move(*text)](RemoteLayoutMirror& layout) { layout.showRemoteError(text); });
    }
}

void RemoteLayoutMirror::applyLayoutState(const std::string& layoutText, const std::string& monitorName,
                                          const std::string& kind, const std::string& stateText, double playbackTime)
{
    remoteMonitorName_ = monitorName;
    // Only a state that names the controlled monitor, in any case, and has exactly this kind is
    // applied. States still queued when control ends also stop here, as remoteMonitor_ is null by
    // then.
    if (remoteMonitor_ == nullptr ||
        QString::fromStdString(monitorName)
                .compare(QString::fromStdString(remoteMonitor_->name()), Qt::CaseInsensitive) != 0 ||
        kind != "RemoteLayout") {
        return;
    }
    if (pendingLayout != nullptr && onLayoutReplaced) {
        onLayoutReplaced(pendingLayout);
    }
    setLayoutVisible(false);
    // A text that carries the enciphered prefix but does not decipher is taken as no layout.
    layoutIni_->setText(vms_common::kova_core::decipherFromPeer(layoutText, "remote layout state").value_or(""));
    const std::vector<std::string> sections = layoutIni_->getSections();
    if (sections.empty()) {
        return;
    }
    // The first section names the layout. The callback runs before sectionName changes, so a
    // listener still sees the name being replaced.
    if (sections.front() != sectionName && onLayoutReplaced) {
        onLayoutReplaced(this);
    }
    // The local time is saved once per connection. Saving it at later states would store the
    // remote time set further down, and close would then restore the wrong one. A state that
    // answers a press only uses up the flag.
    if (mouseDownPending_) {
        mouseDownPending_ = false;
    } else if (getPlaybackDateTime && !playbackTimeSaved_) {
        savedPlaybackTime_ = getPlaybackDateTime();
        playbackTimeSaved_ = true;
    }
    sectionName = sections.front();
    loadFromIni(layoutIni_);
    loadPanelsFromIni(false);
    setEditMode(false);

    // Switched off while the listener runs, so that a show it causes does not reload the panels
    // just loaded, then put back to its former value.
    const bool reload = reloadOnShow;
    reloadOnShow = false;
    if (onLayoutReceived) {
        kova::TIniFile state(nullptr, false);
        state.setText(stateText);
        onLayoutReceived(&state);
    }
    reloadOnShow = reload;
    if (onPlaybackDateTimeChosen) {
        onPlaybackDateTimeChosen(kova::TDateTime(playbackTime));
    }
    vms_common::logger::Logger::instance().debugf("Remote layout '%s' applied, local playback time %s",
                                                  sectionName.c_str(),
                                                  remoteLocalTimeText(getPlaybackDateTime, playbackTime).c_str());
    if (boundMonitor != nullptr && boundMonitor->window() != nullptr && bar_) {
        // Qt hides a widget when its parent changes, so show has to follow setParent; raise puts
        // the bar above the window's other children.
        bar_->setParent(boundMonitor->window());
        bar_->show();
        bar_->raise();
        bar_->setTitle(remoteMonitor_->name() + " (" + remoteMonitor_->address() + ") - " + sectionName);
        placeBar();
    }
}

void RemoteLayoutMirror::showRemoteError(const std::string& text)
{
    // The received text serves as the translation key; Qt returns it unchanged when there is no
    // translation.
    const QString translated = QCoreApplication::translate("QObject", text.c_str());
    if (showWarning) {
        showWarning(translated);
    } else {
        QCustomMessageBox box(QMessageBox::Warning, QString(), translated, QMessageBox::Ok, nullptr,
                              Qt::FramelessWindowHint);
        box.exec();
    }
    const std::string host = remoteMonitor_ != nullptr ? remoteMonitor_->address() : std::string("unknown host");
    vms_common::logger::Logger::instance().debugf("remote monitor error : '%s', from host : %s",
                                                  translated.toUtf8().constData(), host.c_str());
    // A refused request for the layout state ends the attempt to take control; an active mirror stays.
    if (!bound && remoteMonitor_ != nullptr) {
        setRemoteKovaMonitor(nullptr);
    }
}

// ---- Ending remote control

void RemoteLayoutMirror::close()
{
    // A second close, or one before a screen is bound, does nothing.
    if (!bound) {
        return;
    }
    // Local copies, because the members are reset on the way while the screen and the former
    // layout are still needed below.
    ILayoutMonitorView* screen = boundMonitor;
    TLayout* former = pendingLayout;
    sectionName = std::string();
    // Unbound before the former layout is shown, so that the controller shows it instead of keeping it.
    setRelayOnFullScreen(screen, nullptr);
    if (auto* monitor = dynamic_cast<TKovaMonitor*>(screen)) {
        monitor->setRemoteView(false);
    }
    TLayoutRemote::unbind();
    if (onShowLayoutRequested) {
        onShowLayoutRequested(former, screen, false, false);
    }
    if (bar_) {
        bar_->hide();
        // Taken out of the window, which would delete the bar along with its other children when
        // it is destroyed; the bar is used again for the next layout.
        bar_->setParent(nullptr);
    }
    pendingLayout = nullptr;
    // Its later messages are no longer ours.
    setRemoteKovaMonitor(nullptr);
    if (onPlaybackDateTimeChosen) {
        onPlaybackDateTimeChosen(savedPlaybackTime_);
    }
    // Before the layout's line, which tells the end: whoever waits for it finds the time already written.
    vms_common::logger::Logger::instance().debugf(
        "Remote control ended, local playback time %s",
        remoteLocalTimeText(getPlaybackDateTime, savedPlaybackTime_.value()).c_str());
    vms_common::logger::Logger::instance().debugf("Remote control ended, layout '%s' shown again",
                                                  former != nullptr ? former->sectionName.c_str() : "");
    // Zeroed only after the last use: setRemoteKovaMonitor above has reset the saved flag but left
    // the time itself.
    savedPlaybackTime_ = kova::TDateTime(0);
}

void RemoteLayoutMirror::setBarAtTop(bool atTop)
{
    // May be set before a screen is bound: placeBar then returns at once, and the next applied
    // state places the bar accordingly.
    barAtTop_ = atTop;
    placeBar();
}

void RemoteLayoutMirror::placeBar()
{
    if (boundMonitor == nullptr || bar_ == nullptr) {
        return;
    }
    QWidget* window = boundMonitor->window();
    if (window == nullptr) {
        return;
    }
    // Centred by whole numbers: a window 1920 wide and a bar 400 wide give 959 - 200 = 759. The
    // place is worked out only when this is called and does not follow a resize by itself.
    bar_->move((window->width() - 1) / 2 - bar_->width() / 2, barAtTop_ ? 0 : kRemoteBarOffset);
}
