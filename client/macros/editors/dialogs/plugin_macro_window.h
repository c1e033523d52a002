// The window in which the operator fills in the settings of one plug-in action or signal: a two-column
// table, a label and an editor per setting, the editor chosen by the setting's type word; lists whose
// options depend on the choice in another list follow it; the part of a long text beyond its limit is
// marked red (never cut).
//
//   TfoPluginMacroWindow window;                 // one per row controller, no parent
//   plugins.addView(&window);                    // the row's plug-in list
//   window.pluginIndex = 2;
//   window.settingsIndex = 0;
//   plugins.notifyViews();                       // rebuilds the table
//   if (window.execAccepted()) { read window.parametersTable() }
//
// The window keeps no values: the table is the result. Each rebuild sets the resource id of every shown
// entry's setting to its position; a change of a controlling list empties its dependent's own options.
// Password editors are wiped before their rows go. UI thread only.
#pragma once

#include "client/macros/models/macro_row_models.h"
#include "common/base/models/generic_model.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QTableWidget;
class QTextEdit;
class Ui_foPluginMacroWindow;

// What an editor of the window's (or the request dialog's) table holds, as it is stored: a list's current
// item data, a line edit's text, "1"/"0" for a box, a text edit's plain text with each line feed written as
// the two characters \n so the value stays on one line of the macro text; anything else an empty text.
std::string pluginEditorText(const QWidget* editor);

// Overwrites, then empties, the value of every setting of type "password" in the list: a value shown in the
// window does not stay in the list after the window closed.
void wipePluginPasswords(ryx::mvc::Model<PluginInfo>& plugins);

// The settings the window edits for one entry (an action or a signal) of one plug-in: the first subgroup
// of the entry's first group; null when either index is outside its list or the entry has no subgroup.
std::vector<reflect::PluginSetting>* pluginEntrySettings(ryx::mvc::Model<PluginInfo>& plugins, int pluginIndex,
                                                         int entryIndex);

class TfoPluginMacroWindow : public QDialog, public GenericView {
    Q_OBJECT

public:
    explicit TfoPluginMacroWindow(QWidget* parent = nullptr);
    ~TfoPluginMacroWindow() override;
    TfoPluginMacroWindow(const TfoPluginMacroWindow&) = delete;
    TfoPluginMacroWindow& operator=(const TfoPluginMacroWindow&) = delete;

    // Rebuilds the table from a plug-in list (ryx::mvc::Model<PluginInfo>); any other model, or indexes
    // that name no entry with a group and a subgroup, leave the table empty.
    void update(const GenericModel* model) override;
    using GenericView::update;
    using QWidget::update;

    QTableWidget* parametersTable() const;
    // Runs the window through the modal runner; true when it ended with Save.
    bool execAccepted();

    // Marks the characters of the edit from position limit on red; the rest gets the default format. Runs
    // again only when the edit's text changed since it last ran there, unless forced.
    static void markOverLimit(QTextEdit* edit, int limit, bool forced);

    int32_t pluginIndex = -1;
    int32_t settingsIndex = -1;

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void on_btSave_clicked();
    void on_btCancel_clicked();
    void relatedControlChange(int index);

private:
    // A dependent list and the list that controls it. The dependent's setting is found again by its place
    // in the list it was built from, and only while that list is the same build: a plug-in list reply may
    // rebuild the list while the window is open.
    struct RelatedControl {
        QComboBox* control = nullptr;
        QComboBox* dependent = nullptr;
        int row = 0;
        size_t settingPosition = 0;
        bool wildcard = false;
        std::vector<reflect::ConditionalOption> conditions;
    };

    void clearTable();
    void wipePasswords();
    void buildRow(int row, reflect::PluginSetting& setting, size_t position);
    QComboBox* fillList(int row, const reflect::PluginSetting& setting, size_t position);
    reflect::PluginSetting* shownSetting(size_t position) const;

    std::unique_ptr<Ui_foPluginMacroWindow> form;
    std::vector<RelatedControl> relatedControls;
    ryx::mvc::Model<PluginInfo>* builtFrom = nullptr;  // not owned; the list of the last rebuild
    uint64_t builtBuild = 0;
};
