/*
 * Shows the devices of the selected edge server in a table and sends a changed row as soon as it
 * changes. A new current server makes currentChanged load its devices into the service's model,
 * and empty camera texts are then filled from the site's camera list. The table reads that model
 * through a sorting proxy; the camera column's delegate turns one choice into three cells: text,
 * device id and server id. The quiet_ flag ties these paths together: while it is set, the model's
 * dataChanged sends nothing, so a choice goes out as one update. init connects model, proxy,
 * delegates and table.
 */
#include "client/edge/admin/edge_devices_edit_view.h"

#include "client/views/generic/check_box_delegate.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/base/lists/typed_list.h"
#include "common/base/threads/thread_locks.h"
#include "common/http/client/http_request.h"
#include "common/model/devices/device_name_lookup.h"

#include <QCompleter>
#include <QEvent>
#include <QHeaderView>
#include <QScopeGuard>

#include <array>

#include "ui_edge_devices_edit_view.h"

namespace edge_recording {

namespace {

using vms_common::kova_core_types::TDeviceNameLookup;

constexpr int kEdgeDevicesEditableRole = Qt::UserRole + 14;
// Both the text and the data of the unlinking entry. Having no semicolon is what tells it from a
// camera's "deviceId;serverId" data in setModelData.
constexpr char kEdgeDevicesSelect[] = "Select Device";

// A name's place here is its visual position in the table. With the hidden columns left out, the
// operator sees enabled, name, cloudDevice, autoSync.
constexpr std::array<const char*, 11> kEdgeDevicesColumnOrder = {
    "enabled", "name", "cloudDevice", "cloudDeviceId", "edgeDeviceId", "cloudServerId",
    "server",  "type", "id",          "href",          "autoSync"};
// Hidden from the operator but still in the model: the delegate reads and writes the two cloud ids
// through sibling cells of the row.
constexpr std::array<const char*, 7> kEdgeDevicesHidden = {"href",          "id",     "type",        "cloudDeviceId",
                                                           "cloudServerId", "server", "edgeDeviceId"};

// Columns are found by field name, so the code does not depend on the model's column order. A
// negative result means the model has no such column, and callers check for it before using the
// number.
int edgeDevicesColumn(const QAbstractItemModel* model, const char* name)
{
    return columnIndex(model, std::string(name));
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// DeviceLocationComboBoxDelegate

DeviceLocationComboBoxDelegate::DeviceLocationComboBoxDelegate(QObject* parent) : ComboBoxDelegate(parent)
{
}

// The same text serves as the combo box entry and as the stored cell, and entryOf falls back to
// comparing the two, so a change of format stops older cells from matching by text.
QString DeviceLocationComboBoxDelegate::cameraText(const TDeviceNameLookup& camera)
{
    const QString name = QString::fromStdString(camera.name);
    // The two-argument arg() fills both places in one pass, so a "%2" inside a camera's name is
    // left as it is.
    return camera.location.empty() ? name
                                   : QStringLiteral("%1 (%2)").arg(name, QString::fromStdString(camera.location));
}

void DeviceLocationComboBoxDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const
{
    if (auto* model = const_cast<QAbstractItemModel*>(index.model())) {
        model->setData(index, index.column(), kEdgeDevicesEditableRole);
    }
    ComboBoxDelegate::paint(painter, option, index);
}

void DeviceLocationComboBoxDelegate::populateEditor(const QModelIndex&)
{
    if (editor == nullptr) {
        return;
    }
    // Must come before completer(): a combo box that is not editable has no line edit and gives a
    // null completer.
    editor->setEditable(true);
    if (QCompleter* completer = editor->completer()) {
        completer->setCompletionMode(QCompleter::PopupCompletion);
        // Typed text matches anywhere in an entry, so "north" also offers "Gate (North)".
        completer->setFilterMode(Qt::MatchContains);
    }
    editor->addItem(QString::fromLatin1(kEdgeDevicesSelect), QString::fromLatin1(kEdgeDevicesSelect));
    EdgeCameraList* cameras = source_ ? source_() : nullptr;
    if (cameras == nullptr) {
        return;
    }
    // Held for the whole loop, since the list's entries are read through pointers. Each entry's
    // text and ids are copied into the combo box, which needs no lock afterwards.
    kova::TReadLocker reader(*cameras->lock);
    for (const TDeviceNameLookup* camera : *cameras) {
        if (camera != nullptr) {
            // The data names the camera by both ids, for example "3;12" for device 3 of server 12,
            // because a device id alone can repeat on another server.
            editor->addItem(cameraText(*camera), QStringLiteral("%1;%2").arg(camera->deviceId).arg(camera->serverId));
        }
    }
}

// Looks in three steps: no ids at all gives the "Select Device" entry, then the id pair is sought
// in the entries' data, then the cell's text among their texts. setModelData uses the same result
// to tell whether a choice changes anything.
int DeviceLocationComboBoxDelegate::entryOf(const QComboBox& combo, const QModelIndex& index)
{
    const QAbstractItemModel* model = index.model();
    if (model == nullptr) {
        return -1;
    }
    const int deviceColumn = edgeDevicesColumn(model, "cloudDeviceId");
    const int serverColumn = edgeDevicesColumn(model, "cloudServerId");
    const QString deviceId =
        deviceColumn >= 0 ? index.sibling(index.row(), deviceColumn).data(Qt::EditRole).toString() : QString();
    const QString serverId =
        serverColumn >= 0 ? index.sibling(index.row(), serverColumn).data(Qt::EditRole).toString() : QString();
    if (deviceId.isEmpty() && serverId.isEmpty()) {
        // An unlinked device.
        return combo.findData(QString::fromLatin1(kEdgeDevicesSelect), Qt::UserRole, Qt::MatchExactly);
    }
    // The ids name the camera; the cell's text is only how it was shown when it was linked.
    const int byIds = combo.findData(QStringLiteral("%1;%2").arg(deviceId, serverId), Qt::UserRole, Qt::MatchExactly);
    if (byIds >= 0) {
        return byIds;
    }
    return combo.findText(index.data(Qt::EditRole).toString(), Qt::MatchExactly | Qt::MatchCaseSensitive);
}

void DeviceLocationComboBoxDelegate::setEditorData(QWidget* widget, const QModelIndex& index) const
{
    auto* combo = qobject_cast<QComboBox*>(widget);
    if (combo == nullptr) {
        return;
    }
    const int entry = entryOf(*combo, index);
    // Goes before setEditText, because setting the index to -1 clears an editable box's field.
    combo->setCurrentIndex(entry);
    if (entry < 0) {
        // A camera the list does not hold: its text stays in the field, and nothing is written unless
        // an entry is chosen.
        combo->setEditText(index.data(Qt::EditRole).toString());
    }
    // The view shows the editor only after this returns: a list opened on a hidden box closes at once.
    QMetaObject::invokeMethod(combo, &QComboBox::showPopup, Qt::QueuedConnection);
}

void DeviceLocationComboBoxDelegate::setModelData(QWidget* widget, QAbstractItemModel* model,
                                                  const QModelIndex& index) const
{
    auto* combo = qobject_cast<QComboBox*>(widget);
    if (combo == nullptr || model == nullptr) {
        return;
    }
    // The entry the field names: a typed text must be an entry's whole text.
    int chosen = combo->currentIndex();
    // Typing does not move the current index, so it counts only while its entry's text is still
    // the field's text. Keeping it where it fits also preserves the choice between two cameras
    // with equal texts, where findText would give the first.
    if (chosen < 0 || combo->itemText(chosen) != combo->currentText()) {
        chosen = combo->findText(combo->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    }
    if (chosen < 0 || chosen == entryOf(*combo, index)) {
        // No entry (a text that names no camera, a link to a camera this list lacks) or the link as it was:
        // the stored value stays.
        return;
    }
    // "3;12" splits into two parts and links the row to device 3 of server 12; "Select Device"
    // gives one part and unlinks it.
    const QStringList parts = combo->itemData(chosen, Qt::UserRole).toString().split(QLatin1Char(';'));
    const bool linked = parts.size() == 2;
    // The view sets quiet_ on this signal and clears it on choiceWritten, so the three writes
    // between them cause no sending of their own. A return added between the two would leave the
    // view quiet. The cast is needed because signals are not const and this method is.
    emit const_cast<DeviceLocationComboBoxDelegate*>(this)->choiceStarted();
    // "Select Device" unlinks: no text and no ids are stored.
    model->setData(index, linked ? combo->itemText(chosen) : QString(), Qt::EditRole);
    const int deviceColumn = edgeDevicesColumn(model, "cloudDeviceId");
    const int serverColumn = edgeDevicesColumn(model, "cloudServerId");
    if (deviceColumn >= 0) {
        model->setData(index.sibling(index.row(), deviceColumn), linked ? parts[0] : QString(), Qt::EditRole);
    }
    if (serverColumn >= 0) {
        model->setData(index.sibling(index.row(), serverColumn), linked ? parts[1] : QString(), Qt::EditRole);
    }
    // Sent after all three cells are written, so the one update carries the new text together with
    // both ids.
    emit const_cast<DeviceLocationComboBoxDelegate*>(this)->choiceWritten(index);
}

// ---------------------------------------------------------------------------------------------------------
// EdgeDevicesEditView

EdgeDevicesEditView::EdgeDevicesEditView(QWidget* parent)
    : EditView(parent), ui(std::make_unique<Ui_EdgeDevicesEditView>()), service("edgedevices")
{
    ui->setupUi(this);
    // The check box columns are narrower than the header's default least width.
    ui->tvEdgeDevices->horizontalHeader()->setMinimumSectionSize(1);
    locationDelegate = new DeviceLocationComboBoxDelegate(ui->tvEdgeDevices);
    // The delegate lives in the same thread, so these slots run before the emit returns, which the
    // bracketing of the writes relies on.
    connect(locationDelegate, &DeviceLocationComboBoxDelegate::choiceStarted, this, [this] { quiet_ = true; });
    connect(locationDelegate, &DeviceLocationComboBoxDelegate::choiceWritten, this, [this](const QModelIndex& index) {
        quiet_ = false;
        edit(index);
    });
    ui->tvEdgeDevices->viewport()->installEventFilter(this);
}

EdgeDevicesEditView::~EdgeDevicesEditView()
{
    // The slot uses quiet_ and service, which are destroyed before QObject drops its connections,
    // so the link is cut while they still exist.
    disconnect(dataChangedConnection);
}

void EdgeDevicesEditView::setDeviceListSource(EdgeCameraListSource listSource)
{
    source = std::move(listSource);
    // Passes the member, since the parameter has been moved from. The delegate lists the cameras
    // from its copy, and fillCameraNames uses the view's own.
    locationDelegate->setSource(source);
}

void EdgeDevicesEditView::setReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
    ui->tvEdgeDevices->setEnabled(!readOnly_);
}

void EdgeDevicesEditView::init()
{
    QAbstractItemModel* model = service.model();
    proxy.setSourceModel(model);
    ui->tvEdgeDevices->setModel(&proxy);
    ui->tvEdgeDevices->sortByColumn(edgeDevicesColumn(&proxy, "name"), Qt::AscendingOrder);
    // Drops the link of an earlier init, so a repeated call does not send each change twice.
    disconnect(dataChangedConnection);
    if (model != nullptr) {
        // The changed row is sent, not the current one: a click on a check box does not make its row current.
        dataChangedConnection =
            connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& topLeft) {
                if (!quiet_) {
                    edit(topLeft);
                }
            });
    }
    for (const char* name : {"enabled", "autoSync"}) {
        const int column = edgeDevicesColumn(&proxy, name);
        if (column >= 0) {
            // The view does not own a column's delegate; the table as parent deletes it.
            ui->tvEdgeDevices->setItemDelegateForColumn(column, new CheckBoxDelegate(ui->tvEdgeDevices));
        }
    }
    const int location = edgeDevicesColumn(&proxy, "cloudDevice");
    if (location >= 0) {
        ui->tvEdgeDevices->setItemDelegateForColumn(location, locationDelegate);
    }
    // These three look up columns in the proxy and sections in the header, so they come after the
    // models are set.
    hideColumns();
    orderColumns();
    sizeColumns();
}

void EdgeDevicesEditView::deinit()
{
    disconnect(dataChangedConnection);
    dataChangedConnection = QMetaObject::Connection();
    // Only the table is detached: the proxy keeps its source model and the service its rows.
    ui->tvEdgeDevices->setModel(nullptr);
}

void EdgeDevicesEditView::clearInputs()
{
    service.clear();
}

void EdgeDevicesEditView::currentChanged(const QModelIndex& current, const QModelIndex&)
{
    // The list's own index (of its proxy, when it has one): its row's "id" names the server.
    const QAbstractItemModel* servers = current.model();
    if (servers == nullptr || !current.isValid()) {
        service.clear();
        return;
    }
    // Without an "id" column the sibling is invalid and its text empty, which takes the clearing
    // path below.
    const std::string id =
        current.sibling(current.row(), edgeDevicesColumn(servers, "id")).data(Qt::DisplayRole).toString().toStdString();
    // A short-lived service, made only to get the address of the server collection. For a server
    // with id 7 the devices are then read from that address followed by "/7/devices".
    const std::string serversUrl = DataService("edgeservers").url();
    if (id.empty() || serversUrl.empty()) {
        service.clear();
        return;
    }
    // The server's id is one path segment whatever it holds.
    service.setUrl(serversUrl + "/" + vms_common::http::client::urlEncode(id) + "/devices");
    service.reload({}, {}, [](int, const std::string&) {});
    // Works on the rows that reload has just put into the model, so it has to follow it.
    fillCameraNames();
}

void EdgeDevicesEditView::edit(const QModelIndex& index)
{
    if (!index.isValid() || index.model() == nullptr) {
        return;
    }
    // The answer may write the server's record back into the model: that is no change to send again.
    const bool wasQuiet = quiet_;
    quiet_ = true;
    // Restores the earlier value rather than false, so a call made during a quiet stretch does not
    // end that stretch.
    const auto done = qScopeGuard([this, wasQuiet] { quiet_ = wasQuiet; });
    service.update(index, [](int, const std::string&) {});
}

void EdgeDevicesEditView::fillCameraNames()
{
    // Walks the service's model, not the proxy, so row numbers hold even if a filled text changes
    // the sorted order.
    QAbstractItemModel* model = service.model();
    if (model == nullptr) {
        return;
    }
    const int textColumn = edgeDevicesColumn(model, "cloudDevice");
    const int deviceColumn = edgeDevicesColumn(model, "cloudDeviceId");
    const int serverColumn = edgeDevicesColumn(model, "cloudServerId");
    EdgeCameraList* cameras = source ? source() : nullptr;
    if (cameras == nullptr || textColumn < 0 || deviceColumn < 0 || serverColumn < 0) {
        return;
    }
    // Filling names is no edit of the operator's: nothing is sent.
    quiet_ = true;
    const auto done = qScopeGuard([this] { quiet_ = false; });
    for (int row = 0; row < model->rowCount(); ++row) {
        if (!model->index(row, textColumn).data(Qt::EditRole).toString().isEmpty()) {
            continue;
        }
        bool deviceOk = false;
        bool serverOk = false;
        const int deviceId = model->index(row, deviceColumn).data(Qt::EditRole).toString().toInt(&deviceOk);
        const qulonglong serverId =
            model->index(row, serverColumn).data(Qt::EditRole).toString().toULongLong(&serverOk);
        // The text is copied out and the lock released before setData, so the slots that run on
        // the model's change do not run under the camera list's lock.
        QString text;
        {
            kova::TReadLocker reader(*cameras->lock);
            for (const TDeviceNameLookup* camera : *cameras) {
                // An id that is empty or not a number is compared as 0: ids "12" and "" look for
                // device 12 of server 0.
                if (camera != nullptr && camera->deviceId == (deviceOk ? deviceId : 0) &&
                    camera->serverId == (serverOk ? serverId : 0)) {
                    text = DeviceLocationComboBoxDelegate::cameraText(*camera);
                    break;
                }
            }
        }
        if (!text.isEmpty()) {
            model->setData(model->index(row, textColumn), text, Qt::EditRole);
        }
    }
}

void EdgeDevicesEditView::hideColumns()
{
    for (const char* name : kEdgeDevicesHidden) {
        const int column = edgeDevicesColumn(&proxy, name);
        if (column >= 0) {
            ui->tvEdgeDevices->setColumnHidden(column, true);
        }
    }
}

void EdgeDevicesEditView::orderColumns()
{
    QHeaderView* header = ui->tvEdgeDevices->horizontalHeader();
    const auto target = [](const QString& name) {
        for (size_t i = 0; i < kEdgeDevicesColumnOrder.size(); ++i) {
            if (name == QLatin1String(kEdgeDevicesColumnOrder[i])) {
                return static_cast<int>(i);
            }
        }
        return -1;  // an unknown column stays where it is
    };
    // The names in their present visual order; the loop below keeps this list and the header in
    // step, so both must be swapped together.
    QStringList names;
    for (int visual = 0; visual < header->count(); ++visual) {
        names.push_back(proxy.headerData(header->logicalIndex(visual), Qt::Horizontal, Qt::EditRole).toString());
    }
    if (names.size() <= 1) {
        return;
    }
    bool swapped = true;
    // Each swap puts one name in its final place, and different names have different places, so
    // the loop ends as long as no header name occurs twice. From "name", "enabled", "id" the first
    // swap gives "enabled", "name", "id"; "id" belongs at 8, beyond three columns, and is left
    // alone.
    while (swapped) {
        swapped = false;
        for (int position = 0; position + 1 < names.size(); ++position) {
            const int goal = target(names[position]);
            if (goal >= 0 && goal != position && goal < names.size()) {
                names.swapItemsAt(position, goal);
                header->swapSections(position, goal);
                swapped = true;
            }
        }
    }
}

void EdgeDevicesEditView::sizeColumns()
{
    // The shares add up to 1 and each width is rounded down, so the columns do not exceed the
    // viewport: 333 pixels give 13, 153, 153 and 13, together 332.
    const int width = ui->tvEdgeDevices->viewport()->width();
    const std::array<std::pair<const char*, double>, 4> widths = {
        {{"enabled", 0.04}, {"name", 0.46}, {"cloudDevice", 0.46}, {"autoSync", 0.04}}};
    for (const auto& [name, fraction] : widths) {
        const int column = edgeDevicesColumn(&proxy, name);
        if (column >= 0) {
            ui->tvEdgeDevices->setColumnWidth(column, static_cast<int>(width * fraction));
        }
    }
}

void EdgeDevicesEditView::resizeEvent(QResizeEvent* event)
{
    EditView::resizeEvent(event);
    sizeColumns();
}

void EdgeDevicesEditView::showEvent(QShowEvent* event)
{
    EditView::showEvent(event);
    // Before the first show the layout may not have given the table its real width, so the columns
    // are measured again.
    sizeColumns();
}

bool EdgeDevicesEditView::eventFilter(QObject* watched, QEvent* event)
{
    // A scroll bar that comes or goes changes the viewport's width alone.
    if (watched == ui->tvEdgeDevices->viewport() && event->type() == QEvent::Resize) {
        sizeColumns();
    }
    // The resize is only observed and still reaches the viewport.
    return EditView::eventFilter(watched, event);
}

void EdgeDevicesEditView::changeEvent(QEvent* event)
{
    // Concerns this whole view being disabled. setReadOnly disables only the table, which does not
    // send this event here, so a read-only view keeps its rows.
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        // Without a selected server the table is empty.
        service.clear();
    }
    if (event->type() == QEvent::LanguageChange) {
        setWindowTitle(QCoreApplication::translate("EdgeDevicesEditView", "Form"));
        ui->laCellDescription->setText(
            QCoreApplication::translate("EdgeDevicesEditView", "Double click the device cell to start editing"));
    }
    QWidget::changeEvent(event);
}

}  // namespace edge_recording
