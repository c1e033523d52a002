// The object-type dialog of the object-counting editor: a frameless dialog, moved by its title, that lists
// the object classes and lets several be chosen for a counter. It takes and gives the classes as the
// counter holds them: class keys joined by ";".
//
//   DorskTypeDlg dialog(nullptr);
//   dialog.selectTypes(counter.classes);         // "person;car" selects both rows
//   if (dialog.exec() == QDialog::Accepted) counter.classes = dialog.selectedTypes();
//
// UI thread only.
#pragma once

#include <QDialog>

#include <memory>
#include <string>

class QShowEvent;
class Ui_DorskTypeDlg;

namespace vms_common::kova_core_client {
class DorskTypeModel;
}

class DorskTypeDlg : public QDialog {
    Q_OBJECT

public:
    explicit DorskTypeDlg(QWidget* parent);
    ~DorskTypeDlg() override;
    DorskTypeDlg(const DorskTypeDlg&) = delete;
    DorskTypeDlg& operator=(const DorskTypeDlg&) = delete;

    // Selects the row of every key of the text (keys joined by ";"); keys without a row are skipped.
    void selectTypes(const std::string& types);
    // The keys of the selected rows, in the selection's order, joined by ";".
    std::string selectedTypes() const;

    Ui_DorskTypeDlg& form() { return *form_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui_DorskTypeDlg> form_;
    vms_common::kova_core_client::DorskTypeModel* types_ = nullptr;  // Owned by the dialog.
};
