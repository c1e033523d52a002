// The wait of the "Profiles" page for the settings of one device in one profile, asked of the server: the
// form's settings status says "Loading…" until they come, and what failed when no answer came in time or
// the answer could not be read.
//
//   ProfileSettingsWait wait(form, server);
//   wait.start(profileId, deviceId);     // the page asked for the settings
//   wait.finish();                       // they came and are shown
//   wait.unreadable();                   // the server's answer could not be read
//
// UI thread only.
#pragma once

#include <memory>

class QTimer;
class TfoProfilesAdmin;

namespace vms_common::kova_core_client {
class TKovaServer;
}

class ProfileSettingsWait {
public:
    // The form and the server pointer are the page's and outlive the wait.
    ProfileSettingsWait(TfoProfilesAdmin& form, vms_common::kova_core_client::TKovaServer* const& server);
    ~ProfileSettingsWait();
    ProfileSettingsWait(const ProfileSettingsWait&) = delete;
    ProfileSettingsWait& operator=(const ProfileSettingsWait&) = delete;

    // How long the server has to answer, in ms.
    int answerMs = 10000;

    void start(int profileId, int deviceId);
    bool isAwaiting() const { return device_ != -1; }
    // The settings came: nothing is awaited, and the status is empty.
    void finish();
    // The server's answer to the page's request could not be read.
    void unreadable();

private:
    // No answer came in time; the status says so.
    void missing();
    // Answered or given up: nothing is awaited.
    void stop();

    TfoProfilesAdmin& form_;
    vms_common::kova_core_client::TKovaServer* const& server_;
    // The profile and device of the settings asked for and not yet answered; -1 when none.
    int profile_ = -1;
    int device_ = -1;
    // Runs while settings are awaited.
    std::unique_ptr<QTimer> timer_;
};
