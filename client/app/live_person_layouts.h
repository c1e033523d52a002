// The live mode's person database ("Database") and match ("Vexor Match") layouts over the search library's
// controllers, and the person database client those send their person changes through.
//
//   parts.layoutDatabase = [](LiveModeParts::Playbacks& playbacks, LayoutControllerContext context) {
//       return std::make_unique<LiveLayoutDatabase>(playbacks, std::move(context));
//   };
//   parts.layoutMatch = [](LiveModeParts::Playbacks& playbacks, LayoutControllerContext context) {
//       return std::make_unique<LiveLayoutMatch>(playbacks, std::move(context));
//   };
//
// Each passes the live mode's calls on under the controller's own names and raises the live mode's callbacks
// from the controller's. UI thread only, as the controllers.
#pragma once

#include "client/app/live_mode_interfaces.h"
#include "client/search/persons/person_database_layout.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class PersonListHolder;
class PersonMatchLayout;

// The person commands of the database layout go to the current server through the live mode's person list
// holder (its sender); the expiration period is the current server's, set when a server is chosen.
class LivePersonClient : public PersonDatabaseClient {
public:
    // Not owned; outlives the client.
    explicit LivePersonClient(PersonListHolder& holder) : holder_(holder) {}

    void addPerson(const vms_common::kova_core::TPerson& person) override;
    void updatePerson(const vms_common::kova_core::TPerson& person) override;
    void removePerson(int32_t personId) override;
    int expirationDays() const override { return expirationDays_; }
    void setExpirationDays(int days) { expirationDays_ = days; }

private:
    PersonListHolder& holder_;
    int expirationDays_ = 0;
};

class LiveLayoutDatabase : public TCtrlLayoutDatabase {
public:
    explicit LiveLayoutDatabase(std::array<TCtrlPlayback, 2>& playbacks, LayoutControllerContext context = {});
    ~LiveLayoutDatabase() override;

    PersonDatabaseLayout& controller() { return *database_; }

    void setClient(PersonDatabaseClient* client) override;
    void setMonitors(MonitorsCtrl* monitors) override;
    void setPersonList(vms_common::kova_core::TPersonList* persons) override;
    // The servers' descriptions fill the server box.
    void setOwner(const std::vector<vms_common::kova_core_client::TKovaServer*>& servers) override;
    void init() override;
    void reloadLayouts(bool setup) override;
    void setServerIndex(int index) override;
    void reloadPersons() override;
    bool isActive() const override;
    void personResultReceived(const std::shared_ptr<vms_common::kova_core::TDatabaseImage>& image) override;
    void clearResults() override;
    void stop() override;

private:
    void bind();

    std::unique_ptr<PersonDatabaseLayout> database_;
    vms_common::kova_core::TPersonList* persons_ = nullptr;  // Not owned.
};

class LiveLayoutMatch : public TCtrlLayoutMatch {
public:
    explicit LiveLayoutMatch(std::array<TCtrlPlayback, 2>& playbacks, LayoutControllerContext context = {});
    ~LiveLayoutMatch() override;

    PersonMatchLayout& controller() { return *match_; }

    void setMonitors(MonitorsCtrl* monitors) override;
    // The servers' descriptions fill the server box; their match lists and match images are shown from here.
    void setOwner(const std::vector<vms_common::kova_core_client::TKovaServer*>& servers) override;
    void setPersonList(vms_common::kova_core::TPersonList* persons) override;
    void setMatchCommandHandler(std::function<void(vms_common::kova_core::TKovaMatch* match)> handler) override;
    void init() override;
    void reloadLayouts(bool setup) override;
    void setServerIndex(int index) override;
    DeviceNameList& deviceNames() override;
    void reloadPersons() override;
    bool isActive() const override;
    // That server's match list is shown (an unknown server: nothing).
    void matchReceived(uint64_t serverId) override;
    // That server's match image is shown (an unknown server: nothing).
    void plateMatchReceived(uint64_t serverId) override;
    void personResultReceived(const std::shared_ptr<vms_common::kova_core::TDatabaseImage>& image) override;
    void clearResults() override;
    void stop() override;

private:
    void bind();
    vms_common::kova_core_client::TKovaServer* serverOf(uint64_t serverId) const;

    std::unique_ptr<PersonMatchLayout> match_;
    std::vector<vms_common::kova_core_client::TKovaServer*> servers_;  // Not owned.
    vms_common::kova_core::TPersonList* persons_ = nullptr;  // Not owned.
    std::function<void(vms_common::kova_core::TKovaMatch* match)> matchCommand_;
};
