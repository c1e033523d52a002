// Names of the files of the local recording store that more than one part of the program knows.
#pragma once

namespace vms_common::kova_storage {

// The list of recording blocks of one device, joined to the device's storage folder.
inline constexpr char blocksIndexFileName[] = "blocks.index";

}  // namespace vms_common::kova_storage
