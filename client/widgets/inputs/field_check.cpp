#include "client/widgets/inputs/field_check.h"

#include "client/widgets/base/accessible_name_filter.h"
#include "client/widgets/base/widget_style.h"
#include "client/widgets/inputs/error_label.h"

#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <utility>

namespace {

// The layout that holds the widget itself, searched from the parent's top layout down; null when none does.
QLayout* fieldCheckLayoutOf(QLayout* layout, const QWidget* widget)
{
    if (layout == nullptr) {
        return nullptr;
    }
    if (layout->indexOf(const_cast<QWidget*>(widget)) >= 0) {
        return layout;
    }
    for (int i = 0; i < layout->count(); ++i) {
        if (QLayout* found = fieldCheckLayoutOf(layout->itemAt(i)->layout(), widget)) {
            return found;
        }
    }
    return nullptr;
}

// A reason label under the field: the field and the label share a column that takes the field's place in its
// layout. The field keeps its parent window, so its place in the focus chain stays (Qt keeps the chain of a
// widget moved inside its window).
QLabel* fieldCheckLabelUnder(QWidget* field, QWidget*& columnOut)
{
    QWidget* parent = field->parentWidget();
    QLayout* layout = parent != nullptr ? fieldCheckLayoutOf(parent->layout(), field) : nullptr;
    auto* label = new QLabel(parent);
    label->setObjectName(field->objectName() + QStringLiteral("Reason"));
    if (layout != nullptr) {
        auto* column = new QWidget(parent);
        // A screen reader names the field by the label beside its column, as it named it beside the field.
        column->setProperty(AccessibleNameFilter::kColumnProperty, true);
        column->setObjectName(field->objectName() + QStringLiteral("Column"));
        // As wide as the field would be; as tall as the field and the reason's wrapped lines.
        QSizePolicy policy(field->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
        policy.setHorizontalStretch(field->sizePolicy().horizontalStretch());
        column->setSizePolicy(policy);
        column->setMaximumWidth(field->maximumWidth());
        auto* columnLayout = new QVBoxLayout(column);
        columnLayout->setContentsMargins(0, 0, 0, 0);
        columnLayout->setSpacing(0);
        delete layout->replaceWidget(field, column, Qt::FindDirectChildrenOnly);
        // The row grows downwards when a reason shows: the field stays where the operator types.
        layout->setAlignment(column, Qt::AlignTop);
        columnLayout->addWidget(field);
        columnLayout->addWidget(label);
        label->setParent(column);
        column->setVisible(!field->isHidden());
        columnOut = column;
    }
    // Styled as an error label from the start, so its lines wrap in that style's font.
    setStyleProperty(label, "type", QStringLiteral("error"));
    label->setWordWrap(true);
    label->setIndent(0);
    label->setTextFormat(Qt::PlainText);
    label->hide();
    return label;
}

}  // namespace

QLabel* fieldReasonLabelUnder(QWidget* widget)
{
    QWidget* column = nullptr;
    return fieldCheckLabelUnder(widget, column);
}

FieldCheck::FieldCheck(QLineEdit* field, FieldRule rule, QLabel* reasonLabel, QWidget* under)
    : QObject(field), field_(field), label_(reasonLabel), rule_(std::move(rule))
{
    under_ = under != nullptr ? under : field;
    if (!label_) {
        QWidget* column = nullptr;
        label_ = fieldCheckLabelUnder(under_, column);
        column_ = column;
        // The column shows and hides with what it holds, as that alone did in its row.
        under_->installEventFilter(this);
    }
    // A typed change comes as textEdited and then textChanged; a set one as textChanged alone.
    connect(field, &QLineEdit::textEdited, this, [this] {
        typing_ = true;
        const bool wasTyped = typed_;
        typed_ = true;
        if (!wasTyped && !reason_.isEmpty()) {
            emit refusalChanged();
        }
    });
    connect(field, &QLineEdit::textChanged, this, [this] {
        const bool wasTyped = typed_;
        typed_ = typing_;
        typing_ = false;
        recheck();
        if (wasTyped != typed_ && !reason_.isEmpty()) {
            emit refusalChanged();
        }
    });
    recheck();
}

FieldCheck::~FieldCheck() = default;

QLineEdit* FieldCheck::field() const
{
    return field_.data();
}

QLabel* FieldCheck::reasonLabel() const
{
    return label_.data();
}

bool FieldCheck::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == under_ && column_) {
        if (event->type() == QEvent::ShowToParent) {
            column_->show();
        } else if (event->type() == QEvent::HideToParent) {
            column_->hide();
        }
    }
    return QObject::eventFilter(watched, event);
}

void FieldCheck::setApplies(std::function<bool()> applies)
{
    applies_ = std::move(applies);
    recheck();
}

void FieldCheck::recheck()
{
    if (!rule_) {
        return;
    }
    show(field_ && (!applies_ || applies_()) ? rule_(field_->text()) : QString());
}

void FieldCheck::showReason(const QString& reason)
{
    show(reason);
}

void FieldCheck::show(const QString& reason)
{
    if (label_) {
        if (auto* errorLabel = qobject_cast<ErrorLabel*>(label_.data())) {
            errorLabel->setAutoHideError(false);
            errorLabel->showError(reason);
        } else {
            label_->setText(reason);
            label_->setVisible(!reason.isEmpty());
        }
    }
    if (field_) {
        // A screen reader tells the reason with the field.
        field_->setAccessibleDescription(reason);
    }
    if (reason == reason_) {
        return;
    }
    reason_ = reason;
    emit reasonChanged(reason_);
    emit refusalChanged();
}

FieldCheckGroup::FieldCheckGroup(QObject* parent) : QObject(parent)
{
}

FieldCheckGroup::~FieldCheckGroup() = default;

FieldCheck* FieldCheckGroup::add(QLineEdit* field, FieldRule rule, QLabel* reasonLabel, QWidget* under)
{
    auto* check = new FieldCheck(field, std::move(rule), reasonLabel, under);
    checks_.emplace_back(check);
    connect(check, &FieldCheck::refusalChanged, this, [this] { checkChanged(); });
    checkChanged();
    return check;
}

QString FieldCheckGroup::reason() const
{
    for (const QPointer<FieldCheck>& check : checks_) {
        if (check && check->refuses()) {
            return check->reason();
        }
    }
    return QString();
}

void FieldCheckGroup::recheckAll()
{
    for (const QPointer<FieldCheck>& check : checks_) {
        if (check) {
            check->recheck();
        }
    }
    checkChanged();
}

FieldCheck* FieldCheckGroup::checkOf(const QLineEdit* field) const
{
    for (const QPointer<FieldCheck>& check : checks_) {
        if (check && check->field() == field) {
            return check.data();
        }
    }
    return nullptr;
}

void FieldCheckGroup::checkChanged()
{
    const QString now = reason();
    if (now == reported_) {
        return;
    }
    reported_ = now;
    if (onReasonChanged) {
        onReasonChanged(reported_);
    }
}
