/*
 * Shows the edge requests in a filtered, sortable table and keeps it fresh by polling. init() puts
 * the service's model behind the proxy and starts a reload; each answer fills in device names and
 * local times, then starts a single-shot timer that leads to the next reload, until deactivate()
 * ends the cycle. A counter raised at each showing and hiding lets late answers be recognised.
 * Commands for one row come from the action delegate's signals, bulk commands from the buttons,
 * which collect ids from the rows that pass the filters. The filter fields are laid over their
 * columns and put back whenever geometry changes.
 */
#include "client/edge/admin/edge_request_view.h"

#include "client/edge/admin/edge_request_action_delegate.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/base/lists/typed_list.h"
#include "common/base/text/text_conversions.h"
#include "common/base/threads/thread_locks.h"
#include "common/marshalling/data_dict/data_dict_resources.h"
#include "common/model/devices/device_name_lookup.h"
#include "common/repositories/repositories_table_model.h"
#include "common/system/datetime/date_time.h"
#include "common/system/logger/logger.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>

#include <nlohmann/json.hpp>

#include <array>
#include <limits>

#include "ui_edge_request_view.h"

namespace edge_recording {

namespace {

using vms_common::data_dict::resources::EdgeRequest;
using vms_common::repositories::TableModel;

// Counted from the answer, not from the request, so a slow server is asked less often.
constexpr int kEdgeRequestReloadMs = 3000;
constexpr int kEdgeRequestFilterOffset = 9;
constexpr int kEdgeRequestFilterHeight = 25;
// Stored as item data and compared in code, so it stays untranslated; the visible label is
// translated separately.
constexpr char kEdgeRequestNoFilter[] = "No filter";

// The visual order of the columns.
constexpr std::array<const char*, 18> kEdgeRequestColumnOrder = {
    "start", "end",  "location", "deviceName", "type",   "status",    "progress",           "action",   "bandwidth",
    "id",    "href", "deviceId", "serverId",   "device", "createdAt", "lastFailedSyncDate", "internal", "token"};
// These ten also fill the end of the order above, from "bandwidth" on, which leaves the eight
// visible columns at positions 0 to 7.
constexpr std::array<const char*, 10> kEdgeRequestHiddenColumns = {
    "href",   "id",        "bandwidth",          "deviceId", "serverId",
    "device", "createdAt", "lastFailedSyncDate", "internal", "token"};

struct EdgeRequestColumnWidth {
    const char* name;
    double fraction;
};
// The shares add up to 1.00, so the visible columns fill the viewport: at 1000 pixels "start" gets
// 110, "deviceName" 250 and "progress" 40. Widening one means taking the same share from another.
constexpr std::array<EdgeRequestColumnWidth, 8> kEdgeRequestColumnWidths = {{{"start", 0.11},
                                                                             {"end", 0.11},
                                                                             {"location", 0.2},
                                                                             {"deviceName", 0.25},
                                                                             {"type", 0.06},
                                                                             {"status", 0.07},
                                                                             {"progress", 0.04},
                                                                             {"action", 0.16}}};

// Looks the text up under a fixed context instead of the class name tr() would use. A text without
// a translation comes back unchanged.
QString edgeRequestTr(const char* text)
{
    return QCoreApplication::translate("edge-requests", text);
}

// An unsigned 64-bit decimal number, 0 when the text is anything else.
uint64_t edgeRequestUnsigned(const std::string& text)
{
    // The largest 64-bit value, 18446744073709551615, has 20 digits. Longer text is refused even
    // when it only has leading zeros.
    if (text.empty() || text.size() > 20) {
        return 0;
    }
    uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return 0;
        }
        const auto digit = static_cast<uint64_t>(c - '0');
        // Tests before multiplying, as the product itself could wrap. After 1844674407370955161 a
        // digit 5 still fits, while a 6 lowers the limit to 1844674407370955160 and the text is
        // refused.
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) {
            return 0;
        }
        value = value * 10 + digit;
    }
    return value;
}

int edgeRequestColumn(const QAbstractItemModel* model, const char* name)
{
    return columnIndex(model, std::string(name));
}

std::string edgeRequestLocalTime(const std::string& utc)
{
    return kova::TDateTime(utc).utcToLocal().dateTimeStringMs();
}

}  // namespace

EdgeRequestView::EdgeRequestView(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui_EdgeRequestView>()), reloadTimer(new QTimer(this))
{
    // setupUi also connects the on_<widget>_<signal> slots by name. Renaming a widget or one of
    // those slots loses the connection without a compile error.
    ui->setupUi(this);
    ui->tvRequests->setSortingEnabled(true);
    // The narrow columns (progress) keep their share of the width.
    ui->tvRequests->horizontalHeader()->setMinimumSectionSize(1);
    reloadTimer->setObjectName(QStringLiteral("reloadTimer"));
    reloadTimer->setInterval(kEdgeRequestReloadMs);
    // The next reload is started by the answer of the last: never two at once.
    reloadTimer->setSingleShot(true);
    connect(reloadTimer, &QTimer::timeout, this, &EdgeRequestView::reload);
    // A scroll bar that comes or goes changes the viewport's width without resizing the view.
    ui->tvRequests->viewport()->installEventFilter(this);
    // The frame and the four fields report their own moves and resizes to eventFilter(), which
    // lines them up with the columns again.
    for (QWidget* filter : {static_cast<QWidget*>(ui->frFilterButtons), static_cast<QWidget*>(ui->leDeviceName),
                            static_cast<QWidget*>(ui->leLocation), static_cast<QWidget*>(ui->cbStatus),
                            static_cast<QWidget*>(ui->cbType)}) {
        filter->installEventFilter(this);
    }
    connect(ui->tvRequests->horizontalHeader(), &QHeaderView::sectionResized, this,
            &EdgeRequestView::placeFilterWidgets);
    QScrollBar* scrollBar = ui->tvRequests->verticalScrollBar();
    connect(scrollBar, &QAbstractSlider::valueChanged, this, [this](int value) { savedScrollValue = value; });
    connect(scrollBar, &QAbstractSlider::rangeChanged, this,
            [this, scrollBar](int, int) { scrollBar->setValue(savedScrollValue); });

    // The table as parent owns the delegate, since a view takes no ownership of its delegates, and
    // is also the view whose cursor the delegate changes.
    actions = new EdgeRequestActionDelegate(ui->tvRequests);
    // The outcome of a row command is not used here; a changed status appears with a later reload.
    const auto ignore = [](int, const std::string&) {};
    connect(actions, &EdgeRequestActionDelegate::remove, this,
            [this, ignore](const QModelIndex& index) { service.removeAsync(index, ignore); });
    connect(actions, &EdgeRequestActionDelegate::abort, this,
            [this, ignore](const QModelIndex& index) { service.abort(index, ignore); });
    connect(actions, &EdgeRequestActionDelegate::sync, this,
            [this, ignore](const QModelIndex& index) { service.sync(index, ignore); });
}

EdgeRequestView::~EdgeRequestView()
{
    reloadTimer->stop();
}

void EdgeRequestView::init()
{
    active = true;
    // Raised before reload(), which captures the number for its answer to compare.
    ++showing;
    fillFilterLists();
    QAbstractItemModel* model = service.model();
    reload();
    proxy.setSourceModel(model);
    ui->tvRequests->setModel(&proxy);
    // The table keeps delegates by column number. Clearing them all first keeps the action
    // delegate from staying on its old column if the model's columns have changed.
    for (int column = 0; column < proxy.columnCount(); ++column) {
        ui->tvRequests->setItemDelegateForColumn(column, nullptr);
    }
    const int actionColumn = edgeRequestColumn(&proxy, "action");
    if (actionColumn >= 0) {
        ui->tvRequests->setItemDelegateForColumn(actionColumn, actions);
    }
    ui->tvRequests->viewport()->setMouseTracking(true);
    // These three find columns by name in the proxy and work on the header's sections, so they
    // have to follow setModel().
    hideColumns();
    orderColumns();
    setColumnWidths();
    // The filter fields keep their texts over a hiding: they are in force again now that rows exist.
    applyFilters();
    bulkInFlight = 0;
    setBulkButtonsEnabled(true);
}

void EdgeRequestView::deactivate()
{
    active = false;
    // The active flag alone would not do: a reload started at count 5 may answer after a hiding
    // (6) and a new showing (7), when the view is active again. The differing number rejects it.
    ++showing;
    reloadTimer->stop();
    // Detached before service.clear(), so that neither proxy nor table follows the model while it
    // is being cleared.
    proxy.setSourceModel(nullptr);
    ui->tvRequests->setModel(&proxy);
    service.clear();
}

void EdgeRequestView::reload()
{
    // init() calls this directly as well, so a timer still running must not add a second reload.
    reloadTimer->stop();
    QScrollBar* scrollBar = ui->tvRequests->verticalScrollBar();
    // Keeps the valueChanged handler from overwriting savedScrollValue while the reload is being
    // started. The blocker ends when this function returns.
    const QSignalBlocker blocker(scrollBar);
    // The answer may come after the view is destroyed; the pointer is null by then.
    QPointer<EdgeRequestView> self(this);
    const uint64_t started = showing;
    service.reloadAsync({}, {"device"}, [self, started](int, const std::string&) {
        // An answer after the layout was hidden (or hidden and shown again) neither converts nor polls.
        if (self == nullptr || !self->active || self->showing != started) {
            return;
        }
        self->convertData();
        // Started whatever the status was, so one failed answer does not end the polling.
        self->reloadTimer->start();
    });
}

EdgeRequestView::DeviceLookup EdgeRequestView::lookupDevices() const
{
    DeviceLookup lookup;
    // Without the list the lookup stays empty, and each record ends up with a blank name and
    // location.
    if (deviceNameLookup == nullptr) {
        return lookup;
    }
    // Held while names and locations are copied out. The finished lookup no longer needs the lock,
    // so the records are converted without holding it.
    kova::TReadLocker reader(*deviceNameLookup->lock);
    lookup.reserve(deviceNameLookup->size());
    for (const vms_common::kova_core_types::TDeviceNameLookup* entry : *deviceNameLookup) {
        if (entry != nullptr) {
            // The first entry of a device wins, as a search in list order would find it.
            lookup.emplace(std::make_pair(entry->serverId, entry->deviceId),
                           std::make_pair(entry->name, entry->location));
        }
    }
    return lookup;
}

void EdgeRequestView::convertData()
{
    // The cast also gives null for a null model or one of another record type; nothing is
    // converted then.
    auto* model = dynamic_cast<TableModel<EdgeRequest>*>(service.model());
    if (model == nullptr) {
        return;
    }
    // Built once per pass, so each record costs one map lookup instead of a walk through the
    // device list under its lock.
    const DeviceLookup lookup = lookupDevices();
    model->forEach([&lookup](vms_common::data_dict::resources::Object* record) {
        if (auto* request = dynamic_cast<EdgeRequest*>(record)) {
            convertRecord(*request, lookup);
        }
        return false;  // on to the next record
    });
    // The records changed under the model: filter, sort and paint them again.
    proxy.invalidate();
}

void EdgeRequestView::convertRecord(EdgeRequest& record, const DeviceLookup& lookup)
{
    // An id that is no number becomes 0 and is looked up as such; normally that finds nothing and
    // leads to the empty names below.
    const uint64_t serverId = edgeRequestUnsigned(record.device.cloudServerId);
    const int64_t deviceId = kova::strToIntDef(record.device.cloudDeviceId, 0);
    const auto found = lookup.find(std::make_pair(serverId, deviceId));
    if (found != lookup.end()) {
        record.deviceName = found->second.first;
        record.location = found->second.second;
    } else {
        record.deviceName.clear();
        record.location.clear();
    }
    // The result overwrites its own input, so this holds only for a record whose times are still
    // UTC text.
    record.start = edgeRequestLocalTime(record.start);
    record.end = edgeRequestLocalTime(record.end);
}

// The ids "12", "007" and "abc" give {"ids":[12,"007","abc"]}; an empty list gives {"ids":[]}.
std::string EdgeRequestView::idsBody(const QStringList& ids)
{
    nlohmann::json array = nlohmann::json::array();
    for (const QString& id : ids) {
        const std::string text = id.toStdString();
        const bool digits = !text.empty() && (text == "0" || text[0] != '0') &&
                            text.find_first_not_of("0123456789") == std::string::npos;
        // A number too large for 64 bits comes back as 0, whose text "0" differs from the id, so
        // the id is sent as a string. A real "0" passes the comparison.
        const uint64_t value = digits ? edgeRequestUnsigned(text) : 0;
        // A number only when it reads back as the same text; "007" or a 30-digit id stays a string.
        if (digits && std::to_string(value) == text) {
            array.push_back(value);
        } else {
            array.push_back(text);
        }
    }
    nlohmann::json body;
    body["ids"] = std::move(array);
    return body.dump();
}

std::string EdgeRequestView::buildIdsBody(const QStringList& statuses) const
{
    QStringList ids;
    const int statusColumn = edgeRequestColumn(&proxy, "status");
    if (statusColumn >= 0) {
        // Walks the proxy, not the source model, so rows hidden by the filters are left out. When
        // no row matches, the body holds an empty list and postBulk() still sends it.
        for (int row = 0; row < proxy.rowCount(); ++row) {
            const QModelIndex source = proxy.mapToSource(proxy.index(row, statusColumn));
            if (statuses.contains(source.data(Qt::EditRole).toString())) {
                ids.push_back(source.data(vms_common::repositories::kRoleRecordId).toString());
            }
        }
    }
    return idsBody(ids);
}

void EdgeRequestView::postBulk(const char* logLine, const QStringList& statuses, const char* suffix)
{
    vms_common::logger::Logger::instance().info(logLine);
    if (service.url().empty()) {
        return;  // no collection before a login: nothing to send
    }
    const std::string body = buildIdsBody(statuses);
    // A count instead of a flag: the buttons come back only when the last outstanding answer has
    // arrived.
    ++bulkInFlight;
    setBulkButtonsEnabled(false);
    QPointer<EdgeRequestView> self(this);
    service.postStream(body, suffix, [self](int, const std::string&) {
        // The null test must come first, since the decrement touches the view. An answer from
        // before init() reset the count can take it below zero; the <= 0 test and the reset to 0
        // absorb that.
        if (self != nullptr && --self->bulkInFlight <= 0) {
            self->bulkInFlight = 0;
            self->setBulkButtonsEnabled(true);
        }
    });
}

void EdgeRequestView::setBulkButtonsEnabled(bool enabled)
{
    ui->pbAbortAll->setEnabled(enabled);
    ui->pbRemoveAll->setEnabled(enabled);
    ui->pbSyncAll->setEnabled(enabled);
}

void EdgeRequestView::on_pbSyncAll_clicked()
{
    // The named statuses that get a "Sync" word in their row. A status unknown to the delegate
    // gets that word too but is not part of this command.
    postBulk("Sync all filtered edge requests", {"FAILED", "IDLE", "ABORTED"}, "/syncbulk");
}

void EdgeRequestView::on_pbAbortAll_clicked()
{
    // The same two statuses for which the delegate offers "Abort"; a new running state has to be
    // added in both places.
    postBulk("Abort all filtered edge requests", {"PENDING", "SYNCING"}, "/abortbulk");
}

void EdgeRequestView::on_pbRemoveAll_clicked()
{
    // COMPLETED joins the three statuses of the sync command, as such a row offers "Remove" alone.
    // DELETED rows belong to none of the bulk commands.
    postBulk("Remove all filtered edge requests", {"FAILED", "IDLE", "ABORTED", "COMPLETED"}, "/removebulk");
}

void EdgeRequestView::fillFilterLists()
{
    {
        // clear() and the first addItem() change the current index, which would run applyFilters()
        // on a half-filled list.
        const QSignalBlocker blockType(ui->cbType);
        ui->cbType->clear();
        ui->cbType->addItem(edgeRequestTr("No filter"), QString::fromLatin1(kEdgeRequestNoFilter));
        ui->cbType->addItem(edgeRequestTr("Server"), QStringLiteral("server"));
        ui->cbType->addItem(edgeRequestTr("Camera"), QStringLiteral("camera"));
    }
    const QSignalBlocker blockStatus(ui->cbStatus);
    ui->cbStatus->clear();
    ui->cbStatus->addItem(edgeRequestTr("No filter"), QString::fromLatin1(kEdgeRequestNoFilter));
    for (const char* status : {"SYNCING", "PENDING", "IDLE", "FAILED", "ABORTED", "COMPLETED", "DELETED"}) {
        // The label is translated, while the item data keeps the status as the records spell it,
        // for the filter to compare.
        ui->cbStatus->addItem(edgeRequestTr(status), QString::fromLatin1(status));
    }
}

void EdgeRequestView::applyFilters()
{
    // The filters are rebuilt from all four fields at each change, so a list set back to "No
    // filter" simply adds none.
    proxy.clearFilters();
    // Filter columns are looked up in the source model, not in the proxy.
    const QAbstractItemModel* model = service.model();
    if (model != nullptr) {
        proxy.storeTextFilter(edgeRequestColumn(model, "location"), ui->leLocation->text(), false);
        proxy.storeTextFilter(edgeRequestColumn(model, "deviceName"), ui->leDeviceName->text(), false);
        const QString status = ui->cbStatus->currentData().toString();
        // The data is empty when the list has no current entry; that counts as no filter.
        if (!status.isEmpty() && status != QLatin1String(kEdgeRequestNoFilter)) {
            proxy.storeTextFilter(edgeRequestColumn(model, "status"), status, false);
        }
        const QString type = ui->cbType->currentData().toString();
        if (!type.isEmpty() && type != QLatin1String(kEdgeRequestNoFilter)) {
            proxy.storeTextFilter(edgeRequestColumn(model, "type"), type.toLower(), false);
        }
    }
    proxy.invalidateFilter();
}

void EdgeRequestView::on_pbClearFilter_clicked()
{
    ui->leDeviceName->clear();
    ui->leLocation->clear();
    // By item data, so that a translated "No filter" is found as well.
    ui->cbStatus->setCurrentIndex(ui->cbStatus->findData(QString::fromLatin1(kEdgeRequestNoFilter)));
    ui->cbType->setCurrentIndex(ui->cbType->findData(QString::fromLatin1(kEdgeRequestNoFilter)));
    // Each field that changed has already refiltered through its own slot; this call also covers
    // the case where none did.
    applyFilters();
}

void EdgeRequestView::on_leDeviceName_textChanged(const QString&)
{
    applyFilters();
}

void EdgeRequestView::on_leLocation_textChanged(const QString&)
{
    applyFilters();
}

void EdgeRequestView::on_cbStatus_currentIndexChanged(int)
{
    applyFilters();
}

void EdgeRequestView::on_cbType_currentIndexChanged(int)
{
    applyFilters();
}

void EdgeRequestView::hideColumns()
{
    // Hidden flags belong to column numbers. Showing all columns first keeps a flag from an
    // earlier showing off a column that should be visible.
    for (int column = 0; column < proxy.columnCount(); ++column) {
        ui->tvRequests->setColumnHidden(column, false);
    }
    for (const char* name : kEdgeRequestHiddenColumns) {
        const int column = edgeRequestColumn(&proxy, name);
        if (column >= 0) {
            ui->tvRequests->setColumnHidden(column, true);
        }
    }
}

void EdgeRequestView::orderColumns()
{
    QHeaderView* header = ui->tvRequests->horizontalHeader();
    const auto target = [](const QString& name) {
        for (size_t i = 0; i < kEdgeRequestColumnOrder.size(); ++i) {
            if (name == QLatin1String(kEdgeRequestColumnOrder[i])) {
                return static_cast<int>(i);
            }
        }
        return -1;  // a column of no known name stays where it is
    };
    // The names by visual position, so that a second showing starts from the order the first left.
    QStringList names;
    for (int visual = 0; visual < header->count(); ++visual) {
        names.push_back(proxy.headerData(header->logicalIndex(visual), Qt::Horizontal, Qt::EditRole).toString());
    }
    bool swapped = true;
    // Each swap brings a name to its final place, where no later one moves it, so the loop ends.
    // "end", "start", "location" needs one swap at position 0, and the next pass finds nothing to
    // do. This relies on column names being distinct.
    while (swapped) {
        swapped = false;
        for (int position = 0; position < names.size(); ++position) {
            const int goal = target(names[position]);
            // A goal beyond the last section is skipped, which happens when the model has fewer
            // columns than the order lists.
            if (goal >= 0 && goal != position && goal < names.size()) {
                names.swapItemsAt(position, goal);
                // swapSections() takes visual positions, the same ones that index the list. Both
                // swaps must stay together, or the list no longer mirrors the header.
                header->swapSections(position, goal);
                swapped = true;
            }
        }
    }
}

void EdgeRequestView::setColumnWidths()
{
    // The viewport's width excludes a visible vertical scroll bar, so the columns do not reach
    // under it.
    const int width = ui->tvRequests->viewport()->width();
    for (const EdgeRequestColumnWidth& column : kEdgeRequestColumnWidths) {
        const int index = edgeRequestColumn(&proxy, column.name);
        if (index >= 0) {
            ui->tvRequests->setColumnWidth(index, static_cast<int>(width * column.fraction));
        }
    }
}

void EdgeRequestView::placeFilterWidgets()
{
    const QHeaderView* header = ui->tvRequests->horizontalHeader();
    // Returns false for a missing column, and the callers then leave the widget where it is.
    const auto section = [&](const char* name, int& position, int& size) {
        const int column = edgeRequestColumn(&proxy, name);
        position = column >= 0 ? header->sectionPosition(column) : 0;
        size = column >= 0 ? header->sectionSize(column) : 0;
        return column >= 0;
    };
    int start = 0;
    int startSize = 0;
    int end = 0;
    int endSize = 0;
    if (section("start", start, startSize) && section("end", end, endSize)) {
        QRect frame = ui->frFilterButtons->geometry();
        // One frame spans both time columns, which orderColumns() puts side by side: with "start"
        // at 0 and both 110 wide it gets x = 9 and width 220.
        ui->frFilterButtons->setGeometry(start + kEdgeRequestFilterOffset, frame.y(), startSize + endSize,
                                         frame.height());
    }
    const std::array<std::pair<QWidget*, const char*>, 4> filters = {{{ui->leLocation, "location"},
                                                                      {ui->leDeviceName, "deviceName"},
                                                                      {ui->cbStatus, "status"},
                                                                      {ui->cbType, "type"}}};
    for (const auto& [widget, name] : filters) {
        int position = 0;
        int size = 0;
        if (section(name, position, size)) {
            widget->setGeometry(position + kEdgeRequestFilterOffset, widget->y(), size, kEdgeRequestFilterHeight);
        }
    }
}

void EdgeRequestView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    setColumnWidths();
}

bool EdgeRequestView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->tvRequests->viewport()) {
        if (event->type() == QEvent::Resize) {
            setColumnWidths();
        }
        return QWidget::eventFilter(watched, event);
    }
    // The filter row's layout moves its widgets whenever the frame is laid out again: each move puts them back
    // over their columns.
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::Move) {
        // Blocks the widget's signals, not its events: a geometry change made here comes back to
        // this filter. That ends by itself, because setting an unchanged geometry sends no event.
        const bool wasBlocked = watched->blockSignals(true);
        placeFilterWidgets();
        // The earlier state is restored instead of a plain false, so a nested pass for the same
        // widget does not unblock it while the outer one is still placing.
        watched->blockSignals(wasBlocked);
    }
    return QWidget::eventFilter(watched, event);
}

void EdgeRequestView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
    }
    QWidget::changeEvent(event);
}

}  // namespace edge_recording
