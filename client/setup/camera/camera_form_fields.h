// The rows the camera form's tabs declare their fields in. A row names the widget (its object name on the
// tab) and the camera's parameter, whose catalogue name is the setting's key in the settings text and the
// key the form's values keep the field under (CameraFieldValues). A tab fills, reads and reports its fields
// from its rows, and the save writes each row under its key: a field added to a tab is a row of its table,
// a widget of its form and a parameter of the catalogue.
//
//   inline constexpr CameraSwitchField kSwitches[] = {
//       {"cxAudio", camera_form::parameter<&TDeviceSettings::AudioEnabled>},
//   };
//   inline constexpr CameraFieldTable kTable{"tsAdvanced", kSwitches};
//
// A field that other code reads by itself (the form check's rules, the PTZ settings sent at once) also
// names its member of the form's values, which then holds it instead of the keyed store:
//
//   {"edPort", parameter<&TDeviceSettings::CameraPort>, Report::edited, &CameraDetailValues::port},
//
// The widget a row's value kind goes with: a switch any button, a whole number a spin box (a float a spin
// box of whole numbers too), a real a spin box of reals, a text a line edit or a choice list's text.
#pragma once

#include "client/setup/camera/camera_setup_views.h"
#include "common/model/devices/device_settings.h"

#include <cstddef>
#include <string>
#include <utility>

namespace camera_form {

using Parameter = const vms_common::param::TKVParam& (*)(const vms_common::kova_core::TDeviceSettings&);

// The parameter a member of the camera record stands for.
template <auto Member>
const vms_common::param::TKVParam& parameter(const vms_common::kova_core::TDeviceSettings& camera)
{
    return *(camera.*Member);
}

// The catalogue's name of the parameter: the key of its setting.
const std::string& keyOf(Parameter parameter);

template <auto Member>
const std::string& key()
{
    return keyOf(&parameter<Member>);
}

// How an operator's edit of the field reaches the page.
enum class Report {
    edited,  // at each change the operator makes
    typed,  // at the end of an edit typed into the field (an address: tabbing through it is no edit)
    apart,  // not as a change of the form: the tab sends the field on its own when it changes
};

}  // namespace camera_form

template <typename Value>
struct CameraFormField {
    const char* widget;
    camera_form::Parameter parameter;
    camera_form::Report report = camera_form::Report::edited;
    // The member that holds the field for the code that reads it by itself; null: the values keep it under
    // its key.
    Value CameraDetailValues::*named = nullptr;

    const std::string& key() const { return camera_form::keyOf(parameter); }
    // The field's value in the form's values, wherever the row keeps it.
    Value valueIn(const CameraDetailValues& values) const
    {
        return named != nullptr ? values.*named : values.fields.get<Value>(key());
    }
    void store(CameraDetailValues& values, Value value) const
    {
        if (named != nullptr) {
            values.*named = std::move(value);
        } else {
            values.fields.set<Value>(key(), std::move(value));
        }
    }
};

using CameraSwitchField = CameraFormField<bool>;
using CameraWholeField = CameraFormField<int>;
using CameraFloatField = CameraFormField<float>;
using CameraRealField = CameraFormField<double>;
using CameraTextField = CameraFormField<std::string>;

// The rows of one kind of a tab's table, an array's or none.
template <typename Value>
class CameraFieldRows {
public:
    constexpr CameraFieldRows() = default;
    template <std::size_t N>
    constexpr CameraFieldRows(const CameraFormField<Value> (&rows)[N]) : rows_(rows), size_(N)  // NOLINT
    {
    }

    constexpr const CameraFormField<Value>* begin() const { return rows_; }
    constexpr const CameraFormField<Value>* end() const { return rows_ + size_; }
    constexpr std::size_t size() const { return size_; }

private:
    const CameraFormField<Value>* rows_ = nullptr;
    std::size_t size_ = 0;
};

// One tab's fields: the tab's page (its object name on the form) and its rows by kind.
struct CameraFieldTable {
    const char* page;
    CameraFieldRows<bool> switches;
    CameraFieldRows<int> wholeNumbers;
    CameraFieldRows<float> floats;
    CameraFieldRows<double> reals;
    CameraFieldRows<std::string> texts;
};
