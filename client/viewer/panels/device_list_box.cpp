/*
 * Wraps a single list view and passes its clicks and double clicks on to whichever callbacks its
 * user has set.
 */
#include "client/viewer/panels/device_list_box.h"

#include "ui_device_list_box.h"

TfrDeviceListBox::TfrDeviceListBox(QWidget* parent) : QCustomWidget(parent), ui(new Ui_frDeviceListBox())
{
    ui->setupUi(this);
}

TfrDeviceListBox::~TfrDeviceListBox()
{
    delete ui;
}

void TfrDeviceListBox::setModel(QAbstractItemModel* model)
{
    ui->list->setModel(model);
}

QListView* TfrDeviceListBox::listView() const
{
    return ui->list;
}

void TfrDeviceListBox::on_list_clicked(const QModelIndex& index)
{
    // Calling an empty std::function throws, so an unset callback is skipped.
    if (onItemClicked) {
        onItemClicked(index);
    }
}

void TfrDeviceListBox::on_list_doubleClicked(const QModelIndex& index)
{
    if (onItemDoubleClicked) {
        onItemDoubleClicked(index);
    }
}
