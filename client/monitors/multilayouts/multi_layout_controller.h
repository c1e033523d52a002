// The multi-layouts of the logged-in user: named sets of layouts, one per monitor, switched together. The
// controller keeps the model and its stored text (the user's text on the user server, enciphered with the
// site key set), performs every change of the editor (add, rename, delete, views, a layout for a view) with
// its audit line, and in live mode shows the multi-layouts chosen on a monitor, by a macro or at start.
//
//   MultiLayoutController multi(editor);
//   multi.askName = [&](const QString& label, const std::string& name, const NameCheck& check) { ... };
//   multi.onShowMultiLayout = [&](const MultiLayout& m) { layouts.applyMultiLayout(namesOf(m)); };
//   multi.setSettingsText(textFromUserServer);
//   multi.switchToMultiLayout(multi.model().indexOfName("Night"));
//
// UI thread only.
#pragma once

#include "client/viewer/layouts/multi_layout_model.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kova {
class TIniFile;
}

// What the controller needs of the multi-layout editor dialog.
class IMultiLayoutEditor {
public:
    virtual ~IMultiLayoutEditor() = default;
    // The model's view; the controller registers it.
    virtual GenericView* modelView() = 0;
    // The current row of the multi-layout list (-1: none).
    virtual int currentListRow() const = 0;
    // The current row of the views table (-1: none).
    virtual int currentViewRow() const = 0;
    virtual void run() = 0;
};

class MultiLayoutController {
public:
    static constexpr const char* kOriginalMultiLayout = "Original Multi-Layout";
    using NameCheck = std::function<bool(const std::string& name, QString& error)>;

    // The editor is not owned and outlives the controller.
    explicit MultiLayoutController(IMultiLayoutEditor& editor);
    ~MultiLayoutController();
    MultiLayoutController(const MultiLayoutController&) = delete;
    MultiLayoutController& operator=(const MultiLayoutController&) = delete;

    void init();
    void setUserName(const std::string& name) { userName_ = name; }
    void setSetupMode(bool setup) { setupMode_ = setup; }
    // The user's text (enciphered, or plain); one that does not decipher is none.
    void setSettingsText(const std::string& text);
    void setPreferredMultiLayout(const std::string& name) { preferredName_ = name; }
    // The model written into the ini; its text enciphered for the user server.
    std::string commitSettings();
    void revert();
    void setModified();
    // After the committed text was handed to the user server.
    void clearModified() { modified_ = false; }
    bool isModified() const { return modified_; }

    // ---- The editor's actions
    void addMultiLayout();
    void editMultiLayout();
    void deleteMultiLayout();
    void addNewView();
    // The view of the views table's current row (the last one when no row is current).
    void deleteView();
    void selectIndex(int index);
    void assignLayoutToView(const std::string& layoutName);
    void openEditor();
    // Empty, or a name another multi-layout has (any case), is refused with its text; the selected
    // multi-layout's own name (also in another case) is accepted, so a rename may keep or recase it.
    bool validateName(const std::string& name, QString& error) const;

    // ---- Live use
    void chooseMultiLayout(const QString& uid);
    void selectMultiLayout(const MultiLayout& multiLayout);
    bool showPreferredMultiLayout();
    void switchToMultiLayout(int index);
    void switchToPreviousMultiLayout();
    bool isLayoutUsed(const std::string& layoutName) const;
    // Every view of every multi-layout that names the old layout takes the new name.
    void renameLayout(const std::string& oldName, const std::string& newName);
    void clearPreviousMultiLayout() { previousName_.clear(); }
    const std::string& previousName() const { return previousName_; }

    MultiLayoutModel& model() { return model_; }

    // Each skipped while empty.
    std::function<void(bool modified)> onSettingsChanged;
    std::function<void(const std::string& name)> onMultiLayoutDeleted;
    std::function<void(const std::string& oldName, const std::string& newName)> onMultiLayoutRenamed;
    std::function<void(const MultiLayout& multiLayout)> onShowMultiLayout;
    // The name-entry dialog: the entered name, none when cancelled.
    std::function<std::optional<std::string>(const QString& label, const std::string& name, const NameCheck& check)>
        askName;
    // The delete question; true for Yes. Empty: the client's message box.
    std::function<bool(const QString& question)> confirm;
    // The configuration records of kind 8: made, renamed, removed.
    std::function<void(const std::string& uid, const std::string& name)> onConfigAdded;
    std::function<void(const std::string& uid, const std::string& name)> onConfigRenamed;
    std::function<void(const std::string& uid)> onConfigRemoved;

private:
    void audit(const std::string& line) const;
    void show(const MultiLayout& multiLayout);

    MultiLayoutModel model_;
    IMultiLayoutEditor& editor_;
    std::unique_ptr<kova::TIniFile> ini_;
    std::string userName_;
    std::string preferredName_;
    std::string previousName_;
    bool modified_ = false;
    bool setupMode_ = false;
};
