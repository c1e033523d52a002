/*
 * Keeps the state behind a form field and turns it into what the error and status labels show.
 * validate() asks errorText() for a verdict, which compares the value with the reference value and
 * then applies the name, text and input checks. setOkay() records the outcome, in mode 1 adopting
 * the value as the new reference, and isValidChange() uses that reference to decide whether there
 * is something to commit. Assignment carries over the configuration and ends in the virtual
 * reset(), which drops the live connection.
 */
#include "client/widgets/fields/validator_widget.h"

#include "client/widgets/base/widget_style.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTimer>

#include <utility>

namespace {

// Validation messages share the translation context of Qt's own QObject texts.
QString validatorMessage(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

void showOnLabel(QLabel* label, const QString& text, const QVariant& type)
{
    label->setText(text);
    setStyleProperty(label, "type", type);
}

}  // namespace

ValidatorWidget::ValidatorWidget() = default;

ValidatorWidget::ValidatorWidget(QLabel* errorLabel, QLabel* statusLabel, bool required, UniqueCheck uniqueCheck,
                                 int32_t mode)
    : errorLabel_(errorLabel), statusLabel_(statusLabel), required_(required), uniqueCheck_(std::move(uniqueCheck)),
      mode_(mode)
{
}

// The members start at their defaults, so the copy has no reference value, changed flag, timer or
// stateCallback. Inside this constructor reset() resolves to the ValidatorWidget version, because
// the derived part does not exist yet.
ValidatorWidget::ValidatorWidget(const ValidatorWidget& other)
{
    *this = other;
}

ValidatorWidget::ValidatorWidget(ValidatorWidget&& other)
{
    *this = std::move(other);
}

ValidatorWidget& ValidatorWidget::operator=(const ValidatorWidget& other)
{
    if (this != &other) {
        copyFrom(other);
    }
    // Runs for self-assignment too, so assigning a field to itself also renews its connection.
    reset();
    return *this;
}

ValidatorWidget& ValidatorWidget::operator=(ValidatorWidget&& other)
{
    if (this != &other) {
        copyFrom(other);
        // With null labels, validate(), setOkay() and showError() on the source return at once.
        other.errorLabel_ = nullptr;
        other.statusLabel_ = nullptr;
        other.required_ = false;
        other.uniqueCheck_ = nullptr;
        other.mode_ = 0;
        // The source has no edit widget any more; its live connection would only validate nothing.
        other.setConnection(QMetaObject::Connection());
    }
    reset();
    return *this;
}

ValidatorWidget::~ValidatorWidget()
{
    QObject::disconnect(connection_);
    stateCallback = nullptr;
    delete errorTimer_;
}

QLabel* ValidatorWidget::errorLabel() const
{
    return errorLabel_;
}

QLabel* ValidatorWidget::statusLabel() const
{
    return statusLabel_;
}

// Both assignments, and through them both constructors that take another field, rely on this list:
// a new configuration member must be added here or it is lost when a screen moves its temporary
// into place.
void ValidatorWidget::copyFrom(const ValidatorWidget& other)
{
    errorLabel_ = other.errorLabel_;
    statusLabel_ = other.statusLabel_;
    required_ = other.required_;
    uniqueCheck_ = other.uniqueCheck_;
    nameWhat_ = other.nameWhat_;
    nameMost_ = other.nameMost_;
    textRule_ = other.textRule_;
    mode_ = other.mode_;
}

void ValidatorWidget::setNameRule(const QString& what, int most)
{
    nameWhat_ = what;
    nameMost_ = most;
}

void ValidatorWidget::setTextRule(FieldRule rule)
{
    textRule_ = std::move(rule);
}

void ValidatorWidget::clear()
{
    referenceValue_ = QVariant();
    if (errorLabel_) {
        showOnLabel(errorLabel_, QString(), QVariant());
    }
    setOkay(false);
}

QMetaObject::Connection ValidatorWidget::onTextChanged(ChangeCallback /*callback*/)
{
    return QMetaObject::Connection();
}

void ValidatorWidget::setEnabled(bool /*on*/)
{
}

ValidatorWidget::ErrorText ValidatorWidget::errorText() const
{
    const QVariant current = value();
    // An unchanged value is never reported here, even if it breaks a rule; overrides that want to
    // judge it must go on after this empty verdict.
    if (current == referenceValue_) {
        return {};
    }
    if (current.userType() == QMetaType::QString) {
        const QString text = current.toString();
        if (!nameWhat_.isEmpty()) {
            FieldNameTaken taken;
            if (uniqueCheck_) {
                // The two callbacks have opposite senses: uniqueCheck_ returns true for a free
                // name, while taken must return true for a used one. Capturing this is fine
                // because the rule built from it is used up within this call.
                taken = [this](const QString& name) { return !uniqueCheck_(name.toStdString()); };
            }
            const QString reason = fieldNameRule(nameWhat_, nameMost_, taken)(text);
            if (!reason.isEmpty()) {
                return {reason, true};
            }
        } else if (required_ && text.isEmpty() && !textRule_) {
            // A text rule words the empty text of its own kind ("... can't be empty: type an address").
            return {validatorMessage("Input can't be empty"), true};
        } else if (uniqueCheck_ && !uniqueCheck_(text.toStdString())) {
            return {validatorMessage("Input should be unique"), true};
        }
        if (textRule_) {
            const QString reason = textRule_(text);
            if (!reason.isEmpty()) {
                return {reason, true};
            }
        }
    }
    // Values that are not strings skip all the text checks and are judged by this test alone.
    if (hasAcceptableInput()) {
        return {};
    }
    return {validatorMessage("Invalid input"), true};
}

void ValidatorWidget::reset()
{
    if (errorLabel_) {
        errorLabel_->setIndent(6);
        showOnLabel(errorLabel_, QString(), QVariant());
    }
    QObject::disconnect(connection_);
    connection_ = QMetaObject::Connection();
}

void ValidatorWidget::validate()
{
    if (!errorLabel_) {
        return;
    }
    // The verdict is taken before setOkay(), whose stateCallback runs the owner's code and may
    // alter the field.
    const ErrorText verdict = errorText();
    setOkay(false);
    if (!errorLabel_) {
        return;  // the state callback may have removed the label
    }
    if (verdict.isError) {
        showOnLabel(errorLabel_, verdict.message, QStringLiteral("error"));
    } else {
        showOnLabel(errorLabel_, QString(), QVariant());
    }
}

void ValidatorWidget::setOkay(bool ok)
{
    // This return also skips adopting the reference value and calling stateCallback, so a field
    // without a status label never moves its reference through an okay.
    if (!statusLabel_) {
        return;
    }
    if (ok) {
        // With reference "A" and the operator's "B" accepted, "B" becomes the reference:
        // committing "B" again is no change, while typing "A" again is one.
        if (mode_ == 1) {
            changed_ = false;
            referenceValue_ = value();
        }
        statusLabel_->setText(QString());
        setStyleProperty(statusLabel_, "type", QStringLiteral("okay"));
    } else {
        statusLabel_->setText(QString());
        setStyleProperty(statusLabel_, "type", QVariant());
    }
    if (stateCallback) {
        stateCallback(ok);
    }
}

void ValidatorWidget::showError(const std::string& message)
{
    if (!errorLabel_) {
        return;
    }
    showOnLabel(errorLabel_, QString::fromStdString(message), QStringLiteral("error"));
    auto* timer = new QTimer();
    // Deleting the old timer cancels its timeout. Otherwise a message shown 3000 ms after another
    // would be blanked after 2000 ms by the first timer instead of staying its full 5000 ms.
    delete errorTimer_;
    errorTimer_ = timer;
    timer->setSingleShot(true);
    // The label is the connection's context: a label destroyed before the time is up is not touched.
    QLabel* label = errorLabel_;
    QObject::connect(timer, &QTimer::timeout, label, [label] { showOnLabel(label, QString(), QVariant()); });
    timer->start(kErrorDisplayMs);
}

void ValidatorWidget::setConnection(QMetaObject::Connection connection)
{
    // The old connection must go before its handle is overwritten, since nothing else here could
    // disconnect it later.
    QObject::disconnect(connection_);
    connection_ = std::move(connection);
}

bool ValidatorWidget::isValidChange() const
{
    // The flag stays set when the operator types something and then restores the old text, so the
    // value is compared as well.
    if (!changed_ || value() == referenceValue_) {
        return false;
    }
    return !errorText().isError;
}
