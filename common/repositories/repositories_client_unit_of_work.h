// The client's one unit of work. Each successful login calls connect with the user server's host and
// port: the endpoint "httpInfo" (always "https") is stored and, in client mode, the repositories of the
// edge-recording and ONVIF audio collections are built afresh, each with an empty table model and one
// HTTP client shared by the four. In player mode there are no repositories.
#pragma once

#include "common/repositories/repositories_unit_of_work.h"

class ClientUnitOfWork : public vms_common::unit_of_work::UnitOfWork {
public:
    // The key of the user server's endpoint record.
    static constexpr const char* kHttpInfo = "httpInfo";

    // Created on first use, destroyed at program exit.
    static ClientUnitOfWork& instance();

    ClientUnitOfWork() = default;
    ~ClientUnitOfWork() override = default;

    // A port outside 1..65535 is refused (logged) and changes nothing.
    void connect(const std::string& host, int port) override;

private:
    void createRepositories();
};
