/*
 * Moves devices from an offered list to an export list, each a filtering model over its own device
 * list. setDisplayDevices fills the offered side; preselection, addDevices, a drop and the add
 * button pick from it, and they meet in addToExportList. Additions and removals end in
 * refreshExportList, which drops the export list's filters so that the result is in view, and
 * changes other than the preselection also emit changed(). init() has to run before the lists are
 * used, since it gives the views their models.
 */
#include "client/export/video/video_export_device_step.h"

#include "client/export/video/video_export_context.h"
#include "client/export/video/video_export_dialog.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"

#include "ui_video_export_dialog.h"

#include <QAction>
#include <QCursor>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEvent>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMimeData>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <string>

using vms_common::kova_core::TDeviceSettings;
using vms_common::kova_core_client::TDeviceSettingsList;

VideoExportDeviceStep::VideoExportDeviceStep(const VideoExportContext& context) : context_(context), form_(context.form)
{
    // textEdited comes from typing alone. selectLocation and refreshExportList change these fields
    // by code, and with textChanged that would run this handler and replace the location filter
    // with a text search.
    connect(form_.edSearchDisplayDevices, &QLineEdit::textEdited, this, [this](const QString& text) {
        displayModel_.setLocationFilter(std::string());
        displayModel_.setSearchText(text.toUtf8().toStdString());
    });
    connect(form_.edSearchExportDevices, &QLineEdit::textEdited, this, [this](const QString& text) {
        exportModel_.setLocationFilter(std::string());
        exportModel_.setSearchText(text.toUtf8().toStdString());
    });
    connect(form_.pbDisplayDropDown, &QPushButton::clicked, this, [this] { showLocationMenu(false); });
    connect(form_.pbExportDropDown, &QPushButton::clicked, this, [this] { showLocationMenu(true); });
    connect(form_.btAddExportDevice, &QPushButton::clicked, this, &VideoExportDeviceStep::addSelectedDevices);
    connect(form_.btRemoveExportDevice, &QPushButton::clicked, this, &VideoExportDeviceStep::removeSelectedDevices);
}

void VideoExportDeviceStep::init()
{
    form_.displayList->setModel(&displayModel_);
    form_.exportList->setModel(&exportModel_);
    // Drag and drop events of an item view arrive at its viewport, so the filter has to sit there
    // and not on the list.
    form_.exportList->viewport()->installEventFilter(this);
    // The view gets its selection model from setModel, so this can be connected only after the
    // models are set.
    connect(form_.displayList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { form_.btAddExportDevice->setEnabled(form_.displayList->selectionModel()->hasSelection()); });
    connect(form_.exportList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { form_.btRemoveExportDevice->setEnabled(form_.exportList->selectionModel()->hasSelection()); });
}

void VideoExportDeviceStep::reset()
{
    exportModel_.listModel().refill([](TDeviceSettingsList& devices) {
        devices.clear();
        devices.notifyViews();
    });
    exportModel_.setSearchText(std::string());
    exportModel_.setLocationFilter(std::string());
}

void VideoExportDeviceStep::applyFormat(ExportFormat format)
{
    form_.laExportDevices->setText(format == ExportFormat::Clip ? TfoVideoExportDlg::tr("Create clip from devices")
                                                                : TfoVideoExportDlg::tr("Export video from devices"));
}

void VideoExportDeviceStep::setDisplayDevices(TDeviceSettingsList* devices)
{
    displayModel_.listModel().refill([devices](TDeviceSettingsList& offered) {
        if (devices == nullptr) {
            offered.clear();
            return;
        }
        // Held while copyFrom reads the caller's list. The catch below gives the lock back before
        // passing the exception on; otherwise writers of that list would wait for good.
        devices->lockShared();
        try {
            offered.copyFrom(*devices);
        } catch (...) {
            devices->unlockShared();
            throw;
        }
        devices->unlockShared();
    });
    form_.edSearchDisplayDevices->clear();
    displayModel_.setSearchText(std::string());
    displayModel_.setLocationFilter(std::string());
}

// Hands the export list an object of its own, so the entry does not depend on the offered one
// staying alive. Callers take true to mean that the list changed.
bool VideoExportDeviceStep::addToExportList(const TDeviceSettings& device)
{
    return exportModel_.listModel().addDevice(std::make_unique<TDeviceSettings>(device));
}

// Server 3 with device 5 takes that one device; server 3 with device 0 takes the whole server if
// all is set; 0 and 0 with all set takes the devices of every server. Unlike addDevices it emits
// no changed(), so the caller has to see to any check that should follow.
void VideoExportDeviceStep::preselectDevices(uint64_t serverId, int32_t deviceId, bool all)
{
    const TDeviceSettingsList& offered = displayModel_.listModel().devices();
    for (int32_t i = 0; i < offered.count(); ++i) {
        const TDeviceSettings* device = offered.get(i);
        if (device == nullptr) {
            continue;
        }
        bool wanted = false;
        if (device->serverId == serverId) {
            wanted = device->id->getInteger() == deviceId || (deviceId == 0 && all);
        } else {
            wanted = serverId == 0 && deviceId == 0 && all;
        }
        if (wanted && addToExportList(*device)) {
            refreshExportList();
            // With both ids given a single device was meant, so the search ends at the first one
            // added.
            if (serverId != 0 && deviceId != 0) {
                break;
            }
        }
    }
}

// Server 0 takes the whole offered list whatever the device id. Server 3 takes all its devices
// with an id of 0 or less, and just device 7 with 7. changed() comes once after the loop, not per
// device.
void VideoExportDeviceStep::addDevices(uint64_t serverId, int32_t deviceId)
{
    const TDeviceSettingsList& offered = displayModel_.listModel().devices();
    bool added = false;
    for (int32_t i = 0; i < offered.count(); ++i) {
        const TDeviceSettings* device = offered.get(i);
        if (device == nullptr) {
            continue;
        }
        const bool wanted =
            serverId == 0 || (device->serverId == serverId && (deviceId <= 0 || device->id->getInteger() == deviceId));
        if (wanted && addToExportList(*device)) {
            added = true;
        }
    }
    if (added) {
        exportListChanged();
    }
}

void VideoExportDeviceStep::exportListChanged()
{
    // Comes before changed(), so listeners find the list already refreshed.
    refreshExportList();
    emit changed();
}

bool VideoExportDeviceStep::dropDevices(const QString& dragText)
{
    // The drag text of the device lists; nothing of a drop is trusted beyond naming an offered device.
    constexpr int kLargestDrop = 1 << 20;
    if (dragText.size() > kLargestDrop) {
        return false;
    }
    const TDeviceSettingsList& offered = displayModel_.listModel().devices();
    bool added = false;
    // The separator is the four characters as written, slashes included, not control characters.
    // "Device;abc/n/rDevice;def" gives two pieces, with the uids abc and def; a piece with another
    // first field or without a uid is skipped, and fields after the second are ignored.
    for (const QString& piece : dragText.split(QStringLiteral("/n/r"), Qt::SkipEmptyParts)) {
        const QStringList fields = piece.split(QLatin1Char(';'));
        if (fields.size() < 2 || fields.at(0) != QLatin1String("Device") || fields.at(1).isEmpty()) {
            continue;
        }
        if (const TDeviceSettings* device = offered.findByUid(fields.at(1).toUtf8().toStdString())) {
            // The call stands before the || on purpose: the other way round, the first success
            // would keep later devices from being added.
            added = addToExportList(*device) || added;
        }
    }
    if (added) {
        exportListChanged();
    }
    return added;
}

bool VideoExportDeviceStep::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == form_.exportList->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent derives from QDragMoveEvent, so the cast holds for both cases. Any
            // text is accepted while dragging; whether it names an offered device is decided at
            // the drop.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (drag->mimeData() != nullptr && drag->mimeData()->hasText()) {
                drag->acceptProposedAction();
            } else {
                drag->ignore();
            }
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const bool added = drop->mimeData() != nullptr && dropDevices(drop->mimeData()->text());
            if (added) {
                drop->acceptProposedAction();
            } else {
                drop->ignore();
            }
            // Returning true keeps the view's own drop handling from running as well.
            return true;
        }
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

// Returns the live list and not a snapshot, so the reference shows later additions and removals.
const TDeviceSettingsList& VideoExportDeviceStep::exportedDevices() const
{
    // The proxy's source is its own list model, which the checks only read.
    return static_cast<const ViewerPanelDeviceListModel*>(exportModel_.sourceModel())->devices();
}

void VideoExportDeviceStep::refreshExportList()
{
    form_.edSearchExportDevices->clear();
    // Telling the list's observers changes no row: the list model hands the list out read-only only to
    // keep its rows and keys in step.
    const_cast<TDeviceSettingsList&>(exportModel_.listModel().devices()).notifyViews();
    // Clearing the field by code raises no textEdited, so the model's filters are dropped here.
    // Left in place, they could hide a device just added.
    exportModel_.setSearchText(std::string());
    exportModel_.setLocationFilter(std::string());
}

QMenu* VideoExportDeviceStep::buildLocationMenu(bool exportList)
{
    auto* menu = new QMenu(&context_.window);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    DeviceListPanelModel& model = exportList ? exportModel_ : displayModel_;
    const kova::StringList locations = model.listModel().locations();
    // The first entry is "All locations", which the list's own panel offers and this menu does not.
    for (size_t i = 1; i < locations.lines.size(); ++i) {
        menu->addAction(QString::fromStdString(locations.lines[i]));
    }
    connect(menu, &QMenu::triggered, this, [this, exportList](QAction* action) { selectLocation(exportList, action); });
    return menu;
}

// The field only displays the chosen location: setText raises no textEdited, so the name is not
// taken as a search text.
void VideoExportDeviceStep::selectLocation(bool exportList, QAction* action)
{
    (exportList ? form_.edSearchExportDevices : form_.edSearchDisplayDevices)->setText(action->text());
    (exportList ? exportModel_ : displayModel_).setLocationFilter(action->text().toUtf8().toStdString());
}

void VideoExportDeviceStep::showLocationMenu(bool exportList)
{
    QMenu* menu = buildLocationMenu(exportList);
    // Blocks until the menu is left; a chosen entry has reached selectLocation by the time it
    // returns.
    menu->exec(QCursor::pos());
    menu->close();
}

void VideoExportDeviceStep::addSelectedDevices()
{
    bool added = false;
    QModelIndexList rows = form_.displayList->selectionModel()->selectedRows();
    // selectedRows promises no order, so the rows are sorted to add the devices as the list shows
    // them. Adding leaves the offered list alone, so these indexes stay valid through the loop.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& row : rows) {
        if (const TDeviceSettings* device = displayModel_.deviceAt(row)) {
            added = addToExportList(*device) || added;
        }
    }
    if (added) {
        exportListChanged();
    }
}

void VideoExportDeviceStep::removeSelectedDevices()
{
    bool removed = false;
    QItemSelectionModel* selection = form_.exportList->selectionModel();
    // The selection is read again after each removal because the rows below move up: with rows 2
    // and 5 selected, removing 2 turns 5 into 4, and an index kept from before would name another
    // device.
    while (selection->hasSelection()) {
        QModelIndexList rows = selection->selectedRows();
        // Cells can be selected without a full row, and then hasSelection stays true with no row
        // to take. This exit, like the one after a failed removal, keeps the loop from running
        // forever.
        if (rows.isEmpty()) {
            break;
        }
        const TDeviceSettings* device = exportModel_.deviceAt(rows.first());
        if (device == nullptr || !exportModel_.listModel().removeDevice(*device)) {
            break;
        }
        removed = true;
    }
    if (removed) {
        exportListChanged();
    }
}
