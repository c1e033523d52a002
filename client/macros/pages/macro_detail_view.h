// The "Macro Rules" dialog: name, profile, active flag, all or any signals within a timeout, and the two
// areas into which the signal and action list controllers put their lists. Its controller
// (MacroDetailCtrl) fills it from a macro, runs it and reads it back.
//
//   MacroDetailView dialog;
//   dialog.initialName = macro.name;
//   dialog.setProfiles(profiles);
//   dialog.prepare();
//   macro.addView(&dialog);  macro.notifyViews();       // update() fills the fields
//   if (dialog.runModal()) { dialog.name(); dialog.timeout(); ... }
//
// OK is enabled exactly while the name rule takes the name (fieldNameRule: not blank, at most 256
// characters, not taken) and it is not being asked about, and the timeout is 1 to 3600 seconds (or the
// condition is "Any", which stores no timeout); the name rule's reason shows beside the name. UI thread only.
#pragma once

#include "client/widgets/base/custom_dialog.h"
#include "common/base/models/generic_model.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>

class QWidget;
class Ui_MacroDetailView;

namespace vms_common::kova_core {
class TProfileList;
}

// Whether the texts are the same but for the case of the ASCII letters, as the servers compare macro
// and profile names.
bool sameIgnoringAsciiCase(const std::string& a, const std::string& b);

class MacroDetailView : public QCustomDialog, public GenericView {
    Q_OBJECT

public:
    explicit MacroDetailView(QWidget* parent = nullptr);
    ~MacroDetailView() override;
    MacroDetailView(const MacroDetailView&) = delete;
    MacroDetailView& operator=(const MacroDetailView&) = delete;

    void prepare();
    // Runs the dialog modally (QDialog::exec); true when it was closed with OK.
    bool runModal();
    void setProfiles(std::shared_ptr<vms_common::kova_core::TProfileList> list);
    // Fills the fields from a MacroModel; anything else, or null, is ignored.
    void update(const GenericModel* model) override;

    std::string name() const;
    bool isActive() const;
    // The selected profile's id; 0 without a selection.
    int profileId() const;
    bool conditionAnd() const;
    // 0 when the field holds no number.
    int timeout() const;
    void setNameExists(bool exists);
    // While true, OK waits for the answer whether the name is taken.
    void setNamePending(bool pending);
    void setProfilesVisible(bool visible);
    bool nameErrorShown() const { return nameTaken_; }
    // Why the name is refused, as shown beside it; empty: taken.
    QString nameReason() const;
    QWidget* signalContainer() const;
    QWidget* actionContainer() const;
    Ui_MacroDetailView& form() const { return *ui; }

    std::string initialName;
    // Called when the typed name differs, ignoring case, from initialName.
    std::function<void()> nameChanged;
    // Called when OK is pressed, before the dialog closes.
    std::function<void()> okClicked;

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void on_btOk_clicked();
    void on_btCancel_clicked();
    void on_edTimeout_textEdited(const QString& text);
    void on_edName_textChanged(const QString& text);
    void on_cbConditional_currentIndexChanged(int index);

private:
    void fillProfiles();
    void fillConditions();
    void showTimeoutRow(bool visible);
    void markTimeout();
    void refreshOk();

    std::unique_ptr<Ui_MacroDetailView> ui;
    std::shared_ptr<vms_common::kova_core::TProfileList> profiles;
    bool nameTaken_ = false;
    bool namePending_ = false;
};
