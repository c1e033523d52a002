// The setup screen's page of monitors: a header row over the list of every monitor of the monitors model,
// one MonitorRowView per monitor, and the device settings button beside it. The view observes the model:
// codes 1 and 3 refresh the rows in place, 2 and 4 rebuild them. While the page is not shown (the live mode,
// where a login fills the model) the rows wait: the last rebuild and the refreshes after it are made when it
// shows.
//
//   MonitorsView view(&interaction);
//   model.addView(&view);
//   view.onDeleteKey = [&] { monitors.deleteMonitor(); };
//   view.onCurrentRowChanged = [&](int row) { monitors.selectMonitorByIndex(row); };
//
// UI thread only.
#pragma once

#include "client/widgets/base/custom_widget.h"
#include "common/base/models/generic_model.h"

#include <functional>
#include <memory>

class IMonitorInteraction;
class MonitorsModel;
class QCustomLabel;
class QCustomPushButton;
class QFrame;
class QHBoxLayout;
class QListWidget;
class QShowEvent;
class QSpacerItem;
class QVBoxLayout;
class QWidget;

class Ui_MonitorsView {
public:
    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);

    QVBoxLayout* verticalLayout = nullptr;
    QFrame* paMonitorRowHeader = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QFrame* tbNr = nullptr;
    QFrame* tbStart = nullptr;
    QFrame* tbActive = nullptr;
    QFrame* IpTitleBar1 = nullptr;
    QFrame* paMonitorName = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QCustomLabel* laName = nullptr;
    QFrame* tbProperties = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QCustomLabel* laProperties = nullptr;
    QCustomLabel* laResolution = nullptr;
    QCustomLabel* laType = nullptr;
    QCustomLabel* laAddress = nullptr;
    QFrame* paDeviceSettingsHeader = nullptr;
    QHBoxLayout* horizontalLayout_4 = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;
    QHBoxLayout* horizontalLayout_5 = nullptr;
    QListWidget* lwMonitorList = nullptr;
    QFrame* frame = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QSpacerItem* verticalSpacer = nullptr;
    QFrame* frame_2 = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QCustomPushButton* btDeviceSettings = nullptr;
    QSpacerItem* verticalSpacer_2 = nullptr;
};

class MonitorsView : public QCustomWidget, public GenericView {
    Q_OBJECT

public:
    // The interaction is not owned; every row gets it.
    explicit MonitorsView(IMonitorInteraction* interaction, QWidget* parent = nullptr);
    ~MonitorsView() override;

    // GenericView: the update without a code does nothing; a monitors model's codes refresh or rebuild.
    void update(const GenericModel* model) override;
    void update(const GenericModel* model, int code) override;

    void setDeviceSettingsVisible(bool visible);
    void hideDeviceSettings();
    Ui_MonitorsView* form() const { return ui_.get(); }

    std::function<void()> onDeleteKey;
    std::function<void(int row)> onCurrentRowChanged;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private slots:
    void on_lwMonitorList_currentRowChanged(int currentRow);
    void on_btDeviceSettings_clicked();

private:
    void rebuildRows(const MonitorsModel& monitors);
    void refreshRows(const MonitorsModel& monitors);

    IMonitorInteraction* interaction_;  // Not owned.
    std::unique_ptr<Ui_MonitorsView> ui_;
    // The model of the changes that came while the page was not shown; null: none. Used only while it still
    // lists this view.
    const MonitorsModel* pendingModel_ = nullptr;
    bool pendingRebuild_ = false;
    // A refresh came after the last rebuild (a rebuild leaves no current row; a refresh sets it).
    bool pendingRefresh_ = false;
};
