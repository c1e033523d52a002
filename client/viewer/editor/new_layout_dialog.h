// The new-layout dialog of setup mode: the new layout's name, the monitor to show it on, its resolution and
// whether that is fixed, and how it is filled: empty, from a template (a built-in arrangement or a copy of an
// existing layout, id 31) or generated as rows x columns of live or playback panels. It creates nothing: the
// layout controller judges every edited name (onCheckName, answered through showNameValidity), runs the
// dialog and reads the choices after Ok.
//
//   dialog.init();
//   layoutModel.addView(&dialog);            // the layout names become id-31 templates
//   if (dialog.execute()) { create(dialog.layoutName(), dialog.templateId(), ...); }
//
// UI thread only.
#pragma once

#include "client/viewer/controllers/layout_editor_forms.h"
#include "client/widgets/base/custom_dialog.h"
#include "common/base/models/generic_model.h"
#include "common/base/strings/string_list.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QButtonGroup;
class QEvent;
class Ui_foNewLayout;

// A monitor the dialog may offer.
struct NewLayoutMonitor {
    std::string name;
    std::string tag;
    int kind = 0;  // 0: a screen of this computer
    bool inUse = false;
};

class TfoNewLayoutDialog : public QCustomDialog, public GenericView, public TfoNewLayout {
    Q_OBJECT

public:
    explicit TfoNewLayoutDialog(QWidget* parent = nullptr);
    ~TfoNewLayoutDialog() override;
    TfoNewLayoutDialog(const TfoNewLayoutDialog&) = delete;
    TfoNewLayoutDialog& operator=(const TfoNewLayoutDialog&) = delete;

    // Once: frameless, the template list, the warning hidden and Ok disabled.
    void init();
    using QWidget::update;
    // From the monitors model (through monitorsOf) the local monitors in use; from the layout model the
    // layout names and the selected layout's resolution.
    void update(const GenericModel* model) override;
    // The monitors model tells each change with its code (monitors added, removed, their data): every one
    // may change which monitors are in use, so each refreshes the list.
    void update(const GenericModel* model, int code) override;

    // ---- TfoNewLayout
    QWidget* widget() override { return this; }
    // Resets the form and runs it modally; true when Ok ended it.
    bool execute() override;
    void showNameValidity(bool valid) override;
    void setResolutionMaximum(int maximum) override;
    void setResolutionIndex(int index) override;
    int resolutionIndex() const override;
    void showResolution(int width, int height) override;
    // Trimmed of spaces: the name onCheckName judged.
    std::string layoutName() const override;
    bool isFullResolution() const override;
    std::string monitorTag() const override;
    std::string monitorName() const override;
    bool isGenerateLayout() const override;
    bool isFromTemplate() const override;
    int templateId() const override;
    std::string templateName() const override;
    bool isLive() const override;
    bool includeControls() const override;
    int rowCount() const override;
    int columnCount() const override;
    int videoFit() const override;

    Ui_foNewLayout& form() { return *ui_; }

    // The monitors of a monitors model, in model order; false for a model that is none. Installed by the owner,
    // which knows the monitors model.
    std::function<bool(const GenericModel* model, std::vector<NewLayoutMonitor>& monitors)> monitorsOf;
    // The names of the layouts, offered as copies (template id 31).
    kova::StringList layoutNames;
    // After every edit of the name by the operator: whether the field is not empty.
    bool nameEdited = false;

public slots:
    void setResolutions(double value);
    void on_tbResolutions_activated(int value);
    void on_cbMonitors_activated(int index);
    void on_cbTemplates_activated(int index);
    void on_edLayoutName_textEdited(const QString& text);
    void on_btOK_clicked();
    void on_btCancel_clicked();
    void on_rbCreateEmpty_clicked();
    void on_rbCreateTemplate_clicked();
    void on_rbGenerateLayout_clicked();

protected:
    void changeEvent(QEvent* event) override;

private:
    void fillTemplates();
    void checkName(const std::string& name);
    void setOptionGroups(bool templates, bool generate);

    std::unique_ptr<Ui_foNewLayout> ui_;
    QButtonGroup* modes_ = nullptr;  // Owned by the dialog.
};
