// The device list box: one list view of devices, which can be dragged out onto video panels but takes no
// drops. Its user puts a model on it and hears clicks and double clicks through the two callbacks.
//
//   auto* box = new TfrDeviceListBox;
//   box->setModel(&devices);
//   box->onItemClicked = [&](const QModelIndex& index) { show(devices.deviceAt(index)); };
//
// UI thread only.
#pragma once

#include "client/widgets/base/custom_widget.h"

#include <QModelIndex>

#include <functional>

class QAbstractItemModel;
class QListView;
class Ui_frDeviceListBox;

class TfrDeviceListBox : public QCustomWidget {
    Q_OBJECT

public:
    explicit TfrDeviceListBox(QWidget* parent = nullptr);
    ~TfrDeviceListBox() override;
    TfrDeviceListBox(const TfrDeviceListBox&) = delete;
    TfrDeviceListBox& operator=(const TfrDeviceListBox&) = delete;

    // Puts the model on the list view (not owned).
    void setModel(QAbstractItemModel* model);
    QListView* listView() const;

    std::function<void(const QModelIndex&)> onItemClicked;
    std::function<void(const QModelIndex&)> onItemDoubleClicked;

private slots:
    // Connected by name to the list view's signals; each calls its callback when set.
    void on_list_clicked(const QModelIndex& index);
    void on_list_doubleClicked(const QModelIndex& index);

private:
    Ui_frDeviceListBox* ui = nullptr;  // Owned.
};
