// The values of the camera form's field rows that no code reads by itself, each under the catalogue key of
// its row's parameter (camera_form_fields.h). One store a value kind: a switch is written and read back as
// a switch, and the kind is named at every call, so a number never lands among the texts.
//
//   values.fields.set<bool>(camera_form::key<&TDeviceSettings::AudioEnabled>(), true);
//   const bool audio = values.fields.get<bool>(camera_form::key<&TDeviceSettings::AudioEnabled>());
#pragma once

#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

class CameraFieldValues {
public:
    // The kind is given, never deduced: set<float>(key, 640), not an int.
    template <typename Value>
    void set(const std::string& key, std::common_type_t<Value> value)
    {
        store<Value>()[key] = std::move(value);
    }

    // The value under the key; the kind's zero (false, 0, empty) when the form holds none, as a field whose
    // widget the form does not have is read.
    template <typename Value>
    Value get(const std::string& key) const
    {
        const Store<Value>& values = store<Value>();
        const auto found = values.find(key);
        return found != values.end() ? found->second : Value{};
    }

    template <typename Value>
    bool has(const std::string& key) const
    {
        return store<Value>().count(key) != 0;
    }

private:
    template <typename Value>
    using Store = std::map<std::string, Value, std::less<>>;

    // A kind other than the five the rows have does not compile.
    template <typename Value>
    Store<Value>& store()
    {
        return std::get<Store<Value>>(stores_);
    }
    template <typename Value>
    const Store<Value>& store() const
    {
        return std::get<Store<Value>>(stores_);
    }

    std::tuple<Store<bool>, Store<int>, Store<float>, Store<double>, Store<std::string>> stores_;
};
