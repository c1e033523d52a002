/*
 * Tests the camera form field by field and collects a reason for each, where an empty reason means
 * that the field takes its input. check() drives this: it marks the widgets, hands each field its
 * reason and makes the first non-empty one the refusal, which setRefusal reports only when it
 * changes. The verdicts on the address and the event endpoint are also kept as members, and a save
 * needs both besides an empty refusal. Comparisons with the rest of the list skip the current
 * camera by pointer, so a camera never clashes with itself.
 */
#include "client/setup/camera/camera_form_check.h"

#include "client/widgets/fields/field_rules.h"

#include "common/base/strings/delimited_fields.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"

#include <QCoreApplication>

#include <boost/asio/ip/address.hpp>

#include <tuple>
#include <utility>
#include <vector>

using vms_common::kova_core::TDeviceSettings;

namespace {

constexpr uint64_t validationPortLimit = 65535;
constexpr uint64_t validationStorageMin = 1;
constexpr uint64_t validationStorageMax = 99999;

// A line of the settings text ends at its first line break, so CR, LF and NUL cannot travel in a value.
bool validationIsPlain(const std::string& value)
{
    return kova::isPlainField(value, '\n');
}

// The texts are translated under the page controller's context, where the translations have them.
QString validationTr(const char* text)
{
    return QCoreApplication::translate("SetupDevicesCamerasCtrl", text);
}

}  // namespace

CameraFormCheck::CameraFormCheck(const CameraSetupViews& views,
                                 const vms_common::kova_core_client::TDeviceSettingsList& cameras)
    : views_(views), cameras_(cameras)
{
}

// The result is written only on success, so a caller may use value only after true was returned.
// Leading zeros are accepted: "0080" gives 80.
bool CameraFormCheck::parseWholeNumber(const std::string& text, uint64_t limit, uint64_t& value)
{
    // The server stores the text itself, so only a text that is exactly a decimal number counts: a
    // number followed by letters or written in hexadecimal would be read differently on the other side.
    if (text.empty() || text.size() > 19) {
        return false;
    }
    uint64_t parsed = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        // Cannot wrap around: the longest accepted text, nineteen nines, is still below the
        // largest 64-bit unsigned number (about 1.8e19), so the limit can be tested once after the
        // loop.
        parsed = parsed * 10 + static_cast<uint64_t>(c - '0');
    }
    if (parsed > limit) {
        return false;
    }
    value = parsed;
    return true;
}

bool CameraFormCheck::isCanonicalAddress(const std::string& text)
{
    boost::system::error_code error;
    const boost::asio::ip::address address = boost::asio::ip::make_address(text, error);
    // Parsing alone is not enough: an IPv6 address with all its zeros spelled out parses, but is
    // printed in its short form and so fails here. The error code form of make_address reports a
    // bad text without throwing.
    return !error && address.to_string() == text;
}

bool CameraFormCheck::isNameTaken(const std::string& name) const
{
    // Names are told apart as a person reads them: blanks around them and the letters' case do not count.
    const QString wanted = QString::fromStdString(name).trimmed();
    // When no camera is current this is null, and the name is compared with the whole list.
    const TDeviceSettings* current = cameras_.current();
    for (int32_t i = 0; i < cameras_.count(); ++i) {
        const TDeviceSettings* other = cameras_.get(i);
        if (other != current &&
            QString::fromStdString(other->CameraName->getText()).trimmed().compare(wanted, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

QString CameraFormCheck::nameReason(const std::string& name) const
{
    // Required, at most 256 characters, one line, and no other camera's.
    if (!validationIsPlain(name)) {
        return fieldLineBreakReason(validationTr("Camera name"));
    }
    // The rule gets isNameTaken as a callback, so it needs no knowledge of the camera list. Line
    // breaks were handled before it because they have a reason of their own.
    return fieldNameRule(validationTr("Camera name"), kFieldNameMostCharacters, [this](const QString& text) {
        return isNameTaken(text.toStdString());
    })(QString::fromStdString(name));
}

// Goes through all fields instead of stopping at the first bad one, so one call brings each
// field's reason up to date. Without a detail view it returns false and leaves the verdicts and
// the refusal as they were.
bool CameraFormCheck::check()
{
    if (views_.detail == nullptr) {
        return false;
    }
    ICameraDetailView& form = *views_.detail;
    const CameraDetailValues values = form.values();
    // Scratch shared by the number fields: it belongs to a field only right after that field was
    // parsed successfully, and a failed parse leaves the previous field's number in it.
    uint64_t number = 0;
    // Each field's reason, in the form's order: the first is the page's refusal.
    std::vector<std::pair<CameraField, QString>> reasons;
    // Accepted fields are added too, with an empty reason, because the last loop hands each entry
    // to the form and that is what clears a reason shown earlier.
    const auto refuse = [&reasons](CameraField field, bool taken, const QString& reason) {
        reasons.emplace_back(field, taken ? QString() : reason);
    };

    // The call needs this-> because the new local already hides the method of the same name.
    const QString nameReason = this->nameReason(values.name);
    refuse(CameraField::name, nameReason.isEmpty(), nameReason);

    // Address: the types that reach their camera by URL or discovery take any text.
    const std::string& type = values.deviceType;
    if (type == "RTSP" || type == "HTTP" || type == "Onvif" || type == "Dummy") {
        addressValid_ = validationIsPlain(values.address);
        // Takes back the sign that may be left from a type whose address had to be an IP address.
        form.setAddressInvalidShown(false);
        refuse(CameraField::address, addressValid_, fieldLineBreakReason(validationTr("Address")));
    } else {
        addressValid_ = isCanonicalAddress(values.address);
        form.setAddressInvalidShown(!addressValid_);
        refuse(CameraField::address, addressValid_, validationTr("Address is invalid"));
    }

    // Port; two "OptSys" cameras on one port only colour the field.
    const bool portValid = parseWholeNumber(values.port, validationPortLimit, number);
    bool portClash = false;
    // The ports are compared as numbers, so "0554" typed here clashes with a stored 554. A clash
    // affects the mark only: the reason below depends on portValid alone, and the form can still
    // be saved.
    if (portValid && values.deviceType == "OptSys") {
        const TDeviceSettings* current = cameras_.current();
        for (int32_t i = 0; i < cameras_.count(); ++i) {
            const TDeviceSettings* other = cameras_.get(i);
            if (other != current && other->CameraType->getText() == "OptSys" &&
                static_cast<uint64_t>(other->CameraPort->getInteger()) == number) {
                portClash = true;
                break;
            }
        }
    }
    form.markField(CameraField::port, portValid && !portClash);
    refuse(CameraField::port, portValid, fieldNumberReason(validationTr("Port"), 0, validationPortLimit));

    // A field that is not shown passes unparsed, so a text the operator cannot see does not block
    // the save. The RTSP port below follows the same rule.
    const bool streamPortValid =
        !values.streamPortShown || parseWholeNumber(values.streamPort, validationPortLimit, number);
    form.markField(CameraField::streamPort, streamPortValid);
    refuse(CameraField::streamPort, streamPortValid,
           fieldNumberReason(validationTr("Stream port"), 0, validationPortLimit));
    const bool rtspPortValid = !values.rtspPortShown || parseWholeNumber(values.rtspPort, validationPortLimit, number);
    form.markField(CameraField::rtspPort, rtspPortValid);
    refuse(CameraField::rtspPort, rtspPortValid, fieldNumberReason(validationTr("RTSP port"), 0, validationPortLimit));

    // The minimum is tested second because number is set only by a successful parse. "0" parses
    // but is below the minimum, while "100000" already fails at the limit.
    const bool storageValid =
        parseWholeNumber(values.maxStorage, validationStorageMax, number) && number >= validationStorageMin;
    form.markField(CameraField::maxStorage, storageValid);
    refuse(CameraField::maxStorage, storageValid,
           fieldNumberReason(validationTr("Max storage"), validationStorageMin, validationStorageMax));

    // The event port: a shown one that holds a text must be a port, whatever the type does with it.
    const bool eventPortInRange = parseWholeNumber(values.eventPort, validationPortLimit, number);
    // Two verdicts are kept: an empty port is fine for the field itself, but validateEventEndpoint
    // gets the stricter one, so an event address without a port is refused.
    const bool eventPortValid = eventPortInRange || values.eventPort.empty();
    form.markField(CameraField::eventPort, eventPortValid);
    QString eventReason;
    if (values.eventPortShown && !eventPortValid) {
        eventReason = fieldNumberReason(validationTr("Event port"), 0, validationPortLimit);
    }
    if (type == "Tattile") {
        validateEventEndpoint(eventPortInRange);
        // A reason already found for the port is kept. Otherwise the causes are tried in turn: a
        // missing address, then a port another camera has, and what is left is an invalid address.
        if (!eventEndpointValid_ && eventReason.isEmpty()) {
            eventReason = values.eventHost.empty()
                              ? validationTr("Event address can't be empty: type the address the camera sends to")
                          : !isEventPortUnique()
                              ? fieldTakenReason(validationTr("Event port"), QString::fromStdString(values.eventPort))
                              : validationTr("Event address is invalid");
        }
    } else {
        // Other types have no endpoint to check, and a false left from a "Tattile" check would
        // keep them from being saved.
        eventEndpointValid_ = true;
    }
    refuse(CameraField::eventPort, eventReason.isEmpty(), eventReason);

    const uint64_t channelLimit = type == "Dummy" ? 65536 : 64;
    // parseWholeNumber has no lower limit, so zero is refused here: "Dummy" takes 1 to 65536, the
    // other types 1 to 64.
    const bool channelValid = parseWholeNumber(values.channel, channelLimit, number) && number > 0;
    form.markField(CameraField::channel, channelValid);
    refuse(CameraField::channel, channelValid,
           fieldNumberReason(validationTr("Video channel"), 1, static_cast<int64_t>(channelLimit)));

    // Free texts: at most 256 characters, and none that a line break would split into further settings
    // lines.
    const std::tuple<CameraField, const std::string*, const char*> texts[] = {
        {CameraField::userName, &values.userName, "User name"},
        {CameraField::password, &values.password, "Password"},
        {CameraField::location, &values.location, "Location"},
        {CameraField::domeAddress, &values.domeAddress, "Dome address"},
        {CameraField::homePresetTimeout, &values.homePresetTimeout, "Home preset timeout"},
        {CameraField::streamProfile, &values.streamProfile, "Stream profile"},
        {CameraField::eventAddress, &values.eventHost, "Event address"},
        {CameraField::eventUrl, &values.eventUrl, "Event URL"},
    };
    for (const auto& [field, text, what] : texts) {
        QString reason;
        // Tested before the general text rule so that a line break gets its own reason.
        if (!validationIsPlain(*text)) {
            reason = fieldLineBreakReason(validationTr(what));
        } else {
            reason = fieldTextRule(validationTr(what))(QString::fromStdString(*text));
        }
        refuse(field, reason.isEmpty(), reason);
    }
    form.markField(CameraField::name, nameReason.isEmpty());
    for (const auto& [field, reason] : reasons) {
        // The fields left out have been marked above, where the mark can differ from the reason: a
        // port clash colours the port although its reason is empty.
        if (field != CameraField::address && field != CameraField::eventAddress && field != CameraField::port &&
            field != CameraField::streamPort && field != CameraField::rtspPort && field != CameraField::maxStorage &&
            field != CameraField::eventPort && field != CameraField::channel && field != CameraField::name) {
            form.markField(field, reason.isEmpty());
        }
        // Only a bad result is marked, so an empty reason does not overwrite the mark
        // validateEventEndpoint has set.
        if (field == CameraField::eventAddress && !reason.isEmpty()) {
            form.markField(field, false);
        }
    }

    QString refusal;
    for (const auto& [field, reason] : reasons) {
        form.setFieldReason(field, reason);
        // With a bad port and a bad channel both fields show their reasons, but the port's becomes
        // the refusal because it was collected first.
        if (refusal.isEmpty()) {
            refusal = reason;
        }
    }
    // Comes after the loop so that a listener runs when all the reasons are shown and both
    // verdicts are settled.
    setRefusal(refusal);
    return refusal.isEmpty() && addressValid_ && eventEndpointValid_;
}

// Puts both verdicts back to their starting values. The refusal and the shown reasons stay until
// clearReasons or the next check.
void CameraFormCheck::forgetCamera()
{
    addressValid_ = false;
    eventEndpointValid_ = true;
}

// The list has to name each field that check() gives a reason; one missing here would keep the
// former camera's reason on show. Marks are not touched, and the refusal is cleared even without a
// view.
void CameraFormCheck::clearReasons()
{
    if (views_.detail != nullptr) {
        for (const CameraField field :
             {CameraField::name, CameraField::address, CameraField::port, CameraField::streamPort,
              CameraField::rtspPort, CameraField::maxStorage, CameraField::eventPort, CameraField::channel,
              CameraField::userName, CameraField::password, CameraField::location, CameraField::domeAddress,
              CameraField::homePresetTimeout, CameraField::streamProfile, CameraField::eventAddress,
              CameraField::eventUrl}) {
            views_.detail->setFieldReason(field, QString());
        }
    }
    setRefusal(QString());
}

void CameraFormCheck::setRefusal(const QString& reason)
{
    if (reason == refusal_) {
        return;
    }
    // Stored before the call, so a listener that asks refusal() gets the new reason.
    refusal_ = reason;
    if (onRefusalChanged) {
        onRefusalChanged(refusal_);
    }
}

// Leaves its verdict in eventEndpointValid_ for check(), which has already made sure that the
// detail view exists.
void CameraFormCheck::validateEventEndpoint(bool portInRange)
{
    ICameraDetailView& form = *views_.detail;
    const CameraDetailValues values = form.values();
    const std::string& host = values.eventHost;
    // Address and port both empty is accepted as no endpoint at all; one without the other is not.
    if (host.empty() && values.eventPort.empty()) {
        form.markField(CameraField::eventPort, true);
        form.markField(CameraField::eventAddress, true);
        eventEndpointValid_ = true;
        return;
    }
    if (!host.empty() && portInRange && isEventPortUnique()) {
        const TDeviceSettings* current = cameras_.current();
        if (current == nullptr || host == current->EventHost->getText()) {
            return;
        }
        eventEndpointValid_ = isCanonicalAddress(host);
        form.markField(CameraField::eventAddress, eventEndpointValid_);
        return;
    }
    // Reached when the address is missing, the port is empty or out of range, or another camera
    // has the port.
    eventEndpointValid_ = false;
}

// Compares the port's text with that of every other camera in the list, whatever its type. Without
// a current camera it counts as unique.
bool CameraFormCheck::isEventPortUnique() const
{
    const TDeviceSettings* current = cameras_.current();
    if (current == nullptr) {
        return true;
    }
    const std::string port = views_.detail->values().eventPort;
    for (int32_t i = 0; i < cameras_.count(); ++i) {
        const TDeviceSettings* other = cameras_.get(i);
        if (other != current && other->EventPort->getText() == port) {
            return false;
        }
    }
    return true;
}

bool CameraFormCheck::isDuplicateAddress() const
{
    return !duplicateAddressNames().empty();
}

// Matches the address by its exact text and adds one entry per camera in list order, so two
// cameras with the same display name appear twice. Without a current camera or a view the result
// is empty, and isDuplicateAddress then answers false.
std::vector<std::string> CameraFormCheck::duplicateAddressNames() const
{
    std::vector<std::string> names;
    const TDeviceSettings* current = cameras_.current();
    if (current == nullptr || views_.detail == nullptr) {
        return names;
    }
    const std::string address = views_.detail->values().address;
    for (int32_t i = 0; i < cameras_.count(); ++i) {
        const TDeviceSettings* other = cameras_.get(i);
        if (other != current && other->CameraAddress->getText() == address) {
            names.push_back(other->getDisplayName());
        }
    }
    return names;
}
