// The record of the top-level controllers that the client-side macro actions drive. Every slot is empty
// until a root controller fills it; each root controller builds a record of the slots it knows and merges it
// into the record its macro configuration holds, so that the record there grows as the controllers come up.
//
//   VexorClientControllers parts;
//   parts.monitors = &monitorsCtrl;
//   macros.controllers().merge(parts);     // only the slots set in parts change
//
// A plain record of pointers that it does not own (one shared reference); UI thread only.
#pragma once

#include "common/base/lists/typed_list.h"

#include <memory>

class CameraSequences;
class LayoutList;
class MonitorsCtrl;
class MultiLayoutCtrl;
class OSMCtrl;

namespace ryx::osd {
class StyleCtrl;
}
namespace vms_common::kova_core {
class TProfileList;
}
namespace vms_common::kova_core_client {
class TKovaServerList;
}
namespace vms_common::kova_core_types {
struct TDeviceNameLookup;
}

// Name records of the devices of all servers; the lists own their records.
using DeviceNameList = kova::TSharedSafeTypedList<vms_common::kova_core_types::TDeviceNameLookup*>;

struct VexorClientControllers {
    // Copies every slot that is set in other over the same slot here; the others stay.
    void merge(const VexorClientControllers& other);

    MultiLayoutCtrl* multiLayouts = nullptr;  // 1
    // The layout controller's layouts (2) and the layouts of other controllers it shows (3).
    LayoutList* layouts = nullptr;
    LayoutList* foreignLayouts = nullptr;
    MonitorsCtrl* monitors = nullptr;  // 4
    // The layout controller's camera sequences (5) and on-screen-message styles (6).
    CameraSequences* deviceSequences = nullptr;
    OSMCtrl* onScreenMessages = nullptr;
    vms_common::kova_core_client::TKovaServerList* serverList = nullptr;  // 8
    DeviceNameList* deviceNames = nullptr;  // 9
    DeviceNameList* ioDeviceNames = nullptr;  // 10
    ryx::osd::StyleCtrl* osdStyles = nullptr;  // 11: the layout controller's OSD styles
    std::shared_ptr<vms_common::kova_core::TProfileList> profiles;  // 12: of the server open in setup
};
