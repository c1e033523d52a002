// The checks of the camera detail form while the operator types: each field's reason under it (numbers,
// the camera address, the event endpoint of "Tattile" cameras, the texts that cannot travel in a settings
// line, a name another camera of the list has), the page's refusal (the first field's reason), and whether
// the camera's address is another camera's, which the save asks about.
//
//   CameraFormCheck check(views, cameras);
//   check.onRefusalChanged = [&](const QString& reason) { bar.showRefusal(reason); };
//   if (check.check()) ...the form may be saved...
//
// UI thread only. The views and the camera list must outlive it.
#pragma once

#include "client/setup/camera/camera_setup_views.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vms_common::kova_core_client {
class TDeviceSettingsList;
}

class CameraFormCheck {
public:
    CameraFormCheck(const CameraSetupViews& views, const vms_common::kova_core_client::TDeviceSettingsList& cameras);

    // Told whenever refusal() changes.
    std::function<void(const QString& reason)> onRefusalChanged;

    // Checks the form as it is now: marks each field, shows its reason under it and sets the refusal. True
    // when the form may be saved (no refusal, a valid address and event endpoint).
    bool check();
    // The reasons were the form's for the camera shown before: all cleared, and the refusal with them.
    void clearReasons();
    // No camera is shown: its address counts as unchecked until the next check.
    void forgetCamera();

    bool addressValid() const { return addressValid_; }
    // The reason of the first field of the form that refuses its input (each field shows its own under it);
    // empty when every field takes its input. Cleared when another camera is shown.
    const QString& refusal() const { return refusal_; }
    bool eventEndpointValid() const { return eventEndpointValid_; }
    // Whether another camera of the list than the current one has the name (blanks around it and the
    // letters' case aside).
    bool isNameTaken(const std::string& name) const;
    // Why the camera name is refused; empty when it is taken.
    QString nameReason(const std::string& name) const;

    // Whether another camera of the list has the form's address, and their names.
    bool isDuplicateAddress() const;
    std::vector<std::string> duplicateAddressNames() const;
    // Whether the next save asks about a duplicate address: set when an address was typed or a camera
    // copied, cleared by a save.
    bool duplicateAddressCheck() const { return duplicateAddressCheck_; }
    void setDuplicateAddressCheck(bool on) { duplicateAddressCheck_ = on; }

    // A canonical IP address: Boost.Asio reads it as IPv4 or IPv6 and writes back exactly the same text.
    static bool isCanonicalAddress(const std::string& text);
    // A whole decimal number (digits only) no greater than limit; "80abc", "0x50", " 80" and "" fail.
    static bool parseWholeNumber(const std::string& text, uint64_t limit, uint64_t& value);

private:
    void setRefusal(const QString& reason);
    void validateEventEndpoint(bool portInRange);
    bool isEventPortUnique() const;

    const CameraSetupViews& views_;
    const vms_common::kova_core_client::TDeviceSettingsList& cameras_;
    bool addressValid_ = false;
    QString refusal_;
    bool eventEndpointValid_ = true;
    bool duplicateAddressCheck_ = false;
};
