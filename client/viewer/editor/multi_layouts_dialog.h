// The multi-layout editor of setup mode: the multi-layouts (a layout per monitor) on the left with add,
// delete and rename, and for the selected one a table with a row per monitor, each row choosing the
// monitor's layout, with add and remove monitor. It holds no multi-layout of its own: every button and choice
// runs an owner's callback, the owner changes the multi-layout model and notifies, and update rebuilds the
// dialog. It also observes the layout model, whose names the rows offer.
//
//   dialog.onLayoutChosen = [&](const std::string& name) { store(dialog.currentMonitorRow(), name); };
//   dialog.init();
//   multiLayouts.addView(&dialog);
//   layouts.addView(&dialog);
//   dialog.execute();
//
// UI thread only.
#pragma once

#include "client/widgets/base/custom_dialog.h"
#include "client/widgets/base/held_view_updates.h"
#include "common/base/models/generic_model.h"
#include "common/base/strings/string_list.h"

#include <functional>
#include <memory>
#include <string>

class QEvent;
class Ui_foEditMultiLayoutsDlg;
struct LayoutInfo;

class TfoEditMultiLayoutsDlg : public QCustomDialog, public GenericView {
    Q_OBJECT

public:
    // At most this many monitors per multi-layout.
    static constexpr int kMaxMonitors = 24;

    explicit TfoEditMultiLayoutsDlg(QWidget* parent = nullptr);
    ~TfoEditMultiLayoutsDlg() override;
    TfoEditMultiLayoutsDlg(const TfoEditMultiLayoutsDlg&) = delete;
    TfoEditMultiLayoutsDlg& operator=(const TfoEditMultiLayoutsDlg&) = delete;

    // Once: frameless, the buttons' states, the fixed layouts' names.
    void init();
    using QWidget::update;
    // From the layout model the names offered; from the multi-layout model the list and the selected
    // multi-layout's rows. No choice reaches the owner while it runs.
    void update(const GenericModel* model) override;
    // Runs modally; true when Close ended it.
    bool execute();
    // -1 for none. Read as the models make the rows: what the closed dialog holds is applied first.
    int currentMultiLayoutRow();
    int currentMonitorRow();

    Ui_foEditMultiLayoutsDlg& form() { return *ui_; }
    // On, the list and the rows wait while the dialog is closed and are made when it opens.
    HeldViewUpdates& heldUpdates() { return held_; }

    // Each may be empty.
    std::function<void()> onAddMultiLayout;
    std::function<void()> onDeleteMultiLayout;
    std::function<void()> onEditMultiLayout;
    std::function<void()> onAddMonitor;
    std::function<void()> onRemoveMonitor;
    std::function<void()> onMultiLayoutClicked;
    // The layout chosen for the monitor at currentMonitorRow; empty for the blank entry.
    std::function<void(const std::string& layoutName)> onLayoutChosen;

    kova::StringList layoutNames;
    kova::StringList fixedLayoutNames;
    kova::StringList usedLayoutNames;
    // While false, choices in the rows do not reach the owner.
    bool notifyChanges = true;

public slots:
    void on_btAddMultiLayout_clicked();
    void on_btDeleteMultiLayout_clicked();
    void on_btEditMultiLayout_clicked();
    void on_lwMultiLayouts_itemDoubleClicked();
    void on_lwMultiLayouts_itemClicked();
    void on_btAddView_clicked();
    void on_btDeleteView_clicked();
    void comboboxChanged(int row);
    void on_btClose_clicked();

protected:
    void changeEvent(QEvent* event) override;

private:
    void addMonitorRow(const LayoutInfo& monitor);
    void updateButtons();

    std::unique_ptr<Ui_foEditMultiLayoutsDlg> ui_;
    HeldViewUpdates held_{*this, *this};
};
