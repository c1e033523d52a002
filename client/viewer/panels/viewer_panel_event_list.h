// The event list panel (display type 3): a live table of the events the recording servers and the client
// raise, newest on top, one row per event with date and time, server, device, event type and value, each
// row in the colour the user's scheme gives the event's category. The operator filters the list, chooses
// the event types it shows, clears it, copies a cell's text and lets the panel select the newest event.
//
// The panel is passive about events: the event list controller decides what passes the enabled events and
// the filters, hands each accepted event to addEvent, trims with limitRows, rebuilds after filter changes
// (onFilterChanged) and selects rows while auto-select is on. Only the first event list of a layout is
// bound; the others stay disabled with "This panel is disabled".
//
//   auto* list = new TfoViewerPanelEventList(container);
//   list->onFilterChanged = [&] { controller.rebuild(); };
//   list->setPanelEnabled(true);
//   list->addEvent(signal);
//   list->limitRows();
//
// UI thread only; the REST client reaches the panel through post.
#pragma once

#include "client/viewer/event_type_selection.h"
#include "client/viewer/events/event_filter_dialog.h"
#include "client/viewer/panels/event_list_columns.h"
#include "client/viewer/panels/viewer_panel.h"
#include "client/widgets/base/function_event_receiver.h"
#include "common/base/strings/string_list.h"
#include "common/http/rest_collection/rest_collection_client.h"
#include "common/translator/translator.h"

#include <QColor>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QMouseEvent;
class QTableWidgetItem;
class IUserSchemeService;
class Ui_foViewerPanelEventList;

namespace vms_common::kova_core_client {
class SignalViewer;
}

class TfoViewerPanelEventList : public FunctionEventReceiver<TfoViewerPanel>,
                                public vms_common::rest_collection::IConnectionHandler {
    Q_OBJECT

public:
    using Signal = std::shared_ptr<vms_common::kova_core_client::SignalViewer>;

    static constexpr int kMaxRows = 1000;
    static constexpr int kMinDateTimeWidth = 170;
    static constexpr int kValueColumn = eventListIndex(EventListColumn::Value);
    static constexpr int64_t kAimingMs = 2000;
    static inline const QColor kDefaultEventColour{187, 187, 187};

    explicit TfoViewerPanelEventList(QWidget* parent = nullptr);
    ~TfoViewerPanelEventList() override;

    // ---- Panel kind
    // The base's tag, then, when loadFromStatus is set and the cache holds the tag, the cached settings.
    void loadTag(const kova::TIniFile& ini, const std::string& section, int index) override;
    // The base's keys, then the fourteen keys of the list; no callback runs.
    void loadFromIni(kova::TIniFile& ini, const std::string& section, int index) override;
    void saveToIni(kova::TIniFile& ini, const std::string& section, int index) const override;
    int getPanelType() const override { return 3; }
    // Disabled (and emptied) while editing and after it, until the controller binds the panel again.
    void setEditMode(bool on) override;

    // ---- For the event list controller
    // Off: settings bar disabled, "This panel is disabled" shown, rows removed, panel disabled.
    void setPanelEnabled(bool on);
    void setSettingsVisible(bool visible);
    // Inserts the event as row 0 (nothing in edit mode).
    void addEvent(const Signal& signal);
    // At most kMaxRows rows: the oldest go.
    void limitRows();
    void clearRows();
    void selectFirstVisibleRow();
    // The operator aims at a row: the pointer is over the rows and moved there within the last kAimingMs.
    // New rows would move the row aimed at away; a pointer left resting on the list lets them in.
    bool aimingAtRows() const;
    bool isAutoSelectEvent() const;
    // Not a click: nothing is reported or saved.
    void setAutoSelectEvent(bool on);
    bool isFilterEnabled() const;
    void setFilterChecked(bool on);
    // The filter text over a column ("" over the time, which has none) and its setter.
    std::string filterText(EventListColumn column) const;
    void setFilterText(EventListColumn column, const std::string& text);
    // What the column's filter compares of the event (the value as sent, the event type translated); storage
    // holds a text made for it. "" for the time.
    std::string_view filteredText(EventListColumn column, const vms_common::kova_core_client::SignalViewer& event,
                                  std::string& storage) const;
    int autoSelectTimeout() const;
    void setAutoSelectTimeout(int seconds);
    bool isUseAutoSelectTimeout() const;
    // Enables the interval widgets by the flag and restarts or stops the timer.
    void setUseAutoSelectTimeout(bool on);
    // Restarts the timer with the current interval while the timeout is in use.
    void restartAutoSelectTimer();
    int columnWidth(int column) const;
    // The event of a row; empty when the row has no event.
    Signal signalAt(int row) const;
    std::string translateSignalText(const std::string& text) const;
    // The value column's text: analytics words translated, then the whole text.
    std::string translateValue(const std::string& value) const;
    // The row colour of an event: the user scheme's colour of its category, else kDefaultEventColour.
    QColor eventColor(const vms_common::kova_core_client::SignalViewer& signal) const;
    // Places the clear button and the four filter edits over their columns. The filter row has no layout of
    // its own for that reason: a layout would move them back.
    void layoutFilterRow();
    // Writes the settings into the panel state cache under the panel's tag.
    void saveState();
    // Another scheme: the rows are built again in its colours (onReload).
    void setUserSchemeId(const std::string& id);
    // The panel makes its own at construction (makeUserSchemeService); this replaces it. Null: every event
    // takes the default colour.
    void setUserSchemeService(std::shared_ptr<IUserSchemeService> service);
    // The panel's own REST client: the user-scheme service follows its collection over it while subscribed.
    vms_common::rest_collection::Client& restClient() { return *restClient_; }
    QTimer& autoSelectTimer() { return autoSelectTimer_; }
    TfoEventFilter& enabledEventsDialog() { return enabledEventsDialog_; }

    // ---- IConnectionHandler
    void post(std::function<void()> function) override;
    vms_common::rest_collection::ConnectionInfo connectionInfo() override;
    void onConnected() override {}
    void onDisconnected(bool lost) override { Q_UNUSED(lost); }
    // A message containing "load model" runs onReload.
    void onError(int severity, int source, const std::string& text) override;

    Ui_foViewerPanelEventList* form = nullptr;  // Owned.
    kova::StringList enabledEvents;
    std::string userSchemeId;
    // The client option "LoadViewerPanelFromStatus": cached settings win over the stored keys.
    bool loadFromStatus = true;
    // Milliseconds of a monotonic clock (the steady clock; tests replace it).
    std::function<int64_t()> monotonicMs;

    std::function<void()> onClearEvents;
    std::function<void()> onAutoSelectChanged;
    std::function<void()> onEnabledEventsChanged;
    std::function<void()> onFilterChanged;
    std::function<void(int row)> onSelectionChanged;
    std::function<void()> onReload;

public slots:
    void timeOut();
    void onColumnResized(int column, int oldWidth, int newWidth);
    void on_lvEventList_mousePress(QMouseEvent* event);
    // Puts the action's data, as text, on the clipboard (the right-click menu's one action).
    void copyToClipboard(QAction* action);
    void on_cxFilterEnabled_clicked();
    void on_cxAutoSelectEvent_clicked();
    void on_cxUseAutoSelectEventTimeout_clicked();
    void on_btClearFilter_clicked();
    void on_btClearEvents_clicked();
    void on_btEnabledEvents_clicked();
    void on_sbTimerInterval_editingFinished();
    void on_lvEventList_itemClicked(QTableWidgetItem* item);
    void on_lvEventList_itemSelectionChanged();
    void on_edFilterServer_textEdited(const QString& text);
    void on_edFilterDevice_textEdited(const QString& text);
    void on_edFilterEventType_textEdited(const QString& text);
    void on_edFilterValue_textEdited(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // saveState, then the base's onSettingsChanged.
    void saves();
    void filterChanged();
    void enforceDateTimeColumnWidth();
    // The value column, the last, ends at the table's right edge when its own width would take it past
    // it (its header would show cut, "Va"), but never narrower than its header's text; on a wider table it
    // has its own width again. That width (stored, or the operator's) is the one saved.
    void fitValueColumn();
    // Every category but "viewer" of the event type table, in table order, unmarked.
    static std::vector<EventTypeFlag> categoryMarks();
    // Every event type of a marked category, in table order.
    static kova::StringList eventsOfMarkedCategories(const std::vector<EventTypeFlag>& marks);

    QTimer autoSelectTimer_;
    // The value column's own width: the stored one, or the operator's last.
    int valueColumnWidth_ = 180;
    // The table's rows, watched for their resizes and the pointer's moves once the form is built. Not owned.
    QWidget* rowsViewport_ = nullptr;
    // When the pointer last moved over the rows (monotonicMs); none yet.
    std::optional<int64_t> lastRowsPointerMove_;
    ryx::Translator translator_;
    std::unique_ptr<vms_common::rest_collection::Client> restClient_;
    std::shared_ptr<IUserSchemeService> userSchemes_;
    TfoEventFilter enabledEventsDialog_;
};
