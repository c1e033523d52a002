// The three containers that shape the calendar screen: the page (month column on the left, detail side on
// the right), the month column that stacks month views from the top and reports its resizes so that its
// controller can choose how many months fit, and the detail side that holds the week. They decide nothing;
// the calendar controllers fill them.
//
//   PluginCalendarView page;
//   page.addMaster(&column);                 // PluginCalendarMasterView
//   page.addDetail(&detail);                 // PluginCalendarDetailView
//   column.resizedHandler = [&] { months.fit(column.availableHeight()); };
//
// Taking a widget out of a container does not destroy it. UI thread only.
#pragma once

#include <QWidget>

#include <functional>

#include "client/plugins/calendar/plugin_calendar_models.h"
#include "client/widgets/base/custom_widget.h"
#include "common/base/models/generic_model.h"

class Ui_PluginCalendarDetailView;
class Ui_PluginCalendarMasterView;
class Ui_PluginCalendarView;

class PluginCalendarView : public QWidget, public GenericView {
    Q_OBJECT

public:
    explicit PluginCalendarView(QWidget* parent = nullptr);
    ~PluginCalendarView() override;

    void addMaster(QWidget* widget);
    void addDetail(QWidget* widget);
    // The page shows nothing of the model itself.
    void update(const GenericModel* model) override;
    using GenericView::update;

    Ui_PluginCalendarView* form() const { return form_; }

private:
    Ui_PluginCalendarView* form_;  // Owned; its widgets are this widget's children.
};

class PluginCalendarMasterView : public QCustomWidget, public GenericView {
    Q_OBJECT

public:
    explicit PluginCalendarMasterView(QWidget* parent = nullptr);
    ~PluginCalendarMasterView() override;

    // Appends the widget below the others; the filler stays last and takes the rest of the height.
    void addWidget(QWidget* widget);
    void removeWidget(QWidget* widget);
    // The height of the column's inner area, which the month views share.
    int availableHeight() const;
    // Observes the model (not owned; null: none); nothing shown depends on it.
    void setModel(PluginCalendarModel* model);
    void update(const GenericModel* model) override;
    using GenericView::update;

    Ui_PluginCalendarMasterView* form() const { return form_; }
    QWidget* filler() const { return filler_; }

    // Run on every resize of the column.
    std::function<void()> resizedHandler;

private:
    Ui_PluginCalendarMasterView* form_;  // Owned; its widgets are this widget's children.
    QWidget* filler_;  // Owned; a child of the column once the first widget is added.
    PluginCalendarModel* model_ = nullptr;  // Not owned.
};

class PluginCalendarDetailView : public QWidget {
    Q_OBJECT

public:
    explicit PluginCalendarDetailView(QWidget* parent = nullptr);
    ~PluginCalendarDetailView() override;

    void addWidget(QWidget* widget);
    void removeWidget(QWidget* widget);

    Ui_PluginCalendarDetailView* form() const { return form_; }

private:
    Ui_PluginCalendarDetailView* form_;  // Owned; its widgets are this widget's children.
};
