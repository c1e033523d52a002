// A one-column table model over a list of reflected records (data-dictionary resources): a combo box or
// list shows one member of each record and keeps another as its user data. The plug-in settings form
// uses it for the options of a list setting ("description" shown, "value" kept) and for the settings
// groups.
//
//   SingleColumnModel<reflect::PluginSettingOption> options("value", "description");
//   options.setItems(setting.options);
//   comboBox->setModel(&options);
//   comboBox->setCurrentIndex(comboBox->findData("5"));     // the option whose value is 5
//
// Members are read through the record's member map and given as text (UTF-8). A member name that names
// no value member of the record gives an empty text. UserRole + 13 (269) gives the record's address as a
// void pointer, valid until the items change.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QVariant>

#include <string>
#include <utility>
#include <vector>

#include "common/marshalling/data_dict/data_dict_members.h"

namespace vms_common::data_dict {

// The role under which SingleColumnModel gives a record's address.
constexpr int kSingleColumnRecordRole = Qt::UserRole + 13;

template <typename T>
class SingleColumnModel : public QAbstractTableModel {
public:
    SingleColumnModel(std::string userMember, std::string displayMember, QObject* parent = nullptr)
        : QAbstractTableModel(parent), userMember_(std::move(userMember)), displayMember_(std::move(displayMember))
    {
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(items_.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 1; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() < 0 || index.row() >= static_cast<int>(items_.size())) {
            return QVariant();
        }
        const T& item = items_[static_cast<size_t>(index.row())];
        switch (role) {
        case Qt::DisplayRole:
            return index.column() == 0 ? QVariant(memberText(item, displayMember_)) : QVariant();
        case Qt::UserRole:
            return memberText(item, userMember_);
        case kSingleColumnRecordRole:
            return QVariant::fromValue(static_cast<void*>(const_cast<T*>(&item)));
        default:
            return QVariant();
        }
    }

    // Replaces the records: a model reset that empties the model, then one row insertion of them all.
    void setItems(const std::vector<T>& items)
    {
        clear();
        if (items.empty()) {
            return;
        }
        beginInsertRows(QModelIndex(), 0, static_cast<int>(items.size()) - 1);
        items_ = items;
        endInsertRows();
    }
    // Removes every record in one model reset.
    void clear()
    {
        beginResetModel();
        items_.clear();
        endResetModel();
    }
    const std::vector<T>& items() const { return items_; }
    const std::string& userMember() const { return userMember_; }
    const std::string& displayMember() const { return displayMember_; }

private:
    static QString memberText(const T& item, const std::string& name)
    {
        reflect::MemberMap map;
        // members binds the map to the record's fields; it is only read here.
        const_cast<T&>(item).members(map);
        auto* member = dynamic_cast<reflect::ITypeMember*>(map.find(name));
        return member ? QString::fromStdString(member->toString()) : QString(QLatin1String(""));
    }

    std::vector<T> items_;
    std::string userMember_;
    std::string displayMember_;
};

}  // namespace vms_common::data_dict
