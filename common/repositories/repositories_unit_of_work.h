// The client's registry of REST data access: repositories by collection name, endpoint records by name
// and the token of the REST services. ClientUnitOfWork (repositories_client_unit_of_work.h) fills it at
// each login; screens and data services look repositories and endpoints up here.
//
//   auto repository = ClientUnitOfWork::instance().getRepository("edgeservers");   // null before a login
//   HttpInfo endpoint = ClientUnitOfWork::instance().getHttpInfo("httpInfo");
//
// No lock: every operation is called on the UI thread. Repositories are handed out as shared references,
// so one stays alive while a background operation of it runs after a later login replaced it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "common/repositories/repositories_http_info.h"

namespace vms_common::data_dict::resources {
class TokenResponse;
}

namespace vms_common::repositories {
class IRepository;
}

namespace vms_common::unit_of_work {

class UnitOfWork {
public:
    using TokenResponse = data_dict::resources::TokenResponse;

    UnitOfWork();
    virtual ~UnitOfWork();
    UnitOfWork(const UnitOfWork&) = delete;
    UnitOfWork& operator=(const UnitOfWork&) = delete;

    // Sets the unit up for a login to the user server at host and port.
    virtual void connect(const std::string& host, int port) = 0;
    // Empties both maps and the texts; the token becomes a new empty one (holders of the old keep it).
    virtual void reset();
    virtual const std::string& text() const;
    virtual void setText(const std::string& text);

    // Null when no repository has that name.
    std::shared_ptr<repositories::IRepository> getRepository(const std::string& name) const;
    // Replaces a repository of the same name.
    void setRepository(const std::shared_ptr<repositories::IRepository>& repository, const std::string& name);
    void removeRepository(const std::string& name);
    // Empty texts and port 0 when no record has that name.
    HttpInfo getHttpInfo(const std::string& name) const;
    void setHttpInfo(const HttpInfo& info, const std::string& name);
    void removeHttpInfo(const std::string& name);
    // Copies every field of source into the held token, which stays the same object for its holders.
    void setToken(const std::shared_ptr<TokenResponse>& source);
    // Never null.
    const std::shared_ptr<TokenResponse>& token() const { return token_; }

private:
    std::string firstText_;
    std::string secondText_;
    std::shared_ptr<TokenResponse> token_;
    std::map<std::string, std::shared_ptr<repositories::IRepository>> repositories_;
    HttpInfoMap httpInfos_;
};

}  // namespace vms_common::unit_of_work
