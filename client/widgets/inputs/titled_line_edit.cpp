#include "client/widgets/inputs/titled_line_edit.h"

#include "client/widgets/inputs/titled_field_parts.h"
#include "ui_titled_line_edit.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>

#include <utility>

namespace {

QRegularExpression titledIpv4Expression()
{
    const QString octet = QStringLiteral("(?:[0-1]?[0-9]?[0-9]|2[0-4][0-9]|25[0-5])");
    const QString part = QStringLiteral("(\\.") + octet + QStringLiteral(")");
    return QRegularExpression(QStringLiteral("^") + octet + part + part + part + QStringLiteral("$"));
}

QRegularExpression titledEmailExpression()
{
    return QRegularExpression(QStringLiteral("\\b[A-Z0-9._%+-]+@[A-Z0-9.-]+\\.[A-Z]{2,63}\\b"),
                              QRegularExpression::CaseInsensitiveOption);
}

}  // namespace

LineEdit::LineEdit(QWidget* parent) : QWidget(parent), ui_(new Ui::LineEdit)
{
    ui_->setupUi(this);
    widgets::details::setUpTitledPalette(ui_->input, ui_->title, ui_->req, ui_->error);
    widgets::details::renameTitledPartsWithField(this, ui_->input, ui_->error);
}

LineEdit::~LineEdit()
{
    delete ui_;
}

QString LineEdit::invalidText() const
{
    return tr("Invalid input");
}

QString LineEdit::errorText() const
{
    const QString text = ui_->input->text();
    if (required_ && text.isEmpty()) {
        return tr("Input can't be empty");
    }
    if (text == rememberedValue_) {
        return QString();
    }
    if (uniqueCheck_ && !uniqueCheck_(text)) {
        return tr("Input should be unique");
    }
    if (ui_->input->hasAcceptableInput()) {
        return QString();
    }
    const QString reason = invalidReason_ ? invalidReason_(text) : QString();
    return reason.isEmpty() ? invalidText() : reason;
}

bool LineEdit::isValid() const
{
    return errorText().isEmpty();
}

void LineEdit::clear()
{
    rememberedValue_.clear();
    {
        const QSignalBlocker blocker(ui_->input);
        ui_->input->clear();
    }
    ui_->error->clear();
    widgets::details::showTitledValidity(ui_->title, ui_->req, ui_->error, false);
}

QLineEdit* LineEdit::input() const
{
    return ui_->input;
}

void LineEdit::setUniqueCheck(UniqueCheck check)
{
    uniqueCheck_ = std::move(check);
    showRequiredMark();
}

void LineEdit::setEchoMode(QLineEdit::EchoMode mode)
{
    ui_->input->setEchoMode(mode);
}

void LineEdit::setValidator(const QValidator* validator)
{
    ui_->input->setValidator(validator);
}

void LineEdit::focusInput()
{
    ui_->input->setFocus(Qt::OtherFocusReason);
}

QString LineEdit::inputValue() const
{
    return ui_->input->text();
}

void LineEdit::setInputValue(const QString& value)
{
    clear();
    rememberedValue_ = value;
    const QSignalBlocker blocker(ui_->input);
    ui_->input->setText(value);
}

QString LineEdit::title() const
{
    return ui_->title->text();
}

void LineEdit::setTitle(const QString& title)
{
    ui_->title->setText(title);
}

QString LineEdit::placeholder() const
{
    return ui_->input->placeholderText();
}

void LineEdit::setPlaceholder(const QString& placeholder)
{
    ui_->input->setPlaceholderText(placeholder);
}

void LineEdit::setRequired(bool required)
{
    required_ = required;
    showRequiredMark();
}

void LineEdit::showRequiredMark()
{
    if (ui_->req->text().isEmpty()) {
        ui_->req->setText(QStringLiteral("*"));
    }
}

void LineEdit::on_input_textChanged(const QString& /*text*/)
{
    const QString message = errorText();
    ui_->error->setText(message);
    widgets::details::showTitledValidity(ui_->title, ui_->req, ui_->error, !message.isEmpty());
    emit inputValueChanged(message.isEmpty());
}

void LineEdit::on_input_editingFinished()
{
    if (ui_->input->text() == rememberedValue_) {
        return;
    }
    emit editingFinished(isValid());
}

IpEdit::IpEdit(QWidget* parent) : LineEdit(parent)
{
    setTitle(tr("Ip address"));
    input()->setValidator(new QRegularExpressionValidator(titledIpv4Expression(), this));
}

QString IpEdit::invalidText() const
{
    return tr("Invalid ip address");
}

EmailEdit::EmailEdit(QWidget* parent) : LineEdit(parent)
{
    setTitle(tr("Email"));
    input()->setValidator(new QRegularExpressionValidator(titledEmailExpression(), this));
}

QString EmailEdit::invalidText() const
{
    return tr("Invalid email");
}
