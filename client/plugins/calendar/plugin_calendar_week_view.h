// The week beside the month column: 7 day columns by 48 half-hour rows, the events' occurrences painted
// into the slots they cover with the summary in the first one. Dragging over free slots of one day asks
// for a new event; double-clicking an event asks to open it. The view draws a PluginCalendarWeekModel and
// reports through its two handlers; which occurrences fall into the week is its controller's business.
//
//   PluginCalendarWeekView view;
//   view.newEventHandler = [&] { controller.add(view.selectionStart(), view.selectionEnd()); };
//   view.openEventHandler = [&](int id, int key, const std::string& summary) { controller.open(key); };
//   view.setModel(&weekModel);
//
// Each slot holds its start as the text "yyyy-mm-dd hh:nn:ss" (user role); an event slot has the accent
// colour as background, the event's id as tool tip and the event's client-side key (kKeyRole). It keeps a
// copy of the last model drawn and redraws only what differs. UI thread only.
#pragma once

#include <QColor>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "client/plugins/calendar/plugin_calendar_models.h"
#include "client/widgets/base/custom_widget.h"
#include "common/base/models/generic_model.h"

class QMouseEvent;
class QTableWidgetItem;
class Ui_PluginCalendarWeekView;

class PluginCalendarWeekView : public QCustomWidget, public GenericView {
    Q_OBJECT

public:
    // The slot's client-side event key (PluginCalendarWeekEvent::key), in every slot of an event.
    static constexpr int kKeyRole = Qt::UserRole + 1;
    static constexpr int kRows = 48;

    explicit PluginCalendarWeekView(QWidget* parent = nullptr);
    ~PluginCalendarWeekView() override;

    // Leaves the previous model; observes this one (not owned) and draws it at once. Null only detaches.
    void setModel(PluginCalendarWeekModel* model);
    void update(const GenericModel* model) override;
    using GenericView::update;

    void clearSelection();
    // The start of the topmost selected slot; 0 without a selection.
    kova::TDateTime selectionStart() const;
    // The end of the lowest selected slot; 0 without a selection.
    kova::TDateTime selectionEnd() const;

    Ui_PluginCalendarWeekView* form() const { return form_; }
    // The background of event slots.
    const QColor& eventColour() const { return eventColour_; }

    // Asks for a new event over the selected slots.
    std::function<void()> newEventHandler;
    // Asks to open the event with that id and client-side key; summary: the slot's text (empty but in the
    // event's first slot).
    std::function<void(int id, int key, const std::string& summary)> openEventHandler;

private slots:
    void on_tableWidget_mouseRelease(QMouseEvent* event);
    void on_tableWidget_itemSelectionChanged();
    void on_tableWidget_cellDoubleClicked(int row, int column);

private:
    void fitColumns();
    // Shows each day's heading whole: on one line when it fits its column, else in two lines (weekday
    // above the date), else with the weekday and month cut to three letters; the full text as tool tip.
    void fitHeadings();
    void writeSlotTimes(const std::vector<kova::TDateTime>& dates);
    void drawEvents(const std::vector<PluginCalendarWeekEvent>& events);
    // The selected item with the smallest (lowest: largest) row; null without a selection.
    QTableWidgetItem* selectedEdge(bool lowest) const;

    Ui_PluginCalendarWeekView* form_;  // Owned; its widgets are this widget's children.
    PluginCalendarWeekModel* model_ = nullptr;  // Not owned.
    PluginCalendarWeekModel cache_;
    QStringList headings_;  // the model's day headings as given
    QColor eventColour_;
    // Per cell (column * kRows + row): the slot's start text (as in its user role; empty before the first
    // full week) and the digits of that text and of the text 30 minutes later as numbers, so that drawing
    // neither reads every slot's time back nor compares texts for every event.
    std::vector<std::string> slotStarts_;
    std::vector<int64_t> slotStartKeys_;
    std::vector<int64_t> slotEndKeys_;
};
