// The table of the POS page with every pump-to-dome link and its presets and delays, one row per link, or
// one hint row when there is none. A double click asks for the pump dialog; the controller reads which
// pump and device were double-clicked.
//
//   PumpOverView overview;
//   overview.onDoubleClicked = [&] { ctrl.editPumpSettings(); };
//   pumps.addView(&overview);
//
// UI thread only.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>

#include "common/base/models/generic_model.h"

class PumpDeviceModel;
class QModelIndex;
class Ui_PumpOverView;

class PumpOverView : public QWidget, public GenericView {
    Q_OBJECT

public:
    static constexpr int kColumns = 7;

    explicit PumpOverView(QWidget* parent = nullptr);
    ~PumpOverView() override;
    PumpOverView(const PumpOverView&) = delete;
    PumpOverView& operator=(const PumpOverView&) = delete;

    // Rebuilds the rows from a PumpsModel (the current row is not kept); ignored for other models and while
    // refreshing is off.
    void update(const GenericModel* model) override;
    using GenericView::update;

    void clear();
    void addRow(int pumpId, int pumpNumber, const PumpDeviceModel& device);
    // The hint row at the top, over all columns.
    void addNoSettingsRow();
    // The pump id / device id of the current row; -1 when its cell has no item (the hint row has a pump
    // cell without an id: 0).
    int getSelectedPumpId() const;
    int getSelectedDeviceId() const;
    // While read-only a double click does nothing.
    void setReadOnly(bool readOnly);
    // While off, model changes leave the table as it is (the pump dialog is open).
    void setRefreshEnabled(bool enabled);

    std::function<void()> onDoubleClicked;

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void on_twPump_doubleClicked(const QModelIndex& index);

private:
    int currentCellData(int column) const;

    std::unique_ptr<Ui_PumpOverView> form_;
    bool readOnly_ = false;
    bool refreshEnabled_ = true;
};
