/*
 * Builds the calendar screen's containers from generated forms and passes widgets into their
 * layouts. The month column keeps a filler below its widgets, and a resize runs the handler set
 * from outside, which can read availableHeight() and add or remove months. It also registers with
 * the calendar model, though a model update changes nothing it draws.
 */
#include "client/plugins/calendar/plugin_calendar_containers.h"

#include <QResizeEvent>

#include "ui_plugin_calendar_detail_view.h"
#include "ui_plugin_calendar_master_view.h"
#include "ui_plugin_calendar_view.h"

PluginCalendarView::PluginCalendarView(QWidget* parent) : QWidget(parent), form_(new Ui_PluginCalendarView)
{
    form_->setupUi(this);
}

PluginCalendarView::~PluginCalendarView()
{
    delete form_;
}

void PluginCalendarView::addMaster(QWidget* widget)
{
    form_->gridLayoutMaster->addWidget(widget);
}

void PluginCalendarView::addDetail(QWidget* widget)
{
    form_->gridLayoutDetail->addWidget(widget);
}

void PluginCalendarView::update(const GenericModel*)
{
}

PluginCalendarMasterView::PluginCalendarMasterView(QWidget* parent)
    : QCustomWidget(parent), form_(new Ui_PluginCalendarMasterView), filler_(new QWidget)
{
    form_->setupUi(this);
    filler_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    connect(this, &QCustomWidget::resized, this, [this](QResizeEvent*) {
        if (resizedHandler) {
            resizedHandler();
        }
    });
}

PluginCalendarMasterView::~PluginCalendarMasterView()
{
    if (model_ != nullptr) {
        model_->removeView(this);
    }
    // The filler has no parent until the first addWidget(), so it is deleted here; Qt takes a
    // deleted child off its parent, so it is not destroyed twice.
    delete filler_;
    delete form_;
}

void PluginCalendarMasterView::addWidget(QWidget* widget)
{
    // With A and B shown, adding C turns A, B, filler into A, B, C, filler. On the first call the
    // filler is not in the layout yet and the removal does nothing.
    form_->verticalLayout->removeWidget(filler_);
    form_->verticalLayout->addWidget(widget);
    form_->verticalLayout->addWidget(filler_);
}

void PluginCalendarMasterView::removeWidget(QWidget* widget)
{
    // Only the layout lets go: the widget stays a child of the column until the caller hides,
    // reparents or deletes it.
    form_->verticalLayout->removeWidget(widget);
}

int PluginCalendarMasterView::availableHeight() const
{
    return form_->widget->height();
}

void PluginCalendarMasterView::setModel(PluginCalendarModel* model)
{
    if (model_ != nullptr) {
        model_->removeView(this);
    }
    model_ = model;
    if (model_ != nullptr) {
        model_->addView(this);
    }
}

void PluginCalendarMasterView::update(const GenericModel*)
{
}

PluginCalendarDetailView::PluginCalendarDetailView(QWidget* parent)
    : QWidget(parent), form_(new Ui_PluginCalendarDetailView)
{
    form_->setupUi(this);
}

PluginCalendarDetailView::~PluginCalendarDetailView()
{
    delete form_;
}

void PluginCalendarDetailView::addWidget(QWidget* widget)
{
    form_->gridLayout->addWidget(widget);
}

void PluginCalendarDetailView::removeWidget(QWidget* widget)
{
    form_->gridLayout->removeWidget(widget);
}
