// The stations of one intercom server on the intercom page of the device setup: call number, name, the
// camera that shows the station (edited with the camera delegate) and the RTP port of its audio (edited
// in place). IntercomStationProxyModel owns the model, filters it by the page's search text and passes
// the model's data changes on so that the page can mark itself modified.
//
//   IntercomStationProxyModel stations;
//   stations.stationModel().setDeviceList(&cameras);
//   stations.stationModel().clear();
//   stations.stationModel().setStations(intercom.stations());
//   stations.setFilterText("abc");   // name, call number, MAC, camera address or RTP port holds "abc"
//
// UI thread only.
#pragma once

#include <QSortFilterProxyModel>

#include <string>
#include <vector>

#include "client/views/devices/multi_device_model.h"
#include "common/model/intercom/intercom_settings.h"

class IntercomStationModel : public MultiDeviceModel {
    Q_OBJECT

public:
    explicit IntercomStationModel(QObject* parent = nullptr);
    ~IntercomStationModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Edit role: column 2 takes a camera uid (an unknown one clears the camera), column 3 a new RTP port
    // (false when it is the stored one). Other columns are not edited.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // The camera column and the RTP port of an existing row are editable.
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void clear() override;
    int deviceColumn() const override { return 2; }

    // Appends a copy of every station (the given ones stay the caller's); nothing for an empty vector. The
    // page clears the model first.
    void setStations(const std::vector<vms_common::kova_core::IntercomStation*>& stations);
    // Null for a row outside the model.
    const vms_common::kova_core::IntercomStation* stationAt(int row) const;

private:
    // Owns its stations. Its lock is for other holders of such lists; the model itself runs on the UI
    // thread only and does not take it.
    vms_common::kova_core::IntercomStationList stations_;
};

class IntercomStationProxyModel : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit IntercomStationProxyModel(QObject* parent = nullptr);
    ~IntercomStationProxyModel() override;

    IntercomStationModel& stationModel() { return model_; }

    // Stores the lower-case form and filters again.
    void setFilterText(const std::string& text);

signals:
    // The model's dataChanged, passed on.
    void modelDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    IntercomStationModel model_;
    std::string filterText_;
};
