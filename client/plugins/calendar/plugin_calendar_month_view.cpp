#include "client/plugins/calendar/plugin_calendar_month_view.h"

#include <QHeaderView>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTableWidget>

#include "ui_plugin_calendar_day_widget.h"
#include "ui_plugin_calendar_month_view.h"

PluginCalendarDayWidget::PluginCalendarDayWidget(QWidget* parent)
    : QCustomWidget(parent), form_(new Ui_PluginCalendarDayWidget)
{
    form_->setupUi(this);
    connect(this, &QCustomWidget::clicked, this, &PluginCalendarDayWidget::onClicked);
}

PluginCalendarDayWidget::~PluginCalendarDayWidget()
{
    delete form_;
}

void PluginCalendarDayWidget::setDay(const PluginCalendarDay& day)
{
    day_ = day;
    form_->laCurrentDay->setText(QString::number(day.day));
    form_->laHasEvent->setVisible(day.hasEvent);
    if (day.isToday) {
        form_->frContainer->setStyleSheet(PluginCalendarMonthView::kTodayStyle);
    }
}

void PluginCalendarDayWidget::clear()
{
    // A cleared cell (before the 1st, after the last day) holds no day either: a selected week row must
    // not answer with a day of the month shown before.
    day_ = PluginCalendarDay();
    form_->laCurrentDay->clear();
    form_->laHasEvent->hide();
    if (!form_->frContainer->styleSheet().isEmpty()) {
        form_->frContainer->setStyleSheet(QString());
    }
}

void PluginCalendarDayWidget::onClicked(Qt::MouseButton, int, int)
{
    if (clickHandler) {
        clickHandler(this);
    }
}

PluginCalendarMonthView::PluginCalendarMonthView(QWidget* parent)
    : QCustomWidget(parent), form_(new Ui_PluginCalendarMonthView)
{
    form_->setupUi(this);
    connect(this, &QCustomWidget::resized, this, [this](QResizeEvent*) { fitGrid(); });
    connect(this, &QCustomWidget::shown, this, [this](QShowEvent*) { fitGrid(); });
    QTableWidget* table = form_->twCalendar;
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < table->columnCount(); ++column) {
            table->setItem(row, column, new QTableWidgetItem);
        }
    }
    form_->btPrev->hide();
    form_->btNext->hide();
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
}

PluginCalendarMonthView::~PluginCalendarMonthView()
{
    if (model_ != nullptr) {
        model_->removeView(this);
    }
    delete form_;
}

void PluginCalendarMonthView::setModel(PluginCalendarMonthModel* model)
{
    if (model_ != nullptr) {
        model_->removeView(this);
    }
    model_ = model;
    if (model_ != nullptr) {
        model_->addView(this);
        update(model_);
    }
}

void PluginCalendarMonthView::update(const GenericModel*)
{
    if (model_ == nullptr || *model_ == cache_) {
        return;
    }
    const PluginCalendarMonthModel& model = *model_;
    if (model.weekdayNames != cache_.weekdayNames || model.mondayFirst != cache_.mondayFirst) {
        fillWeekdayNames(model);
    }
    if (model.days != cache_.days || model.mondayFirst != cache_.mondayFirst ||
        model.selectedDay != cache_.selectedDay) {
        fillDays(model);
    }
    if (model.monthName != cache_.monthName || model.year != cache_.year) {
        form_->laMonth->setText(QString("%1 %2").arg(QString::fromStdString(model.monthName)).arg(model.year));
    }
    if (model.navigationVisible != cache_.navigationVisible) {
        form_->btPrev->setVisible(model.navigationVisible);
        form_->btNext->setVisible(model.navigationVisible);
    }
    cache_ = model;
}

void PluginCalendarMonthView::fillWeekdayNames(const PluginCalendarMonthModel& model)
{
    std::vector<int> order = {1, 2, 3, 4, 5, 6, 7};
    if (model.mondayFirst) {
        order = {2, 3, 4, 5, 6, 7, 1};
    }
    QStringList labels;
    const int sections = form_->twCalendar->horizontalHeader()->count();
    for (int section = 0; section < sections && section < 7; ++section) {
        auto name = model.weekdayNames.find(order[static_cast<size_t>(section)]);
        labels << (name == model.weekdayNames.end() ? QString() : QString::fromStdString(name->second));
    }
    form_->twCalendar->setHorizontalHeaderLabels(labels);
}

void PluginCalendarMonthView::fillDays(const PluginCalendarMonthModel& model)
{
    QTableWidget* table = form_->twCalendar;
    const int rows = table->rowCount();
    const int columns = table->columnCount();
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            if (auto* widget = qobject_cast<PluginCalendarDayWidget*>(table->cellWidget(row, column))) {
                widget->clear();
            }
        }
    }
    if (model.days.empty()) {
        if (model.selectedDay < 1) {
            table->clearSelection();
        }
        return;
    }
    const int weekday = model.days.front().dayOfWeek;
    int column = model.mondayFirst ? (weekday == 1 ? 6 : weekday - 2) : weekday - 1;
    if (column < 0 || column >= columns) {
        column = 0;
    }
    if (model.selectedDay < 1) {
        table->clearSelection();
    }
    int row = 0;
    for (const PluginCalendarDay& day : model.days) {
        if (row >= rows) {
            break;
        }
        auto* widget = qobject_cast<PluginCalendarDayWidget*>(table->cellWidget(row, column));
        if (widget == nullptr) {
            widget = new PluginCalendarDayWidget;
            table->setCellWidget(row, column, widget);
        }
        widget->setDay(day);
        widget->clickHandler = [this](PluginCalendarDayWidget* clicked) { selectRowOf(clicked); };
        if (model.selectedDay != cache_.selectedDay && day.day == model.selectedDay &&
            selectedDay().day != model.selectedDay) {
            table->selectRow(row);
        }
        if (++column >= columns) {
            column = 0;
            ++row;
        }
    }
}

PluginCalendarDay PluginCalendarMonthView::selectedDay() const
{
    QTableWidget* table = form_->twCalendar;
    for (QTableWidgetItem* item : table->selectedItems()) {
        auto* widget = qobject_cast<PluginCalendarDayWidget*>(table->cellWidget(item->row(), item->column()));
        if (widget != nullptr && widget->day().day > 0) {
            return widget->day();
        }
    }
    return {};
}

bool PluginCalendarMonthView::rowHoldsSelection(int day) const
{
    QTableWidget* table = form_->twCalendar;
    for (QTableWidgetItem* item : table->selectedItems()) {
        auto* widget = qobject_cast<PluginCalendarDayWidget*>(table->cellWidget(item->row(), item->column()));
        if (widget != nullptr && widget->day().day == day) {
            return true;
        }
    }
    return false;
}

void PluginCalendarMonthView::selectRowOf(const QWidget* dayWidget)
{
    QTableWidget* table = form_->twCalendar;
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < table->columnCount(); ++column) {
            if (table->cellWidget(row, column) == dayWidget) {
                table->selectRow(row);
            }
        }
    }
}

void PluginCalendarMonthView::changeEvent(QEvent*)
{
}

void PluginCalendarMonthView::on_btPrev_clicked()
{
    if (previousHandler) {
        previousHandler();
    }
}

void PluginCalendarMonthView::on_btNext_clicked()
{
    if (nextHandler) {
        nextHandler();
    }
}

void PluginCalendarMonthView::on_twCalendar_itemSelectionChanged()
{
    if (selectionChangedHandler) {
        selectionChangedHandler();
    }
}

void PluginCalendarMonthView::fitGrid()
{
    QTableWidget* table = form_->twCalendar;
    QHeaderView* header = table->horizontalHeader();
    if (header->count() == 0 || table->rowCount() == 0) {
        return;
    }
    const int columnWidth = table->width() / header->count();
    const int rowHeight = (table->height() - header->height()) / table->rowCount();
    for (int column = 0; column < header->count(); ++column) {
        header->resizeSection(column, columnWidth);
    }
    for (int row = 0; row < table->rowCount(); ++row) {
        table->setRowHeight(row, rowHeight);
    }
}
