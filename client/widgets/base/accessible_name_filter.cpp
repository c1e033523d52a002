#include "client/widgets/base/accessible_name_filter.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QWidget>

namespace {

// Marks a name this filter gave, so that a later pass may renew it and never overwrites the form's own.
constexpr char kAccessibleNameDerived[] = "vexorAccessibleNameDerived";

QString accessibleNamePlain(const QString& text)
{
    QString plain = Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
    // A mnemonic's ampersand is not read; a doubled one stands for itself.
    plain.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    plain.remove(QLatin1Char('&'));
    plain.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    plain = plain.simplified();
    while (plain.endsWith(QLatin1Char(':')) || plain.endsWith(QLatin1Char('*'))) {
        plain.chop(1);
        plain = plain.trimmed();
    }
    return plain;
}

QString accessibleNameOfLabel(const QWidget* widget)
{
    const auto* label = qobject_cast<const QLabel*>(widget);
    if (label == nullptr || label->isHidden()) {
        return QString();
    }
    return accessibleNamePlain(label->text());
}

QString accessibleNameOfItem(QLayoutItem* item)
{
    return item != nullptr ? accessibleNameOfLabel(item->widget()) : QString();
}

// The layout below root (root included) that holds the widget, or the layout, as one of its items, and that
// item's index.
QLayout* accessibleNameHolder(QLayout* root, const QWidget* widget, const QLayout* layout, int& index)
{
    if (root == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < root->count(); ++i) {
        QLayoutItem* item = root->itemAt(i);
        if (item == nullptr) {
            continue;
        }
        if ((widget != nullptr && item->widget() == widget) || (layout != nullptr && item->layout() == layout)) {
            index = i;
            return root;
        }
        if (item->layout() != nullptr) {
            if (QLayout* found = accessibleNameHolder(item->layout(), widget, layout, index)) {
                return found;
            }
        }
    }
    return nullptr;
}

// The label beside the item at index of the layout: its row's label in a form, the nearest label left of it
// in its grid row, the label just before it in a box.
QString accessibleNameBeside(QLayout* layout, int index)
{
    if (auto* form = qobject_cast<QFormLayout*>(layout)) {
        int row = -1;
        QFormLayout::ItemRole role = QFormLayout::LabelRole;
        form->getItemPosition(index, &row, &role);
        if (row >= 0 && role == QFormLayout::FieldRole) {
            return accessibleNameOfItem(form->itemAt(row, QFormLayout::LabelRole));
        }
        return QString();
    }
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        int row = 0;
        int column = 0;
        int rowSpan = 0;
        int columnSpan = 0;
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        for (int left = column - 1; left >= 0; --left) {
            QLayoutItem* item = grid->itemAtPosition(row, left);
            if (item == nullptr) {
                continue;
            }
            const QString name = accessibleNameOfItem(item);
            if (!name.isEmpty()) {
                return name;
            }
            // Another input stands between: that label is not this one's.
            if (item->widget() != nullptr && AccessibleNameFilter::isNamedInput(item->widget())) {
                return QString();
            }
        }
        return QString();
    }
    if (qobject_cast<QBoxLayout*>(layout) != nullptr && index > 0) {
        return accessibleNameOfItem(layout->itemAt(index - 1));
    }
    return QString();
}

QString accessibleNameFromLayout(const QWidget* widget)
{
    const QWidget* parent = widget->parentWidget();
    if (parent != nullptr && parent->property(AccessibleNameFilter::kColumnProperty).toBool() &&
        parent->layout() != nullptr && parent->layout()->indexOf(const_cast<QWidget*>(widget)) == 0) {
        widget = parent;
        parent = widget->parentWidget();
    }
    QLayout* root = parent != nullptr ? parent->layout() : nullptr;
    int index = -1;
    QLayout* holder = accessibleNameHolder(root, widget, nullptr, index);
    // The widget's own item first, then, while nothing is found, the item of each layout it sits in, outwards.
    for (int depth = 0; holder != nullptr && depth < 8; ++depth) {
        const QString name = accessibleNameBeside(holder, index);
        if (!name.isEmpty() || holder == root) {
            return name;
        }
        const QLayout* inner = holder;
        holder = accessibleNameHolder(root, nullptr, inner, index);
    }
    return QString();
}

QString accessibleNameOfBuddy(const QWidget* widget)
{
    // A label and its buddy share a form: the widget's parent holds both.
    const QWidget* form = widget->parentWidget();
    if (form == nullptr) {
        return QString();
    }
    for (const QLabel* label : form->findChildren<QLabel*>()) {
        if (label->buddy() == widget) {
            const QString name = accessibleNamePlain(label->text());
            if (!name.isEmpty()) {
                return name;
            }
        }
    }
    return QString();
}

}  // namespace

AccessibleNameFilter::AccessibleNameFilter(QObject* parent) : QObject(parent)
{
}

bool AccessibleNameFilter::isNamedInput(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) != nullptr || qobject_cast<const QTextEdit*>(widget) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(widget) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(widget) != nullptr ||
           qobject_cast<const QComboBox*>(widget) != nullptr ||
           qobject_cast<const QAbstractSlider*>(widget) != nullptr ||
           qobject_cast<const QAbstractButton*>(widget) != nullptr;
}

QString AccessibleNameFilter::derivedName(const QWidget* widget)
{
    if (widget == nullptr) {
        return QString();
    }
    QString name = accessibleNamePlain(widget->toolTip());
    if (name.isEmpty()) {
        name = accessibleNameOfBuddy(widget);
    }
    if (name.isEmpty()) {
        name = accessibleNameFromLayout(widget);
    }
    if (name.isEmpty()) {
        if (const auto* line = qobject_cast<const QLineEdit*>(widget)) {
            name = accessibleNamePlain(line->placeholderText());
        }
    }
    return name;
}

bool AccessibleNameFilter::nameInput(QWidget* widget, bool renew)
{
    if (widget == nullptr || !isNamedInput(widget)) {
        return false;
    }
    const bool derived = widget->property(kAccessibleNameDerived).toBool();
    if (!widget->accessibleName().isEmpty() && (!derived || !renew)) {
        return true;
    }
    // An editable combo box's line edit is an input of its own for a screen reader, where the box is named
    // by its label: it takes the box's name.
    if (const auto* box = qobject_cast<const QComboBox*>(widget->parentWidget())) {
        const bool boxOwnName = !box->accessibleName().isEmpty() && !box->property(kAccessibleNameDerived).toBool();
        const QString name = boxOwnName ? box->accessibleName() : derivedName(box);
        if (name.isEmpty()) {
            return derived;
        }
        widget->setAccessibleName(name);
        widget->setProperty(kAccessibleNameDerived, true);
        return true;
    }
    // A button with a text is read by it.
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        if (!accessibleNamePlain(button->text()).isEmpty()) {
            return true;
        }
    }
    const QString name = derivedName(widget);
    if (name.isEmpty()) {
        return derived;
    }
    widget->setAccessibleName(name);
    widget->setProperty(kAccessibleNameDerived, true);
    return true;
}

bool AccessibleNameFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched->isWidgetType()) {
        switch (event->type()) {
        case QEvent::Polish:
        case QEvent::Show:
            nameInput(static_cast<QWidget*>(watched), false);
            break;
        case QEvent::LanguageChange:
        case QEvent::ToolTipChange:
            nameInput(static_cast<QWidget*>(watched), true);
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
