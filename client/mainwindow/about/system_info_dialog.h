// "Local System Information": two tables about the computer the client runs on, the computer name,
// domain and network adapters (three rows each), and the hardware of five classes (processors, display
// adapters, printers, storage controllers, disks). Read from the system on every refresh; nothing stored.
// A frameless dialog dragged by its title row, with a size grip at the bottom right.
//
//   TfoSystemInfoDialog dialog;
//   dialog.prepare();
//   dialog.refresh();
//   dialog.exec();
//
// UI thread only.
#pragma once

#include "client/widgets/base/custom_dialog.h"

#include <memory>

class QCustomLabel;
class QCustomPushButton;
class QCustomTableWidget;
class QFrame;
class QHBoxLayout;
class QSpacerItem;
class QVBoxLayout;
class SystemInfoSources;
class TSystemDeviceInfoList;
namespace vms_common::network {
class TNetworkAdapterList;
}

// What the dialog shows, asked for on every refresh: the machine's devices and its network adapters. The
// lists stay the reader's.
class SystemInfoReader {
public:
    virtual ~SystemInfoReader() = default;
    virtual TSystemDeviceInfoList* devices() = 0;
    virtual vms_common::network::TNetworkAdapterList* adapters() = 0;
};

// This machine's lists, read again on each request.
class MachineInfoReader : public SystemInfoReader {
public:
    explicit MachineInfoReader(std::unique_ptr<SystemInfoSources> sources);
    ~MachineInfoReader() override;

    TSystemDeviceInfoList* devices() override;
    vms_common::network::TNetworkAdapterList* adapters() override;

private:
    std::unique_ptr<SystemInfoSources> sources;
};

class Ui_foSystemInfoDialog {
public:
    QVBoxLayout* verticalLayout_7 = nullptr;
    QCustomLabel* laTitleBar = nullptr;
    QFrame* frameBorder = nullptr;
    QVBoxLayout* verticalLayout_6 = nullptr;
    QFrame* frTableInformation = nullptr;
    QVBoxLayout* verticalLayout_5 = nullptr;
    QFrame* fTableHeaders = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QFrame* frSystemInformation = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QCustomLabel* laSystemInformation = nullptr;
    QFrame* frHardwareInformation = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QCustomLabel* laHardwareInformation = nullptr;
    QFrame* frInformation = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QFrame* frSystemInfo = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QCustomTableWidget* tableSystemInfo = nullptr;
    QFrame* frHardwareInfo = nullptr;
    QVBoxLayout* verticalLayout_4 = nullptr;
    QCustomTableWidget* tableHardwareInfo = nullptr;
    QFrame* line = nullptr;
    QFrame* paButtonsCenter = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;
    QCustomPushButton* btClose = nullptr;
    QSpacerItem* horizontalSpacer_2 = nullptr;
    QFrame* paResize = nullptr;

    void setupUi(QDialog* form);
    void retranslateUi(QDialog* form);
};

class TfoSystemInfoDialog : public QCustomDialog {
    Q_OBJECT

public:
    explicit TfoSystemInfoDialog(QWidget* parent = nullptr);
    // With the given reader (tests read other device roots or no adapters).
    TfoSystemInfoDialog(std::unique_ptr<SystemInfoReader> source, QWidget* parent);
    ~TfoSystemInfoDialog() override;

    // Frameless, at least 900 x 500, the size grip, then refresh.
    void prepare();
    void installSizeGrip();
    // Reads the devices and adapters again and fills both tables.
    void refresh();
    // Column 0 of each table w / n - 80 wide, column 1 w / n + 78 (system) or + 68 (hardware).
    void adjustColumnWidths();

    Ui_foSystemInfoDialog* form() const { return ui.get(); }

    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void on_btClose_clicked();

private:
    void fillHardware();
    void fillSystem();

    std::unique_ptr<Ui_foSystemInfoDialog> ui;
    std::unique_ptr<SystemInfoReader> source;
    // Owned by paResize once installed.
    QVBoxLayout* gripLayout = nullptr;
};

// Puts a size grip of the window, aligned bottom right, into the frame (through a vertical box without
// margins or spacing); returns the box, which the frame owns.
QVBoxLayout* installWindowSizeGrip(QWidget* window, QFrame* frame);
