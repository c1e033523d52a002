// The tables of every tab of the camera form whose fields are rows (camera_form_fields.h): the save writes
// their rows, the tests check each of them.
#pragma once

#include "client/setup/camera/camera_advanced_fields.h"
#include "client/setup/camera/camera_correction_fields.h"
#include "client/setup/camera/camera_dewarp_fields.h"
#include "client/setup/camera/camera_edge_fields.h"
#include "client/setup/camera/camera_form_fields.h"
#include "client/setup/camera/camera_general_fields.h"
#include "client/setup/camera/camera_ptz_fields.h"

inline constexpr const CameraFieldTable* kCameraFormTables[] = {
    &camera_general_fields::kTable,    &camera_advanced_fields::kTable, &camera_ptz_fields::kTable,
    &camera_correction_fields::kTable, &camera_dewarp_fields::kTable,   &camera_edge_fields::kTable,
};
