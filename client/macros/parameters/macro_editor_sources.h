// The client data the macro editors offer as parameter choices: one record of pointers to the data sets of
// the main controllers, none of them owned. Each controller hands over a record with only its own member
// set and merges it in, so the record grows as the controllers come up.
//
//   MacroEditorSources sources;
//   MacroEditorSources fromLayouts;
//   fromLayouts.layouts = &layoutCtrl.layouts;
//   sources.merge(fromLayouts);                  // every member set there replaces the one here
//
// UI thread only.
#pragma once

#include "common/base/lists/typed_list.h"
#include "common/base/models/generic_model.h"

#include <memory>
#include <vector>

class LayoutList;
class MacroModel;
class MacroMonitorList;
class MultiLayoutModel;
class OSMModel;
class SoundFileList;
struct DeviceGroupRecord;

namespace vms_common::kova_core {
class TMacro;
class TProfileList;
}  // namespace vms_common::kova_core
namespace vms_common::kova_core_client {
class TKovaServerList;
namespace osd {
struct Style;
}
}  // namespace vms_common::kova_core_client
namespace vms_common::kova_core_types {
struct TDeviceNameLookup;
}

// Name records of the devices of all servers; the lists own their records.
using DeviceNameList = kova::TSharedSafeTypedList<vms_common::kova_core_types::TDeviceNameLookup*>;

struct MacroEditorSources {
    // Every member set in other replaces the same member here; the profile list is shared, not copied.
    void merge(const MacroEditorSources& other);

    MultiLayoutModel* multiLayouts = nullptr;
    // The operator's layouts, and the fixed layouts that other controllers add to the layout controller.
    LayoutList* layouts = nullptr;
    LayoutList* addedLayouts = nullptr;
    const MacroMonitorList* monitors = nullptr;
    ryx::mvc::Model<vms_common::kova_core_client::osd::Style>* osdStyles = nullptr;
    ryx::mvc::Model<OSMModel>* osmStyles = nullptr;
    const SoundFileList* sounds = nullptr;
    vms_common::kova_core_client::TKovaServerList* servers = nullptr;
    // The names of every server's devices and of their I/O modules, which the client's macro actions look
    // devices up by; no editor reads them.
    DeviceNameList* deviceNames = nullptr;
    DeviceNameList* ioDeviceNames = nullptr;
    const std::vector<DeviceGroupRecord>* cameraSequences = nullptr;
    // Given directly; null when the profiles are taken from the servers.
    std::shared_ptr<vms_common::kova_core::TProfileList> profiles;
    // The engine's macros; null when the editors' own models below are offered instead.
    kova::TSharedSafeTypedList<vms_common::kova_core::TMacro*>* macros = nullptr;
    const std::vector<MacroModel>* macroRecords = nullptr;
};
