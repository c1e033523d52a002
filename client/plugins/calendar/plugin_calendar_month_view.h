// One month of the calendar's month column: a title with the month name and the year, optional previous
// and next buttons, and a table of 7 weekday columns by 6 week rows whose cells show the day number, a dot
// on days with events and a border on today. Clicking a day selects its week row. The view draws a
// PluginCalendarMonthModel and reports the operator's actions through its three handlers; it decides
// nothing about dates itself.
//
//   PluginCalendarMonthView view(column);
//   view.selectionChangedHandler = [&] { controller.daySelected(view.selectedDay()); };
//   view.setModel(&monthModel);              // drawn at once; later changes on notifyViews
//
// It keeps a copy of the last model it drew and redraws only what differs from it. UI thread only.
#pragma once

#include <functional>

#include "client/plugins/calendar/plugin_calendar_models.h"
#include "client/widgets/base/custom_widget.h"
#include "common/base/models/generic_model.h"

class Ui_PluginCalendarDayWidget;
class Ui_PluginCalendarMonthView;

// One day cell of a month.
class PluginCalendarDayWidget : public QCustomWidget {
    Q_OBJECT

public:
    explicit PluginCalendarDayWidget(QWidget* parent = nullptr);
    ~PluginCalendarDayWidget() override;

    // Shows the day: its number, the event dot, and the today border.
    void setDay(const PluginCalendarDay& day);
    // Shows nothing and holds the empty day.
    void clear();
    const PluginCalendarDay& day() const { return day_; }
    Ui_PluginCalendarDayWidget* form() const { return form_; }

    // Run on a click with this widget; set by the month view.
    std::function<void(PluginCalendarDayWidget*)> clickHandler;

private slots:
    void onClicked(Qt::MouseButton button, int x, int y);

private:
    Ui_PluginCalendarDayWidget* form_;  // Owned; its widgets are this widget's children.
    PluginCalendarDay day_;
};

class PluginCalendarMonthView : public QCustomWidget, public GenericView {
    Q_OBJECT

public:
    // The style of today's cell, the calendar's accent colour.
    static constexpr const char* kTodayStyle = "#frContainer {\n\tborder: 2px solid #c2cd23;\n}";

    explicit PluginCalendarMonthView(QWidget* parent = nullptr);
    ~PluginCalendarMonthView() override;

    // Leaves the previous model; observes this one (not owned) and draws it at once. Null only detaches.
    void setModel(PluginCalendarMonthModel* model);
    void update(const GenericModel* model) override;
    using GenericView::update;

    // The day of the first selected cell that shows one (of a week row: its first day of the month); the
    // empty day when none does.
    PluginCalendarDay selectedDay() const;
    // Whether a selected cell shows that day of the month.
    bool rowHoldsSelection(int day) const;
    // Selects the week row whose cell widget is that widget.
    void selectRowOf(const QWidget* dayWidget);

    Ui_PluginCalendarMonthView* form() const { return form_; }

    std::function<void()> selectionChangedHandler;
    std::function<void()> nextHandler;
    std::function<void()> previousHandler;

protected:
    // The month has no texts of its own to translate; change events are not passed on.
    void changeEvent(QEvent* event) override;

private slots:
    void on_btPrev_clicked();
    void on_btNext_clicked();
    void on_twCalendar_itemSelectionChanged();

private:
    // Equal column widths and row heights that fill the table below its header; run on every resize and show.
    void fitGrid();
    void fillWeekdayNames(const PluginCalendarMonthModel& model);
    void fillDays(const PluginCalendarMonthModel& model);

    Ui_PluginCalendarMonthView* form_;  // Owned; its widgets are this widget's children.
    PluginCalendarMonthModel* model_ = nullptr;  // Not owned.
    PluginCalendarMonthModel cache_;
};
