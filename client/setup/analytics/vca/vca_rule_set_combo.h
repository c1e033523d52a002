// The rule-set combo boxes of the analytics editor share one filling: one entry per rule set, its name as
// text and its file name as data, sorted ascending by text. UI thread only.
#pragma once

#include "common/base/models/generic_model.h"
#include "common/model/analytics/vca/vca_rule_set.h"

#include <string>

class QComboBox;

// Empties the box and refills it from the list; the caller blocks the box's signals.
void fillRuleSetCombo(QComboBox* combo, const ryx::mvc::Model<vms_common::kova_core::PelmarVcaModel>& list);
// The index of the entry whose data equals the file name (case-sensitive), -1 when none.
int ruleSetComboIndex(const QComboBox* combo, const std::string& fileName);
