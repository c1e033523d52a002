// The parking bays of the Sensit parking-sensor plug-in, each with the camera that watches it: column 0 the
// bay's name, column 1 (the device column) the camera. The plug-in settings form fills one model per
// settings subgroup of kind "sensitbay", lets the camera delegate edit column 1 and stores each changed
// row's id and deviceKey back into the plug-in's settings when the model reports dataChanged.
//
// A camera key is "<server id>-<device id>" in decimal, e.g. "12-7"; empty when no camera is chosen.
//
// UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/views/devices/multi_device_model.h"

struct SensitBayRow {
    // The plug-in setting's id, under which the form stores the choice.
    int32_t id = 0;
    // The bay's label as the plug-in gave it.
    std::string name;
    // The chosen camera as "<server id>-<device id>"; empty when none.
    std::string deviceKey;
    // The chosen camera's "CameraUid"; empty until a camera is picked.
    std::string cameraUid;
};

// The two numbers of a camera key.
struct SensitBayCameraKey {
    uint64_t serverId = 0;
    int32_t deviceId = 0;
};

class SensitBayModel : public MultiDeviceModel {
    Q_OBJECT

public:
    explicit SensitBayModel(QObject* parent = nullptr);
    ~SensitBayModel() override;

    void addBay(const SensitBayRow& row);
    void clear() override;
    int deviceColumn() const override { return 1; }
    const std::vector<SensitBayRow>& bays() const { return rows_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Display: the name, and the display name of the key's camera. Edit: the name, and the chosen camera's
    // uid (else the key's camera's uid), which the delegate preselects. Decoration: a drop-down arrow in the
    // device column. Size hint: 34 pixels high.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Edit role on the device column of an existing row: the value is a camera uid; a known camera becomes
    // the row's camera, an unknown one clears it. Always announced and true.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // The key's numbers: the server id before the first '-', the device id after it (a key without '-'
    // gives its whole text to both). A part that is not a number gives device id 0, and the server id
    // keeps what was read (0 when it was not a number either).
    static SensitBayCameraKey readCameraKey(const std::string& key);

private:
    std::vector<SensitBayRow> rows_;
};
