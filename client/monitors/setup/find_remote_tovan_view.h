// The dialog that lists the monitor stations found on the local network (other clients, or decoders) and
// hands the ones the operator checks to the monitors controller, which makes them monitors. The search is
// the main controller's LAN discovery; the dialog shows, filters and returns what it found. Stations that
// are already monitors are shown disabled and are never handed back, "Select All" included.
//
//   FindRemoteTovanView dialog;
//   dialog.init();
//   dialog.setModel(&monitors.model());
//   dialog.onSaveClients = [&](auto& checked) { monitors.addFoundClients(checked); };
//   dialog.prepare(false);  ... dialog.runFresh();     // later: dialog.showResults(found)
//
// The table holds pointers into the found list handed to showResults; clear empties it before each search.
// UI thread only.
#pragma once

#include "client/widgets/base/custom_dialog.h"
#include "common/base/models/generic_model.h"
#include "common/model/discovery/device_description.h"

#include <QString>

#include <functional>
#include <memory>

class MonitorsModel;
class QCheckBox;
class QCustomLabel;
class QCustomPushButton;
class QFrame;
class QHBoxLayout;
class QSpacerItem;
class QTableWidget;
class QTableWidgetItem;
class QVBoxLayout;

class Ui_FindRemoteTovanView {
public:
    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);

    QVBoxLayout* verticalLayout_2 = nullptr;
    QCustomLabel* laTitleBar = nullptr;
    QFrame* frameBorder = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QFrame* frame = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QCheckBox* cxSelectAll = nullptr;
    QTableWidget* lvDeviceList = nullptr;
    QFrame* frame_2 = nullptr;
    QHBoxLayout* horizontalLayout_4 = nullptr;
    QCustomLabel* laDeviceCount = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;
    QFrame* line = nullptr;
    QFrame* paButtons = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QCustomPushButton* btFind = nullptr;
    QFrame* paSearching = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QSpacerItem* horizontalSpacer_2 = nullptr;
    QCustomLabel* laSearching = nullptr;
    QCustomPushButton* btOk = nullptr;
    QCustomPushButton* btCancel = nullptr;
    QFrame* paResize = nullptr;
};

class FindRemoteTovanView : public QCustomDialog, public GenericView {
    Q_OBJECT

public:
    explicit FindRemoteTovanView(QWidget* parent = nullptr);
    // Leaves the model's views.
    ~FindRemoteTovanView() override;

    // Frameless, at least 500 x 400, a size grip in the corner.
    void init();
    // The model whose monitors mark stations as already configured; not owned; null only leaves the old one.
    void setModel(MonitorsModel* model);
    // An empty table in the mode, searching.
    void prepare(bool decoders);
    // An empty table, searching, and the modal run; true when it ended with "Add".
    bool runFresh();
    // One row per found station, in list order; the search is over.
    void showResults(const vms_common::kova_core::TDeviceDescriptionList& found);
    // The stations of the checked rows that are enabled, in row order (owned by the found list).
    vms_common::kova_core::TDeviceDescriptionList& checkedStations();
    void setMode(bool decoders);
    void setSearching(bool searching);
    bool decoderMode() const { return decoders_; }
    Ui_FindRemoteTovanView* form() const { return ui_.get(); }

    // GenericView: the dialog keeps only the model and ignores its notifications.
    void update(const GenericModel* model) override;

    std::function<void()> onSaveDecoders;
    std::function<void(vms_common::kova_core::TDeviceDescriptionList& checked)> onSaveClients;
    std::function<void()> onSearchDecoders;
    std::function<void()> onSearchClients;

public slots:
    void clear();
    void save();
    void cancel();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void on_btFind_clicked();
    void on_cxSelectAll_clicked(bool checked);
    void on_lvDeviceList_itemChanged(QTableWidgetItem* item);

private:
    void addClientRow(vms_common::kova_core::TDeviceDescription* station);
    void addDecoderRow(vms_common::kova_core::TDeviceDescription* station);
    // Column 0 of a new row: the address, the station as user data, unchecked.
    int appendRow(vms_common::kova_core::TDeviceDescription* station);
    void spreadColumns();
    void applyModeTexts();

    std::unique_ptr<Ui_FindRemoteTovanView> ui_;
    MonitorsModel* model_ = nullptr;  // Not owned.
    vms_common::kova_core::TDeviceDescriptionList checked_{false};
    bool decoders_ = false;
};

// "00-1a-2b-3c-4d-5e" as the table shows it: "00:1A:2B:3C:4D:5E".
QString foundStationMacText(const std::string& mac);
// The table's text for a found device's class: 1 "Camera", 2 "Intercom server", 3 "I/O Device", 4 "Decoder",
// else empty.
QString foundStationKindText(int32_t kind);
