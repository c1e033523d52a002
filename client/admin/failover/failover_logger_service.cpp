/*
 * Receives pushed log lines, keeps them in arrival order and shows them through a proxy sorted by
 * the displayed text, with a leading UTC stamp rewritten in local time. Converted lines are cached
 * per row in shown_, which the model shifts along with its rows and checks against the cell text
 * before use. The service empties the list before it subscribes and ignores answers and errors of
 * its requests.
 */
#include "client/admin/failover/failover_logger_service.h"

#include "common/marshalling/json/marshalling_json.h"
#include "common/system/datetime/date_time.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QListView>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

FailoverLoggerModel::FailoverLoggerModel() : MarshallingTableModel("logger", FlagsFunction())
{
    // The shown lines follow the rows, so that the entries of the rows after a change still match.
    QObject::connect(this, &QAbstractItemModel::modelReset, this, [this] { shown_.clear(); });
    // shown_ grows on demand in data(), so it may be shorter than the table; rows inserted past
    // its end need no entry yet. With 3 entries, inserting rows 1 to 2 gives 5, and the old entry
    // 1 moves to 3.
    QObject::connect(this, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        if (first >= 0 && static_cast<size_t>(first) < shown_.size() && last >= first) {
            shown_.insert(shown_.begin() + first, static_cast<size_t>(last - first) + 1, ShownLine());
        }
    });
    QObject::connect(this, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) {
        if (first >= 0 && static_cast<size_t>(first) < shown_.size() && last >= first) {
            // The removed range may reach past the cached part: with 5 entries and rows 3 to 9
            // removed, end is min(5, 10) = 5 and entries 3 and 4 go.
            const auto end = std::min(shown_.size(), static_cast<size_t>(last) + 1);
            shown_.erase(shown_.begin() + first, shown_.begin() + static_cast<std::ptrdiff_t>(end));
        }
    });
}

namespace {

bool failoverDigits(const std::string& text, size_t from, size_t count)
{
    // Callers may ask beyond the end of a short line; the answer is then false and no character is
    // read.
    if (from + count > text.size()) {
        return false;
    }
    for (size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    return true;
}

// The stamp a log line begins with, as "yyyy-mm-dd hh:nn:ss.zzz", and its length in the line; a length of 0
// when the line begins with none. Failover servers write "yyyy-mm-dd hh:nn:ss" with the milliseconds after a
// "." or, as Python's logging does, a ","; an ISO "T" between date and time, more fraction digits and a
// trailing "Z" are read too.
std::pair<std::string, size_t> failoverLeadingStamp(const std::string& line)
{
    // The size test stands before the single characters are indexed. It asks for at least 20
    // characters, so a line that is nothing but a 19-character stamp is not matched here.
    const bool date = failoverDigits(line, 0, 4) && line.size() > 19 && line[4] == '-' && failoverDigits(line, 5, 2) &&
                      line[7] == '-' && failoverDigits(line, 8, 2) && (line[10] == ' ' || line[10] == 'T') &&
                      failoverDigits(line, 11, 2) && line[13] == ':' && failoverDigits(line, 14, 2) &&
                      line[16] == ':' && failoverDigits(line, 17, 2);
    if (!date) {
        return {std::string(), 0};
    }
    size_t end = 19;
    // Digits overwrite the zeros from the left, so ".5" becomes "500", while ".123456" keeps "123"
    // and still counts all six digits towards the length.
    std::string milliseconds = "000";
    if (end < line.size() && (line[end] == '.' || line[end] == ',')) {
        size_t digits = 0;
        while (end + 1 + digits < line.size() && failoverDigits(line, end + 1 + digits, 1)) {
            if (digits < 3) {
                milliseconds[digits] = line[end + 1 + digits];
            }
            ++digits;
        }
        // A separator with no digit after it means the whole line is treated as having no leading
        // stamp.
        if (digits == 0) {
            return {std::string(), 0};
        }
        end += 1 + digits;
    }
    if (end < line.size() && line[end] == 'Z') {
        ++end;
    }
    // For "2024-03-05T13:07:42.5Z up" this gives "2024-03-05 13:07:42.500" and length 22, so the
    // rest begins at the blank before "up".
    return {line.substr(0, 10) + " " + line.substr(11, 8) + "." + milliseconds, end};
}

}  // namespace

QString FailoverLoggerModel::localLine(const std::string& line)
{
    const auto [leading, leadingLength] = failoverLeadingStamp(line);
    if (leadingLength > 0) {
        const std::string local = kova::TDateTime(leading).utcToLocal().dateTimeStringMs();
        return QString::fromStdString(local + line.substr(leadingLength));
    }
    const size_t dot = line.find('.');
    const size_t dash = dot == std::string::npos ? std::string::npos : line.find('-', dot);
    // The stamp ends before the blank that precedes the dash; without such a dash there is no stamp.
    if (dash == std::string::npos || dash < 1) {
        return QString::fromStdString(line);
    }
    // In "a.b - c" the dot is at 1 and the dash at 4, so the stamp is the first 3 characters and
    // the rest, " - c", is kept as it came.
    const size_t stampLength = dash - 1;
    const kova::TDateTime stamp(line.substr(0, stampLength));
    const std::string local = stamp.utcToLocal().dateTimeStringMs();
    return QString::fromStdString(local + line.substr(stampLength));
}

QVariant FailoverLoggerModel::data(const QModelIndex& index, int role) const
{
    QVariant value = MarshallingTableModel::data(index, role);
    if (role != Qt::DisplayRole && role != Qt::EditRole) {
        return value;
    }
    const QString source = value.toString();
    const int row = index.row();
    const int rows = rowCount();
    // Without a valid value or row there is no cache slot to use, so the text is converted
    // directly.
    if (!value.isValid() || row < 0 || row >= rows) {
        return localLine(source.toStdString());
    }
    if (shown_.size() < static_cast<size_t>(rows)) {
        shown_.resize(static_cast<size_t>(rows));
    }
    ShownLine& entry = shown_[static_cast<size_t>(row)];
    // The source comparison keeps the text right even if an entry got out of step with its row;
    // made tells a new entry from one cached for an empty cell.
    if (!entry.made || entry.source != source) {
        entry.shown = localLine(source.toStdString());
        entry.source = source;
        entry.made = true;
    }
    return entry.shown;
}

FailoverLoggerService::FailoverLoggerService(vms_common::rest_collection::Client* client, QObject* target)
    : FailoverService(client, target, "logger", "", "logger", "", std::make_unique<FailoverLoggerModel>())
{
    // Lines arriving later are sorted in by the proxy itself, without another call of sort().
    proxy().setDynamicSortFilter(true);
    proxy().sort(model().columnIndex("logger"), Qt::DescendingOrder);
}

void FailoverLoggerService::init(QAbstractItemView* view, QAbstractButton* clearButton)
{
    if (auto* list = qobject_cast<QListView*>(view)) {
        list->setModel(&proxy());
        list->setModelColumn(std::max(0, model().columnIndex("logger")));
    }
    if (clearButton != nullptr) {
        // Needs a service already owned by a shared_ptr, so init cannot run from the constructor.
        std::weak_ptr<FailoverService> weak = shared_from_this();
        QObject::connect(clearButton, &QAbstractButton::clicked, clearButton, [weak] {
            if (auto service = weak.lock()) {
                static_cast<FailoverLoggerService*>(service.get())->clearLog();
            }
        });
    }
}

void FailoverLoggerService::subscribe()
{
    // Emptying comes first, so that a line pushed after subscribing is not wiped with the old
    // ones.
    clear();
    FailoverService::subscribe();
}

void FailoverLoggerService::clearLog()
{
    clear();
    client_->post("/failover/v1/log/clear", nullptr, self(), 0);
}

void FailoverLoggerService::onCreated(const nlohmann::json& item, bool)
{
    // Skips the base class's search by id and its view state handling; the row goes to the end of
    // the model and the proxy decides where it shows.
    model().appendRecord(vms_common::marshalling::json::deserialize<vms_common::failover::Logger>(item));
}
