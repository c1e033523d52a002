// The person choice of the export dialogs: "-" (no person) first, then each person of the person database
// as "reference, first name last name", its reference as the item's data.
#pragma once

class QComboBox;

namespace vms_common::kova_core {
class TPersonList;
}

// Fills the box afresh; with no person list, only "-".
void fillExportPersonChoice(QComboBox& box, vms_common::kova_core::TPersonList* persons);
