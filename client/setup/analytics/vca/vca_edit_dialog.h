// The frameless modal dialog in which the search tab fine-tunes a rule set: a title bar to drag it by, the
// content frame that receives the editor view, and Cancel and Save. Save starts disabled on every edit and
// is enabled by the owner after the first change.
//
//   PelmarVcaDialog dialog;
//   controller.init(dialog.contentWidget(), true);
//   controller.onChanged = [&] { if (dialog.isVisible()) dialog.setSaveEnabled(true); };
//   if (dialog.edit()) { controller.saveRuleSets(); } else { controller.reloadFromPanel(); }
//
// UI thread only.
#pragma once

#include <QDialog>

#include <memory>

class QEvent;
class QFrame;
class QShowEvent;
class Ui_PelmarVcaDialog;

class PelmarVcaDialog : public QDialog {
    Q_OBJECT

public:
    explicit PelmarVcaDialog(QWidget* parent = nullptr);
    ~PelmarVcaDialog() override;
    PelmarVcaDialog(const PelmarVcaDialog&) = delete;
    PelmarVcaDialog& operator=(const PelmarVcaDialog&) = delete;

    // The frame "frame"; its layout takes the editor view.
    QFrame* contentWidget() const;
    void setSaveEnabled(bool enabled);
    // Disables Save, runs modally; true when it ended accepted.
    bool edit();

    Ui_PelmarVcaDialog& form() { return *form_; }

private slots:
    void on_btCancel_clicked();
    void on_btSave_clicked();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setTexts();

    std::unique_ptr<Ui_PelmarVcaDialog> form_;
};
