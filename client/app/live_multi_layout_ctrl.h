// The multi-layouts as the live mode, the setup mode's settings bar and the macros see them, for
// LiveModeParts' multiLayout maker:
//
//   parts.multiLayout = [] { return std::make_unique<LiveMultiLayoutCtrl>(); };
//
// It owns the multi-layout editor dialog, the name-entry dialog its add and rename ask with, and the
// controller that changes the model and keeps the user's stored text. The editor dialog also lists the
// layout controller's layout records (layoutRecordsView). UI thread only.
#pragma once

#include "client/app/live_mode_interfaces.h"
#include "client/app/setup/setup_page_ctrls.h"
#include "client/monitors/multilayouts/multi_layout_controller.h"
#include "client/viewer/controllers/name_entry_dialog.h"
#include "client/viewer/editor/multi_layouts_dialog.h"

#include <string>
#include <utility>

// What the controller needs of the editor, answered by the editor dialog.
class MultiLayoutEditorDialog : public IMultiLayoutEditor {
public:
    explicit MultiLayoutEditorDialog(TfoEditMultiLayoutsDlg& dialog) : dialog_(dialog) {}

    GenericView* modelView() override { return &dialog_; }
    int currentListRow() const override { return dialog_.currentMultiLayoutRow(); }
    int currentViewRow() const override { return dialog_.currentMonitorRow(); }
    void run() override { dialog_.execute(); }

private:
    TfoEditMultiLayoutsDlg& dialog_;
};

class LiveMultiLayoutCtrl : public MultiLayoutCtrl, public IMultiLayoutCtrl {
public:
    LiveMultiLayoutCtrl();
    ~LiveMultiLayoutCtrl() override;
    LiveMultiLayoutCtrl(const LiveMultiLayoutCtrl&) = delete;
    LiveMultiLayoutCtrl& operator=(const LiveMultiLayoutCtrl&) = delete;

    // ---- MultiLayoutCtrl
    void setLayoutList(LayoutList* layouts) override { layouts_ = layouts; }
    void init() override;
    void showMultiLayoutByName(const QString& name) override;
    void chooseMultiLayout(const QString& uid) override { controller_.chooseMultiLayout(uid); }
    bool showCurrentMultiLayout() override { return controller_.showPreferredMultiLayout(); }
    void renameLayout(const std::string& oldName, const std::string& newName) override
    {
        controller_.renameLayout(oldName, newName);
    }
    bool isLayoutUsed(const std::string& name) override { return controller_.isLayoutUsed(name); }
    void setSetupMode(bool setup) override { controller_.setSetupMode(setup); }
    void loadFromText(const std::string& text) override { controller_.setSettingsText(text); }
    // The user's default multi-layout; the logged-in user's name goes with the audit lines from then on.
    void setUser(const std::string& text) override;
    GenericView* layoutRecordsView() override { return &dialog_; }
    MultiLayoutModel* multiLayoutModel() override { return &controller_.model(); }
    void setLayoutManager(TfoLayoutManagerView* manager) override;

    // ---- IMultiLayoutCtrl (the settings bar)
    bool isChanged() const override { return controller_.isModified(); }
    void setChangeCallback(ChangeCallback callback) override { changed_ = std::move(callback); }
    std::string multiLayoutsText() override { return controller_.commitSettings(); }
    void clearChanged() override { controller_.clearModified(); }
    void revert() override { controller_.revert(); }

    MultiLayoutController& controller() { return controller_; }
    TfoEditMultiLayoutsDlg& dialog() { return dialog_; }
    TfoAddItemDialog& nameDialog() { return nameDialog_; }

private:
    TfoEditMultiLayoutsDlg dialog_;
    TfoAddItemDialog nameDialog_;
    MultiLayoutEditorDialog editor_{dialog_};
    MultiLayoutController controller_{editor_};
    LayoutList* layouts_ = nullptr;  // Not owned.
    TfoLayoutManagerView* manager_ = nullptr;  // Not owned.
    ChangeCallback changed_;
};
