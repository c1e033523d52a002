#include "client/widgets/fields/validator_kinds.h"

#include "client/widgets/base/widgets_guard.h"
#include "client/widgets/controls/custom_color_button.h"
#include "common/base/files/file_functions.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTime>

namespace {

std::string validatorKindsField(const QObject* widget)
{
    return widget ? widget->property("field").toString().toStdString() : std::string();
}

// A UTC text "yyyy-MM-dd hh:mm:ss" as a UTC date-time; invalid for another text. Read field by field:
// parsed as local time first, a UTC time inside the local spring-forward gap would not exist.
QDateTime validatorUtcDateTime(const QString& text)
{
    if (text.size() != 19 || text.at(10) != QLatin1Char(' ')) {
        return QDateTime();
    }
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(text.mid(11), QStringLiteral("hh:mm:ss"));
    if (!date.isValid() || !time.isValid()) {
        return QDateTime();
    }
    return QDateTime(date, time, Qt::UTC);
}

// Runs an owner's callback from a slot: an exception is logged there and goes no further.
void validatorKindsReport(const char* what, const ValidatorWidget::ChangeCallback& callback, const QVariant& value)
{
    widgets::details::guardedCall(what, [&] { callback(value); });
}

}  // namespace

// ---- ValidatorKind ----------------------------------------------------------------------------------

template <typename Widget>
ValidatorKind<Widget>::ValidatorKind(Widget* widget, QLabel* errorLabel, QLabel* statusLabel, bool required,
                                     UniqueCheck uniqueCheck, int32_t mode)
    : ValidatorWidget(errorLabel, statusLabel, required, std::move(uniqueCheck), mode), widget_(widget)
{
}

template <typename Widget>
ValidatorKind<Widget>::ValidatorKind(const ValidatorKind& other) : ValidatorWidget(other), widget_(other.widget_)
{
}

template <typename Widget>
ValidatorKind<Widget>::ValidatorKind(ValidatorKind&& other) : ValidatorWidget()
{
    *this = std::move(other);
}

template <typename Widget>
ValidatorKind<Widget>& ValidatorKind<Widget>::operator=(const ValidatorKind& other)
{
    // The widget first: the base's assignment reconnects, and the kind's live connection needs it.
    widget_ = other.widget_;
    ValidatorWidget::operator=(other);
    return *this;
}

template <typename Widget>
ValidatorKind<Widget>& ValidatorKind<Widget>::operator=(ValidatorKind&& other)
{
    if (this != &other) {
        widget_ = other.widget_;
        other.widget_.clear();
    }
    ValidatorWidget::operator=(std::move(other));
    return *this;
}

template <typename Widget>
Widget* ValidatorKind<Widget>::widget() const
{
    return widget_;
}

template <typename Widget>
std::string ValidatorKind<Widget>::field() const
{
    return validatorKindsField(widget_);
}

template <typename Widget>
void ValidatorKind<Widget>::setModel(QAbstractItemModel* /*model*/)
{
}

template <typename Widget>
void ValidatorKind<Widget>::setEnabled(bool on)
{
    if (widget_) {
        widget_->setEnabled(on);
    }
}

template <typename Widget>
bool ValidatorKind<Widget>::hasAcceptableInput() const
{
    return true;
}

template class ValidatorKind<QAbstractButton>;
template class ValidatorKind<QComboBox>;
template class ValidatorKind<QCustomColorButton>;
template class ValidatorKind<QDateTimeEdit>;
template class ValidatorKind<QLabel>;
template class ValidatorKind<QLineEdit>;
template class ValidatorKind<QSpinBox>;

// ---- ValidatorCheckBox ------------------------------------------------------------------------------

ValidatorCheckBox::ValidatorCheckBox(QAbstractButton* checkBox, QLabel* errorLabel, QLabel* statusLabel)
    : ValidatorKind(checkBox, errorLabel, statusLabel, false, nullptr, 1)
{
}

QVariant ValidatorCheckBox::value() const
{
    return widget_ ? QVariant(widget_->isChecked()) : QVariant();
}

void ValidatorCheckBox::setValue(const QVariant& value)
{
    setReferenceValue(value);
    if (widget_) {
        const QSignalBlocker blocker(widget_);
        widget_->setChecked(value.toBool());
    }
    validate();
}

void ValidatorCheckBox::clear()
{
    if (widget_) {
        const QSignalBlocker blocker(widget_);
        widget_->setChecked(false);
    }
    ValidatorWidget::clear();
}

QMetaObject::Connection ValidatorCheckBox::onChanged(ChangeCallback callback)
{
    if (!widget_) {
        return {};
    }
    return QObject::connect(widget_, &QAbstractButton::clicked, widget_,
                            [this, callback = std::move(callback)](bool checked) {
                                widgets::details::guardedCall("ValidatorCheckBox::onChanged", [&] {
                                    markChanged();
                                    if (isValidChange()) {
                                        callback(checked);
                                    }
                                });
                            });
}

// ---- ValidatorComboBox ------------------------------------------------------------------------------

ValidatorComboBox::ValidatorComboBox(QComboBox* comboBox, QLabel* errorLabel, QLabel* statusLabel)
    : ValidatorKind(comboBox, errorLabel, statusLabel, false, nullptr, 1)
{
}

QVariant ValidatorComboBox::value() const
{
    return widget_ ? QVariant(widget_->currentText()) : QVariant();
}

void ValidatorComboBox::setValue(const QVariant& value)
{
    // Loading a record is no edit: a change reported here would be written back to the server.
    setReferenceValue(value);
    if (widget_) {
        const QSignalBlocker blocker(widget_);
        widget_->setCurrentText(value.toString());
    }
}

void ValidatorComboBox::clear()
{
    if (widget_) {
        const QSignalBlocker blocker(widget_);
        widget_->setCurrentIndex(-1);
    }
    ValidatorWidget::clear();
}

QMetaObject::Connection ValidatorComboBox::onChanged(ChangeCallback callback)
{
    if (!widget_) {
        return {};
    }
    QComboBox* comboBox = widget_;
    return QObject::connect(comboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), comboBox,
                            [this, comboBox, callback = std::move(callback)](int) {
                                widgets::details::guardedCall("ValidatorComboBox::onChanged", [&] {
                                    markChanged();
                                    if (isValidChange()) {
                                        callback(comboBox->currentText());
                                    }
                                });
                            });
}

void ValidatorComboBox::setModel(QAbstractItemModel* model)
{
    if (widget_) {
        widget_->setModel(model);
    }
}

// ---- ValidatorComboBoxData --------------------------------------------------------------------------

ValidatorComboBoxData::ValidatorComboBoxData(QComboBox* comboBox, QLabel* errorLabel, QLabel* statusLabel)
    : ValidatorKind(comboBox, errorLabel, statusLabel, false, nullptr, 1)
{
}

QVariant ValidatorComboBoxData::value() const
{
    return widget_ ? widget_->currentData(Qt::UserRole) : QVariant();
}

void ValidatorComboBoxData::setValue(const QVariant& value)
{
    // Loading a record is no edit: a change reported here would be written back to the server.
    setReferenceValue(value);
    if (widget_) {
        const QSignalBlocker blocker(widget_);
        widget_->setCurrentIndex(widget_->findData(value, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive));
    }
}

void ValidatorComboBoxData::clear()
{
    if (widget_) {
        const QSignalBlocker blocker(widget_);
        widget_->setCurrentIndex(-1);
    }
    ValidatorWidget::clear();
}

QMetaObject::Connection ValidatorComboBoxData::onChanged(ChangeCallback callback)
{
    if (!widget_) {
        return {};
    }
    QComboBox* comboBox = widget_;
    return QObject::connect(comboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), comboBox,
                            [this, comboBox, callback = std::move(callback)](int) {
                                widgets::details::guardedCall("ValidatorComboBoxData::onChanged", [&] {
                                    markChanged();
                                    if (isValidChange()) {
                                        callback(comboBox->currentData(Qt::UserRole));
                                    }
                                });
                            });
}

void ValidatorComboBoxData::setModel(QAbstractItemModel* model)
{
    if (widget_) {
        widget_->setModel(model);
    }
}

// ---- ValidatorDateTimeEdit --------------------------------------------------------------------------

ValidatorDateTimeEdit::ValidatorDateTimeEdit(QDateTimeEdit* edit, QLabel* errorLabel, QLabel* statusLabel)
    : ValidatorKind(edit, errorLabel, statusLabel, false, nullptr, 1)
{
}

QVariant ValidatorDateTimeEdit::value() const
{
    if (!widget_) {
        return {};
    }
    QDateTime shown = widget_->dateTime();
    shown.setTimeSpec(Qt::LocalTime);
    return shown.toUTC().toString(QString::fromLatin1(kFormat));
}

void ValidatorDateTimeEdit::setValue(const QVariant& value)
{
    setReferenceValue(value);
    if (widget_) {
        const QDateTime stored = validatorUtcDateTime(value.toString());
        if (stored.isValid()) {
            const QSignalBlocker blocker(widget_);
            widget_->setDateTime(stored.toLocalTime());
        }
    }
    validate();
}

void ValidatorDateTimeEdit::clear()
{
    if (widget_) {
        const QSignalBlocker blocker(widget_);
        widget_->clear();
    }
    ValidatorWidget::clear();
}

QMetaObject::Connection ValidatorDateTimeEdit::onChanged(ChangeCallback callback)
{
    if (!widget_) {
        return {};
    }
    return QObject::connect(widget_, &QAbstractSpinBox::editingFinished, widget_,
                            [this, callback = std::move(callback)] {
                                widgets::details::guardedCall("ValidatorDateTimeEdit::onChanged", [&] {
                                    if (isValidChange()) {
                                        callback(value());
                                    }
                                });
                            });
}

void ValidatorDateTimeEdit::reset()
{
    ValidatorWidget::reset();
    if (widget_) {
        setConnection(QObject::connect(widget_, &QDateTimeEdit::dateTimeChanged, widget_, [this] {
            widgets::details::guardedCall("live validation", [this] {
                validate();
                markChanged();
            });
        }));
    }
}

bool ValidatorDateTimeEdit::hasAcceptableInput() const
{
    return widget_ && widget_->hasAcceptableInput();
}

// ---- ValidatorFileSelector --------------------------------------------------------------------------

ValidatorFileSelector::ValidatorFileSelector(QAbstractButton* button, QLineEdit* lineEdit, QLabel* errorLabel,
                                             QLabel* statusLabel, bool required, UniqueCheck uniqueCheck, int32_t mode)
    : ValidatorWidget(errorLabel, statusLabel, required, std::move(uniqueCheck), mode), button_(button),
      lineEdit_(lineEdit)
{
}

ValidatorFileSelector::ValidatorFileSelector(const ValidatorFileSelector& other) : ValidatorWidget(other)
{
    *this = other;
}

ValidatorFileSelector::ValidatorFileSelector(ValidatorFileSelector&& other) : ValidatorWidget()
{
    *this = std::move(other);
}

ValidatorFileSelector& ValidatorFileSelector::operator=(const ValidatorFileSelector& other)
{
    button_ = other.button_;
    lineEdit_ = other.lineEdit_;
    ValidatorWidget::operator=(other);
    return *this;
}

ValidatorFileSelector& ValidatorFileSelector::operator=(ValidatorFileSelector&& other)
{
    if (this != &other) {
        button_ = other.button_;
        lineEdit_ = other.lineEdit_;
        other.button_ = nullptr;
        other.lineEdit_ = nullptr;
    }
    ValidatorWidget::operator=(std::move(other));
    return *this;
}

QAbstractButton* ValidatorFileSelector::button() const
{
    return button_;
}

QLineEdit* ValidatorFileSelector::lineEdit() const
{
    return lineEdit_;
}

QVariant ValidatorFileSelector::value() const
{
    return lineEdit_ ? QVariant(lineEdit_->text()) : QVariant();
}

void ValidatorFileSelector::setValue(const QVariant& value)
{
    setText(value.toString());
}

void ValidatorFileSelector::clear()
{
    if (lineEdit_) {
        lineEdit_->clear();
    }
}

void ValidatorFileSelector::setText(const QString& text)
{
    if (lineEdit_) {
        lineEdit_->setText(text);
    }
}

QString ValidatorFileSelector::storedFolderText(const QString& chosen, const QString& profileFolder)
{
    // Only a leading profile folder is the user's own: "/mnt/x/home/ann/v" is somewhere else.
    if (!profileFolder.isEmpty() && chosen.startsWith(profileFolder)) {
        return QString::fromLatin1(kProfileToken) + chosen.mid(profileFolder.size());
    }
    return chosen;
}

void ValidatorFileSelector::chooseFolder(const ChangeCallback& callback)
{
    const QString start = QString::fromStdString(kova::GetSpecialFolder(kova::SpecialFolderDocuments));
    const QString chosen = QFileDialog::getExistingDirectory(nullptr, QString(), start, QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty() || !lineEdit_) {
        return;
    }
    QString profile =
        QFileInfo(QString::fromStdString(kova::GetSpecialFolder(kova::SpecialFolderProfile))).absoluteFilePath();
    if (!profile.isEmpty() && !profile.endsWith(QLatin1Char('/'))) {
        profile += QLatin1Char('/');
    }
    lineEdit_->setText(storedFolderText(chosen, profile));
    callback(value());
}

QMetaObject::Connection ValidatorFileSelector::onChanged(ChangeCallback callback)
{
    if (!button_) {
        return {};
    }
    return QObject::connect(button_, &QAbstractButton::clicked, button_, [this, callback = std::move(callback)] {
        widgets::details::guardedCall("ValidatorFileSelector::onChanged", [&] { chooseFolder(callback); });
    });
}

std::string ValidatorFileSelector::field() const
{
    return validatorKindsField(lineEdit_);
}

void ValidatorFileSelector::setModel(QAbstractItemModel* /*model*/)
{
}

void ValidatorFileSelector::setEnabled(bool on)
{
    if (button_) {
        button_->setEnabled(on);
    }
}

bool ValidatorFileSelector::hasAcceptableInput() const
{
    return true;
}

// ---- ValidatorLabel ---------------------------------------------------------------------------------

ValidatorLabel::ValidatorLabel(QLabel* label, QLabel* errorLabel, QLabel* statusLabel)
    : ValidatorKind(label, errorLabel, statusLabel, false, nullptr, 1)
{
}

QVariant ValidatorLabel::value() const
{
    return widget_ ? QVariant(widget_->text()) : QVariant();
}

void ValidatorLabel::setValue(const QVariant& value)
{
    if (widget_) {
        widget_->setText(value.toString());
    }
}

void ValidatorLabel::clear()
{
    if (widget_) {
        widget_->clear();
    }
    ValidatorWidget::clear();
}

QMetaObject::Connection ValidatorLabel::onChanged(ChangeCallback /*callback*/)
{
    if (!widget_) {
        return {};
    }
    return QObject::connect(widget_, &QLabel::linkActivated, widget_, [](const QString&) {});
}

// ---- ValidatorLineEdit ------------------------------------------------------------------------------

ValidatorLineEdit::ValidatorLineEdit(QLineEdit* lineEdit, QLabel* errorLabel, QLabel* statusLabel, bool required,
                                     UniqueCheck uniqueCheck, int32_t mode)
    : ValidatorKind(lineEdit, errorLabel, statusLabel, required, std::move(uniqueCheck), mode)
{
    ValidatorLineEdit::reset();
}

ValidatorLineEdit::ValidatorLineEdit(Unconnected, QLineEdit* lineEdit, QLabel* errorLabel, QLabel* statusLabel,
                                     bool required, UniqueCheck uniqueCheck, int32_t mode)
    : ValidatorKind(lineEdit, errorLabel, statusLabel, required, std::move(uniqueCheck), mode)
{
}

QVariant ValidatorLineEdit::value() const
{
    return widget_ ? QVariant(widget_->text()) : QVariant();
}

void ValidatorLineEdit::setValue(const QVariant& value)
{
    setReferenceValue(value);
    if (widget_) {
        const QSignalBlocker blocker(widget_);
        widget_->setText(value.toString());
    }
    validate();
}

void ValidatorLineEdit::clear()
{
    if (widget_) {
        const QSignalBlocker blocker(widget_);
        widget_->clear();
    }
    ValidatorWidget::clear();
}

QMetaObject::Connection ValidatorLineEdit::onChanged(ChangeCallback callback)
{
    if (!widget_) {
        return {};
    }
    return QObject::connect(widget_, &QLineEdit::editingFinished, widget_, [this, callback = std::move(callback)] {
        widgets::details::guardedCall("ValidatorLineEdit::onChanged", [&] {
            if (isValidChange()) {
                callback(value());
            }
        });
    });
}

QMetaObject::Connection ValidatorLineEdit::onTextChanged(ChangeCallback callback)
{
    if (!widget_) {
        return {};
    }
    return QObject::connect(widget_, &QLineEdit::textChanged, widget_, [this, callback = std::move(callback)] {
        validatorKindsReport("ValidatorLineEdit::onTextChanged", callback, value());
    });
}

void ValidatorLineEdit::reset()
{
    ValidatorWidget::reset();
    if (widget_) {
        setConnection(QObject::connect(widget_, &QLineEdit::textChanged, widget_, [this] {
            widgets::details::guardedCall("live validation", [this] {
                validate();
                markChanged();
            });
        }));
    }
}

bool ValidatorLineEdit::hasAcceptableInput() const
{
    return widget_ && widget_->hasAcceptableInput();
}

// ---- ValidatorPushButton ----------------------------------------------------------------------------

ValidatorPushButton::ValidatorPushButton(QAbstractButton* button, QLabel* errorLabel, QLabel* statusLabel)
    : ValidatorKind(button, errorLabel, statusLabel, false, nullptr, 1)
{
}

QVariant ValidatorPushButton::value() const
{
    return {};
}

void ValidatorPushButton::setValue(const QVariant& /*value*/)
{
}

void ValidatorPushButton::clear()
{
    ValidatorWidget::clear();
}

QMetaObject::Connection ValidatorPushButton::onChanged(ChangeCallback callback)
{
    if (!widget_) {
        return {};
    }
    return QObject::connect(widget_, &QAbstractButton::clicked, widget_,
                            [callback = std::move(callback)](bool checked) {
                                validatorKindsReport("ValidatorPushButton::onChanged", callback, checked);
                            });
}

void ValidatorPushButton::setChecked(bool checked)
{
    if (widget_) {
        widget_->setChecked(checked);
    }
}

// ---- ValidatorSpinBox -------------------------------------------------------------------------------

ValidatorSpinBox::ValidatorSpinBox(QSpinBox* spinBox, QLabel* errorLabel, QLabel* statusLabel)
    : ValidatorKind(spinBox, errorLabel, statusLabel, false, nullptr, 1)
{
    // A number typed digit by digit is one change, taken when the typing ends (Enter, the focus leaving):
    // every digit on its own would commit values nobody chose (port 3, 37, 373 on the way to 37312).
    if (widget_) {
        widget_->setKeyboardTracking(false);
    }
}

QVariant ValidatorSpinBox::value() const
{
    return widget_ ? QVariant(widget_->text()) : QVariant();
}

void ValidatorSpinBox::setValue(const QVariant& value)
{
    setReferenceValue(value);
    if (widget_) {
        const QSignalBlocker blocker(widget_);
        widget_->setValue(value.toInt());
    }
    validate();
}

void ValidatorSpinBox::clear()
{
    if (widget_) {
        const QSignalBlocker blocker(widget_);
        widget_->clear();
    }
    ValidatorWidget::clear();
}

QMetaObject::Connection ValidatorSpinBox::onChanged(ChangeCallback callback)
{
    if (!widget_) {
        return {};
    }
    return QObject::connect(widget_, QOverload<int>::of(&QSpinBox::valueChanged), widget_,
                            [this, callback = std::move(callback)](int newValue) {
                                widgets::details::guardedCall("ValidatorSpinBox::onChanged", [&] {
                                    markChanged();
                                    if (isValidChange()) {
                                        callback(newValue);
                                    }
                                });
                            });
}

void ValidatorSpinBox::setEnabled(bool on)
{
    // A spin box the form marks "hidden" is never enabled by the field.
    if (widget_ && widget_->property("type").toString() != QLatin1String("hidden")) {
        widget_->setEnabled(on);
    }
}

void ValidatorSpinBox::setRange(const std::pair<int32_t, int32_t>& range)
{
    if (widget_) {
        widget_->setMinimum(range.first);
        widget_->setMaximum(range.second);
    }
}

// ---- ValidatorCustomColorButton ---------------------------------------------------------------------

ValidatorCustomColorButton::ValidatorCustomColorButton(QCustomColorButton* button, QLabel* errorLabel,
                                                       QLabel* statusLabel, bool required, UniqueCheck uniqueCheck,
                                                       int32_t mode)
    : ValidatorKind(button, errorLabel, statusLabel, required, std::move(uniqueCheck), mode)
{
    ValidatorCustomColorButton::reset();
}

QVariant ValidatorCustomColorButton::value() const
{
    return widget_ ? QVariant(widget_->color().name()) : QVariant();
}

void ValidatorCustomColorButton::setValue(const QVariant& value)
{
    setReferenceValue(value);
    if (widget_) {
        const QSignalBlocker blocker(widget_);
        widget_->setColorCode(value.toString());
    }
    validate();
}

void ValidatorCustomColorButton::clear()
{
    if (widget_) {
        const QSignalBlocker blocker(widget_);
        widget_->clear();
    }
    ValidatorWidget::clear();
}

QMetaObject::Connection ValidatorCustomColorButton::onChanged(ChangeCallback callback)
{
    if (!widget_) {
        return {};
    }
    return QObject::connect(widget_, &QCustomColorButton::colorCodeChanged, widget_,
                            [this, callback = std::move(callback)] {
                                widgets::details::guardedCall("ValidatorCustomColorButton::onChanged", [&] {
                                    if (isValidChange()) {
                                        callback(value());
                                    }
                                });
                            });
}

void ValidatorCustomColorButton::reset()
{
    ValidatorWidget::reset();
    if (widget_) {
        setConnection(QObject::connect(widget_, &QCustomColorButton::colorCodeChanged, widget_, [this] {
            widgets::details::guardedCall("live validation", [this] {
                validate();
                markChanged();
            });
        }));
    }
}