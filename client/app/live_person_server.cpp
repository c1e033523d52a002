// LivePersonServer: the person layouts' chosen server, the commands to it and its person list.
#include "client/app/live_person_server.h"

#include "client/app/ctrl_main_viewer.h"
#include "client/app/live_person_layouts.h"
#include "client/app/live_server_requests.h"
#include "client/app/person_list_holder.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/analytics/persons/person.h"
#include "common/model/analytics/persons/person_list.h"
#include "common/model/analytics/process/plavik_data.h"
#include "common/model/server/kova_settings.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_lists.h"

#include <memory>

namespace {

using vms_common::kova_core_client::KovaServerCommands;
using vms_common::kova_core_client::TKovaServer;
using vms_common::network::NVKind;
using vms_common::network::TNVPacket;

constexpr uint32_t kPersonsPersonImageCommand = 0x401100EA;
constexpr uint32_t kPersonsPersonCommand = 0x401100EB;
constexpr uint32_t kPersonsMatchCommand = 0x401100ED;
constexpr uint32_t kPersonsPersonIdField = 0x40010258;
constexpr uint32_t kPersonsMatchIdField = 0x4001028F;
constexpr uint32_t kPersonsJpegField = 0x00090001;
constexpr uint32_t kPersonsImageIndexField = 0x40010038;
constexpr uint32_t kPersonsAngleField = 0x40010037;

constexpr int32_t kPersonsPersonImageQuality = 75;

void personsAddInt(TNVPacket& packet, uint32_t id, int32_t value)
{
    packet.addField(id, &value, 4, NVKind::Field);
}

}  // namespace

void LivePersonServer::selectServerByIndex(int index)
{
    if (viewer_.ctrlLayoutDatabase) {
        viewer_.ctrlLayoutDatabase->setServerIndex(index);
    }
    if (viewer_.ctrlLayoutMatch) {
        viewer_.ctrlLayoutMatch->setServerIndex(index);
    }
    const std::vector<TKovaServer*> servers = viewer_.serverRequests().serverObjects();
    if (index >= 0 && static_cast<size_t>(index) < servers.size()) {
        selectServer(servers[static_cast<size_t>(index)]);
    }
}

void LivePersonServer::selectServer(TKovaServer* server)
{
    currentServer = server;
    if (server == nullptr) {
        return;
    }
    if (viewer_.ctrlLayoutMatch) {
        viewer_.refillDeviceNames(viewer_.ctrlLayoutMatch->deviceNames());
    }
    server->Commands().SendStartupRequest(KovaServerCommands::StartupPersonList);
    requestMatchList();
    // New persons of the database layout expire after the chosen server's period.
    if (viewer_.personClient && server->Lists().settings) {
        server->Lists().settings->lockRead();
        viewer_.personClient->setExpirationDays(
            static_cast<int>(server->Lists().settings->PersonExpirationDate->getValue()));
        server->Lists().settings->unlockRead();
    }
}

void LivePersonServer::requestMatchList()
{
    if (currentServer != nullptr) {
        currentServer->Commands().RequestMatchList();
    }
}

void LivePersonServer::requestReferenceImage(int personId)
{
    if (currentServer != nullptr) {
        currentServer->Commands().RequestRefImage(personId);
    }
}

void LivePersonServer::requestPersonSearch(kova::StringList* first, kova::StringList* second, int value, bool flag)
{
    if (currentServer == nullptr || first == nullptr || second == nullptr) {
        return;
    }
    currentServer->Commands().SendListTexts(*first, *second, value, flag);
}

void LivePersonServer::sendPersonCommand(int personId)
{
    if (currentServer == nullptr) {
        return;
    }
    TNVPacket packet(kPersonsPersonCommand);
    personsAddInt(packet, kPersonsPersonIdField, personId);
    packet.finish();
    currentServer->Connection().SendPacket(&packet);
}

void LivePersonServer::sendMatchCommand(vms_common::kova_core::TKovaMatch* match)
{
    if (match == nullptr) {
        return;
    }
    TKovaServer* server = viewer_.serverRequests().findServer(match->serverId());
    if (server == nullptr) {
        return;
    }
    TNVPacket packet(kPersonsMatchCommand);
    personsAddInt(packet, kPersonsMatchIdField, match->id());
    packet.finish();
    server->Connection().SendPacket(&packet);
}

void LivePersonServer::sendPersonImage(vms_common::kova_core::TDatabaseImage* image)
{
    if (currentServer == nullptr || image == nullptr) {
        return;
    }
    const TRyxMemoryStream* jpeg = &image->jpegData();
    // A picture to be turned or de-interlaced goes as the server would show it: decoded with its angle and
    // both flags and encoded again (empty when it does not decode).
    std::unique_ptr<vms_common::kova_core::TDatabaseImage> reencoded;
    if (image->halfHeight || image->interlaced) {
        reencoded = std::make_unique<vms_common::kova_core::TDatabaseImage>(*image);
        reencoded->halfHeight = image->halfHeight;
        reencoded->interlaced = image->interlaced;
        reencoded->rotation = image->rotation;
        reencoded->makeScaledJpeg(0, 0, kPersonsPersonImageQuality, 0);
        jpeg = &reencoded->outputJpeg();
    }
    TNVPacket packet(kPersonsPersonImageCommand);
    personsAddInt(packet, kPersonsPersonIdField, image->secondNumber);
    packet.addField(kPersonsJpegField, jpeg->memory(), static_cast<int32_t>(jpeg->size()), NVKind::Field);
    personsAddInt(packet, kPersonsImageIndexField, 0);
    personsAddInt(packet, kPersonsAngleField, image->rotation);
    packet.finish();
    currentServer->Connection().SendPacket(&packet);
}

void LivePersonServer::sendPacketToCurrentServer(TNVPacket* packet)
{
    if (currentServer != nullptr && packet != nullptr) {
        currentServer->Connection().SendPacket(packet);
    }
}

void LivePersonServer::personListReceived(const vms_common::kova_core::TPersonList& persons)
{
    viewer_.personList->assignFrom(persons);
    if (viewer_.ctrlLayoutDatabase) {
        viewer_.ctrlLayoutDatabase->reloadPersons();
    }
    if (viewer_.ctrlLayoutMatch) {
        viewer_.ctrlLayoutMatch->reloadPersons();
    }
}

void LivePersonServer::personResultReceived(const std::shared_ptr<vms_common::kova_core::TDatabaseImage>& image)
{
    if (viewer_.ctrlLayoutDatabase && viewer_.ctrlLayoutDatabase->isActive()) {
        viewer_.ctrlLayoutDatabase->personResultReceived(image);
    }
    if (viewer_.ctrlLayoutMatch && viewer_.ctrlLayoutMatch->isActive()) {
        viewer_.ctrlLayoutMatch->personResultReceived(image);
    }
}

void LivePersonServer::serverPersonsReceived(vms_common::kova_core_client::TKovaServer* server)
{
    if (server == nullptr || server != currentServer) {
        return;
    }
    vms_common::kova_core::TPersonList persons(true);
    {
        kova::TReadLocker reader(*server->Lists().textList->lock);
        for (int i = 0; i < server->Lists().textList->Count(); ++i) {
            auto person = std::make_unique<vms_common::kova_core::TPerson>();
            person->fromText(*(*server->Lists().textList)[i]);
            persons.Add(person.release());
        }
    }
    personListReceived(persons);
}
