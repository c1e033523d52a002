// The "Add POS settings" dialog: a frameless window, moved by its title, with three frames into which the
// pump controllers put the pump list, the linked-dome list and the link settings, and a "Close" button.
//
//   TfoAddPumpSettingsDlg dialog;
//   dialog.pumpListLayout()->addWidget(&pumpList);
//   const bool closed = dialog.execute();   // true for "Close", false for Escape
//
// UI thread only.
#pragma once

#include <QDialog>

#include <memory>

class QLayout;
class Ui_foAddPumpSettingsDlg;

class TfoAddPumpSettingsDlg : public QDialog {
    Q_OBJECT

public:
    explicit TfoAddPumpSettingsDlg(QWidget* parent = nullptr);
    ~TfoAddPumpSettingsDlg() override;
    TfoAddPumpSettingsDlg(const TfoAddPumpSettingsDlg&) = delete;
    TfoAddPumpSettingsDlg& operator=(const TfoAddPumpSettingsDlg&) = delete;

    QLayout* pumpListLayout() const;
    QLayout* pumpDeviceListLayout() const;
    QLayout* detailViewLayout() const;

    // Runs the dialog modally; true when it was closed with "Close".
    bool execute();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void on_btClose_clicked();

private:
    std::unique_ptr<Ui_foAddPumpSettingsDlg> form_;
};
