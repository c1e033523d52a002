#include "client/app/live_person_layouts.h"

#include "client/app/person_list_holder.h"
#include "client/monitors/monitors_ctrl.h"
#include "client/search/persons/match_layout.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/analytics/process/plavik_data.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_lists.h"

#include <string>
#include <utility>

namespace {

std::vector<std::string> livePersonServerNames(const std::vector<vms_common::kova_core_client::TKovaServer*>& servers)
{
    std::vector<std::string> names;
    names.reserve(servers.size());
    for (const vms_common::kova_core_client::TKovaServer* server : servers) {
        names.push_back(server != nullptr ? server->GetDescription() : std::string());
    }
    return names;
}

std::vector<ILayoutMonitorView*> livePersonMonitors(MonitorsCtrl* monitors)
{
    return monitors != nullptr ? monitors->monitors() : std::vector<ILayoutMonitorView*>();
}

// What the live mode's match command needs of a chosen match: its server and id. A copy, so that the handler
// never holds a record of the list the server's network thread rewrites.
class LiveChosenMatch : public vms_common::kova_core::TKovaMatch {
public:
    explicit LiveChosenMatch(const vms_common::kova_core::TKovaMatch& match)
    {
        setId(match.id());
        setServerId(match.serverId());
        setDeviceId(match.deviceId());
        setPersonId(match.personId());
        setTime(match.time());
    }
    void toPacket(vms_common::network::TNVPacket&) override {}
};

}  // namespace

// ---- Person database client

void LivePersonClient::addPerson(const vms_common::kova_core::TPerson& person)
{
    holder_.addPerson(&person);
}

void LivePersonClient::updatePerson(const vms_common::kova_core::TPerson& person)
{
    holder_.updatePerson(&person);
}

void LivePersonClient::removePerson(int32_t personId)
{
    holder_.deletePerson(personId);
}

// ---- Person database layout

LiveLayoutDatabase::LiveLayoutDatabase(std::array<TCtrlPlayback, 2>& playbacks, LayoutControllerContext context)
    : TCtrlLayoutDatabase(playbacks, std::move(context)), database_(std::make_unique<PersonDatabaseLayout>())
{
    bind();
}

LiveLayoutDatabase::~LiveLayoutDatabase()
{
    // The controller's callbacks reach this object: they go first.
    database_->onStoreReferenceImage = nullptr;
    database_->onRequestReferenceImage = nullptr;
    database_->onDiscardReferenceImage = nullptr;
    database_->onImportPersons = nullptr;
    database_->onServerSelected = nullptr;
    database_->onLayoutCreated = nullptr;
    database_->setClient(nullptr);
    database_.reset();
}

void LiveLayoutDatabase::bind()
{
    PersonDatabaseLayout& d = *database_;
    d.onStoreReferenceImage = [this](vms_common::kova_core::TDatabaseImage* image) {
        if (personImageSaved) {
            personImageSaved(image);
        }
    };
    d.onRequestReferenceImage = [this](int personId) {
        if (referenceImageRequested) {
            referenceImageRequested(personId);
        }
    };
    // The live mode's person command is the removal of the person's ID image.
    d.onDiscardReferenceImage = [this](int personId) {
        if (personCommand) {
            personCommand(personId);
        }
    };
    d.onImportPersons = [this](kova::StringList& lines, kova::StringList& fieldNames, int delimiter, bool overwrite) {
        if (personSearchRequested) {
            personSearchRequested(&lines, &fieldNames, delimiter, overwrite);
        }
    };
    d.onServerSelected = [this](int index) {
        if (serverIndexChosen) {
            serverIndexChosen(index);
        }
    };
    d.onLayoutCreated = [this](TLayout* layout) {
        if (layoutCreated) {
            layoutCreated(layout);
        }
    };
}

void LiveLayoutDatabase::setClient(PersonDatabaseClient* client)
{
    database_->setClient(client);
}

void LiveLayoutDatabase::setMonitors(MonitorsCtrl* monitors)
{
    setLayoutMonitors(livePersonMonitors(monitors));
}

void LiveLayoutDatabase::setPersonList(vms_common::kova_core::TPersonList* persons)
{
    persons_ = persons;
    database_->setPersonList(persons);
}

void LiveLayoutDatabase::setOwner(const std::vector<vms_common::kova_core_client::TKovaServer*>& servers)
{
    database_->setServerNames(livePersonServerNames(servers));
}

void LiveLayoutDatabase::init()
{
    database_->init();
}

void LiveLayoutDatabase::reloadLayouts(bool setup)
{
    database_->reloadLayouts(setup);
}

void LiveLayoutDatabase::setServerIndex(int index)
{
    database_->serverIndex = index;
}

void LiveLayoutDatabase::reloadPersons()
{
    // The holder's list was refilled in place: the rows are rebuilt from it.
    database_->setPersonList(persons_);
}

bool LiveLayoutDatabase::isActive() const
{
    return database_->isLayoutVisible();
}

void LiveLayoutDatabase::personResultReceived(const std::shared_ptr<vms_common::kova_core::TDatabaseImage>& image)
{
    database_->referenceImageReceived(image);
}

void LiveLayoutDatabase::clearResults()
{
    database_->clear();
}

void LiveLayoutDatabase::stop()
{
    database_->hideAll();
}

// ---- Match layout

LiveLayoutMatch::LiveLayoutMatch(std::array<TCtrlPlayback, 2>& playbacks, LayoutControllerContext context)
    : TCtrlLayoutMatch(playbacks, std::move(context)), match_(std::make_unique<PersonMatchLayout>())
{
    bind();
}

LiveLayoutMatch::~LiveLayoutMatch()
{
    match_->onRequestMatchList = nullptr;
    match_->onRequestReferenceImage = nullptr;
    match_->onMatchSelected = nullptr;
    match_->onServerSelected = nullptr;
    match_->onLayoutCreated = nullptr;
    match_.reset();
}

void LiveLayoutMatch::bind()
{
    PersonMatchLayout& m = *match_;
    m.onRequestMatchList = [this] {
        if (matchListRequested) {
            matchListRequested();
        }
    };
    m.onRequestReferenceImage = [this](int personId) {
        if (referenceImageRequested) {
            referenceImageRequested(personId);
        }
    };
    m.setOnMatchSelected([this](const vms_common::kova_core::TKovaMatch& match) {
        if (matchCommand_) {
            LiveChosenMatch chosen(match);
            matchCommand_(&chosen);
        }
    });
    m.onServerSelected = [this](int index) {
        if (serverIndexChosen) {
            serverIndexChosen(index);
        }
    };
    m.onLayoutCreated = [this](TLayout* layout) {
        if (layoutCreated) {
            layoutCreated(layout);
        }
    };
}

vms_common::kova_core_client::TKovaServer* LiveLayoutMatch::serverOf(uint64_t serverId) const
{
    for (vms_common::kova_core_client::TKovaServer* server : servers_) {
        if (server != nullptr && server->ServerId() == serverId) {
            return server;
        }
    }
    return nullptr;
}

void LiveLayoutMatch::setMonitors(MonitorsCtrl* monitors)
{
    setLayoutMonitors(livePersonMonitors(monitors));
}

void LiveLayoutMatch::setOwner(const std::vector<vms_common::kova_core_client::TKovaServer*>& servers)
{
    servers_ = servers;
    match_->setServerNames(livePersonServerNames(servers));
}

void LiveLayoutMatch::setPersonList(vms_common::kova_core::TPersonList* persons)
{
    persons_ = persons;
    match_->setPersonList(persons);
}

void LiveLayoutMatch::setMatchCommandHandler(std::function<void(vms_common::kova_core::TKovaMatch* match)> handler)
{
    matchCommand_ = std::move(handler);
}

void LiveLayoutMatch::init()
{
    match_->init();
}

void LiveLayoutMatch::reloadLayouts(bool setup)
{
    match_->reloadLayouts(setup);
}

void LiveLayoutMatch::setServerIndex(int index)
{
    match_->serverIndex = index;
}

DeviceNameList& LiveLayoutMatch::deviceNames()
{
    return match_->deviceNames();
}

void LiveLayoutMatch::reloadPersons()
{
    match_->setPersonList(persons_);
}

bool LiveLayoutMatch::isActive() const
{
    return match_->isLayoutVisible();
}

void LiveLayoutMatch::matchReceived(uint64_t serverId)
{
    if (vms_common::kova_core_client::TKovaServer* server = serverOf(serverId); server != nullptr) {
        match_->showMatches(server->Lists().matches.get());
    }
}

void LiveLayoutMatch::plateMatchReceived(uint64_t serverId)
{
    if (vms_common::kova_core_client::TKovaServer* server = serverOf(serverId); server != nullptr) {
        match_->matchImageReceived(*server->Lists().mapImage);
    }
}

void LiveLayoutMatch::personResultReceived(const std::shared_ptr<vms_common::kova_core::TDatabaseImage>& image)
{
    match_->referenceImageReceived(image);
}

void LiveLayoutMatch::clearResults()
{
    match_->clear();
}

void LiveLayoutMatch::stop()
{
    match_->detachReferenceImage();
}
