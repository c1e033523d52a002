#include "client/widgets/inputs/titled_spin_box.h"

#include "client/widgets/inputs/titled_field_parts.h"
#include "ui_titled_spin_box.h"

#include <QSignalBlocker>

#include <limits>

SpinBox::SpinBox(QWidget* parent) : QWidget(parent), ui_(new Ui::SpinBox)
{
    ui_->setupUi(this);
    rememberedValue_ = ui_->input->value();
    widgets::details::setUpTitledPalette(ui_->input, ui_->title, ui_->req, ui_->error);
    widgets::details::renameTitledPartsWithField(this, ui_->input, ui_->error);
}

SpinBox::~SpinBox()
{
    delete ui_;
}

QString SpinBox::invalidText() const
{
    return tr("Invalid input");
}

int64_t SpinBox::scaledValue() const
{
    // Worked out in 64 bits: a large value times the factor must not wrap into the range.
    return static_cast<int64_t>(ui_->input->value()) * divide_;
}

QString SpinBox::errorText() const
{
    const int64_t scaled = scaledValue();
    if (scaled < ui_->input->minimum()) {
        return tr("Minimum input is %1").arg(ui_->input->minimum());
    }
    if (scaled > ui_->input->maximum()) {
        return tr("Maximum input is %1").arg(ui_->input->maximum());
    }
    if (ui_->input->value() == rememberedValue_ || ui_->input->hasAcceptableInput()) {
        return QString();
    }
    return invalidText();
}

bool SpinBox::isValid() const
{
    return errorText().isEmpty();
}

void SpinBox::clear()
{
    {
        const QSignalBlocker blocker(ui_->input);
        ui_->input->clear();
    }
    rememberedValue_ = ui_->input->value();
    ui_->error->clear();
    widgets::details::showTitledValidity(ui_->title, ui_->req, ui_->error, false);
}

QSpinBox* SpinBox::input() const
{
    return ui_->input;
}

void SpinBox::setRange(int minimum, int maximum)
{
    setMinimum(minimum);
    setMaximum(maximum);
}

int SpinBox::inputValue() const
{
    const int64_t scaled = scaledValue();
    if (scaled > std::numeric_limits<int>::max()) {
        return std::numeric_limits<int>::max();
    }
    if (scaled < std::numeric_limits<int>::min()) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(scaled);
}

void SpinBox::setInputValue(int value)
{
    clear();
    rememberedValue_ = value / divide_;
    const QSignalBlocker blocker(ui_->input);
    ui_->input->setValue(rememberedValue_);
}

QString SpinBox::title() const
{
    return ui_->title->text();
}

void SpinBox::setTitle(const QString& title)
{
    ui_->title->setText(title);
}

QString SpinBox::suffix() const
{
    return ui_->input->suffix();
}

void SpinBox::setSuffix(const QString& suffix)
{
    ui_->input->setSuffix(suffix);
}

QString SpinBox::prefix() const
{
    return ui_->input->prefix();
}

void SpinBox::setPrefix(const QString& prefix)
{
    ui_->input->setPrefix(prefix);
}

void SpinBox::setRequired(bool required)
{
    required_ = required;
    if (ui_->req->text().isEmpty()) {
        ui_->req->setText(QStringLiteral("*"));
    }
}

int SpinBox::minimum() const
{
    return ui_->input->minimum();
}

void SpinBox::setMinimum(int minimum)
{
    const QSignalBlocker blocker(ui_->input);
    ui_->input->setMinimum(minimum);
}

int SpinBox::maximum() const
{
    return ui_->input->maximum();
}

void SpinBox::setMaximum(int maximum)
{
    const QSignalBlocker blocker(ui_->input);
    ui_->input->setMaximum(maximum);
}

void SpinBox::setDivide(int divide)
{
    if (divide > 0) {
        divide_ = divide;
    }
}

void SpinBox::on_input_valueChanged(int /*value*/)
{
    const QString message = errorText();
    ui_->error->setText(message);
    widgets::details::showTitledValidity(ui_->title, ui_->req, ui_->error, !message.isEmpty());
    emit inputValueChanged(message.isEmpty());
}

void SpinBox::on_input_editingFinished()
{
    if (ui_->input->value() == rememberedValue_) {
        return;
    }
    emit editingFinished(isValid());
}
