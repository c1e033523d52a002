// LAN discovery: finds recording servers, video-wall clients with their monitors, video decoders and
// remote monitor stations by UDP broadcast, and answers the same broadcast from other machines. A
// background task: each run sends a request when one is due (at most one per 30 seconds) and listens for
// answers for a while; the owners read the four lists after the run.
//
//   auto* task = new TTaskKovaDiscover(-1, true);        // idle: sockets not started
//   task->product = "Vexor Client";
//   task->version = "2.2";
//   task->onDisposed = [](Task*) { postMessage(49, ...); };
//   task->installCallbacks();
//   task->setMode(0, false);                             // recording servers, any free local port
//   taskThread.AddTask(task);
//   ... message 49 on the UI thread:
//   { kova::TReadLocker reader(*task->servers->lock); ... }
//   task->setMode(-1, true);
//
// Requests and answers are NVPackets in UDP datagrams (a packet may span several datagrams of one
// sender). Ports: 51410 recording servers, 51411 video walls and the wall's answerer, 51412 stations.
//
// Threads: run, the datagram callback and the dispatcher run on the thread that runs the task; the four
// lists are shared with the UI thread under their locks. The setters are called while the task is not
// running; cancel() may be called from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "common/base/strings/string_list.h"
#include "common/model/discovery/device_description.h"
#include "common/system/datetime/date_time.h"
#include "common/system/threads/task.h"

namespace vms_common::network {
class TNVPacket;
class TNVPacketParser;
class TUdpServerList;
}  // namespace vms_common::network

namespace vms_common::kova_core {

class TTaskKovaDiscover : public KovaTask::Task {
public:
    static constexpr int kServerPort = 51410;
    static constexpr int kWallPort = 51411;
    static constexpr int kStationPort = 51412;
    static constexpr uint32_t kRequest = 0x20020003;
    static constexpr uint32_t kRequestOther = 0x2002000B;
    static constexpr uint32_t kAnswer = 0x30020001;
    static constexpr uint32_t kNameList = 0x400200D0;
    // Kind codes of the answerers that are not recording servers.
    static constexpr int32_t kKindDecoder = 1;
    static constexpr int32_t kKindStation = 4;

    // mode: -1 idle, 0 recording servers, 1 remote monitor stations, 2 video walls.
    TTaskKovaDiscover(int mode, bool fixedPort);
    // For tests: the sockets over a prepared list.
    TTaskKovaDiscover(int mode, bool fixedPort, std::unique_ptr<network::TUdpServerList> udp);
    ~TTaskKovaDiscover() override;

    void setMode(int mode, bool fixedPort);
    // Answer only, never request; answers are followed by the name list. Restarts the sockets on 51411.
    void setPassive(bool passive);
    // true: starts the sockets unless started (false when that fails); false: stops them.
    bool enable(bool on);
    // Connects the sockets to the parser and the parser to the dispatcher; once, after configuring.
    void installCallbacks();
    bool callbacksInstalled() const;
    void detach();
    void setTargetAddress(const std::string& address);
    std::string targetAddress() const { return targetAddress_; }
    void resetLastRequestTime();
    kova::TDateTime lastRequestTime() const { return lastRequestTime_; }
    void setAnnouncedNames(const kova::StringList& names);
    const kova::StringList& announcedNames() const { return announcedNames_; }

    // One pass: a request when due, then the listening rounds.
    void run() override;
    // Ends the listening of a run in progress (and of the next one) at once; from any thread.
    void cancel();
    // Undoes cancel for later runs.
    void resume();
    // For tests: the listening rounds of a run and the pause after each (20 and 100 ms).
    void setListening(int rounds, std::chrono::milliseconds pause);

    // A datagram from a sender: fed to the parser (a new sender drops unfinished bytes).
    void handleDatagram(const char* data, int length, const std::string& address, int port);
    // A complete packet from the current sender.
    void dispatch(network::TNVPacket& packet);

    int mode() const { return mode_; }
    bool passive() const { return passive_; }
    const std::string& peerAddress() const { return peerAddress_; }
    int peerPort() const { return peerPort_; }
    network::TUdpServerList& udp() { return *udp_; }

    std::string version;
    std::string product;
    uint8_t announceFlag = 0;
    // Seconds between requests.
    double requestInterval = 30;
    // Optional fillers of the answer (no owner sets them: answers hold an empty name and no entries).
    std::function<void(TDeviceDescriptionList&)> fillEntries;
    std::function<void(TDeviceDescription&)> fillOwnDescription;

    // Owned descriptions, each list under its lock.
    const std::unique_ptr<TDeviceDescriptionList> servers;
    const std::unique_ptr<TDeviceDescriptionList> decoders;
    const std::unique_ptr<TDeviceDescriptionList> stations;
    const std::unique_ptr<TDeviceDescriptionList> wallMonitors;

private:
    void sendRequest();
    void readAnswer(const network::TNVPacket& packet);
    void readNameList(const network::TNVPacket& packet);
    void answerSender();
    void sendTo(network::TNVPacket& packet);
    // Waits for the pause unless cancelled; false when cancelled.
    bool pause(std::chrono::milliseconds time);

    std::unique_ptr<network::TNVPacketParser> parser_;
    std::unique_ptr<network::TUdpServerList> udp_;
    std::unique_ptr<network::TNVPacket> request_;
    std::string targetAddress_ = "255.255.255.255";
    kova::TDateTime lastRequestTime_;
    bool passive_ = false;
    std::string peerAddress_;
    int peerPort_ = 0;
    kova::StringList announcedNames_;
    int mode_ = -1;
    int listenRounds_ = 20;
    std::chrono::milliseconds listenPause_{100};

    std::mutex cancelMutex_;
    std::condition_variable cancelled_;
    bool cancel_ = false;  // Guarded by cancelMutex_.
};

}  // namespace vms_common::kova_core
