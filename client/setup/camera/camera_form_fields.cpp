#include "client/setup/camera/camera_form_fields.h"

const std::string& camera_form::keyOf(Parameter parameter)
{
    // The catalogue's names, read from a record of its own that lives as long as the program.
    static const vms_common::kova_core::TDeviceSettings catalogue;
    return parameter(catalogue).getName();
}
