/*
 * Fills its rows once, in the constructor, from a fixed table, and no method changes them
 * afterwards. A display name therefore keeps the translation it got when the model was built, and
 * a row found by findRow stays correct for data as long as the model lives.
 */
#include "client/views/analytics/dorsk_type_model.h"

#include "common/translator/translator.h"

namespace vms_common::kova_core_client {

namespace {

// (untranslated display name, class key).
constexpr std::pair<const char*, const char*> kDorskTypes[] = {
    {"Person", "person"},         {"Bicycle", "bicycle"},   {"Car", "car"},
    {"Motorbike", "motorbike"},   {"Bus", "bus"},           {"Train", "train"},
    {"Truck", "truck"},           {"Boat", "boat"},         {"Backpack", "backpack"},
    {"Handbag", "handbag"},       {"Suitcase", "suitcase"}, {"Laptop", "laptop"},
    {"Cell phone", "cell phone"},
};

}  // namespace

DorskTypeModel::DorskTypeModel(QObject* parent) : QAbstractTableModel(parent)
{
    const ryx::Translator translator;
    types_.reserve(std::size(kDorskTypes));
    for (const auto& [name, key] : kDorskTypes) {
        // Only the display name goes through the translator; the key is stored as written, so a
        // lookup by key gives the same row in every language.
        types_.emplace_back(QString::fromStdString(translator.translate("Dorsk", name)), QString::fromUtf8(key));
    }
}

int DorskTypeModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(types_.size());
}

int DorskTypeModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant DorskTypeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || static_cast<size_t>(index.row()) >= types_.size()) {
        return QVariant();
    }
    const auto& type = types_[static_cast<size_t>(index.row())];
    if (role == Qt::DisplayRole) {
        return type.first;
    }
    if (role == Qt::ToolTipRole) {
        return type.second;
    }
    return QVariant();
}

QModelIndex DorskTypeModel::findRow(const QString& text, bool byKey) const
{
    for (size_t row = 0; row < types_.size(); ++row) {
        // The comparison is exact and case-sensitive: by key, "car" gives row 2 and "cell phone"
        // row 12, while "Car" finds nothing.
        if ((byKey ? types_[row].second : types_[row].first) == text) {
            return index(static_cast<int>(row), 0);
        }
    }
    return QModelIndex();
}

}  // namespace vms_common::kova_core_client
