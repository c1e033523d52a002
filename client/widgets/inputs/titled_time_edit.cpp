#include "client/widgets/inputs/titled_time_edit.h"

#include "client/widgets/inputs/titled_field_parts.h"
#include "ui_titled_time_edit.h"

#include <QDateTime>
#include <QSignalBlocker>

TimeEdit::TimeEdit(QWidget* parent) : QWidget(parent), ui_(new Ui::TimeEdit)
{
    ui_->setupUi(this);
    widgets::details::setUpTitledPalette(ui_->input, ui_->title, ui_->req, ui_->error);
    widgets::details::renameTitledPartsWithField(this, ui_->input, ui_->error);
}

TimeEdit::~TimeEdit()
{
    delete ui_;
}

QString TimeEdit::invalidText() const
{
    return tr("Invalid input");
}

QString TimeEdit::errorText() const
{
    if (ui_->input->time() == rememberedTime_ || ui_->input->hasAcceptableInput()) {
        return QString();
    }
    return invalidText();
}

bool TimeEdit::isValid() const
{
    return errorText().isEmpty();
}

void TimeEdit::clear()
{
    rememberedTime_ = QTime(0, 0, 0, 0);
    {
        const QSignalBlocker blocker(ui_->input);
        ui_->input->clear();
    }
    ui_->error->clear();
    widgets::details::showTitledValidity(ui_->title, ui_->req, ui_->error, false);
}

QTimeEdit* TimeEdit::input() const
{
    return ui_->input;
}

void TimeEdit::focusInput()
{
    ui_->input->setFocus(Qt::OtherFocusReason);
}

QTime TimeEdit::utc() const
{
    return ui_->input->time();
}

void TimeEdit::setUtc(const QTime& time)
{
    clear();
    rememberedTime_ = time;
    const QSignalBlocker blocker(ui_->input);
    ui_->input->setTime(time);
}

QTime TimeEdit::local() const
{
    return QDateTime(QDate::currentDate(), ui_->input->time(), Qt::LocalTime).toUTC().time();
}

void TimeEdit::setLocal(const QTime& time)
{
    clear();
    rememberedTime_ = QDateTime(QDate::currentDate(), time, Qt::UTC).toLocalTime().time();
    const QSignalBlocker blocker(ui_->input);
    ui_->input->setTime(rememberedTime_);
}

QString TimeEdit::title() const
{
    return ui_->title->text();
}

void TimeEdit::setTitle(const QString& title)
{
    ui_->title->setText(title);
}

QString TimeEdit::displayFormat() const
{
    return ui_->input->displayFormat();
}

void TimeEdit::setDisplayFormat(const QString& format)
{
    ui_->input->setDisplayFormat(format);
}

void TimeEdit::setRequired(bool required)
{
    required_ = required;
    if (ui_->req->text().isEmpty()) {
        ui_->req->setText(QStringLiteral("*"));
    }
}

void TimeEdit::on_input_timeChanged(const QTime& /*time*/)
{
    const QString message = errorText();
    ui_->error->setText(message);
    widgets::details::showTitledValidity(ui_->title, ui_->req, ui_->error, !message.isEmpty());
    emit timeChanged(message.isEmpty());
}

void TimeEdit::on_input_editingFinished()
{
    if (ui_->input->time() == rememberedTime_) {
        return;
    }
    emit editingFinished(isValid());
}
