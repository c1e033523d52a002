/*
 * Finds devices on the network over UDP and answers others that ask. run sends a request when one
 * is due and then receives in rounds; a datagram passes through handleDatagram into the packet
 * parser, which hands whole packets to dispatch, and from there answers and name lists fill the
 * device lists while requests are answered. The handlers take the sender from peerAddress_ and
 * peerPort_, which handleDatagram sets before feeding the parser. installCallbacks must have been
 * called for anything received to get this far. The device lists are changed under their own
 * locks, and cancel ends the listening from another thread.
 */
#include "common/server_link/discovery/kova_discover_task.h"

#include <algorithm>
#include <cstring>

#include "common/base/threads/thread_locks.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/network/nvpacket/nvpacket_parser.h"
#include "common/server_link/discovery/udp_server_list.h"

namespace vms_common::kova_core {

namespace {

constexpr uint32_t kDiscoverName = 0x40010013;
constexpr uint32_t kDiscoverExtra = 0x401100F4;
constexpr uint32_t kDiscoverEntryAddress = 0x40010006;
constexpr uint32_t kDiscoverEntryName = 0x40010001;
constexpr uint32_t kDiscoverFlag = 0x40110002;
// The largest packet a discovery sender may announce.
constexpr uint32_t kDiscoverMaxPacket = 5242880;
// Handed to the receive call of each round in run.
constexpr int kDiscoverReceiveBudgetMs = 5000;

// A field's data up to its first zero byte.
std::string discoverText(const network::NVItem& item)
{
    // memchr looks at no more than size bytes, so a field without a zero byte is taken whole, and
    // one holding "abc", a zero and more gives "abc".
    if (item.data == nullptr || item.size <= 0) {
        return std::string();
    }
    const auto* begin = reinterpret_cast<const char*>(item.data);
    const auto* end = static_cast<const char*>(std::memchr(begin, 0, static_cast<size_t>(item.size)));
    return std::string(begin, end != nullptr ? end : begin + item.size);
}

void discoverAddText(network::TNVPacket& packet, uint32_t id, const std::string& text)
{
    // The closing zero is part of the field, so an empty text still takes its place; readAnswer
    // and readNameList go by the position of such fields.
    packet.addField(id, text.c_str(), static_cast<int32_t>(text.size() + 1), network::NVKind::Field);
}

// The caller holds the list's write lock from this check to its Add, otherwise two answers from
// one address could both be added.
bool discoverHasAddress(const TDeviceDescriptionList& list, const std::string& address)
{
    return std::any_of(list.begin(), list.end(),
                       [&](const TDeviceDescription* description) { return description->ipAddress == address; });
}

}  // namespace

TTaskKovaDiscover::TTaskKovaDiscover(int mode, bool fixedPort)
    : TTaskKovaDiscover(mode, fixedPort, std::make_unique<network::TUdpServerList>())
{
}

TTaskKovaDiscover::TTaskKovaDiscover(int mode, bool fixedPort, std::unique_ptr<network::TUdpServerList> udp)
    : servers(std::make_unique<TDeviceDescriptionList>(true)), decoders(std::make_unique<TDeviceDescriptionList>(true)),
      stations(std::make_unique<TDeviceDescriptionList>(true)),
      wallMonitors(std::make_unique<TDeviceDescriptionList>(true)),
      parser_(std::make_unique<network::TNVPacketParser>(network::TNVPacketParser::kDefaultReuseThreshold)),
      udp_(std::move(udp)), lastRequestTime_(0.0)
{
    // Anyone on the network can send here: a length word may not make the parser hold more than this.
    parser_->setMaxPacketSize(kDiscoverMaxPacket);
    // Opens the sockets already, for any mode but -1, though nothing is received before run is
    // called.
    setMode(mode, fixedPort);
    // Built and finished once; sendRequest sends the same bytes each time.
    request_ = std::make_unique<network::TNVPacket>(kRequest);
    request_->finish();
    // In seconds; run divides it by 86400 to compare it with a time in days.
    requestInterval = 30;
}

TTaskKovaDiscover::~TTaskKovaDiscover()
{
    detach();
}

void TTaskKovaDiscover::setMode(int mode, bool fixedPort)
{
    mode_ = mode;
    // Stopped first, as the new port applies to the start below. With mode -1 the sockets stay
    // stopped.
    if (udp_->isStarted()) {
        udp_->stop();
    }
    switch (mode) {
    case 0:
        udp_->setPort(fixedPort ? kServerPort : 0);
        break;
    case 1:
        // fixedPort has no effect in this mode, unlike in modes 0 and 2, where false gives port 0.
        udp_->setPort(kStationPort);
        break;
    case 2:
        udp_->setPort(fixedPort ? kWallPort : 0);
        break;
    default:
        break;
    }
    if (mode != -1) {
        udp_->start();
    }
}

void TTaskKovaDiscover::setPassive(bool passive)
{
    // A passive task sends no requests of its own from run and adds the list of announced names to
    // its answers. Passing false changes the flag alone: the sockets stay on the port they have.
    passive_ = passive;
    if (passive) {
        udp_->stop();
        udp_->setPort(kWallPort);
        udp_->start();
    }
}

bool TTaskKovaDiscover::enable(bool on)
{
    if (on) {
        // The result tells whether the sockets are open, which DiscoveryResponseThread uses to
        // decide between listening and waiting for another try. Switching off gives true in every
        // case.
        return udp_->isStarted() || udp_->start();
    }
    if (udp_->isStarted()) {
        udp_->stop();
    }
    return true;
}

void TTaskKovaDiscover::installCallbacks()
{
    // Both functions capture this, so the task must not be destroyed while one of them can still
    // be called; the destructor goes through detach for that reason.
    udp_->setCallback([this](const char* data, int length, std::string address, int port) {
        handleDatagram(data, length, address, port);
    });
    parser_->OnReceivepacket = [this](network::TNVPacket* packet) { dispatch(*packet); };
}

bool TTaskKovaDiscover::callbacksInstalled() const
{
    // The parser's function stands for both, since detach clears that one.
    return static_cast<bool>(parser_->OnReceivepacket);
}

void TTaskKovaDiscover::detach()
{
    // The sockets stop before the parser loses its function. Packets reach dispatch again only
    // after another installCallbacks.
    udp_->stop();
    parser_->OnReceivepacket = nullptr;
}

void TTaskKovaDiscover::setTargetAddress(const std::string& address)
{
    // A new address makes the next run of a task that is not passive send at once; setting the
    // same address again keeps the running interval.
    if (address != targetAddress_) {
        targetAddress_ = address;
        lastRequestTime_ = kova::TDateTime(0.0);
    }
}

void TTaskKovaDiscover::resetLastRequestTime()
{
    // Day 0 lies much further back than any usual interval, so the next run finds a request due.
    lastRequestTime_ = kova::TDateTime(0.0);
}

void TTaskKovaDiscover::setAnnouncedNames(const kova::StringList& names)
{
    // answerSender reads the names without a lock, so they are set before another thread runs the
    // task.
    announcedNames_ = names;
}

void TTaskKovaDiscover::setListening(int rounds, std::chrono::milliseconds pause)
{
    // The number of rounds bounds run: 3 rounds with a pause of 200 ms take about 3 * (5000 + 200)
    // = 15600 ms if each receive uses its full budget. With 0 rounds run may send a request but
    // receives nothing.
    listenRounds_ = rounds;
    listenPause_ = pause;
}

void TTaskKovaDiscover::cancel()
{
    {
        // Set under the mutex so that pause cannot check the flag, miss the notification and then
        // sleep its full time. The flag stays set: until resume is called, a later run ends after
        // its first round.
        std::lock_guard<std::mutex> lock(cancelMutex_);
        cancel_ = true;
    }
    cancelled_.notify_all();
}

void TTaskKovaDiscover::resume()
{
    std::lock_guard<std::mutex> lock(cancelMutex_);
    cancel_ = false;
}

bool TTaskKovaDiscover::pause(std::chrono::milliseconds time)
{
    std::unique_lock<std::mutex> lock(cancelMutex_);
    // True when the full time has passed, false once cancelled. If the flag is already set, the
    // wait ends at once, and a wake-up without a cancel goes back to waiting.
    return !cancelled_.wait_for(lock, time, [this] { return cancel_; });
}

void TTaskKovaDiscover::run()
{
    if (!udp_->isStarted()) {
        udp_->start();
    }
    if (!passive_) {
        const double elapsedDays = kova::TDateTime::nowUtc().value() - lastRequestTime_.value();
        // With an interval of 30 seconds the limit is 30 / 86400, about 0.000347 days.
        if (elapsedDays > requestInterval / 86400.0) {
            sendRequest();
        }
    }
    // With no known sender, the first datagram of this run makes handleDatagram reset the parser,
    // which drops a packet left half received by an earlier run.
    peerAddress_.clear();
    peerPort_ = 0;
    for (int round = 0; round < listenRounds_; ++round) {
        udp_->receive(kDiscoverReceiveBudgetMs);
        // A cancel takes effect here, after the receive call of the round.
        if (!pause(listenPause_)) {
            break;
        }
    }
}

void TTaskKovaDiscover::sendRequest()
{
    // The lists start empty for each request, so a device that no longer answers disappears. They
    // are locked one after the other, so a reader may find one cleared and the next still full.
    for (TDeviceDescriptionList* list : {decoders.get(), servers.get(), wallMonitors.get(), stations.get()}) {
        kova::TWriteLocker writer(*list->lock);
        list->Clear();
    }
    const int port = mode_ == 0 ? kServerPort : mode_ == 1 ? kStationPort : kWallPort;
    const TRyxMemoryStream* bytes = request_->stream();
    // UDP may lose a datagram, hence the second one. A device that answers both is listed once, as
    // readAnswer passes over an address it already has.
    for (int i = 0; i < 2; ++i) {
        // Port and destination are set anew because sendTo leaves them pointing at the last device
        // answered.
        udp_->setPort(port);
        udp_->setDestination(targetAddress_);
        udp_->send(bytes->memory(), static_cast<int>(bytes->size()));
    }
    lastRequestTime_ = kova::TDateTime::nowUtc();
}

void TTaskKovaDiscover::handleDatagram(const char* data, int length, const std::string& address, int port)
{
    // A negative length would become a huge number in the cast to uint32_t below.
    if (length <= 0) {
        return;
    }
    // The parser keeps the start of a packet until the rest arrives. Bytes of two senders must not
    // be joined into one packet, so a change of address or port drops what is held.
    if (address != peerAddress_ || port != peerPort_) {
        parser_->reset();
    }
    peerAddress_ = address;
    peerPort_ = port;
    parser_->feed(data, static_cast<uint32_t>(length));
}

void TTaskKovaDiscover::dispatch(network::TNVPacket& packet)
{
    switch (packet.commandId()) {
    case kAnswer:
        readAnswer(packet);
        break;
    case kNameList:
        readNameList(packet);
        break;
    // Both request commands get the same reply.
    case kRequest:
    case kRequestOther:
        answerSender();
        break;
    default:
        break;
    }
}

void TTaskKovaDiscover::readAnswer(const network::TNVPacket& packet)
{
    const std::vector<network::NVItem>& fields = packet.items();
    // The first three fields are known by position: version, type and MAC address. The fields
    // after them are told apart by id.
    if (fields.size() < 3) {
        return;
    }
    const std::string answerVersion = discoverText(fields[0]);
    const std::string type = discoverText(fields[1]);
    // A field of 4 bytes or less counts as no address. The answers built by answerSender have a
    // single zero byte here and so give an empty MAC address.
    const std::string mac = fields[2].size > 4 ? discoverText(fields[2]) : std::string();

    TDeviceDescriptionList* list = nullptr;
    int32_t kind = 0;
    // The type decides the list by a case-sensitive search anywhere in the text; whatever matches
    // none of these goes to servers.
    if (type.find("QMB") != std::string::npos || type.find("QMF") != std::string::npos ||
        type.find("QMK") != std::string::npos) {
        list = decoders.get();
        kind = kKindDecoder;
    } else if (type.find("RWT") != std::string::npos) {
        list = stations.get();
        kind = kKindStation;
    }
    if (list != nullptr) {
        kova::TWriteLocker writer(*list->lock);
        // The first answer from an address stays; later ones are ignored until sendRequest clears
        // the lists.
        if (discoverHasAddress(*list, peerAddress_)) {
            return;
        }
        auto* description = new TDeviceDescription();
        description->kind = kind;
        description->deviceBrand = "Kova";
        description->type = type;
        description->ipAddress = peerAddress_;
        description->macAddress = mac;
        description->version = answerVersion;
        list->Add(description);
        return;
    }

    kova::TWriteLocker writer(*servers->lock);
    if (discoverHasAddress(*servers, peerAddress_)) {
        return;
    }
    auto* description = new TDeviceDescription();
    description->version = answerVersion;
    description->type = type;
    description->macAddress = mac;
    description->ipAddress = peerAddress_;
    // Added before its remaining members are filled in; the write lock is held to the end, so
    // readers that lock the list do not see it half done.
    servers->Add(description);
    std::string pendingAddress;
    std::string pendingName;
    for (const network::NVItem& field : fields) {
        switch (field.id) {
        case kDiscoverName:
            description->name = discoverText(field);
            break;
        case kDiscoverFlag:
            if (field.data != nullptr && field.size > 0) {
                description->peerFlag = field.data[0] != 0;
            }
            break;
        case kDiscoverExtra:
            description->peerInfo = discoverText(field);
            break;
        case kDiscoverEntryAddress:
            pendingAddress = discoverText(field);
            break;
        case kDiscoverEntryName:
            pendingName = discoverText(field);
            // An entry is an address followed by its name, and the name completes it. The fields
            // address A, name X, name Y give one child, X at A; Y has no address of its own and is
            // dropped, since A is cleared after X.
            if (!pendingAddress.empty()) {
                TDeviceDescription child(pendingName, pendingAddress);
                description->getChildren()->Add(new TDeviceDescription(child));
            }
            pendingAddress.clear();
            pendingName.clear();
            break;
        default:
            break;
        }
    }
}

void TTaskKovaDiscover::readNameList(const network::TNVPacket& packet)
{
    // Name lists from addresses outside the local network are ignored.
    if (!udp_->isOnLocalNetwork(peerAddress_)) {
        return;
    }
    const std::vector<network::NVItem>& fields = packet.items();
    kova::TWriteLocker writer(*wallMonitors->lock);
    // Fields come in threes: version, type, name. An incomplete group at the end is left out, so 7
    // fields give at most 2 entries.
    for (size_t i = 0; i + 3 <= fields.size(); i += 3) {
        const std::string name = discoverText(fields[i + 2]);
        // One station can announce several monitors from a single address, so address and name
        // together identify an entry. Names added earlier from the same packet count too.
        const bool known = std::any_of(wallMonitors->begin(), wallMonitors->end(), [&](const TDeviceDescription* d) {
            return d->ipAddress == peerAddress_ && d->name == name;
        });
        if (known) {
            continue;
        }
        auto* description = new TDeviceDescription();
        description->version = discoverText(fields[i]);
        description->type = discoverText(fields[i + 1]);
        description->name = name;
        description->ipAddress = peerAddress_;
        wallMonitors->Add(description);
    }
}

void TTaskKovaDiscover::answerSender()
{
    TDeviceDescriptionList entries(true);
    TDeviceDescription own;
    // Both functions are optional; without them the answer has no entries and an empty name and
    // info.
    if (fillEntries) {
        fillEntries(entries);
    }
    if (fillOwnDescription) {
        fillOwnDescription(own);
    }
    network::TNVPacket answer(kAnswer);
    // The order is what readAnswer expects: version and type first, then the place of the MAC
    // address, left empty.
    discoverAddText(answer, network::kNVTextFieldId, version);
    discoverAddText(answer, network::kNVTextFieldId, product);
    discoverAddText(answer, network::kNVTextFieldId, std::string());
    discoverAddText(answer, network::kNVTextFieldId, std::string());
    discoverAddText(answer, kDiscoverName, own.name);
    discoverAddText(answer, kDiscoverExtra, own.peerInfo);
    for (const TDeviceDescription* entry : entries) {
        // Address before name, as readAnswer forms an entry when the name arrives.
        discoverAddText(answer, kDiscoverEntryAddress, entry->ipAddress);
        discoverAddText(answer, kDiscoverEntryName, entry->name);
    }
    answer.addField(kDiscoverFlag, &announceFlag, 1, network::NVKind::Field);
    sendTo(answer);
    if (passive_) {
        // A second packet, sent after the answer even when there are no names; readNameList then
        // adds nothing.
        network::TNVPacket names(kNameList);
        for (const std::string& name : announcedNames_.lines) {
            discoverAddText(names, network::kNVTextFieldId, version);
            discoverAddText(names, network::kNVTextFieldId, product);
            discoverAddText(names, network::kNVTextFieldId, name);
        }
        sendTo(names);
    }
}

void TTaskKovaDiscover::sendTo(network::TNVPacket& packet)
{
    // The packet is finished before its stream is taken, and it goes to the sender of the datagram
    // being handled, so this is called from within dispatch.
    packet.finish();
    udp_->setPort(peerPort_);
    udp_->setDestination(peerAddress_);
    const TRyxMemoryStream* bytes = packet.stream();
    udp_->send(bytes->memory(), static_cast<int>(bytes->size()));
}

}  // namespace vms_common::kova_core
