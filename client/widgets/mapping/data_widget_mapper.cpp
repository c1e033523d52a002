#include "client/widgets/mapping/data_widget_mapper.h"

#include "client/widgets/base/widgets_guard.h"
#include "client/widgets/controls/custom_color_button.h"
#include "client/widgets/controls/custom_combobox.h"
#include "client/widgets/controls/custom_slider.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemModel>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

DataWidgetMapper::DataWidgetMapper(QObject* parent) : QDataWidgetMapper(parent)
{
}

void DataWidgetMapper::addMapping(QWidget* widget, int section)
{
    connectWidget(widget);
    mappedSections_.insert(section);
    QDataWidgetMapper::addMapping(widget, section);
}

void DataWidgetMapper::addMapping(QWidget* widget, int section, const QByteArray& propertyName)
{
    connectWidget(widget);
    mappedSections_.insert(section);
    QDataWidgetMapper::addMapping(widget, section, propertyName);
}

void DataWidgetMapper::removeMapping(QWidget* widget)
{
    mappedSections_.remove(mappedSection(widget));
    QDataWidgetMapper::removeMapping(widget);
}

void DataWidgetMapper::connectWidget(QWidget* widget)
{
    if (widget == nullptr) {
        return;
    }
    const auto unique = Qt::UniqueConnection;
    if (auto* lineEdit = qobject_cast<QLineEdit*>(widget)) {
        connect(lineEdit, &QLineEdit::textEdited, this, &DataWidgetMapper::commitLineEdit, unique);
    } else if (auto* comboBox = qobject_cast<QCustomCombobox*>(widget)) {
        connect(comboBox, QOverload<int>::of(&QComboBox::activated), this, &DataWidgetMapper::commit, unique);
    } else if (auto* colorButton = qobject_cast<QCustomColorButton*>(widget)) {
        connect(colorButton, &QCustomColorButton::colorChanged, this, &DataWidgetMapper::commit, unique);
    } else if (auto* slider = qobject_cast<QCustomSlider*>(widget)) {
        connect(slider, &QSlider::sliderReleased, this, &DataWidgetMapper::commit, unique);
        connect(slider, &QCustomSlider::keyRelease, this, &DataWidgetMapper::commit, unique);
        connect(slider, &QCustomSlider::clicked, this, &DataWidgetMapper::setClickedValue, unique);
    } else if (widget->inherits("ClientMasterView")) {
        // The master view lives in the views library, which builds on this one: reached by its signal's name.
        connect(widget, SIGNAL(currentIndexChanged()), this, SLOT(commit()), unique);
    }
}

void DataWidgetMapper::commitWidget(QWidget* widget)
{
    QAbstractItemModel* itemModel = model();
    if (itemModel == nullptr || widget == nullptr) {
        return;
    }
    const QModelIndex index = itemModel->index(currentIndex(), mappedSection(widget));
    if (!index.isValid()) {
        return;
    }
    const QByteArray property = mappedPropertyName(widget);
    if (!property.isEmpty()) {
        itemModel->setData(index, widget->property(property.constData()), Qt::EditRole);
    } else if (QAbstractItemDelegate* delegate = itemDelegate()) {
        delegate->setModelData(widget, itemModel, index);
    }
}

void DataWidgetMapper::commit()
{
    auto* widget = qobject_cast<QWidget*>(sender());
    widgets::details::guardedCall("DataWidgetMapper::commit", [&] { commitWidget(widget); });
}

void DataWidgetMapper::commitLineEdit()
{
    auto* lineEdit = qobject_cast<QLineEdit*>(sender());
    if (lineEdit == nullptr) {
        return;
    }
    // The model's change refills the edit from the model, which would put the cursor at the end.
    const int cursor = lineEdit->cursorPosition();
    widgets::details::guardedCall("DataWidgetMapper::commitLineEdit", [&] { commitWidget(lineEdit); });
    lineEdit->setCursorPosition(cursor);
}

void DataWidgetMapper::setClickedValue(double value)
{
    auto* slider = qobject_cast<QCustomSlider*>(sender());
    if (slider == nullptr || !std::isfinite(value)) {
        return;
    }
    widgets::details::guardedCall("DataWidgetMapper::setClickedValue", [&] {
        // Within the slider's integer range first, so the rounding cannot overflow.
        const double bounded = std::min(std::max(value, double(slider->minimum())), double(slider->maximum()));
        slider->setValue(static_cast<int>(std::lround(bounded)));
        commitWidget(slider);
    });
}

void DataWidgetMapper::clearWidgets()
{
    const QSignalBlocker blocker(this);
    for (int section : qAsConst(mappedSections_)) {
        clearWidget(mappedWidgetAt(section));
    }
}

void DataWidgetMapper::clearWidget(QWidget* widget)
{
    if (widget == nullptr) {
        return;
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->clear();
    } else if (auto* lineEdit = qobject_cast<QLineEdit*>(widget)) {
        lineEdit->clear();
    } else if (auto* checkBox = qobject_cast<QCheckBox*>(widget)) {
        checkBox->setChecked(false);
    } else if (auto* colorButton = qobject_cast<QCustomColorButton*>(widget)) {
        colorButton->clear();
    } else if (auto* slider = qobject_cast<QCustomSlider*>(widget)) {
        slider->setValue(0);
    } else if (auto* comboBox = qobject_cast<QCustomCombobox*>(widget)) {
        comboBox->setCurrentIndex(-1);
    }
}
