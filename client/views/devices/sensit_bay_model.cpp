/*
 * Keeps parking bays as rows of a vector and ties each one to a camera by text: a key of two
 * numbers and a uid. An edit arrives as a uid, is looked up in the inherited camera choices and is
 * stored as both key and uid. Display goes the other way: the key is parsed at each request and
 * the choices are asked for the name, so a replaced camera list takes effect without touching the
 * rows. Text that is not a number raises no exception; the readers return an empty optional, which
 * readCameraKey turns into zeros.
 */
#include "client/views/devices/sensit_bay_model.h"

#include "client/views/views_resources.h"
#include "common/base/text/text_conversions.h"

#include <QPixmap>
#include <QSize>

#include <limits>
#include <optional>

namespace {

constexpr int kBayRowHeight = 34;

// The six characters that isspace accepts in the "C" locale. Written out, the test does not depend
// on the current locale and has a defined result for negative char values too.
bool bayIsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A decimal number as the standard library's stoull/stoi read one (leading white space, an optional
// sign, digits up to the first other character); nothing when there are no digits or it does not fit.
std::optional<uint64_t> bayReadUnsigned(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && bayIsSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const size_t firstDigit = i;
    uint64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
        // The test runs before the multiplication because an unsigned product would wrap
        // unnoticed. The largest value is 18446744073709551615: after 1844674407370955161 a digit
        // 5 still fits, as (max - 5) / 10 equals the value, while for a digit 6 the bound drops to
        // 1844674407370955160 and the number is refused.
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    // No digit was read: the text was empty, blank, a lone sign or went on with some other
    // character. A real "0" moves the position and stays a valid zero.
    if (i == firstDigit) {
        return std::nullopt;
    }
    // Like stoull, a minus sign negates modulo 2^64.
    return negative ? uint64_t{0} - value : value;
}

// Collects the magnitude in 64 bits and applies the sign last, so that -2147483648 can be read
// although its magnitude does not fit in 32 bits. Text after the digits is ignored: "7abc" gives
// 7.
std::optional<int32_t> bayReadSigned(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && bayIsSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const size_t firstDigit = i;
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Lets 2147483648 pass, since it is valid behind a minus sign; the range check after the
        // loop refuses it without one. Leaving here also keeps the 64-bit value from overflowing
        // on a long run of digits.
        if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) {
            return std::nullopt;
        }
    }
    if (i == firstDigit) {
        return std::nullopt;
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min()) {
        return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

}  // namespace

SensitBayModel::SensitBayModel(QObject* parent) : MultiDeviceModel(parent)
{
}

SensitBayModel::~SensitBayModel() = default;

// Only the first dash splits the key: "12-7" gives 12 and 7, and "12--7" gives 12 and -7.
SensitBayCameraKey SensitBayModel::readCameraKey(const std::string& key)
{
    const size_t dash = key.find('-');
    const std::string serverText = dash == std::string::npos ? key : key.substr(0, dash);
    const std::string deviceText = dash == std::string::npos ? key : key.substr(dash + 1);
    SensitBayCameraKey result;
    const std::optional<uint64_t> server = bayReadUnsigned(serverText);
    // An unreadable server part ends the reading before the device part is looked at, so "x-7"
    // gives 0 and 0.
    if (!server) {
        return result;
    }
    result.serverId = *server;
    const std::optional<int32_t> device = bayReadSigned(deviceText);
    if (device) {
        result.deviceId = *device;
    }
    return result;
}

void SensitBayModel::addBay(const SensitBayRow& row)
{
    const int position = rowCount();
    // The insertion is announced while the vector still has its old size; the new row's index is
    // the old row count. Growing the vector first would show attached views and proxies a row they
    // have not been told about.
    beginInsertRows(QModelIndex(), position, position);
    rows_.push_back(row);
    endInsertRows();
}

void SensitBayModel::clear()
{
    // Emptying the vector inside the reset makes views drop their indexes to the removed rows. The
    // camera choices are kept.
    beginResetModel();
    rows_.clear();
    endResetModel();
}

int SensitBayModel::rowCount(const QModelIndex& parent) const
{
    // Rows have no children, as views and proxies expect of a table.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int SensitBayModel::columnCount(const QModelIndex& parent) const
{
    // Rows have no children, as views and proxies expect of a table.
    return parent.isValid() ? 0 : 2;
}

QVariant SensitBayModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QVariant();
    }
    if (section == 0) {
        return tr("Bay");
    }
    if (section == 1) {
        return tr("Camera");
    }
    return QVariant();
}

QVariant SensitBayModel::data(const QModelIndex& index, int role) const
{
    // An index kept from before a clear() can point past the end, so the row is checked before the
    // vector is accessed.
    if (!index.isValid() || index.row() >= rowCount()) {
        return QVariant();
    }
    const SensitBayRow& row = rows_[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::SizeHintRole:
        return QSize(0, kBayRowHeight);
    case Qt::DisplayRole:
        if (index.column() == 0) {
            return QString::fromStdString(row.name);
        }
        if (index.column() == 1) {
            const SensitBayCameraKey key = readCameraKey(row.deviceKey);
            return QString::fromStdString(devices_.displayNameOf(key.serverId, key.deviceId));
        }
        return QVariant();
    case Qt::EditRole:
        if (index.column() == 0) {
            return QString::fromStdString(row.name);
        }
        if (index.column() == 1) {
            // The stored uid wins. A row that has only a key gets its uid from the current
            // choices, and an empty string when the key's camera is not among them.
            if (!row.cameraUid.empty()) {
                return QString::fromStdString(row.cameraUid);
            }
            const SensitBayCameraKey key = readCameraKey(row.deviceKey);
            const DeviceChoice* camera = devices_.find(key.serverId, key.deviceId);
            return camera == nullptr ? QString() : QString::fromStdString(camera->uid);
        }
        return QVariant();
    case Qt::DecorationRole:
        if (index.column() == deviceColumn()) {
            // The arrow is loaded by a resource path, so the resources have to be registered
            // before the pixmap is created.
            views::ensureResources();
            return QPixmap(QStringLiteral(":/images/Arrow_down.png"));
        }
        return QVariant();
    default:
        return QVariant();
    }
}

bool SensitBayModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.column() != deviceColumn() || index.row() >= rowCount()) {
        return false;
    }
    SensitBayRow& row = rows_[static_cast<size_t>(index.row())];
    // The delegate's "-" entry hands over an empty uid: no camera, even if some camera lacks a uid.
    const std::string uid = value.toString().toStdString();
    const DeviceChoice* camera = uid.empty() ? nullptr : devices_.findByUid(uid);
    if (camera != nullptr) {
        row.cameraUid = camera->uid;
        // Writes the form that readCameraKey splits again: server 12 and device 7 become "12-7".
        row.deviceKey = std::to_string(camera->serverId) + "-" + kova::intToStr(camera->deviceId);
    } else {
        // Both fields go together: a uid left behind would still be handed to the editor, and a
        // key left behind would still show the old camera's name.
        row.cameraUid.clear();
        row.deviceKey.clear();
    }
    // The empty role list means that any role may have changed, as display and edit values both
    // follow from the row. The signal comes after the row is complete, so a receiver that reads
    // bays() finds the new key.
    emit dataChanged(index, index, {});
    return true;
}
