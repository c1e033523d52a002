/*
 * Implements the range rules, callbacks and combo box handling shared by the search forms. Field
 * signals lead to the change slots, which correct the two date-time edits against each other and
 * against the clock, while finished editing goes to the controller's callback. The video form
 * fills its location box first and its device box for that location, and remembers both rows so
 * that they survive a new list or a hidden form. Device rows have a meaning only together with the
 * location they were filled for, so the order of reading, refilling and storing matters.
 */
#include "client/search/search_basic_view.h"

#include "client/viewer/panels/viewer_panel_kinds.h"
#include "client/widgets/controls/custom_date_time_edit.h"
#include "common/model/devices/device_settings_list.h"
#include "common/server_link/server/kova_server.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QLocale>
#include <QSignalBlocker>
#include <QVariant>

namespace {

// The time zone part of a Qt time pattern: unquoted runs of "t" and the blanks before them.
QString searchTimeWithoutZone(const QString& pattern)
{
    QString kept;
    bool quoted = false;
    for (const QChar c : pattern) {
        // Quoted text is literal and is kept whole, letters "t" included. A doubled quote toggles
        // twice and so leaves the state as it was.
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
        }
        if (!quoted && c == QLatin1Char('t')) {
            // The blanks before the zone go with it: "HH:mm:ss t" becomes "HH:mm:ss".
            while (kept.endsWith(QLatin1Char(' '))) {
                kept.chop(1);
            }
            continue;
        }
        kept += c;
    }
    // A zone at the front leaves its following blank behind, which is trimmed here.
    return kept.trimmed();
}

}  // namespace

QString localeDateTimeMsFormat()
{
    const QLocale locale;
    QString format = locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') +
                     searchTimeWithoutZone(locale.timeFormat(QLocale::LongFormat));
    // A pattern without "ss" stays as it is and shows no milliseconds; "HH:mm:ss" becomes
    // "HH:mm:ss.zzz".
    const int seconds = format.indexOf(QLatin1String("ss"));
    if (seconds >= 0) {
        format.replace(seconds, 2, QStringLiteral("ss.zzz"));
    }
    // A Windows pattern's day half; Qt's own patterns already say "AP".
    format.replace(QLatin1String("tt"), QLatin1String("AP"));
    return format;
}

// ---------------------------------------------------------------------------------------------------------
// KovaSearchBasicView

KovaSearchBasicView::KovaSearchBasicView(QWidget* parent) : QCustomWidget(parent)
{
}

KovaSearchBasicView::~KovaSearchBasicView() = default;

void KovaSearchBasicView::setServers(const std::vector<Server*>& /*servers*/)
{
}

void KovaSearchBasicView::createPanel()
{
}

void KovaSearchBasicView::setDeviceList(DeviceList* /*list*/)
{
}

KovaSearchBasicView::DeviceList* KovaSearchBasicView::deviceList() const
{
    return nullptr;
}

TfoViewerPanel* KovaSearchBasicView::panel() const
{
    return nullptr;
}

KovaSearchBasicView::Device* KovaSearchBasicView::selectedDevice() const
{
    return nullptr;
}

void KovaSearchBasicView::setVisible(bool visible)
{
    // The widget changes first, so the callback finds it in its new state. The callback runs on
    // each call, even when the visibility was already the same.
    QCustomWidget::setVisible(visible);
    callIfSet(visible ? onShown : onHidden);
}

void KovaSearchBasicView::callIfSet(const std::function<void()>& callback)
{
    // Calling an empty std::function throws, and a form may have no controller attached.
    if (callback) {
        callback();
    }
}

void KovaSearchBasicView::clearCallbacks()
{
    onShown = nullptr;
    onHidden = nullptr;
    onRangeEdited = nullptr;
    onDeviceChanged = nullptr;
    onDeviceShown = nullptr;
}

kova::TDateTime KovaSearchBasicView::fieldToUtc(const QDateTime& local)
{
    return toTDateTime(local).localToUtc();
}

QDateTime KovaSearchBasicView::utcToField(const kova::TDateTime& utc)
{
    return toQDateTime(utc.utcToLocal());
}

void KovaSearchBasicView::initDateTimeEdits()
{
    QDateTimeEdit* start = startDateTimeEdit();
    QDateTimeEdit* end = endDateTimeEdit();
    // Call this once per form: a second call would connect the slots again and run each of them
    // twice per signal. dateTimeChanged also fires for values set by code, editingFinished when
    // the user presses Enter or leaves the field.
    connect(start, &QDateTimeEdit::dateTimeChanged, this, &KovaSearchBasicView::dtStartDateTimeChange);
    connect(start, &QDateTimeEdit::editingFinished, this, &KovaSearchBasicView::dtStartDateTimeEdited);
    connect(end, &QDateTimeEdit::dateTimeChanged, this, &KovaSearchBasicView::dtEndDateTimeChange);
    connect(end, &QDateTimeEdit::editingFinished, this, &KovaSearchBasicView::dtEndDateTimeEdited);
    const QString format = localeDateTimeMsFormat();
    for (QDateTimeEdit* field : {start, end}) {
        field->setDisplayFormat(format);
        field->setDateRange(firstDate(), lastDate());
    }
}

void KovaSearchBasicView::setDateTimeRange(const kova::TDateTime& start, const kova::TDateTime& end)
{
    {
        // Without the blocker the new start would be compared with the old end, and
        // dtStartDateTimeChange could move a field in the middle of the update. The range rules
        // are therefore not applied to the values passed in.
        const QSignalBlocker blocker(startDateTimeEdit());
        startDateTimeEdit()->setDateTime(utcToField(start));
    }
    {
        const QSignalBlocker blocker(endDateTimeEdit());
        endDateTimeEdit()->setDateTime(utcToField(end));
    }
}

void KovaSearchBasicView::resetDateTimeRange()
{
    const kova::TDateTime now = kova::TDateTime::nowUtc();
    // A TDateTime counts days, so ten minutes are 10 / 1440 of a day.
    setDateTimeRange(now - 10.0 / (24 * 60), now);
}

kova::TDateTime KovaSearchBasicView::startDateTime() const
{
    return fieldToUtc(startDateTimeEdit()->dateTime());
}

kova::TDateTime KovaSearchBasicView::endDateTime() const
{
    return fieldToUtc(endDateTimeEdit()->dateTime());
}

std::pair<kova::TDateTime, kova::TDateTime> KovaSearchBasicView::dateTimeRange() const
{
    return {startDateTime(), endDateTime()};
}

void KovaSearchBasicView::dtStartDateTimeChange(const QDateTime& /*value*/)
{
    // Setting the other field runs its own change slot before this one returns. With now at 12:00
    // and the end at 11:00, a start of 13:00 moves the end to 13:00; that slot finds it in the
    // future and sets it to 12:00, which in turn pulls the start back to 12:00. The chain stops
    // there because the fields are equal and not in the future.
    if (startDateTime() > endDateTime()) {
        endDateTimeEdit()->setDateTime(startDateTimeEdit()->dateTime());
    } else if (startDateTime() > kova::TDateTime::nowUtc()) {
        // The field holds local time, hence the local clock here although the comparison is in
        // UTC.
        startDateTimeEdit()->setDateTime(QDateTime::currentDateTime());
    }
}

void KovaSearchBasicView::dtStartDateTimeEdited()
{
    callIfSet(onRangeEdited);
}

void KovaSearchBasicView::dtEndDateTimeChange(const QDateTime& /*value*/)
{
    // The mirror of the start's rule: with a start of 10:00, an end set to 09:00 takes the start
    // to 09:00.
    if (startDateTime() > endDateTime()) {
        startDateTimeEdit()->setDateTime(endDateTimeEdit()->dateTime());
    } else if (endDateTime() > kova::TDateTime::nowUtc()) {
        endDateTimeEdit()->setDateTime(QDateTime::currentDateTime());
    }
}

void KovaSearchBasicView::dtEndDateTimeEdited()
{
    callIfSet(onRangeEdited);
}

// ---------------------------------------------------------------------------------------------------------
// KovaSearchBasicViewWithServer

void KovaSearchBasicViewWithServer::setServers(const std::vector<Server*>& servers)
{
    QComboBox* box = serverComboBox();
    // Read before clear(), which resets the current index to -1. It is the row that is remembered,
    // not the server, so a reordered list can select another server.
    const int remembered = box->currentIndex();
    box->clear();
    for (Server* server : servers) {
        if (server != nullptr) {
            // The item holds a plain pointer as void*, the type selectedServer() must ask for to
            // get it back. The box does not own the server, which has to outlive the item.
            box->addItem(QString::fromStdString(server->GetDescription()),
                         QVariant::fromValue(static_cast<void*>(server)));
        }
    }
    const int row = remembered >= 0 ? remembered : 0;
    if (row < box->count()) {
        box->setCurrentIndex(row);
        // Qt sends activated only for a choice by the user, so it is emitted by hand for listeners
        // to learn of the selection.
        emit box->activated(row);
    }
}

KovaSearchBasicView::Server* KovaSearchBasicViewWithServer::selectedServer() const
{
    const QComboBox* box = serverComboBox();
    if (box == nullptr || box->currentIndex() < 0) {
        return nullptr;
    }
    return static_cast<Server*>(box->currentData().value<void*>());
}

uint64_t KovaSearchBasicViewWithServer::selectedServerId() const
{
    const Server* server = selectedServer();
    return server != nullptr ? server->ServerId() : 0;
}

// ---------------------------------------------------------------------------------------------------------
// KovaSearchBasicViewWithVideo

void KovaSearchBasicViewWithVideo::createPanel()
{
    auto* live = new TfoViewerPanelLive(nullptr);
    // The preview only shows the camera: presses on its children and on the video do nothing.
    live->selectOnChildClick = false;
    live->mouseEnabled = false;
    QWidget* frame = videoFrame();
    // A layout the form already has is used as it is; otherwise one without margins lets the panel
    // fill the frame.
    if (frame->layout() == nullptr) {
        auto* grid = new QGridLayout(frame);
        grid->setContentsMargins(0, 0, 0, 0);
    }
    // The panel is created without a parent; adding it to the layout makes the frame its parent,
    // which then deletes it.
    frame->layout()->addWidget(live);
    panel_ = live;
}

void KovaSearchBasicViewWithVideo::fillLocations()
{
    QComboBox* box = locationComboBox();
    if (box == nullptr || deviceList_ == nullptr) {
        return;
    }
    // Clearing and filling change the current index several times; blocked, these steps reach no
    // handler.
    const QSignalBlocker blocker(box);
    box->clear();
    const std::vector<std::string> locations = deviceList_->getLocations().lines;
    for (size_t i = 0; i < locations.size(); ++i) {
        // The first entry stands for every location and gets a translated text. The other rows
        // keep their position, since the row number is itself the location index passed to the
        // device list.
        box->addItem(i == 0 ? QCoreApplication::translate("KovaSearchBasicViewWithVideo", "All locations")
                            : QString::fromStdString(locations[i]));
    }
}

void KovaSearchBasicViewWithVideo::fillDevices(int location)
{
    QComboBox* box = deviceComboBox();
    if (box == nullptr || deviceList_ == nullptr) {
        return;
    }
    const QSignalBlocker blocker(box);
    box->clear();
    // No location chosen counts as index 0, all locations. The rows follow the order of the
    // filtered list, on which selectedDevice() relies when it turns a row back into a device.
    for (const Device* device : deviceList_->filteredList(location < 0 ? 0 : location, 0)) {
        box->addItem(QString::fromStdString(device->getDisplayName()));
    }
}

void KovaSearchBasicViewWithVideo::setDeviceList(DeviceList* list)
{
    if (list == nullptr) {
        return;
    }
    deviceList_ = list;
    fillLocations();
    if (QComboBox* locations = locationComboBox()) {
        const QSignalBlocker blocker(locations);
        locations->setCurrentIndex(locationIndex_ < locations->count() ? locationIndex_ : 0);
    }
    if (QComboBox* devices = deviceComboBox()) {
        // The row shown in the box wins over the remembered one and must be read before
        // fillDevices() clears the box. A box still empty gives -1, and then the remembered row is
        // kept.
        deviceIndex_ = devices->currentIndex() >= 0 ? devices->currentIndex() : deviceIndex_;
    }
    fillDevices(locationIndex_);
    selectDevice(deviceIndex_);
}

KovaSearchBasicView::Device* KovaSearchBasicViewWithVideo::selectedDevice() const
{
    const QComboBox* devices = deviceComboBox();
    const QComboBox* locations = locationComboBox();
    if (deviceList_ == nullptr || devices == nullptr || devices->currentIndex() < 0) {
        return nullptr;
    }
    // The same fallback to all locations as in fillDevices(), so that row and filter belong
    // together.
    const int location = locations != nullptr && locations->currentIndex() >= 0 ? locations->currentIndex() : 0;
    return deviceList_->filteredItem(devices->currentIndex(), location, 0);
}

void KovaSearchBasicViewWithVideo::setVisible(bool visible)
{
    // The base runs onShown, so that callback comes before the rows are selected again below.
    KovaSearchBasicView::setVisible(visible);
    if (visible) {
        selectLocation(locationIndex_);
        selectDevice(deviceIndex_);
    }
}

void KovaSearchBasicViewWithVideo::onDeviceIndexChanged(int index)
{
    // The callback runs before the new row is stored: during it deviceIndex() still gives the
    // previous row, while selectedDevice() already reads the box.
    callIfSet(onDeviceChanged);
    deviceIndex_ = index;
}

void KovaSearchBasicViewWithVideo::onLocationIndexChanged(int index)
{
    QComboBox* devices = deviceComboBox();
    int row = -1;
    if (deviceList_ != nullptr && devices != nullptr) {
        // Finds the row that the current device has under the new location. It needs the old row
        // and the old location, so it comes before the refill and before locationIndex_ is
        // overwritten.
        row = deviceList_->mapFilteredIndex(devices->currentIndex(), locationIndex_, index < 0 ? 0 : index, 0);
    }
    fillDevices(index);
    // A negative row, as when there is no device list, selects the first device.
    selectDevice(row);
    // As with a device change, the callback still sees the previous locationIndex().
    callIfSet(onDeviceChanged);
    locationIndex_ = index;
    // Read back from the box, because selectDevice() may have chosen another row than the one
    // asked for.
    deviceIndex_ = devices != nullptr ? devices->currentIndex() : deviceIndex_;
}

namespace {

void searchSelectRow(QComboBox* box, int index)
{
    if (box == nullptr) {
        return;
    }
    if (index >= 0) {
        box->setCurrentIndex(index);
    } else {
        // An empty box has no row to fall back to and gets -1, Qt's value for no selection.
        box->setCurrentIndex(box->count() > 0 ? 0 : -1);
    }
}

}  // namespace

void KovaSearchBasicViewWithVideo::selectDevice(int index)
{
    searchSelectRow(deviceComboBox(), index);
}

void KovaSearchBasicViewWithVideo::selectLocation(int index)
{
    searchSelectRow(locationComboBox(), index);
}
