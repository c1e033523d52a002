/*
 * Fills a combo box with rule sets and finds an entry again by its file name, because sorting
 * moves the rows and a row number then no longer matches the position in the list.
 */
#include "client/setup/analytics/vca/vca_rule_set_combo.h"

#include <QComboBox>

void fillRuleSetCombo(QComboBox* combo, const ryx::mvc::Model<vms_common::kova_core::PelmarVcaModel>& list)
{
    combo->clear();
    for (const auto& ruleSet : list.items) {
        combo->addItem(QString::fromStdString(ruleSet.name), QString::fromStdString(ruleSet.fileName));
    }
    combo->model()->sort(0, Qt::AscendingOrder);
}

int ruleSetComboIndex(const QComboBox* combo, const std::string& fileName)
{
    const QString wanted = QString::fromStdString(fileName);
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemData(i).toString() == wanted) {
            return i;
        }
    }
    return -1;
}
