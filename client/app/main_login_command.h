// MainLoginCommand: the login another program asks for over the command API (client mode). The command is
// answered at once that it is taken; its outcome follows when the new user is applied (true) or the login
// comes to nothing or is replaced by the next command (false).
//
//   loginCommand.execute(command, connection);   // logs out, then logs in by token, SSO or stored login
//   if (loginCommand.pending()) loginCommand.answer(true);
//
// UI thread only.
#pragma once

#include "common/network/payload/payload_login_records.h"

#include <cstdint>
#include <optional>

class TCtrlMain;

class MainLoginCommand {
public:
    // `main` outlives this object.
    explicit MainLoginCommand(TCtrlMain& main) : main_(main) {}

    void execute(const vms_common::network::LoginCommand& command, uint32_t connection = 0);
    // Tells the sender of the command still waiting for its outcome; nothing while none waits.
    void answer(bool result);
    bool pending() const { return command_.has_value(); }

private:
    TCtrlMain& main_;
    std::optional<vms_common::network::LoginCommand> command_;
    uint32_t connection_ = 0;
};
