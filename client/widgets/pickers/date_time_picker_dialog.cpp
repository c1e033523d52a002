#include "client/widgets/pickers/date_time_picker_dialog.h"

#include "ui_date_time_picker_dialog.h"

#include <QMouseEvent>

DateTimePickerDialog::DateTimePickerDialog(QWidget* parent) : QDialog(parent), ui_(new Ui::DateTimePickerDialog)
{
    ui_->setupUi(this);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    connect(ui_->searchButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

DateTimePickerDialog::~DateTimePickerDialog()
{
    delete ui_;
}

QDateTime DateTimePickerDialog::startDateTime() const
{
    return ui_->dateTimeFilterPickerWidget->startDateTime();
}

QDateTime DateTimePickerDialog::endDateTime() const
{
    return ui_->dateTimeFilterPickerWidget->endDateTime();
}

DateTimeFilterPicker* DateTimePickerDialog::picker() const
{
    return ui_->dateTimeFilterPickerWidget;
}

void DateTimePickerDialog::mousePressEvent(QMouseEvent* event)
{
    dragOrigin_ = event->pos();
    QDialog::mousePressEvent(event);
}

void DateTimePickerDialog::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton) {
        move(mapToParent(event->pos() - dragOrigin_));
    }
    QDialog::mouseMoveEvent(event);
}
