#include "client/widgets/fields/validator_kinds.h"

#include "client/widgets/base/widgets_guard.h"
#include "client/widgets/controls/custom_color_button.h"
#include "common/base/files/file_functions.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>

namespace {

std::string validatorKindsField(const QObject* widget)
{
    return widget ? widget->property("field").toString().toStdString() : std::string();
}

// Runs an owner's callback from a slot: an exception is logged there and goes no further.
void validatorKindsReport(const char* what, const ValidatorWidget::ChangeCallback& callback, const QVariant& value)
{
    widgets::details::guardedCall(what, [&] { callback(value); });
}

}  // namespace

// ---- ValidatorCheckBox ------------------------------------------------------------------------------

ValidatorCheckBox::ValidatorCheckBox(QAbstractButton* checkBox, QLabel* errorLabel, QLabel* statusLabel)
    : ValidatorWidget(errorLabel, statusLabel, false, nullptr, 1), checkBox_(checkBox)
{
}

ValidatorCheckBox::ValidatorCheckBox(const ValidatorCheckBox& other) : ValidatorWidget(other)
{
    *this = other;
}

ValidatorCheckBox::ValidatorCheckBox(ValidatorCheckBox&& other) : ValidatorWidget()
{
    *this = std::move(other);
}

ValidatorCheckBox& ValidatorCheckBox::operator=(const ValidatorCheckBox& other)
{
    checkBox_ = other.checkBox_;
    ValidatorWidget::operator=(other);
    return *this;
}

ValidatorCheckBox& ValidatorCheckBox::operator=(ValidatorCheckBox&& other)
{
    if (this != &other) {
        checkBox_ = other.checkBox_;
        other.checkBox_ = nullptr;
    }
    ValidatorWidget::operator=(std::move(other));
    return *this;
}

QAbstractButton* ValidatorCheckBox::widget() const
{
    return checkBox_;
}

QVariant ValidatorCheckBox::value() const
{
    return checkBox_ ? QVariant(checkBox_->isChecked()) : QVariant();
}

void ValidatorCheckBox::setValue(const QVariant& value)
{
    setReferenceValue(value);
    if (checkBox_) {
        const QSignalBlocker blocker(checkBox_);
        checkBox_->setChecked(value.toBool());
    }
    validate();
}

void ValidatorCheckBox::clear()
{
    if (checkBox_) {
        const QSignalBlocker blocker(checkBox_);
        checkBox_->setChecked(false);
    }
    ValidatorWidget::clear();
}

QMetaObject::Connection ValidatorCheckBox::onChanged(ChangeCallback callback)
{
    if (!checkBox_) {
        return {};
    }
    return QObject::connect(checkBox_, &QAbstractButton::clicked, checkBox_,
                            [this, callback = std::move(callback)](bool checked) {
                                widgets::details::guardedCall("ValidatorCheckBox::onChanged", [&] {
                                    markChanged();
                                    if (isValidChange()) {
                                        callback(checked);
                                    }
                                });
                            });
}

std::string ValidatorCheckBox::field() const
{
    return validatorKindsField(checkBox_);
}

void ValidatorCheckBox::setModel(QAbstractItemModel* /*model*/)
{
}

void ValidatorCheckBox::setEnabled(bool on)
{
    if (checkBox_) {
        checkBox_->setEnabled(on);
    }
}

bool ValidatorCheckBox::hasAcceptableInput() const
{
    return true;
}

// ---- ValidatorComboBox ------------------------------------------------------------------------------

ValidatorComboBox::ValidatorComboBox(QComboBox* comboBox, QLabel* errorLabel, QLabel* statusLabel)
    : ValidatorWidget(errorLabel, statusLabel, false, nullptr, 1), comboBox_(comboBox)
{
}

ValidatorComboBox::ValidatorComboBox(const ValidatorComboBox& other) : ValidatorWidget(other)
{
    *this = other;
}

ValidatorComboBox::ValidatorComboBox(ValidatorComboBox&& other) : ValidatorWidget()
{
    *this = std::move(other);
}

ValidatorComboBox& ValidatorComboBox::operator=(const ValidatorComboBox& other)
{
    comboBox_ = other.comboBox_;
    ValidatorWidget::operator=(other);
    return *this;
}

ValidatorComboBox& ValidatorComboBox::operator=(ValidatorComboBox&& other)
{
    if (this != &other) {
        comboBox_ = other.comboBox_;
        other.comboBox_ = nullptr;
    }
    ValidatorWidget::operator=(std::move(other));
    return *this;
}

QComboBox* ValidatorComboBox::widget() const
{
    return comboBox_;
}

QVariant ValidatorComboBox::value() const
{
    return comboBox_ ? QVariant(comboBox_->currentText()) : QVariant();
}

void ValidatorComboBox::setValue(const QVariant& value)
{
    // Loading a record is no edit: a change reported here would be written back to the server.
    setReferenceValue(value);
    if (comboBox_) {
        const QSignalBlocker blocker(comboBox_);
        comboBox_->setCurrentText(value.toString());
    }
}

void ValidatorComboBox::clear()
{
    if (comboBox_) {
        const QSignalBlocker blocker(comboBox_);
        comboBox_->setCurrentIndex(-1);
    }
    ValidatorWidget::clear();
}

QMetaObject::Connection ValidatorComboBox::onChanged(ChangeCallback callback)
{
    if (!comboBox_) {
        return {};
    }
    QComboBox* comboBox = comboBox_;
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

std::string ValidatorComboBox::field() const
{
    return validatorKindsField(comboBox_);
}

void ValidatorComboBox::setModel(QAbstractItemModel* model)
{
    if (comboBox_) {
        comboBox_->setModel(model);
    }
}

void ValidatorComboBox::setEnabled(bool on)
{
    if (comboBox_) {
        comboBox_->setEnabled(on);
    }
}

bool ValidatorComboBox::hasAcceptableInput() const
{
    return true;
}

// ---- ValidatorComboBoxData --------------------------------------------------------------------------

ValidatorComboBoxData::ValidatorComboBoxData(QComboBox* comboBox, QLabel* errorLabel, QLabel* statusLabel)
    : ValidatorWidget(errorLabel, statusLabel, false, nullptr, 1), comboBox_(comboBox)
{
}

ValidatorComboBoxData::ValidatorComboBoxData(const ValidatorComboBoxData& other) : ValidatorWidget(other)
{
    *this = other;
}

ValidatorComboBoxData::ValidatorComboBoxData(ValidatorComboBoxData&& other) : ValidatorWidget()
{
    *this = std::move(other);
}

ValidatorComboBoxData& ValidatorComboBoxData::operator=(const ValidatorComboBoxData& other)
{
    comboBox_ = other.comboBox_;
    ValidatorWidget::operator=(other);
    return *this;
}

ValidatorComboBoxData& ValidatorComboBoxData::operator=(ValidatorComboBoxData&& other)
{
    if (this != &other) {
        comboBox_ = other.comboBox_;
        other.comboBox_ = nullptr;
    }
    ValidatorWidget::operator=(std::move(other));
    return *this;
}

QComboBox* ValidatorComboBoxData::widget() const
{
    return comboBox_;
}

QVariant ValidatorComboBoxData::value() const
{
    return comboBox_ ? comboBox_->currentData(Qt::UserRole) : QVariant();
}

void ValidatorComboBoxData::setValue(const QVariant& value)
{
    // Loading a record is no edit: a change reported here would be written back to the server.
    setReferenceValue(value);
    if (comboBox_) {
        const QSignalBlocker blocker(comboBox_);
        comboBox_->setCurrentIndex(comboBox_->findData(value, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive));
    }
}

void ValidatorComboBoxData::clear()
{
    if (comboBox_) {
        const QSignalBlocker blocker(comboBox_);
        comboBox_->setCurrentIndex(-1);
    }
    ValidatorWidget::clear();
}

QMetaObject::Connection ValidatorComboBoxData::onChanged(ChangeCallback callback)
{
    if (!comboBox_) {
        return {};
    }
    QComboBox* comboBox = comboBox_;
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

std::string ValidatorComboBoxData::field() const
{
    return validatorKindsField(comboBox_);
}

void ValidatorComboBoxData::setModel(QAbstractItemModel* model)
{
    if (comboBox_) {
        comboBox_->setModel(model);
    }
}

void ValidatorComboBoxData::setEnabled(bool on)
{
    if (comboBox_) {
        comboBox_->setEnabled(on);
    }
}

bool ValidatorComboBoxData::hasAcceptableInput() const
{
    return true;
}

// ---- ValidatorDateTimeEdit --------------------------------------------------------------------------

ValidatorDateTimeEdit::ValidatorDateTimeEdit(QDateTimeEdit* edit, QLabel* errorLabel, QLabel* statusLabel)
    : ValidatorWidget(errorLabel, statusLabel, false, nullptr, 1), edit_(edit)
{
}

ValidatorDateTimeEdit::ValidatorDateTimeEdit(const ValidatorDateTimeEdit& other) : ValidatorWidget(other)
{
    *this = other;
}

ValidatorDateTimeEdit::ValidatorDateTimeEdit(ValidatorDateTimeEdit&& other) : ValidatorWidget()
{
    *this = std::move(other);
}

ValidatorDateTimeEdit& ValidatorDateTimeEdit::operator=(const ValidatorDateTimeEdit& other)
{
    edit_ = other.edit_;
    ValidatorWidget::operator=(other);
    return *this;
}

ValidatorDateTimeEdit& ValidatorDateTimeEdit::operator=(ValidatorDateTimeEdit&& other)
{
    if (this != &other) {
        edit_ = other.edit_;
        other.edit_ = nullptr;
    }
    ValidatorWidget::operator=(std::move(other));
    return *this;
}

QDateTimeEdit* ValidatorDateTimeEdit::widget() const
{
    return edit_;
}

QVariant ValidatorDateTimeEdit::value() const
{
    if (!edit_) {
        return {};
    }
    QDateTime shown = edit_->dateTime();
    shown.setTimeSpec(Qt::LocalTime);
    return shown.toUTC().toString(QString::fromLatin1(kFormat));
}

void ValidatorDateTimeEdit::setValue(const QVariant& value)
{
    setReferenceValue(value);
    if (edit_) {
        QDateTime stored = QDateTime::fromString(value.toString(), QString::fromLatin1(kFormat));
        if (stored.isValid()) {
            stored.setTimeSpec(Qt::UTC);
            const QSignalBlocker blocker(edit_);
            edit_->setDateTime(stored.toLocalTime());
        }
    }
    validate();
}

void ValidatorDateTimeEdit::clear()
{
    if (edit_) {
        const QSignalBlocker blocker(edit_);
        edit_->clear();
    }
    ValidatorWidget::clear();
}

QMetaObject::Connection ValidatorDateTimeEdit::onChanged(ChangeCallback callback)
{
    if (!edit_) {
        return {};
    }
    return QObject::connect(edit_, &QAbstractSpinBox::editingFinished, edit_, [this, callback = std::move(callback)] {
        widgets::details::guardedCall("ValidatorDateTimeEdit::onChanged", [&] {
            if (isValidChange()) {
                callback(value());
            }
        });
    });
}

std::string ValidatorDateTimeEdit::field() const
{
    return validatorKindsField(edit_);
}

void ValidatorDateTimeEdit::setModel(QAbstractItemModel* /*model*/)
{
}

void ValidatorDateTimeEdit::setEnabled(bool on)
{
    if (edit_) {
        edit_->setEnabled(on);
    }
}

void ValidatorDateTimeEdit::reset()
{
    ValidatorWidget::reset();
    if (edit_) {
        setConnection(QObject::connect(edit_, &QDateTimeEdit::dateTimeChanged, edit_, [this] {
            widgets::details::guardedCall("live validation", [this] {
                validate();
                markChanged();
            });
        }));
    }
}

bool ValidatorDateTimeEdit::hasAcceptableInput() const
{
    return edit_ && edit_->hasAcceptableInput();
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
    : ValidatorWidget(errorLabel, statusLabel, false, nullptr, 1), label_(label)
{
}

ValidatorLabel::ValidatorLabel(const ValidatorLabel& other) : ValidatorWidget(other)
{
    *this = other;
}

ValidatorLabel::ValidatorLabel(ValidatorLabel&& other) : ValidatorWidget()
{
    *this = std::move(other);
}

ValidatorLabel& ValidatorLabel::operator=(const ValidatorLabel& other)
{
    label_ = other.label_;
    ValidatorWidget::operator=(other);
    return *this;
}

ValidatorLabel& ValidatorLabel::operator=(ValidatorLabel&& other)
{
    if (this != &other) {
        label_ = other.label_;
        other.label_ = nullptr;
    }
    ValidatorWidget::operator=(std::move(other));
    return *this;
}

QLabel* ValidatorLabel::widget() const
{
    return label_;
}

QVariant ValidatorLabel::value() const
{
    return label_ ? QVariant(label_->text()) : QVariant();
}

void ValidatorLabel::setValue(const QVariant& value)
{
    if (label_) {
        label_->setText(value.toString());
    }
}

void ValidatorLabel::clear()
{
    if (label_) {
        label_->clear();
    }
    ValidatorWidget::clear();
}

QMetaObject::Connection ValidatorLabel::onChanged(ChangeCallback /*callback*/)
{
    if (!label_) {
        return {};
    }
    return QObject::connect(label_, &QLabel::linkActivated, label_, [](const QString&) {});
}

std::string ValidatorLabel::field() const
{
    return validatorKindsField(label_);
}

void ValidatorLabel::setModel(QAbstractItemModel* /*model*/)
{
}

void ValidatorLabel::setEnabled(bool on)
{
    if (label_) {
        label_->setEnabled(on);
    }
}

bool ValidatorLabel::hasAcceptableInput() const
{
    return true;
}

// ---- ValidatorLineEdit ------------------------------------------------------------------------------

ValidatorLineEdit::ValidatorLineEdit(QLineEdit* lineEdit, QLabel* errorLabel, QLabel* statusLabel, bool required,
                                     UniqueCheck uniqueCheck, int32_t mode)
    : ValidatorWidget(errorLabel, statusLabel, required, std::move(uniqueCheck), mode), lineEdit_(lineEdit)
{
    ValidatorLineEdit::reset();
}

ValidatorLineEdit::ValidatorLineEdit(const ValidatorLineEdit& other) : ValidatorWidget(other)
{
    *this = other;
}

ValidatorLineEdit::ValidatorLineEdit(ValidatorLineEdit&& other) : ValidatorWidget()
{
    *this = std::move(other);
}

ValidatorLineEdit& ValidatorLineEdit::operator=(const ValidatorLineEdit& other)
{
    lineEdit_ = other.lineEdit_;
    ValidatorWidget::operator=(other);
    return *this;
}

ValidatorLineEdit& ValidatorLineEdit::operator=(ValidatorLineEdit&& other)
{
    if (this != &other) {
        lineEdit_ = other.lineEdit_;
        other.lineEdit_ = nullptr;
    }
    ValidatorWidget::operator=(std::move(other));
    return *this;
}

QLineEdit* ValidatorLineEdit::widget() const
{
    return lineEdit_;
}

QVariant ValidatorLineEdit::value() const
{
    return lineEdit_ ? QVariant(lineEdit_->text()) : QVariant();
}

void ValidatorLineEdit::setValue(const QVariant& value)
{
    setReferenceValue(value);
    if (lineEdit_) {
        const QSignalBlocker blocker(lineEdit_);
        lineEdit_->setText(value.toString());
    }
    validate();
}

void ValidatorLineEdit::clear()
{
    if (lineEdit_) {
        const QSignalBlocker blocker(lineEdit_);
        lineEdit_->clear();
    }
    ValidatorWidget::clear();
}

QMetaObject::Connection ValidatorLineEdit::onChanged(ChangeCallback callback)
{
    if (!lineEdit_) {
        return {};
    }
    return QObject::connect(lineEdit_, &QLineEdit::editingFinished, lineEdit_, [this, callback = std::move(callback)] {
        widgets::details::guardedCall("ValidatorLineEdit::onChanged", [&] {
            if (isValidChange()) {
                callback(value());
            }
        });
    });
}

QMetaObject::Connection ValidatorLineEdit::onTextChanged(ChangeCallback callback)
{
    if (!lineEdit_) {
        return {};
    }
    return QObject::connect(lineEdit_, &QLineEdit::textChanged, lineEdit_, [this, callback = std::move(callback)] {
        validatorKindsReport("ValidatorLineEdit::onTextChanged", callback, value());
    });
}

std::string ValidatorLineEdit::field() const
{
    return validatorKindsField(lineEdit_);
}

void ValidatorLineEdit::setModel(QAbstractItemModel* /*model*/)
{
}

void ValidatorLineEdit::setEnabled(bool on)
{
    if (lineEdit_) {
        lineEdit_->setEnabled(on);
    }
}

void ValidatorLineEdit::reset()
{
    ValidatorWidget::reset();
    if (lineEdit_) {
        setConnection(QObject::connect(lineEdit_, &QLineEdit::textChanged, lineEdit_, [this] {
            widgets::details::guardedCall("live validation", [this] {
                validate();
                markChanged();
            });
        }));
    }
}

bool ValidatorLineEdit::hasAcceptableInput() const
{
    return lineEdit_ && lineEdit_->hasAcceptableInput();
}

// ---- ValidatorPushButton ----------------------------------------------------------------------------

ValidatorPushButton::ValidatorPushButton(QAbstractButton* button, QLabel* errorLabel, QLabel* statusLabel)
    : ValidatorWidget(errorLabel, statusLabel, false, nullptr, 1), button_(button)
{
}

ValidatorPushButton::ValidatorPushButton(const ValidatorPushButton& other) : ValidatorWidget(other)
{
    *this = other;
}

ValidatorPushButton::ValidatorPushButton(ValidatorPushButton&& other) : ValidatorWidget()
{
    *this = std::move(other);
}

ValidatorPushButton& ValidatorPushButton::operator=(const ValidatorPushButton& other)
{
    button_ = other.button_;
    ValidatorWidget::operator=(other);
    return *this;
}

ValidatorPushButton& ValidatorPushButton::operator=(ValidatorPushButton&& other)
{
    if (this != &other) {
        button_ = other.button_;
        other.button_ = nullptr;
    }
    ValidatorWidget::operator=(std::move(other));
    return *this;
}

QAbstractButton* ValidatorPushButton::widget() const
{
    return button_;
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
    if (!button_) {
        return {};
    }
    return QObject::connect(button_, &QAbstractButton::clicked, button_,
                            [callback = std::move(callback)](bool checked) {
                                validatorKindsReport("ValidatorPushButton::onChanged", callback, checked);
                            });
}

std::string ValidatorPushButton::field() const
{
    return validatorKindsField(button_);
}

void ValidatorPushButton::setModel(QAbstractItemModel* /*model*/)
{
}

void ValidatorPushButton::setEnabled(bool on)
{
    if (button_) {
        button_->setEnabled(on);
    }
}

bool ValidatorPushButton::hasAcceptableInput() const
{
    return true;
}

void ValidatorPushButton::setChecked(bool checked)
{
    if (button_) {
        button_->setChecked(checked);
    }
}

// ---- ValidatorSpinBox -------------------------------------------------------------------------------

ValidatorSpinBox::ValidatorSpinBox(QSpinBox* spinBox, QLabel* errorLabel, QLabel* statusLabel)
    : ValidatorWidget(errorLabel, statusLabel, false, nullptr, 1), spinBox_(spinBox)
{
}

ValidatorSpinBox::ValidatorSpinBox(const ValidatorSpinBox& other) : ValidatorWidget(other)
{
    *this = other;
}

ValidatorSpinBox::ValidatorSpinBox(ValidatorSpinBox&& other) : ValidatorWidget()
{
    *this = std::move(other);
}

ValidatorSpinBox& ValidatorSpinBox::operator=(const ValidatorSpinBox& other)
{
    spinBox_ = other.spinBox_;
    ValidatorWidget::operator=(other);
    return *this;
}

ValidatorSpinBox& ValidatorSpinBox::operator=(ValidatorSpinBox&& other)
{
    if (this != &other) {
        spinBox_ = other.spinBox_;
        other.spinBox_ = nullptr;
    }
    ValidatorWidget::operator=(std::move(other));
    return *this;
}

QSpinBox* ValidatorSpinBox::widget() const
{
    return spinBox_;
}

QVariant ValidatorSpinBox::value() const
{
    return spinBox_ ? QVariant(spinBox_->text()) : QVariant();
}

void ValidatorSpinBox::setValue(const QVariant& value)
{
    setReferenceValue(value);
    if (spinBox_) {
        const QSignalBlocker blocker(spinBox_);
        spinBox_->setValue(value.toInt());
    }
    validate();
}

void ValidatorSpinBox::clear()
{
    if (spinBox_) {
        const QSignalBlocker blocker(spinBox_);
        spinBox_->clear();
    }
    ValidatorWidget::clear();
}

QMetaObject::Connection ValidatorSpinBox::onChanged(ChangeCallback callback)
{
    if (!spinBox_) {
        return {};
    }
    return QObject::connect(spinBox_, QOverload<int>::of(&QSpinBox::valueChanged), spinBox_,
                            [this, callback = std::move(callback)](int newValue) {
                                widgets::details::guardedCall("ValidatorSpinBox::onChanged", [&] {
                                    markChanged();
                                    if (isValidChange()) {
                                        callback(newValue);
                                    }
                                });
                            });
}

std::string ValidatorSpinBox::field() const
{
    return validatorKindsField(spinBox_);
}

void ValidatorSpinBox::setModel(QAbstractItemModel* /*model*/)
{
}

void ValidatorSpinBox::setEnabled(bool on)
{
    // A spin box the form marks "hidden" is never enabled by the field.
    if (spinBox_ && spinBox_->property("type").toString() != QLatin1String("hidden")) {
        spinBox_->setEnabled(on);
    }
}

bool ValidatorSpinBox::hasAcceptableInput() const
{
    return true;
}

void ValidatorSpinBox::setRange(const std::pair<int32_t, int32_t>& range)
{
    if (spinBox_) {
        spinBox_->setMinimum(range.first);
        spinBox_->setMaximum(range.second);
    }
}

// ---- ValidatorCustomColorButton ---------------------------------------------------------------------

ValidatorCustomColorButton::ValidatorCustomColorButton(QCustomColorButton* button, QLabel* errorLabel,
                                                       QLabel* statusLabel, bool required, UniqueCheck uniqueCheck,
                                                       int32_t mode)
    : ValidatorWidget(errorLabel, statusLabel, required, std::move(uniqueCheck), mode), button_(button)
{
    ValidatorCustomColorButton::reset();
}

ValidatorCustomColorButton::ValidatorCustomColorButton(const ValidatorCustomColorButton& other) : ValidatorWidget(other)
{
    *this = other;
}

ValidatorCustomColorButton::ValidatorCustomColorButton(ValidatorCustomColorButton&& other) : ValidatorWidget()
{
    *this = std::move(other);
}

ValidatorCustomColorButton& ValidatorCustomColorButton::operator=(const ValidatorCustomColorButton& other)
{
    button_ = other.button_;
    ValidatorWidget::operator=(other);
    return *this;
}

ValidatorCustomColorButton& ValidatorCustomColorButton::operator=(ValidatorCustomColorButton&& other)
{
    if (this != &other) {
        button_ = other.button_;
        other.button_ = nullptr;
    }
    ValidatorWidget::operator=(std::move(other));
    return *this;
}

QCustomColorButton* ValidatorCustomColorButton::widget() const
{
    return button_;
}

QVariant ValidatorCustomColorButton::value() const
{
    return button_ ? QVariant(button_->color().name()) : QVariant();
}

void ValidatorCustomColorButton::setValue(const QVariant& value)
{
    setReferenceValue(value);
    if (button_) {
        const QSignalBlocker blocker(button_);
        button_->setColorCode(value.toString());
    }
    validate();
}

void ValidatorCustomColorButton::clear()
{
    if (button_) {
        const QSignalBlocker blocker(button_);
        button_->clear();
    }
    ValidatorWidget::clear();
}

QMetaObject::Connection ValidatorCustomColorButton::onChanged(ChangeCallback callback)
{
    if (!button_) {
        return {};
    }
    return QObject::connect(button_, &QCustomColorButton::colorCodeChanged, button_,
                            [this, callback = std::move(callback)] {
                                widgets::details::guardedCall("ValidatorCustomColorButton::onChanged", [&] {
                                    if (isValidChange()) {
                                        callback(value());
                                    }
                                });
                            });
}

std::string ValidatorCustomColorButton::field() const
{
    return validatorKindsField(button_);
}

void ValidatorCustomColorButton::setModel(QAbstractItemModel* /*model*/)
{
}

void ValidatorCustomColorButton::setEnabled(bool on)
{
    if (button_) {
        button_->setEnabled(on);
    }
}

void ValidatorCustomColorButton::reset()
{
    ValidatorWidget::reset();
    if (button_) {
        setConnection(QObject::connect(button_, &QCustomColorButton::colorCodeChanged, button_, [this] {
            widgets::details::guardedCall("live validation", [this] {
                validate();
                markChanged();
            });
        }));
    }
}

bool ValidatorCustomColorButton::hasAcceptableInput() const
{
    return true;
}
