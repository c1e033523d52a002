/*
 * Shows signals from the servers as table rows, newest on top, with a row of filter fields over
 * the columns. The panel adds, trims and clears rows, but leaves filtering and loading to its
 * owner: operator actions reach the owner through callbacks such as onFilterChanged and onReload.
 * The settings live in the form's widgets and in enabledEvents; they go to the ini section and,
 * under the panel's tag, to PanelStateCache, from which loadTag can bring them back. Row colours
 * come from the user schemes, which are subscribed to, like the REST connection, while the panel
 * is shown.
 */
#include "client/viewer/panels/viewer_panel_event_list.h"
#include "client/viewer/panels/panel_ini_guard.h"

#include "ui_viewer_panel_event_list.h"

#include "client/viewer/panels/panel_state_cache.h"
#include "client/views/rest/rest_user_scheme_interface.h"
#include "client/views/search/event_text_translation.h"
#include "client/widgets/base/function_event.h"
#include "client/widgets/helpers/place_log.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "client/widgets/session/connection_settings.h"
#include "common/base/events/event_types.h"
#include "common/base/ini/ini_file.h"
#include "common/macros/signals/signal_viewer.h"
#include "common/system/logger/logger.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMetaType>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTableWidgetItem>

#include <algorithm>
#include <array>
#include <chrono>

using vms_common::kova_core_client::SignalViewer;

// Lets a QVariant carry the shared pointer, so addEvent can store the signal in a table item and
// signalAt can take it out again.
Q_DECLARE_METATYPE(std::shared_ptr<vms_common::kova_core_client::SignalViewer>)

namespace {

namespace display = vms_common::kova_core_client;

// How a cell shows the signal's display line: as sent, translated as a signal's name, or as a value.
enum class EventListCell { AsSent, SignalName, Value };

// What a column's filter compares of an event; storage holds a text made for it.
using EventListFiltered = std::string_view (*)(const TfoViewerPanelEventList& panel, const SignalViewer& event,
                                               std::string& storage);

// One column of the list: the key of its stored width and the default, the signal's display line a cell shows
// and how, the key of its stored filter text, its field in the filter row and what that filter compares (none
// of the three for the time, under the filter row's clear button). Every loop over the columns reads it here.
struct EventListColumnRow {
    EventListColumn column;
    const char* widthKey;
    int defaultWidth;
    display::SignalDisplayLine line;
    EventListCell cell;
    const char* filterKey;
    // A pointer to a member, not to a widget: the table is one constant for all panels, and each
    // panel applies the pointer to its own form.
    QCustomLineEdit* Ui_foViewerPanelEventList::*filterEdit;
    // The lambdas below capture nothing, so they convert to plain function pointers and the table
    // can stay constexpr.
    EventListFiltered filtered;
};

// A row's position here is also its column index in the table widget, because the loops below
// index this array with the table's column number. A default width applies when the ini section
// has no value; the time column's 150 is then raised to the minimum.
constexpr std::array<EventListColumnRow, kEventListColumnCount> kEventListColumns{{
    {EventListColumn::Time, "EventListDateTimeColWidth", 150, display::kSignalTimeLine, EventListCell::AsSent, nullptr,
     nullptr, nullptr},
    {EventListColumn::Server, "EventListServerColWidth", 80, display::kSignalServerLine, EventListCell::AsSent,
     "FilterServerString", &Ui_foViewerPanelEventList::edFilterServer,
     [](const TfoViewerPanelEventList&, const SignalViewer& event, std::string&) {
         return std::string_view(event.serverName);
     }},
    {EventListColumn::Device, "EventListDeviceColWidth", 150, display::kSignalDeviceLine, EventListCell::AsSent,
     "FilterDeviceString", &Ui_foViewerPanelEventList::edFilterDevice,
     [](const TfoViewerPanelEventList&, const SignalViewer& event, std::string&) {
         return std::string_view(event.deviceName);
     }},
    {EventListColumn::EventType, "EventListEventTypeColWidth", 100, display::kSignalEventLine,
     EventListCell::SignalName, "FilterEventTypeString", &Ui_foViewerPanelEventList::edFilterEventType,
     [](const TfoViewerPanelEventList& panel, const SignalViewer& event, std::string& storage) {
         // The translation is a new string, so it is put into the caller's storage: a view of a
         // temporary would dangle once the lambda returns. The other columns return views into the
         // event itself.
         storage = panel.translateSignalText(event.text);
         return std::string_view(storage);
     }},
    // The value is compared as the server sent it, though the cell shows it translated.
    {EventListColumn::Value, "EventListValueColWidth", 180, display::kSignalValueLine, EventListCell::Value,
     "FilterValueString", &Ui_foViewerPanelEventList::edFilterValue,
     [](const TfoViewerPanelEventList&, const SignalViewer& event, std::string&) {
         // An event without a "value" parameter is compared as empty text.
         const auto found = event.parameters.find("value");
         return found == event.parameters.end() ? std::string_view() : std::string_view(found->second.value);
     }},
}};

constexpr const EventListColumnRow& eventListRow(EventListColumn column)
{
    return kEventListColumns[static_cast<size_t>(eventListIndex(column))];
}

// Each enumerator has its row, in the enumerators' order, and a filter has its key, field and compare together.
constexpr bool eventListRowsComplete()
{
    // If, say, the Server and Device rows were swapped, looking up Server would find a row whose
    // column is Device, and the build would stop at the assertion below. A row with a filter key
    // but no field or no compare function stops it too.
    for (EventListColumn column : kEventListColumnOrder) {
        const EventListColumnRow& row = eventListRow(column);
        const bool filter = row.filterKey != nullptr;
        if (row.column != column || (row.filterEdit != nullptr) != filter || (row.filtered != nullptr) != filter) {
            return false;
        }
    }
    return true;
}
static_assert(eventListRowsComplete(), "one row a column, in the columns' order");

// A stored list of enabled event types. An empty piece names no event type and is left out: kept, a trailing
// one would vanish one save later (the split drops an empty last piece), so the list would not read back as
// it was written.
kova::StringList enabledEventTypesFrom(const std::string& text)
{
    kova::StringList list(text, ",");
    // For example "a,,b," becomes the two names a and b. Pieces are compared exactly, so one that
    // holds only a space stays in the list.
    list.lines.erase(std::remove(list.lines.begin(), list.lines.end(), std::string()), list.lines.end());
    return list;
}

int signalMetaType()
{
    // The static makes the registration run once; later calls return the same id, which signalAt
    // compares with the type found in an item.
    static const int type =
        qRegisterMetaType<std::shared_ptr<SignalViewer>>("std::shared_ptr<vms_common::kova_core_client::SignalViewer>");
    return type;
}

}  // namespace

// Builds the form and leaves the panel disabled, with the event types of every category but
// "viewer" enabled. The clock is a replaceable function and a steady one by default, so a change
// of the system time does not disturb the pointer timing in aimingAtRows.
TfoViewerPanelEventList::TfoViewerPanelEventList(QWidget* parent)
    : FunctionEventReceiver(parent), form(new Ui_foViewerPanelEventList()), monotonicMs([] {
          return static_cast<int64_t>(
              std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                  .count());
      }),
      enabledEventsDialog_(nullptr)
{
    signalMetaType();
    form->setupUi(this);
    form->laPanelDisabled->hide();
    logPlaceWhenPainted(form->lvEventList->viewport(), "Event list rows");
    // The client has to exist before the user scheme service, which is built on it.
    restClient_ = std::make_unique<vms_common::rest_collection::Client>(*this);
    // The user schemes over the panel's own client, which it follows while shown.
    userSchemes_ = makeUserSchemeService(*restClient_, this);
    setIcon("eventlist.png");
    positioning.minimumSize = QSize(800, 250);
    alwaysSelectable = true;
    allowsMultiple = false;

    std::vector<EventTypeFlag> marks = categoryMarks();
    for (EventTypeFlag& mark : marks) {
        mark.second = true;
    }
    // With each mark set, this collects the event types of all the listed categories; loadFromIni
    // later replaces the list with the stored one.
    enabledEvents = eventsOfMarkedCategories(marks);

    for (const EventListColumnRow& row : kEventListColumns) {
        // A resize or show of one of these fields makes eventFilter lay out the filter row again.
        if (row.filterEdit != nullptr) {
            (form->*row.filterEdit)->installEventFilter(this);
        }
    }
    // The date and time need 170 pixels; the form's 150 is raised at once.
    enforceDateTimeColumnWidth();
    // The width wanted for the value column is kept apart from the width shown, since
    // fitValueColumn may have to narrow the column.
    valueColumnWidth_ = form->lvEventList->columnWidth(kValueColumn);
    rowsViewport_ = form->lvEventList->viewport();
    rowsViewport_->installEventFilter(this);
    connect(&autoSelectTimer_, &QTimer::timeout, this, &TfoViewerPanelEventList::timeOut);
    // Connected after the width was raised above, so that construction does not run
    // onColumnResized and save a state.
    connect(form->lvEventList->horizontalHeader(), &QHeaderView::sectionResized, this,
            &TfoViewerPanelEventList::onColumnResized);
    setPanelEnabled(false);
}

TfoViewerPanelEventList::~TfoViewerPanelEventList()
{
    autoSelectTimer_.stop();
    // The form object only holds pointers; the widgets themselves are children of the panel and
    // are deleted with it by Qt.
    delete form;
    form = nullptr;
}

// ---- Categories

std::vector<EventTypeFlag> TfoViewerPanelEventList::categoryMarks()
{
    // One mark for each category, none set. "viewer" is left out, so its event types cannot be
    // chosen in the dialog and eventsOfMarkedCategories does not return them for these marks.
    std::vector<EventTypeFlag> marks;
    for (const EventCategoryInfo& category : eventCategories()) {
        if (category.name != "viewer") {
            marks.emplace_back(static_cast<uint32_t>(category.id), false);
        }
    }
    return marks;
}

kova::StringList TfoViewerPanelEventList::eventsOfMarkedCategories(const std::vector<EventTypeFlag>& marks)
{
    // Turns marks on categories into event type names, in the order of eventTypes(). A marked
    // category brings in all its types; with no mark set the list is empty.
    kova::StringList names;
    for (const EventTypeInfo& type : eventTypes()) {
        const bool marked = std::any_of(marks.begin(), marks.end(), [&](const EventTypeFlag& mark) {
            return mark.second && mark.first == static_cast<uint32_t>(type.category);
        });
        if (marked) {
            names.add(type.name);
        }
    }
    return names;
}

// ---- States

void TfoViewerPanelEventList::setEditMode(bool on)
{
    TfoViewerPanel::setEditMode(on);
    // Edit mode enables the panel so that its settings can be reached, while the frame is hidden.
    // Leaving it disables the panel again and, through setPanelEnabled, drops its rows.
    setPanelEnabled(on);
    form->frViewerPanelEventList->setVisible(!on);
}

void TfoViewerPanelEventList::setPanelEnabled(bool on)
{
    form->paSettings->setEnabled(on);
    form->laPanelDisabled->setVisible(!on);
    if (!on) {
        clearRows();
    }
    setEnabled(on);
}

void TfoViewerPanelEventList::setSettingsVisible(bool visible)
{
    form->paSettings->setVisible(visible);
    // The filter row needs both conditions: settings shown and the filter switched on.
    // setFilterChecked keeps the same rule from the other side.
    form->paFilterSettings->setVisible(visible && form->cxFilterEnabled->isChecked());
}

// ---- Rows

void TfoViewerPanelEventList::addEvent(const Signal& signal)
{
    // Edit mode takes no events, and a null signal is ignored, so the code below can use the
    // signal freely.
    if (editMode || !signal) {
        return;
    }
    QTableWidget* table = form->lvEventList;
    // New events go in at row 0, which moves the existing rows down by one: a row number kept by a
    // caller no longer names the same event afterwards.
    table->insertRow(0);
    const QColor colour = eventColor(*signal);
    // A signal with fewer display texts than the table has columns fills only the first cells; the
    // others get no item, so code that asks for an item must expect null.
    const int count = std::min(static_cast<int>(signal->displayTextCount), table->columnCount());
    std::string words;
    for (int column = 0; column < count; ++column) {
        const EventListColumnRow& row = kEventListColumns[static_cast<size_t>(column)];
        auto* item = new QTableWidgetItem();
        if (row.column == EventListColumn::Time) {
            // Only the time cell carries the signal. The shared pointer keeps the signal alive as
            // long as the row exists, and signalAt reads it back from column 0.
            item->setData(Qt::UserRole, QVariant::fromValue(signal));
        }
        const std::string text = signal->displayText(row.line);
        switch (row.cell) {
        case EventListCell::SignalName:
            item->setText(QString::fromStdString(translateSignalText(text)));
            break;
        case EventListCell::Value:
            item->setText(QString::fromStdString(translateValue(text)));
            break;
        case EventListCell::AsSent:
            item->setText(QString::fromStdString(text));
            break;
        }
        item->setForeground(colour);
        table->setItem(0, column, item);
        // The row's words as the server sent them, for the operator's support and for tools that find a row
        // on the screen (the new row is the first).
        words += (column == 0 ? "" : " | ") + text;
    }
    vms_common::logger::Logger::instance().debugf("Event list row added: %s (rows %d high)", words.c_str(),
                                                  table->verticalHeader()->defaultSectionSize());
}

void TfoViewerPanelEventList::limitRows()
{
    QTableWidget* table = form->lvEventList;
    // Rows go from the bottom, where the oldest insertions are. With rows inserted one at a time,
    // one pass is usually enough; the loop also handles a larger surplus.
    while (table->rowCount() > kMaxRows) {
        const int last = table->rowCount() - 1;
        // When the current row is removed, Qt moves the current cell to a neighbouring row, one
        // the operator did not pick. Clearing it first leaves no current row instead.
        if (table->currentRow() == last) {
            table->setCurrentIndex(QModelIndex());
        }
        table->removeRow(last);
    }
}

void TfoViewerPanelEventList::clearRows()
{
    // Deletes the items too, and with them the rows' references to their signals.
    form->lvEventList->setRowCount(0);
}

void TfoViewerPanelEventList::selectFirstVisibleRow()
{
    QTableWidget* table = form->lvEventList;
    for (int row = 0; row < table->rowCount(); ++row) {
        // Rows hidden in the table are skipped. When none is visible, the selection stays as it
        // was.
        if (!table->isRowHidden(row)) {
            table->selectRow(row);
            return;
        }
    }
}

TfoViewerPanelEventList::Signal TfoViewerPanelEventList::signalAt(int row) const
{
    // Returns null for a row out of range, for one without a time cell and for one whose stored
    // value is of another type, so callers have to test the result.
    const QTableWidgetItem* item = form->lvEventList->item(row, 0);
    if (!item) {
        return nullptr;
    }
    const QVariant value = item->data(Qt::UserRole);
    if (value.userType() != signalMetaType()) {
        return nullptr;
    }
    return value.value<Signal>();
}

std::string TfoViewerPanelEventList::translateSignalText(const std::string& text) const
{
    return translator_.translate("Signal", text);
}

std::string TfoViewerPanelEventList::translateValue(const std::string& value) const
{
    return translateEventDetails(translator_, value);
}

QColor TfoViewerPanelEventList::eventColor(const SignalViewer& signal) const
{
    // Looks up the colour by scheme (row) and event category (column). Without a chosen scheme or
    // a service, and whenever a step below finds nothing, the default colour is used.
    if (userSchemeId.empty() || !userSchemes_) {
        return kDefaultEventColour;
    }
    // The signal name (its "name" text), not the record kind.
    std::string key(eventCategoryName(signal.text));
    // Only A to Z are lowered, independent of the locale. The column names are compared as they
    // are, so a scheme column has to be named in lower case to match.
    std::transform(key.begin(), key.end(), key.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    const std::vector<std::string> columns = userSchemes_->columnNames();
    const auto found = std::find(columns.begin(), columns.end(), key);
    // The row is checked against both ends below before it is used, as is the column, so an
    // unknown scheme id does not read outside the model.
    const int row = userSchemes_->getUserSchemeIndex(userSchemeId);
    if (key.empty() || found == columns.end() || row < 0 || row >= userSchemes_->rowCount()) {
        return kDefaultEventColour;
    }
    const QVariant text = userSchemes_->displayData(row, static_cast<int>(found - columns.begin()));
    const QColor colour(text.toString());
    // Text that Qt cannot read as a colour, an empty cell included, gives an invalid QColor and so
    // the default.
    return colour.isValid() ? colour : kDefaultEventColour;
}

// ---- Settings accessors

bool TfoViewerPanelEventList::aimingAtRows() const
{
    const QWidget* rows = form->lvEventList->viewport();
    // True only if the pointer moved over the rows less than kAimingMs ago, the rows are visible
    // and the pointer is still inside them. Before the first movement there is no time to compare,
    // and the answer is false.
    return lastRowsPointerMove_ && monotonicMs() - *lastRowsPointerMove_ < kAimingMs && rows->isVisible() &&
           rows->rect().contains(rows->mapFromGlobal(QCursor::pos()));
}

bool TfoViewerPanelEventList::isAutoSelectEvent() const
{
    return form->cxAutoSelectEvent->isChecked();
}

void TfoViewerPanelEventList::setAutoSelectEvent(bool on)
{
    form->cxAutoSelectEvent->setChecked(on);
}

bool TfoViewerPanelEventList::isFilterEnabled() const
{
    return form->cxFilterEnabled->isChecked();
}

void TfoViewerPanelEventList::setFilterChecked(bool on)
{
    form->cxFilterEnabled->setChecked(on);
    // isVisibleTo(this) asks whether the settings would be visible if the panel were. Plain
    // isVisible() would be false while a hidden panel is being loaded, and the filter row would
    // stay hidden once the panel is shown.
    form->paFilterSettings->setVisible(on && form->paSettings->isVisibleTo(this));
}

std::string TfoViewerPanelEventList::filterText(EventListColumn column) const
{
    const EventListColumnRow& row = eventListRow(column);
    // The time column has no field and gives empty text, so loops over all columns need no special
    // case; setFilterText ignores that column in the same way.
    return row.filterEdit == nullptr ? std::string() : (form->*row.filterEdit)->text().toStdString();
}

void TfoViewerPanelEventList::setFilterText(EventListColumn column, const std::string& text)
{
    const EventListColumnRow& row = eventListRow(column);
    if (row.filterEdit != nullptr) {
        (form->*row.filterEdit)->setText(QString::fromStdString(text));
    }
}

std::string_view TfoViewerPanelEventList::filteredText(EventListColumn column, const SignalViewer& event,
                                                       std::string& storage) const
{
    // The returned view points into the event or into storage, so both must outlive it, and
    // storage must not be reused while the view is in use.
    const EventListColumnRow& row = eventListRow(column);
    return row.filtered == nullptr ? std::string_view() : row.filtered(*this, event, storage);
}

int TfoViewerPanelEventList::autoSelectTimeout() const
{
    return form->sbTimerInterval->value();
}

void TfoViewerPanelEventList::setAutoSelectTimeout(int seconds)
{
    // The spin box keeps it within 10 to 3600 seconds.
    form->sbTimerInterval->setValue(seconds);
}

bool TfoViewerPanelEventList::isUseAutoSelectTimeout() const
{
    return form->cxUseAutoSelectEventTimeout->isChecked();
}

void TfoViewerPanelEventList::setUseAutoSelectTimeout(bool on)
{
    form->cxUseAutoSelectEventTimeout->setChecked(on);
    form->sbTimerInterval->setEnabled(on);
    form->laTimerInterval->setEnabled(on);
    // The timer starts with the seconds now in the spin box, so a caller that sets both must set
    // the interval first, as loadTag and loadFromIni do.
    if (on) {
        restartAutoSelectTimer();
    } else {
        autoSelectTimer_.stop();
    }
}

void TfoViewerPanelEventList::restartAutoSelectTimer()
{
    if (!isUseAutoSelectTimeout()) {
        return;
    }
    autoSelectTimer_.stop();
    // Seconds to milliseconds: 60 becomes 60000, and the largest value, 3600, becomes 3600000,
    // well within an int. Each call starts the wait from the beginning.
    autoSelectTimer_.start(form->sbTimerInterval->value() * 1000);
}

int TfoViewerPanelEventList::columnWidth(int column) const
{
    return form->lvEventList->columnWidth(column);
}

void TfoViewerPanelEventList::setUserSchemeId(const std::string& id)
{
    if (id == userSchemeId) {
        return;
    }
    userSchemeId = id;
    // A row gets its colour when it is added, so rows already shown keep the old scheme's colours
    // until the owner loads them again. Setting the same id returns above and costs no reload.
    if (onReload) {
        onReload();
    }
}

void TfoViewerPanelEventList::setUserSchemeService(std::shared_ptr<IUserSchemeService> service)
{
    // The subscription lasts as long as the panel is shown. A service swapped in while it is
    // visible must therefore take over here, since no showEvent will follow; when hidden, the next
    // showEvent subscribes.
    if (userSchemes_ && isVisible()) {
        userSchemes_->unsubscribe();
    }
    userSchemes_ = std::move(service);
    if (userSchemes_ && isVisible()) {
        userSchemes_->subscribe();
    }
}

// ---- Filter row

void TfoViewerPanelEventList::layoutFilterRow()
{
    const QHeaderView* header = form->lvEventList->horizontalHeader();
    for (int column = 0; column < kEventListColumnCount; ++column) {
        const EventListColumnRow& row = kEventListColumns[static_cast<size_t>(column)];
        // The clear button stands over the column without a filter (the time) and keeps its own height.
        QWidget* widget = row.filterEdit != nullptr ? static_cast<QWidget*>(form->*row.filterEdit)
                                                    : static_cast<QWidget*>(form->frFilterButtons);
        const QSignalBlocker blocker(widget);
        const int height = row.filterEdit == nullptr ? widget->height() : 25;
        // The viewport position follows horizontal scrolling, so each field is placed where its
        // column is seen. The vertical position is left to the form.
        widget->setGeometry(header->sectionViewportPosition(column), widget->y(), header->sectionSize(column), height);
    }
}

void TfoViewerPanelEventList::fitValueColumn()
{
    QTableWidget* table = form->lvEventList;
    // A table not shown has no width of its own yet: it fits when it is shown.
    if (!table->isVisible()) {
        return;
    }
    const QHeaderView* header = table->horizontalHeader();
    const int room = table->viewport()->width() - header->sectionPosition(kValueColumn);
    // With columns of 170, 80, 150 and 100 before it, the value column begins at 500. In a
    // viewport 620 wide the room is 120, so a wanted 180 is shown as 120; at 900 the room is 400
    // and it gets its 180. The header's size hint is the lower limit, also when the room is
    // negative.
    const int width = std::max(std::min(valueColumnWidth_, room), header->sectionSizeHint(kValueColumn));
    if (width != table->columnWidth(kValueColumn)) {
        // With the signals blocked, onColumnResized does not take the narrowed width for one the
        // operator wants, and valueColumnWidth_ survives until there is room again. The filter row
        // has to be laid out by hand for the same reason.
        const QSignalBlocker tableBlocker(table);
        const QSignalBlocker headerBlocker(table->horizontalHeader());
        table->setColumnWidth(kValueColumn, width);
        layoutFilterRow();
    }
}

void TfoViewerPanelEventList::enforceDateTimeColumnWidth()
{
    QTableWidget* table = form->lvEventList;
    // Called from onColumnResized, so the signals are blocked to keep the correction from entering
    // that slot again.
    const QSignalBlocker tableBlocker(table);
    const QSignalBlocker headerBlocker(table->horizontalHeader());
    table->setColumnWidth(0, std::max(table->columnWidth(0), kMinDateTimeWidth));
}

// ---- Saved state

void TfoViewerPanelEventList::saveState()
{
    // Creates the record when this tag has none yet, otherwise overwrites it. Column widths are
    // not part of it; only saveToIni stores them.
    PanelStateCache::EventListRecord& record = PanelStateCache::instance().eventLists[tag];
    record.enabledEventTypes = enabledEvents.join(",");
    for (EventListColumn column : kEventListColumnOrder) {
        record.filterTexts[static_cast<size_t>(eventListIndex(column))] = filterText(column);
    }
    record.filterEnabled = isFilterEnabled();
    record.autoSelectEvent = isAutoSelectEvent();
    record.useAutoSelectTimeout = isUseAutoSelectTimeout();
    record.autoSelectTimeoutSeconds = autoSelectTimeout();
}

void TfoViewerPanelEventList::saves()
{
    // The state is stored before the owner is told, so a callback that reads the cache finds the
    // new values.
    saveState();
    if (onSettingsChanged) {
        onSettingsChanged(this);
    }
}

void TfoViewerPanelEventList::loadTag(const kova::TIniFile& ini, const std::string& section, int index)
{
    TfoViewerPanel::loadTag(ini, section, index);
    // Unless the panel is set to load from the status, or when nothing was saved under its tag,
    // the settings stay as they are.
    if (!loadFromStatus) {
        return;
    }
    const auto& records = PanelStateCache::instance().eventLists;
    const auto found = records.find(tag);
    if (found == records.end()) {
        return;
    }
    const PanelStateCache::EventListRecord record = found->second;
    for (EventListColumn column : kEventListColumnOrder) {
        // These setters do not lead back to saves(): Qt emits textEdited and clicked for the
        // operator's actions, not for setText or setChecked.
        setFilterText(column, record.filterTexts[static_cast<size_t>(eventListIndex(column))]);
    }
    setFilterChecked(record.filterEnabled);
    setAutoSelectEvent(record.autoSelectEvent);
    // The interval comes before the switch, which starts the timer with it.
    setAutoSelectTimeout(record.autoSelectTimeoutSeconds);
    setUseAutoSelectTimeout(record.useAutoSelectTimeout);
    enabledEvents = enabledEventTypesFrom(record.enabledEventTypes);
}

void TfoViewerPanelEventList::loadFromIni(kova::TIniFile& ini, const std::string& section, int index)
{
    TfoViewerPanel::loadFromIni(ini, section, index);
    panelGuardedIni(PanelIniLogLevel::Debug, "loadFromIni", [&] {
        {
            QTableWidget* table = form->lvEventList;
            // Unblocked, each width set here would run onColumnResized, which saves the state and
            // tells the owner while the settings are only half loaded. The inner braces end the
            // blocking before the rest is loaded.
            const QSignalBlocker tableBlocker(table);
            const QSignalBlocker headerBlocker(table->horizontalHeader());
            for (int column = 0; column < kEventListColumnCount; ++column) {
                const EventListColumnRow& row = kEventListColumns[static_cast<size_t>(column)];
                int width = ini.readInteger(section, panelKey(index, row.widthKey), row.defaultWidth);
                if (row.column == EventListColumn::Time) {
                    width = std::max(width, kMinDateTimeWidth);
                }
                table->setColumnWidth(column, width);
            }
            // Read back before fitValueColumn may narrow the column, so the stored width remains
            // the wanted one.
            valueColumnWidth_ = table->columnWidth(kValueColumn);
        }
        fitValueColumn();
        setAutoSelectEvent(ini.readBool(section, panelKey(index, "AutoSelectEvent"), false));
        setAutoSelectTimeout(ini.readInteger(section, panelKey(index, "AutoSelectEventTimeout"), 60));
        setUseAutoSelectTimeout(ini.readBool(section, panelKey(index, "UseAutoSelectEventTimeout"), false));
        setFilterChecked(ini.readBool(section, panelKey(index, "FilterEnabled"), false));
        for (const EventListColumnRow& row : kEventListColumns) {
            if (row.filterKey != nullptr) {
                setFilterText(row.column, ini.readString(section, panelKey(index, row.filterKey), std::string()));
            }
        }
        // Without the key the list is empty; the full list made in the constructor is not kept.
        enabledEvents = enabledEventTypesFrom(ini.readString(section, panelKey(index, "EnabledEvents"), std::string()));
    });
}

void TfoViewerPanelEventList::saveToIni(kova::TIniFile& ini, const std::string& section, int index) const
{
    TfoViewerPanel::saveToIni(ini, section, index);
    panelGuardedIni(PanelIniLogLevel::Debug, "saveToIni", [&] {
        for (int column = 0; column < kEventListColumnCount; ++column) {
            // The value column is saved with its wanted width: if 180 was narrowed to 120 in a
            // small window, 180 is written, and a larger window can show it again.
            ini.writeInteger(section, panelKey(index, kEventListColumns[static_cast<size_t>(column)].widthKey),
                             column == kValueColumn ? valueColumnWidth_ : columnWidth(column));
        }
        ini.writeBool(section, panelKey(index, "AutoSelectEvent"), isAutoSelectEvent());
        ini.writeInteger(section, panelKey(index, "AutoSelectEventTimeout"), autoSelectTimeout());
        ini.writeBool(section, panelKey(index, "UseAutoSelectEventTimeout"), isUseAutoSelectTimeout());
        ini.writeBool(section, panelKey(index, "FilterEnabled"), isFilterEnabled());
        for (const EventListColumnRow& row : kEventListColumns) {
            if (row.filterKey != nullptr) {
                ini.writeString(section, panelKey(index, row.filterKey), filterText(row.column));
            }
        }
        ini.writeString(section, panelKey(index, "EnabledEvents"), enabledEvents.join(","));
    });
}

// ---- Operator

void TfoViewerPanelEventList::filterChanged()
{
    // Runs for each edit of a filter text as the operator types, so the owner's callback and the
    // save should stay cheap.
    if (onFilterChanged) {
        onFilterChanged();
    }
    saves();
}

void TfoViewerPanelEventList::on_cxFilterEnabled_clicked()
{
    form->paFilterSettings->setVisible(form->cxFilterEnabled->isChecked());
    filterChanged();
}

void TfoViewerPanelEventList::on_btClearFilter_clicked()
{
    for (const EventListColumnRow& row : kEventListColumns) {
        if (row.filterEdit != nullptr) {
            (form->*row.filterEdit)->clear();
        }
    }
    filterChanged();
}

void TfoViewerPanelEventList::on_edFilterServer_textEdited(const QString&)
{
    filterChanged();
}

void TfoViewerPanelEventList::on_edFilterDevice_textEdited(const QString&)
{
    filterChanged();
}

void TfoViewerPanelEventList::on_edFilterEventType_textEdited(const QString&)
{
    filterChanged();
}

void TfoViewerPanelEventList::on_edFilterValue_textEdited(const QString&)
{
    filterChanged();
}

void TfoViewerPanelEventList::on_btEnabledEvents_clicked()
{
    std::vector<EventTypeFlag> marks = categoryMarks();
    // The marks start from the names now enabled. After the dialog is accepted the list is built
    // anew from whole categories, so a list that held only some types of a category ends up with
    // all of them or none. Cancelling changes nothing.
    enableEventTypesByName(enabledEvents, marks);
    enabledEventsDialog_.setChecks(marks);
    if (enabledEventsDialog_.exec() != QDialog::Accepted) {
        return;
    }
    enabledEventsDialog_.readChecks(marks);
    enabledEvents = eventsOfMarkedCategories(marks);
    if (onEnabledEventsChanged) {
        onEnabledEventsChanged();
    }
    saves();
}

void TfoViewerPanelEventList::on_cxAutoSelectEvent_clicked()
{
    restartAutoSelectTimer();
    if (onAutoSelectChanged) {
        onAutoSelectChanged();
    }
    saves();
}

void TfoViewerPanelEventList::on_cxUseAutoSelectEventTimeout_clicked()
{
    // Goes through the setter so that the spin box, its label and the timer follow the check box.
    setUseAutoSelectTimeout(form->cxUseAutoSelectEventTimeout->isChecked());
    saves();
}

void TfoViewerPanelEventList::on_sbTimerInterval_editingFinished()
{
    restartAutoSelectTimer();
    saves();
}

void TfoViewerPanelEventList::on_btClearEvents_clicked()
{
    clearRows();
    if (onClearEvents) {
        onClearEvents();
    }
}

void TfoViewerPanelEventList::onColumnResized(int column, int oldWidth, int newWidth)
{
    Q_UNUSED(oldWidth);
    // Only a resize with signals on arrives here, so the new width counts as the wanted one. It is
    // recorded before fitValueColumn, which may show the column narrower but leaves this value
    // alone.
    if (column == kValueColumn) {
        valueColumnWidth_ = newWidth;
    }
    enforceDateTimeColumnWidth();
    fitValueColumn();
    // fitValueColumn lays out the filter row only when it changes the width, so it is done here
    // for the other cases.
    layoutFilterRow();
    saves();
}

void TfoViewerPanelEventList::on_lvEventList_itemSelectionChanged()
{
    if (onSelectionChanged) {
        // The row is -1 when the table has no current row.
        onSelectionChanged(form->lvEventList->currentRow());
    }
}

void TfoViewerPanelEventList::on_lvEventList_itemClicked(QTableWidgetItem* item)
{
    Q_UNUSED(item);
    // The operator's choice is not replaced by the next event; the timeout brings auto-select back.
    form->cxAutoSelectEvent->setChecked(false);
}

void TfoViewerPanelEventList::timeOut()
{
    // setChecked does not emit clicked, so on_cxAutoSelectEvent_clicked does not run: the box
    // changes without a save and without a call to the owner.
    form->cxAutoSelectEvent->setChecked(true);
}

void TfoViewerPanelEventList::on_lvEventList_mousePress(QMouseEvent* event)
{
    QCustomTableWidget* table = form->lvEventList;
    if (event->button() != Qt::RightButton) {
        // The flag stays on the table between presses, so a left press has to switch back on what
        // the last right press switched off.
        table->handleMouseEvents = true;
        return;
    }
    // A right click never moves the selection.
    table->handleMouseEvents = false;
    QTableWidgetItem* item = table->itemAt(event->pos());
    // A press beside the rows or on a cell without an item opens no menu, nor does one in edit
    // mode.
    if (!item || editMode) {
        return;
    }
    // The cell is marked while its menu is open; its own colour (the event's scheme colour) comes back.
    const QBrush previous = item->foreground();
    item->setForeground(QColor(194, 205, 35));
    QMenu menu(this);
    QAction* copy = menu.addAction(tr("Copy to clipboard"));
    copy->setData(item->text());
    connect(copy, &QAction::triggered, this, [this, copy] { copyToClipboard(copy); });
    menu.exec(table->viewport()->mapToGlobal(event->pos()));
    item->setForeground(previous);
}

void TfoViewerPanelEventList::copyToClipboard(QAction* action)
{
    if (action) {
        QGuiApplication::clipboard()->setText(action->data().toString());
    }
}

// ---- Qt events and the REST client

bool TfoViewerPanelEventList::eventFilter(QObject* watched, QEvent* event)
{
    if (rowsViewport_ != nullptr && watched == rowsViewport_) {
        if (event->type() == QEvent::Resize) {
            fitValueColumn();
        } else if (event->type() == QEvent::MouseMove || event->type() == QEvent::HoverMove ||
                   event->type() == QEvent::Enter) {
            // Notes when the pointer last moved over or entered the rows, for aimingAtRows. The
            // event itself is passed on unchanged.
            lastRowsPointerMove_ = monotonicMs();
        }
        return TfoViewerPanel::eventFilter(watched, event);
    }
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Show) && watched->isWidgetType()) {
        const QSignalBlocker blocker(watched);
        // Setting the geometry can send resize events to the other fields and so lead back here.
        // That ends by itself, because a field that already has its size gets no further resize
        // event. The blocker holds back signals, not events.
        layoutFilterRow();
    }
    return TfoViewerPanel::eventFilter(watched, event);
}

void TfoViewerPanelEventList::closeEvent(QCloseEvent* event)
{
    enabledEventsDialog_.hide();
    TfoViewerPanel::closeEvent(event);
}

void TfoViewerPanelEventList::showEvent(QShowEvent* event)
{
    if (userSchemes_) {
        userSchemes_->subscribe();
    }
    restClient_->connect("/usermanagement/v1/notifications");
    TfoViewerPanel::showEvent(event);
    // fitValueColumn does nothing for a table not visible, so widths loaded while the panel was
    // hidden are fitted here.
    fitValueColumn();
}

void TfoViewerPanelEventList::hideEvent(QHideEvent* event)
{
    // The counterpart of showEvent: the subscription and the connection are both given up while
    // the panel is hidden.
    if (userSchemes_) {
        userSchemes_->unsubscribe();
    }
    restClient_->disconnect();
    TfoViewerPanel::hideEvent(event);
}

void TfoViewerPanelEventList::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // The form's retranslation empties the filter texts; the controller still filters by them.
        EventListTexts texts;
        // The texts are read before retranslateUi and put back after it. setText does not emit
        // textEdited, so this neither filters again nor saves.
        for (EventListColumn column : kEventListColumnOrder) {
            texts[static_cast<size_t>(eventListIndex(column))] = filterText(column);
        }
        form->retranslateUi(this);
        for (EventListColumn column : kEventListColumnOrder) {
            setFilterText(column, texts[static_cast<size_t>(eventListIndex(column))]);
        }
    }
    TfoViewerPanel::changeEvent(event);
}

void TfoViewerPanelEventList::post(std::function<void()> function)
{
    postFunction(this, std::move(function));
}

vms_common::rest_collection::ConnectionInfo TfoViewerPanelEventList::connectionInfo()
{
    // Asked for at each call and not stored in the panel, so the client gets the settings current
    // at that time.
    return currentConnectionSettings();
}

void TfoViewerPanelEventList::onError(int severity, int source, const std::string& text)
{
    Q_UNUSED(severity);
    Q_UNUSED(source);
    // Only an error whose text contains "load model", in exactly this spelling, makes the owner
    // load the events again; other errors are ignored here.
    if (text.find("load model") != std::string::npos && onReload) {
        onReload();
    }
}
