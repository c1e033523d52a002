#include "client/setup/camera/camera_tab_fields.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QWidget>

using vms_common::kova_core::TDeviceSettings;

namespace {

template <typename Widget>
Widget* rowWidget(const QWidget& page, const char* name)
{
    return page.findChild<Widget*>(QString::fromLatin1(name));
}

template <typename Box, typename Value>
void connectBox(Box* box, void (Box::*changed)(Value), const std::function<void(QObject*)>& edited)
{
    QObject::connect(box, changed, box, [edited, box] { edited(box); });
}

}  // namespace

QWidget* CameraTabFields::widget(const char* name) const
{
    return rowWidget<QWidget>(page_, name);
}

void CameraTabFields::connectEdits(const CameraFieldEdits& edits)
{
    using camera_form::Report;
    const auto reported = [](const auto& row) { return row.report == Report::edited; };
    for (const CameraSwitchField& row : table_.switches) {
        if (auto* box = rowWidget<QAbstractButton>(page_, row.widget); box != nullptr && reported(row)) {
            connectBox(box, &QAbstractButton::toggled, edits.edited);
        }
    }
    for (const CameraWholeField& row : table_.wholeNumbers) {
        if (auto* box = rowWidget<QSpinBox>(page_, row.widget); box != nullptr && reported(row)) {
            connectBox(box, QOverload<int>::of(&QSpinBox::valueChanged), edits.edited);
        }
    }
    for (const CameraFloatField& row : table_.floats) {
        if (auto* box = rowWidget<QSpinBox>(page_, row.widget); box != nullptr && reported(row)) {
            connectBox(box, QOverload<int>::of(&QSpinBox::valueChanged), edits.edited);
        }
    }
    for (const CameraRealField& row : table_.reals) {
        if (auto* box = rowWidget<QDoubleSpinBox>(page_, row.widget); box != nullptr && reported(row)) {
            connectBox(box, QOverload<double>::of(&QDoubleSpinBox::valueChanged), edits.edited);
        }
    }
    for (const CameraTextField& row : table_.texts) {
        if (auto* edit = rowWidget<QLineEdit>(page_, row.widget)) {
            if (row.report == Report::edited) {
                connectBox(edit, &QLineEdit::textEdited, edits.edited);
            } else if (row.report == Report::typed) {
                const auto typed = edits.typed;
                const auto finished = edits.finished;
                QObject::connect(edit, &QLineEdit::textEdited, edit, [typed, edit] { typed(edit); });
                QObject::connect(edit, &QLineEdit::editingFinished, edit, [finished, edit] { finished(edit); });
            }
        } else if (auto* box = rowWidget<QComboBox>(page_, row.widget); box != nullptr && reported(row)) {
            // An editable list changes as the operator types; a fixed one when an item is chosen.
            if (box->isEditable()) {
                connectBox(box, &QComboBox::currentTextChanged, edits.edited);
            } else {
                connectBox(box, QOverload<int>::of(&QComboBox::activated), edits.edited);
            }
        }
    }
}

void CameraTabFields::fill(const TDeviceSettings& camera)
{
    for (const CameraSwitchField& row : table_.switches) {
        if (auto* box = rowWidget<QAbstractButton>(page_, row.widget)) {
            box->setChecked(row.parameter(camera).getBool());
        }
    }
    for (const CameraWholeField& row : table_.wholeNumbers) {
        if (auto* box = rowWidget<QSpinBox>(page_, row.widget)) {
            box->setValue(row.parameter(camera).getInteger());
        }
    }
    for (const CameraFloatField& row : table_.floats) {
        if (auto* box = rowWidget<QSpinBox>(page_, row.widget)) {
            box->setValue(static_cast<int>(row.parameter(camera).getFloat()));
        }
    }
    for (const CameraRealField& row : table_.reals) {
        if (auto* box = rowWidget<QDoubleSpinBox>(page_, row.widget)) {
            box->setValue(row.parameter(camera).getFloat());
        }
    }
    for (const CameraTextField& row : table_.texts) {
        const QString text = QString::fromStdString(row.parameter(camera).getText());
        if (auto* edit = rowWidget<QLineEdit>(page_, row.widget)) {
            edit->setText(text);
        } else if (auto* box = rowWidget<QComboBox>(page_, row.widget)) {
            box->setCurrentText(text);
        }
    }
}

void CameraTabFields::read(CameraDetailValues& values) const
{
    for (const CameraSwitchField& row : table_.switches) {
        if (const auto* box = rowWidget<QAbstractButton>(page_, row.widget)) {
            row.store(values, box->isChecked());
        }
    }
    for (const CameraWholeField& row : table_.wholeNumbers) {
        if (const auto* box = rowWidget<QSpinBox>(page_, row.widget)) {
            row.store(values, box->value());
        }
    }
    for (const CameraFloatField& row : table_.floats) {
        if (const auto* box = rowWidget<QSpinBox>(page_, row.widget)) {
            row.store(values, static_cast<float>(box->value()));
        }
    }
    for (const CameraRealField& row : table_.reals) {
        if (const auto* box = rowWidget<QDoubleSpinBox>(page_, row.widget)) {
            row.store(values, box->value());
        }
    }
    for (const CameraTextField& row : table_.texts) {
        if (const auto* edit = rowWidget<QLineEdit>(page_, row.widget)) {
            row.store(values, edit->text().toStdString());
        } else if (const auto* box = rowWidget<QComboBox>(page_, row.widget)) {
            row.store(values, box->currentText().toStdString());
        }
    }
}
