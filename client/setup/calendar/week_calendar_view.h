// The week calendar of recording profiles: 7 rows (Monday to Sunday) of 96 quarter hours, each cell coloured
// with the profile a server applies then. The operator picks the current profile (in the profile choice or
// with a right click on a cell), paints it into the week by selecting cells with the left button, changes
// the current profile's colour, clears one profile or the whole week, and switches the calendar on or off.
// The view works on a CalendarModel that its owner (the calendar page) keeps and changes on the view's
// events; the view repaints on every notification of the model.
//
//   WeekCalendarView view(parent, &page.model());
//   view.changed = [&] { page.markModified(); };
//   view.showCalendar(true);
//
// It is the calendar page's CalendarView: that page installs the six events through the seam.
//
// Cells hold the profile colour mixed with the window colour (the current profile strongest, odd rows a
// little lighter), and a line at every full hour but midnight. UI thread only; the model reads the
// server's profile list under its lock.
#pragma once

#include "client/admin/calendar/calendar_view.h"
#include "client/widgets/base/custom_widget.h"
#include "common/base/models/generic_model.h"

#include <QColor>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class CalendarModel;
class QEvent;
class QMouseEvent;
class Ui_CalendarView;

class WeekCalendarView : public QCustomWidget, public GenericView, public CalendarView {
    Q_OBJECT

public:
    static constexpr int kDays = 7;
    static constexpr int kSlots = 96;

    // Builds the form and the 672 cells, sizes the grid, joins the model (null: none) and paints.
    WeekCalendarView(QWidget* parent, CalendarModel* model);
    // Leaves the model.
    ~WeekCalendarView() override;
    WeekCalendarView(const WeekCalendarView&) = delete;
    WeekCalendarView& operator=(const WeekCalendarView&) = delete;

    void setCalendarModel(CalendarModel* model);
    CalendarModel* calendarModel() const { return model_; }
    // Shows or hides the view, then refreshes.
    void showCalendar(bool shown);
    void hideCalendar();
    // Multi-selection (none when read-only); read-only with a connected server: the grid shown and enabled,
    // its settings and buttons not; otherwise everything enabled exactly when connected.
    void setServerConnected(bool connected);
    void setReadOnly(bool value) override;
    bool isReadOnly() const { return readOnly_; }
    void setGridShown(bool shown);
    void setGridEnabled(bool enabled);
    // Refills and repaints from the model (its notification).
    void update(const GenericModel* model) override;
    using QWidget::update;
    void refresh();

    // "Wednesday, 09:15, Profile: Night": the day and time of a cell and the profile in force then; empty
    // without a profile list or outside the grid.
    QString cellText(int row, int column) const;
    Ui_CalendarView& form() { return *form_; }

    // ---- The calendar page's seam
    void show() override;
    void hide() override;
    void redraw() override;
    void setProfileColorChanged(std::function<void(int profileNumber, int32_t color)> handler) override;
    void setProfileChosen(std::function<void()> handler) override;
    void setEnabledToggled(std::function<void()> handler) override;
    void setClearProfileRequested(std::function<void()> handler) override;
    void setClearCalendarRequested(std::function<void()> handler) override;
    void setCalendarChanged(std::function<void()> handler) override;

    // ---- Events; an empty one is skipped.
    std::function<void(int profileNumber, int colour)> colorChanged;
    std::function<void()> profileChanged;
    std::function<void()> enabledChanged;
    std::function<void()> clearProfileRequested;
    std::function<void()> clearAllRequested;
    // After cells were painted, and after enabledChanged.
    std::function<void()> changed;
    // The colour chosen for the current profile (invalid: none); a frameless colour dialog unless a test
    // gives its own.
    std::function<QColor(const QColor& current)> chooseColor;

private slots:
    void on_tableWidget_mouseMove(QMouseEvent* event);
    void on_tableWidget_mouseRelease(QMouseEvent* event);
    void on_cxCalendarEnabled_clicked();
    void on_cbProfiles_activated(int index);
    void on_paProfileColor_clicked();
    void on_btClearProfile_clicked();
    void on_btClearCalendar_clicked();

protected:
    void changeEvent(QEvent* event) override;

private:
    void createCells();
    void fillSettings(int32_t current);
    void sizeGrid();
    void paintCells(int32_t current);
    void paintWithMouse();
    void pickProfileAt(const QPoint& position);

    std::unique_ptr<Ui_CalendarView> form_;
    CalendarModel* model_ = nullptr;  // Not owned.
    // Stops a refresh from starting another.
    bool updating_ = false;
    // The first profile number the profile choice was filled with; 0 until then.
    int32_t firstProfileSeen_ = 0;
    bool readOnly_ = false;
    // The cell the mouse last moved over; -1 when none.
    int hoveredRow_ = -1;
    int hoveredColumn_ = -1;
};
