// The row forms of the intercom and I/O module lists of the devices page: a title line above an info line,
// and the id of the device the row stands for (written by the list that makes the row).
//
//   auto* row = new SetupIODevicesListItem(list);
//   row->id = module.id;
//   row->setTitle(module.name);
//   row->setInfo(address + " - " + type);
//
// UI thread only.
#pragma once

#include "client/widgets/lists/custom_list_widget.h"

#include <QSize>

#include <memory>
#include <string>

class Ui_SetupIntercomDevicesListItem;
class Ui_SetupIODevicesListItem;

class SetupIntercomDevicesListItem : public QCustomListWidgetItem {
public:
    explicit SetupIntercomDevicesListItem(QWidget* parent = nullptr);
    ~SetupIntercomDevicesListItem() override;

    void setTitle(const std::string& title);
    std::string getTitle() const;
    void setInfo(const std::string& info);
    // 314 x 48 whatever the texts: every row of the list has the same height.
    QSize sizeHint() const override;

    int id = 0;

private:
    std::unique_ptr<Ui_SetupIntercomDevicesListItem> form_;
};

class SetupIODevicesListItem : public QCustomListWidgetItem {
public:
    explicit SetupIODevicesListItem(QWidget* parent = nullptr);
    ~SetupIODevicesListItem() override;

    void setTitle(const std::string& title);
    std::string getTitle() const;
    void setInfo(const std::string& info);
    QSize sizeHint() const override;

    int id = 0;

private:
    std::unique_ptr<Ui_SetupIODevicesListItem> form_;
};
