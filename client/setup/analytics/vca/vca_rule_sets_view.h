// The rule-set list of the analytics editor: a combo box of the camera's rule sets (by name, sorted, each
// with its file name as data) and the add, delete, copy, rename and edit buttons, all working through the
// controller's IVcaRuleSets. It observes the controller's rule-set model and settings model and follows
// the model's current rule set; the active rule set (the one the camera runs) cannot be deleted or edited.
//
//   RuleSetsView list(parent);
//   list.setRuleSets(&controller);
//   list.bindObjects(&controller);                 // observes its rule sets and settings
//   list.editCallback = [&] { dialog.edit(); };   // the search tab's fine-tuning
//
// Outside setup mode every change is written to the camera at once; in setup mode only a deletion is (the
// rest goes with the camera's save). UI thread only. The view must leave the models' observer lists before
// it is destroyed (the controller that owns the models goes after it, or removes it).
#pragma once

#include "common/base/models/generic_model.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class IVcaObjects;
class IVcaRuleSets;
class QEvent;
class Ui_RuleSetsView;

// Registers the view with the controller's rule-set model, then its settings model (either skipped when
// the controller has none).
void observeVcaModels(IVcaObjects& objects, GenericView& view);

class RuleSetsView : public QWidget, public GenericView {
    Q_OBJECT

public:
    explicit RuleSetsView(QWidget* parent = nullptr);
    ~RuleSetsView() override;
    RuleSetsView(const RuleSetsView&) = delete;
    RuleSetsView& operator=(const RuleSetsView&) = delete;

    // Registers with the rule-set model, then the settings model of the controller (not owned).
    void bindObjects(IVcaObjects* objects);
    // Not owned; null until set.
    void setRuleSets(IVcaRuleSets* ruleSets);

    void update(const GenericModel* model) override;
    using GenericView::update;

    Ui_RuleSetsView& form() { return *form_; }

    // Called by the edit button when set.
    std::function<void()> editCallback;
    // Whether the preview shows video; written by the owning settings view and applied at the next update.
    bool videoOk = false;

private slots:
    void on_btAdd_clicked();
    void on_btDelete_clicked();
    void on_btCopy_clicked();
    void on_btRename_clicked();
    void on_cbRuleSet_currentIndexChanged(int index);
    void on_btFineTune_clicked();

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyButtonRule();
    std::string selectedFileName() const;

    std::unique_ptr<Ui_RuleSetsView> form_;
    IVcaRuleSets* ruleSets_ = nullptr;  // Not owned.
    std::string activeFileName_;
    bool vcaEnabled_ = false;
};
